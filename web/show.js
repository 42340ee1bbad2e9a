// The page around the show: the poster, the start on a gesture, the picture
// on the canvas, the sound through an AudioWorklet, the keys, full screen,
// the end. What scripts can follow is window.selvaLumen and the
// "selvalumen" event on document (README: "The show in a web browser").
'use strict';
(function () {
  // The show's figures, from the program's definitions (show-facts.js).
  const FACTS = window.SELVA_LUMEN_FACTS;
  const RATE = FACTS.sampleRate;
  const WIDTH = FACTS.screenWidth, HEIGHT = FACTS.screenHeight;
  // Frames queued ahead of the listener: at least 150 ms, and half as much
  // again as the longest the show has run without returning to the page (a
  // long computation, such as the title's cloud field, must not starve it).
  const CUSHION = RATE * 150 / 1000;
  const MAX_CUSHION = RATE / 2;
  const HIDDEN_CUSHION = RATE;         // a hidden tab's timers may wait a second
  const TICK_SAMPLES = 2 * FACTS.longestTickFrames;  // the longest tick the show renders, stereo
  const EFFECTS = {
    run_title_sequence: 'title', run_insect_effect: 'insect', run_cloud_flight: 'clouds',
    run_water_effect: 'water', run_bobs_effect: 'bobs', run_texture_dissolve: 'dissolve',
    run_greetings_effect: 'greetings',
  };
  // KeyboardEvent.code to raw set-1 make codes (the show looks at Escape; the
  // others matter only as "another key").
  const SCAN = { Escape: 1, Digit1: 2, Digit2: 3, Digit3: 4, Digit4: 5, Digit5: 6, Digit6: 7, Digit7: 8,
    Digit8: 9, Digit9: 10, Digit0: 11, Minus: 12, Equal: 13, Backspace: 14, Tab: 15, KeyQ: 16, KeyW: 17,
    KeyE: 18, KeyR: 19, KeyT: 20, KeyY: 21, KeyU: 22, KeyI: 23, KeyO: 24, KeyP: 25, BracketLeft: 26,
    BracketRight: 27, Enter: 28, ControlLeft: 29, KeyA: 30, KeyS: 31, KeyD: 32, KeyG: 34, KeyH: 35,
    KeyJ: 36, KeyK: 37, KeyL: 38, Semicolon: 39, Quote: 40, Backquote: 41, ShiftLeft: 42, Backslash: 43,
    KeyZ: 44, KeyX: 45, KeyC: 46, KeyV: 47, KeyB: 48, KeyN: 49, KeyM: 50, Comma: 51, Period: 52, Slash: 53,
    ShiftRight: 54, AltLeft: 56, Space: 57, CapsLock: 58, F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64,
    F7: 65, F8: 66, F9: 67, F10: 68, ArrowUp: 72, ArrowLeft: 75, ArrowRight: 77, ArrowDown: 80 };

  const stage = document.getElementById('stage');
  const view = document.getElementById('view');
  const intro = document.getElementById('intro');
  const startButton = document.getElementById('start');
  const endPanel = document.getElementById('end');
  const endText = document.getElementById('end-text');
  const introText = intro.querySelector('p');
  // Opened as a file the browser fetches nothing and hides the picture from
  // the script: the page says how to serve it instead of failing.
  const served = location.protocol !== 'file:';
  // ?segment=NAME plays one part alone, as --segment does, whatever its case.
  const PARTS = FACTS.parts.map((p) => p.name);
  const asked = new URLSearchParams(location.search).get('segment');
  const segment = asked ? asked.toLowerCase() : '';
  const segmentKnown = !segment || PARTS.includes(segment);
  const statusEl = document.getElementById('status');
  const source = document.createElement('canvas');
  source.width = WIDTH;
  source.height = HEIGHT;
  const sourceCtx = source.getContext('2d', { alpha: false });
  const frame = sourceCtx.createImageData(WIDTH, HEIGHT);  // the picture last shown
  // Where the browser can hand the canvas to a worker (paint.js), frames are
  // drawn and committed there, off this thread, which runs the show; else here.
  let painter = null, viewCtx = null;
  const spareBuffers = [];
  if (served && typeof OffscreenCanvas !== 'undefined' && view.transferControlToOffscreen && typeof Worker !== 'undefined') {
    try {
      painter = new Worker('paint.js');
      const offscreen = view.transferControlToOffscreen();
      painter.postMessage({ canvas: offscreen }, [offscreen]);
      painter.onmessage = (e) => { if (spareBuffers.length < 4) spareBuffers.push(e.data); };
      painter.onerror = (e) => { status.messages.push('painter: ' + (e.message || e)); };
    } catch (e) {
      painter = null;
    }
  }
  if (!painter) viewCtx = view.getContext('2d', { alpha: false });

  // What scripts read.
  const status = window.selvaLumen = {
    state: 'poster', effect: '', retrace: 0, exitCode: null, messages: [],
    underruns: 0, maxLateMs: 0, lateRetraces: 0, droppedRetraces: 0, playedFrames: 0, peak: 0, sound: false,
    lateList: [], underrunList: [], busyMs: 0, drawMs: 0,
    posterMs: null, painter: painter ? 'worker' : 'page',
    picture: () => frame.data, start: () => start(),
  };
  function announce(change) {
    statusEl.dataset.state = status.state;
    statusEl.dataset.effect = status.effect;
    statusEl.textContent = status.state === 'playing' ? 'Playing: ' + status.effect : status.state;
    document.dispatchEvent(new CustomEvent('selvalumen', {
      detail: { change, state: status.state, effect: status.effect, retrace: status.retrace, exitCode: status.exitCode },
    }));
  }

  // --- the picture: integer blocks, then the browser's smoothing to 4:3 ---
  function layout() {
    const w = window.innerWidth, h = window.innerHeight;
    const boxW = Math.min(w, h * 4 / 3), boxH = boxW * 3 / 4;
    const ratio = window.devicePixelRatio || 1;
    const blocks = Math.max(1, Math.min(8, Math.ceil(boxH * ratio / HEIGHT)));
    view.style.width = Math.floor(boxW) + 'px';
    view.style.height = Math.floor(boxH) + 'px';
    if (blocks === viewBlocks) return;
    viewBlocks = blocks;
    if (painter) {
      painter.postMessage({ size: [WIDTH * blocks, HEIGHT * blocks] });
    } else {
      view.width = WIDTH * blocks;
      view.height = HEIGHT * blocks;
      draw();
    }
  }
  let viewBlocks = 0;
  function draw() {
    viewCtx.imageSmoothingEnabled = false;
    viewCtx.drawImage(source, 0, 0, view.width, view.height);
  }
  // frame → the canvas.
  function show() {
    if (painter) {
      const buffer = spareBuffers.pop() || new ArrayBuffer(WIDTH * HEIGHT * 4);
      new Uint8ClampedArray(buffer).set(frame.data);
      painter.postMessage({ pixels: buffer }, [buffer]);
    } else {
      sourceCtx.putImageData(frame, 0, 0);
      draw();
    }
  }
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);

  const poster = new Image();
  poster.onload = () => {
    sourceCtx.drawImage(poster, 0, 0);
    layout();
    if (served) {
      frame.data.set(sourceCtx.getImageData(0, 0, WIDTH, HEIGHT).data);
      show();
    } else {
      draw();
    }
    status.posterMs = performance.now();
    announce('poster');
  };
  poster.src = 'poster.png';
  layout();

  // --- what the show needs, fetched once, so that it plays again offline ---
  let wasmModule = null, dataPackage = null, workletUrl = null;
  function refuse(button, nodes) {
    startButton.hidden = true;
    startButton.textContent = button;
    introText.replaceChildren(...nodes.map((n) => (typeof n === 'string' ? document.createTextNode(n) : n)));
    status.messages.push(introText.textContent);
  }
  function element(name, text, attributes) {
    const e = document.createElement(name);
    e.textContent = text;
    Object.assign(e, attributes || {});
    return e;
  }
  if (!served) {
    refuse('Cannot play from a file', ['This page plays only when served over http(s), not opened as a file. ',
      'In the project, ', element('code', 'scripts/web --serve'), ' serves it on ',
      element('code', 'http://127.0.0.1:8070/'), '; any static web server will do.']);
  } else if (!segmentKnown) {
    const links = [];
    for (const name of PARTS) links.push(links.length ? ', ' : '', element('a', name, { href: '?segment=' + name }));
    refuse('No such part', ['There is no part named “' + asked + '”. The parts are ', ...links,
      '; or ', element('a', 'the whole show', { href: location.pathname }), '.']);
  }
  const ready = !served || !segmentKnown ? new Promise(() => {}) : Promise.all([
    fetch('selva-lumen.wasm').then((r) => r.arrayBuffer()).then((b) => WebAssembly.compile(b)).then((m) => { wasmModule = m; }),
    fetch('selva-lumen.data').then((r) => r.arrayBuffer()).then((b) => { dataPackage = b; }),
    fetch('worklet.js').then((r) => r.text()).then((t) => { workletUrl = URL.createObjectURL(new Blob([t], { type: 'text/javascript' })); }),
  ]).then(() => { startButton.disabled = false; startButton.textContent = '▶ Start the show'; startButton.focus(); },
    (e) => { startButton.textContent = 'Cannot load the show'; status.messages.push(String(e)); });
  if ('serviceWorker' in navigator && location.protocol !== 'file:')
    window.addEventListener('load', () => navigator.serviceWorker.register('sw.js').catch(() => {}));

  // --- sound ---
  let audioCtx = null, soundNode = null;
  let played = 0, playedAt = 0, quantum = 128;
  async function openSound() {
    if (audioCtx) return;
    try {
      audioCtx = new AudioContext({ sampleRate: RATE, latencyHint: 'interactive' });
      await audioCtx.audioWorklet.addModule(workletUrl);
      soundNode = new AudioWorkletNode(audioCtx, 'selva-lumen-sound', { numberOfInputs: 0, outputChannelCount: [2] });
      soundNode.connect(audioCtx.destination);
      soundNode.port.onmessage = (e) => {
        played = e.data.played; playedAt = e.data.time; quantum = e.data.quantum; if (e.data.underruns > status.underruns && status.underrunList.length < 32) status.underrunList.push(status.retrace);
        status.underruns = e.data.underruns;
        status.playedFrames = played;
        if (e.data.peak > status.peak) status.peak = e.data.peak;
        for (const s of e.data.spent) if (soundBuffers.length < 64) soundBuffers.push(s);
      };
    } catch (e) {
      status.messages.push('no sound: ' + e);
      soundNode = null;
    }
  }
  function heard() {
    // Played up to the last report, the time since, less what is still on its way out.
    const since = Math.max(0, audioCtx.currentTime - playedAt) * RATE;
    const latency = (audioCtx.outputLatency || audioCtx.baseLatency || 0) * RATE;
    return Math.max(0, Math.min(played - quantum + since, pushed) - latency);
  }
  let pushed = 0;
  // Tick buffers, handed to the worklet and back, so that the sound makes no garbage.
  const soundBuffers = [];

  // --- the show ---
  let running = null;
  let resumedAt = 0, longestRun = 0, waited = false;
  let lastCount = 0;
  let keys = [];
  // Timers set from timer callbacks are held to 4 ms once nested five deep;
  // each wait sets its timer from a message instead, so it keeps its 1 ms.
  const channel = new MessageChannel();
  let waitMs = 0, wakeShow = null;
  function resume() {
    resumedAt = performance.now();
    const wake = wakeShow;
    wakeShow = null;
    wake();
  }
  channel.port1.onmessage = () => {
    if (waitMs >= 1) setTimeout(resume, waitMs);
    else resume();
  };

  async function start() {
    if (running || !wasmModule) return;
    running = true;
    intro.hidden = true;
    endPanel.hidden = true;
    Object.assign(status, { state: 'loading', effect: '', retrace: 0, exitCode: null, messages: [],
      underruns: 0, maxLateMs: 0, lateRetraces: 0, droppedRetraces: 0, playedFrames: 0, peak: 0, lateList: [], underrunList: [], busyMs: 0, drawMs: 0 });
    longestRun = 0;
    waited = false;
    resumedAt = performance.now();
    announce('state');
    await openSound();
    if (audioCtx) await audioCtx.resume().catch(() => {});
    if (soundNode) soundNode.port.postMessage('reset');
    status.sound = !!soundNode;
    played = 0; playedAt = audioCtx ? audioCtx.currentTime : 0; pushed = 0; keys = []; lastCount = 0;
    const web = {
      audio: !!soundNode,
      keys,
      wait(ms, wake) {
        const now = performance.now();
        const ran = now - resumedAt;
        status.busyMs += ran;
        // The start-up before the first wait (the module's instantiation) is no pass.
        if (waited && ran > longestRun) longestRun = ran;
        waited = true;
        // To the nearest millisecond: a timer rounded up comes a little late
        // on top of the browser's own delay; one that comes early waits again.
        waitMs = ms >= 1 ? Math.round(ms) : 0;
        wakeShow = wake;
        channel.port2.postMessage(0);
      },
      heard,
      cushion: () => (document.hidden ? HIDDEN_CUSHION
        : Math.min(MAX_CUSHION, Math.max(CUSHION, Math.ceil(1.5 * longestRun * RATE / 1000)))),
      push(samples) {
        const frames = samples.length >> 1;
        let buffer = soundBuffers.pop();
        if (!buffer || buffer.length < samples.length) buffer = new Int16Array(Math.max(samples.length, TICK_SAMPLES));
        buffer.set(samples);
        pushed += frames;
        soundNode.port.postMessage({ samples: buffer, frames }, [buffer.buffer]);
      },
      retrace(count, due, rgba) {
        const late = performance.now() - due;
        if (count > lastCount + 1 && lastCount > 0) status.droppedRetraces += count - lastCount - 1;
        lastCount = count;
        status.retrace = count;
        if (late > status.maxLateMs) status.maxLateMs = late;
        if (late > 5) { ++status.lateRetraces; if (status.lateList.length < 32) status.lateList.push([count, +late.toFixed(1)]); }
        if (rgba) {
          const t = performance.now();
          frame.data.set(rgba);
          show();
          status.drawMs += performance.now() - t;
        }
      },
    };
    stage.classList.add('playing');
    const module = await SelvaLumen({
      web,
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(wasmModule, imports).then((instance) => receive(instance));
        return {};
      },
      getPreloadedPackage: () => dataPackage,
      print: (line) => status.messages.push(line),
      printErr: (line) => status.messages.push(line),
      onTraceLine(line) {
        const part = line.split(' ');
        if (part[1] === 'effect' && EFFECTS[part[2]]) {
          status.effect = EFFECTS[part[2]];
          if (status.state !== 'playing') status.state = 'playing';
          announce('effect');
        }
      },
      onShowEnd: (code) => ended(code),
    });
    status.state = 'playing';
    announce('state');
    // The page's own change (the panel gone) is drawn before the show's clock starts.
    // (A hidden tab draws no frames: then it goes on after a moment.)
    await new Promise((r) => { requestAnimationFrame(() => setTimeout(r, 0)); setTimeout(r, 100); });
    module.callMain(segment ? ['--segment', segment] : []);
  }

  function ended(code) {
    status.exitCode = code;
    status.state = 'ended';
    if (soundNode) soundNode.port.postMessage('end');
    running = null;
    stage.classList.remove('playing');
    endText.textContent = code === 0 ? 'The show is over.'
      : 'The show stopped: ' + (status.messages.filter((m) => m.trim()).slice(-2).join(' ') || 'exit code ' + code);
    endPanel.hidden = false;
    document.getElementById('again').focus();
    announce('state');
  }

  // --- input ---
  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else document.documentElement.requestFullscreen().catch(() => {});
  }
  document.getElementById('full').addEventListener('click', toggleFullScreen);
  stage.addEventListener('dblclick', (e) => { if (e.target === view || e.target === stage) toggleFullScreen(); });
  startButton.addEventListener('click', () => ready.then(start));
  document.getElementById('again').addEventListener('click', start);
  let pointerTimer = 0;
  stage.addEventListener('pointermove', () => {
    stage.classList.add('pointer');
    clearTimeout(pointerTimer);
    pointerTimer = setTimeout(() => stage.classList.remove('pointer'), 2000);
  });
  window.addEventListener('keydown', (e) => {
    if (e.code === 'KeyF' && !e.ctrlKey && !e.metaKey && !e.altKey) { toggleFullScreen(); e.preventDefault(); return; }
    if (!running || e.repeat || e.ctrlKey || e.metaKey) return;
    const code = SCAN[e.code];
    if (code) { keys.push(code); e.preventDefault(); }
  });
  window.addEventListener('keyup', (e) => {
    const code = SCAN[e.code];
    if (running && code && !(e.code === 'KeyF')) keys.push(code | 0x80);
  });
})();
