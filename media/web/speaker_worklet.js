// The speaker's last step in the browser: takes the samples that the
// program's speaker thread renders into a ring in the program's shared
// memory and plays them, one block of 128 at a time. When the ring runs
// empty it plays silence and waits for the samples, so none is skipped.
class OrangerSpeaker extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const { memory, ring, size } = options.processorOptions;
    // The read and write counts, then the samples.
    this.counts = new Int32Array(memory, ring, 2);
    this.samples = new Float32Array(memory, ring + 8, size);
    this.size = size;
    this.gain = 1;
    // Blocks that found the ring short, reported now and then for measuring.
    this.shortBlocks = 0;
    this.blocks = 0;
    this.started = false;
    this.port.onmessage = (event) => {
      if (typeof event.data.gain === 'number') this.gain = event.data.gain;
    };
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    let read = Atomics.load(this.counts, 0) >>> 0;
    const write = Atomics.load(this.counts, 1) >>> 0;
    const available = (write - read) >>> 0;
    const n = Math.min(out.length, available);
    for (let i = 0; i < n; ++i) out[i] = this.samples[(read + i) % this.size] * this.gain;
    out.fill(0, n);
    // Until the speaker's first samples arrive, the ring is empty by design.
    if (n === out.length) this.started = true;
    else if (this.started) ++this.shortBlocks;
    if (++this.blocks % 375 === 0) this.port.postMessage({ shortBlocks: this.shortBlocks, blocks: this.blocks });
    if (n > 0) {
      read = (read + n) >>> 0;
      Atomics.store(this.counts, 0, read | 0);
      Atomics.notify(this.counts, 0);
    }
    return true;
  }
}

registerProcessor('oranger-speaker', OrangerSpeaker);
