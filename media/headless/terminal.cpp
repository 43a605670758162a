#include "media/headless/terminal.h"

#include <string>

#include "media/headless/terminal_system.h"
#include "media/text/ansi_colours.h"
#include "media/text/cp437.h"

namespace media::terminal {

namespace {

bool atLineStart = true;  // for plain output, where moves become line ends

// The one place that emits terminal control: an ANSI control sequence
// (ESC [ body), written only when standard output is a terminal.
void control(std::string_view body) {
    if (!isTerminal()) return;
    writeOut(std::string("\x1b[") + std::string(body));
}

}  // namespace

bool isTerminal() {
    static const bool terminal = outputIsTerminal();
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
        writeOut("\n");
        atLineStart = true;
    }
}

void write(std::string_view cp437Text, bool endLine) {
    std::string out = cp437ToUtf8(cp437Text);
    if (endLine) out += '\n';
    if (out.empty()) return;
    writeOut(out);
    atLineStart = out.back() == '\n';
}

void resetColours() { control("0m"); }

std::optional<std::string> readLine() {
    std::string line;
    for (;;) {
        const int c = readIn();
        if (c < 0) {
            // A last line without its line end still counts as typed.
            if (line.empty()) return std::nullopt;
            break;
        }
        if (c == '\n') break;
        line += static_cast<char>(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!inputIsTerminal()) {
        writeOut("\n");
    }
    atLineStart = true;
    return utf8ToCp437(line);
}

void restoreOnSignals() { restoreModesOnSignals(isTerminal()); }

void TerminalPlatform::fatalShown(std::string_view message) {
    // The report went to standard error; when that is not where the user
    // looks, show it on the terminal of standard output instead.
    if (isTerminal() && !errorIsTerminal()) {
        writeOut("\n" + cp437ToUtf8(message) + "\nHit any key to return to system\n");
    }
    if (inputIsTerminal()) waitForKey();
}

}  // namespace media::terminal
