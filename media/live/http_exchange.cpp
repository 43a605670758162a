/*
 * Wraps libcurl so that one request at a time runs to an answer, a timeout or a cancel. perform()
 * builds an easy handle from an HttpRequest and drives it on a multi handle that lives as long as
 * the object. It collects the body, status and any Retry-After value into an HttpAnswer. cancel()
 * sets a flag that is never cleared and wakes the poll, so the request in progress and every later
 * perform() end at once. readBoardAddress() and queryEscaped() use libcurl's URL parser and
 * escaper to build the addresses that requests go to.
 */
#include "media/live/http_exchange.h"

#include <curl/curl.h>

#include <charconv>
#include <memory>

namespace media::live {

namespace {

// Frees strings that libcurl allocated in curl_url_get and curl_easy_escape, so a CurlString owns
// them.
struct CurlStrings {
    void operator()(char* text) const { curl_free(text); }
};
using CurlString = std::unique_ptr<char, CurlStrings>;

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// Write callback: appends each chunk to the std::string given as WRITEDATA; returning the full
// byte count tells libcurl the chunk was taken.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// Retry-After in seconds (the board sends no dates).
std::size_t readHeader(char* data, std::size_t size, std::size_t count, void* out) {
    constexpr std::string_view Name = "retry-after:";
    // Called once per header line with its line end included, e.g. "Retry-After: 5\r\n".
    const std::string_view line(data, size * count);
    // A line holding only the name is skipped; the name is compared without regard to case.
    if (line.size() > Name.size()) {
        std::string lower(line.substr(0, Name.size()));
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower == Name) {
            std::string_view value = line.substr(Name.size());
            while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
            long seconds = 0;
            // from_chars stops at the first non-digit, so the trailing "\r\n" is ignored and "5"
            // gives 5 s; a negative or non-numeric value leaves retryAfter unset.
            if (std::from_chars(value.data(), value.data() + value.size(), seconds).ec == std::errc{} && seconds >= 0) {
                *static_cast<std::optional<std::chrono::seconds>*>(out) = std::chrono::seconds(seconds);
            }
        }
    }
    return size * count;
}

BoardAddress faulty(std::string fault) {
    BoardAddress address;
    address.fault = std::move(fault);
    return address;
}

}  // namespace

HttpExchange::HttpExchange() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
}

HttpExchange::~HttpExchange() {
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
    curl_global_cleanup();
}

// Sets the flag before waking curl_multi_poll, so perform() sees it as soon as the poll returns
// rather than after its one-second wait.
void HttpExchange::cancel() {
    cancelled_ = true;
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

HttpAnswer HttpExchange::perform(const HttpRequest& request) {
    HttpAnswer answer;
    const std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    // The header list must stay alive while the transfer runs; it is freed when perform() returns.
    std::unique_ptr<curl_slist, ListDeleter> headers;
    auto addHeader = [&headers](const std::string& header) {
        headers.reset(curl_slist_append(headers.release(), header.c_str()));
    };
    addHeader("Content-Type: text/plain; charset=utf-8");
    if (!request.bearer.empty()) addHeader("Authorization: Bearer " + request.bearer);
    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    // The size is given explicitly, and the body string must outlive the transfer, which it does
    // because the caller holds the request for the whole call.
    if (request.method == "POST") {
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
    // Keeps libcurl from using signals for timeouts, which libcurl requires when it is used from
    // several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, 10L);
    // A limit in seconds for the whole request, connection included; connecting alone gets at most
    // 10 s.
    curl_easy_setopt(e, CURLOPT_TIMEOUT, static_cast<long>(request.timeout.count()));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &answer.body);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, readHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &answer.retryAfter);

    CURLM* multi = static_cast<CURLM*>(multi_);
    curl_multi_add_handle(multi, e);
    int running = 1;
    // Each pass lets libcurl do what it can, then sleeps until socket activity, a wakeup from
    // cancel() or one second.
    while (running > 0 && !cancelled_) {
        if (curl_multi_perform(multi, &running) != CURLM_OK) break;
        if (running > 0) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Stays ABORTED_BY_CALLBACK unless libcurl reports this transfer done, which is what a
    // cancelled or broken loop leaves.
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == e) result = message->data.result;
    }
    curl_multi_remove_handle(multi, e);
    // An HTTP error such as 503 is still CURLE_OK here and lands in status; only transport
    // failures set error and leave status 0.
    if (result == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
        answer.status = static_cast<int>(status);
    } else {
        answer.error = cancelled_ ? "cancelled" : curl_easy_strerror(result);
        // A failed transfer may have stored part of a body or a header value; both are dropped, so
        // a failure carries only its error.
        answer.body.clear();
        answer.retryAfter.reset();
    }
    return answer;
}

// With flags 0, curl_url_set rejects an address without a scheme, so "board.example" takes the
// first fault.
BoardAddress readBoardAddress(const std::string& url) {
    const std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return faulty("\"" + url + "\" is not an address such as http://board.example/");
    }
    // An empty string stands for a part the address lacks, such as an unwritten port.
    auto part = [&parsed](CURLUPart which) {
        char* text = nullptr;
        if (curl_url_get(parsed.get(), which, &text, 0) != CURLUE_OK) return std::string();
        return std::string(CurlString(text).get());
    };
    const std::string scheme = part(CURLUPART_SCHEME);
    if (scheme != "http" && scheme != "https") {
        return faulty("the board's address must start with http:// or https://");
    }
    BoardAddress address;
    address.host = part(CURLUPART_HOST);
    const std::string port = part(CURLUPART_PORT);
    std::string path = part(CURLUPART_PATH);
    while (!path.empty() && path.back() == '/') path.pop_back();
    address.base = scheme + "://" + address.host + (port.empty() ? "" : ":" + port) + path;
    return address;
}

std::string queryEscaped(const std::string& text) {
    // Every byte outside the unreserved set becomes %XX, so "Ann B" gives "Ann%20B"; a null result
    // gives an empty string.
    const CurlString escaped(curl_easy_escape(nullptr, text.c_str(), static_cast<int>(text.size())));
    return escaped ? std::string(escaped.get()) : std::string();
}

}  // namespace media::live
