// grhtool: packs PNG sheets into the game's bank files, unpacks bank files
// into sheets, and draws a contact sheet of banks.
#include <cctype>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "bank.h"
#include "contact_sheet.h"
#include "sheet.h"

namespace {

constexpr const char* Usage =
    "usage: grhtool pack SHEET.png BANK.grh      pack a sheet into a bank file\n"
    "       grhtool unpack BANK.grh SHEET.png    unpack a bank file into a sheet\n"
    "       grhtool sheet OUT.png BANK.grh...    draw a contact sheet of banks\n"
    "A sheet is an indexed PNG, 40 pixels high, with the 40x40 frames side by\n"
    "side and the game's default palette.\n";

std::string upperStem(const std::filesystem::path& path) {
    std::string s = path.filename().string();
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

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
            const int first = grh::firstFrameOfBank(bank.frames.size());
            banks.push_back({upperStem(args[i]), first, std::move(bank)});
        }
        grh::writeRgbPng(args[1], grh::renderContactSheet(banks));
        return 0;
    }
    std::fputs(Usage, stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "grhtool: %s\n", e.what());
        return 1;
    }
}
