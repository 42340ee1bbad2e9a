// The page around the show: the poster, the start on a gesture, the picture
// on the canvas, the sound through an AudioWorklet, the keys, full screen,
// the player's controls (pause, the timeline and its parts, seeking, mute
// and volume, a link to the moment), the end. What scripts can follow and
// ask is window.selvaLumen and the "selvalumen" event on document (README:
// "The show in a web browser").
'use strict';
(function () {
  // The show's figures, from the program's definitions (show-facts.js).
  const FACTS = window.SELVA_LUMEN_FACTS;
  const RATE = FACTS.sampleRate;
  const WIDTH = FACTS.screenWidth, HEIGHT = FACTS.screenHeight;
  const RETRACE_MS = FACTS.retraceMs;
  const END = FACTS.endRetrace;  // the show ends here; its last moment is one before
  // Frames queued ahead of the listener: at least 150 ms, and half as much
  // again as the longest the show has run without returning to the page (a
  // long computation, such as the title's cloud field, must not starve it).
  const CUSHION = RATE * 150 / 1000;
  const MAX_CUSHION = RATE / 2;
  const HIDDEN_CUSHION = RATE;         // a hidden tab's timers may wait a second
  const TICK_SAMPLES = 2 * FACTS.longestTickFrames;  // the longest tick the show renders, stereo
  const BAR_STILL_MS = 2000;           // the controls hide after this long without a movement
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
  // The player's keys, which the show never sees (as the window keeps them).
  const PLAYER_KEYS = { Space: 'toggle', KeyK: 'toggle', ArrowLeft: 'back', ArrowRight: 'forward',
    PageUp: 'partBefore', PageDown: 'partAfter', Home: 'beginning', KeyM: 'mute', KeyF: 'full' };

  const query = new URLSearchParams(location.search);
  // ?t=TIME begins the show at that moment, as --start does (the program checks it).
  const linkedMoment = query.get('t');
  const linked = linkedMoment !== null && !/^0*(:0*)?(\.0*)?$/.test(linkedMoment);
  // ?loop plays the show again and again, as --loop does: the program begins it
  // again itself, so no poster comes between the loops.
  const loopArgs = query.has('loop') ? ['--loop'] : [];

  const stage = document.getElementById('stage');
  const view = document.getElementById('view');
  const intro = document.getElementById('intro');
  const startButton = document.getElementById('start');
  const hint = document.getElementById('hint');
  const notice = document.getElementById('notice');
  const endPanel = document.getElementById('end');
  const endText = document.getElementById('end-text');
  const introText = intro.querySelector('p');
  // Opened as a file the browser fetches nothing and hides the picture from
  // the script: the page says how to serve it instead of failing.
  const served = location.protocol !== 'file:';
  // ?segment=NAME plays one part alone, as --segment does, whatever its case
  // (and has no timeline to seek in).
  const PARTS = FACTS.parts.map((p) => p.name);
  const asked = query.get('segment');
  const segment = asked ? asked.toLowerCase() : '';
  const segmentKnown = !segment || PARTS.includes(segment);
  const statusEl = document.getElementById('status');
  const bar = document.getElementById('bar');
  const timeline = document.getElementById('timeline');
  const playedEl = document.getElementById('played');
  const head = document.getElementById('head');
  const tip = document.getElementById('tip');
  const playButton = document.getElementById('play');
  const muteButton = document.getElementById('mute');
  const volumeInput = document.getElementById('volume');
  const elapsedEl = document.getElementById('elapsed');
  const partEl = document.getElementById('part');
  const toast = document.getElementById('toast');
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

  // --- the show's clock as the viewer sees it ---
  const seconds = (retrace) => retrace * RETRACE_MS / 1000;
  // The first retrace at or after `s` seconds, on the show (as --start counts).
  const retraceAt = (s) => Math.min(END - 1, Math.max(0, Math.ceil(s * 1000 / RETRACE_MS - 1e-6)));
  // "1:40.5" (tenths truncated: the moment shown has begun), or "1:40".
  function clockText(retrace, tenths) {
    const t = Math.floor(retrace * RETRACE_MS / (tenths ? 100 : 1000) + 1e-9);
    const s = tenths ? Math.floor(t / 10) : t;
    return Math.floor(s / 60) + ':' + String(s % 60).padStart(2, '0') + (tenths ? '.' + (t % 10) : '');
  }
  // --start's value for retrace `r`: nanoseconds, a little under the exact
  // moment, whose first retrace at or after is `r`.
  function startArgument(r) {
    const ns = Math.floor(r * RETRACE_MS * 1e6) - 1;
    return Math.floor(ns / 1e9) + '.' + String(ns % 1e9).padStart(9, '0');
  }

  // What scripts read and ask.
  const status = window.selvaLumen = {
    state: 'poster', effect: '', retrace: 0, exitCode: null, messages: [],
    underruns: 0, maxLateMs: 0, lateRetraces: 0, droppedRetraces: 0, playedFrames: 0, peak: 0, sound: false,
    lateList: [], underrunList: [], busyMs: 0, drawMs: 0,
    posterMs: null, painter: painter ? 'worker' : 'page',
    moment: 0,          // the retrace of the whole show on the screen (after an Escape: the part's start on)
    seekMs: null,       // the last seek: from asking to its picture handed to the canvas
    seekShownMs: null,  // and to the next frame the browser draws
    picture: () => frame.data, start: () => start(),
    pause: () => pause(), play: () => play(), seek: (s) => seek(s),
  };
  Object.defineProperties(status, {
    time: { enumerable: true, get: () => seconds(status.moment) },
    duration: { enumerable: true, value: FACTS.duration },
    parts: { enumerable: true, get: () => FACTS.parts.map((p) => ({ name: p.name, start: p.start })) },
    paused: { enumerable: true, get: () => !(status.state === 'playing' || status.state === 'loading') || pausing },
    muted: { enumerable: true, get: () => muted, set: (m) => setVolume(volume, !!m) },
    volume: { enumerable: true, get: () => volume, set: (v) => { if (Number.isFinite(+v)) setVolume(+v, muted); } },
  });
  function announce(change) {
    statusEl.dataset.state = status.state;
    statusEl.dataset.effect = status.effect;
    statusEl.dataset.paused = status.paused;
    statusEl.textContent = status.state === 'playing'
      ? (status.paused ? 'Paused: ' : 'Playing: ') + status.effect + ' at ' + clockText(status.moment, true) : status.state;
    document.dispatchEvent(new CustomEvent('selvalumen', {
      detail: { change, state: status.state, effect: status.effect, retrace: status.retrace, exitCode: status.exitCode,
        time: status.time, paused: status.paused },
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

  // The first title picture, unless a link names another moment, whose own
  // picture is shown instead (a paused preview of the show, below).
  const poster = new Image();
  function showPoster() {
    if (!poster.complete || !poster.naturalWidth) return;
    sourceCtx.drawImage(poster, 0, 0);
    layout();
    if (served) {
      frame.data.set(sourceCtx.getImageData(0, 0, WIDTH, HEIGHT).data);
      show();
    } else {
      draw();
    }
    status.moment = status.retrace = 0;
    if (status.posterMs === null) status.posterMs = performance.now();
    announce('poster');
  }
  // (A page that cannot play shows the title picture whatever the link says.)
  poster.onload = () => { if ((!linked || !served || !segmentKnown) && !preview && !wantedMoment) showPoster(); };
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
  ]).then(() => { startButton.disabled = false; labelStart(); startButton.focus(); stage.classList.add('ready'); },
    (e) => { startButton.textContent = 'Cannot load the show'; status.messages.push(String(e)); });
  if ('serviceWorker' in navigator && location.protocol !== 'file:')
    window.addEventListener('load', () => navigator.serviceWorker.register('sw.js').catch(() => {}));

  // --- sound ---
  let audioCtx = null, soundNode = null, gainNode = null;
  let played = 0, playedAt = -1, quantum = 128, pushed = 0, playedBefore = 0;
  // Each drop of the queue (a seek, a new run) has its number; the worklet's
  // reports count from the one they name.
  let soundEpoch = 0;
  async function openSound() {
    if (audioCtx) return;
    try {
      audioCtx = new AudioContext({ sampleRate: RATE, latencyHint: 'interactive' });
      await audioCtx.audioWorklet.addModule(workletUrl);
      soundNode = new AudioWorkletNode(audioCtx, 'selva-lumen-sound', { numberOfInputs: 0, outputChannelCount: [2] });
      gainNode = audioCtx.createGain();
      gainNode.gain.value = muted ? 0 : volume;
      soundNode.connect(gainNode).connect(audioCtx.destination);
      soundNode.port.onmessage = (e) => {
        const d = e.data;
        if (d.epoch === soundEpoch) { played = d.played; playedAt = d.time; quantum = d.quantum; }
        if (d.underruns > status.underruns && status.underrunList.length < 32) status.underrunList.push(status.retrace);
        status.underruns = d.underruns;
        status.playedFrames = playedBefore + played;
        if (d.peak > status.peak) status.peak = d.peak;
        for (const s of d.spent) if (soundBuffers.length < 64) soundBuffers.push(s);
      };
    } catch (e) {
      status.messages.push('no sound: ' + e);
      soundNode = null;
    }
  }
  // The sound's queue starts again (a seek, or with `reset` a new run).
  function dropSound(reset) {
    playedBefore += played;
    played = 0; playedAt = -1; pushed = 0;
    ++soundEpoch;
    if (soundNode) soundNode.port.postMessage({ drop: soundEpoch, reset });
  }
  function heard() {
    // Nothing is heard of a new queue before the worklet's first report on it.
    if (playedAt < 0) return 0;
    // Played up to the last report, the time since, less what is still on its way out.
    const since = Math.max(0, audioCtx.currentTime - playedAt) * RATE;
    const latency = (audioCtx.outputLatency || audioCtx.baseLatency || 0) * RATE;
    return Math.max(0, Math.min(played - quantum + since, pushed) - latency);
  }
  // Tick buffers, handed to the worklet and back, so that the sound makes no garbage.
  const soundBuffers = [];

  // Mute and volume, on the page's gain after the show's own (remembered).
  const stored = (key, fallback) => { try { const v = localStorage.getItem(key); return v === null ? fallback : v; } catch (e) { return fallback; } };
  let volume = Math.min(1, Math.max(0, Number(stored('selva-lumen-volume', '1')) || 0));
  let muted = stored('selva-lumen-muted', '0') === '1';
  function setVolume(v, m, keep = true) {
    volume = Math.min(1, Math.max(0, v));
    muted = m;
    if (keep) try { localStorage.setItem('selva-lumen-volume', String(volume)); localStorage.setItem('selva-lumen-muted', muted ? '1' : '0'); } catch (e) { /* not kept */ }
    if (gainNode) gainNode.gain.setTargetAtTime(muted ? 0 : volume, audioCtx.currentTime, 0.015);
    muteButton.classList.toggle('off', muted || volume === 0);
    muteButton.setAttribute('aria-label', muted ? 'Sound on (M)' : 'Mute (M)');
    muteButton.title = muted ? 'Sound on (M)' : 'Mute (M)';
    volumeInput.value = muted ? 0 : volume;
  }

  // --- one run of the show: a module instance and its start ---
  // A preview is a run begun paused at a moment (?t=, or a moment chosen
  // before playing): its picture is the poster, and starting plays it on.
  let running = null, preview = null;
  let resumedAt = 0, longestRun = 0, waited = false, skipRun = false;
  let lastCount = 0;
  let keys = [], commands = [];
  let pausing = false;       // asked to pause (the show holds at its next look)
  let held = false;          // the show holds, paused
  let seeksAsked = 0;        // seeks and moves asked for and not yet answered
  let seekAskedAt = 0, landed = false;
  let wantedMoment = 0;      // the moment a preview is asked for, before it lands
  // Timers set from timer callbacks are held to 4 ms once nested five deep;
  // each wait sets its timer from a message instead, so it keeps its 1 ms.
  const channel = new MessageChannel();
  let waitMs = 0, wakeShow = null, waitTimer = 0;
  function resume() {
    waitTimer = 0;
    resumedAt = performance.now();
    const wake = wakeShow;
    wakeShow = null;
    if (wake) wake();
  }
  channel.port1.onmessage = () => {
    // A held show looks at its commands at once when there are some.
    if (waitMs >= 1 && !(held && commands.length)) waitTimer = setTimeout(resume, waitMs);
    else resume();
  };
  // A command for the running show; a held show wakes for it.
  function command(c) {
    commands.push(c);
    if (held && waitTimer) { clearTimeout(waitTimer); resume(); }
  }

  async function launch(args, paused) {
    const run = running = {};
    Object.assign(status, { effect: '', retrace: 0, moment: 0, exitCode: null, messages: [],
      underruns: 0, maxLateMs: 0, lateRetraces: 0, droppedRetraces: 0, playedFrames: 0, peak: 0, lateList: [], underrunList: [], busyMs: 0, drawMs: 0 });
    longestRun = 0;
    waited = false;
    resumedAt = performance.now();
    keys = [];
    commands = paused ? ['pause'] : [];
    pausing = paused;
    held = false;
    seeksAsked = 0;
    landed = false;
    await openSound();
    if (!paused && audioCtx) await audioCtx.resume().catch(() => {});
    if (paused && audioCtx && audioCtx.state === 'running') await audioCtx.suspend().catch(() => {});
    if (run !== running) return;
    playedBefore = 0; played = 0;
    dropSound(true);
    status.sound = !!soundNode;
    lastCount = 0;
    const web = {
      audio: !!soundNode,
      keys,
      commands,
      wait(ms, wake) {
        if (run !== running) return;  // left for another run: it never wakes
        const now = performance.now();
        const ran = now - resumedAt;
        status.busyMs += ran;
        // The start-up before the first wait (the module's instantiation) is
        // no pass, nor is a seek's unseen run.
        if (waited && !skipRun && ran > longestRun) longestRun = ran;
        waited = true;
        skipRun = false;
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
        if (run !== running) return;
        const frames = samples.length >> 1;
        let buffer = soundBuffers.pop();
        if (!buffer || buffer.length < samples.length) buffer = new Int16Array(Math.max(samples.length, TICK_SAMPLES));
        buffer.set(samples);
        pushed += frames;
        soundNode.port.postMessage({ samples: buffer, frames }, [buffer.buffer]);
      },
      drop: () => { if (run === running) dropSound(false); },
      retrace(count, moment, due, rgba) {
        if (run !== running) return;
        const late = performance.now() - due;
        if (count > lastCount + 1 && lastCount > 0) status.droppedRetraces += count - lastCount - 1;
        lastCount = count;
        status.retrace = count;
        status.moment = moment;
        if (late > status.maxLateMs) status.maxLateMs = late;
        if (late > 5) { ++status.lateRetraces; if (status.lateList.length < 32) status.lateList.push([count, +late.toFixed(1)]); }
        if (rgba) {
          const t = performance.now();
          frame.data.set(rgba);
          show();
          status.drawMs += performance.now() - t;
        }
        if (landed) arrived();
        else if (barShown) updateBar(false);
      },
      player(event, count, moment, part) {
        if (run !== running) return;
        status.retrace = count;
        status.moment = moment;
        if (event === 'pause' || event === 'play') {
          held = event === 'pause';
          announce(event);
        } else {
          // A seek's landing: its picture comes with the next retrace.
          if (event === 'seek') {
            landed = true;
            lastCount = 0;
            skipRun = true;
            if (part >= 0) status.effect = FACTS.parts[part].name;
          }
          if (seeksAsked > 0) --seeksAsked;
          if (event === 'stay') updateBar(true);
        }
      },
    };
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
        if (run !== running) return;
        const part = line.split(' ');
        if (part[1] === 'effect' && EFFECTS[part[2]]) {
          status.effect = EFFECTS[part[2]];
          if (status.state === 'loading') status.state = 'playing';
          announce('effect');
        }
      },
      onShowEnd: (code) => { if (run === running) ended(code); },
    });
    if (run !== running) return;
    if (status.state === 'loading') {
      status.state = 'playing';
      announce('state');
    }
    // The page's own change (the panel gone) is drawn before the show's clock starts.
    // (A hidden tab draws no frames: then it goes on after a moment.)
    await new Promise((r) => { requestAnimationFrame(() => setTimeout(r, 0)); setTimeout(r, 100); });
    if (run !== running) return;
    module.callMain(args.concat(loopArgs));
  }
  // A landed seek's picture is on its way to the canvas.
  function arrived() {
    landed = false;
    const asked = seekAskedAt;
    status.seekMs = performance.now() - asked;
    // And on the screen by the next frame the browser draws.
    requestAnimationFrame(() => { status.seekShownMs = performance.now() - asked; });
    const first = preview && !preview.shown;
    if (preview) {
      preview.shown = true;
      wantedMoment = 0;
      startButton.disabled = false;
      if (status.posterMs === null) status.posterMs = performance.now();
    }
    labelStart();
    updateBar(true);
    announce(first && status.state === 'poster' ? 'poster' : 'seek');
  }

  // Plays: the preview on from its moment, or the show from its start.
  async function start() {
    if (!wasmModule) return;
    if (status.state === 'playing' || status.state === 'loading') { play(); return; }
    intro.hidden = true;
    endPanel.hidden = true;
    stage.classList.add('playing');
    if (preview) {
      // The gesture lets the sound start; the paused run plays on.
      preview = null;
      status.state = 'playing';
      announce('state');
      if (audioCtx) await audioCtx.resume().catch(() => {});
      play();
      return;
    }
    status.state = 'loading';
    announce('state');
    await launch(segment ? ['--segment', segment] : [], false);
  }

  // A paused run at retrace `r` stands for the poster (none for the start: the poster is its picture).
  function showMoment(r) {
    notice.hidden = true;
    wantedMoment = r;
    status.state = 'poster';
    endPanel.hidden = true;
    intro.hidden = false;
    stage.classList.remove('playing');
    labelStart();
    if (r === 0) {
      if (preview || running) { running = preview = null; dropSound(false); }
      seeksAsked = 0;
      showPoster();
      updateBar(true);
      return;
    }
    if (preview && running) { askSeek(r); return; }
    preview = { shown: false };
    seeksAsked = 1;
    updateBar(true);
    launch(['--start', startArgument(r)], true);
  }

  // The moment the link names, as the program reads --start; a value it
  // refuses is said on the page, and the show begins at the beginning.
  function linkedPreview() {
    startButton.disabled = true;
    startButton.textContent = 'Going to ' + linkedMoment + '…';
    preview = { shown: false, link: true };
    wantedMoment = -1;
    seekAskedAt = performance.now();
    seeksAsked = 1;
    updateBar(true);
    launch(segment ? ['--segment', segment, '--start', linkedMoment] : ['--start', linkedMoment], true);
  }
  function refusedLink() {
    const why = status.messages.filter((m) => m.trim()).pop() || '';
    // "selva-lumen: --start VALUE: why" as the page's parameters name it.
    const said = why.replace(/^[^:]*: /, '').replace(/--start /g, 't=').replace(/--segment (?!\()/g, 'segment=')
      .replace(/--segment/g, 'segment=');
    notice.textContent = 'The link’s time is not used (' + said + '): the show starts at the beginning.';
    notice.hidden = false;
    running = preview = null;
    wantedMoment = 0;
    seeksAsked = 0;
    status.state = 'poster';
    status.exitCode = null;
    startButton.disabled = false;
    labelStart();
    showPoster();
    updateBar(true);
  }

  function ended(code) {
    if (status.state === 'poster' && preview && preview.link && code !== 0) { refusedLink(); return; }
    status.exitCode = code;
    status.state = 'ended';
    if (soundNode) soundNode.port.postMessage('end');
    running = preview = null;
    pausing = held = false;
    seeksAsked = 0;
    stage.classList.remove('playing');
    endText.textContent = code === 0 ? 'The show is over.'
      : 'The show stopped: ' + (status.messages.filter((m) => m.trim()).slice(-2).join(' ') || 'exit code ' + code);
    endPanel.hidden = false;
    document.getElementById('again').focus();
    updateBar(true);
    announce('state');
  }

  // --- the player ---
  const seekable = !segment;
  function pause() {
    if (!running || preview || status.state === 'ended' || pausing) return;
    pausing = true;
    // The sound stops where it is; the show holds at its next look at the page.
    if (audioCtx) audioCtx.suspend().catch(() => {});
    command('pause');
    updateBar(true);
  }
  function play() {
    if (status.state === 'poster' || status.state === 'ended') { start(); return; }
    if (!pausing) return;
    pausing = false;
    if (audioCtx) audioCtx.resume().catch(() => {});
    command('play');
    updateBar(true);
  }
  const toggle = () => (status.paused ? play() : pause());
  // Seeks to `s` seconds of the show (clamped to it); what a viewer asks
  // for, so never an exception.
  function seek(s, askedAt) {
    s = Number(s);
    if (!seekable || Number.isNaN(s) || !wasmModule) return;
    const r = retraceAt(s);
    seekAskedAt = askedAt || performance.now();
    if (status.state === 'poster' || status.state === 'ended') { showMoment(r); return; }
    askSeek(r);
  }
  // One seek at a time is enough: a new one takes the place of those not yet begun.
  function askSeek(r) {
    for (let i = commands.length - 1; i >= 0; --i)
      if (commands[i] !== 'pause' && commands[i] !== 'play') { commands.splice(i, 1); --seeksAsked; }
    ++seeksAsked;
    shownMoment = r;
    updateBar(true);
    // The moved bar is drawn before the show goes there (it holds the page meanwhile).
    afterPaint(() => { if (running) command(r); });
  }
  function move(name, askedAt) {
    if (!seekable || !running) return;
    seekAskedAt = askedAt || performance.now();
    ++seeksAsked;
    updateBar(true);
    afterPaint(() => { if (running) command(name); });
  }
  function afterPaint(f) {
    let done = false;
    const once = () => { if (!done) { done = true; f(); } };
    requestAnimationFrame(() => setTimeout(once, 0));
    setTimeout(once, 100);
  }

  // --- the control bar ---
  let barShown = false, barTimer = 0, overBar = false, dragging = null;
  let shownMoment = -1;      // the moment the bar shows while a seek is on its way
  // The parts on the timeline, each marked and named.
  for (const p of FACTS.parts) {
    const i = FACTS.parts.indexOf(p);
    const next = i + 1 < FACTS.parts.length ? FACTS.parts[i + 1].retrace : END;
    const el = document.createElement('div');
    el.className = 'part';
    el.style.left = (100 * p.retrace / END) + '%';
    el.style.width = (100 * (next - p.retrace) / END) + '%';
    el.dataset.name = p.name;
    el.title = p.name + ' ' + clockText(p.retrace, true);
    const label = document.createElement('span');
    label.textContent = p.name;
    el.appendChild(label);
    timeline.appendChild(el);
  }
  // A name that does not fit its part is left to the part's tooltip.
  function fitNames() {
    for (const label of timeline.querySelectorAll('.part span')) {
      label.style.visibility = '';
      if (label.scrollWidth > label.clientWidth + 1) label.style.visibility = 'hidden';
    }
  }
  fitNames();
  window.addEventListener('resize', fitNames);
  document.getElementById('total').textContent = clockText(END, false);
  if (!seekable) stage.classList.add('alone');
  function showBar() {
    if (!barShown) {
      barShown = true;
      stage.classList.add('controls');
      updateBar(true);
    }
    clearTimeout(barTimer);
    barTimer = setTimeout(hideBar, BAR_STILL_MS);
  }
  function hideBar() {
    clearTimeout(barTimer);
    // Kept while paused, held by the pointer, or dragged.
    if (status.paused && status.state === 'playing' || overBar || dragging) { barTimer = setTimeout(hideBar, BAR_STILL_MS); return; }
    barShown = false;
    stage.classList.remove('controls');
  }
  let barSecond = -1, barFraction = -1, barPart = '', barPaused = null;
  // Shows the moment (at most what changed: this runs with the show's retraces).
  function updateBar(all) {
    const r = dragging ? dragging.retrace : seeksAsked > 0 && shownMoment >= 0 ? shownMoment : status.moment;
    const fraction = Math.round(1000 * r / END) / 1000;
    if (all || fraction !== barFraction) {
      barFraction = fraction;
      playedEl.style.transform = 'scaleX(' + fraction + ')';
      head.style.transform = 'translateX(' + (100 * fraction) + '%)';
      timeline.setAttribute('aria-valuenow', seconds(r).toFixed(1));
      timeline.setAttribute('aria-valuetext', clockText(r, true));
    }
    const second = Math.floor(seconds(r));
    if (all || second !== barSecond) { barSecond = second; elapsedEl.textContent = clockText(r, false); }
    const part = status.effect;
    if (all || part !== barPart) {
      barPart = part;
      partEl.textContent = part;
      for (const el of timeline.querySelectorAll('.part')) el.classList.toggle('current', el.dataset.name === part);
    }
    const paused = status.paused;
    if (all || paused !== barPaused) {
      barPaused = paused;
      playButton.classList.toggle('paused', paused);
      const label = paused ? 'Play (Space)' : 'Pause (Space)';
      playButton.setAttribute('aria-label', label);
      playButton.title = label;
    }
    stage.classList.toggle('seeking', seeksAsked > 0);
    if (!seeksAsked) shownMoment = -1;
  }
  function labelStart() {
    if (!wasmModule) return;
    const r = wantedMoment > 0 ? wantedMoment : preview && preview.shown ? status.moment : 0;
    startButton.textContent = r > 0 ? '▶ Start the show at ' + clockText(r, true) : '▶ Start the show';
  }

  // The timeline: a click, a drag or a touch seeks to the moment under it.
  function timelineRetrace(e) {
    const box = timeline.getBoundingClientRect();
    return retraceAt(seconds(END) * Math.min(1, Math.max(0, (e.clientX - box.left) / box.width)));
  }
  function showTip(e, r) {
    const box = timeline.getBoundingClientRect();
    const p = FACTS.parts.filter((q) => q.retrace <= r).pop();
    tip.textContent = (p ? p.name + ' ' : '') + clockText(r, true);
    tip.hidden = false;
    const half = tip.offsetWidth / 2;
    tip.style.left = Math.min(box.width - half, Math.max(half, e.clientX - box.left)) + 'px';
  }
  timeline.addEventListener('pointerdown', (e) => {
    if (!seekable || e.button > 0) return;
    timeline.setPointerCapture(e.pointerId);
    dragging = { retrace: timelineRetrace(e) };
    showTip(e, dragging.retrace);
    updateBar(true);
    e.preventDefault();
  });
  timeline.addEventListener('pointermove', (e) => {
    const r = timelineRetrace(e);
    if (dragging) { dragging.retrace = r; updateBar(false); }
    showTip(e, r);
  });
  timeline.addEventListener('pointerleave', () => { if (!dragging) tip.hidden = true; });
  const drop = (e, go) => {
    if (!dragging) return;
    const r = go ? timelineRetrace(e) : -1;
    dragging = null;
    if (e.pointerType !== 'mouse') tip.hidden = true;
    if (r >= 0) seek(seconds(r) , e.timeStamp);
    updateBar(true);
  };
  timeline.addEventListener('pointerup', (e) => drop(e, true));
  timeline.addEventListener('pointercancel', (e) => drop(e, false));

  playButton.addEventListener('click', () => toggle());
  document.getElementById('before').addEventListener('click', (e) => move('partBefore', e.timeStamp));
  document.getElementById('after').addEventListener('click', (e) => move('partAfter', e.timeStamp));
  muteButton.addEventListener('click', () => setVolume(muted && volume === 0 ? 1 : volume, !muted));
  volumeInput.addEventListener('input', () => setVolume(Number(volumeInput.value), false));
  document.getElementById('link').addEventListener('click', copyLink);
  bar.addEventListener('pointerenter', (e) => { if (e.pointerType === 'mouse') overBar = true; });
  bar.addEventListener('pointerleave', () => { overBar = false; });

  // A link that starts the show at the moment on the screen.
  async function copyLink() {
    const link = location.origin + location.pathname + '?t=' + clockText(status.moment, true);
    status.link = link;
    let copied = false;
    try { await navigator.clipboard.writeText(link); copied = true; } catch (e) { /* below */ }
    if (!copied) {
      const field = document.createElement('textarea');
      field.value = link;
      document.body.appendChild(field);
      field.select();
      try { copied = document.execCommand('copy'); } catch (e) { /* shown instead */ }
      field.remove();
    }
    say(copied ? 'Link copied: ' + link : link);
  }
  let toastTimer = 0;
  function say(text) {
    toast.textContent = text;
    toast.hidden = false;
    clearTimeout(toastTimer);
    toastTimer = setTimeout(() => { toast.hidden = true; }, 4000);
  }

  // --- input ---
  const touchScreen = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
  if (served && segmentKnown) hint.textContent = touchScreen
    ? 'With sound. Tap the picture for the controls.'
    : 'With sound. Space pauses, ← → 10 s, M mutes, Escape skips a part; F or a double-click: full screen.';
  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else document.documentElement.requestFullscreen().catch(() => {});
  }
  document.getElementById('full').addEventListener('click', toggleFullScreen);
  stage.addEventListener('dblclick', (e) => { if (e.target === view || e.target === stage) toggleFullScreen(); });
  startButton.addEventListener('click', () => ready.then(start));
  document.getElementById('again').addEventListener('click', () => { preview = null; start(); });
  // The controls show on a movement or a tap; a tap on the picture with them shown hides them.
  stage.addEventListener('pointermove', (e) => { if (e.pointerType === 'mouse') showBar(); });
  stage.addEventListener('pointerdown', (e) => {
    if (e.pointerType !== 'mouse' && (e.target === view || e.target === stage) && barShown) hideBar();
    else showBar();
  });
  window.addEventListener('keydown', (e) => {
    const player = !e.ctrlKey && !e.metaKey && !e.altKey && PLAYER_KEYS[e.code];
    // The volume slider keeps its own arrows.
    if (player && !(e.target === volumeInput && /^Arrow/.test(e.code))) {
      e.preventDefault();
      if (e.repeat) return;
      if (player === 'full') toggleFullScreen();
      else if (player === 'mute') setVolume(muted && volume === 0 ? 1 : volume, !muted);
      else if (player === 'toggle') { if (status.state !== 'poster') toggle(); else if (!startButton.disabled) ready.then(start); }
      else if (status.state === 'playing' || status.state === 'loading') move(player, e.timeStamp);
      // Before the start the beginning is the poster itself.
      else if (preview && running) { if (player === 'beginning') seek(0, e.timeStamp); else move(player, e.timeStamp); }
      else return;
      showBar();
      return;
    }
    if (!running || preview || e.repeat || e.ctrlKey || e.metaKey) return;
    const code = SCAN[e.code];
    if (code) { keys.push(code); e.preventDefault(); }
  });
  window.addEventListener('keyup', (e) => {
    const code = SCAN[e.code];
    if (running && !preview && code && !PLAYER_KEYS[e.code]) keys.push(code | 0x80);
  });
  setVolume(volume, muted, false);
  updateBar(true);

  // A link to a moment: the show at that moment is the poster (a run begun
  // there, paused, with its sound waiting for the start).
  if (linked) ready.then(linkedPreview);
})();
