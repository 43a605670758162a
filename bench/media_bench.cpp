// The media operations against the plain memory operation that moves the
// same number of bytes (the physical limit):
//   putFrame of a 40x40 frame        memcpy of 1600 bytes
//   fillBox of the whole screen      memset of 64000 bytes
//   drawLine corner to corner        memset of 320 bytes (its 320 pixels)
//   floodFill of the whole screen    memset of 64000 bytes
//   printText of a 40-character row  memcpy of 2560 bytes (40 cells of 8x8)
// The benchmarks run on the program thread, as the game's code does; after
// them a table gives each operation's time as a multiple of its peer's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "media/media.h"
#include "media/platform.h"

namespace {

struct Pair {
    const char* operation;
    const char* peer;
};

const Pair Pairs[] = {
    {"putFrame", "memcpy/1600"},      {"fillBox/screen", "memset/64000"}, {"drawLine/diagonal", "memset/320"},
    {"floodFill/screen", "memset/64000"}, {"printText/row", "memcpy/2560"},
};

std::vector<std::uint8_t> source(64000, 7), target(64000);

void memcpyOf(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void memsetOf(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    int colour = 0;
    for (auto _ : state) {
        std::memset(target.data(), ++colour & 0xFF, bytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Frame 0: a 40x40 picture of all colours.
void storeFrame() {
    const auto store = media::frameStoreFrom(0);
    store[0] = 320 & 0xFF;
    store[1] = 320 >> 8;
    store[2] = 40;
    store[3] = 0;
    for (int i = 0; i < 1600; ++i) store[4 + i] = static_cast<std::uint8_t>(i);
}

void putFrame(benchmark::State& state) {
    media::setGraphicsMode();
    storeFrame();
    int x = 0;
    for (auto _ : state) {
        media::putFrame(0, x, 80);
        x = (x + 7) % 280;
    }
    state.SetBytesProcessed(state.iterations() * 1600);
}

void fillBoxScreen(benchmark::State& state) {
    media::setGraphicsMode();
    int colour = 0;
    for (auto _ : state) media::fillBox(0, 0, 319, 199, ++colour & 0xFF);
    state.SetBytesProcessed(state.iterations() * 64000);
}

void drawLineDiagonal(benchmark::State& state) {
    media::setGraphicsMode();
    int colour = 0;
    for (auto _ : state) media::drawLine(0, 0, 319, 199, ++colour & 0xFF);
    state.SetBytesProcessed(state.iterations() * 320);
}

// Every call repaints the whole screen: the paint alternates, so no run is
// already of the paint colour.
void floodFillScreen(benchmark::State& state) {
    media::setGraphicsMode();
    media::clearScreen();
    int paint = 1;
    for (auto _ : state) {
        media::floodFill(160, 100, paint, 15);
        paint = 3 - paint;
    }
    state.SetBytesProcessed(state.iterations() * 64000);
}

void printTextRow(benchmark::State& state) {
    media::setGraphicsMode();
    media::setColour(14);
    const std::string row(40, 'W');
    for (auto _ : state) {
        media::locate(12, 1);
        media::printText(row, false);
    }
    state.SetBytesProcessed(state.iterations() * 2560);
}

// The console table, then the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                nanoseconds_[run.benchmark_name()] = run.GetAdjustedRealTime() * ToNs(run.time_unit);
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-20s %12s  %-14s %12s  %8s\n", "operation", "ns", "peer", "ns", "ratio");
        for (const Pair& p : Pairs) {
            const auto op = nanoseconds_.find(p.operation), peer = nanoseconds_.find(p.peer);
            if (op == nanoseconds_.end() || peer == nanoseconds_.end()) continue;
            std::printf("%-20s %12.1f  %-14s %12.1f  %8.1f\n", p.operation, op->second, p.peer, peer->second,
                        op->second / peer->second);
        }
    }

private:
    static double ToNs(benchmark::TimeUnit unit) {
        switch (unit) {
        case benchmark::kSecond: return 1e9;
        case benchmark::kMillisecond: return 1e6;
        case benchmark::kMicrosecond: return 1e3;
        default: return 1.0;
        }
    }
    std::map<std::string, double> nanoseconds_;
};

// Drawing charges virtual time to the platform, which lets it pass at once.
class NoPacing final : public media::Platform {
public:
    void advanceTo(double) override {}
    void beforePoll(std::uint64_t) override {}
    double waitForSound(double now, const std::function<bool()>&) override { return now; }
    void soundStarted(double) override {}
    void soundStopped() override {}
    void fatalShown(std::string_view) override {}
};

RatioReporter* reporter = nullptr;

void runBenchmarks() { benchmark::RunSpecifiedBenchmarks(reporter); }

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("memcpy", memcpyOf)->Arg(1600)->Arg(2560);
    benchmark::RegisterBenchmark("memset", memsetOf)->Arg(320)->Arg(64000);
    benchmark::RegisterBenchmark("putFrame", putFrame);
    benchmark::RegisterBenchmark("fillBox/screen", fillBoxScreen);
    benchmark::RegisterBenchmark("drawLine/diagonal", drawLineDiagonal);
    benchmark::RegisterBenchmark("floodFill/screen", floodFillScreen);
    benchmark::RegisterBenchmark("printText/row", printTextRow);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter ratios;
    reporter = &ratios;
    NoPacing platform;
    const media::ProgramEnd end = media::runProgram(platform, &runBenchmarks);
    if (end.status != 0) std::fprintf(stderr, "media_bench: %s\n", end.reason.c_str());
    benchmark::Shutdown();
    return end.status;
}
