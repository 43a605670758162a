// Save video: renders the recording read last (OrangerBrowser.readRecording)
// into a WebM file with the browser's own encoders, faster than real time.
// The program runs anew for it on the page, on virtual time, and hands each
// picture and the speaker's sound to the file (video_writer.js). The page
// loads this file, with the muxer, only when the player asks for a video.
import { chooseCodec, supportedCodecs } from './video_codec.js';
import { WebmWriter } from './video_writer.js';

// What the page's videos are made of: the runner's size, which two cores
// render 4 to 5 times faster than real time in Chromium (see
// docs/browser.md); VP9 or VP8 pictures (video_codec.js) and Opus sound,
// which WebM holds and every browser with WebCodecs encodes.
const Size = { width: 960, height: 720 };
const Audio = { codec: 'opus', muxerCodec: 'opus', bitrate: 96000 };
// The longest still picture a rest of the recorded player becomes, in
// seconds.
export const RestLimit = 3;
// How often the page hears of the progress, in ms.
const ProgressEvery = 100;

// Why this browser cannot make the page's videos, or null when it can.
export async function unsupported() {
  const missing = ['VideoEncoder', 'AudioEncoder', 'VideoFrame', 'AudioData'].find((name) => typeof window[name] !== 'function');
  if (missing) return `it has no ${missing} (WebCodecs)`;
  const [videos, audio] = await Promise.all([
    supportedCodecs(Size),
    AudioEncoder.isConfigSupported(WebmWriter.audioConfig({ audio: Audio })).catch(() => ({ supported: false })),
  ]);
  if (videos.length === 0) return `it cannot encode VP9 or VP8 video at ${Size.width}x${Size.height}`;
  if (!audio.supported) return 'it cannot encode Opus sound';
  return null;
}

// Renders the recording read last: the program starts for it. `progress({
// done, seconds, picture })` is told now and then the share done (0..1), the
// video's seconds so far and its latest picture (a VideoFrame it must
// close, or null). Gives { finished, cancel }: `finished` resolves with {
// blob, seconds } once the file is complete and rejects when it cannot be
// made; cancel() stops the render and drops the file.
export function render({ progress }) {
  // Cancelled by the player or stopped by a failure; the program ended.
  let stopped = false;
  let ended = false;
  let writer = null;
  let lastProgress = -Infinity;
  const finished = new Promise((resolve, reject) => {
    const fail = (error) => {
      if (stopped) return;
      stopped = true;
      if (writer) writer.cancel();
      reject(error instanceof Error ? error : new Error(String(error)));
    };
    const ran = () => {
      if (stopped || ended) return;
      const state = OrangerBrowser.videoProgress();
      const now = performance.now();
      if (state.status < 0 && now - lastProgress < ProgressEvery) return;
      lastProgress = now;
      progress({ done: state.done, seconds: state.places / 60, picture: writer.takePicture() });
      if (state.status < 0) return;
      ended = true;
      writer.finish(state.places).then((blob) => resolve({ blob, seconds: state.places / 60 }), fail);
    };
    (async () => {
      const video = await chooseCodec(await supportedCodecs(Size), Size);
      if (stopped) return;
      writer = new WebmWriter({ ...Size, video, audio: Audio }, fail);
      Module.orangerVideo = writer;
      await writer.start(() => Module.orangerWake());
      const fault = OrangerBrowser.renderVideo(Size.width, Size.height, RestLimit);
      if (fault) throw new Error(fault);
      OrangerBrowser.startRender(ran, fail);
    })().catch(fail);
  });
  return {
    finished,
    cancel() {
      if (stopped) return;
      stopped = true;
      if (writer) writer.cancel();
    },
  };
}
