// The board's HTTP service: the API, the board's page and, when asked, the
// game's page, on one address.
#pragma once

#include <memory>
#include <string>

#include "orboard/live_options.h"
#include "orboard/store.h"
#include "orboard/verifier.h"

namespace orboard {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string pageDir;  // the game's page, served at /play/; empty: none
    int submissionsPerMinute = 10;
    // Where clients' requests come from when a proxy passes them on: its
    // address, whose X-Forwarded-For is then believed; empty: none.
    std::string trustedProxy;
    LiveOptions live;
};

// Serves until stop() (from another thread) or a failure to listen; gives
// false for the latter with `error` set.
class Server {
public:
    Server(ServerOptions options, Store& store, Verifier& verifier);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool run(std::string& error);
    // Stops taking requests; the ones in hand are answered first.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace orboard
