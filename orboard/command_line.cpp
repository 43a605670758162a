/*
 * Turns orboard's arguments into a CommandLine. No arguments, or --help or -h first, gives a
 * default-constructed line, and --version first gives the Version command. Otherwise the first
 * word picks a command, which fills a table of the options that command accepts; each entry stores
 * its value into the line or returns an error message. The remaining arguments are walked once,
 * options through that table and everything else collected as operands, whose count and content
 * are checked last. Any fault gives a line whose command is Error and whose error holds the
 * message; usageText gives the help text.
 */
#include "orboard/command_line.h"

#include <functional>
#include <map>

#include "orboard/whole_number.h"

namespace orboard {

namespace {

// Starts from a fresh line, so options parsed before the fault do not come back with it.
CommandLine failure(std::string why) {
    CommandLine line;
    line.command = CommandLine::Command::Error;
    line.error = std::move(why);
    return line;
}

// A whole number in [low, high].
bool numberIn(const std::string& text, long long low, long long high, long long& out) {
    // Text that wholeNumber rejects, or a value outside the bounds (both inclusive), leaves `out`
    // untouched and gives false.
    const std::optional<long long> value = wholeNumber<long long>(text);
    if (!value || *value < low || *value > high) return false;
    out = *value;
    return true;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    // Help is recognised only as the first argument; later on, "--help" is an unknown option and
    // "-h" is an operand.
    if (args.empty() || args[0] == "--help" || args[0] == "-h") return line;
    if (args[0] == "--version") {
        line.command = CommandLine::Command::Version;
        return line;
    }
    const std::map<std::string, CommandLine::Command> commands = {
        {"serve", CommandLine::Command::Serve},
        {"remove", CommandLine::Command::Remove},
        {"submit", CommandLine::Command::Submit},
        {"check-run", CommandLine::Command::CheckRun},
    };
    const auto command = commands.find(args[0]);
    // For example, "orboard list" fails with: unknown command "list".
    if (command == commands.end()) return failure("unknown command \"" + args[0] + "\"");
    line.command = command->second;

    // Each option of each command, with what it does to the line.
    using Apply = std::function<std::string(const std::string&)>;
    // Builds a handler that checks the range and hands the value to `set`. Its error names the
    // option and the bounds, for example "--workers takes a whole number from 1 to 256". The
    // handler captures by value, so it keeps `set` and `what` after this call returns.
    const auto number = [&line](long long low, long long high, std::function<void(long long)> set, std::string what) -> Apply {
        return [=](const std::string& value) -> std::string {
            long long n = 0;
            if (!numberIn(value, low, high, n)) return what + " takes a whole number from " + std::to_string(low) + " to " + std::to_string(high);
            set(n);
            return "";
        };
    };
    std::map<std::string, Apply> options;
    // These two handlers are shared by the commands that accept --db or --data.
    const Apply db = [&line](const std::string& v) { line.db = v; return std::string(); };
    const Apply data = [&line](const std::string& v) { line.dataDir = v; return std::string(); };
    switch (line.command) {
    case CommandLine::Command::Serve:
        options["--listen"] = [&line](const std::string& v) -> std::string {
            const std::size_t colon = v.rfind(':');
            long long port = 0;
            if (colon == std::string::npos || colon == 0 || !numberIn(v.substr(colon + 1), 0, 65535, port)) {
                return "--listen takes ADDRESS:PORT, such as 127.0.0.1:8080";
            }
            line.server.host = v.substr(0, colon);
            line.server.port = static_cast<int>(port);
            return "";
        };
        options["--db"] = db;
        options["--data"] = data;
        options["--page"] = [&line](const std::string& v) { line.server.pageDir = v; return std::string(); };
        options["--workers"] = number(1, 256, [&line](long long n) { line.workers = static_cast<int>(n); }, "--workers");
        options["--queue-limit"] = number(1, 100000, [&line](long long n) { line.queueLimit = static_cast<int>(n); }, "--queue-limit");
        options["--submissions-per-minute"] = number(
            0, 1000000, [&line](long long n) { line.server.submissionsPerMinute = static_cast<int>(n); }, "--submissions-per-minute");
        options["--live-timeout"] = number(
            1, 3600, [&line](long long n) { line.server.live.timeoutSeconds = static_cast<int>(n); }, "--live-timeout");
        // The upper bound is 365 × 24 × 60 × 60 = 31536000 seconds.
        options["--live-keep"] = number(
            0, 365 * 24 * 60 * 60, [&line](long long n) { line.server.live.keepSeconds = static_cast<int>(n); }, "--live-keep");
        options["--trusted-proxy"] = [&line](const std::string& v) { line.server.trustedProxy = v; return std::string(); };
        break;
    case CommandLine::Command::Remove:
        options["--db"] = db;
        break;
    case CommandLine::Command::Submit:
        options["--name"] = [&line](const std::string& v) { line.name = v; return std::string(); };
        options["--server"] = [&line](const std::string& v) { line.serverUrl = v; return std::string(); };
        break;
    case CommandLine::Command::CheckRun:
        options["--data"] = data;
        break;
    default:
        break;
    }

    std::vector<std::string> operands;
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string option = args[i];
        std::string value;
        bool hasValue = false;
        // The option splits at its first '=', so the value may contain more: "--db=sqlite:a=b"
        // gives option --db with value "sqlite:a=b".
        if (option.starts_with("--") && option.find('=') != std::string::npos) {
            value = option.substr(option.find('=') + 1);
            option = option.substr(0, option.find('='));
            hasValue = true;
        }
        // Anything not starting with "--" is an operand, including a single-dash word or a lone
        // "-".
        if (!option.starts_with("--")) {
            operands.push_back(option);
            continue;
        }
        const auto known = options.find(option);
        if (known == options.end()) return failure("unknown option " + option + " for " + args[0]);
        // Without '=', the next argument is the value even if it starts with "--", and the loop
        // skips past it.
        if (!hasValue) {
            if (i + 1 >= args.size()) return failure(option + " needs a value");
            value = args[++i];
        }
        // The first refused value ends parsing. A repeated option simply overwrites the earlier
        // value, since each handler only assigns.
        if (const std::string why = known->second(value); !why.empty()) return failure(why);
    }

