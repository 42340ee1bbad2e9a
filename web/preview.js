// The timeline's previews: a hover or a drag on the timeline (a finger's
// too) shows the picture of the nearest second above the pointer, the time
// and the part under it (bar.js's tip). The pictures are the whole show's
// strip, which a worker (strip-worker.js) makes by one unseen run once the
// show has begun, so that its start comes first; the page keeps them for its
// life (seeks, loops and plays again use the same). Until they come the tip
// alone shows the time and the part.
'use strict';
(function (P) {
  const { FACTS } = P;
  const status = P.status, run = P.run, clock = P.clock;
  const WIDTH = FACTS.stripWidth, HEIGHT = FACTS.stripHeight, BYTES = WIDTH * HEIGHT * 4;
  const EVERY_SECONDS = 1;
  const timeline = P.$('timeline'), frame = P.$('preview'), canvas = P.$('preview-picture');
  canvas.width = WIDTH;
  canvas.height = HEIGHT;
  const context = canvas.getContext('2d');
  let worker = null, pictures = null, count = 0, every = EVERY_SECONDS, images = [], drawn = -1;
  let startedAt = null, asked = false, waitingSince = null;

  // What scripts see of it (window.selvaLumen.strip, .hoverMs).
  status.strip = { state: 'none', count: 0, ms: null, loadMs: null, makeMs: null, postMs: null, receiveMs: null, error: null };
  status.hoverMs = null;      // the last hover: from the pointer's move to the frame that shows its picture
  status.hoverPicture = -1;   // the strip's picture on show (its second), -1 for none

  // Made ready once the show's module and data are loaded (the worker's
  // script comes with them, before the network may be gone), and handed
  // them then; it runs nothing until asked.
  if (P.seekable && P.served && P.segmentKnown && typeof Worker === 'function') {
    P.panel.ready.then(() => {
      try {
        worker = new Worker('strip-worker.js');
      } catch (e) {
        failed(String(e));
        return;
      }
      worker.onmessage = received;
      worker.onerror = (e) => { e.preventDefault(); failed(e.message || 'the worker failed'); };
      // The compiled module goes as it is; the data (800 KB) is copied, once.
      worker.postMessage({ wasm: run.wasm, data: run.data });
      status.strip.state = 'waiting';
      if (asked) ask();
    });
  }
  document.addEventListener('selvalumen', (e) => {
    const d = e.detail;
    if (startedAt === null && (d.state === 'loading' || d.state === 'playing')) startedAt = performance.now();
    // The show's first picture (or a preview played on): its start is behind it.
    if (!asked && d.state === 'playing' && d.effect) ask();
  });
  function ask() {
    asked = true;
    if (!worker || status.strip.state !== 'waiting') return;
    status.strip.state = 'making';
    const t = performance.now();
    worker.postMessage({ every: EVERY_SECONDS, pictureBytes: BYTES });
    status.strip.postMs = performance.now() - t;
  }
  function received(e) {
    const t = performance.now();
    const m = e.data;
    worker.terminate();
    worker = null;
    if (m.error) { failed(m.error); return; }
    pictures = new Uint8ClampedArray(m.pictures);
    count = m.count;
    every = m.every;
    images = new Array(count);
    Object.assign(status.strip, { state: 'made', count, ms: t - startedAt, loadMs: m.loadMs, makeMs: m.makeMs });
    // A pointer already on the timeline sees it at its next move.
    status.strip.receiveMs = performance.now() - t;
  }
  function failed(why) {
    if (worker) worker.terminate();
    worker = null;
    status.strip.state = 'failed';
    status.strip.error = why;
    status.messages.push('The timeline\'s previews: ' + why);
  }

  // Retrace r's picture above the pointer (bar.js, as it shows the tip).
  function show(r, e) {
    if (!pictures) return;
    const i = Math.max(0, Math.min(count - 1, Math.round(clock.seconds(r) / every)));
    if (i !== drawn) {
      if (!images[i]) images[i] = new ImageData(pictures.subarray(i * BYTES, (i + 1) * BYTES), WIDTH, HEIGHT);
      context.putImageData(images[i], 0, 0);
      drawn = i;
    }
    const box = timeline.getBoundingClientRect();
    frame.hidden = false;
    const half = frame.offsetWidth / 2;
    frame.style.left = Math.min(box.width - half, Math.max(half, e.clientX - box.left)) + 'px';
    status.hoverPicture = i;
    // The time from the move to the frame that shows it (the oldest move not yet shown).
    if (waitingSince === null) {
      waitingSince = e.timeStamp;
      requestAnimationFrame(() => {
        const ms = performance.now() - waitingSince;
        waitingSince = null;
        status.hoverMs = ms;
      });
    }
  }
  function hide() {
    frame.hidden = true;
    status.hoverPicture = -1;
  }

  P.preview = { show, hide };
})(self.SelvaLumenPage);
