// One run of the show: a module instance started with its arguments, and
// the page's side of the web back end (Module.web: the waits, the sound's
// queue, the keys and the player's commands, each retrace and what became of
// a command). A preview is a run begun paused at a moment (?t=, or a moment
// chosen before playing): its picture is the poster, and starting plays it on.
'use strict';
(function (P) {
  const RATE = P.FACTS.sampleRate;
  // Frames queued ahead of the listener: at least 150 ms, and half as much
  // again as the longest the show has run without returning to the page (a
  // long computation, such as the title's cloud field, must not starve it).
  const CUSHION = RATE * 150 / 1000;
  const MAX_CUSHION = RATE / 2;
  const HIDDEN_CUSHION = RATE;         // a hidden tab's timers may wait a second
  const status = P.status;
  const run = P.run = {
    current: null,       // the run going on (a token: a callback of another run does nothing)
    preview: null,
    keys: [], commands: [],
    pausing: false,      // asked to pause (the show holds at its next look)
    held: false,         // the show holds, paused
    seeksAsked: 0,       // seeks and moves asked for and not yet answered
    movesOnTheirWay: 0,  // of those, not yet handed to the show (sent once the page is drawn)
    seekAskedAt: 0,
    wantedMoment: 0,     // the moment a preview is asked for, before it lands
    wasm: null, data: null, workletUrl: null,  // what a run needs, fetched once (start.js)
    launch, command,
  };
  let resumedAt = 0, longestRun = 0, waited = false, skipRun = false, lastCount = 0, landed = false;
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
    if (waitMs >= 1 && !(run.held && run.commands.length)) waitTimer = setTimeout(resume, waitMs);
    else resume();
  };
  // A command for the running show; a held show wakes for it.
  function command(c) {
    run.commands.push(c);
    if (run.held && waitTimer) { clearTimeout(waitTimer); resume(); }
  }
  // The part whose picture is on the screen, as the program says; a segment alone is its own.
  const partName = (part) => (part >= 0 ? P.FACTS.parts[part].name : P.segment);

  async function launch(args, paused) {
    const token = run.current = {};
    P.clearRun();
    longestRun = 0;
    waited = false;
    resumedAt = performance.now();
    run.keys = [];
    run.commands = paused ? ['pause'] : [];
    run.pausing = paused;
    run.held = false;
    run.seeksAsked = 0;
    landed = false;
    const sound = P.sound;
    await sound.open(run.workletUrl);
    if (!paused && sound.ctx) await sound.ctx.resume().catch(() => {});
    if (paused && sound.ctx && sound.ctx.state === 'running') await sound.ctx.suspend().catch(() => {});
    if (token !== run.current) return;
    sound.drop(true);
    status.sound = !!sound.node;
    lastCount = 0;
    const web = {
      audio: !!sound.node,
      keys: run.keys,
      commands: run.commands,
      wait(ms, wake) {
        if (token !== run.current) return;  // left for another run: it never wakes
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
      heard: sound.heard,
      cushion: () => (document.hidden ? HIDDEN_CUSHION
        : Math.min(MAX_CUSHION, Math.max(CUSHION, Math.ceil(1.5 * longestRun * RATE / 1000)))),
      push(samples) { if (token === run.current) sound.push(samples); },
      flush() { if (token === run.current) sound.flush(); },
      drop: () => { if (token === run.current) sound.drop(false); },
      retrace(count, moment, part, due, rgba) {
        if (token !== run.current) return;
        const late = performance.now() - due;
        if (count > lastCount + 1 && lastCount > 0) { status.droppedRetraces += count - lastCount - 1; status.exact = false; }
        if (moment !== count) status.exact = false;
        lastCount = count;
        status.retrace = count;
        status.moment = moment;
        if (late > status.maxLateMs) status.maxLateMs = late;
        if (late > 5) { ++status.lateRetraces; if (status.lateList.length < 32) status.lateList.push([count, +late.toFixed(1)]); }
        if (rgba) {
          const t = performance.now();
          P.picture.showPixels(rgba);
          status.drawMs += performance.now() - t;
        }
        const name = partName(part);
        if (name !== status.effect) {
          status.effect = name;
          if (status.state === 'loading') status.state = 'playing';
          announce('effect');
        }
        if (landed) arrived();
        else P.bar.tick();
      },
      player(event, count, moment, part) {
        if (token !== run.current) return;
        status.retrace = count;
        status.moment = moment;
        if (event === 'pause' || event === 'play') {
          run.held = event === 'pause';
          // The show may pause itself (a frame on or back asked while playing):
          // the page's sound and controls follow it.
          if (run.held !== run.pausing && !run.preview) {
            run.pausing = run.held;
            if (P.sound.ctx) (run.held ? P.sound.ctx.suspend() : P.sound.ctx.resume()).catch(() => {});
            P.bar.update(true);
          }
          P.announce(event);
          return;
        }
        // A seek's landing: its picture comes with the next retrace.
        if (event === 'seek') {
          landed = true;
          lastCount = 0;
          status.exact = true;
          skipRun = true;
          status.effect = partName(part);
        }
        P.player.answered();
        if (event === 'stay') P.bar.update(true);
      },
    };
    const announce = P.announce;
    const module = await SelvaLumen({
      web,
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(run.wasm, imports).then((instance) => receive(instance));
        return {};
      },
      getPreloadedPackage: () => run.data,
      print: (line) => status.messages.push(line),
      printErr: (line) => status.messages.push(line),
      onShowEnd: (code) => { if (token === run.current) P.panel.ended(code); },
    });
    if (token !== run.current) return;
    if (status.state === 'loading') {
      status.state = 'playing';
      announce('state');
    }
    // The page's own change (the panel gone) is drawn before the show's clock starts.
    // (A hidden tab draws no frames: then it goes on after a moment.)
    await new Promise((r) => { requestAnimationFrame(() => setTimeout(r, 0)); setTimeout(r, 100); });
    if (token !== run.current) return;
    module.callMain(args.concat(P.loop ? ['--loop'] : [], ['--stereo', String(P.sound.stereo)]));
  }
  // A landed seek's picture is on its way to the canvas.
  function arrived() {
    landed = false;
    const asked = run.seekAskedAt;
    status.seekMs = performance.now() - asked;
    // And on the screen by the next frame the browser draws.
    requestAnimationFrame(() => { status.seekShownMs = performance.now() - asked; });
    const first = P.panel.landed();
    P.bar.update(true);
    P.announce(first && status.state === 'poster' ? 'poster' : 'seek');
  }
})(self.SelvaLumenPage);
