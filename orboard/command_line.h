// orboard's command line: serve, remove, submit, and the replay process's
// own check-run.
#pragma once

#include <string>
#include <vector>

#include "orboard/server.h"

namespace orboard {

struct CommandLine {
    enum class Command { Help, Version, Serve, Remove, Submit, CheckRun, Error };
    Command command = Command::Help;
    std::string error;

    ServerOptions server;
    std::string db;       // empty: the default store
    std::string dataDir;  // the game's banks; empty: the installed ones
    int workers = 0;      // 0: one a core
    int queueLimit = 0;   // 0: 8 a worker
    long long removeId = 0;
    std::string file;
    std::string name;
    std::string serverUrl = "http://127.0.0.1:8080";
};

CommandLine parseCommandLine(const std::vector<std::string>& args);
std::string usageText();

}  // namespace orboard
