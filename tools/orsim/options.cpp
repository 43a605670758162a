/*
 * Turns orsim's argument list into Options, refusing anything it cannot run with a UsageError
 * whose message names the flag. parseArguments walks the list once: --help and --no-submit set
 * booleans, each other known flag takes the next argument, and every valued flag may appear only
 * once. After the walk it checks flags that depend on one another: --data is required, a video
 * path needs a known ending, --video-size and --video-rest-limit need --video, and checkLive ties
 * the live settings together. With --help, the --data and live checks are skipped.
 */
#include "tools/orsim/options.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "media/live/live_sender.h"
#include "tools/orsim/video_format.h"

namespace orsim {

namespace {

// from_chars must consume the whole text. "12" gives 12, while "12x", "+5", "-3", "" and "0" are
// refused, and a count past the uint64 range fails with an error rather than wrapping.
std::uint64_t parsePollCount(const std::string& text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value == 0) {
        throw UsageError("--until-poll needs a whole number from 1, got \"" + text + "\"");
    }
    return value;
}

double parseSeconds(const std::string& name, const std::string& text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars accepts "inf" and "nan", which isfinite then rejects. "1e3" passes as 1000
    // seconds, and negatives are refused.
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value) || value < 0) {
        throw UsageError(name + " needs a number of seconds from 0, got \"" + text + "\"");
    }
    return value;
}

// "WxH", both whole numbers from 1.
media::Size parseSize(const std::string& text) {
    media::Size size;
    const char* const last = text.data() + text.size();
    // The width is read up to the first non-digit, which must be a lowercase 'x'. For "960x720", x
    // points at the 'x' and the height is read from "720". "960X720" and "960x" are refused.
    const auto [x, widthError] = std::from_chars(text.data(), last, size.width);
    bool ok = widthError == std::errc{} && x != last && *x == 'x';
    if (ok) {
        const auto [end, heightError] = std::from_chars(x + 1, last, size.height);
        // The height must reach the end of the text, and both sides must be above 0. That check
        // also catches a signed width such as "-5x4" that from_chars accepted.
        ok = heightError == std::errc{} && end == last && size.width > 0 && size.height > 0;
    }
    if (!ok) throw UsageError("--video-size needs WIDTHxHEIGHT, got \"" + text + "\"");
    return size;
}

// A live run's settings hang together and name a board and a name the
// board takes.
void checkLive(const Options& options, bool speedSeen) {
    if (options.live.empty()) {
        // --no-submit shows only as submit being false. --speed needs speedSeen, because "--speed
        // max" leaves liveRealTime at its default.
        if (!options.name.empty() || speedSeen || !options.submit) {
            throw UsageError("--name, --speed and --no-submit go with --live");
        }
        return;
    }
    // Availability is checked first, so a build without live support names that rather than a
    // missing --keys or --name.
    if (const std::string_view why = media::live::liveUnavailable(); !why.empty()) throw UsageError(std::string(why));
    if (options.keysFile.empty()) throw UsageError("--live needs --keys FILE");
    if (options.name.empty()) throw UsageError("--live needs --name NAME");
    // The board address and the name are judged by the live sender, and its fault text is passed
    // on after the flag's name.
    if (const std::string fault = media::live::boardAddressFault(options.live); !fault.empty()) {
        throw UsageError("--live: " + fault);
    }
    if (const std::string fault = media::live::nameFault(options.name); !fault.empty()) {
        throw UsageError("--name: " + fault);
    }
}

}  // namespace

