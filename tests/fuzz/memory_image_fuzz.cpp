// Any bytes as a bank file: loaded into the frame store where each of the
// three sprite banks goes, then every frame put on the screen at both ends
// of the places a frame can take. "Bad file mode" and "Illegal function
// call" are expected ends of a run; memory faults are not.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_program.h"
#include "media/media.h"

namespace {

std::filesystem::path scratch;

void removeScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (std::filesystem::temp_directory_path() / "bank-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    scratch = pattern;
    std::atexit(removeScratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bank = (scratch / "bank.grh").string();
    std::ofstream(bank, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    const auto store = media::frameStoreFrom(0);
    std::fill(store.begin(), store.end(), std::uint8_t{0});
    // The same file fails the same way wherever it goes, so one run loads
    // all three places.
    fuzz::runAsProgram([&] {
        for (const int first : {0, 10, 19}) media::loadMemoryImage(bank, media::frameStoreFrom(first));
    });

    // A frame that stops the program is passed over: the next run goes on
    // with the frame after it.
    int next = 0;
    while (next < media::FrameCount) {
        fuzz::runAsProgram([&] {
            media::setGraphicsMode();
            while (next < media::FrameCount) {
                const int k = next++;
                media::putFrame(k, 0, 0);
                media::putFrame(k, 280, 160);
            }
        });
    }
    return 0;
}
