// The speaker's last step in the browser: plays the samples that the page
// posts, in order, one block of 128 at a time. It tells the page how many it
// has played by the audio clock's time, every second and at once when the
// samples run short (it then plays silence and waits for them, so none is
// skipped); in between the page counts on the clock.
class OrangerSpeaker extends AudioWorkletProcessor {
  constructor() {
    super();
    // Posted arrays not yet played, and where the first one stands.
    this.queue = [];
    this.offset = 0;
    // Samples played; blocks played, and those that found too few samples.
    this.read = 0;
    this.blocks = 0;
    this.shortBlocks = 0;
    this.started = false;
    this.gain = 1;
    this.port.onmessage = (event) => {
      if (event.data instanceof Float32Array) this.queue.push(event.data);
      else if (typeof event.data.gain === 'number') this.gain = event.data.gain;
    };
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    let n = 0;
    while (n < out.length && this.queue.length > 0) {
      const samples = this.queue[0];
      const take = Math.min(out.length - n, samples.length - this.offset);
      for (let i = 0; i < take; ++i) out[n + i] = samples[this.offset + i] * this.gain;
      n += take;
      this.offset += take;
      if (this.offset === samples.length) {
        this.queue.shift();
        this.offset = 0;
      }
    }
    out.fill(0, n);
    this.read += n;
    ++this.blocks;
    // Until the first samples arrive, silence is by design.
    let short = false;
    if (n === out.length) {
      this.started = true;
    } else if (this.started) {
      ++this.shortBlocks;
      short = true;
    }
    if (short || this.blocks % 375 === 0) {
      this.port.postMessage({ read: this.read, time: currentTime + out.length / sampleRate, blocks: this.blocks, shortBlocks: this.shortBlocks });
    }
    return true;
  }
}

registerProcessor('oranger-speaker', OrangerSpeaker);
