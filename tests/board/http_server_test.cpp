// The board's HTTP server over real connections on loopback: routes and the
// server's own error answers, kept-alive and pipelined requests, clients
// that leave before their answer, streams fed from any thread (quiet ones
// kept open, ones whose client reads nothing cut off), stop() with requests
// in hand, files only from inside their folder, and a server out of
// descriptors that waits instead of spinning.
#include "orboard/http_server.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <latch>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "http_client.h"

namespace orboard {
namespace {

using namespace std::chrono_literals;
using httptest::HttpAnswer;
using httptest::HttpClient;

// Port 0 lets the system pick a free port, and start() reads the real one back from listen().
// largestBody 1024 sets the 1024/1025 boundary in the first test. streamBacklog bounds what a
// stream may hold for a client that reads nothing. X-Common goes on every answer and X-Items only
// under /items.
HttpServerOptions smallOptions() {
    HttpServerOptions options;
    options.port = 0;
    options.workerThreads = 4;
    options.largestBody = 1024;
    options.streamBacklog = 16 * 1024;
    options.commonHeaders = {{"X-Common", "yes"}};
    options.pathHeaders = {{"/items", "X-Items", "1"}};
    return options;
}

HttpResponse text(std::string body, int status = 200) {
    HttpResponse answer;
    answer.status = status;
    answer.contentType = "text/plain";
    answer.body = std::move(body);
    return answer;
}

// One record per logger call: the request's method and path, the status sent and the byte count
// the logger was given.
struct Logged {
    std::string method;
    std::string path;
    int status = 0;
    std::size_t bytes = 0;
};

// A server on a free port, run on a thread of its own until the test ends.
class Served {
public:
    // The logger may run on the server's threads while a test reads log_, so both sides lock
    // mutex_.
    explicit Served(HttpServerOptions options = smallOptions()) : server(std::move(options)) {
        server.setLogger([this](const HttpRequest& req, int status, std::size_t bytes) {
            std::lock_guard lock(mutex_);
            log_.push_back({req.method, req.path, status, bytes});
        });
    }
    // The thread is joinable only after start() and before stopAndWait(), so a server that never
    // ran, or was already stopped, is not stopped twice.
    ~Served() {
        if (thread_.joinable()) {
            server.stop();
            thread_.join();
        }
    }

    void start() {
        std::string error;
        // value() throws if listen() gave no port, which fails the test at once.
        port = server.listen(error).value();
        // The thread is running before start() returns: a test may take
        // the process's last descriptors, which a starting thread (under the
        // sanitizers) may need.
        std::latch running{1};
        thread_ = std::thread([this, &running] {
            running.count_down();
            server.run();
            // Set only after run() returns. The stop test watches this to see that run() waits for
            // the request in hand.
            ran = true;
        });
        running.wait();
    }

    // Leaves the thread joined, so the destructor then does nothing.
    void stopAndWait() {
        server.stop();
        thread_.join();
    }

