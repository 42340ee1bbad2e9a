// The control bar's menu: the loop (as ?loop: the address says it, and no
// more is remembered, so that a screen left looping once does not loop the
// next visit) and the music's stereo width (remembered, as the volume is).
// The running show learns either at once: the loop at its end, the width at
// its next tick.
'use strict';
(function (P) {
  const button = P.$('settings'), menu = P.$('menu'), loopBox = P.$('loop'), stereoInput = P.$('stereo');
  const stereoText = P.$('stereo-text');

  function show(open) {
    menu.hidden = !open;
    button.setAttribute('aria-expanded', String(open));
  }
  button.addEventListener('click', () => show(menu.hidden));
  // A press anywhere else closes it (before the stage takes that press).
  document.addEventListener('pointerdown', (e) => {
    if (!menu.hidden && !menu.contains(e.target) && !button.contains(e.target)) show(false);
  }, true);

  function setLoop(on) {
    P.loop = on;
    loopBox.checked = on;
    const rest = location.search.slice(1).split('&').filter((q) => q && !/^loop(=|$)/.test(q));
    if (on) rest.push('loop');
    history.replaceState(history.state, '', location.pathname + (rest.length ? '?' + rest.join('&') : '') + location.hash);
    if (P.run.current) P.run.command(on ? 'loopOn' : 'loopOff');
  }
  function showStereo(width) {
    stereoInput.value = width;
    stereoText.textContent = width === 0 ? 'mono' : width + ' %';
  }
  loopBox.addEventListener('change', () => setLoop(loopBox.checked));
  stereoInput.addEventListener('input', () => P.sound.setStereo(Number(stereoInput.value)));
  loopBox.checked = P.loop;
  showStereo(P.sound.stereo);

  P.menu = { setLoop, showStereo, open: () => !menu.hidden };
})(self.SelvaLumenPage);
