// Build-time converter from the console fonts to the code page 437 glyph
// tables that the text output draws with.
//
//   glyphgen unpack FONT.psf.gz FONT.psf
//       decompresses a console font (the Unicode table is then extracted by
//       the font tools' psfgettable, which reads only uncompressed fonts);
//   glyphgen tables CP437.txt FONT8.psf FONT8.table FONT16.psf FONT16.table OUT.cpp
//       writes the 8x8 and 8x16 glyphs of every code page 437 byte: the byte's
//       code point (CP437.txt) is looked up in the font's Unicode table and the
//       glyph it names is copied. A code point without a glyph gives a blank.
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "glyphgen: %s\n", message.c_str());
    std::exit(1);
}

std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int unpack(const std::string& from, const std::string& to) {
    gzFile in = gzopen(from.c_str(), "rb");
    if (in == nullptr) fail("cannot open " + from);
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 4096> chunk{};
    int got = 0;
    while ((got = gzread(in, chunk.data(), chunk.size())) > 0) bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    const bool bad = got < 0;
    gzclose(in);
    if (bad) fail("cannot decompress " + from);
    std::ofstream out(to, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) fail("cannot write " + to);
    return 0;
}

// The bitmaps of a version 1 console font: a 4-byte header (magic 36h 04h,
// mode, bytes per glyph) and then 256 or 512 glyphs of one byte per row.
struct Bitmaps {
    int height = 0;
    int count = 0;
    std::vector<std::uint8_t> bytes;
};

Bitmaps readBitmaps(const std::string& path, int height) {
    const auto file = readFile(path);
    if (file.size() < 4 || file[0] != 0x36 || file[1] != 0x04) fail(path + " is not a version 1 console font");
    Bitmaps font{file[3], (file[2] & 1) != 0 ? 512 : 256, {}};
    if (font.height != height) fail(path + " has glyphs of " + std::to_string(font.height) + " rows");
    const std::size_t size = static_cast<std::size_t>(font.count) * static_cast<std::size_t>(font.height);
    if (file.size() < 4 + size) fail(path + " is truncated");
    font.bytes.assign(file.begin() + 4, file.begin() + 4 + static_cast<std::ptrdiff_t>(size));
    return font;
}

// psfgettable's listing: "0x081<TAB>U+00fc ..." gives the code points that
// glyph 81h shows. Sequences (several code points in one token) are skipped.
std::map<std::uint32_t, int> readUnicodeTable(const std::string& path) {
    std::ifstream in(path);
    if (!in) fail("cannot read " + path);
    std::map<std::uint32_t, int> glyphOf;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string index;
        words >> index;
        const int glyph = static_cast<int>(std::stoul(index, nullptr, 0));
        std::string token;
        while (words >> token) {
            if (token.size() < 3 || token.compare(0, 2, "U+") != 0 || token.find("U+", 2) != std::string::npos) continue;
            glyphOf.emplace(static_cast<std::uint32_t>(std::stoul(token.substr(2), nullptr, 16)), glyph);
        }
    }
    if (glyphOf.empty()) fail(path + " holds no Unicode table");
    return glyphOf;
}

std::array<std::uint32_t, 256> readCodePage(const std::string& path) {
    std::ifstream in(path);
    if (!in) fail("cannot read " + path);
    std::array<std::uint32_t, 256> codePoints{};
    std::size_t n = 0;
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            if (n == codePoints.size()) fail(path + " holds more than 256 code points");
            codePoints[n++] = static_cast<std::uint32_t>(std::stoul(word, nullptr, 16));
        }
    }
    if (n != codePoints.size()) fail(path + " holds " + std::to_string(n) + " code points, not 256");
    return codePoints;
}

void writeTable(std::ostream& out, const char* name, const std::array<std::uint32_t, 256>& codePage,
                const Bitmaps& font, const std::map<std::uint32_t, int>& glyphOf, int& blanks) {
    out << "extern const std::uint8_t " << name << "[256][" << font.height << "] = {\n";
    for (int c = 0; c < 256; ++c) {
        const auto found = glyphOf.find(codePage[static_cast<std::size_t>(c)]);
        const bool has = found != glyphOf.end() && found->second < font.count;
        if (!has) ++blanks;
        out << "    {";
        for (int row = 0; row < font.height; ++row) {
            const int value = has ? font.bytes[static_cast<std::size_t>(found->second * font.height + row)] : 0;
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", value);
            out << (row ? ", " : "") << hex;
        }
        out << "},\n";
    }
    out << "};\n";
}

int tables(char** argv) {
    const auto codePage = readCodePage(argv[0]);
    const auto font8 = readBitmaps(argv[1], 8);
    const auto table8 = readUnicodeTable(argv[2]);
    const auto font16 = readBitmaps(argv[3], 16);
    const auto table16 = readUnicodeTable(argv[4]);
    std::ostringstream out;
    out << "// Generated at build time from the console fonts; do not edit.\n"
           "#include <cstdint>\n\nnamespace media::glyphdata {\n\n";
    int blanks8 = 0, blanks16 = 0;
    writeTable(out, "vga8", codePage, font8, table8, blanks8);
    out << "\n";
    writeTable(out, "vga16", codePage, font16, table16, blanks16);
    out << "\n}  // namespace media::glyphdata\n";
    std::ofstream file(argv[5]);
    file << out.str();
    if (!file) fail(std::string("cannot write ") + argv[5]);
    std::printf("glyphgen: %d of 256 characters without a glyph in the 8x8 font, %d in the 8x16 font (drawn blank)\n",
                blanks8, blanks16);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "unpack" && argc == 4) return unpack(argv[2], argv[3]);
    if (mode == "tables" && argc == 8) return tables(argv + 2);
    std::fprintf(stderr,
                 "usage: glyphgen unpack FONT.psf.gz FONT.psf\n"
                 "       glyphgen tables CP437.txt FONT8.psf FONT8.table FONT16.psf FONT16.table OUT.cpp\n");
    return 2;
}
