#include "orboard/submit.h"

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace orboard {

int submitFile(const std::string& file, const std::string& name, const std::string& serverUrl) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    if (!in || in.bad()) {
        std::fprintf(stderr, "orboard: cannot read %s: %s\n", file.c_str(), std::strerror(errno));
        return 1;
    }
    httplib::Client client(serverUrl);
    client.set_connection_timeout(10);
    // A long run takes its time to be replayed.
    client.set_read_timeout(120);
    const std::string path = "/api/runs?name=" + httplib::detail::encode_query_param(name);
    const httplib::Result result = client.Post(path.c_str(), text.str(), "text/plain");
    if (!result) {
        std::fprintf(stderr, "orboard: cannot reach the board at %s: %s\n", serverUrl.c_str(),
                     httplib::to_string(result.error()).c_str());
        return 1;
    }
    nlohmann::json body;
    try {
        body = nlohmann::json::parse(result->body);
    } catch (const nlohmann::json::exception&) {
        std::fprintf(stderr, "orboard: the board answered %d without its JSON\n", result->status);
        return 1;
    }
    if (result->status != 201) {
        std::fprintf(stderr, "orboard: %s\n", body.value("error", "the board refused the run").c_str());
        return 1;
    }
    std::printf("Rank %d on the board of %d lives: %s, %d points, level %d (entry %lld).\n", body.at("rank").get<int>(),
                body.at("lives").get<int>(), body.at("name").get<std::string>().c_str(), body.at("score").get<int>(),
                body.at("level").get<int>(), body.at("id").get<long long>());
    return 0;
}

}  // namespace orboard
