/*
 * Builds the board's HTML page as one string: a fixed head, an optional link to the game's page, a
 * table of live runs when there are any, then one section per board in the order given, each
 * either a table of ranked entries or a "No entries yet." line. Every name, time, date and the
 * page path pass through escapeHtml before they enter the markup, and numbers come from
 * std::to_string. The stylesheet is a separate constant, linked from the head as /board.css, so
 * the page carries no style of its own.
 */
#include "orboard/board_page.h"

namespace orboard {

namespace {

// The head ends inside an open paragraph: boardPage appends the optional link and then closes it
// with "</p>".
constexpr std::string_view Head = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Orbit Ranger board</title>
<link rel="stylesheet" href="/board.css">
</head>
<body>
<h1>Orbit Ranger board</h1>
<p>Every entry is a run the game has replayed to its score.)";

constexpr std::string_view Style = R"(body { background: #000; color: #bbb; font: 15px/1.5 sans-serif; margin: 16px auto; max-width: 720px; padding: 0 8px; }
h1, h2 { color: #ddd; font-weight: normal; }
table { border-collapse: collapse; width: 100%; margin-bottom: 24px; }
th, td { padding: 2px 8px; text-align: left; }
th { color: #888; font-weight: normal; }
td.number { text-align: right; }
a { color: #8cf; }
)";

}  // namespace

std::string_view boardStyle() { return Style; }

namespace {

// "2026-12-14 10:05" of an ISO 8601 time.
std::string minuteOf(const std::string& iso) {
    // Shorter text is shown as it stands rather than cut. Otherwise the first ten characters (the
    // date) and characters 11 to 15 (hours and minutes) are kept, and the separator, seconds and
    // zone are dropped: a time shaped YYYY-MM-DDTHH:MM:SSZ becomes YYYY-MM-DD HH:MM.
    if (iso.size() < 16) return iso;
    return iso.substr(0, 10) + " " + iso.substr(11, 5);
}

}  // namespace

std::string escapeHtml(std::string_view text) {
    std::string out;
    // The unescaped length is the least the result can be; each reference only makes it longer.
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string boardPage(const std::vector<Board>& boards, const std::vector<LiveRun>& live, std::string_view pagePath) {
    std::string html(Head);
    // The path is escaped because it lands inside a double-quoted attribute.
    if (!pagePath.empty()) html += " <a href=\"" + escapeHtml(pagePath) + "\">Play the game</a>.";
    html += "</p>\n";
    if (!live.empty()) {
        html += "<h2>Live now</h2>\n<table id=\"live\">\n<tr><th>Name</th><th>Since</th><th>Spectators</th><th></th></tr>\n";
        for (const LiveRun& run : live) {
            // The row carries the run's id, and the Watch live link passes the same id as the live
            // query parameter of the game's page.
            html += "<tr data-live-id=\"" + std::to_string(run.id) + "\"><td>" + escapeHtml(run.name) + "</td><td>" +
                    escapeHtml(minuteOf(run.since)) + " UTC</td><td class=\"number\">" +
                    std::to_string(run.spectators) + "</td><td>";
            if (!pagePath.empty()) {
                html += "<a class=\"watch-live\" href=\"" + escapeHtml(pagePath) + "?live=" + std::to_string(run.id) +
                        "\">Watch live</a>";
            }
            html += "</td></tr>\n";
        }
        html += "</table>\n";
    }
    for (const Board& board : boards) {
        html += "<h2>" + std::string(board.lives == 5 ? "5 lives" : std::to_string(board.lives) + " lives") + "</h2>\n";
        if (board.entries.empty()) {
            html += "<p>No entries yet.</p>\n";
            continue;
        }
        // Only boards with entries get a table; its data-lives attribute holds the board's lives
        // count.
        html += "<table data-lives=\"" + std::to_string(board.lives) +
                "\">\n<tr><th>Rank</th><th>Name</th><th>Score</th><th>Level</th><th>Date</th><th></th></tr>\n";
        for (const RankedEntry& ranked : board.entries) {
            const Entry& e = ranked.entry;
            html += "<tr data-id=\"" + std::to_string(e.id) + "\"><td class=\"number\">" + std::to_string(ranked.rank) +
                    "</td><td>" + escapeHtml(e.name) + "</td><td class=\"number\">" + std::to_string(e.score) +
                    "</td><td class=\"number\">" + std::to_string(e.level) + "</td><td>" + escapeHtml(e.date.substr(0, 10)) +
                    "</td><td>";
            if (!pagePath.empty()) {
                html += "<a class=\"watch\" href=\"" + escapeHtml(pagePath) + "?watch=" + std::to_string(e.id) + "\">Watch</a>";
            }
            html += "</td></tr>\n";
        }
        html += "</table>\n";
    }
    html += "</body>\n</html>\n";
    return html;
}

}  // namespace orboard
