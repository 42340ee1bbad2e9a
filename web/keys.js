// The keys and the pointer: the player's keys (the program's table,
// host/player_keys.h, through show-facts.js) and the page's own (K as Space,
// M mute, F full screen), which the show never sees; the others go to the show
// as raw set-1 codes. The controls show on a movement or a tap.
'use strict';
(function (P) {
  const run = P.run;
  const stage = P.$('stage'), view = P.$('view');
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
  const PAGE_KEYS = [
    { code: 'KeyK', request: 'toggle', label: 'K', description: 'as Space' },
    { code: 'KeyM', request: 'mute', label: 'M', description: 'sound off, and on' },
    { code: 'KeyF', request: 'full', label: 'F', description: 'full screen on or off (a double-click too)' },
  ];
  const PLAYER_KEYS = {};
  for (const k of [...P.FACTS.keys, ...PAGE_KEYS]) PLAYER_KEYS[k.code] = k.request;

  // The keys, listed in the start panel.
  const list = P.$('keys-list');
  const row = (key, what) => {
    const dt = document.createElement('dt');
    dt.textContent = key;
    const dd = document.createElement('dd');
    dd.textContent = what;
    list.append(dt, dd);
  };
  for (const k of [...P.FACTS.keys, ...PAGE_KEYS]) row(k.label, k.description);
  row('Escape', 'skips the part playing (the show\'s own key; in the title it is not looked at, '
    + 'and then ends the insect after its first pass)');

  const touchScreen = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
  if (P.served && P.segmentKnown) P.$('hint').textContent = touchScreen
    ? 'With sound. Tap the picture for the controls.'
    : 'With sound. Space pauses, ← → 10 s, M mutes, Escape skips a part; F or a double-click: full screen.';
  if (touchScreen) P.$('keys').hidden = true;
  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else document.documentElement.requestFullscreen().catch(() => {});
  }
  P.$('full').addEventListener('click', toggleFullScreen);
  stage.addEventListener('dblclick', (e) => { if (e.target === view || e.target === stage) toggleFullScreen(); });
  // The controls show on a movement or a tap; a tap on the picture with them shown hides them.
  stage.addEventListener('pointermove', (e) => { if (e.pointerType === 'mouse') P.bar.showBar(); });
  stage.addEventListener('pointerdown', (e) => {
    if (e.pointerType !== 'mouse' && (e.target === view || e.target === stage) && P.bar.shown()) P.bar.hideBar();
    else P.bar.showBar();
  });
  window.addEventListener('keydown', (e) => {
    const player = !e.ctrlKey && !e.metaKey && !e.altKey && PLAYER_KEYS[e.code];
    // A slider keeps its own arrows, Home, End and pages.
    if (player && !(P.bar.holdsArrows(e.target) && /^(Arrow|Home$|End$|Page)/.test(e.code))) {
      e.preventDefault();
      if (e.repeat) return;
      if (player === 'full') toggleFullScreen();
      else if (player === 'mute') P.sound.toggleMute();
      else if (!P.player.request(player, e.timeStamp)) return;
      P.bar.showBar();
      return;
    }
    if (!run.current || run.preview || e.repeat || e.ctrlKey || e.metaKey) return;
    const code = SCAN[e.code];
    if (code) { run.keys.push(code); e.preventDefault(); }
  });
  window.addEventListener('keyup', (e) => {
    const code = SCAN[e.code];
    if (run.current && !run.preview && code && !PLAYER_KEYS[e.code]) run.keys.push(code | 0x80);
  });
})(self.SelvaLumenPage);
