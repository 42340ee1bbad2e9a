// The control bar: the timeline with its parts (a click, a drag or a touch
// seeks), the buttons, the moment and the part on the screen, a link to the
// moment; shown on a movement or a tap, hidden after a still moment.
'use strict';
(function (P) {
  const { FACTS } = P;
  const status = P.status, run = P.run, clock = P.clock, END = clock.END;
  const BAR_STILL_MS = 2000;
  const stage = P.$('stage'), bar = P.$('bar'), timeline = P.$('timeline'), playedEl = P.$('played');
  const head = P.$('head'), tip = P.$('tip'), playButton = P.$('play'), muteButton = P.$('mute');
  const volumeInput = P.$('volume'), elapsedEl = P.$('elapsed'), partEl = P.$('part'), toast = P.$('toast');
  let barShown = false, barTimer = 0, overBar = false, dragging = null;
  let shownMoment = -1;      // the moment the bar shows while a seek is on its way

  // The parts on the timeline, each marked and named, with its listed time.
  FACTS.parts.forEach((p, i) => {
    const next = i + 1 < FACTS.parts.length ? FACTS.parts[i + 1].retrace : END;
    const el = document.createElement('div');
    el.className = 'part';
    el.style.left = (100 * p.retrace / END) + '%';
    el.style.width = (100 * (next - p.retrace) / END) + '%';
    el.dataset.name = p.name;
    el.title = p.name + ' ' + p.text;
    const label = document.createElement('span');
    label.textContent = p.name;
    el.appendChild(label);
    timeline.appendChild(el);
  });
  // A name that does not fit its part is left to the part's tooltip.
  function fitNames() {
    for (const label of timeline.querySelectorAll('.part span')) {
      label.style.visibility = '';
      if (label.scrollWidth > label.clientWidth + 1) label.style.visibility = 'hidden';
    }
  }
  fitNames();
  window.addEventListener('resize', fitNames);
  P.$('total').textContent = clock.clockText(END, false);
  if (!P.seekable) stage.classList.add('alone');

  function showBar() {
    if (!barShown) {
      barShown = true;
      stage.classList.add('controls');
      update(true);
    }
    clearTimeout(barTimer);
    barTimer = setTimeout(hideBar, BAR_STILL_MS);
  }
  function hideBar() {
    clearTimeout(barTimer);
    // Kept while paused, held by the pointer, or dragged.
    if (status.paused && status.state === 'playing' || overBar || dragging || P.menu.open()) { barTimer = setTimeout(hideBar, BAR_STILL_MS); return; }
    barShown = false;
    stage.classList.remove('controls');
  }
  let barSecond = -1, barFraction = -1, barPart = '', barPaused = null;
  // Shows the moment (at most what changed: this runs with the show's retraces).
  function update(all) {
    const r = dragging ? dragging.retrace : run.seeksAsked > 0 && shownMoment >= 0 ? shownMoment : status.moment;
    const fraction = Math.round(1000 * r / END) / 1000;
    if (all || fraction !== barFraction) {
      barFraction = fraction;
      playedEl.style.transform = 'scaleX(' + fraction + ')';
      head.style.transform = 'translateX(' + (100 * fraction) + '%)';
      timeline.setAttribute('aria-valuenow', clock.seconds(r).toFixed(1));
      timeline.setAttribute('aria-valuetext', clock.clockText(r, true));
    }
    const second = Math.floor(clock.seconds(r));
    if (all || second !== barSecond) { barSecond = second; elapsedEl.textContent = clock.clockText(r, false); }
    // The part whose picture is on the screen (the program says which).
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
    stage.classList.toggle('seeking', run.seeksAsked > 0);
    if (!run.seeksAsked) shownMoment = -1;
  }

  // The timeline: the retrace under the pointer.
  function timelineRetrace(e) {
    const box = timeline.getBoundingClientRect();
    return clock.retraceAt(clock.seconds(END) * Math.min(1, Math.max(0, (e.clientX - box.left) / box.width)));
  }
  function showTip(e, r) {
    const box = timeline.getBoundingClientRect();
    const p = FACTS.parts.filter((q) => q.retrace <= r).pop();
    tip.textContent = (p ? p.name + ' ' : '') + clock.clockText(r, true);
    tip.hidden = false;
    const half = tip.offsetWidth / 2;
    tip.style.left = Math.min(box.width - half, Math.max(half, e.clientX - box.left)) + 'px';
    // The picture of that moment above it, once the strip is made.
    P.preview.show(r, e);
  }
  function hideTip() {
    tip.hidden = true;
    P.preview.hide();
  }
  timeline.addEventListener('pointerdown', (e) => {
    if (!P.seekable || e.button > 0) return;
    timeline.setPointerCapture(e.pointerId);
    dragging = { retrace: timelineRetrace(e) };
    showTip(e, dragging.retrace);
    update(true);
    e.preventDefault();
  });
  timeline.addEventListener('pointermove', (e) => {
    const r = timelineRetrace(e);
    if (dragging) { dragging.retrace = r; update(false); }
    showTip(e, r);
  });
  timeline.addEventListener('pointerleave', () => { if (!dragging) hideTip(); });
  const drop = (e, go) => {
    if (!dragging) return;
    const r = go ? timelineRetrace(e) : -1;
    dragging = null;
    if (e.pointerType !== 'mouse') hideTip();
    if (r >= 0) P.player.seekRetrace(r, e.timeStamp);
    update(true);
  };
  timeline.addEventListener('pointerup', (e) => drop(e, true));
  timeline.addEventListener('pointercancel', (e) => drop(e, false));

  playButton.addEventListener('click', () => P.player.toggle());
  P.$('before').addEventListener('click', (e) => P.player.move('partBefore', e.timeStamp));
  P.$('after').addEventListener('click', (e) => P.player.move('partAfter', e.timeStamp));
  muteButton.addEventListener('click', () => P.sound.toggleMute());
  volumeInput.addEventListener('input', () => P.sound.setVolume(Number(volumeInput.value), false));
  P.$('link').addEventListener('click', copyLink);
  bar.addEventListener('pointerenter', (e) => { if (e.pointerType === 'mouse') overBar = true; });
  bar.addEventListener('pointerleave', () => { overBar = false; });
  function showVolume(volume, muted) {
    muteButton.classList.toggle('off', muted || volume === 0);
    muteButton.setAttribute('aria-label', muted ? 'Sound on (M)' : 'Mute (M)');
    muteButton.title = muted ? 'Sound on (M)' : 'Mute (M)';
    volumeInput.value = muted ? 0 : volume;
  }

  // A link that starts the show at the moment on the screen.
  async function copyLink() {
    const link = location.origin + location.pathname + '?t=' + clock.listedText(status.moment) + (P.loop ? '&loop' : '');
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

  P.bar = {
    update, showBar, hideBar, showVolume,
    shown: () => barShown,
    tick: () => { if (barShown) update(false); },
    // A seek on its way: the bar shows its moment meanwhile.
    showSeek: (r) => { shownMoment = r; update(true); },
    // A slider (the volume, the menu's stereo width) keeps its own arrows.
    holdsArrows: (target) => target instanceof HTMLInputElement && target.type === 'range',
  };
})(self.SelvaLumenPage);
