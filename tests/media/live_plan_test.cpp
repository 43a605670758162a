// The live plan: what goes to the board when, after answers taken, lost or
// refused, on a clock the test moves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/live/live_plan.h"

namespace {

using namespace std::chrono_literals;
using media::live::Clock;
using media::live::LiveAnswer;
using media::live::LivePlan;
using media::live::LiveRequest;

constexpr const char* Header = "# Orbit Ranger recording\n# version 1.0.0\n";

// A board answer with a status and, when given, the number of lines the board says it holds;
// status 0 is how these tests give a lost answer.
LiveAnswer answer(int status, std::optional<std::uint64_t> lines = std::nullopt) {
    LiveAnswer a;
    a.status = status;
    a.lines = lines;
    return a;
}

LiveAnswer retryAfter(int status, std::chrono::seconds wait) {
    LiveAnswer a = answer(status);
    a.retryAfter = wait;
    return a;
}

// A plan whose run has started with the header, at `t0`.
class LivePlanTest : public ::testing::Test {
protected:
    Clock::time_point t0 = Clock::time_point{} + 1000s;
    LivePlan plan{t0};

    // The first next() returns the Start request at t0 itself, and a 201 answer holding 2 lines
    // moves the plan to Live.
    void SetUp() override {
        plan.add(Header);
        const auto start = plan.next(t0);
        ASSERT_TRUE(start);
        ASSERT_EQ(start->kind, LiveRequest::Kind::Start);
        plan.answered(*start, answer(201, 2), t0);
        ASSERT_EQ(plan.state(), LivePlan::State::Live);
    }

