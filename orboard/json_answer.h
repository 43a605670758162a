// The board's answers in JSON: a body, or an error in one sentence.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "orboard/http_server.h"

namespace orboard {

inline HttpResponse jsonAnswer(int status, const nlohmann::json& body) {
    HttpResponse answer;
    answer.status = status;
    answer.contentType = "application/json";
    answer.body = body.dump();
    return answer;
}

inline HttpResponse refusal(int status, const std::string& why) { return jsonAnswer(status, nlohmann::json{{"error", why}}); }

// A client over the submissions limit (runs and live starts), which may
// try again in `wait` seconds.
inline HttpResponse tooManySubmissions(int wait) {
    HttpResponse answer = refusal(429, "Too many submissions from your address: try again in " + std::to_string(wait) + " s.");
    answer.headers.emplace_back("Retry-After", std::to_string(wait));
    return answer;
}

}  // namespace orboard
