/*
 * Checks the bank file format through encodeBank and decodeBank. A file is a 7-byte little-endian
 * header followed by 1604-byte frames, and each frame is a width word, a height word and 1600
 * pixels. The tests pin the exact header bytes, a round trip that keeps segment and offset, the
 * message for each kind of malformed file, and the frame counts that encodeBank refuses.
 */
#include "bank.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

grh::Bank twoFrames() {
    grh::Bank b;
    b.frames.resize(2);
    for (int i = 0; i < grh::FramePixels; ++i) {
        b.frames[0][i] = static_cast<std::uint8_t>(i);
        // Taking i % 256 before subtracting keeps the value in 0..255, so frame 1 runs the reverse
        // of frame 0. For example, at i = 300 frame 0 holds 44 and frame 1 holds 211.
        b.frames[1][i] = static_cast<std::uint8_t>(255 - i % 256);
    }
    return b;
}

TEST(BankFile, HeaderAndFrameWordsAreLittleEndian) {
    const auto bytes = grh::encodeBank(twoFrames());
    // 3208 is 2 x 1604 data bytes after the header.
    ASSERT_EQ(bytes.size(), 7u + 2 * 1604);
    const std::vector<std::uint8_t> header(bytes.begin(), bytes.begin() + 11);
    // marker, segment 0, offset 0, length 3208, then frame 0: width 320 bits, height 40
    EXPECT_EQ(header, (std::vector<std::uint8_t>{0xFD, 0, 0, 0, 0, 0x88, 0x0C, 0x40, 0x01, 40, 0}));
    EXPECT_EQ(bytes[11], 0);      // first pixel of frame 0
    // 7 + 1604 skips the header and frame 0, and 4 more skip frame 1's width and height words.
    EXPECT_EQ(bytes[7 + 1604 + 4], 255);  // first pixel of frame 1
}

TEST(BankFile, DecodesWhatItEncodes) {
    grh::Bank b = twoFrames();
    // Both bytes of segment and offset are non-zero (43368 is 0xA968), so a swapped or dropped
    // byte would show up in the round trip.
    b.segment = 0x1234;
    b.offset = 43368;
    const auto bytes = grh::encodeBank(b);
    const grh::Bank back = grh::decodeBank(bytes);
    EXPECT_EQ(back.segment, b.segment);
    EXPECT_EQ(back.offset, b.offset);
    EXPECT_EQ(back.frames, b.frames);
    EXPECT_EQ(grh::encodeBank(back), bytes);
}

TEST(BankFile, RefusesMalformedBanks) {
    const std::vector<std::uint8_t> good = grh::encodeBank(twoFrames());
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
        const char* message;
    };
    // The length word is bytes 5 and 6. "partial frame" writes 1000 there so that the length
    // agrees with the file and only the frame split fails. "frame not 40 wide" turns frame 1's
    // width word from 0x0140 into 0x0138, which is 312.
    const Case cases[] = {
        {"shorter than a header", [](auto& b) { b.resize(6); }, "shorter than the 7-byte header"},
        {"wrong marker", [](auto& b) { b[0] = 0xFE; }, "marker 0xFD"},
        {"cut short", [](auto& b) { b.pop_back(); }, "announces 3208 data bytes but the file holds 3207"},
        {"trailing bytes", [](auto& b) { b.push_back(0); }, "holds 3209"},
        {"partial frame", [](auto& b) { b.resize(7 + 1000); b[5] = 1000 & 0xFF; b[6] = 1000 >> 8; },
         "not a whole number of 1604-byte frames"},
        {"no frames", [](auto& b) { b.resize(7); b[5] = b[6] = 0; }, "not a whole number"},
        {"frame not 40 wide", [](auto& b) { b[7 + 1604] = 0x38; }, "frame 1 has width word 312"},
        {"frame not 40 high", [](auto& b) { b[7 + 2] = 39; }, "frame 0 has width word 320 and height 39"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = good;
        c.spoil(bytes);
        try {
            grh::decodeBank(bytes);
            // This line is reached only when decodeBank returns, so a malformed file that it
            // accepts is reported instead of passing silently.
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const grh::GrhError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

TEST(BankFile, RefusesBanksItCannotWrite) {
    EXPECT_THROW(grh::encodeBank(grh::Bank{}), grh::GrhError);
    grh::Bank tooMany;
    tooMany.frames.resize(grh::MaxFrames + 1);  // 41 frames overflow the 16-bit length word
    EXPECT_THROW(grh::encodeBank(tooMany), grh::GrhError);
    tooMany.frames.resize(grh::MaxFrames);
    // 40 frames still encode, because 40 x 1604 = 64160 fits the length word, while 41 x 1604 =
    // 65764 does not.
    EXPECT_EQ(grh::encodeBank(tooMany).size(), 7u + 40 * 1604);
}

}  // namespace
