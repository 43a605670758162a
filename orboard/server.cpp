/*
 * Builds the board's HTTP service around a store and a verifier. Impl owns the rate limit, a
 * one-second cache of board answers, the ranking, the HTTP server and the live service. routes()
 * binds each URL to one of Impl's handler methods. A submission passes a name check and the rate
 * limit, then goes to the ranking, which is handed the cache's forget(). Reads go to the store,
 * with the board's JSON and page served through the cache. The constructor builds Impl and its
 * routes; run() then listens and serves until stop().
 */
#include "orboard/server.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "media/input/key_recording.h"
#include "media/text/player_name.h"
#include "orboard/answer_cache.h"
#include "orboard/board_page.h"
#include "orboard/http_server.h"
#include "orboard/json_answer.h"
#include "orboard/live_service.h"
#include "orboard/ranking.h"
#include "orboard/rate_limit.h"
#include "orboard/whole_number.h"

namespace orboard {

namespace {

using nlohmann::json;

// The largest request body taken, and so the largest recording: 256 KiB.
constexpr std::size_t LargestRecording = 256 * 1024;
// Seconds that a busy (503) answer tells the client to wait before trying again.
constexpr int BusyRetrySeconds = 5;
constexpr int LongestBoardPage = 100;
constexpr std::string_view PagePath = "/play/";
// How long a board answer is kept when nothing this server does changes the
// board: what other servers add shows at most this much later.
constexpr auto BoardAnswerAge = std::chrono::seconds(1);
// The board's page and the game's allow only their own scripts, styles and
// connections, and what WebAssembly needs to compile; no page may frame
// them.
constexpr std::string_view PagePolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self'; "
    "connect-src 'self'; worker-src 'self'; object-src 'none'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";

// A whole number in [low, high] from a query parameter, or `fallback` when
// it is absent; nothing when it is malformed.
std::optional<int> number(const HttpRequest& req, const char* name, int fallback, int low, int high) {
    // An absent parameter gives the fallback unchecked. A present one must parse whole and lie in
    // range, so limit=0 and limit=abc both give nothing, and the caller answers 400.
    const std::optional<std::string> text = req.param(name);
    if (!text) return fallback;
    const std::optional<int> value = wholeNumber<int>(*text);
    if (!value || *value < low || *value > high) return std::nullopt;
    return value;
}

HttpResponse withHeader(HttpResponse answer, std::string name, std::string value) {
    answer.headers.emplace_back(std::move(name), std::move(value));
    return answer;
}

HttpServerOptions httpOptions(const ServerOptions& options, const Verifier& verifier) {
    HttpServerOptions http;
    http.host = options.host;
    http.port = options.port;
    // A submission holds its worker until its replay is answered: enough
    // workers for the replays running and waiting, and readers beside them.
    http.workerThreads = std::max(32, 16 * verifier.workers());
    http.largestBody = LargestRecording;
    http.commonHeaders = {{"X-Content-Type-Options", "nosniff"}};
    // A page on another host whose board.json names this board reads its
    // answers: the API is public and takes no credentials.
    http.pathHeaders = {{"/api/", "Access-Control-Allow-Origin", "*"}};
    return http;
}

}  // namespace

struct Server::Impl {
    ServerOptions options;
    Store& store;
    Verifier& verifier;
    RateLimit rateLimit;
    AnswerCache boardAnswers{BoardAnswerAge};
    Ranking ranking;
    HttpServer http;
    // Last: it is stopped before the server and the store it uses.
    LiveService live;

    // Members are built in declaration order. rateLimit reads options, so options must come first,
    // and live needs ranking and rateLimit already built. The lambdas capture this, so they may
    // only be called while Impl lives.
    Impl(ServerOptions o, Store& s, Verifier& v)
        : options(std::move(o)),
          store(s),
          verifier(v),
          rateLimit(options.submissionsPerMinute),
          ranking(store, verifier, [this] { boardAnswers.forget(); }),
          http(httpOptions(options, verifier)),
          live(options.live, store, ranking, rateLimit, [this](const HttpRequest& req) { return clientAddress(req); }) {}

