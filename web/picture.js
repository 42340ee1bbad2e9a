// The picture: the show's frames on the canvas in integer blocks, which the
// browser smooths to 4:3; drawn by a worker (paint.js) where the browser can
// hand it the canvas, else here. And the poster, until the show's own picture.
'use strict';
(function (P) {
  const WIDTH = P.FACTS.screenWidth, HEIGHT = P.FACTS.screenHeight;
  const view = P.$('view');
  const source = document.createElement('canvas');
  source.width = WIDTH;
  source.height = HEIGHT;
  const sourceCtx = source.getContext('2d', { alpha: false });
  const frame = sourceCtx.createImageData(WIDTH, HEIGHT);  // the picture last shown
  let painter = null, viewCtx = null;
  const spareBuffers = [];
  if (P.served && typeof OffscreenCanvas !== 'undefined' && view.transferControlToOffscreen && typeof Worker !== 'undefined') {
    try {
      painter = new Worker('paint.js');
      const offscreen = view.transferControlToOffscreen();
      painter.postMessage({ canvas: offscreen }, [offscreen]);
      painter.onmessage = (e) => { if (spareBuffers.length < 4) spareBuffers.push(e.data); };
      painter.onerror = (e) => { P.status.messages.push('painter: ' + (e.message || e)); };
    } catch (e) {
      painter = null;
    }
  }
  if (!painter) viewCtx = view.getContext('2d', { alpha: false });
  P.status.painter = painter ? 'worker' : 'page';

  let viewBlocks = 0;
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
  // A new picture from the show.
  function showPixels(rgba) {
    frame.data.set(rgba);
    show();
  }
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);

  // The first title picture, unless a link names another moment, whose own
  // picture is shown instead (a paused preview of the show: start.js).
  const poster = new Image();
  function showPoster() {
    if (!poster.complete || !poster.naturalWidth) return;
    sourceCtx.drawImage(poster, 0, 0);
    layout();
    if (P.served) {
      frame.data.set(sourceCtx.getImageData(0, 0, WIDTH, HEIGHT).data);
      show();
    } else {
      draw();
    }
    P.status.moment = P.status.retrace = 0;
    if (P.status.posterMs === null) P.status.posterMs = performance.now();
    P.announce('poster');
  }
  // (A page that cannot play shows the title picture whatever the link says.)
  poster.onload = () => {
    if ((!P.linked || !P.served || !P.segmentKnown) && !P.run.preview && !P.run.wantedMoment) showPoster();
  };
  P.picture = { frame, layout, showPixels, showPoster, loadPoster: () => { poster.src = 'poster.png'; layout(); } };
})(self.SelvaLumenPage);
