/*
 * Sends a recording file to a board from the command line. It reads the file whole, resolves the
 * board's base address, and POSTs the bytes to the runs endpoint with the name escaped into the
 * query. It then parses the JSON answer. Each failure it checks prints one line to stderr and
 * gives exit status 1. Only a 201 answer prints the rank line and gives 0.
 */
#include "orboard/submit.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "media/live/http_exchange.h"

namespace orboard {

namespace {

// A long run takes its time to be replayed.
constexpr std::chrono::seconds ReplayWait{120};

}  // namespace

int submitFile(const std::string& file, const std::string& name, const std::string& serverUrl) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    // A file that fails to open skips the copy and is reported just below.
    if (in) text << in.rdbuf();
    if (!in || in.bad()) {
        std::fprintf(stderr, "orboard: cannot read %s: %s\n", file.c_str(), std::strerror(errno));
        return 1;
    }
    const media::live::BoardAddress board = media::live::readBoardAddress(serverUrl);
    if (!board.fault.empty()) {
        std::fprintf(stderr, "orboard: %s\n", board.fault.c_str());
        return 1;
    }
    media::live::HttpRequest request;
    request.method = "POST";
    request.url = board.base + "/api/runs?name=" + media::live::queryEscaped(name);
    request.body = text.str();
    // The board replays the run before it answers, so the wait is far longer than a usual
    // request's.
    request.timeout = ReplayWait;
    const media::live::HttpAnswer result = media::live::HttpExchange().perform(request);
    // Status 0 means no HTTP answer came at all; result.error tells why.
    if (result.status == 0) {
        std::fprintf(stderr, "orboard: cannot reach the board at %s: %s\n", serverUrl.c_str(), result.error.c_str());
        return 1;
    }
    // The body is parsed before the status is checked, so that a refusal's own "error" text can be
    // shown. An answer that is not JSON is reported with its status, whatever that status is.
    nlohmann::json body;
    try {
        body = nlohmann::json::parse(result.body);
    } catch (const nlohmann::json::exception&) {
        std::fprintf(stderr, "orboard: the board answered %d without its JSON\n", result.status);
        return 1;
    }
    if (result.status != 201) {
        // A refusal whose JSON has no "error" field shows the general message instead.
        std::fprintf(stderr, "orboard: %s\n", body.value("error", "the board refused the run").c_str());
        return 1;
    }
    std::printf("Rank %d on the board of %d lives: %s, %d points, level %d (entry %lld).\n", body.at("rank").get<int>(),
                body.at("lives").get<int>(), body.at("name").get<std::string>().c_str(), body.at("score").get<int>(),
                body.at("level").get<int>(), body.at("id").get<long long>());
    return 0;
}

}  // namespace orboard