    // The log line for `path`, waiting for it up to `timeout`.
    std::optional<Logged> logged(const std::string& path, std::chrono::milliseconds timeout = 2s) {
        // The log line may be written after the client already has its answer, so the log is
        // polled every 10 ms. The do-while checks at least once, even when `timeout` has already
        // passed.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        do {
            {
                std::lock_guard lock(mutex_);
                for (const Logged& line : log_) {
                    // Returns the first entry for the path, so tests give each request they check
                    // a path of its own.
                    if (line.path == path) return line;
                }
            }
            std::this_thread::sleep_for(10ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return std::nullopt;
    }

    HttpServer server;
    int port = 0;
    std::atomic<bool> ran{false};

private:
    std::thread thread_;
    std::mutex mutex_;
    std::vector<Logged> log_;
};

// A handler that waits there until the test opens the gate.
struct Gate {
    // entered tells the test that the handler has been reached, and opened lets the handler
    // return. Both latches count 1, so a Gate serves a single request.
    std::latch entered{1};
    std::latch opened{1};
    void pass() {
        entered.count_down();
        opened.wait();
    }
};

// The stream a stream route handed out, for the test to feed.
struct StreamSlot {
    // A shared_future can be read by any number of get() calls, which tests make several times on
    // the same slot. A plain future allows only one.
    std::promise<std::shared_ptr<HttpStream>> promise;
    std::shared_future<std::shared_ptr<HttpStream>> stream = promise.get_future().share();
    std::shared_ptr<HttpStream> get() { return stream.get(); }
};

// A stream route at `path`: its answer begins with `first`.
void addStreamRoute(HttpServer& server, const std::string& path, StreamSlot& slot, std::string first = "") {
    // `slot` is captured by reference and `first` by copy. The answer's own body `first` reaches
    // the client before any chunk sent on the stream.
    server.streamRoute("GET", path, [&slot, first](const HttpRequest&, std::shared_ptr<HttpStream> stream) {
        slot.promise.set_value(stream);
        HttpResponse answer = text(first);
        answer.contentType = "text/event-stream";
        answer.streams = true;
        return answer;
    });
}

// Reads a stream's chunks until `done` says it has all it waited for.
std::string readUntil(HttpClient& client, const std::function<bool(const std::string&)>& done) {
    // Stops early on a timeout, a closed connection or the stream's empty end chunk, and returns
    // what it has read so far. A failing EXPECT then shows the partial text.
    std::string read;
    while (!done(read)) {
        const std::optional<std::string> chunk = client.chunk();
        if (!chunk || chunk->empty()) break;
        read += *chunk;
    }
    return read;
}

// The one exception type the setUnavailable predicate recognizes, so throwing it yields 503 where
// other exceptions yield 500.
struct DatabaseDown : std::runtime_error {
    DatabaseDown() : std::runtime_error("the database is down") {}
};

TEST(HttpServer, RoutesAnswerWithCapturesAndTheServersOwnErrorsAreJson) {
    Served served;
    HttpServer& server = served.server;
    // `\d+` makes "/items/abc" match no route. The q parameter is decoded, so "a%20b+c" reaches
    // the handler as "a b c", and "other" has no value. The handler asks for "x-name" while the
    // client sends "X-Name", and the expected "Ann" needs that lookup to ignore case.
    server.route("GET", R"(/items/(\d+))", [](const HttpRequest& req) {
        HttpResponse answer = text(req.method + " " + req.matches[1] + " " + req.param("q").value_or("-") + " " +
                                   req.header("x-name").value_or("-"));
        answer.headers.emplace_back("X-Route", "items");
        return answer;
    });
    server.route("POST", "/items", [](const HttpRequest& req) { return text("got " + std::to_string(req.body.size())); });
    server.route("GET", "/fails", [](const HttpRequest&) -> HttpResponse { throw std::logic_error("broken"); });
    server.route("GET", "/database", [](const HttpRequest&) -> HttpResponse { throw DatabaseDown(); });
    // The predicate decides which exceptions become 503. The std::logic_error from /fails does not
    // match and becomes 500.
    server.setUnavailable([](const std::exception& error) { return dynamic_cast<const DatabaseDown*>(&error) != nullptr; });
    served.start();

    struct Case {
        std::string method, target, headers;
        std::size_t bodySize;
        int status;
        std::string body;  // what the body holds
    };
    // The bodies of 1024 and 1025 bytes sit on either side of largestBody. The HEAD case expects
    // an empty body but the route's own header. DELETE has no route for its method and gets 404.
    const std::vector<Case> cases{
        {"GET", "/items/42?q=a%20b+c&other", "X-Name: Ann\r\n", 0, 200, "GET 42 a b c Ann"},
        {"HEAD", "/items/7", "", 0, 200, ""},
        {"GET", "/items/abc", "", 0, 404, R"({"error":"Not found."})"},
        {"DELETE", "/items/1", "", 0, 404, R"({"error":"Not found."})"},
        {"POST", "/items", "", 1024, 200, "got 1024"},
        {"POST", "/items", "", 1025, 413, "larger than 1 KiB"},
        // Past twice the limit the library refuses it without reading on.
        {"POST", "/items", "", 4096, 413, ""},
        {"GET", "/fails", "", 0, 500, R"({"error":"The board failed to answer."})"},
        {"GET", "/database", "", 0, 503, "try again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method + " " + c.target + " " + std::to_string(c.bodySize));
        // Each case uses a fresh connection, so a refused body cannot disturb the next case.
        HttpClient client(served.port);
        // Content-Length is sent only when there is a body, and the body bytes follow the head
        // through send().
        const std::string length = c.bodySize ? "Content-Length: " + std::to_string(c.bodySize) + "\r\n" : "";
        client.request(c.method, c.target, c.headers + length);
        client.send(std::string(c.bodySize, 'x'));
        const std::optional<HttpAnswer> answer = client.answer();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status);
        EXPECT_NE(answer->body.find(c.body), std::string::npos) << answer->body;
        // The refusal of a body past twice the limit is checked only for its status and body, not
        // for the common headers or the JSON type.
        if (c.status == 413 && c.bodySize > 2048) continue;
        EXPECT_EQ(answer->header("X-Common"), "yes");
        // X-Items is expected on every /items answer, including the server's own 404 and 413
        // answers, and on no other path.
        EXPECT_EQ(answer->header("X-Items"), c.target.starts_with("/items") ? "1" : "");
        if (c.status >= 400) {
            EXPECT_EQ(answer->header("Content-Type"), "application/json");
        }
        if (c.status == 503) {
            EXPECT_EQ(answer->header("Retry-After"), "5");
        }
        if (c.method == "HEAD") {
            EXPECT_EQ(answer->header("X-Route"), "items");
        }
    }
    const std::optional<Logged> line = served.logged("/items/42");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->method, "GET");
    EXPECT_EQ(line->status, 200);
    // The logged byte count is the body's length: "GET 42 a b c Ann" is 16 bytes.
    EXPECT_EQ(line->bytes, std::string("GET 42 a b c Ann").size());
    // The logger receives the status after the exception has been mapped to 503.
    EXPECT_EQ(served.logged("/database")->status, 503);
}

// /quick is sent while /slow is held in its handler. The 100 ms sleep gives the server time to
// read it. Answers must still come back in request order, and a third request proves the
// connection stays alive.
TEST(HttpServer, AKeptAliveConnectionAnswersRequestsSentWhileOneIsInHandInOrder) {
    Served served;
    Gate gate;
    served.server.route("GET", "/slow", [&gate](const HttpRequest&) {
        gate.pass();
        return text("slow");
    });
    served.server.route("GET", "/quick", [](const HttpRequest&) { return text("quick"); });
    served.start();

    HttpClient client(served.port);
    client.request("GET", "/slow");
    gate.entered.wait();
    client.request("GET", "/quick");
    std::this_thread::sleep_for(100ms);
    gate.opened.count_down();
    for (const std::string expected : {"slow", "quick"}) EXPECT_EQ(client.answer().value().body, expected);
    client.request("GET", "/quick");
    EXPECT_EQ(client.answer().value().body, "quick");
}

// The client is destroyed inside the block, before the gate opens, so the 100000-byte answer is
// written to a connection its client has closed. The log still records 200, and a new connection
// must still be answered.
TEST(HttpServer, AnAnswerWhoseClientLeftGoesNowhereAndTheServerGoesOn) {
    Served served;
    Gate gate;
    served.server.route("GET", "/slow", [&gate](const HttpRequest&) {
        gate.pass();
        return text(std::string(100000, 's'));
    });
    served.server.route("GET", "/quick", [](const HttpRequest&) { return text("quick"); });
    served.start();

    {
        HttpClient leaving(served.port);
        leaving.request("GET", "/slow");
        gate.entered.wait();
    }
    gate.opened.count_down();
    EXPECT_EQ(served.logged("/slow").value().status, 200);
    HttpClient next(served.port);
    next.request("GET", "/quick");
    EXPECT_EQ(next.answer().value().body, "quick");
}

// "early\n" is sent before the handler returns and must arrive after the answer's body "first\n":
// 12 bytes in all. Four threads then send 500 numbered lines each. Lines from different threads
// may interleave, but each thread's numbers must run 0, 1, 2 and so on with none missing.
TEST(HttpServer, AStreamCarriesChunksSentFromAnyThreadInTheirOrderThenEnds) {
    Served served;
    StreamSlot slot;
    served.server.streamRoute("GET", "/watch", [&slot](const HttpRequest&, std::shared_ptr<HttpStream> stream) {
        // Sent before the answer is: it follows the answer's own body.
        stream->send("early\n");
        slot.promise.set_value(stream);
        HttpResponse answer = text("first\n");
        answer.contentType = "text/event-stream";
        answer.streams = true;
        return answer;
    });
    served.server.route("GET", "/quick", [](const HttpRequest&) { return text("quick"); });
    served.start();

    HttpClient client(served.port);
    client.request("GET", "/watch");
    const std::optional<HttpAnswer> head = client.head();
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->header("Content-Type"), "text/event-stream");
    EXPECT_EQ(head->header("X-Common"), "yes");
    EXPECT_EQ(readUntil(client, [](const std::string& read) { return read.size() >= 12; }), "first\nearly\n");

