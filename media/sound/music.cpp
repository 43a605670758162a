// playMusic: reads a music string command by command and queues its notes
// and rests with the run's music settings.
#include "media/sound/music.h"

#include <array>
#include <optional>
#include <string_view>

#include "media/media.h"
#include "media/sound/sound_program.h"

namespace media::music {

namespace {

// Octave 6, equal temperament with A = 7040 Hz.
constexpr std::array<int, 12> TopOctave{4186, 4435, 4699, 4978, 5274, 5588,
                                        5920, 6272, 6645, 7040, 7459, 7902};

// Steps of the letters A..G.
constexpr std::array<int, 7> LetterSteps{9, 11, 0, 2, 4, 5, 7};

// lengthUnits() divides this by tempo times length, e.g. tempo 120 and length 4 give 96000 / 480 =
// 200 units.
constexpr std::uint32_t WholeNoteUnits = 96000;

// Never returns, so every check that calls it stops the whole string.
[[noreturn]] void illegal() { sound::illegalFunctionCall("playMusic"); }

char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// A number as the language reads it: the low byte is what the range checks
// of N, L, P and T look at; the full value saturates so that huge numbers
// stay out of range elsewhere.
struct Number {
    // Stops growing once above 100000000, so it can never overflow and stays out of range for the
    // O check.
    std::uint32_t full = 0;
    // Kept modulo 256 digit by digit, e.g. "260" gives 4.
    int lowByte = 0;
};

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    // Skips blanks and tabs; true at the end of the string.
    bool atEnd() {
        skipBlanks();
        return pos_ >= text_.size();
    }
    char peek() {
        skipBlanks();
        // Letters are upper-cased here, so commands match in either case.
        return pos_ < text_.size() ? upper(text_[pos_]) : '\0';
    }
    char next() {
        const char c = peek();
        if (pos_ < text_.size()) ++pos_;
        return c;
    }
    bool accept(char c) {
        // '\0' stands for the end of the string, so it never matches.
        if (peek() != c || c == '\0') return false;
        ++pos_;
        return true;
    }

