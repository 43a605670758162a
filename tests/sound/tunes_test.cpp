// The tunes: their play orders, and the settings each string inherits from
// the strings played before it in the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "media/media.h"
#include "screens/tunes.h"
#include "sound_harness.h"

namespace {

using namespace screens;
using soundtest::runSound;

TEST(Tunes, PlayOrders) {
    // Positions 1..115 of the title tune.
    struct Case {
        int position;
        std::string_view music;
    };
    for (const Case c : {Case{1, tunes::A1}, {9, tunes::A9}, {10, tunes::A1}, {18, tunes::A9},
                         {19, tunes::B1}, {33, tunes::B15}, {34, tunes::B1}, {48, tunes::B15},
                         {49, tunes::C1}, {64, tunes::C16}, {65, tunes::C1}, {97, tunes::C1},
                         {112, tunes::C16}, {113, tunes::D1}, {114, tunes::A2}, {115, tunes::D2}}) {
        EXPECT_EQ(TitleTune[c.position - 1], c.music) << "position " << c.position;
    }
    EXPECT_EQ(std::count(TitleTune.begin(), TitleTune.end(), tunes::A2), 3);
    EXPECT_EQ(std::count(TitleTune.begin(), TitleTune.end(), tunes::C7), 4);
    EXPECT_EQ(LevelJingle, (std::array<std::string_view, 3>{tunes::L1, tunes::A2, tunes::D2}));
    EXPECT_EQ(GameOverTune.front(), tunes::G1);
    EXPECT_EQ(GameOverTune.back(), tunes::G11);
}

// Every string of a tune plays without error, legato, with the lengths the
// tune is written in.
TEST(Tunes, EachTunePlaysThroughInLegato) {
    struct Case {
        const char* name;
        std::span<const std::string_view> tune;
        std::set<unsigned> ticks;
    };
    for (const Case& c : {Case{"title", TitleTune, {10, 180, 360}}, Case{"jingle", LevelJingle, {18}},
                          Case{"game over", GameOverTune, {10, 120}}}) {
        SCOPED_TRACE(c.name);
        const auto run = runSound([&] { playTune(c.tune); });
        EXPECT_EQ(run.end.reason, "returned");
        std::set<unsigned> ticks;
        for (const auto& e : run.queued) {
            EXPECT_EQ(e.kind, media::SoundEntry::Kind::Tone);
            ticks.insert(e.ticks);
        }
        EXPECT_EQ(ticks, c.ticks);
    }
}

// The first note's length in sound ticks of the jingle played after `before`.
unsigned jingleNoteTicks(std::vector<std::string_view> before) {
    unsigned ticks = 0;
    runSound([&] {
        for (auto music : before) media::playMusic(music);
        media::setSoundQueueObserver([&](const media::SoundEntry& e) {
            if (ticks == 0) ticks = e.ticks;
        });
        playTune(LevelJingle);
    });
    return ticks;
}

TEST(Tunes, JingleInheritsTheTempoOfEarlierStrings) {
    EXPECT_EQ(jingleNoteTicks({}), 18u);  // title cut before A1: initial tempo
    EXPECT_EQ(jingleNoteTicks({tunes::A1}), 10u);
    EXPECT_EQ(jingleNoteTicks({GameOverTune.begin(), GameOverTune.end()}), 10u);
    // A9 leaves the default length at 4; L1 sets 64 before its first note.
    EXPECT_EQ(jingleNoteTicks({TitleTune.begin(), TitleTune.begin() + 9}), 10u);
}

TEST(Tunes, SharedStringsSoundAlikeWherePlayed) {
    auto entriesOf = [](std::vector<std::string_view> before, std::string_view music) {
        std::vector<std::pair<int, unsigned>> list;
        runSound([&] {
            for (auto s : before) media::playMusic(s);
            media::setSoundQueueObserver(
                [&](const media::SoundEntry& e) { list.emplace_back(e.frequency, e.ticks); });
            media::playMusic(music);
        });
        return list;
    };
    const auto a2InPhrase = entriesOf({tunes::A1}, tunes::A2);
    EXPECT_EQ(entriesOf({tunes::A1, tunes::L1}, tunes::A2), a2InPhrase);
    EXPECT_EQ(entriesOf({TitleTune.begin(), TitleTune.begin() + 112}, tunes::A2), a2InPhrase);
    EXPECT_EQ(entriesOf({tunes::A1, tunes::L1, tunes::A2}, tunes::D2),
              entriesOf({TitleTune.begin(), TitleTune.begin() + 114}, tunes::D2));
}

}  // namespace
