// A raw HTTP/1.1 client for the server's tests: it sends exactly the bytes
// it is given, reads answers whole or a streamed answer chunk by chunk, and
// can leave what it is sent unread.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace orboard::httptest {

struct HttpAnswer {
    int status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;

    std::string header(const std::string& name) const;
};

class HttpClient {
public:
    using Seconds = std::chrono::duration<double>;

    // `receiveBuffer` > 0: the socket's receive buffer, for a client that
    // leaves what it is sent unread.
    explicit HttpClient(int port, int receiveBuffer = 0);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    void send(std::string_view bytes);
    // A GET or HEAD request for `target` with a Host header.
    void request(std::string_view method, std::string_view target, std::string_view extraHeaders = "");

    // The next answer whole; nothing when the connection ends or the time is
    // up first.
    std::optional<HttpAnswer> answer(Seconds timeout = Seconds(5));
    // The status and headers of a streamed answer; its chunks come next.
    std::optional<HttpAnswer> head(Seconds timeout = Seconds(5));
    // The next chunk; "" for the answer's end; nothing when the connection
    // ends or the time is up first.
    std::optional<std::string> chunk(Seconds timeout = Seconds(5));
    // True when the server closes the connection within `timeout`, after
    // whatever it still sends.
    bool closedByServer(Seconds timeout = Seconds(5));
    void close();

private:
    using Deadline = std::chrono::steady_clock::time_point;
    // More bytes into `buffered_`; false at the connection's end or the
    // deadline.
    bool fill(Deadline deadline);
    std::optional<std::string> line(Deadline deadline);
    std::optional<std::string> exactly(std::size_t size, Deadline deadline);
    std::optional<std::string> chunkBefore(Deadline deadline);

    int socket_ = -1;
    std::string buffered_;
    bool headOnly_ = false;
};

}  // namespace orboard::httptest