    // A run of digits with an optional ";" after it; none if no digit.
    std::optional<Number> number() {
        // Blanks are skipped before the first digit only; the loop below stops at a blank, so "1
        // 2" reads as two numbers.
        if (peek() < '0' || peek() > '9') return std::nullopt;
        Number n;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
            const int digit = text_[pos_++] - '0';
            n.full = n.full > 100000000 ? n.full : n.full * 10 + digit;
            n.lowByte = (n.lowByte * 10 + digit) % 256;
        }
        // The ";" after a number is optional and swallowed.
        accept(';');
        return n;
    }
    Number requiredNumber() {
        const auto n = number();
        if (!n) illegal();
        return *n;
    }
    int dots() {
        int count = 0;
        while (accept('.')) ++count;
        return count;
    }

private:
    void skipBlanks() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

int lengthValue(const Number& n) {
    // Checks the low byte, so "L260" is accepted as length 4.
    if (n.lowByte < 1 || n.lowByte > 64) illegal();
    return n.lowByte;
}

// Units of a length value with its dots: each dot adds half of the previous
// addition.
std::uint32_t dottedUnits(int length, int dots) {
    std::uint32_t units = lengthUnits(sound::musicSettings().tempo, length);
    std::uint32_t addition = units;
    // Stops early once the halving reaches 0; e.g. 200 units with two dots gives 200 + 100 + 50 =
    // 350.
    for (int i = 0; i < dots && addition > 0; ++i) {
        addition /= 2;
        units += addition;
        if (units > sound::MaxUnits) illegal();
    }
    return units;
}

void queueTone(int frequency, std::uint32_t units) {
    sound::queueEntry({SoundEntry::Kind::Tone, frequency, sound::ticksOfUnits(units)});
}

void queueRest(int length, int dots) { queueTone(0, dottedUnits(length, dots)); }

void queueNote(int frequency, int length, int dots) {
    const std::uint32_t units = dottedUnits(length, dots);
    std::uint32_t sounding = units;
    std::uint32_t gap = 0;
    switch (sound::musicSettings().articulation) {
        case sound::Articulation::Legato:
            break;
        case sound::Articulation::Normal:
            // Normal sounds 7/8 of the note and rests 1/8, e.g. 200 units give 175 and 25;
            // staccato gives 150 and 50.
            sounding = 7 * units / 8;
            gap = units / 8;
            break;
        case sound::Articulation::Staccato:
            sounding = 3 * units / 4;
            gap = units / 4;
            break;
    }
    // A tiny note whose sounding part rounds to 0 still sounds for one unit.
    queueTone(frequency, sounding > 0 ? sounding : 1);
    if (gap > 0) sound::queueEntry({SoundEntry::Kind::Gap, 0, sound::ticksOfUnits(gap)});
}

// A..G with an optional sharp or flat, length and dots.
void playLetter(Reader& reader, char letter) {
    auto& settings = sound::musicSettings();
    // The caller only passes A..G, so the index is 0..6.
    int step = LetterSteps[letter - 'A'];
    if (reader.accept('#') || reader.accept('+')) {
        // E sharp, B sharp, C flat and F flat are refused, which keeps step within 0..11 for the
        // TopOctave table.
        if (letter == 'E' || letter == 'B') illegal();
        ++step;
    } else if (reader.accept('-')) {
        if (letter == 'C' || letter == 'F') illegal();
        --step;
    }
    const auto length = reader.number();
    const int value = length ? lengthValue(*length) : settings.length;
    queueNote(noteFrequency(step, settings.octave), value, reader.dots());
}

void playCommand(Reader& reader) {
    auto& settings = sound::musicSettings();
    const char command = reader.next();
    switch (command) {
        case 'N': {
            const int n = reader.requiredNumber().lowByte;
            if (n > 84) illegal();
            const int dots = reader.dots();
            if (n == 0) {
                queueRest(settings.length, dots);
            } else {
                // Notes count from 1 in twelve steps per octave: N1 is C of octave 0 and N84 is B
                // of octave 6.
                queueNote(noteFrequency((n - 1) % 12, (n - 1) / 12), settings.length, dots);
            }
            break;
        }
        case 'P': {
            const int length = lengthValue(reader.requiredNumber());
            queueRest(length, reader.dots());
            break;
        }
        case 'L':
            settings.length = lengthValue(reader.requiredNumber());
            break;
        case 'T': {
            const int tempo = reader.requiredNumber().lowByte;
            // Any low byte from 32 to 255 is accepted, so "T288" gives tempo 32.
            if (tempo < 32) illegal();
            settings.tempo = tempo;
            break;
        }
        case 'O': {
            // Uses the saturated full value, so "O256" is refused even though its low byte is 0.
            const std::uint32_t octave = reader.requiredNumber().full;
            if (octave > 6) illegal();
            settings.octave = int(octave);
            break;
        }
        case '>':
            // > and < stop at octaves 6 and 0 instead of failing.
            if (settings.octave < 6) ++settings.octave;
            break;
        case '<':
            if (settings.octave > 0) --settings.octave;
            break;
        case 'M':
            // A trailing M at the end of the string reads '\0' and is refused.
            switch (reader.next()) {
                case 'L': settings.articulation = sound::Articulation::Legato; break;
                case 'N': settings.articulation = sound::Articulation::Normal; break;
                case 'S': settings.articulation = sound::Articulation::Staccato; break;
                case 'F': settings.foreground = true; break;
                case 'B': settings.foreground = false; break;
                default: illegal();
            }
            break;
        default:
            if (command >= 'A' && command <= 'G') {
                playLetter(reader, command);
            } else {
                illegal();
            }
    }
}

}  // namespace

int noteFrequency(int step, int octave) {
    const int shift = 6 - octave;
    const int value = TopOctave[step];
    if (shift == 0) return value;
    // Each lower octave halves the top-octave value, and the bit just below the shift rounds to
    // nearest, e.g. A in octave 4: 7040 >> 2 = 1760, plus bit 0 of 3520, which is 0.
    return (value >> shift) + ((value >> (shift - 1)) & 1);
}

std::uint32_t lengthUnits(int tempo, int length) {
    return WholeNoteUnits / (std::uint32_t(tempo) * std::uint32_t(length));
}

}  // namespace media::music

namespace media {

void playMusic(std::string_view music) {
    music::Reader reader(music);
    while (!reader.atEnd()) music::playCommand(reader);
    // Sound starts only after the whole string has been read, so an illegal command queues part of
    // it but plays none.
    sound::startQueue();
    // In foreground mode the call returns only after the queue has been played.
    if (sound::musicSettings().foreground) sound::waitWhileBusy();
}

}  // namespace media
