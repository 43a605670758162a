// The browser: the program on the page's thread, and the functions the page
// calls while it sleeps: one picture per display refresh, keys, pad buttons,
// pause, and the speaker's samples once the player has allowed sound; or,
// on a page that renders a recording into a video, its progress.
#include "media/web/browser.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "media/input/input.h"
#include "media/input/key_recording.h"
#include "media/input/keys.h"
#include "media/input/pad.h"
#include "media/input/replay.h"
#include "media/platform.h"
#include "media/screen/changed_rows.h"
#include "media/screen/compose.h"
#include "media/screen/display.h"
#include "media/time/replay_speed.h"
#include "media/web/live_replay.h"
#include "media/web/render_platform.h"
#include "media/web/speaker.h"
#include "media/web/web_platform.h"

namespace media {

namespace {

using Clock = std::chrono::steady_clock;

constexpr double FramePeriod = 1.0 / 60;

// The picture handed to the page: its size, the rows that changed since the
// page last drew it (from `top` to before `bottom`), and RGBA bytes row by
// row, large enough for the text screen (only the changed rows are new).
struct PagePicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t top = 0;
    std::int32_t bottom = 0;
    std::uint32_t pixels[TextPictureSize.width * TextPictureSize.height] = {};
};

// The samples handed to the page: their count, then the samples.
struct PageSound {
    static constexpr std::size_t MaxSamples = 8192;
    std::int32_t count = 0;
    float samples[MaxSamples] = {};
};

// Everything the page's calls reach; made once and kept for the page's life.
struct Browser {
    web::Speaker speaker{[this] {
        if (platform) platform->soundTicked();
    }};
    // From the program's start on: the platform of play and replays, or the
    // one that renders the recording to be watched into a video of
    // `videoSize`.
    std::optional<web::WebPlatform> platform;
    std::optional<web::RenderPlatform> render;
    std::optional<Size> videoSize;
    double videoRestLimit = 0;
    int status = -1;
    DisplaySnapshot snapshot;
    std::uint64_t shownChanges = ~std::uint64_t{0};
    bool persisted = false;
    Argb argb[TextPictureSize.width * TextPictureSize.height] = {};
    ChangedRows changed;
    PagePicture picture;
    PageSound sound;
    // Every game on the page is recorded, for the Save recording button,
    // unless the page shows a recorded one: the recording it was handed, the
    // one read from it to be watched, and the replay once it runs.
    std::optional<MemoryRecording> recording;
    std::string handed;
    std::optional<Recording> toWatch;
    std::optional<Replay> replay;
    // A run watched while it is played: the player's polls known when it
    // was read, then the replay that follows it.
    std::optional<std::uint64_t> livePolls;
    std::optional<web::LiveReplay> live;
    // The polls made before the page's recording began.
    std::uint64_t firstPoll = 0;
    std::string readingError;
    // Key names and typed text from the page, as C strings.
    char text[64] = {};
};

Browser& browser() {
    static Browser* const instance = new Browser;
    return *instance;
}

// ImageData wants the bytes R, G, B, A: on this little-endian machine the
// word 0xAABBGGRR.
std::uint32_t rgbaWord(Argb argb) {
    return (argb & 0xFF00FF00u) | (argb >> 16 & 0xFFu) | (argb & 0xFFu) << 16;
}

void typed(std::string_view key) {
    Browser& b = browser();
    if (!b.platform) return;
    // During a replay the player's keys stay out of the game; the speed
    // keys set its speed.
    if (b.live) return;
    if (b.replay) {
        if (const std::optional<double> speed = replaySpeedForKey(key)) b.platform->setSpeed(*speed);
        return;
    }
    pushKey(key);
    b.platform->keyPressed();
}

}  // namespace

int runBrowser(void (*program)()) {
    Browser& b = browser();
    if (b.toWatch && b.videoSize) {
        b.replay.emplace(*b.toWatch);
        b.render.emplace(*b.replay, *b.toWatch->endPolls, *b.videoSize, b.videoRestLimit);
        const ProgramEnd end = runProgramHere(*b.render, program);
        b.render->finish();
        b.status = end.status;
        return b.status;
    }
    b.platform.emplace(b.speaker, Clock::now(), FramePeriod);
    if (b.toWatch && b.livePolls) {
        b.live.emplace(*b.toWatch, *b.livePolls);
        b.platform->setPollRelease([&b](std::uint64_t n) { return b.live->releaseAt(n); });
        b.platform->setBeforePoll([&b](std::uint64_t n) {
            b.live->beforePoll(n);
            if (const std::optional<double> speed = b.live->speedAt(n, Clock::now())) b.platform->setSpeed(*speed);
        });
    } else if (b.toWatch) {
        b.replay.emplace(*b.toWatch);
        b.platform->setBeforePoll([&b](std::uint64_t n) { b.replay->beforePoll(n); });
        b.platform->setRecordedRests([&b](std::uint64_t n) { return b.replay->restBefore(n); });
    } else {
        b.firstPoll = keyPollsMade();
        b.recording.emplace(ORANGER_VERSION);
    }
    const ProgramEnd end = runProgramHere(*b.platform, program);
    if (b.recording) b.recording->finish(end.reason);
    b.status = end.status;
    return b.status;
}

}  // namespace media