    // The client's address: the connection's, or what a trusted proxy says.
    std::string clientAddress(const HttpRequest& req) const {
        const std::optional<std::string> forwarded = req.header("X-Forwarded-For");
        // The header is believed only on a request from the configured proxy that carries it. The
        // last comma-separated item is taken, since each proxy appends what it saw: "a, b" gives
        // "b". Leading spaces are cut. An empty item, as in "a, ", falls back to the connection's
        // address.
        if (!options.trustedProxy.empty() && req.remoteAddress == options.trustedProxy && forwarded) {
            const std::size_t comma = forwarded->rfind(',');
            std::string last = forwarded->substr(comma == std::string::npos ? 0 : comma + 1);
            last.erase(0, last.find_first_not_of(' '));
            if (!last.empty()) return last;
        }
        return req.remoteAddress;
    }

    HttpResponse submitRun(const HttpRequest& req) {
        const media::NameCheck name = media::checkName(req.param("name").value_or(""));
        // The name is checked first, so a bad name costs no place in the rate limit. Once admitted
        // by the limit, a run stays counted even if its replay is then refused.
        if (!name.fault.empty()) return refusal(422, name.fault + ".");
        if (const int wait = rateLimit.admit(clientAddress(req))) return tooManySubmissions(wait);
        const Ranked ranked = ranking.rank(name.name, req.body);
        HttpResponse answer = jsonAnswer(ranked.status, ranked.body);
        // A 503 means the replays are busy, and the answer names when to retry. A 201 is a new
        // entry, and Location points at it by the entry's id.
        if (ranked.status == 503) return withHeader(std::move(answer), "Retry-After", std::to_string(BusyRetrySeconds));
        if (ranked.status == 201) return withHeader(std::move(answer), "Location", "/api/runs/" + std::to_string(*ranked.entry));
        return answer;
    }

    HttpResponse getBoard(const HttpRequest& req) {
        // number() range-checks lives as 5 to 100, and the next line holds it to exactly 5 or 100,
        // so lives=50 gives 400.
        const auto lives = number(req, "lives", 5, 5, 100);
        const auto limit = number(req, "limit", 20, 1, LongestBoardPage);
        const auto offset = number(req, "offset", 0, 0, 1 << 30);
        if (!lives || (*lives != 5 && *lives != 100)) return refusal(400, "lives is 5 or 100.");
        if (!limit || !offset) return refusal(400, "limit is 1 to 100, offset 0 or more.");
        // Each combination of lives, limit and offset is cached apart; the default page is "board
        // 5 20 0".
        const std::string key = "board " + std::to_string(*lives) + " " + std::to_string(*limit) + " " + std::to_string(*offset);
        const auto body = boardAnswers.get(key, [&] {
            json entries = json::array();
            for (const RankedEntry& ranked : store.board(*lives, *limit, *offset)) {
                json row = entryJson(ranked.entry);
                // lives and polls are removed from each row, and the store's rank is added.
                row.erase("lives");
                row.erase("polls");
                row["rank"] = ranked.rank;
                entries.push_back(std::move(row));
            }
            return json{{"entries", entries}}.dump();
        });
        HttpResponse answer;
        answer.contentType = "application/json";
        answer.body = *body;
        return answer;
    }

    HttpResponse getRun(const HttpRequest& req) {
        const auto id = positiveId(req.matches[1]);
        const std::optional<Entry> entry = id ? store.entry(*id) : std::nullopt;
        if (!entry) return refusal(404, "No such entry.");
        json body = entryJson(*entry);
        // The rank counts the entries above this one on the board of its own lives.
        body["rank"] = store.rank(*entry);
        return jsonAnswer(200, body);
    }

    HttpResponse getRecording(const HttpRequest& req) {
        const auto id = positiveId(req.matches[1]);
        const std::optional<std::string> recording = id ? store.recording(*id) : std::nullopt;
        if (!recording) return refusal(404, "No such entry.");
        HttpResponse answer;
        answer.contentType = "text/plain; charset=utf-8";
        answer.body = *recording;
        // By the route's pattern, matches[1] holds only digits, so it goes into the file name as
        // it stands.
        return withHeader(std::move(answer), "Content-Disposition",
                          "attachment; filename=\"orbit-ranger-board-" + req.matches[1] + ".keys\"");
    }

