// A run ranked on the board: replayed by the verifier, stored as an entry
// with its best game, and told as the answer to a submission. Submitted
// runs and live runs that end take the same way.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "orboard/store.h"
#include "orboard/verifier.h"

namespace orboard {

struct Ranked {
    // 201 a new entry, 409 on the board already, 422 cannot be ranked, 500
    // the replay failed, 503 every worker is busy.
    int status = 201;
    nlohmann::json body;  // the submission's answer
    std::optional<std::int64_t> entry;
};

class Ranking {
public:
    // `boardChanged` is told of each new entry.
    Ranking(Store& store, Verifier& verifier, std::function<void()> boardChanged)
        : store_(store), verifier_(verifier), boardChanged_(std::move(boardChanged)) {}

    // Ranks `recording` under `name`, which is checked already.
    Ranked rank(const std::string& name, const std::string& recording);

private:
    Store& store_;
    Verifier& verifier_;
    std::function<void()> boardChanged_;
};

// An entry as the API shows it.
nlohmann::json entryJson(const Entry& entry);

}  // namespace orboard
