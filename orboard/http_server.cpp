#include "orboard/http_server.h"

#include <event2/buffer.h>
#include <event2/bufferevent.h>
#include <event2/event.h>
#include <event2/http.h>
#include <event2/keyvalq_struct.h>
#include <event2/listener.h>
#include <event2/thread.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <nlohmann/json.hpp>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "orboard/static_files.h"
#include "orboard/task_pool.h"

namespace orboard {

namespace {

// Reading a request and writing an answer: a client that stalls longer is
// cut off.
constexpr timeval ExchangeTimeout{10, 0};
// A kept-alive connection waiting for its next request.
constexpr timeval KeepAliveTimeout{5, 0};
// The request line and the headers together.
constexpr std::size_t LargestHeaders = 64 * 1024;
// What the client of a stream may send meanwhile: its connection is read
// only to learn that it went.
constexpr std::size_t StreamInputLimit = 4 * 1024;
// While no descriptor is left, accepting stops for so long rather than
// spin on an accept that fails at once.
constexpr timeval AcceptPause{1, 0};
constexpr int UnavailableRetrySeconds = 5;

constexpr std::array<std::pair<evhttp_cmd_type, const char*>, 9> Methods{{
    {EVHTTP_REQ_GET, "GET"},
    {EVHTTP_REQ_POST, "POST"},
    {EVHTTP_REQ_HEAD, "HEAD"},
    {EVHTTP_REQ_PUT, "PUT"},
    {EVHTTP_REQ_DELETE, "DELETE"},
    {EVHTTP_REQ_OPTIONS, "OPTIONS"},
    {EVHTTP_REQ_TRACE, "TRACE"},
    {EVHTTP_REQ_CONNECT, "CONNECT"},
    {EVHTTP_REQ_PATCH, "PATCH"},
}};

// Reasons the library does not know.
constexpr std::array<std::pair<int, const char*>, 2> Reasons{{
    {422, "Unprocessable Content"},
    {429, "Too Many Requests"},
}};

const char* reasonOf(int status) {
    for (const auto& [code, reason] : Reasons) {
        if (code == status) return reason;
    }
    return nullptr;  // the library's own
}

std::string methodName(evhttp_cmd_type type) {
    for (const auto& [method, name] : Methods) {
        if (method == type) return name;
    }
    return "";
}

std::string decoded(const char* text, bool plusIsSpace) {
    std::size_t size = 0;
    char* plain = evhttp_uridecode(text, plusIsSpace ? 1 : 0, &size);
    if (!plain) return "";
    std::string out(plain, size);
    std::free(plain);
    return out;
}

std::vector<std::pair<std::string, std::string>> parseQuery(std::string_view query) {
    std::vector<std::pair<std::string, std::string>> pairs;
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view part = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (part.empty()) continue;
        const std::size_t equals = part.find('=');
        const std::string key(part.substr(0, equals));
        const std::string value(equals == std::string_view::npos ? std::string_view() : part.substr(equals + 1));
        pairs.emplace_back(decoded(key.c_str(), true), decoded(value.c_str(), true));
    }
    return pairs;
}

HttpResponse refusal(int status, const std::string& why) {
    HttpResponse answer;
    answer.status = status;
    answer.contentType = "application/json";
    answer.body = nlohmann::json{{"error", why}}.dump();
    return answer;
}

// `text` as a pattern that matches it alone.
std::string literalPattern(std::string_view text) {
    std::string pattern;
    for (const char c : text) {
        if (std::string_view(R"(\^$.|?*+()[]{})").find(c) != std::string_view::npos) pattern += '\\';
        pattern += c;
    }
    return pattern;
}

struct Exchange;

// What a connection's callbacks tell the server about an exchange.
class ExchangeOwner {
public:
    virtual void connectionClosed(Exchange& exchange) = 0;
    virtual void answered(Exchange& exchange, evhttp_request* req) = 0;

protected:
    ~ExchangeOwner() = default;
};

struct Route {
    std::string method;
    std::regex pattern;
    HttpServer::Handler handler;
    HttpServer::StreamHandler streamHandler;  // a stream route's, instead
};

// One request from its arrival to the end of its answer. The request and
// the answer pass between the loop and a worker; a stream's chunks pass
// from any thread to the loop.
struct Exchange {
    enum class Phase { Handling, Writing, Streaming, Done };