    // The request due at `t`, taken by the board.
    LiveRequest sendAndTake(Clock::time_point t) {
        // next() returns nothing when no request is due, so the test records a failure and gets a
        // default request instead of stopping.
        const auto request = plan.next(t);
        EXPECT_TRUE(request);
        if (!request) return {};
        // The board's count is advanced by the request's lines, from + lineCount, which is what
        // the plan reads as the lines taken.
        plan.answered(*request, answer(200, request->from + request->lineCount), t);
        return *request;
    }
};

TEST_F(LivePlanTest, LinesGoTogetherAtMostEveryQuarterSecondAndAPartialLineWaits) {
    plan.add("poll 3 space\npoll 4 ");
    // The plan sends only whole lines: the trailing "poll 4 " waits here for the "space\n" that
    // completes it.
    EXPECT_FALSE(plan.next(t0 + 100ms)) << "a quarter second since the start";
    plan.add("space\npoll 9 le");
    const LiveRequest batch = sendAndTake(t0 + 250ms);
    EXPECT_EQ(batch.from, 2u);
    EXPECT_EQ(batch.body, "poll 3 space\npoll 4 space\n");
    EXPECT_EQ(batch.lineCount, 2u);
    plan.add("ft\n");
    // Only 150ms have passed since the last batch, so the completed "poll 9 left" line waits until
    // 500ms.
    EXPECT_FALSE(plan.next(t0 + 400ms));
    EXPECT_EQ(sendAndTake(t0 + 500ms).body, "poll 9 left\n");
}

TEST_F(LivePlanTest, NewPollsGoWithoutLinesAndAKeepAliveGoesWhenNothingChanges) {
    plan.setPolls(40);
    const LiveRequest polls = sendAndTake(t0 + 250ms);
    EXPECT_EQ(polls.body, "");
    EXPECT_EQ(polls.polls, 40u);
    // Resting or paused: nothing new until the keep-alive.
    EXPECT_FALSE(plan.next(t0 + 5s));
    // With nothing new, the next request is the keep-alive, 10 seconds after the last request went
    // at 250ms, which repeats the board's count and the polls.
    EXPECT_EQ(plan.wakeAt(), t0 + 250ms + 10s);
    EXPECT_FALSE(plan.next(t0 + 10s));
    const LiveRequest keepAlive = sendAndTake(t0 + 250ms + 10s);
    EXPECT_EQ(keepAlive.body, "");
    EXPECT_EQ(keepAlive.from, 2u);
    EXPECT_EQ(keepAlive.polls, 40u);
}

TEST_F(LivePlanTest, ABatchWhoseAnswerWasLostGoesAgainFromTheBoardsCountWithWhatCameSince) {
    plan.add("poll 3 space\n");
    const auto lost = plan.next(t0 + 250ms);
    ASSERT_TRUE(lost);
    plan.add("poll 5 right\n");
    EXPECT_FALSE(plan.next(t0 + 300ms)) << "one request at a time";
    // Answered at 300ms with status 0, so the first retry is due one second later, at 1300ms.
    plan.answered(*lost, answer(0), t0 + 300ms);
    EXPECT_FALSE(plan.next(t0 + 1200ms)) << "the first retry waits a second";
    const LiveRequest again = sendAndTake(t0 + 1300ms);
    EXPECT_EQ(again.from, 2u);
    // The retry resends from the board's count, 2, and includes the line added while the first
    // request was outstanding, so taken reaches 4.
    EXPECT_EQ(again.body, "poll 3 space\npoll 5 right\n");
    EXPECT_EQ(plan.taken(), 4u);
}

TEST_F(LivePlanTest, RetriesWaitForRetryAfterOrLongerEachTimeUpToTenSeconds) {
    plan.add("poll 3 space\n");
    Clock::time_point t = t0 + 250ms;
    auto fail = [&](const LiveAnswer& failure) {
        const auto request = plan.next(t);
        EXPECT_TRUE(request);
        if (request) plan.answered(*request, failure, t);
        return plan.wakeAt() - t;
    };
    // A Retry-After of 5s is waited exactly; the following lost answers wait 1, 2, 4 and 8
    // seconds, then stay at 10 where doubling would give 16.
    EXPECT_EQ(fail(retryAfter(503, 5s)), 5s);
    t += 5s;
    const std::vector<std::chrono::seconds> waits = {1s, 2s, 4s, 8s, 10s, 10s};
    for (const auto wait : waits) {
        EXPECT_EQ(fail(answer(0)), wait);
        t += wait;
    }
    EXPECT_EQ(fail(answer(503)), 10s) << "a 503 without Retry-After waits as a lost answer does";
    t += 10s;
    EXPECT_EQ(sendAndTake(t).body, "poll 3 space\n");
    plan.add("poll 4 space\n");
    t += 250ms;
    // One answer taken resets the wait, so the next lost answer waits 1s again rather than 10s.
    EXPECT_EQ(fail(answer(0)), 1s) << "an answer taken starts the waits again";
}

TEST_F(LivePlanTest, AMinuteWithoutAnAnswerStopsTheRun) {
    plan.add("poll 3 space\n");
    Clock::time_point t = t0 + 250ms;
    // Each lost answer is followed by a jump to wakeAt, and the two-minute bound ends the loop
    // even if the plan never stops.
    while (t < t0 + 2min) {
        if (const auto request = plan.next(t)) plan.answered(*request, answer(0), t);
        if (plan.done()) break;
        t = std::max(t, plan.wakeAt());
    }
    EXPECT_EQ(plan.state(), LivePlan::State::Stopped);
    EXPECT_GE(t - t0, 60s);
    // Retries are at most 10s apart, so the stop falls between one minute and the test's 71-second
    // bound.
    EXPECT_LT(t - t0, 71s);
    EXPECT_EQ(plan.stopReason(), "no answer from the board for a minute");
    EXPECT_FALSE(plan.next(t + 1h));
}

TEST_F(LivePlanTest, ARefusalStopsTheRunAtOnceWithTheBoardsReason) {
    // Each status gets a new plan, so one refusal cannot affect the next; the batch at 10s is
    // refused, and the run stops with the answer's error text.
    for (const int status : {403, 409, 422}) {
        LivePlan refused(t0);
        refused.add(std::string(Header) + "poll 3 space\n");
        const auto start = refused.next(t0);
        ASSERT_TRUE(start);
        refused.answered(*start, answer(201), t0);
        const auto batch = refused.next(t0 + 10s);
        ASSERT_TRUE(batch);
        LiveAnswer no = answer(status);
        no.error = "This live run is not yours to change.";
        refused.answered(*batch, no, t0 + 10s);
        EXPECT_EQ(refused.state(), LivePlan::State::Stopped) << status;
        EXPECT_EQ(refused.stopReason(), no.error) << status;
        EXPECT_FALSE(refused.next(t0 + 1h)) << status;
    }
}

TEST(LivePlanStart, AStartHoldsBackTheEndLineAndARefusedStartStops) {
    const Clock::time_point t0{};
    LivePlan plan(t0);
    plan.add(std::string(Header) + "poll 3 space\n# end 9 farewell\n");
    const auto start = plan.next(t0);
    ASSERT_TRUE(start);
    // The header and the poll line go with the start, three lines; the "# end" line is held back
    // for a later request of its own.
    EXPECT_EQ(start->lineCount, 3u);
    EXPECT_FALSE(start->ends);

    LivePlan refused(t0);
    refused.add(Header);
    // A 429 on the start stops the run at once, and the Retry-After of 30s is not waited; the
    // reason names the status.
    refused.answered(*refused.next(t0), retryAfter(429, 30s), t0);
    EXPECT_EQ(refused.state(), LivePlan::State::Stopped);
    EXPECT_EQ(refused.stopReason(), "the board refused the run: the board answered 429");

    plan.answered(*start, answer(201, 3), t0);
    const auto last = plan.next(t0 + 250ms);
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->ends);
    EXPECT_EQ(last->body, "# end 9 farewell\n");
    // A 200 taking the end line, with the board's count at 4, moves the plan to Ended.
    plan.answered(*last, answer(200, 4), t0 + 250ms);
    EXPECT_EQ(plan.state(), LivePlan::State::Ended);
}

