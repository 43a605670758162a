// Windows: the console as a terminal. Its output is switched to UTF-8 and to
// ANSI control sequences (Windows 10 and later), so the program writes the
// same bytes as on Linux; typed lines are read as UTF-16 and passed on as
// UTF-8. Pipes and files are read and written as bytes.
#include "media/headless/terminal_system.h"

#include <conio.h>
#include <io.h>
#include <windows.h>

#include <csignal>
#include <string>

#include "media/files/windows/wide_text.h"

namespace media::terminal {

namespace {

volatile std::sig_atomic_t colouredOutput = 0;

bool isConsole(DWORD stream) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(stream), &mode) != 0;
}

// The console's output, once: UTF-8 and control sequences on.
void prepareOutput() {
    static const bool prepared = [] {
        const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
        DWORD mode = 0;
        if (GetConsoleMode(out, &mode)) {
            SetConsoleOutputCP(CP_UTF8);
            SetConsoleMode(out, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
        }
        return true;
    }();
    (void)prepared;
}

void writeBytes(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) || written == 0) return;
        bytes.remove_prefix(written);
    }
}

void restoreAfterSignal(int signal) {
    if (colouredOutput) writeBytes(GetStdHandle(STD_OUTPUT_HANDLE), "\x1b[0m\n");
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The console's typed text not yet handed out, as UTF-8.
std::string pendingInput;

}  // namespace

bool outputIsTerminal() { return isConsole(STD_OUTPUT_HANDLE); }
bool inputIsTerminal() { return isConsole(STD_INPUT_HANDLE); }
bool errorIsTerminal() { return isConsole(STD_ERROR_HANDLE); }

void writeOut(std::string_view bytes) {
    prepareOutput();
    writeBytes(GetStdHandle(STD_OUTPUT_HANDLE), bytes);
}

int readIn() {
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (!inputIsTerminal()) {
        unsigned char c = 0;
        DWORD got = 0;
        return ReadFile(in, &c, 1, &got, nullptr) && got == 1 ? c : -1;
    }
    while (pendingInput.empty()) {
        wchar_t buffer[256];
        DWORD got = 0;
        if (!ReadConsoleW(in, buffer, 256, &got, nullptr) || got == 0) return -1;
        // Ctrl-Z at the start of a line ends the input, as on Windows' own tools.
        if (buffer[0] == 0x1A) return -1;
        pendingInput = utf8Text(std::wstring_view(buffer, got));
    }
    const auto c = static_cast<unsigned char>(pendingInput.front());
    pendingInput.erase(0, 1);
    return c;
}

void waitForKey() { _getwch(); }

void restoreModesOnSignals(bool coloured) {
    colouredOutput = coloured ? 1 : 0;
    for (const int signal : {SIGINT, SIGTERM, SIGBREAK}) std::signal(signal, restoreAfterSignal);
}

}  // namespace media::terminal