    ExchangeOwner* owner = nullptr;
    const Route* route = nullptr;
    HttpRequest request;

    // The loop's alone.
    evhttp_request* req = nullptr;  // the library's, while this exchange answers it
    bool ownsRequest = false;       // the client went before the answer: the library left it to us
    Phase phase = Phase::Handling;
    int status = 0;
    std::size_t bytes = 0;

    std::atomic<bool> closed{false};
    std::mutex mutex;
    // Under `mutex`: what waits for the loop.
    std::optional<HttpResponse> answer;
    std::string pending;
    bool ending = false;
    bool queued = false;  // in the loop's inbox
};

// What workers and streams hand the loop: exchanges with an answer or
// chunks to send. The loop is woken once for all that came since it last
// looked, however many threads and streams sent.
class Inbox {
public:
    explicit Inbox(event* wake) : wake_(wake) {}

    // False once the loop is gone.
    bool post(std::shared_ptr<Exchange> exchange) {
        std::lock_guard lock(mutex_);
        if (!wake_) return false;
        if (waiting_.empty()) event_active(wake_, EV_READ, 1);
        waiting_.push_back(std::move(exchange));
        return true;
    }

    std::vector<std::shared_ptr<Exchange>> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(waiting_, {});
    }

    void close() {
        std::vector<std::shared_ptr<Exchange>> dropped;
        std::lock_guard lock(mutex_);
        wake_ = nullptr;
        dropped.swap(waiting_);
    }

private:
    std::mutex mutex_;
    event* wake_;
    std::vector<std::shared_ptr<Exchange>> waiting_;
};

class Stream final : public HttpStream {
public:
    Stream(std::shared_ptr<Exchange> exchange, std::shared_ptr<Inbox> inbox)
        : exchange_(std::move(exchange)), inbox_(std::move(inbox)) {}

    bool send(std::string chunk) override { return queue(std::move(chunk), false); }
    void end() override { queue({}, true); }
    bool closed() const override { return exchange_->closed; }

private:
    bool queue(std::string chunk, bool end) {
        Exchange& ex = *exchange_;
        std::lock_guard lock(ex.mutex);
        if (ex.closed || ex.ending) return false;
        ex.pending += chunk;
        ex.ending = end;
        if (!ex.queued) ex.queued = inbox_->post(exchange_);
        if (!ex.queued) ex.closed = true;
        return ex.queued;
    }

    const std::shared_ptr<Exchange> exchange_;
    const std::shared_ptr<Inbox> inbox_;
};

struct EventFree {
    void operator()(event* e) const { event_free(e); }
};
struct BaseFree {
    void operator()(event_base* base) const { event_base_free(base); }
};
struct HttpFree {
    void operator()(evhttp* http) const { evhttp_free(http); }
};
struct BufferFree {
    void operator()(evbuffer* buffer) const { evbuffer_free(buffer); }
};

event_base* newBase() {
    // Workers and other threads wake the loop: the base takes locks.
    evthread_use_pthreads();
    return event_base_new();
}

}  // namespace

struct HttpServer::Impl final : ExchangeOwner {
    const HttpServerOptions options;
    std::vector<Route> routes;
    Logger logger;
    std::function<bool(const std::exception&)> unavailable;

    std::unique_ptr<event_base, BaseFree> base{newBase()};
    std::unique_ptr<evhttp, HttpFree> http{evhttp_new(base.get())};
    std::unique_ptr<event, EventFree> wake{event_new(base.get(), -1, 0, onWake, this)};
    std::unique_ptr<event, EventFree> stopper{event_new(base.get(), -1, 0, onStop, this)};
    std::unique_ptr<evbuffer, BufferFree> scratch{evbuffer_new()};
    std::shared_ptr<Inbox> inbox = std::make_shared<Inbox>(wake.get());
    evhttp_bound_socket* bound = nullptr;
    // The loop's: every exchange not done yet, and whether stop() came.
    std::unordered_map<Exchange*, std::shared_ptr<Exchange>> live;
    bool stopping = false;
    // Destroyed first: no handler runs once the rest goes.
    std::unique_ptr<TaskPool> workers;