TEST_F(LivePlanTest, AnEndLineWhoseAnswerWasLostEndsTheRunWhenTheBoardSaysItEndedSo) {
    for (const auto& [ended, state] : {std::pair{"farewell", LivePlan::State::Ended},
                                       std::pair{"connection lost", LivePlan::State::Stopped}}) {
        LivePlan ending(t0);
        ending.add(std::string(Header) + "poll 3 space\n# end 9 farewell\n");
        ending.answered(*ending.next(t0), answer(201, 3), t0);
        // The end request's answer is lost at 1s, so the request at 2s is the same end line sent
        // again.
        ending.answered(*ending.next(t0 + 1s), answer(0), t0 + 1s);
        const auto again = ending.next(t0 + 2s);
        ASSERT_TRUE(again);
        EXPECT_TRUE(again->ends);
        LiveAnswer over = answer(409);
        over.ended = ended;
        over.error = "The live run has ended: " + over.ended + ".";
        // A 409 whose ended text is "farewell" counts as the run having ended (Ended, and
        // endedUntold true); the other text leaves the plan Stopped.
        ending.answered(*again, over, t0 + 2s);
        EXPECT_EQ(ending.state(), state) << ended;
        EXPECT_EQ(ending.endedUntold(), state == LivePlan::State::Ended) << ended;
    }
}

TEST_F(LivePlanTest, StoppingSendsTheStopBeforeAnyLinesAndEndsThePlan) {
    plan.add("poll 3 space\n");
    plan.stopWanted();
    // The Stop goes first even though a line is waiting and only 1ms has passed since the start; a
    // lost answer to it still leaves the plan Stopped.
    const auto stop = plan.next(t0 + 1ms);
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->kind, LiveRequest::Kind::Stop);
    plan.answered(*stop, answer(0), t0 + 1ms);
    EXPECT_EQ(plan.state(), LivePlan::State::Stopped);
    EXPECT_EQ(plan.stopReason(), "stopped by the player");
}

}  // namespace
