// The board's live runs over HTTP: players start them and send their lines,
// spectators list and watch them; a keeper thread ends the runs that went
// quiet, passes other servers' news to this server's spectators and drops
// unranked runs once their day is over.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "orboard/http_server.h"
#include "orboard/live_hub.h"
#include "orboard/live_options.h"
#include "orboard/ranking.h"
#include "orboard/rate_limit.h"
#include "orboard/store.h"

namespace orboard {

class LiveService {
public:
    // `clientAddress` tells whose request it is, for the submissions limit
    // that live starts count toward.
    LiveService(LiveOptions options, Store& store, Ranking& ranking, RateLimit& rateLimit,
                std::function<std::string(const HttpRequest&)> clientAddress);
    // Stops the keeper; the runs it is ranking are ranked first.
    ~LiveService();
    LiveService(const LiveService&) = delete;
    LiveService& operator=(const LiveService&) = delete;

    void routes(HttpServer& http);

    // The runs live now, for the board's page.
    std::vector<LiveRun> liveNow();

private:
    HttpResponse start(const HttpRequest& req);
    HttpResponse append(const HttpRequest& req);
    HttpResponse stop(const HttpRequest& req);
    HttpResponse list(const HttpRequest& req);
    HttpResponse describe(const HttpRequest& req);
    HttpResponse watch(const HttpRequest& req, const std::shared_ptr<HttpStream>& stream);

    // The run the request names when its token is the run's; else the
    // answer that refuses it.
    struct Owned {
        std::optional<LiveRun> run;
        HttpResponse refusal;
    };
    Owned owned(const HttpRequest& req);
    // The run has ended here: its spectators are told and it is ranked
    // when it is to be; what the player is answered.
    nlohmann::json finish(const LiveRun& run);
    void keep();

    const LiveOptions options_;
    Store& store_;
    Ranking& ranking_;
    RateLimit& rateLimit_;
    std::function<std::string(const HttpRequest&)> clientAddress_;
    LiveHub hub_;
    const std::string serverId_;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    // Runs that went quiet, being ranked.
    std::vector<std::future<void>> lostRunsRanked_;
    std::thread keeper_;
};

}  // namespace orboard