    explicit Impl(HttpServerOptions o) : options(std::move(o)), workers(std::make_unique<TaskPool>(options.workerThreads)) {
        evhttp_set_gencb(http.get(), onRequest, this);
        evhttp_set_timeout_tv(http.get(), &ExchangeTimeout);
        evhttp_set_max_headers_size(http.get(), LargestHeaders);
        // Bodies a little over the limit are read and refused with the
        // server's own answer below; past twice the limit the library stops
        // reading and refuses them with its own page.
        evhttp_set_max_body_size(http.get(), static_cast<ev_ssize_t>(2 * options.largestBody));
        evhttp_set_flags(http.get(), EVHTTP_SERVER_LINGERING_CLOSE);
        evhttp_set_default_content_type(http.get(), nullptr);
        evhttp_set_allowed_methods(http.get(), EVHTTP_REQ_GET | EVHTTP_REQ_POST | EVHTTP_REQ_HEAD | EVHTTP_REQ_PUT |
                                                   EVHTTP_REQ_DELETE | EVHTTP_REQ_OPTIONS | EVHTTP_REQ_PATCH);
    }

    ~Impl() {
        inbox->close();
        workers.reset();
        for (auto& [raw, exchange] : live) exchange->closed = true;
        // Closing the connections calls back into `live`: it is still here.
        http.reset();
    }

    // Loop callbacks.

    static void onRequest(evhttp_request* req, void* arg) { static_cast<Impl*>(arg)->accept(req); }
    static void onWake(evutil_socket_t, short, void* arg) { static_cast<Impl*>(arg)->drainInbox(); }
    static void onStop(evutil_socket_t, short, void* arg) { static_cast<Impl*>(arg)->beginStop(); }
    static void onClose(evhttp_connection*, void* arg) {
        Exchange& ex = *static_cast<Exchange*>(arg);
        ex.owner->connectionClosed(ex);
    }
    static void onComplete(evhttp_request* req, void* arg) {
        Exchange& ex = *static_cast<Exchange*>(arg);
        ex.owner->answered(ex, req);
    }

    // A request has come in whole: 404, 413 and the answers while stopping
    // are given here, the rest by a worker.
    void accept(evhttp_request* req) {
        evhttp_connection* connection = evhttp_request_get_connection(req);
        // Nothing more is read until the answer is out (the library stops
        // reading here already): no read timeout cuts a long handler, and a
        // client that leaves meanwhile is noticed when its answer is written.
        bufferevent_disable(evhttp_connection_get_bufferevent(connection), EV_READ);
        auto ex = std::make_shared<Exchange>();
        ex->owner = this;
        ex->req = req;
        live.emplace(ex.get(), ex);
        evhttp_connection_set_closecb(connection, onClose, ex.get());
        evhttp_request_set_on_complete_cb(req, onComplete, ex.get());

        ex->request = readRequest(req);
        if (stopping) {
            HttpResponse busy = refusal(503, "The server is stopping: try again shortly.");
            busy.headers.emplace_back("Retry-After", std::to_string(UnavailableRetrySeconds));
            return deliver(*ex, std::move(busy));
        }
        if (evbuffer_get_length(evhttp_request_get_input_buffer(req)) > options.largestBody) {
            return deliver(*ex, refusal(413, "The request's body is larger than " +
                                                 std::to_string(options.largestBody / 1024) + " KiB."));
        }
        ex->request.body = readBody(req);
        ex->route = match(ex->request);
        if (!ex->route) return deliver(*ex, refusal(404, "Not found."));
        workers->post([this, ex] { handle(ex); });
    }

