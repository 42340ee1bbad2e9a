// The start panel: what the show needs, fetched once (so that it plays again
// offline); the start on a gesture; a moment asked for before the start (a
// paused preview at it, its picture the poster); a link's moment (?t=); the end.
'use strict';
(function (P) {
  const status = P.status, run = P.run, clock = P.clock;
  const stage = P.$('stage'), intro = P.$('intro'), startButton = P.$('start'), notice = P.$('notice');
  const endPanel = P.$('end'), endText = P.$('end-text');
  const introText = intro.querySelector('p');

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
  if (!P.served) {
    refuse('Cannot play from a file', ['This page plays only when served over http(s), not opened as a file. ',
      'In the project, ', element('code', 'scripts/web --serve'), ' serves it on ',
      element('code', 'http://127.0.0.1:8070/'), '; any static web server will do.']);
  } else if (!P.segmentKnown) {
    const links = [];
    for (const p of P.FACTS.parts) links.push(links.length ? ', ' : '', element('a', p.name, { href: '?segment=' + p.name }));
    refuse('No such part', ['There is no part named “' + P.askedSegment + '”. The parts are ', ...links,
      '; or ', element('a', 'the whole show', { href: location.pathname }), '.']);
  }
  const ready = !P.served || !P.segmentKnown ? new Promise(() => {}) : Promise.all([
    fetch('selva-lumen.wasm').then((r) => r.arrayBuffer()).then((b) => WebAssembly.compile(b)).then((m) => { run.wasm = m; }),
    fetch('selva-lumen.data').then((r) => r.arrayBuffer()).then((b) => { run.data = b; }),
    fetch('worklet.js').then((r) => r.text()).then((t) => { run.workletUrl = URL.createObjectURL(new Blob([t], { type: 'text/javascript' })); }),
  ]).then(() => { startButton.disabled = false; labelStart(); startButton.focus(); stage.classList.add('ready'); },
    (e) => { startButton.textContent = 'Cannot load the show'; status.messages.push(String(e)); });

  // Plays: the preview on from its moment, or the show from its start.
  async function start() {
    if (!run.wasm) return;
    if (status.state === 'playing' || status.state === 'loading') { P.player.play(); return; }
    intro.hidden = true;
    endPanel.hidden = true;
    stage.classList.add('playing');
    if (run.preview) {
      // The gesture lets the sound start; the paused run plays on.
      run.preview = null;
      status.state = 'playing';
      P.announce('state');
      if (P.sound.ctx) await P.sound.ctx.resume().catch(() => {});
      P.player.play();
      return;
    }
    status.state = 'loading';
    P.announce('state');
    await run.launch(P.segment ? ['--segment', P.segment] : [], false);
  }

  // A paused run at retrace `r` stands for the poster (none for the start: the poster is its picture).
  function showMoment(r) {
    notice.hidden = true;
    run.wantedMoment = r;
    status.state = 'poster';
    endPanel.hidden = true;
    intro.hidden = false;
    stage.classList.remove('playing');
    labelStart();
    if (r === 0) {
      if (run.preview || run.current) { run.current = run.preview = null; P.sound.drop(false); }
      run.seeksAsked = 0;
      P.picture.showPoster();
      P.bar.update(true);
      return;
    }
    if (run.preview && run.current) { P.player.askSeek(r); return; }
    run.preview = { shown: false };
    run.seeksAsked = 1;
    P.bar.update(true);
    run.launch(['--start', clock.startArgument(r)], true);
  }

  // The moment the link names, as the program reads --start; a value it
  // refuses is said on the page, and the show begins at the beginning.
  function linkedPreview() {
    startButton.disabled = true;
    startButton.textContent = 'Going to ' + P.linkedMoment + '…';
    run.preview = { shown: false, link: true };
    run.wantedMoment = -1;
    run.seekAskedAt = performance.now();
    run.seeksAsked = 1;
    P.bar.update(true);
    run.launch(P.segment ? ['--segment', P.segment, '--start', P.linkedMoment] : ['--start', P.linkedMoment], true);
  }
  function refusedLink() {
    const why = status.messages.filter((m) => m.trim()).pop() || '';
    // "selva-lumen: --start VALUE: why" as the page's parameters name it.
    const said = why.replace(/^[^:]*: /, '').replace(/--start /g, 't=').replace(/--segment (?!\()/g, 'segment=')
      .replace(/--segment/g, 'segment=');
    notice.textContent = 'The link’s time is not used (' + said + '): the show starts at the beginning.';
    notice.hidden = false;
    run.current = run.preview = null;
    run.wantedMoment = 0;
    run.seeksAsked = 0;
    status.state = 'poster';
    status.exitCode = null;
    startButton.disabled = false;
    labelStart();
    P.picture.showPoster();
    P.bar.update(true);
  }
  // A seek's picture is on its way: a preview's is the poster now. True for a preview's first.
  function landed() {
    const preview = run.preview;
    const first = preview && !preview.shown;
    if (preview) {
      preview.shown = true;
      run.wantedMoment = 0;
      startButton.disabled = false;
      if (status.posterMs === null) status.posterMs = performance.now();
    }
    labelStart();
    return first;
  }

  function ended(code) {
    if (status.state === 'poster' && run.preview && run.preview.link && code !== 0) { refusedLink(); return; }
    status.exitCode = code;
    status.state = 'ended';
    if (P.sound.node) P.sound.node.port.postMessage('end');
    run.current = run.preview = null;
    run.pausing = run.held = false;
    run.seeksAsked = 0;
    stage.classList.remove('playing');
    endText.textContent = code === 0 ? 'The show is over.'
      : 'The show stopped: ' + (status.messages.filter((m) => m.trim()).slice(-2).join(' ') || 'exit code ' + code);
    endPanel.hidden = false;
    P.$('again').focus();
    P.bar.update(true);
    P.announce('state');
  }
  function labelStart() {
    if (!run.wasm) return;
    const r = run.wantedMoment > 0 ? run.wantedMoment : run.preview && run.preview.shown ? status.moment : 0;
    startButton.textContent = r > 0 ? '▶ Start the show at ' + clock.clockText(r, true) : '▶ Start the show';
  }

  startButton.addEventListener('click', () => ready.then(start));
  P.$('again').addEventListener('click', () => { run.preview = null; start(); });
  P.panel = {
    start, showMoment, landed, ended,
    ready,  // resolved once what a run needs is fetched (run.wasm, run.data)
    startOnKey: () => { if (!startButton.disabled) ready.then(start); },
    // A link to a moment: the show at that moment is the poster (a run begun
    // there, paused, with its sound waiting for the start).
    begin: () => { if (P.linked) ready.then(linkedPreview); },
  };
})(self.SelvaLumenPage);