    // Remove and Submit take exactly one operand; Serve and CheckRun take none.
    const std::size_t wanted = line.command == CommandLine::Command::Remove || line.command == CommandLine::Command::Submit ? 1 : 0;
    if (operands.size() != wanted) {
        return failure(args[0] + (wanted ? " takes one " + std::string(line.command == CommandLine::Command::Remove ? "ID" : "FILE")
                                         : " takes no operands"));
    }
    if (line.command == CommandLine::Command::Remove) {
        long long id = 0;
        // An entry's id must lie from 1 to 2^62.
        if (!numberIn(operands[0], 1, 1LL << 62, id)) return failure("remove takes an entry's id, a whole number");
        line.removeId = id;
    }
    if (line.command == CommandLine::Command::Submit) {
        line.file = operands[0];
        // --name is checked only after every option has been read, so it may come anywhere on the
        // line.
        if (line.name.empty()) return failure("submit needs --name NAME");
    }
    return line;
}

// The defaults this text names are prose only; parseCommandLine sets none of them.
std::string usageText() {
    return R"(Usage: orboard serve [--listen ADDRESS:PORT] [--db URL] [--page DIR] [--data DIR]
                     [--workers N] [--queue-limit N] [--submissions-per-minute N]
                     [--trusted-proxy ADDRESS] [--live-timeout SECONDS] [--live-keep SECONDS]
       orboard remove ID [--db URL]
       orboard submit FILE --name NAME [--server URL]
       orboard --help | --version

The Orbit Ranger high-score board. Every run submitted to it is replayed by
the game's own program, and ranked by the score the game gives for its keys.

serve    runs the board: its page at /, its API under /api/, and with --page
         the game's page at /play/.
  --listen ADDRESS:PORT     where to listen (127.0.0.1:8080; port 0: any free
                            port, named on standard error)
  --db URL                  sqlite:PATH (the default: a file board.sqlite in
                            $XDG_DATA_HOME/orbit-ranger/) or postgresql://...,
                            shared by any number of servers
  --page DIR                the game's page (a build of it) to serve at /play/
  --data DIR                the game's banks (the installed ones by default)
  --workers N               runs replayed at once (one a core by default)
  --queue-limit N           runs waiting for a worker at most (8 a worker);
                            past it a submission is answered 503
  --submissions-per-minute N
                            submissions one address may make a minute (10;
                            0: no limit)
  --trusted-proxy ADDRESS   a load balancer in front: the client's address is
                            the last one its X-Forwarded-For names
  --live-timeout SECONDS    a live run from which nothing came for so long
                            ends as "connection lost" (60)
  --live-keep SECONDS       how long a live run that is not on the board stays
                            watchable once it ended (86400: a day)
remove   takes the entry ID down.
submit   sends a recording (oranger --record, the page's Save recording, or
         one of the desktop's last runs) to the board and prints its rank.
  --name NAME               the name shown with the entry (1 to 24 characters)
  --server URL              the board (http://127.0.0.1:8080)

API: POST /api/runs?name=NAME (the recording as the body); GET
/api/board?lives=5|100&limit=N&offset=M; GET /api/runs/ID and
/api/runs/ID.keys; GET /healthz. Live runs: POST /api/live?name=NAME, POST
/api/live/ID/lines, DELETE /api/live/ID; GET /api/live, /api/live/ID and the
event stream /api/live/ID/lines. SIGTERM answers the runs in hand, then ends
the server with status 0.
)";
}

}  // namespace orboard