Options parseArguments(const std::vector<std::string>& arguments) {
    Options options;
    bool untilPollSeen = false;
    bool untilTimeSeen = false;
    // The two seen-flags for the limits are needed because optional values could equally be set
    // directly. speedSeen is the only way to tell "--speed max" from no --speed at all.
    bool speedSeen = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        // --help does not end the walk: later arguments are still parsed and can still throw.
        if (name == "--help" || name == "-h") {
            options.help = true;
            continue;
        }
        if (name == "--no-submit") {
            options.submit = false;
            continue;
        }
        struct Text {
            std::string_view name;
            std::string* target;
        };
        // Each text flag writes one string, and an empty string means "not given". That is how
        // repeats are caught below.
        const Text texts[] = {{"--data", &options.dataDir},         {"--keys", &options.keysFile},
                              {"--dump-screen", &options.dumpScreen}, {"--dump-png", &options.dumpPng},
                              {"--sound-log", &options.soundLog},     {"--audio", &options.audio},
                              {"--trace", &options.trace},           {"--record", &options.record},
                              {"--video", &options.video},           {"--live", &options.live},
                              {"--name", &options.name}};
        bool known = name == "--until-poll" || name == "--until-time" || name == "--video-size" ||
                     name == "--video-rest-limit" || name == "--speed";
        for (const Text& text : texts) known = known || text.name == name;
        // Unknown flags are caught before any value is taken, so a typo is reported as unknown
        // rather than as missing a value.
        if (!known) throw UsageError("unknown argument \"" + name + "\"");
        if (i + 1 == arguments.size()) throw UsageError(name + " needs a value");
        // ++i consumes the value whatever it looks like. In "--keys --data", "--data" becomes the
        // key file's name.
        const std::string& value = arguments[++i];

        if (name == "--until-poll") {
            if (untilPollSeen) throw UsageError("--until-poll given twice");
            untilPollSeen = true;
            options.untilPoll = parsePollCount(value);
            continue;
        }
        if (name == "--until-time") {
            if (untilTimeSeen) throw UsageError("--until-time given twice");
            untilTimeSeen = true;
            options.untilTime = parseSeconds(name, value);
            continue;
        }
        if (name == "--speed") {
            if (speedSeen) throw UsageError("--speed given twice");
            // Only the exact texts "1" and "max" are accepted; "1" means real time.
            if (value != "1" && value != "max") throw UsageError("--speed is 1 or max, got \"" + value + "\"");
            speedSeen = true;
            options.liveRealTime = value == "1";
            continue;
        }
        if (name == "--video-rest-limit") {
            // The optional itself serves as the seen-flag here and for --video-size.
            if (options.videoRestLimit) throw UsageError("--video-rest-limit given twice");
            options.videoRestLimit = parseSeconds(name, value);
            continue;
        }
        if (name == "--video-size") {
            if (options.videoSize) throw UsageError("--video-size given twice");
            options.videoSize = parseSize(value);
            continue;
        }
        // `known` guarantees exactly one entry matches, so exactly one target is written.
        for (const Text& text : texts) {
            if (text.name != name) continue;
            if (!text.target->empty()) throw UsageError(name + " given twice");
            // Refusing empty values keeps "empty means not given" true, which the repeat check
            // just above depends on.
            if (value.empty()) throw UsageError(name + " needs a non-empty value");
            *text.target = value;
        }
    }
    // --data is required except with --help, so "orsim --help" works on its own.
    if (!options.help && options.dataDir.empty()) throw UsageError("--data DIR is required");
    // The ending is checked here so that main can dereference videoFormatFor's result without a
    // test.
    if (!options.video.empty() && videoFormatFor(options.video) == nullptr) {
        throw UsageError("--video needs " + std::string(videoEndings()) + ", got \"" + options.video + "\"");
    }
    if (options.videoSize && options.video.empty()) throw UsageError("--video-size needs --video");
    if (options.videoRestLimit && options.video.empty()) throw UsageError("--video-rest-limit needs --video");
    // checkLive runs only after the whole list is read, since --live, --keys and --name may come
    // in any order.
    if (!options.help) checkLive(options, speedSeen);
    return options;
}

