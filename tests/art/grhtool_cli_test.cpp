// The command line: pack, unpack and their refusals, run as a user would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "bank.h"
#include "sheet.h"
#include "temp_dir.h"

namespace {

struct Result {
    // The tool's exit code, or -1 when the tool did not end normally.
    int status;
    std::string errors;
};

// Runs the built tool through the shell with stderr redirected into the test's folder, then reads
// that file back. This lets the messages be searched after the process has ended.
Result grhtool(const TempDir& dir, const std::string& args) {
    const auto err = dir / "stderr.txt";
    const std::string command = std::string(GRHTOOL_PATH) + " " + args + " 2>" + err.string();
    const int status = std::system(command.c_str());
    std::ifstream in(err);
    std::stringstream text;
    text << in.rdbuf();
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
}

TEST(GrhtoolCommand, PackAndUnpackRoundTripByteForByte) {
    TempDir dir;
    grh::Bank bank;
    bank.frames.resize(8);
    for (int k = 0; k < 8; ++k)
        for (int i = 0; i < grh::FramePixels; ++i) bank.frames[k][i] = static_cast<std::uint8_t>(i / 40 + k);
    grh::writeBank(dir / "a.grh", bank);

    const std::string a = (dir / "a.grh").string(), s = (dir / "a.png").string(), b = (dir / "b.grh").string();
    ASSERT_EQ(grhtool(dir, "unpack " + a + " " + s).status, 0);
    ASSERT_EQ(grhtool(dir, "pack " + s + " " + b).status, 0);
    // Byte equality also covers the header's segment and offset, not only the pixels.
    EXPECT_EQ(grh::readFileBytes(b), grh::readFileBytes(a));
}

TEST(GrhtoolCommand, RefusalsEndWithAMessageAndNoOutput) {
    TempDir dir;
    // The length word 0x0644 announces 1604 data bytes, but only 2 follow.
    const std::uint8_t shortBank[] = {0xFD, 0, 0, 0, 0, 0x44, 0x06, 1, 2};
    grh::writeFileBytes(dir / "short.grh", shortBank);
    const Result r = grhtool(dir, "unpack " + (dir / "short.grh").string() + " " + (dir / "out.png").string());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.errors.find("short.grh: malformed bank"), std::string::npos) << r.errors;
    // A refused unpack must not leave a partial sheet behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "out.png"));

    const Result usage = grhtool(dir, "pack only-one-argument");
    // Status 2 marks wrong usage and is kept apart from the status 1 of a refused file.
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.errors.find("usage:"), std::string::npos);
}

}  // namespace