    HttpResponse getHealth(const HttpRequest&) {
        const bool healthy = store.healthy();
        const Verifier::Load load = verifier.load();
        // The answer is 503 when the store cannot answer. The verifier's load is reported either
        // way.
        return jsonAnswer(healthy ? 200 : 503, json{{"ok", healthy}, {"replaying", load.replaying}, {"waiting", load.waiting}});
    }

    HttpResponse getBoardPage(const HttpRequest&) {
        // The page shares the board cache under the key "page", so its boards and live runs may be
        // up to BoardAnswerAge old.
        const auto page = boardAnswers.get("page", [&] {
            std::vector<Board> boards;
            for (const int lives : {5, 100}) boards.push_back({lives, store.board(lives, LongestBoardPage, 0)});
            // The page links to the game only when pageDir is set.
            return boardPage(boards, live.liveNow(), options.pageDir.empty() ? "" : PagePath);
        });
        HttpResponse answer;
        answer.contentType = "text/html; charset=utf-8";
        answer.body = *page;
        return withHeader(std::move(answer), "Content-Security-Policy", std::string(PagePolicy));
    }

    static HttpResponse getBoardStyle(const HttpRequest&) {
        HttpResponse answer;
        answer.contentType = "text/css; charset=utf-8";
        answer.body = boardStyle();
        return answer;
    }

    template <HttpResponse (Impl::*Handler)(const HttpRequest&)>
    HttpServer::Handler bound() {
        // Wraps a member handler in a closure over this. The HTTP server is a member of Impl, so
        // the handlers it holds go when Impl does.
        return [this](const HttpRequest& req) { return (this->*Handler)(req); };
    }

    void routes() {
        http.route("POST", "/api/runs", bound<&Impl::submitRun>());
        http.route("GET", "/api/board", bound<&Impl::getBoard>());
        http.route("GET", R"(/api/runs/(\d+))", bound<&Impl::getRun>());
        http.route("GET", R"(/api/runs/(\d+)\.keys)", bound<&Impl::getRecording>());
        http.route("GET", "/healthz", bound<&Impl::getHealth>());
        http.route("GET", "/", bound<&Impl::getBoardPage>());
        // Static, so it is passed as it is, with no binding.
        http.route("GET", "/board.css", getBoardStyle);
        live.routes(http);
        if (!options.pageDir.empty()) {
            // The page learns from this that it may submit its games here.
            http.route("GET", std::string(PagePath) + "board.json",
                       [](const HttpRequest&) { return jsonAnswer(200, json{{"board", "/"}}); });
            http.files(std::string(PagePath), options.pageDir, [](const std::string& path, HttpResponse& answer) {
                // Only HTML files get the policy header; scripts, styles and other files are
                // served without it.
                if (path.ends_with(".html")) answer.headers.emplace_back("Content-Security-Policy", PagePolicy);
            });
        }
        // The database could not be reached: the client tries again later.
        http.setUnavailable([](const std::exception& error) { return dynamic_cast<const StoreError*>(&error) != nullptr; });
        // One line a request; no addresses.
        http.setLogger([](const HttpRequest& req, int status, std::size_t bytes) {
            std::fprintf(stderr, "%s %s %s %d %zu\n", media::recordingDate().c_str(), req.method.c_str(), req.path.c_str(),
                         status, bytes);
        });
    }
};

Server::Server(ServerOptions options, Store& store, Verifier& verifier)
    : impl_(std::make_unique<Impl>(std::move(options), store, verifier)) {
    // Routes go in before run() can be called, so the server never listens without them.
    impl_->routes();
}

Server::~Server() = default;

bool Server::run(std::string& error) {
    // listen() gives the bound port, or nothing with `error` set. run() then blocks until stop().
    const std::optional<int> port = impl_->http.listen(error);
    if (!port) return false;
    // Port 0 takes any free port, which this line names.
    std::fprintf(stderr, "orboard: serving the board on http://%s:%d/\n", impl_->options.host.c_str(), *port);
    impl_->http.run();
    return true;
}

void Server::stop() { impl_->http.stop(); }

}  // namespace orboard
