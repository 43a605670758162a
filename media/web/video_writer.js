// A WebM file made in the browser: the pictures through its VideoEncoder,
// the sound through its AudioEncoder, both put into the file in memory by
// mediabunny's WebM muxer. A picture lasts until the next one: a still
// stretch is written once.
import {
  BufferTarget, EncodedAudioPacketSource, EncodedPacket, EncodedVideoPacketSource, Output, WebMOutputFormat,
} from 'mediabunny';

const PlacesPerSecond = 60;
const SampleRate = 48000;
// A key frame at least this often, for players that seek.
const KeyFrameSeconds = 2;
// The sound goes to its encoder in blocks of this many samples.
const SoundBlock = 4800;
// Pictures the video encoder may hold before the program waits for it.
const MostQueuedPictures = 4;

export class WebmWriter {
  // `settings`: the video's { width, height, video: { codec, muxerCodec,
  // bitrate }, audio: { codec, muxerCodec, bitrate } }. `failed(error)` is
  // called on the first failure of an encoder or the muxer.
  constructor(settings, failed) {
    this.settings = settings;
    this.failed = failed;
    this.output = new Output({ format: new WebMOutputFormat(), target: new BufferTarget() });
    this.videoTrack = new EncodedVideoPacketSource(settings.video.muxerCodec);
    this.audioTrack = new EncodedAudioPacketSource(settings.audio.muxerCodec);
    this.output.addVideoTrack(this.videoTrack);
    this.output.addAudioTrack(this.audioTrack);
    // Packets reach the muxer one after the other, in the encoders' order.
    this.writing = Promise.resolve();
    // The last picture's packet waits for the next one, whose time ends it.
    this.heldPicture = null;
    this.lastKeyPlace = -Infinity;
    this.soundBlock = new Float32Array(SoundBlock);
    this.soundFill = 0;
    this.samplesSent = 0;
    this.keepPicture = false;
    this.keptPicture = null;
    this.wake = () => {};
  }

  static videoConfig(settings) {
    const { width, height, video } = settings;
    return { codec: video.codec, width, height, bitrate: video.bitrate, framerate: PlacesPerSecond, latencyMode: 'realtime' };
  }

  static audioConfig(settings) {
    const { audio } = settings;
    return { codec: audio.codec, sampleRate: SampleRate, numberOfChannels: 1, bitrate: audio.bitrate };
  }

  // Starts the file and the encoders; `wake()` is called when the video
  // encoder has taken pictures from its queue.
  async start(wake) {
    this.wake = wake;
    await this.output.start();
    this.videoEncoder = new VideoEncoder({
      output: (chunk, meta) => this.pictureEncoded(chunk, meta),
      error: (error) => this.fail(error),
    });
    this.videoEncoder.addEventListener('dequeue', () => this.wake());
    this.videoEncoder.configure(WebmWriter.videoConfig(this.settings));
    this.audioEncoder = new AudioEncoder({
      output: (chunk, meta) => this.write(this.audioTrack, EncodedPacket.fromEncodedChunk(chunk), meta),
      error: (error) => this.fail(error),
    });
    this.audioEncoder.configure(WebmWriter.audioConfig(this.settings));
  }

  fail(error) {
    if (this.failure) return;
    this.failure = error;
    this.failed(error);
  }

  write(track, packet, meta) {
    this.writing = this.writing.then(() => track.add(packet, meta)).catch((error) => this.fail(error));
  }

  pictureEncoded(chunk, meta) {
    const packet = EncodedPacket.fromEncodedChunk(chunk);
    this.release(packet.timestamp);
    this.heldPicture = { packet, meta };
  }

  // The held picture's packet, lasting until `end` seconds, to the muxer.
  release(end) {
    if (!this.heldPicture) return;
    const { packet, meta } = this.heldPicture;
    this.heldPicture = null;
    this.write(this.videoTrack, packet.clone({ duration: end - packet.timestamp }), meta);
  }

  static microseconds(place) {
    return Math.round((place * 1e6) / PlacesPerSecond);
  }

  // A new picture at place `place` of the video's 60 a second: `width` x
  // `height` pixels B, G, R and one unused byte each at `pointer` in the
  // program's memory.
  picture(place, pointer, width, height) {
    if (this.failure) return;
    const frame = new VideoFrame(new Uint8Array(Module.HEAPU8.buffer, pointer, width * height * 4), {
      format: 'BGRX', codedWidth: width, codedHeight: height, timestamp: WebmWriter.microseconds(place),
    });
    const keyFrame = place - this.lastKeyPlace >= KeyFrameSeconds * PlacesPerSecond;
    if (keyFrame) this.lastKeyPlace = place;
    this.videoEncoder.encode(frame, { keyFrame });
    if (this.keepPicture) {
      this.keepPicture = false;
      this.keptPicture = frame;
    } else {
      frame.close();
    }
  }

  // The latest picture (a VideoFrame, to be closed by the caller) since the
  // last call, or null; the next one is kept for the next call.
  takePicture() {
    const frame = this.keptPicture;
    this.keptPicture = null;
    this.keepPicture = true;
    return frame;
  }

  // The next `count` samples of the sound at `pointer` in the program's
  // memory.
  sound(pointer, count) {
    if (this.failure) return;
    const samples = new Float32Array(Module.HEAPU8.buffer, pointer, count);
    for (let at = 0; at < count;) {
      const take = Math.min(count - at, SoundBlock - this.soundFill);
      this.soundBlock.set(samples.subarray(at, at + take), this.soundFill);
      this.soundFill += take;
      at += take;
      if (this.soundFill === SoundBlock) this.encodeSound();
    }
  }

  encodeSound() {
    if (this.soundFill === 0) return;
    const data = new AudioData({
      format: 'f32', sampleRate: SampleRate, numberOfChannels: 1, numberOfFrames: this.soundFill,
      timestamp: Math.round((this.samplesSent * 1e6) / SampleRate), data: this.soundBlock.subarray(0, this.soundFill),
    });
    this.audioEncoder.encode(data);
    data.close();
    this.samplesSent += this.soundFill;
    this.soundFill = 0;
  }

  // Whether the video encoder is too far behind for more pictures.
  backlogged() {
    return !this.failure && this.videoEncoder.encodeQueueSize > MostQueuedPictures;
  }

  // Completes the file, its last picture lasting to place `end`; resolves
  // with its bytes as a Blob.
  async finish(end) {
    this.encodeSound();
    await Promise.all([this.videoEncoder.flush(), this.audioEncoder.flush()]);
    this.release(end / PlacesPerSecond);
    await this.writing;
    if (this.failure) throw this.failure;
    await this.output.finalize();
    this.close();
    return new Blob([this.output.target.buffer], { type: 'video/webm' });
  }

  close() {
    for (const encoder of [this.videoEncoder, this.audioEncoder]) {
      if (encoder && encoder.state !== 'closed') encoder.close();
    }
    if (this.keptPicture) this.keptPicture.close();
    this.keptPicture = null;
  }

  // Drops the file.
  async cancel() {
    this.failure = this.failure || new Error('cancelled');
    this.close();
    await this.output.cancel().catch(() => {});
  }
}
