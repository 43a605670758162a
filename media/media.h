// The media layer as the game sees it: one 320x200 indexed-colour screen with
// its drawing state, text output, keyboard, pacing, the random sequence, the
// memory-image files with the frame store, the flood fill and the speaker.
//
// Every operation works on the one media state owned by this layer. None of
// them returns an error: they do their work, quietly do nothing (off-screen
// pixels, clipped lines), or end the program through fatalError().
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace media {

// ---- Screen and drawing -------------------------------------------------

constexpr int ScreenWidth = 320;
constexpr int ScreenHeight = 200;

void setGraphicsMode();
void setTextMode();
void clearScreen();

// Colour -1 means "the current colour" (set by setColour).
constexpr int CurrentColour = -1;

void drawLine(int x1, int y1, int x2, int y2, int colour = CurrentColour);
void lineTo(int x2, int y2, int colour = CurrentColour);
void fillBox(int x1, int y1, int x2, int y2, int colour = CurrentColour);
void setPixel(int x, int y, int colour = CurrentColour);
void setPixel(float x, float y, int colour = CurrentColour);
int getPixel(int x, int y);  // -1 off the screen

// Copies frame k (0..26) of the frame store with its top-left pixel at (x, y).
void putFrame(int frame, int x, int y);
void putFrame(int frame, float x, float y);

// v = red + 256 * green + 65536 * blue, each 0..63; -1 changes nothing.
void setPaletteEntry(int attribute, std::int32_t value);
void resetPalette();

// Region fill bounded by the border colour.
void floodFill(int x, int y, int paint, int border);

// ---- Text ----------------------------------------------------------------

// Texts are code page 437 byte strings.
void setColour(int colour);
void locate(int row, int column);
void printText(std::string_view text, bool endLine = true);
void printNumber(std::int16_t n);

// ---- Keyboard, pacing, random -------------------------------------------

// A key value: "" (none), one character, or "\0" + scan code for keys
// without a character.
std::string pollKey();
void delayLoop(float limit);
float nextRandom();

// ---- Sound ---------------------------------------------------------------

// Frequency in Hz, duration in clock ticks (65536 / 1193180 s).
void playTone(int frequency, float duration);
void playMusic(std::string_view music);

// ---- Files and the frame store --------------------------------------------

constexpr int FrameCount = 27;
constexpr int FrameBytes = 1604;  // 40x40 frame: width word, height word, pixels
constexpr int FrameStoreBytes = FrameCount * FrameBytes;

// The bytes of the frame store from frame `first` to its end: the
// destination of a bank load.
std::span<std::uint8_t> frameStoreFrom(int first);

// Copies the data of a memory-image file into `destination`; bytes beyond
// the destination's end are read but not stored.
void loadMemoryImage(std::string_view fileName, std::span<std::uint8_t> destination);

// Writes a memory-image file holding `data`, replacing any file of that name
// atomically (a failed save leaves the previous file whole).
void saveMemoryImage(std::string_view fileName, std::span<const std::uint8_t> data,
                     std::uint16_t offsetWord);

// ---- Console and trace ---------------------------------------------------

// Writes `line` and a new line to standard output, in text colour `colour`
// (0..15, the text screen's colours) when standard output is a terminal,
// plain otherwise: what the program leaves on its last text screen can still
// be read in the shell after its window has closed.
void echoToConsole(std::string_view line, int colour);

// Reports notable event `type` with integer fields to the runner's trace,
// for example traceEvent("hit", {{"points", 30}}); costs nothing without one.
using TraceField = std::pair<std::string_view, int>;
void traceEvent(std::string_view type, std::initializer_list<TraceField> fields = {});

// ---- Program end and fatal stop -------------------------------------------

// Ends the program run from any depth of the program thread with `status`;
// `reason` says why ("farewell", ...).
[[noreturn]] void endProgram(int status, std::string reason);

// Reports message and location on the screen in use and on standard error,
// stops all sound, waits for one key and ends the program with status 1.
[[noreturn]] void fatalError(std::string_view message, std::string_view location);

}  // namespace media
