// The board as an HTML page: the runs live now, both boards with ranks, names, scores, levels
// and dates, each entry with a link that watches its run on the game's page.
// Every name is text, escaped, never markup.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "orboard/store.h"

namespace orboard {

struct Board {
    int lives = 5;
    std::vector<RankedEntry> entries;
};

// `pagePath`: where the game's page is served ("/play/"), or empty when it
// is not, and the entries and live runs have no Watch links. The runs live
// now come first.
std::string boardPage(const std::vector<Board>& boards, const std::vector<LiveRun>& live, std::string_view pagePath);

// The page's stylesheet, served beside it: the page holds no style of its
// own, so that its security policy can refuse any.
std::string_view boardStyle();

// `text` with & < > " ' as character references.
std::string escapeHtml(std::string_view text);

}  // namespace orboard