    HttpRequest readRequest(evhttp_request* req) const {
        HttpRequest request;
        request.method = methodName(evhttp_request_get_command(req));
        const evhttp_uri* uri = evhttp_request_get_evhttp_uri(req);
        const char* path = uri ? evhttp_uri_get_path(uri) : nullptr;
        request.path = decoded(path && *path ? path : "/", false);
        if (const char* query = uri ? evhttp_uri_get_query(uri) : nullptr) request.query = parseQuery(query);
        for (const evkeyval* h = evhttp_request_get_input_headers(req)->tqh_first; h; h = h->next.tqe_next) {
            request.headers.emplace_back(h->key, h->value);
        }
        char* address = nullptr;
        ev_uint16_t port = 0;
        evhttp_connection_get_peer(evhttp_request_get_connection(req), &address, &port);
        if (address) request.remoteAddress = address;
        return request;
    }

    static std::string readBody(evhttp_request* req) {
        evbuffer* input = evhttp_request_get_input_buffer(req);
        std::string body(evbuffer_get_length(input), '\0');
        evbuffer_remove(input, body.data(), body.size());
        return body;
    }

    // The first route for the request; a HEAD request takes GET's.
    const Route* match(HttpRequest& request) const {
        const std::string method = request.method == "HEAD" ? "GET" : request.method;
        for (const Route& route : routes) {
            std::smatch found;
            if (route.method != method || !std::regex_match(request.path, found, route.pattern)) continue;
            request.matches.assign(found.begin(), found.end());
            return &route;
        }
        return nullptr;
    }

    // On a worker.
    void handle(const std::shared_ptr<Exchange>& ex) {
        HttpResponse response;
        try {
            if (ex->route->streamHandler) {
                response = ex->route->streamHandler(ex->request, std::make_shared<Stream>(ex, inbox));
            } else {
                response = ex->route->handler(ex->request);
            }
        } catch (const std::exception& error) {
            response = failure(error);
        } catch (...) {
            response = refusal(500, "The board failed to answer.");
        }
        std::lock_guard lock(ex->mutex);
        if (!response.streams) ex->closed = true;
        ex->answer = std::move(response);
        if (!ex->queued) ex->queued = inbox->post(ex);
    }

    HttpResponse failure(const std::exception& error) const {
        std::fprintf(stderr, "orboard: %s\n", error.what());
        if (!unavailable || !unavailable(error)) return refusal(500, "The board failed to answer.");
        HttpResponse answer = refusal(503, "The board cannot answer now: try again shortly.");
        answer.headers.emplace_back("Retry-After", std::to_string(UnavailableRetrySeconds));
        return answer;
    }

    void drainInbox() {
        for (const std::shared_ptr<Exchange>& ex : inbox->take()) advance(ex);
    }

    // Sends what a worker or a stream left for the loop.
    void advance(const std::shared_ptr<Exchange>& ex) {
        std::optional<HttpResponse> answer;
        std::string chunk;
        bool ending = false;
        {
            std::lock_guard lock(ex->mutex);
            ex->queued = false;
            // A stream's chunks that come before its answer wait for it.
            if (ex->phase == Exchange::Phase::Handling && !ex->answer) return;
            answer = std::exchange(ex->answer, std::nullopt);
            chunk = std::exchange(ex->pending, {});
            ending = ex->ending;
        }
        if (answer) deliver(*ex, std::move(*answer));
        if (ex->phase != Exchange::Phase::Streaming) return;
        if (!chunk.empty()) sendChunk(*ex, chunk);
        if ((ending || stopping) && ex->phase == Exchange::Phase::Streaming) endStream(*ex);
    }

    void deliver(Exchange& ex, HttpResponse response) {
        ex.status = response.status;
        ex.bytes = response.body.size();
        if (!ex.req || ex.ownsRequest) {
            // The client went: the answer goes nowhere.
            if (ex.ownsRequest) evhttp_request_free(std::exchange(ex.req, nullptr));
            log(ex);
            return finish(ex);
        }
        evkeyvalq* headers = evhttp_request_get_output_headers(ex.req);
        for (const auto& [name, value] : options.commonHeaders) evhttp_add_header(headers, name.c_str(), value.c_str());
        for (const PathHeader& header : options.pathHeaders) {
            if (ex.request.path.starts_with(header.prefix)) evhttp_add_header(headers, header.name.c_str(), header.value.c_str());
        }
        for (const auto& [name, value] : response.headers) evhttp_add_header(headers, name.c_str(), value.c_str());
        if (!response.contentType.empty()) evhttp_add_header(headers, "Content-Type", response.contentType.c_str());
        if (stopping) evhttp_add_header(headers, "Connection", "close");
        if (response.streams) return startStream(ex, response);
        evbuffer_add(scratch.get(), response.body.data(), response.body.size());
        ex.phase = Exchange::Phase::Writing;
        log(ex);
        evhttp_send_reply(std::exchange(ex.req, nullptr), response.status, reasonOf(response.status), scratch.get());
    }

