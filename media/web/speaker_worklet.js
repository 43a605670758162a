// The speaker's last step in the browser: plays the samples that the page
// posts, in order, one block of 128 at a time, and tells the page how many
// it has taken, so that the page renders the next ones in time. When the
// samples run short it plays silence and waits for them, so none is skipped.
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
    // Until the first samples arrive, silence is by design.
    if (n === out.length) this.started = true;
    else if (this.started) ++this.shortBlocks;
    this.read += n;
    // Every fourth block (about 11 ms) the page hears how far playing got.
    if (++this.blocks % 4 === 0) {
      this.port.postMessage({ read: this.read, blocks: this.blocks, shortBlocks: this.shortBlocks });
    }
    return true;
  }
}

registerProcessor('oranger-speaker', OrangerSpeaker);
