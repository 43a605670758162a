#include "media/headless/terminal.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "media/text/ansi_colours.h"
#include "media/text/cp437.h"

namespace media::terminal {


namespace {

// Set while the terminal is out of canonical mode, for the signal handler.
struct termios savedModes;
volatile std::sig_atomic_t modesChanged = 0;
volatile std::sig_atomic_t colouredOutput = 0;  // standard output is a terminal

bool atLineStart = true;  // for plain output, where moves become line ends

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// The one place that emits terminal control: an ANSI control sequence
// (ESC [ body), written only when standard output is a terminal.
void control(std::string_view body) {
    if (!isTerminal()) return;
    writeAll(STDOUT_FILENO, std::string("\x1b[") + std::string(body));
}

void restoreAfterSignal(int signal) {
    if (modesChanged) tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
    if (colouredOutput) {
        constexpr char reset[] = "\x1b[0m\n";
        [[maybe_unused]] const ssize_t ignored = ::write(STDOUT_FILENO, reset, sizeof reset - 1);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Waits for one key press, without echo and without waiting for Enter.
void waitForKey() {
    if (tcgetattr(STDIN_FILENO, &savedModes) != 0) return;
    struct termios raw = savedModes;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    modesChanged = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) {
        char key = 0;
        while (::read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
        }
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
    modesChanged = 0;
}

}  // namespace

bool isTerminal() {
    static const bool terminal = isatty(STDOUT_FILENO) != 0;
    return terminal;
}

void clear() {
    control("2J");
    control("H");
}

void setColour(int colour) {
    std::string body = std::to_string(AnsiForeground[colour & 15]);
    body += colour >= 16 ? ";5m" : ";25m";
    control(body);
}

void moveTo(int row, int column) {
    if (isTerminal()) {
        control(std::to_string(row) + ';' + std::to_string(column) + 'H');
    } else if (!atLineStart) {
        writeAll(STDOUT_FILENO, "\n");
        atLineStart = true;
    }
}

void write(std::string_view cp437Text, bool endLine) {
    std::string out = cp437ToUtf8(cp437Text);
    if (endLine) out += '\n';
    if (out.empty()) return;
    writeAll(STDOUT_FILENO, out);
    atLineStart = out.back() == '\n';
}

void resetColours() { control("0m"); }

std::optional<std::string> readLine() {
    std::string line;
    for (;;) {
        char c = 0;
        const ssize_t got = ::read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // A last line without its line end still counts as typed.
            if (line.empty()) return std::nullopt;
            break;
        }
        if (c == '\n') break;
        line += c;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!isatty(STDIN_FILENO)) {
        writeAll(STDOUT_FILENO, "\n");
    }
    atLineStart = true;
    return utf8ToCp437(line);
}

void restoreOnSignals() {
    colouredOutput = isTerminal() ? 1 : 0;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal, restoreAfterSignal);
}

void TerminalPlatform::fatalShown(std::string_view message) {
    // The report went to standard error; when that is not where the user
    // looks, show it on the terminal of standard output instead.
    if (isTerminal() && !isatty(STDERR_FILENO)) {
        writeAll(STDOUT_FILENO, "\n" + cp437ToUtf8(message) + "\nHit any key to return to system\n");
    }
    if (isatty(STDIN_FILENO)) waitForKey();
}

}  // namespace media::terminal
