// The video codec of the page's videos: VP9 where the browser encodes it
// about as fast as VP8, for smaller files of the same quality; otherwise VP8
// (Firefox's VP9 encoder runs slower than real time at the videos' size on
// two cores, its VP8 encoder several times faster). A short trial on
// pictures like the game's tells.
import { WebmWriter } from './video_writer.js';

export const Codecs = [
  { codec: 'vp09.00.10.08', muxerCodec: 'vp9', bitrate: 2500000 },
  { codec: 'vp8', muxerCodec: 'vp8', bitrate: 2500000 },
];
// The first codec is kept unless the next one takes less than its time
// divided by this. (Chromium's encoders differ by about 1.2 in the trial,
// Firefox's by about 2.5, and by 5 over a whole game.)
const FasterBy = 1.8;
const TrialPictures = 16;
const TrialRounds = 3;

// The codecs the browser can encode at `size`, best first.
export async function supportedCodecs(size) {
  const answers = await Promise.all(Codecs.map((video) =>
    VideoEncoder.isConfigSupported(WebmWriter.videoConfig({ ...size, video })).catch(() => ({ supported: false }))));
  return Codecs.filter((video, i) => answers[i].supported);
}

// The ms `video` takes to encode a short stretch of pictures like the
// game's at `size`: black, with a striped block moving across.
async function encodingMs(video, { width, height }) {
  const encoder = new VideoEncoder({ output: () => {}, error: () => {} });
  encoder.configure(WebmWriter.videoConfig({ width, height, video }));
  const pixels = new Uint8Array(width * height * 4);
  const block = Math.floor(width / 8);
  const started = performance.now();
  for (let i = 0; i < TrialPictures; ++i) {
    pixels.fill(0);
    const left = (i * 8) % (width - block);
    for (let y = 0; y < block; ++y) {
      const row = ((height >> 2) + y) * width;
      pixels.fill((y * 7 + i * 13) & 255, (row + left) * 4, (row + left + block) * 4);
    }
    const frame = new VideoFrame(pixels, { format: 'BGRX', codedWidth: width, codedHeight: height, timestamp: i * 16667 });
    encoder.encode(frame, { keyFrame: i === 0 });
    frame.close();
  }
  await encoder.flush();
  encoder.close();
  return performance.now() - started;
}

// The ms each of `codecs` takes, the best of its tries; the tries take
// turns, so that a moment's load on the machine falls on every codec alike
// (and the first encoder of a kind, which may take long to start, is not
// the only try).
async function trialsMs(codecs, size) {
  const best = codecs.map(() => Infinity);
  for (let round = 0; round < TrialRounds; ++round) {
    for (const [i, video] of codecs.entries()) best[i] = Math.min(best[i], await encodingMs(video, size));
  }
  return best;
}

// The codec to make a video of `size` with, of those `supported`.
export async function chooseCodec(supported, size) {
  if (supported.length < 2) return supported[0];
  const ms = await trialsMs(supported, size);
  let chosen = 0;
  for (let i = 1; i < supported.length; ++i) {
    if (ms[i] * FasterBy < ms[chosen]) chosen = i;
  }
  return supported[chosen];
}