    const std::shared_ptr<HttpStream> stream = slot.get();
    constexpr int Threads = 4;
    constexpr int Sends = 500;
    std::vector<std::thread> senders;
    for (int t = 0; t < Threads; ++t) {
        senders.emplace_back([&stream, t] {
            for (int n = 0; n < Sends; ++n) EXPECT_TRUE(stream->send(std::to_string(t) + " " + std::to_string(n) + "\n"));
        });
    }
    for (std::thread& sender : senders) sender.join();
    std::string read = readUntil(client, [](const std::string& text) {
        return std::count(text.begin(), text.end(), '\n') >= Threads * Sends;
    });
    std::vector<int> next(Threads, 0);
    std::istringstream lines(read);
    int thread = 0;
    int n = 0;
    // Each line is "<thread> <n>". next[thread] must equal n, and ends at Sends for every thread
    // only if no line was lost.
    while (lines >> thread >> n) {
        EXPECT_EQ(n, next.at(thread)) << "from thread " << thread;
        next.at(thread) = n + 1;
    }
    EXPECT_EQ(next, std::vector<int>(Threads, Sends));

    // end() sends the empty end chunk. The stream then reports closed, refuses further sends, and
    // the connection can serve another request.
    stream->end();
    EXPECT_EQ(client.chunk(), std::string());
    EXPECT_TRUE(stream->closed());
    EXPECT_FALSE(stream->send("after the end\n"));
    // The connection goes on with the next request.
    client.request("GET", "/quick");
    EXPECT_EQ(client.answer().value().body, "quick");
    // The logged bytes include every byte sent on the stream: the 12 bytes of the first two pieces
    // plus all the lines read.
    EXPECT_EQ(served.logged("/watch").value().bytes, 12 + read.size());
}

// A stream with nothing to send must stay open and usable past the server's timeouts. The test
// sleeps 11 s for this, which makes it slow.
TEST(HttpServer, AQuietStreamOutlastsTheServersTimeouts) {
    Served served;
    StreamSlot slot;
    addStreamRoute(served.server, "/watch", slot);
    served.start();

    HttpClient client(served.port);
    client.request("GET", "/watch");
    ASSERT_TRUE(client.head());
    // Past the 10 s that cut off a stalled request.
    std::this_thread::sleep_for(11s);
    EXPECT_FALSE(slot.get()->closed());
    EXPECT_TRUE(slot.get()->send("still here\n"));
    EXPECT_EQ(client.chunk(), "still here\n");
}

// The client's socket is closed at the end of the block. The server may notice only later, so
// closed() is polled for up to 5 s before it and a refused send are checked.
TEST(HttpServer, AStreamWhoseClientLeavesIsClosed) {
    Served served;
    StreamSlot slot;
    addStreamRoute(served.server, "/watch", slot, "first\n");
    served.start();
    {
        HttpClient client(served.port);
        client.request("GET", "/watch");
        ASSERT_TRUE(client.head());
        EXPECT_EQ(client.chunk(), "first\n");
    }
    const std::shared_ptr<HttpStream> stream = slot.get();
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!stream->closed() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(stream->closed());
    EXPECT_FALSE(stream->send("anyone?\n"));
    EXPECT_EQ(served.logged("/watch").value().status, 200);
}

// The stalled client's 4096-byte receive buffer fills almost at once, so the stream's backlog
// grows until send() returns false, which marks the cut. The reading client takes its chunks on
// another thread, with 100 ms timeouts so that it sees `sending` turn false.
TEST(HttpServer, AStreamWhoseClientReadsNothingIsCutOffAndOneThatReadsIsNot) {
    Served served;
    StreamSlot stalledSlot, readingSlot;
    addStreamRoute(served.server, "/stalled", stalledSlot);
    addStreamRoute(served.server, "/reading", readingSlot);
    served.start();

    HttpClient stalled(served.port, 4096);
    stalled.request("GET", "/stalled");
    ASSERT_TRUE(stalled.head());
    HttpClient reading(served.port);
    reading.request("GET", "/reading");
    ASSERT_TRUE(reading.head());
    std::atomic<bool> sending{true};
    std::atomic<std::size_t> taken{0};
    std::thread reader([&] {
        while (sending) {
            if (const std::optional<std::string> piece = reading.chunk(100ms)) taken += piece->size();
        }
    });

    // The loop runs until the stalled stream is cut, or for at most 30 s.
    const std::string chunk(64 * 1024, 'x');
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    bool cut = false;
    std::size_t sentToReader = 0;
    while (!cut && std::chrono::steady_clock::now() < deadline) {
        cut = !stalledSlot.get()->send(chunk);
        // The reading client is sent more once it has taken what it had,
        // however slowly the machine lets it read.
        if (taken == sentToReader) {
            EXPECT_TRUE(readingSlot.get()->send(chunk));
            sentToReader += chunk.size();
        }
        std::this_thread::sleep_for(2ms);
    }
    sending = false;
    reader.join();
    EXPECT_TRUE(cut);
    EXPECT_TRUE(stalledSlot.get()->closed());
    EXPECT_FALSE(readingSlot.get()->closed());
}

// stop() is called on its own thread because it must not return while /slow is still held.
// Meanwhile the open stream gets its end chunk, run() has not returned after 200 ms, and a new
// connection is refused, which the client reports as std::runtime_error.
TEST(HttpServer, StopAnswersTheRequestInHandEndsStreamsAndTakesNoNewConnection) {
    Served served;
    Gate gate;
    StreamSlot slot;
    served.server.route("GET", "/slow", [&gate](const HttpRequest&) {
        gate.pass();
        return text("slow");
    });
    addStreamRoute(served.server, "/watch", slot);
    served.start();

    HttpClient inHand(served.port);
    inHand.request("GET", "/slow");
    gate.entered.wait();
    HttpClient watching(served.port);
    watching.request("GET", "/watch");
    ASSERT_TRUE(watching.head());

    std::thread stopper([&served] { served.server.stop(); });
    EXPECT_EQ(watching.chunk(), std::string());
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(served.ran);
    EXPECT_THROW(HttpClient(served.port), std::runtime_error);
    // Once the gate opens, the request in hand still gets its full answer. Only then may stop()
    // and run() finish.
    gate.opened.count_down();
    const std::optional<HttpAnswer> answer = inHand.answer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, "slow");
    stopper.join();
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!served.ran && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(served.ran);
}

