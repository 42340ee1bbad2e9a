// The sound: the show's ticks queued to an AudioWorklet (worklet.js), what of
// them is heard, the page's volume and mute, and the music's stereo width
// (all three remembered).
'use strict';
(function (P) {
  const RATE = P.FACTS.sampleRate;
  const TICK_SAMPLES = 2 * P.FACTS.longestTickFrames;  // the longest tick the show renders, stereo
  const status = P.status;
  const S = P.sound = {
    ctx: null, node: null, volume: 1, muted: false, stereo: P.FACTS.stereoPercent,
    open, drop, heard, push, flush, setVolume, setStereo,
    toggleMute: () => setVolume(S.muted && S.volume === 0 ? 1 : S.volume, !S.muted),
  };
  let gainNode = null;
  let played = 0, playedAt = -1, quantum = 128, pushed = 0, playedBefore = 0;
  // Each drop of the queue (a seek, a new run) has its number; the worklet's
  // reports count from the one they name.
  let epoch = 0;
  // Tick buffers, handed to the worklet and back, so that the sound makes no garbage.
  const buffers = [];

  async function open(workletUrl) {
    if (S.ctx) return;
    try {
      S.ctx = new AudioContext({ sampleRate: RATE, latencyHint: 'interactive' });
      await S.ctx.audioWorklet.addModule(workletUrl);
      S.node = new AudioWorkletNode(S.ctx, 'selva-lumen-sound', { numberOfInputs: 0, outputChannelCount: [2] });
      gainNode = S.ctx.createGain();
      gainNode.gain.value = S.muted ? 0 : S.volume;
      S.node.connect(gainNode).connect(S.ctx.destination);
      S.node.port.onmessage = (e) => {
        const d = e.data;
        if (d.epoch === epoch) { played = d.played; playedAt = d.time; quantum = d.quantum; }
        if (d.underruns > status.underruns && status.underrunList.length < 32) status.underrunList.push(status.retrace);
        status.underruns = d.underruns;
        status.playedFrames = playedBefore + played;
        if (d.peak > status.peak) status.peak = d.peak;
        for (const s of d.spent) if (buffers.length < 64) buffers.push(s);
      };
    } catch (e) {
      status.messages.push('no sound: ' + e);
      S.node = null;
    }
  }
  // The queue starts again (a seek, or with `reset` a new run).
  function drop(reset) {
    if (reset) playedBefore = played = 0;
    playedBefore += played;
    played = 0; playedAt = -1; pushed = 0;
    for (const t of ticks) if (buffers.length < 64) buffers.push(t.samples);
    ticks.length = moved.length = 0;
    ++epoch;
    if (S.node) S.node.port.postMessage({ drop: epoch, reset });
  }
  function heard() {
    // Nothing is heard of a new queue before the worklet's first report on it.
    if (playedAt < 0) return 0;
    // Played up to the last report, the time since, less what is still on its way out.
    const since = Math.max(0, S.ctx.currentTime - playedAt) * RATE;
    const latency = (S.ctx.outputLatency || S.ctx.baseLatency || 0) * RATE;
    return Math.max(0, Math.min(played - quantum + since, pushed) - latency);
  }
  // The ticks of one top-up, sent together at the flush: the worklet takes
  // them in one message, so it never begins on a first tick and waits for the rest.
  const ticks = [], moved = [];
  function push(samples) {
    const frames = samples.length >> 1;
    let buffer = buffers.pop();
    if (!buffer || buffer.length < samples.length) buffer = new Int16Array(Math.max(samples.length, TICK_SAMPLES));
    buffer.set(samples);
    pushed += frames;
    ticks.push({ samples: buffer, frames });
    moved.push(buffer.buffer);
  }
  function flush() {
    if (!ticks.length) return;
    S.node.port.postMessage({ ticks }, moved);
    ticks.length = moved.length = 0;
  }

  // Mute and volume, on the page's gain after the show's own.
  const stored = (key, fallback) => { try { const v = localStorage.getItem(key); return v === null ? fallback : v; } catch (e) { return fallback; } };
  S.volume = Math.min(1, Math.max(0, Number(stored('selva-lumen-volume', '1')) || 0));
  S.muted = stored('selva-lumen-muted', '0') === '1';
  function setVolume(v, m, keep = true) {
    S.volume = Math.min(1, Math.max(0, v));
    S.muted = m;
    if (keep) try { localStorage.setItem('selva-lumen-volume', String(S.volume)); localStorage.setItem('selva-lumen-muted', S.muted ? '1' : '0'); } catch (e) { /* not kept */ }
    if (gainNode) gainNode.gain.setTargetAtTime(S.muted ? 0 : S.volume, S.ctx.currentTime, 0.015);
    P.bar.showVolume(S.volume, S.muted);
  }
  // The stereo width, 0 (mono) to 100 (hard left and right), as --stereo: a
  // run begins with it, and the running show's mixer takes a change at its
  // next tick (what is queued to the worklet, 150 to 500 ms, plays out first).
  const width = stored('selva-lumen-stereo', '');
  if (/^\d{1,3}$/.test(width) && Number(width) <= 100) S.stereo = Number(width);
  function setStereo(v, keep = true) {
    S.stereo = Math.min(100, Math.max(0, Math.round(v)));
    if (keep) try { localStorage.setItem('selva-lumen-stereo', String(S.stereo)); } catch (e) { /* not kept */ }
    if (P.run.current) P.run.command({ stereo: S.stereo });
    P.menu.showStereo(S.stereo);
  }
})(self.SelvaLumenPage);
