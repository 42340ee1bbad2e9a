// The show's sound output: plays the 44,000 Hz stereo ticks the show queues
// (16-bit interleaved, one message a top-up: { ticks: [{ samples, frames }] }), reports how
// much it has played, and hands the played buffers back for later ticks.
// { drop: n } drops what is queued (a seek; with reset: true, a new show):
// the count starts again, and each report says which drop it counts from.
class SelvaLumenSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];
    this.reset();
    this.drop(0);
    this.port.onmessage = (e) => {
      const d = e.data;
      if (d === 'end') this.ended = true;
      else if (d.drop !== undefined) { if (d.reset) this.reset(); this.drop(d.drop); }
      else { for (const tick of d.ticks) this.queue.push(tick); this.started = true; }
    };
  }
  reset() {
    this.underruns = 0;
    this.quanta = 0;
    this.peak = 0;
    this.spent = [];
  }
  drop(epoch) {
    // The dropped buffers go back to the page all the same.
    for (const tick of this.queue) this.spent.push(tick.samples);
    this.queue = [];
    this.offset = 0;
    this.played = 0;
    this.epoch = epoch;
    // Until the landing's sound comes, running dry is no underrun.
    this.started = false;
    this.ended = false;
  }
  process(inputs, outputs) {
    const left = outputs[0][0];
    const right = outputs[0][1] || left;
    const n = left.length;
    let i = 0;
    while (i < n && this.queue.length) {
      const tick = this.queue[0];
      const b = tick.samples;
      const frames = tick.frames;
      const take = Math.min(n - i, frames - this.offset);
      for (let j = 0, k = 2 * this.offset; j < take; ++j, k += 2) {
        const l = b[k], r = b[k + 1];
        left[i + j] = l / 32768;
        right[i + j] = r / 32768;
        const m = l > r ? (l > -r ? l : -r) : (r > -l ? r : -l);
        if (m > this.peak) this.peak = m;
      }
      i += take;
      this.offset += take;
      if (this.offset >= frames) { this.spent.push(this.queue.shift().samples); this.offset = 0; }
    }
    this.played += i;
    if (i < n) {
      left.fill(0, i);
      if (right !== left) right.fill(0, i);
      // Ran dry while the show still plays.
      if (this.started && !this.ended) ++this.underruns;
    }
    if ((++this.quanta & 3) === 0 || i < n) {
      const spent = this.spent;
      this.port.postMessage({ played: this.played, epoch: this.epoch, time: currentTime, quantum: n,
        underruns: this.underruns, peak: this.peak, spent }, spent.map((s) => s.buffer));
      this.spent = [];
      this.peak = 0;
    }
    return true;
  }
}
registerProcessor('selva-lumen-sound', SelvaLumenSound);
