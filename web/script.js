// What scripts read and ask: window.selvaLumen, and the "selvalumen" event on
// document with each change (README: "The show in a web browser").
'use strict';
(function (P) {
  const { FACTS } = P;
  const statusEl = P.$('status');
  const status = window.selvaLumen = {
    state: 'poster', effect: '', retrace: 0, exitCode: null, messages: [],
    underruns: 0, maxLateMs: 0, lateRetraces: 0, droppedRetraces: 0, playedFrames: 0, peak: 0, sound: false,
    lateList: [], underrunList: [], busyMs: 0, drawMs: 0,
    posterMs: null, painter: 'page',
    moment: 0,          // the retrace of the whole show on the screen (after an Escape: the part's start on)
    seekMs: null,       // the last seek: from asking to its picture handed to the canvas
    seekShownMs: null,  // and to the next frame the browser draws
    // The picture is the whole show's at `retrace` (no retrace missed, no
    // part skipped since the run began or a seek landed).
    exact: true,
    picture: () => P.picture.frame.data, start: () => P.panel.start(),
    pause: () => P.player.pause(), play: () => P.player.play(), seek: (s) => P.player.seek(s),
  };
  Object.defineProperties(status, {
    time: { enumerable: true, get: () => P.clock.seconds(status.moment) },
    duration: { enumerable: true, value: FACTS.duration },
    parts: { enumerable: true, get: () => FACTS.parts.map((p) => ({ name: p.name, start: p.start })) },
    paused: { enumerable: true, get: () => !(status.state === 'playing' || status.state === 'loading') || P.run.pausing },
    muted: { enumerable: true, get: () => P.sound.muted, set: (m) => P.sound.setVolume(P.sound.volume, !!m) },
    volume: { enumerable: true, get: () => P.sound.volume, set: (v) => { if (Number.isFinite(+v)) P.sound.setVolume(+v, P.sound.muted); } },
    loop: { enumerable: true, get: () => P.loop, set: (on) => P.menu.setLoop(!!on) },
    stereo: { enumerable: true, get: () => P.sound.stereo, set: (v) => { if (Number.isFinite(+v)) P.sound.setStereo(+v); } },
  });
  // What a run counts, afresh for each.
  function clearRun() {
    Object.assign(status, { effect: '', retrace: 0, moment: 0, exitCode: null, messages: [], underruns: 0, maxLateMs: 0,
      lateRetraces: 0, droppedRetraces: 0, playedFrames: 0, peak: 0, lateList: [], underrunList: [], busyMs: 0, drawMs: 0, exact: true });
  }
  function announce(change) {
    statusEl.dataset.state = status.state;
    statusEl.dataset.effect = status.effect;
    statusEl.dataset.paused = status.paused;
    statusEl.textContent = status.state === 'playing'
      ? (status.paused ? 'Paused: ' : 'Playing: ') + status.effect + ' at ' + P.clock.clockText(status.moment, true) : status.state;
    document.dispatchEvent(new CustomEvent('selvalumen', {
      detail: { change, state: status.state, effect: status.effect, retrace: status.retrace, exitCode: status.exitCode,
        time: status.time, paused: status.paused },
    }));
  }
  P.status = status;
  P.announce = announce;
  P.clearRun = clearRun;
})(self.SelvaLumenPage);
