/*
 * Writes a video through FFmpeg's libraries. The constructor opens a muxer on the temporary name,
 * starts the video encoder and, when the format names one, the audio encoder, then writes the
 * header; a VideoError on the way removes the temporary file. addPicture converts the changed rows
 * into one reused YUV 4:2:0 frame and encodes it at its grid place, or only notes that place;
 * addSound cuts samples into whole encoder frames. finish flushes, drains, writes the trailer,
 * syncs and renames.
 */
#include "tools/orsim/video_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace orsim {

std::string_view videoUnavailable() { return {}; }

namespace {

// Rows converted together; even, as the colour planes have half as many.
constexpr int BandRows = 8;

// The output is closed first, when avio_open got that far, so a setup failure closes the temporary
// file before it is removed.
struct FormatCloser {
    void operator()(AVFormatContext* format) const {
        if (format->pb != nullptr) avio_closep(&format->pb);
        avformat_free_context(format);
    }
};
struct CodecCloser {
    void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct FrameCloser {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketCloser {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScalerCloser {
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};
using FormatHandle = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecHandle = std::unique_ptr<AVCodecContext, CodecCloser>;
using FrameHandle = std::unique_ptr<AVFrame, FrameCloser>;

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// One encoder and the stream its packets go to.
struct Track {
    CodecHandle codec;
    // Owned by the format context, which frees it.
    AVStream* stream = nullptr;
    FrameHandle frame;
};

// Settings handed to FFmpeg, which takes out those it used.
struct Dictionary {
    explicit Dictionary(std::span<const Setting> settings) {
        for (const auto& [name, value] : settings) av_dict_set(&entries, name, value, 0);
    }
    ~Dictionary() { av_dict_free(&entries); }
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;

    // A setting left over was not understood: a mistake in the table.
    void checkAllTaken(const char* taker) const {
        // An empty key with AV_DICT_IGNORE_SUFFIX matches any entry, so this finds the first
        // setting the taker left.
        if (const AVDictionaryEntry* left = av_dict_get(entries, "", nullptr, AV_DICT_IGNORE_SUFFIX)) {
            throw VideoError(std::string(taker) + " takes no setting " + left->key);
        }
    }

    // After avcodec_open2 or avformat_write_header, this holds only the settings they did not use.
    AVDictionary* entries = nullptr;
};

FrameHandle newFrame() {
    FrameHandle frame(av_frame_alloc());
    if (!frame) throw VideoError("out of memory");
    return frame;
}

}  // namespace

struct VideoFile::Impl {
    std::string path;
    std::string temporary;
    // Points at the caller's VideoFormat, which must outlive the file.
    const VideoFormat* kind = nullptr;
    media::Size size;
    int framesPerSecond = 60;
    FormatHandle format;
    Track video, audio;
    // Converters of a band of BandRows rows, and of the shorter last band.
    std::unique_ptr<SwsContext, ScalerCloser> band, lastBand;
    std::unique_ptr<AVPacket, PacketCloser> packet{av_packet_alloc()};
    // While it is zero, addPicture writes the picture even with no changed rows.
    std::int64_t pictures = 0;  // written
    std::optional<std::int64_t> stillUntil;  // the last place of a picture not written again
    // The time stamp of the next sound frame, counted in samples at the 1/48000 time base.
    std::int64_t samplesSent = 0;
    std::vector<float> pendingSound;  // less than one sound frame
    bool finished = false;

    // A converter is fixed to one height, so full bands and the shorter last band need one each.
    // For example, 718 rows end in a band of 6 at row 712, while 720 rows never use lastBand.
    SwsContext* bandScaler(int height) {
        auto& scaler = height == BandRows ? band : lastBand;
        if (!scaler) {
            scaler.reset(sws_getContext(size.width, height, AV_PIX_FMT_BGRA, size.width, height, AV_PIX_FMT_YUV420P,
                                        SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
            if (!scaler) throw VideoError("cannot convert pictures for \"" + path + "\"");
        }
        return scaler.get();
    }

    // Closes and removes the unfinished file.
    void discard() {
        // The handle is reset first, so FormatCloser closes the file before it is removed.
        format.reset();
        std::remove(temporary.c_str());
    }

    [[noreturn]] void fail(const std::string& what, int code) const {
        throw VideoError(what + " \"" + path + "\": " + errorText(code));
    }
    void check(int code, const std::string& what) const {
        if (code < 0) fail(what, code);
    }

    void configureVideo(AVCodecContext& codec) const {
        codec.time_base = {1, framesPerSecond};
        codec.framerate = {framesPerSecond, 1};
        codec.width = size.width;
        codec.height = size.height;
        codec.pix_fmt = AV_PIX_FMT_YUV420P;
        codec.colorspace = AVCOL_SPC_BT470BG;  // as the converter makes it
        codec.color_range = AVCOL_RANGE_MPEG;
        codec.gop_size = 10 * framesPerSecond;
        codec.bit_rate = 0;  // constant quality
        codec.thread_count = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    }

    static void configureAudio(AVCodecContext& codec, const AVCodec& encoder, long bitRate) {
        // Mono, so the planar and the interleaved layout are the same.
        codec.sample_fmt = AV_SAMPLE_FMT_FLT;
        // Planar float is used only when the encoder lists it first; otherwise the format is
        // packed float.
        if (encoder.sample_fmts != nullptr && encoder.sample_fmts[0] == AV_SAMPLE_FMT_FLTP) {
            codec.sample_fmt = AV_SAMPLE_FMT_FLTP;
        }
        codec.sample_rate = VideoFile::SampleRate;
        av_channel_layout_default(&codec.ch_layout, 1);
        codec.bit_rate = bitRate;
        codec.time_base = {1, VideoFile::SampleRate};
    }

    // Order matters here: the context is configured and flagged for a global header before
    // avcodec_open2, and the stream parameters are copied only after it, so they carry the
    // encoder's extradata and frame size.
    Track openTrack(const char* encoderName, std::span<const Setting> settings,
                    const std::function<void(AVCodecContext&, const AVCodec&)>& configure) {
        const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName);
        if (encoder == nullptr) throw VideoError(std::string("FFmpeg has no ") + encoderName + " encoder");
        Track track;
        track.codec.reset(avcodec_alloc_context3(encoder));
        if (!track.codec) throw VideoError("out of memory");
        configure(*track.codec, *encoder);
        if (format->oformat->flags & AVFMT_GLOBALHEADER) track.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        Dictionary options(settings);
        check(avcodec_open2(track.codec.get(), encoder, &options.entries),
              std::string("cannot start ") + encoderName + " for");
        options.checkAllTaken(encoderName);
        track.stream = avformat_new_stream(format.get(), nullptr);
        if (track.stream == nullptr) throw VideoError("out of memory");
        // This is only a starting value: the muxer may choose its own time base when the header is
        // written, which encode allows for by rescaling each packet.
        track.stream->time_base = track.codec->time_base;
        check(avcodec_parameters_from_context(track.stream->codecpar, track.codec.get()), "cannot set up");
        track.frame = newFrame();
        return track;
    }

    // Sends `frame` (nullptr: the end) and writes every packet that comes out.
    void encode(Track& track, const AVFrame* frame) {
        check(avcodec_send_frame(track.codec.get(), frame), "cannot encode");
        for (;;) {
            // A null frame starts draining. The loop stops at EAGAIN, when the encoder wants more
            // input, or at EOF once it is drained.
            const int got = avcodec_receive_packet(track.codec.get(), packet.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
            check(got, "cannot encode");
            av_packet_rescale_ts(packet.get(), track.codec->time_base, track.stream->time_base);
            packet->stream_index = track.stream->index;
            check(av_interleaved_write_frame(format.get(), packet.get()), "cannot write");
        }
    }

    // Sends whatever the frame holds, which is the last conversion, so a still picture is sent
    // again unchanged.
    void sendPicture(std::int64_t at) {
        AVFrame& frame = *video.frame;
        frame.pts = at;
        encode(video, &frame);
        ++pictures;
    }

    void sendSoundFrame(const float* samples) {
        AVFrame& frame = *audio.frame;
        // The encoder may still hold a reference to the buffer from the last send; this gives a
        // buffer that is free to overwrite.
        check(av_frame_make_writable(&frame), "cannot encode");
        std::copy_n(samples, frame.nb_samples, reinterpret_cast<float*>(frame.data[0]));
        frame.pts = samplesSent;
        samplesSent += frame.nb_samples;
        encode(audio, &frame);
    }
};

VideoFile::VideoFile(std::string path, const VideoFormat& kind, media::Size size, int framesPerSecond)
    : impl_(std::make_unique<Impl>()) {
    Impl& file = *impl_;
    file.path = std::move(path);
    // "run.webm" is written as "run.webm.part" until finish renames it.
    file.temporary = file.path + ".part";
    file.kind = &kind;
    file.size = size;
    file.framesPerSecond = framesPerSecond;
    // The packet is allocated by the member initializer, which reports no failure, so it is
    // checked here.
    if (!file.packet) throw VideoError("out of memory");
    // Failures come back as results and are told in one line of our own;
    // the libraries' own chatter would only clutter the terminal.
    av_log_set_level(AV_LOG_QUIET);

    AVFormatContext* format = nullptr;
    // The muxer is named by kind.muxer, since the .part ending says nothing about the format.
    file.check(avformat_alloc_output_context2(&format, nullptr, kind.muxer, file.temporary.c_str()), "cannot write");
    file.format.reset(format);
    // A failure up to here leaves no file to remove, so these steps stand before the try.
    file.check(avio_open(&format->pb, file.temporary.c_str(), AVIO_FLAG_WRITE), "cannot write");

    // From here on a failure takes the temporary file away with it.
    try {
        file.video = file.openTrack(kind.videoEncoder, kind.videoSettings,
                                    [&file](AVCodecContext& codec, const AVCodec&) { file.configureVideo(codec); });
        // The picture buffer is allocated once and reused; addPicture overwrites only the changed
        // bands.
        AVFrame& picture = *file.video.frame;
        picture.format = AV_PIX_FMT_YUV420P;
        picture.width = size.width;
        picture.height = size.height;
        file.check(av_frame_get_buffer(&picture, 0), "cannot encode");

        if (kind.audioEncoder != nullptr) {
            file.audio = file.openTrack(kind.audioEncoder, {}, [&kind](AVCodecContext& codec, const AVCodec& encoder) {
                Impl::configureAudio(codec, encoder, kind.audioBitRate);
            });
            AVFrame& sound = *file.audio.frame;
            sound.format = file.audio.codec->sample_fmt;
            sound.sample_rate = SampleRate;
            // Each sound frame holds exactly the encoder's frame size, and addSound cuts samples
            // to fit it.
            sound.nb_samples = file.audio.codec->frame_size;
            file.check(av_channel_layout_copy(&sound.ch_layout, &file.audio.codec->ch_layout), "cannot encode");
            file.check(av_frame_get_buffer(&sound, 0), "cannot encode");
        }

        Dictionary options(kind.muxerSettings);
        // Written after every stream exists; any muxer setting left unused then throws.
        file.check(avformat_write_header(format, &options.entries), "cannot write");
        options.checkAllTaken(kind.muxer);
    } catch (const VideoError&) {
        file.discard();
        throw;
    }
}

// finished is set last in finish(), so a finish that threw part way also removes the temporary
// file.
VideoFile::~VideoFile() {
    if (!impl_->finished) impl_->discard();
}

void VideoFile::addPicture(std::int64_t at, std::span<const media::Argb> pixels,
                           std::span<const media::RowRange> changed) {
    Impl& file = *impl_;
    // When nothing changed, only the place is noted, and finish or the next written picture
    // decides how long this one lasts.
    if (changed.empty() && file.pictures > 0 && !file.kind->repeatsStillPictures) {
        file.stillUntil = at;  // the picture in the frame lasts on
        return;
    }
    file.stillUntil.reset();
    AVFrame& frame = *file.video.frame;
    file.check(av_frame_make_writable(&frame), "cannot encode");
    // Converted in bands of a few rows, and only the bands that changed.
    int converted = 0;  // rows above this are done
    for (const media::RowRange& rows : changed) {
        // Each band starts on a multiple of BandRows, but never before converted, so a band shared
        // by two ranges is converted once. For example, ranges [3,5) and [6,20) give band 0, then
        // bands 8 and 16, leaving converted at 24.
        for (int band = std::max(converted, rows.first / BandRows * BandRows); band < rows.end; band += BandRows) {
            const int height = std::min(BandRows, file.size.height - band);
            SwsContext* scaler = file.bandScaler(height);
            const auto* source = reinterpret_cast<const std::uint8_t*>(pixels.data() + band * file.size.width);
            const int pitch = file.size.width * 4;
            std::uint8_t* planes[3];
            for (int plane = 0; plane < 3; ++plane) {
                // The colour planes have half the rows, so their band starts at band/2; band is a
                // multiple of 8, so this is exact.
                const int planeRow = plane == 0 ? band : band / 2;
                planes[plane] = frame.data[plane] + planeRow * frame.linesize[plane];
            }
            // Each converter sees a picture exactly `height` rows tall, so the slice starts at 0
            // and the pointers already point at the band.
            sws_scale(scaler, &source, &pitch, 0, height, planes, frame.linesize);
            converted = band + BandRows;
        }
    }
    file.sendPicture(at);
}

void VideoFile::addSound(std::span<const float> samples) {
    Impl& file = *impl_;
    // With no sound track, the samples are dropped.
    if (!file.audio.codec) return;
    const auto frameSize = static_cast<std::size_t>(file.audio.frame->nb_samples);
    file.pendingSound.insert(file.pendingSound.end(), samples.begin(), samples.end());
    std::size_t sent = 0;
    // For example, with frames of 1024 samples, 200 held and 2000 added, two frames go out and 152
    // samples stay held.
    for (; file.pendingSound.size() - sent >= frameSize; sent += frameSize) file.sendSoundFrame(&file.pendingSound[sent]);
    file.pendingSound.erase(file.pendingSound.begin(), file.pendingSound.begin() + static_cast<std::ptrdiff_t>(sent));
}

void VideoFile::finish() {
    Impl& file = *impl_;
    if (file.stillUntil) file.sendPicture(*file.stillUntil);
    if (!file.pendingSound.empty()) {
        // The last sound frame is filled up with silence.
        file.pendingSound.resize(static_cast<std::size_t>(file.audio.frame->nb_samples), 0.0f);
        file.sendSoundFrame(file.pendingSound.data());
        file.pendingSound.clear();
    }
    // Draining both encoders before the trailer writes out the packets they held back.
    file.encode(file.video, nullptr);
    if (file.audio.codec) file.encode(file.audio, nullptr);
    file.check(av_write_trailer(file.format.get()), "cannot write");
    AVIOContext* output = file.format->pb;
    // Write errors are recorded on the context, so it is flushed and its error read before
    // closing.
    avio_flush(output);
    file.check(output->error, "cannot write");
    file.check(avio_closep(&file.format->pb), "cannot write");
    // The data reaches the disk before the file takes its name.
    const int written = open(file.temporary.c_str(), O_RDONLY | O_CLOEXEC);
    // avio gives no descriptor, so the file is opened again by name to fsync it.
    const bool synced = written >= 0 && fsync(written) == 0;
    if (written >= 0) close(written);
    if (!synced) file.fail("cannot write", AVERROR(errno));
    // On POSIX, rename replaces a file already under the final name in one step.
    if (std::rename(file.temporary.c_str(), file.path.c_str()) != 0) file.fail("cannot write", AVERROR(errno));
    file.finished = true;
}

}  // namespace orsim