// Builds a folder per process under the temp directory. page/escape is a symlink that leads
// outside the served folder to secret.txt, while page/inner leads to app.js inside it. TearDown
// removes the whole tree.
class Folder : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::temp_directory_path() / ("http-files-" + std::to_string(getpid()));
        std::filesystem::create_directories(root / "page" / "sub");
        write("page/index.html", "<p>index</p>");
        write("page/app.js", "app();");
        write("page/sub/x.wasm", "wasm");
        write("page/data.grh", "bank");
        write("secret.txt", "secret");
        std::filesystem::create_symlink("../secret.txt", root / "page" / "escape");
        std::filesystem::create_symlink("app.js", root / "page" / "inner");
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    void write(const std::string& name, const std::string& text) { std::ofstream(root / name) << text; }

    std::filesystem::path root;
};

TEST_F(Folder, FilesComeOnlyFromInsideTheirFolderWithTheirTypes) {
    Served served;
    // The callback receives the file's path relative to the folder and adds it as X-File. The
    // expected empty X-File on 404s shows it runs only for files actually served.
    served.server.files("/play/", (root / "page").string(), [](const std::string& path, HttpResponse& answer) {
        answer.headers.emplace_back("X-File", path);
    });
    served.start();

    struct Case {
        std::string target;
        int status;
        std::string type, body, file;
    };
    // "/play/" serves index.html. inner is served as its target's content but typed by its own
    // name, which has no extension. The escaping symlink, raw and percent-encoded "..", an encoded
    // slash, an absolute path and the subfolder sub, which holds no index.html, all give the JSON
    // 404.
    const std::vector<Case> cases{
        {"/play/", 200, "text/html; charset=utf-8", "<p>index</p>", "index.html"},
        {"/play/app.js", 200, "text/javascript; charset=utf-8", "app();", "app.js"},
        {"/play/sub/x.wasm", 200, "application/wasm", "wasm", "sub/x.wasm"},
        {"/play/data.grh", 200, "application/octet-stream", "bank", "data.grh"},
        {"/play/inner", 200, "application/octet-stream", "app();", "inner"},
        {"/play/escape", 404, "application/json", "Not found.", ""},
        {"/play/../secret.txt", 404, "application/json", "Not found.", ""},
        {"/play/%2E%2E/secret.txt", 404, "application/json", "Not found.", ""},
        {"/play/sub/..%2F..%2Fsecret.txt", 404, "application/json", "Not found.", ""},
        {"/play/" + (root / "secret.txt").string(), 404, "application/json", "Not found.", ""},
        {"/play/missing.js", 404, "application/json", "Not found.", ""},
        {"/play/sub", 404, "application/json", "Not found.", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        HttpClient client(served.port);
        client.request("GET", c.target);
        const std::optional<HttpAnswer> answer = client.answer();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status);
        EXPECT_EQ(answer->header("Content-Type"), c.type);
        EXPECT_NE(answer->body.find(c.body), std::string::npos) << answer->body;
        EXPECT_EQ(answer->header("X-File"), c.file);
    }
    // The folder's path without its trailing slash is redirected to the slash form, with the query
    // string kept unchanged.
    for (const auto& [target, location] : std::map<std::string, std::string>{
             {"/play", "/play/"}, {"/play?watch=3&name=a%20b", "/play/?watch=3&name=a%20b"}}) {
        HttpClient client(served.port);
        client.request("GET", target);
        const std::optional<HttpAnswer> answer = client.answer();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 302);
        EXPECT_EQ(answer->header("Location"), location);
    }
}

