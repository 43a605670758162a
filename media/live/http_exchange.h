// One HTTP request at a time over libcurl, which a second thread can cut
// short at once (cancel()), so that a program never waits on the network
// longer than it chooses to.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>

namespace media::live {

struct HttpRequest {
    std::string method;  // "POST" or "DELETE"
    std::string url;
    std::string bearer;  // a token for the Authorization header, or empty
    std::string body;
    std::chrono::seconds timeout{20};
};

struct HttpAnswer {
    int status = 0;  // 0: no answer (error says why)
    std::optional<std::chrono::seconds> retryAfter;
    std::string body;
    std::string error;
};

class HttpExchange {
public:
    HttpExchange();
    ~HttpExchange();
    HttpExchange(const HttpExchange&) = delete;
    HttpExchange& operator=(const HttpExchange&) = delete;

    // Blocks until the answer, the request's timeout or cancel().
    HttpAnswer perform(const HttpRequest& request);
    // From any thread: the request in progress ends without an answer, and
    // so does every later one.
    void cancel();

private:
    void* multi_;  // CURLM
    std::atomic<bool> cancelled_{false};
};

// The board's address as the requests start with it (scheme, host, port and
// path, without a trailing slash), and its host for the player's eyes; or
// why the address is not one.
struct BoardAddress {
    std::string base;
    std::string host;
    std::string fault;
};
BoardAddress readBoardAddress(const std::string& url);

// `text` escaped for a query parameter.
std::string queryEscaped(const std::string& text);

}  // namespace media::live