using namespace media;

extern "C" {

// The picture when rows of it have changed since the last call (the display
// has changed, or lost the drawings kept for one frame), otherwise null: the
// width, height, first changed row and the row after the last changed one as
// 32-bit words, then the RGBA pixels.
EMSCRIPTEN_KEEPALIVE const void* oranger_frame() {
    Browser& b = browser();
    if (displayChanges() == b.shownChanges && !b.persisted) return nullptr;
    takeSnapshot(b.snapshot);
    b.shownChanges = b.snapshot.changes;
    const Size size = pictureSize(b.snapshot.mode);
    const auto count = static_cast<std::size_t>(size.width * size.height);
    b.persisted = composePicture(b.snapshot, std::span<Argb>(b.argb, count));
    b.changed.take(std::span<const Argb>(b.argb, count), size);
    // One band from the first changed row to the last: the page draws it in
    // one go.
    const std::vector<RowRange> runs = b.changed.runs(size.height);
    b.changed.clear();
    if (runs.empty()) return nullptr;
    const RowRange rows{runs.front().first, runs.back().end};
    for (auto i = static_cast<std::size_t>(rows.first * size.width); i < static_cast<std::size_t>(rows.end * size.width); ++i)
        b.picture.pixels[i] = rgbaWord(b.argb[i]);
    b.picture.width = size.width;
    b.picture.height = size.height;
    b.picture.top = rows.first;
    b.picture.bottom = rows.end;
    return &b.picture;
}

// Whether the display has changed since the picture last handed out.
EMSCRIPTEN_KEEPALIVE int oranger_changed_since_shown() { return displayChanges() != browser().shownChanges ? 1 : 0; }

// -1 while the program runs, then its exit status.
EMSCRIPTEN_KEEPALIVE int oranger_status() { return browser().status; }

// Where the page puts the text it passes to the calls below.
EMSCRIPTEN_KEEPALIVE char* oranger_text_buffer() { return browser().text; }
EMSCRIPTEN_KEEPALIVE int oranger_text_buffer_size() { return static_cast<int>(sizeof browser().text); }

// A key went down, by its code name; gives what it meant (KeyAction::Kind:
// 0 nothing, 1 a key for the game, 2 the fullscreen toggle, 3 pause, 4 volume
// up, 5 volume down, 6 mute, 7 screenshot).
EMSCRIPTEN_KEEPALIVE int oranger_key_down(const char* code, int alt, int ctrl, int numLock) {
    const KeyAction action = keyDownAction(code, {.alt = alt != 0, .ctrl = ctrl != 0, .numLock = numLock != 0});
    if (action.kind == KeyAction::Kind::Key) typed(action.value);
    return static_cast<int>(action.kind);
}

// Typed text, UTF-8.
EMSCRIPTEN_KEEPALIVE void oranger_typed(const char* utf8) {
    for (const std::string& key : textInputKeys(utf8)) typed(key);
}

// A pad button went down (PadButton by number); gives what it meant
// (PadAction::Kind), plus 16 when it repeats while held.
EMSCRIPTEN_KEEPALIVE int oranger_pad_button(int button) {
    if (button < 0 || button > static_cast<int>(PadButton::DpadRight)) return 0;
    const PadAction action = padButtonAction(static_cast<PadButton>(button));
    if (action.kind == PadAction::Kind::Key) typed(action.key);
    return static_cast<int>(action.kind) | (action.repeats ? 16 : 0);
}

EMSCRIPTEN_KEEPALIVE void oranger_set_paused(int paused) {
    if (browser().platform) browser().platform->setPaused(paused != 0);
}

EMSCRIPTEN_KEEPALIVE void oranger_start_speaker(int sampleRate) { browser().speaker.start(sampleRate); }

// The speaker's next samples, rendered until they lie `lead` samples ahead
// of sample number `heard`: their count as a 32-bit word, then the samples as
// 32-bit floats. Called again while the count is the most one call gives.
EMSCRIPTEN_KEEPALIVE const void* oranger_render_sound(double heard, double lead) {
    Browser& b = browser();
    b.sound.count = static_cast<std::int32_t>(b.speaker.renderAhead(heard, lead, b.sound.samples));
    return &b.sound;
}

// The recording of the game so far (with its end line once it has ended):
// its text, and its length in bytes.
EMSCRIPTEN_KEEPALIVE const char* oranger_recording() {
    const auto& recording = browser().recording;
    return recording ? recording->text().c_str() : "";
}
EMSCRIPTEN_KEEPALIVE int oranger_recording_size() {
    const auto& recording = browser().recording;
    return recording ? static_cast<int>(recording->text().size()) : 0;
}

// Room for a recording of `size` bytes that the page hands over, for
// oranger_read_recording.
EMSCRIPTEN_KEEPALIVE char* oranger_recording_room(int size) {
    std::string& handed = browser().handed;
    handed.assign(static_cast<std::size_t>(std::max(size, 0)), '\0');
    return handed.data();
}

// Reads the recording handed over, to be watched when the program starts
// (a page restarts for it when its program runs). Gives an empty text when
// it can be watched, otherwise "line N: FAULT".
EMSCRIPTEN_KEEPALIVE const char* oranger_read_recording() {
    Browser& b = browser();
    b.toWatch.reset();
    b.livePolls.reset();
    // A replay starts from the header's high score, never the player's.
    if (const auto fault = notARecording(b.handed)) {
        b.readingError = *fault;
        return b.readingError.c_str();
    }
    ReplayReading reading = readReplay(b.handed, ORANGER_VERSION);
    b.readingError = reading.error;
    b.toWatch = std::move(reading.recording);
    return b.readingError.c_str();
}

// The polls the game has made since its recording began.
EMSCRIPTEN_KEEPALIVE double oranger_polls_made() {
    const Browser& b = browser();
    return b.recording ? static_cast<double>(keyPollsMade() - b.firstPoll) : 0.0;
}

// Asks the program, when it starts, to watch the recording read last as a
// run being played, whose player's game has made `polls` polls by now.
// Gives an empty text, or why it cannot.
EMSCRIPTEN_KEEPALIVE const char* oranger_watch_live(double polls) {
    Browser& b = browser();
    if (!b.toWatch) return "no recording has been read";
    b.livePolls = static_cast<std::uint64_t>(polls);
    return "";
}

// More lines of the run watched live, handed over in the recording's room,
// and the player's polls by now. Gives an empty text, or why they cannot be
// replayed.
EMSCRIPTEN_KEEPALIVE const char* oranger_live_lines(double polls) {
    Browser& b = browser();
    if (!b.live) return "no run is watched live";
    const std::optional<std::string> fault = b.live->add(b.handed, static_cast<std::uint64_t>(polls), Clock::now());
    b.platform->releaseChanged();
    b.readingError = fault.value_or("");
    return b.readingError.c_str();
}

// Whether the run watched live has been replayed as far as it is known.
EMSCRIPTEN_KEEPALIVE int oranger_live_caught_up() { return browser().live && browser().live->caughtUp() ? 1 : 0; }

// The game so far, ended where it stands, as the page leaves it for a video
// of it: the recording's text with its end line.
EMSCRIPTEN_KEEPALIVE const char* oranger_end_recording() {
    auto& recording = browser().recording;
    if (!recording) return "";
    recording->finish("closed");
    return recording->text().c_str();
}

// Asks the program, when it starts, to render the recording read last into
// a video of `width` x `height` pixels instead of playing it, each rest of
// the player at most `restLimit` seconds long. Gives an empty text, or why
// that recording cannot be rendered.
EMSCRIPTEN_KEEPALIVE const char* oranger_render_video(int width, int height, double restLimit) {
    Browser& b = browser();
    if (!b.toWatch) return "no recording has been read";
    // A run cut off without its end line would replay for ever.
    if (!b.toWatch->endPolls) return "it has no end line, so its video would never end";
    b.videoSize = Size{width, height};
    b.videoRestLimit = restLimit;
    return "";
}

// The share of the recording rendered so far, 0..1.
EMSCRIPTEN_KEEPALIVE double oranger_video_done() { return browser().render ? browser().render->done() : 0.0; }
// The video's length so far in places of its 60 a second: at the end, the
// place where its last picture ends.
EMSCRIPTEN_KEEPALIVE double oranger_video_places() { return browser().render ? browser().render->places() : 0.0; }

// The replay's speed (infinity: as fast as it can go), and a new one.
EMSCRIPTEN_KEEPALIVE double oranger_replay_speed() { return browser().platform ? browser().platform->speed() : 1.0; }
EMSCRIPTEN_KEEPALIVE void oranger_set_replay_speed(double speed) {
    Browser& b = browser();
    if (b.replay && speed > 0) b.platform->setSpeed(speed);
}

EMSCRIPTEN_KEEPALIVE int oranger_most_samples() { return static_cast<int>(PageSound::MaxSamples); }

}  // extern "C"
