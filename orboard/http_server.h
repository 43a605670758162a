// The board's HTTP server: one event loop holds every connection, so that
// thousands of spectators' long-lived streams cost a few kilobytes each;
// handlers run on a pool of worker threads, where they may wait on the
// database or on a replay.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orboard {

struct HttpRequest {
    std::string method;  // "GET", "POST", "DELETE", ...
    std::string path;    // decoded, without the query
    // The route's captures: [0] the whole path, [1] the first group, ...
    std::vector<std::string> matches;
    std::string body;
    std::string remoteAddress;
    std::vector<std::pair<std::string, std::string>> query;    // decoded
    std::vector<std::pair<std::string, std::string>> headers;  // as sent

    std::optional<std::string> param(std::string_view name) const;
    // Case-insensitive.
    std::optional<std::string> header(std::string_view name) const;
};

struct HttpResponse {
    int status = 200;
    std::string contentType;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // A streamed answer: the status, the headers and `body` go out at once
    // (chunked), and the stream handed to the handler carries the rest.
    bool streams = false;
};

// The rest of a streamed answer. Every member may be called from any
// thread.
class HttpStream {
public:
    virtual ~HttpStream() = default;
    // Queues `chunk`; false once the stream is closed: the client went, or
    // was cut off because it left more than the server's bound unread.
    virtual bool send(std::string chunk) = 0;
    // Ends the answer after what is queued.
    virtual void end() = 0;
    virtual bool closed() const = 0;
};

// A header for every answer to a path under `prefix`.
struct PathHeader {
    std::string prefix;
    std::string name;
    std::string value;
};

struct HttpServerOptions {
    std::string host = "127.0.0.1";
    int port = 8080;  // 0: any free port
    int workerThreads = 32;
    std::size_t largestBody = 256 * 1024;
    // What a stream may leave unread before its client is cut off.
    std::size_t streamBacklog = 16 * 1024;
    // Every answer gets these headers (before a handler's own).
    std::vector<std::pair<std::string, std::string>> commonHeaders;
    // And these by its path, whoever answers: a route, a file or the
    // server's own error (404, 413, 500, 503).
    std::vector<PathHeader> pathHeaders;
};

class HttpServer {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;
    using StreamHandler = std::function<HttpResponse(const HttpRequest&, std::shared_ptr<HttpStream>)>;
    // One line a request, after it is answered.
    using Logger = std::function<void(const HttpRequest&, int status, std::size_t bytes)>;

    explicit HttpServer(HttpServerOptions options);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Routes are tried in the order they were added; `pattern` must match
    // the whole path. Handlers run on a worker thread. A handler that
    // throws answers 500, or 503 with Retry-After when `unavailable` says
    // the failure is the database's.
    void route(std::string method, const std::string& pattern, Handler handler);
    void streamRoute(std::string method, const std::string& pattern, StreamHandler handler);
    // Files under `folder` at `prefix` (which ends in "/"): `prefix`
    // itself serves index.html, and `prefix` without its slash redirects
    // to it. `decorate` may add headers to a file's answer by its path
    // under `folder` ("index.html" for `prefix` itself).
    void files(const std::string& prefix, const std::string& folder,
               std::function<void(const std::string& path, HttpResponse&)> decorate = {});
    void setLogger(Logger logger);
    // Which failures of a handler mean "try again later" (503).
    void setUnavailable(std::function<bool(const std::exception&)> unavailable);

    // Listens; the port it listens on (the free one chosen for port 0), or
    // nothing with `error` set.
    std::optional<int> listen(std::string& error);
    // Serves until stop(); the requests in hand are answered first.
    void run();
    // From any thread.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace orboard
