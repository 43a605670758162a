/*
 * Turns a run's end into files and text lines. renderSnapshot picks the text or graphics renderer
 * by display mode; both build packed 8-bit RGB rows, which writePng hands to libpng's simplified
 * write API. writeScreenDump writes the raw colour indices instead, and the line builders format
 * sound entries, trace events and the final summary without a trailing newline.
 */
#include "tools/orsim/outputs.h"

#include <png.h>

#include <cstdio>
#include <fstream>

#include "media/screen/palette.h"
#include "media/text/glyphs.h"

namespace orsim {

namespace {

// 6-bit palette intensities widened to 8 bits, 63 giving 255.
std::uint8_t widen(std::uint8_t sixBit) { return static_cast<std::uint8_t>((sixBit * 255 + 31) / 63); }

Image renderGraphics(const media::DisplaySnapshot& snapshot) {
    Image image{media::ScreenWidth, media::ScreenHeight, {}};
    image.rgb.reserve(snapshot.pixels.size() * 3);
    // Each index is looked up in the snapshot's own palette, giving one RGB triple per pixel in
    // row order.
    for (const std::uint8_t index : snapshot.pixels) {
        const media::Rgb6 colour = snapshot.palette[index];
        image.rgb.push_back(widen(colour.red));
        image.rgb.push_back(widen(colour.green));
        image.rgb.push_back(widen(colour.blue));
    }
    return image;
}

Image renderText(const media::DisplaySnapshot& snapshot) {
    constexpr int GlyphWidth = 8;
    constexpr int GlyphHeight = 16;
    Image image{media::TextColumns * GlyphWidth, media::TextRows * GlyphHeight, {}};
    // The image starts all black, and only set glyph bits are painted, so a cell's background
    // never shows.
    image.rgb.assign(static_cast<std::size_t>(image.width) * image.height * 3, 0);
    for (int row = 0; row < media::TextRows; ++row) {
        for (int column = 0; column < media::TextColumns; ++column) {
            const media::TextCell cell = snapshot.text[row * media::TextColumns + column];
            // The text screen has the 16 fixed colours of the default table;
            // 16..31 are the same colours blinking, shown lit.
            const media::Rgb6 colour = media::defaultPalette()[cell.colour & 15];
            const std::uint8_t* glyph = media::glyph8x16(cell.character);
            for (int y = 0; y < GlyphHeight; ++y) {
                for (int x = 0; x < GlyphWidth; ++x) {
                    // Bit 7 of each row byte is the leftmost pixel. A row byte of 0x81 lights x =
                    // 0 and x = 7.
                    if ((glyph[y] & (0x80 >> x)) == 0) continue;
                    // For row 1, column 2, y 3, x 4, this is pixel row 19 and pixel column 20,
                    // giving byte (19 × width + 20) × 3.
                    const std::size_t at =
                        (static_cast<std::size_t>(row * GlyphHeight + y) * image.width + column * GlyphWidth + x) * 3;
                    image.rgb[at] = widen(colour.red);
                    image.rgb[at + 1] = widen(colour.green);
                    image.rgb[at + 2] = widen(colour.blue);
                }
            }
        }
    }
    return image;
}

}  // namespace

Image renderSnapshot(const media::DisplaySnapshot& snapshot) {
    return snapshot.mode == media::DisplayMode::Text ? renderText(snapshot) : renderGraphics(snapshot);
}

// Only the pixel indices are written, whatever the display mode. The result is read after close,
// so a failed final flush counts as a failure.
bool writeScreenDump(const media::DisplaySnapshot& snapshot, const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(snapshot.pixels.data()),
              static_cast<std::streamsize>(snapshot.pixels.size()));
    out.close();
    return static_cast<bool>(out);
}

bool writePng(const Image& image, const std::string& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    // A row stride of 0 tells libpng the rows are packed at width × 3 bytes. A nonzero return
    // means success, and png_image_free then releases libpng's state in either case.
    const bool written = png_image_write_to_file(&png, path.c_str(), 0, image.rgb.data(), 0, nullptr) != 0;
    png_image_free(&png);
    return written;
}

std::string soundLogLine(const media::SoundEntry& entry) {
    // A gap is named "gap" even with a frequency; any other entry with frequency 0 is "silent".
    const char* kind = entry.kind == media::SoundEntry::Kind::Gap ? "gap"
                       : entry.frequency == 0                     ? "silent"
                                                                  : "tone";
    return std::string(kind) + '\t' + std::to_string(entry.frequency) + '\t' + std::to_string(entry.ticks);
}

std::string traceLine(double time, std::string_view type, std::initializer_list<media::TraceField> fields) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.6f", time);
    std::string line = std::string("{\"time\":") + seconds + ",\"type\":\"";
    // Event and field names are plain identifiers; escape anyway so the line
    // stays valid JSON whatever a caller passes.
    auto appendEscaped = [&line](std::string_view text) {
        for (const char c : text) {
            if (c == '"' || c == '\\') {
                line += '\\';
                line += c;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
                line += escaped;
            } else {
                line += c;
            }
        }
    };
    appendEscaped(type);
    line += '"';
    for (const media::TraceField& field : fields) {
        line += ",\"";
        appendEscaped(field.first);
        // Field values are written unquoted with std::to_string, so each is a JSON number.
        line += "\":" + std::to_string(field.second);
    }
    line += '}';
    return line;
}

std::string summaryLine(const Summary& summary) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.6f", summary.seconds);
    const game::GameState& s = summary.state;
    // stop goes last because a "fatal: MESSAGE" reason may hold blanks, and readers take the rest
    // of the line.
    return "polls=" + std::to_string(summary.polls) + " time=" + seconds + " score=" + std::to_string(s.score) +
           " highScore=" + std::to_string(s.highScore) + " lives=" + std::to_string(s.lives) +
           " waveId=" + std::to_string(s.waveId) + " waveTick=" + std::to_string(s.waveTick) +
           " shipX=" + std::to_string(s.shipX) + " alienX=" + std::to_string(s.alienX) +
           " alienY=" + std::to_string(s.alienY) + " stop=" + summary.stop;
}

}  // namespace orsim