TEST(HttpServer, OutOfDescriptorsTheServerWaitsInsteadOfSpinningAndThenAnswers) {
    Served served;
    served.server.route("GET", "/quick", [](const HttpRequest&) { return text("quick"); });
    served.start();

    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    const rlimit original = limit;
    // The count of /proc/self/fd entries is the number of descriptors open right now. The new
    // limit leaves about a dozen free.
    const auto open = static_cast<rlim_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
    // Each client uses one descriptor in this process and the server's accepted socket uses
    // another. So clients are opened until the client's own socket() or connect throws, capped at
    // 20.
    limit.rlim_cur = open + 12;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    // Each client takes a descriptor here and one in the server, until the
    // server's accept finds none left.
    std::vector<std::unique_ptr<HttpClient>> clients;
    try {
        while (clients.size() < 20) clients.push_back(std::make_unique<HttpClient>(served.port));
    } catch (const std::runtime_error&) {
    }
    ASSERT_FALSE(clients.empty());
    // This request sits on a connection the server could not accept. A server that retried accept
    // at once would burn CPU during the next half second.
    clients.back()->request("GET", "/quick");
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    std::this_thread::sleep_for(500ms);
    getrusage(RUSAGE_SELF, &after);
    // User plus system CPU time in microseconds. RUSAGE_SELF counts the whole process, server
    // thread included, so the bound is 200 ms of CPU in 500 ms.
    const auto busy = [](const rusage& r) { return r.ru_utime.tv_sec * 1e6 + r.ru_utime.tv_usec + r.ru_stime.tv_sec * 1e6 + r.ru_stime.tv_usec; };
    EXPECT_LT(busy(after) - busy(before), 200e3) << "microseconds of CPU in half a second";

    // Freeing one client and restoring the limit gives the server a descriptor back. It must then
    // accept the waiting connection and answer within 5 s.
    clients.front().reset();
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &original), 0);
    const std::optional<HttpAnswer> answer = clients.back()->answer(5s);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, "quick");
}

}  // namespace
}  // namespace orboard
