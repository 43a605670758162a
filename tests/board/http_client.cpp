/*
 * Speaks HTTP/1.1 to a server on loopback over one TCP socket, sending requests exactly as built
 * and parsing answers out of a private buffer. Every read goes through fill(), which waits until a
 * deadline and appends what one recv returns to buffered_. line() and exactly() then cut a
 * CRLF-ended line or a fixed count of bytes off the buffer's front, leaving any surplus there for
 * the next call. head() reads the status line and headers, chunkBefore() reads one chunk, and
 * answer() frames the body by chunked encoding, Content-Length or the connection's end. request()
 * records whether the method was HEAD so answer() then reads no body.
 */
#include "http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <utility>

namespace orboard::httptest {

namespace {

// Takes its argument by value and lowers each byte in place. The lambda takes unsigned char so
// bytes above 127 never reach std::tolower as negative values. Header names are stored through
// this and looked up through it, which makes lookups case-insensitive.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

// Lowers `name` so "Content-Type" finds the stored key "content-type". A missing header gives "",
// so a caller cannot tell it from a header sent with an empty value.
std::string HttpAnswer::header(const std::string& name) const {
    const auto found = headers.find(lower(name));
    return found == headers.end() ? "" : found->second;
}

HttpClient::HttpClient(int port, int receiveBuffer) {
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Failures are reported as std::runtime_error, which tests use to detect a server that refuses
    // connections.
    if (socket_ < 0) throw std::runtime_error("no socket");
    if (receiveBuffer > 0) setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A throwing constructor never runs the destructor, so the socket is closed here by hand.
    if (connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket_);
        throw std::runtime_error("cannot connect");
    }
}

// Closes the socket if close() has not already done so.
HttpClient::~HttpClient() { close(); }

// Setting socket_ to -1 makes later calls, including the one from the destructor, do nothing.
void HttpClient::close() {
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
}

// ::send may write only part of the bytes, so the loop sends the rest until none remain.
// MSG_NOSIGNAL turns a write to a connection the peer has closed into an error return instead of
// SIGPIPE. Both that error and a zero return throw.
void HttpClient::send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) throw std::runtime_error("cannot send");
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

// Sends only the request line, a fixed Host header, `extraHeaders` and the blank line that ends
// the head. Each extra header must end in CRLF. A body goes afterwards through send(). For
// example, request("GET", "/x") sends "GET /x HTTP/1.1\r\nHost: test\r\n\r\n". headOnly_ is reset
// by every request, so only the latest request counts.
void HttpClient::request(std::string_view method, std::string_view target, std::string_view extraHeaders) {
    headOnly_ = method == "HEAD";
    send(std::string(method) + " " + std::string(target) + " HTTP/1.1\r\nHost: test\r\n" + std::string(extraHeaders) + "\r\n");
}

// The time left is truncated to whole milliseconds, so 0.9 ms left counts as 0 and returns false
// without polling. Each call does at most one recv of up to 16 KiB. A poll timeout, a poll error,
// a recv error and the peer's orderly close (recv returns 0) all return false.
bool HttpClient::fill(Deadline deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd ready{socket_, POLLIN, 0};
    if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
    char bytes[16384];
    const ssize_t got = recv(socket_, bytes, sizeof bytes, 0);
    if (got <= 0) return false;
    buffered_.append(bytes, static_cast<std::size_t>(got));
    return true;
}

// Returns the text before the first CRLF and removes both the text and the CRLF. If the deadline
// passes or the connection ends first, it returns nothing and the partial line stays buffered.
std::optional<std::string> HttpClient::line(Deadline deadline) {
    std::size_t end;
    while ((end = buffered_.find("\r\n")) == std::string::npos) {
        if (!fill(deadline)) return std::nullopt;
    }
    std::string text = buffered_.substr(0, end);
    buffered_.erase(0, end + 2);
    return text;
}

// Takes exactly `size` bytes from the front of the buffer. Bytes past them stay for the next read,
// which is what lets pipelined answers be read one after another.
std::optional<std::string> HttpClient::exactly(std::size_t size, Deadline deadline) {
    while (buffered_.size() < size) {
        if (!fill(deadline)) return std::nullopt;
    }
    std::string text = buffered_.substr(0, size);
    buffered_.erase(0, size);
    return text;
}

