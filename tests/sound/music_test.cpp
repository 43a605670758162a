// The music language: what each string queues, when playMusic returns, the
// settings carried between strings and every refused command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/media.h"
#include "media/sound/music.h"
#include "sound_harness.h"

namespace {

using media::SoundEntry;
using soundtest::runSound;
using soundtest::ticksNow;
using soundtest::Tone;
using soundtest::Gap;


// The SoundEntry fields the tests compare; the defaulted == lets whole vectors be compared in one
// EXPECT_EQ.
struct Entry {
    SoundEntry::Kind kind;
    int frequency;
    unsigned ticks;
    bool operator==(const Entry&) const = default;
};

// Lets gtest print mismatching entries readably.
std::ostream& operator<<(std::ostream& out, const Entry& e) {
    return out << (e.kind == Tone ? "tone " : "gap ") << e.frequency << " Hz " << e.ticks << " ticks";
}

std::vector<Entry> entries(const soundtest::Run& run) {
    std::vector<Entry> list;
    for (const SoundEntry& e : run.queued) list.push_back({e.kind, e.frequency, e.ticks});
    return list;
}

// Plays the strings one call each and returns what they queued.
std::vector<Entry> queuedBy(std::vector<std::string> strings) {
    const auto run = runSound([&] {
        for (const auto& s : strings) media::playMusic(s);
    });
    EXPECT_EQ(run.end.reason, "returned");
    return entries(run);
}

// The busy wait ends once no more than one tone is waiting and the sounding
// one has at most one tick left: here when the middle entry ends, with the
// last tone still waiting.
TEST(PlayMusic, ReturnsWhenTheQueueIsNoLongerBusy) {
    long returnedAt = -1;
    const auto run = runSound([&] {
        media::playMusic("ML MF T200 L64 N14 N0 N14");
        returnedAt = ticksNow();
    });
    EXPECT_EQ(entries(run), (std::vector<Entry>{{Tone, 139, 10}, {Tone, 0, 10}, {Tone, 139, 10}}));
    EXPECT_EQ(returnedAt, 20);
    // heard gives one frequency per sound tick: three 10-tick notes make 30.
    EXPECT_EQ(soundtest::heard(run).size(), 30u);
}

TEST(PlayMusic, NextStringFollowsWithoutAGap) {
    const auto run = runSound([] {
        media::playMusic("ML T200 L64 N14 N0 N14");
        media::playMusic("N34 N34");
    });
    std::vector<int> expected;
    // The second string's notes start on the tick after the first string's last note, 10 ticks
    // each.
    for (int f : {139, 0, 139, 440, 440}) expected.insert(expected.end(), 10, f);
    EXPECT_EQ(soundtest::heard(run), expected);
}

TEST(PlayMusic, SingleNoteStringReturnsAtOnce) {
    long returnedAt = -1;
    runSound([&] {
        // With only one note queued nothing is waiting, so the call returns on tick 0.
        media::playMusic("ML T200 N34");
        returnedAt = ticksNow();
    });
    EXPECT_EQ(returnedAt, 0);
}

TEST(PlayMusic, CaseAndBlanksDoNotMatter) {
    // Case, spaces, tabs and semicolons between commands make no difference to what is queued.
    EXPECT_EQ(queuedBy({"m f m l t 200 l 64 n 14 n 0 n\t14"}), queuedBy({"MFMLT200L64N14N0N14"}));
    EXPECT_EQ(queuedBy({"o 2; a 8 ;c"}), queuedBy({"O2A8C"}));
    EXPECT_EQ(queuedBy({"T200;L64;N14;"}), queuedBy({"T200L64N14"}));
}

TEST(PlayMusic, ArticulationSplitsNotesIntoToneAndGap) {
    // At T200 L4 a full-length note is 180 ticks (ML). MN and MS split it into a shorter tone and
    // a trailing gap, e.g. MS gives 135 + 45 = 180.
    EXPECT_EQ(queuedBy({"MN T200 L4 N34"}), (std::vector<Entry>{{Tone, 440, 157}, {Gap, 0, 22}}));
    EXPECT_EQ(queuedBy({"ML T200 L4 N34"}), (std::vector<Entry>{{Tone, 440, 180}}));
    EXPECT_EQ(queuedBy({"MS T200 L4 N34"}), (std::vector<Entry>{{Tone, 440, 135}, {Gap, 0, 45}}));
    // 7 units at T200 L64: normal 6 and no gap (0 units), staccato 5 + 1.
    EXPECT_EQ(queuedBy({"T200 L64 N34"}), (std::vector<Entry>{{Tone, 440, 9}}));
    EXPECT_EQ(queuedBy({"MS T200 L64 N34"}), (std::vector<Entry>{{Tone, 440, 7}, {Gap, 0, 1}}));
}

TEST(PlayMusic, GapsDoNotCountAsWaitingTones) {
    // Tone, gap, tone, gap: when the first tone has one tick left only the
    // second tone counts as waiting, so the wait ends there.
    long returnedAt = -1;
    runSound([&] {
        media::playMusic("MN T200 L4 N34 N34");
        returnedAt = ticksNow();
    });
    EXPECT_EQ(returnedAt, 157);
}

TEST(PlayMusic, RestsHaveNoGap) {
    // Rests, whether N0 or P, are one silent tone of full length with no gap, even under MN and
    // MS.
    EXPECT_EQ(queuedBy({"MN T200 L4 N0 P4"}), (std::vector<Entry>{{Tone, 0, 180}, {Tone, 0, 180}}));
    EXPECT_EQ(queuedBy({"MS T200 P64"}), (std::vector<Entry>{{Tone, 0, 10}}));
}

TEST(PlayMusic, LengthsTemposAndDots) {
    struct Case {
        const char* music;
        unsigned ticks;
    };
    // At T200 L4 a note is 180 ticks. L6 gives 180 × 4 / 6 = 120, and L2 gives 360. One dot adds
    // half (270) and two dots add three quarters (315). The default T120 L4 gives 300.
    for (const Case c : {Case{"ML N34", 300},  // initial T120 L4: 200 units
                         {"ML L64 N34", 18},
                         {"ML T200 L6 N34", 120},
                         {"ML T200 L2 N34", 360},
                         {"ML T200 A4", 180},
                         {"ML T200 A64", 10},
                         {"ML T200 L4 N34.", 270},
                         {"ML T200 L4 N34..", 315},
                         {"ML T200 P4.", 270},
                         {"ML T200 A4..", 315},
                         {"ML T255 L64 N34", 7},
                         {"ML T32 L1 N34", 4500}}) {
        SCOPED_TRACE(c.music);
        const auto queued = queuedBy({c.music});
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(queued[0].ticks, c.ticks);
    }
}

TEST(PlayMusic, NoteFrequencies) {
    struct Case {
        const char* music;
        int frequency;
    };
    // O2A is 440 Hz and a bare A with no O command is 1760, two octaves up. #, + and - move a note
    // by a semitone, so A# and B- agree. > and < at the ends of the octave range leave the octave
    // unchanged. N300 is read by its low byte, as N44.
    for (const Case c : {Case{"N1", 65}, {"N14", 139}, {"N34", 440}, {"N50", 1109}, {"N84", 7902},
                         {"O2A", 440}, {"O6C", 4186}, {"O0B", 123}, {"A", 1760}, {"O4A#", 1865},
                         {"O4A+", 1865}, {"O4B-", 1865}, {"O4A-", 1661}, {"O4G#", 1661},
                         {"O6>C", 4186}, {"O0<C", 65}, {"O3>A", 1760}, {"N300", 784}}) {
        SCOPED_TRACE(c.music);
        const auto queued = queuedBy({std::string("ML") + c.music});
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(queued[0].frequency, c.frequency);
    }
    // Semitone 9 of octave 2, counting C as 0, is the 440 Hz A.
    EXPECT_EQ(media::music::noteFrequency(9, 2), 440);
}

TEST(PlayMusic, SettingsCarryOverToLaterStrings) {
    // Tempo carries over to the next string but articulation here is the default normal one. That
    // gives 9 ticks, against 10 once ML has been set.
    EXPECT_EQ(queuedBy({"T200", "L64 N14"}), (std::vector<Entry>{{Tone, 139, 9}}));
    EXPECT_EQ(queuedBy({"ML", "T200 L64 N14"}), (std::vector<Entry>{{Tone, 139, 10}}));
    EXPECT_EQ(queuedBy({"O2 ML", "T200 L64 A"}), (std::vector<Entry>{{Tone, 440, 10}}));
    // A number's low byte is what the range checks look at: T300 is T44.
    EXPECT_EQ(queuedBy({"ML T300 L4 N34"}), queuedBy({"ML T44 L4 N34"}));
}

TEST(PlayMusic, BackgroundModeReturnsAtOnce) {
    std::vector<long> returns;
    runSound([&] {
        // MB returns at once with three 180-tick notes queued. After MF the next call waits until
        // those three have played: 3 × 180 = 540.
        media::playMusic("MB ML T200 L4 N34 N34 N34");
        returns.push_back(ticksNow());
        media::playMusic("MF N34");
        returns.push_back(ticksNow());
    });
    EXPECT_EQ(returns, (std::vector<long>{0, 540}));
}

TEST(PlayMusic, LongStringWaitsForRoomAndPlaysEveryNote) {
    // Sixty 10-tick notes exceed the queue's capacity, so playMusic waits for room as it goes. It
    // returns at 590, when only the last note is waiting. A single start shows the speaker never
    // fell idle in between.
    std::string music = "ML T200 L64";
    for (int i = 1; i <= 60; ++i) music += "N" + std::to_string(i);
    long returnedAt = -1;
    const auto run = runSound([&] {
        media::playMusic(music);
        returnedAt = ticksNow();
    });
    ASSERT_EQ(run.queued.size(), 60u);
    EXPECT_EQ(run.starts, 1);
    EXPECT_EQ(returnedAt, 590);
    const auto frequencies = soundtest::heard(run);
    ASSERT_EQ(frequencies.size(), 600u);
    for (int i = 0; i < 60; ++i) EXPECT_EQ(frequencies[10 * i], run.queued[i].frequency);
}

TEST(PlayMusic, InvalidCommandsStopTheProgram) {
    // Numbers out of range or missing, unknown letters and commands, stray dots and semicolons,
    // and sharps or flats on C, E, F and B are all refused the same way.
    for (const char* music : {"N85", "N", "N;", "L0", "L65", "L", "T31", "T", "O7", "O", "O256", "P0",
                              "P65", "P", "Q", "X", "MX", "M", ".", ";", "ML;", "C-", "F-", "E#",
                              "B+", "A0", "A65", "N14 #", "T200 L64 N14 Z"}) {
        SCOPED_TRACE(music);
        const auto run = runSound([&] { media::playMusic(music); });
        EXPECT_EQ(run.end.status, 1);
        EXPECT_EQ(run.end.reason, "fatal: Illegal function call");
    }
}

TEST(PlayMusic, AnErrorCutsTheSoundAlreadyQueued) {
    // Three notes are queued before Q is reached. The fatal error cuts them before any tick
    // sounds, so nothing is heard and at least one stop is recorded.
    const auto run = runSound([] { media::playMusic("ML T200 L64 N14 N14 N14 Q"); });
    EXPECT_EQ(run.queued.size(), 3u);
    EXPECT_TRUE(soundtest::heard(run).empty());
    EXPECT_GE(run.stops, 1);
}

}  // namespace
