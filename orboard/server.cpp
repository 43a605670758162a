#include "orboard/server.h"

#include <httplib.h>
#include <sys/socket.h>
#include <openssl/evp.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>

#include "media/input/key_recording.h"
#include "orboard/answer_cache.h"
#include "orboard/board_page.h"
#include "orboard/names.h"
#include "orboard/rate_limit.h"

namespace orboard {

namespace {

using nlohmann::json;

constexpr std::size_t LargestRecording = 256 * 1024;
constexpr int BusyRetrySeconds = 5;
constexpr int LongestBoardPage = 100;
constexpr std::string_view PagePath = "/play/";
// How long a board answer is kept when nothing this server does changes the
// board: what other servers add shows at most this much later.
constexpr auto BoardAnswerAge = std::chrono::seconds(1);
// Requests one kept-alive connection may make before it is closed: a reader
// that keeps its connection is not made to connect again and again.
constexpr std::size_t RequestsPerConnection = 100000;

std::string sha256(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char Hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += Hex[digest[i] >> 4];
        out += Hex[digest[i] & 15];
    }
    return out;
}

void answer(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

void refuse(httplib::Response& res, int status, const std::string& why) { answer(res, status, json{{"error", why}}); }

// A whole number in [low, high] from a query parameter, or `fallback` when
// it is absent; nothing when it is malformed.
std::optional<int> number(const httplib::Request& req, const char* name, int fallback, int low, int high) {
    if (!req.has_param(name)) return fallback;
    const std::string text = req.get_param_value(name);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
    return value;
}

std::optional<std::int64_t> entryId(const std::string& text) {
    std::int64_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (error != std::errc() || end != text.data() + text.size() || id <= 0) return std::nullopt;
    return id;
}

json entryJson(const Entry& e) {
    return json{{"id", e.id},       {"name", e.name},   {"score", e.score},     {"level", e.level},
                {"lives", e.lives}, {"polls", e.polls}, {"seconds", e.seconds}, {"date", e.date}};
}

// The best game of a run: the highest score, the earliest among equals.
const GameResult& bestGame(const std::vector<GameResult>& games) {
    return *std::max_element(games.begin(), games.end(),
                             [](const GameResult& a, const GameResult& b) { return a.score < b.score; });
}

}  // namespace

struct Server::Impl {
    ServerOptions options;
    Store& store;
    Verifier& verifier;
    RateLimit rateLimit;
    AnswerCache boardAnswers{BoardAnswerAge};
    httplib::Server http;
    // The socket the server listens on, once bound.
    int listening = -1;

    Impl(ServerOptions o, Store& s, Verifier& v)
        : options(std::move(o)), store(s), verifier(v), rateLimit(options.submissionsPerMinute) {}

    // The client's address: the connection's, or what a trusted proxy says.
    std::string clientAddress(const httplib::Request& req) const {
        if (!options.trustedProxy.empty() && req.remote_addr == options.trustedProxy &&
            req.has_header("X-Forwarded-For")) {
            const std::string forwarded = req.get_header_value("X-Forwarded-For");
            const std::size_t comma = forwarded.rfind(',');
            std::string last = forwarded.substr(comma == std::string::npos ? 0 : comma + 1);
            last.erase(0, last.find_first_not_of(' '));
            if (!last.empty()) return last;
        }
        return req.remote_addr;
    }

