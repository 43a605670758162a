// grhtool: packs PNG sheets into the game's bank files, unpacks bank files
// into sheets, and draws a contact sheet of banks.
#include <cctype>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "bank.h"
#include "contact_sheet.h"
#include "icon.h"
#include "png_io.h"
#include "sheet.h"

namespace {

constexpr const char* Usage =
    "usage: grhtool pack SHEET.png BANK.grh      pack a sheet into a bank file\n"
    "       grhtool unpack BANK.grh SHEET.png    unpack a bank file into a sheet\n"
    "       grhtool sheet OUT.png BANK.grh...    draw a contact sheet of banks\n"
    "       grhtool icon BANK.grh FRAME SIZE OUT.png\n"
    "                                            draw a frame as a SIZE x SIZE icon\n"
    "A sheet is an indexed PNG, 40 pixels high, with the 40x40 frames side by\n"
    "side and the game's default palette.\n";

// The whole file name, extension included, upper-cased to serve as the bank's row title on the
// contact sheet.
std::string upperStem(const std::filesystem::path& path) {
    std::string s = path.filename().string();
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A whole decimal number, or a refusal.
int number(const std::string& text) {
    // used stays 0 when stoi throws (no digits, or a value out of int range), and trailing text
    // such as "12px" leaves used short of the length; both are refused. A leading sign is
    // accepted, so "-3" reaches renderIcon, which refuses it.
    std::size_t used = 0;
    int value = -1;
    try {
        value = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != text.size()) throw grh::GrhError("not a number: " + text);
    return value;
}

// Picks the command by its name and exact argument count; any other combination prints the usage
// and returns 2. Errors thrown inside the commands pass up to main.
int run(const std::vector<std::string>& args) {
    if (args.size() == 3 && args[0] == "pack") {
        grh::writeBank(args[2], grh::readSheet(args[1]));
        return 0;
    }
    if (args.size() == 3 && args[0] == "unpack") {
        grh::writeSheet(args[2], grh::readBank(args[1]));
        return 0;
    }
    if (args.size() >= 3 && args[0] == "sheet") {
        std::vector<grh::LabelledBank> banks;
        for (std::size_t i = 2; i < args.size(); ++i) {
            grh::Bank bank = grh::readBank(args[i]);
            // The frame-store number is inferred from the bank's frame count alone, so a bank of
            // an unexpected size is numbered from 0.
            const int first = grh::firstFrameOfBank(bank.frames.size());
            banks.push_back({upperStem(args[i]), first, std::move(bank)});
        }
        grh::writeRgbPng(args[1], grh::renderContactSheet(banks));
        return 0;
    }
    if (args.size() == 5 && args[0] == "icon") {
        // Frame and size are range-checked by renderIcon; number only makes sure they are whole
        // numbers.
        const grh::IconImage icon = grh::renderIcon(grh::readBank(args[1]), number(args[2]), number(args[3]));
        grh::writeRgbaPng(args[4], icon.size, icon.size, icon.rgba);
        return 0;
    }
    std::fputs(Usage, stderr);
    return 2;
}

}  // namespace

// Exit status is 0 on success, 2 for a usage error and 1 for any std::exception, whose message is
// printed after the tool name.
int main(int argc, char** argv) {
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "grhtool: %s\n", e.what());
        return 1;
    }
}