    void startStream(Exchange& ex, const HttpResponse& response) {
        ex.phase = Exchange::Phase::Streaming;
        evhttp_send_reply_start(ex.req, response.status, reasonOf(response.status));
        // The connection is read again, to learn when the client goes; a
        // quiet stream is never timed out, a stalled one is by its writes.
        bufferevent* bev = evhttp_connection_get_bufferevent(evhttp_request_get_connection(ex.req));
        bufferevent_set_timeouts(bev, nullptr, &ExchangeTimeout);
        bufferevent_setwatermark(bev, EV_READ, 0, StreamInputLimit);
        bufferevent_enable(bev, EV_READ);
        ex.bytes = 0;
        if (!response.body.empty()) sendChunk(ex, response.body);
    }

    void sendChunk(Exchange& ex, std::string_view chunk) {
        evhttp_connection* connection = evhttp_request_get_connection(ex.req);
        if (evbuffer_get_length(bufferevent_get_output(evhttp_connection_get_bufferevent(connection))) >
            options.streamBacklog) {
            // The client leaves what it was sent unread: it is cut off.
            evhttp_connection_free(connection);
            return;
        }
        evbuffer_add(scratch.get(), chunk.data(), chunk.size());
        evhttp_send_reply_chunk(ex.req, scratch.get());
        ex.bytes += chunk.size();
    }

    void endStream(Exchange& ex) {
        ex.phase = Exchange::Phase::Writing;
        ex.closed = true;
        log(ex);
        evhttp_send_reply_end(std::exchange(ex.req, nullptr));
    }

    // The answer is out whole; the connection waits for its next request.
    void answered(Exchange& ex, evhttp_request* req) override {
        evhttp_connection* connection = evhttp_request_get_connection(req);
        evhttp_connection_set_closecb(connection, nullptr, nullptr);
        bufferevent* bev = evhttp_connection_get_bufferevent(connection);
        bufferevent_set_timeouts(bev, &KeepAliveTimeout, &ExchangeTimeout);
        bufferevent_setwatermark(bev, EV_READ, 0, 0);
        ex.req = nullptr;
        finish(ex);
    }

    // The connection is going: the client went, was cut off, or the server
    // ends.
    void connectionClosed(Exchange& ex) override {
        ex.closed = true;
        // A request still being answered is left to us by the library; one
        // whose answer is out it frees with the connection.
        if (ex.req && !evhttp_request_get_connection(ex.req)) {
            ex.ownsRequest = true;
        } else {
            ex.req = nullptr;
        }
        if (ex.phase == Exchange::Phase::Handling) return;  // its answer goes nowhere when it comes
        if (ex.phase == Exchange::Phase::Streaming) {
            if (ex.ownsRequest) evhttp_request_free(std::exchange(ex.req, nullptr));
            log(ex);
        }
        finish(ex);
    }

    void finish(Exchange& ex) {
        ex.phase = Exchange::Phase::Done;
        live.erase(&ex);
        if (stopping && live.empty()) event_base_loopexit(base.get(), nullptr);
    }

    void log(const Exchange& ex) const {
        if (logger) logger(ex.request, ex.status, ex.bytes);
    }

    // No new connections; streams end; the loop ends once every answer in
    // hand is out.
    void beginStop() {
        if (stopping) return;
        stopping = true;
        if (bound) evhttp_del_accept_socket(http.get(), std::exchange(bound, nullptr));
        std::vector<std::shared_ptr<Exchange>> streams;
        for (const auto& [raw, ex] : live) {
            if (ex->phase == Exchange::Phase::Streaming) streams.push_back(ex);
        }
        for (const std::shared_ptr<Exchange>& ex : streams) advance(ex);
        if (live.empty()) event_base_loopexit(base.get(), nullptr);
    }

