/*
 * POSIX side of the terminal, built on isatty, read, write and termios. The three signal-shared
 * globals tie waitForKey, restoreModesOnSignals and the handler together: waitForKey saves the
 * modes and raises modesChanged while they are altered, and the handler puts back whatever is
 * marked before the signal ends the process.
 */
#include "media/headless/terminal_system.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace media::terminal {

namespace {

// Set while the terminal is out of canonical mode, for the signal handler.
struct termios savedModes;
volatile std::sig_atomic_t modesChanged = 0;
volatile std::sig_atomic_t colouredOutput = 0;  // standard output is a terminal

// Uses only tcsetattr and write, then resets the default action and re-raises, so the process
// still dies of the same signal.
void restoreAfterSignal(int signal) {
    if (modesChanged) tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
    if (colouredOutput) {
        constexpr char reset[] = "\x1b[0m\n";
        [[maybe_unused]] const ssize_t ignored = ::write(STDOUT_FILENO, reset, sizeof reset - 1);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

bool outputIsTerminal() { return isatty(STDOUT_FILENO) != 0; }
bool inputIsTerminal() { return isatty(STDIN_FILENO) != 0; }
bool errorIsTerminal() { return isatty(STDERR_FILENO) != 0; }

void writeOut(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        // Zero bytes or a real error gives up, dropping the rest.
        if (written <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

int readIn() {
    for (;;) {
        unsigned char c = 0;
        const ssize_t got = ::read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        return got == 1 ? c : -1;
    }
}

void waitForKey() {
    if (tcgetattr(STDIN_FILENO, &savedModes) != 0) return;
    struct termios raw = savedModes;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // Raised before the switch, so a signal arriving during tcsetattr still gets the saved modes
    // back.
    modesChanged = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) {
        char key = 0;
        while (::read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
        }
    }
    // Runs even when the switch or the read failed.
    tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
    modesChanged = 0;
}

void restoreModesOnSignals(bool coloured) {
    colouredOutput = coloured ? 1 : 0;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal, restoreAfterSignal);
}

}  // namespace media::terminal