const char* usageText() {
    return R"(Usage: orsim --data DIR [--keys FILE] [--until-poll N] [--until-time SECONDS]
             [--dump-screen FILE] [--dump-png FILE] [--sound-log FILE]
             [--audio FILE.wav] [--trace FILE] [--record FILE]
             [--video FILE.webm|FILE.mp4 [--video-size WxH]
                                         [--video-rest-limit SECONDS]]
             [--live URL --name NAME [--speed 1|max] [--no-submit]]

Runs the game's own program code without window or audio device, in virtual
time only, and prints one line when the run stops.

  --data DIR          run in DIR as the current directory (bank files and
                      orscore.hi are read and written there)
  --keys FILE         key script, one event a line, '#' starts a comment:
                        poll N KEY      KEY enters the keyboard buffer just
                                        before the N-th pollKey of the run
                                        (counted from 1, every caller included)
                        at SECONDS KEY  KEY enters when the virtual clock
                                        reaches SECONDS
                      events for the same moment enter in file order.
                      A recording made by oranger --record is such a
                      script: the run starts from the orscore.hi its header
                      holds (saves still go to DIR) and stops where the
                      recorded run stopped; a recording of another version
                      is refused.
                      KEY: left right up down (codes 0,75 0,77 0,72 0,80),
                           space esc enter (32, 27, 13),
                           char:X (the character X; a UTF-8 letter such as
                                   ä ö ü Ü becomes its code page 437 byte),
                           code:A (one character of code A),
                           code:A,B (two characters)
  --until-poll N      stop when pollKey is about to be called for the N-th time
  --until-time S      stop when the virtual clock reaches S seconds
                      (without either, the run goes on until the program ends;
                      a run still going after 24 virtual hours is stopped)
  --dump-screen FILE  at the stop, the graphics screen as 64000 bytes of
                      colour indices, row by row
  --dump-png FILE     at the stop, the screen as a PNG: the graphics screen
                      through the current palette at 320x200, or the 80x25
                      text screen with 8x16 glyphs at 640x400 when it is shown
  --sound-log FILE    one line per queued sound entry, tab-separated:
                      kind (tone, silent or gap), frequency in Hz, length in
                      sound ticks
  --audio FILE.wav    the speaker output as a 48000 Hz mono WAV file
  --trace FILE        one JSON object per line for each notable event, with
                      the virtual time: {"time":S,"type":"T","field":N,...}
  --record FILE       record the keys that enter the keyboard buffer, each
                      at the poll before which it arrived, with the starting
                      orscore.hi, as oranger --record does
  --video FILE.webm   the run as a video: pictures at 60 a second of
  --video FILE.mp4    virtual time, scaled as the window scales them, each
                      written only when it changed, with the speaker's
                      sound; VP9 and Opus in a .webm file, H.264 and AAC in
                      a .mp4 file (for phones and sharing sites). On a
                      terminal a progress bar shows the virtual time done
                      and left. The file takes its name only when it is
                      complete.
  --video-size WxH    the video's size (default 960x720): 4:3, or a whole
                      multiple of 320x200 such as 1280x800; both even
  --video-rest-limit SECONDS
                      a recording's rests (how long the player stayed on a
                      screen that waits for a key) show in the video as a
                      still picture of their length, but at most this long
                      (default 3)
  --live URL          stream the run of --keys to the board at URL as a live
                      run, which anyone can watch on the board's page: the
                      run is computed first, then its recording is sent.
                      The live run's id and where to watch it go to
                      standard output when it starts ("live run 7: watch at
                      URL/play/?live=7"), and its place on the board when
                      it ends ("live run ended: rank 3 ...")
  --name NAME         the player's name on the board (1 to 24 characters)
  --speed 1           send each line when the run reached its poll in the
                      time of play, rests included, as the player played it
  --speed max         send the whole run as fast as the board takes it
                      (the default)
  --no-submit         the live run stays off the board's ranking
  --help              this text

At the end one line goes to standard output, after anything the program
itself writes there:
  polls=N time=S score=N highScore=N lives=N waveId=N waveTick=N shipX=N
  alienX=N alienY=N stop=REASON
REASON is poll, time, farewell, "fatal: MESSAGE", runaway (24 virtual hours
passed) or returned (the program returned); it is the last field and may
hold blanks. Exit status: 0 for every stop, 1 when an output file cannot be
written at the end or a live run could not be started, was refused or
stopped before its end, 2 for bad arguments.
)";
}

}  // namespace orsim