    static void onAcceptError(evconnlistener* listener, void* http) {
        std::fprintf(stderr, "orboard: cannot accept connections for now: %s\n",
                     evutil_socket_error_to_string(EVUTIL_SOCKET_ERROR()));
        evconnlistener_disable(listener);
        // The listener's argument is the evhttp it feeds, which outlives it:
        // the listener itself may be gone by then.
        event_base_once(evconnlistener_get_base(listener), -1, EV_TIMEOUT, resumeAccepting, http, &AcceptPause);
    }

    static void resumeAccepting(evutil_socket_t, short, void* http) {
        evhttp_foreach_bound_socket(
            static_cast<evhttp*>(http),
            [](evhttp_bound_socket* bound, void*) { evconnlistener_enable(evhttp_bound_socket_get_listener(bound)); },
            nullptr);
    }
};

HttpServer::HttpServer(HttpServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

HttpServer::~HttpServer() = default;

void HttpServer::route(std::string method, const std::string& pattern, Handler handler) {
    impl_->routes.push_back(Route{std::move(method), std::regex(pattern), std::move(handler), {}});
}

void HttpServer::streamRoute(std::string method, const std::string& pattern, StreamHandler handler) {
    impl_->routes.push_back(Route{std::move(method), std::regex(pattern), {}, std::move(handler)});
}

void HttpServer::files(const std::string& prefix, const std::string& folder,
                       std::function<void(const std::string& path, HttpResponse&)> decorate) {
    const std::string bare = prefix.substr(0, prefix.size() - 1);
    route("GET", literalPattern(bare), [prefix](const HttpRequest& req) {
        std::string location = prefix;
        for (std::size_t i = 0; i < req.query.size(); ++i) {
            location += (i == 0 ? "?" : "&");
            char* key = evhttp_encode_uri(req.query[i].first.c_str());
            char* value = evhttp_encode_uri(req.query[i].second.c_str());
            location += std::string(key) + "=" + value;
            std::free(key);
            std::free(value);
        }
        HttpResponse moved;
        moved.status = 302;
        moved.headers.emplace_back("Location", location);
        return moved;
    });
    route("GET", literalPattern(prefix) + "(.*)", [folder, decorate](const HttpRequest& req) {
        std::optional<HttpResponse> file = fileAnswer(folder, req.matches[1]);
        if (!file) return refusal(404, "Not found.");
        if (decorate) decorate(fileName(req.matches[1]), *file);
        return std::move(*file);
    });
}

void HttpServer::setLogger(Logger logger) { impl_->logger = std::move(logger); }

void HttpServer::setUnavailable(std::function<bool(const std::exception&)> unavailable) {
    impl_->unavailable = std::move(unavailable);
}

std::optional<int> HttpServer::listen(std::string& error) {
    Impl& s = *impl_;
    s.bound = evhttp_bind_socket_with_handle(s.http.get(), s.options.host.c_str(), static_cast<ev_uint16_t>(s.options.port));
    if (!s.bound) {
        error = "cannot listen on " + s.options.host + ":" + std::to_string(s.options.port);
        return std::nullopt;
    }
    const int socket = evhttp_bound_socket_get_fd(s.bound);
    // The library listens with a backlog of 128, which drops connections when
    // many come at once; the system's own limit serves a busy board.
    ::listen(socket, SOMAXCONN);
    // Accepted connections take this from the listening socket: answers go
    // out at once rather than wait on the client's delayed acknowledgement.
    const int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    evconnlistener_set_error_cb(evhttp_bound_socket_get_listener(s.bound), Impl::onAcceptError);
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6&>(address).sin6_port
                                               : reinterpret_cast<const sockaddr_in&>(address).sin_port);
}

void HttpServer::run() { event_base_loop(impl_->base.get(), EVLOOP_NO_EXIT_ON_EMPTY); }

void HttpServer::stop() { event_active(impl_->stopper.get(), EV_READ, 1); }

}  // namespace orboard
