// The page's player: pause, play, seeks and the player's moves, handed to the
// running show as commands (the wasm's Host does them, as the window's does).
'use strict';
(function (P) {
  const status = P.status, run = P.run;
  const running = () => status.state === 'playing' || status.state === 'loading';
  function pause() {
    if (!run.current || run.preview || status.state === 'ended' || run.pausing) return;
    run.pausing = true;
    // The sound stops where it is; the show holds at its next look at the page.
    if (P.sound.ctx) P.sound.ctx.suspend().catch(() => {});
    run.command('pause');
    P.bar.update(true);
  }
  function play() {
    if (status.state === 'poster' || status.state === 'ended') { P.panel.start(); return; }
    if (!run.pausing) return;
    run.pausing = false;
    if (P.sound.ctx) P.sound.ctx.resume().catch(() => {});
    run.command('play');
    P.bar.update(true);
  }
  const toggle = () => (status.paused ? play() : pause());
  // Seeks to `s` seconds of the show (clamped to it); what a viewer asks
  // for, so never an exception.
  function seek(s, askedAt) {
    s = Number(s);
    if (Number.isNaN(s)) return;
    seekRetrace(P.clock.retraceAt(s), askedAt);
  }
  function seekRetrace(r, askedAt) {
    if (!P.seekable || !run.wasm) return;
    run.seekAskedAt = askedAt || performance.now();
    if (status.state === 'poster' || status.state === 'ended') { P.panel.showMoment(r); return; }
    askSeek(r);
  }
  // One seek at a time is enough: a new one takes the place of the seeks and
  // moves not yet begun (pauses, plays and the settings stay).
  const KEPT = new Set(['pause', 'play', 'loopOn', 'loopOff']);
  const isMove = (c) => typeof c !== 'object' && !KEPT.has(c);
  function askSeek(r) {
    const commands = run.commands;
    for (let i = commands.length - 1; i >= 0; --i)
      if (isMove(commands[i])) { commands.splice(i, 1); --run.seeksAsked; }
    ++run.seeksAsked;
    P.bar.showSeek(r);
    // The moved bar is drawn before the show goes there (it holds the page meanwhile).
    send(r);
  }
  // A player's move by its request's name (host/player_keys.h: back, forward, partBefore, ...).
  function move(name, askedAt) {
    if (!P.seekable || !run.current) return;
    run.seekAskedAt = askedAt || performance.now();
    ++run.seeksAsked;
    P.bar.update(true);
    send(name);
  }
  // A seek or move goes to the show once the page is drawn; until then it is
  // on its way (run.movesOnTheirWay).
  function send(c) {
    ++run.movesOnTheirWay;
    afterPaint(() => {
      --run.movesOnTheirWay;
      if (run.current) run.command(c);
    });
  }
  // The show has answered (a landing, or nowhere to go): it took every
  // request queued at its poll, a burst of them with one answer; those still
  // queued or on their way are not answered yet.
  function answered() {
    run.seeksAsked = run.movesOnTheirWay + run.commands.filter(isMove).length;
  }
  function afterPaint(f) {
    let done = false;
    const once = () => { if (!done) { done = true; f(); } };
    requestAnimationFrame(() => setTimeout(once, 0));
    setTimeout(once, 100);
  }
  // A key's request (host/player_keys.h) as the page takes it.
  function request(name, askedAt) {
    if (name === 'toggle') {
      if (status.state !== 'poster') toggle(); else P.panel.startOnKey();
    } else if (running()) {
      move(name, askedAt);
    } else if (run.preview && run.current) {
      // Before the start the beginning is the poster itself.
      if (name === 'beginning') seekRetrace(0, askedAt); else move(name, askedAt);
    } else {
      return false;
    }
    return true;
  }
  P.player = { pause, play, toggle, seek, seekRetrace, askSeek, move, request, answered };
})(self.SelvaLumenPage);
