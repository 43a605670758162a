// The board's kept answers: one build serves the reads that come while it
// runs, a change forgets what was built before it, and a failed build
// reaches the reads that waited for it.
#include "orboard/answer_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

namespace orboard {
namespace {

using namespace std::chrono_literals;

// A build that runs until let go, counting how often it ran.
struct HeldBuild {
    std::atomic<int> builds{0};
    std::promise<void> go;
    std::shared_future<void> letGo = go.get_future().share();
    std::string operator()() {
        const int n = ++builds;
        letGo.wait();
        return "answer " + std::to_string(n);
    }
};

TEST(AnswerCache, ReadsDuringABuildShareItAndLaterOnesGetTheKeptAnswer) {
    AnswerCache cache(1h);
    HeldBuild build;
    std::vector<std::future<std::string>> reads;
    for (int i = 0; i < 8; ++i) {
        reads.push_back(std::async(std::launch::async, [&] { return *cache.get("k", [&] { return build(); }); }));
    }
    std::this_thread::sleep_for(50ms);
    build.go.set_value();
    for (auto& read : reads) EXPECT_EQ(read.get(), "answer 1");
    EXPECT_EQ(*cache.get("k", [&] { return build(); }), "answer 1");
    EXPECT_EQ(build.builds, 1);
}

TEST(AnswerCache, AChangeForgetsAnswersBuiltOrBegunBeforeIt) {
    AnswerCache cache(1h);
    HeldBuild before;
    auto early = std::async(std::launch::async, [&] { return *cache.get("k", [&] { return before(); }); });
    while (before.builds == 0) std::this_thread::yield();
    // The entry stored now is not in the answer begun before it.
    cache.forget();
    EXPECT_EQ(*cache.get("k", [] { return std::string("after"); }), "after");
    before.go.set_value();
    EXPECT_EQ(early.get(), "answer 1");
    EXPECT_EQ(*cache.get("k", [] { return std::string("again"); }), "after");
}

TEST(AnswerCache, AnAnswerOlderThanItsAgeIsBuiltAnew) {
    AnswerCache cache(20ms);
    EXPECT_EQ(*cache.get("k", [] { return std::string("first"); }), "first");
    std::this_thread::sleep_for(40ms);
    EXPECT_EQ(*cache.get("k", [] { return std::string("second"); }), "second");
}

TEST(AnswerCache, AFailedBuildReachesItsWaitersAndIsNotKept) {
    AnswerCache cache(1h);
    std::promise<void> go;
    std::shared_future<void> letGo = go.get_future().share();
    std::atomic<bool> started{false};
    auto failing = std::async(std::launch::async, [&] {
        return *cache.get("k", [&]() -> std::string {
            started = true;
            letGo.wait();
            throw std::runtime_error("the database failed");
        });
    });
    while (!started) std::this_thread::yield();
    auto waiting = std::async(std::launch::async, [&] { return *cache.get("k", [] { return std::string("x"); }); });
    std::this_thread::sleep_for(50ms);
    go.set_value();
    EXPECT_THROW(failing.get(), std::runtime_error);
    EXPECT_THROW(waiting.get(), std::runtime_error);
    EXPECT_EQ(*cache.get("k", [] { return std::string("later"); }), "later");
}

}  // namespace
}  // namespace orboard