    void submitRun(const httplib::Request& req, httplib::Response& res) {
        const NameCheck name = checkName(req.get_param_value("name"));
        if (!name.fault.empty()) return refuse(res, 422, name.fault + ".");
        if (const int wait = rateLimit.admit(clientAddress(req))) {
            res.set_header("Retry-After", std::to_string(wait));
            return refuse(res, 429, "Too many submissions from your address: try again in " + std::to_string(wait) + " s.");
        }
        const std::string hash = sha256(req.body);
        std::optional<std::future<RunCheck>> pending = verifier.submit(req.body);
        if (!pending) {
            res.set_header("Retry-After", std::to_string(BusyRetrySeconds));
            return refuse(res, 503, "The board is busy replaying other runs: try again shortly.");
        }
        const RunCheck check = pending->get();
        if (check.outcome == RunCheck::Outcome::Refused) return refuse(res, 422, "The run cannot be ranked: " + check.error + ".");
        if (check.outcome == RunCheck::Outcome::Failed) {
            std::fprintf(stderr, "orboard: a replay failed: %s\n", check.error.c_str());
            return refuse(res, 500, "The board could not replay the run.");
        }
        const GameResult& best = bestGame(check.games);
        NewEntry entry{name.name,    best.score,    best.level, best.startLives, check.polls,
                       check.seconds, media::recordingDate(), req.body,   hash};
        const Store::Added added = store.add(entry);
        if (!added.isNew) {
            return answer(res, 409, json{{"error", "This run is on the board already."}, {"id", added.entry.id}});
        }
        boardAnswers.forget();
        json body = entryJson(added.entry);
        body.erase("date");
        body["rank"] = store.rank(added.entry);
        res.set_header("Location", "/api/runs/" + std::to_string(added.entry.id));
        answer(res, 201, body);
    }

    void getBoard(const httplib::Request& req, httplib::Response& res) {
        const auto lives = number(req, "lives", 5, 5, 100);
        const auto limit = number(req, "limit", 20, 1, LongestBoardPage);
        const auto offset = number(req, "offset", 0, 0, 1 << 30);
        if (!lives || (*lives != 5 && *lives != 100)) return refuse(res, 400, "lives is 5 or 100.");
        if (!limit || !offset) return refuse(res, 400, "limit is 1 to 100, offset 0 or more.");
        const std::string key = "board " + std::to_string(*lives) + " " + std::to_string(*limit) + " " + std::to_string(*offset);
        const auto body = boardAnswers.get(key, [&] {
            json entries = json::array();
            for (const RankedEntry& ranked : store.board(*lives, *limit, *offset)) {
                json row = entryJson(ranked.entry);
                row.erase("lives");
                row.erase("polls");
                row["rank"] = ranked.rank;
                entries.push_back(std::move(row));
            }
            return json{{"entries", entries}}.dump();
        });
        res.set_content(*body, "application/json");
    }

    void getRun(const httplib::Request& req, httplib::Response& res) {
        const auto id = entryId(req.matches[1]);
        const std::optional<Entry> entry = id ? store.entry(*id) : std::nullopt;
        if (!entry) return refuse(res, 404, "No such entry.");
        json body = entryJson(*entry);
        body["rank"] = store.rank(*entry);
        answer(res, 200, body);
    }

    void getRecording(const httplib::Request& req, httplib::Response& res) {
        const auto id = entryId(req.matches[1]);
        const std::optional<std::string> recording = id ? store.recording(*id) : std::nullopt;
        if (!recording) return refuse(res, 404, "No such entry.");
        res.set_header("Content-Disposition", "attachment; filename=\"orbit-ranger-board-" + req.matches[1].str() + ".keys\"");
        res.set_content(*recording, "text/plain; charset=utf-8");
    }

    void getBoardPage(const httplib::Request&, httplib::Response& res) {
        const auto page = boardAnswers.get("page", [&] {
            std::vector<Board> boards;
            for (const int lives : {5, 100}) boards.push_back({lives, store.board(lives, LongestBoardPage, 0)});
            return boardPage(boards, options.pageDir.empty() ? "" : PagePath);
        });
        res.set_content(*page, "text/html; charset=utf-8");
    }