// The deadline is set once, so the whole head must arrive within `timeout`. A status line shorter
// than 12 characters, such as a bare "HTTP/1.1", gives nothing.
std::optional<HttpAnswer> HttpClient::head(Seconds timeout) {
    const Deadline deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::nanoseconds>(timeout);
    const std::optional<std::string> status = line(deadline);
    if (!status || status->size() < 12) return std::nullopt;
    HttpAnswer answer;
    // The code sits at columns 9 to 11. In "HTTP/1.1 404 Not Found", substr(9, 3) is "404".
    answer.status = std::stoi(status->substr(9, 3));
    while (true) {
        const std::optional<std::string> header = line(deadline);
        if (!header) return std::nullopt;
        // The empty line after the headers ends the head. Any body bytes already read stay in
        // buffered_.
        if (header->empty()) return answer;
        const std::size_t colon = header->find(':');
        // Leading spaces after the colon are skipped. A repeated header name keeps only its last
        // value.
        answer.headers[lower(header->substr(0, colon))] = header->substr(header->find_first_not_of(' ', colon + 1));
    }
}

// Reads the hex size line first. Base 16 parsing stops at the first non-hex character, so "1a;ext"
// gives 26. It then reads 28 bytes, the chunk plus its trailing CRLF, and trims them back to 26.
// The final "0\r\n\r\n" gives "" after consuming its closing CRLF.
std::optional<std::string> HttpClient::chunkBefore(Deadline deadline) {
    const std::optional<std::string> size = line(deadline);
    if (!size) return std::nullopt;
    const std::size_t length = std::stoul(*size, nullptr, 16);
    std::optional<std::string> data = exactly(length + 2, deadline);
    if (!data) return std::nullopt;
    data->resize(length);
    return data;
}

// Each call gets a fresh deadline, so a stream may stay quiet between chunks for any length of
// time, as long as each chunk arrives within its own timeout.
std::optional<std::string> HttpClient::chunk(Seconds timeout) {
    return chunkBefore(std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::nanoseconds>(timeout));
}

// The body shares the deadline computed here, while head() computes its own from the same timeout.
// A HEAD answer is returned after its headers. A chunked body is the concatenation of its chunks
// up to the empty one.
std::optional<HttpAnswer> HttpClient::answer(Seconds timeout) {
    const Deadline deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::nanoseconds>(timeout);
    std::optional<HttpAnswer> answer = head(timeout);
    if (!answer || headOnly_) return answer;
    if (answer->header("Transfer-Encoding") == "chunked") {
        while (true) {
            const std::optional<std::string> data = chunkBefore(deadline);
            if (!data) return std::nullopt;
            if (data->empty()) return answer;
            answer->body += *data;
        }
    }
    const std::string length = answer->header("Content-Length");
    // Without Content-Length, the body is everything until fill() fails. A deadline that passes
    // therefore still yields an answer holding whatever arrived.
    if (length.empty()) {
        // The answer ends with the connection.
        while (fill(deadline)) {
        }
        // std::exchange hands over the buffer and leaves buffered_ empty.
        answer->body = std::exchange(buffered_, {});
        return answer;
    }
    std::optional<std::string> body = exactly(std::stoul(length), deadline);
    if (!body) return std::nullopt;
    answer->body = std::move(*body);
    return answer;
}

// Incoming bytes are read and thrown away rather than buffered, until recv reports the close (0)
// or an error. A poll that times out means the server kept the connection open, and returns false.
bool HttpClient::closedByServer(Seconds timeout) {
    const Deadline deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::nanoseconds>(timeout);
    while (std::chrono::steady_clock::now() < deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{socket_, POLLIN, 0};
        // At least 1 ms is polled, so a remainder under a millisecond still waits instead of
        // polling with 0.
        if (poll(&ready, 1, static_cast<int>(std::max<long long>(1, left.count()))) <= 0) return false;
        char bytes[16384];
        const ssize_t got = recv(socket_, bytes, sizeof bytes, 0);
        if (got <= 0) return true;
    }
    return false;
}

}  // namespace orboard::httptest