    void routes() {
        http.Post("/api/runs", [this](const httplib::Request& req, httplib::Response& res) { submitRun(req, res); });
        http.Get("/api/board", [this](const httplib::Request& req, httplib::Response& res) { getBoard(req, res); });
        http.Get(R"(/api/runs/(\d+))", [this](const httplib::Request& req, httplib::Response& res) { getRun(req, res); });
        http.Get(R"(/api/runs/(\d+)\.keys)",
                 [this](const httplib::Request& req, httplib::Response& res) { getRecording(req, res); });
        http.Get("/healthz", [this](const httplib::Request&, httplib::Response& res) {
            const bool healthy = store.healthy();
            const Verifier::Load load = verifier.load();
            answer(res, healthy ? 200 : 503,
                   json{{"ok", healthy}, {"replaying", load.replaying}, {"waiting", load.waiting}});
        });
        http.Get("/", [this](const httplib::Request& req, httplib::Response& res) { getBoardPage(req, res); });
        if (!options.pageDir.empty()) {
            http.set_mount_point(std::string(PagePath.substr(0, PagePath.size() - 1)), options.pageDir);
            // The page learns from this that it may submit its games here.
            http.Get(std::string(PagePath) + "board.json", [](const httplib::Request&, httplib::Response& res) {
                answer(res, 200, json{{"board", "/"}});
            });
            http.Get(std::string(PagePath.substr(0, PagePath.size() - 1)), [](const httplib::Request&, httplib::Response& res) {
                res.set_redirect(std::string(PagePath));
            });
        }
        http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& error) {
                std::fprintf(stderr, "orboard: %s\n", error.what());
            }
            refuse(res, 500, "The board failed to answer.");
        });
        http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
            if (res.body.empty()) {
                if (res.status == 413) return refuse(res, 413, "The recording is larger than 256 KiB.");
                if (res.status == 404) return refuse(res, 404, "Not found.");
            }
        });
        // A page on another host whose board.json names this board reads
        // its answers: the API is public and takes no credentials.
        http.set_post_routing_handler([](const httplib::Request& req, httplib::Response& res) {
            if (req.path.starts_with("/api/")) res.set_header("Access-Control-Allow-Origin", "*");
        });
        // One line a request; no addresses.
        http.set_logger([](const httplib::Request& req, const httplib::Response& res) {
            std::fprintf(stderr, "%s %s %s %d %zu\n", media::recordingDate().c_str(), req.method.c_str(),
                         req.path.c_str(), res.status, res.body.size());
        });
        http.set_payload_max_length(LargestRecording);
        // Answers go out at once: without this a kept-alive connection waits
        // on the client's delayed acknowledgement after each answer's headers.
        http.set_tcp_nodelay(true);
        // Slow or stalled clients are cut off.
        http.set_read_timeout(10, 0);
        http.set_write_timeout(10, 0);
        http.set_keep_alive_timeout(5);
        http.set_keep_alive_max_count(RequestsPerConnection);
        http.set_socket_options([this](int socket) {
            httplib::default_socket_options(socket);
            listening = socket;
        });
        // A connection holds its thread while it is kept alive, and a
        // submission holds its thread until its replay is answered: enough
        // threads for many of both.
        const int threads = std::max(128, 16 * verifier.workers());
        http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    }
};

Server::Server(ServerOptions options, Store& store, Verifier& verifier)
    : impl_(std::make_unique<Impl>(std::move(options), store, verifier)) {
    impl_->routes();
}

Server::~Server() = default;

bool Server::run(std::string& error) {
    Impl& s = *impl_;
    // Port 0: any free port, which the line below names.
    int port = s.options.port;
    if (port == 0) {
        port = s.http.bind_to_any_port(s.options.host);
    } else if (!s.http.bind_to_port(s.options.host, port)) {
        port = -1;
    }
    if (port <= 0) {
        error = "cannot listen on " + s.options.host + ":" + std::to_string(s.options.port);
        return false;
    }
    // The library listens with a backlog of 5, which drops connections
    // while many readers connect at once (each tries again only a second
    // later); the system's own limit serves a busy board.
    listen(s.listening, SOMAXCONN);
    std::fprintf(stderr, "orboard: serving the board on http://%s:%d/\n", s.options.host.c_str(), port);
    return s.http.listen_after_bind();
}

void Server::stop() { impl_->http.stop(); }

}  // namespace orboard
