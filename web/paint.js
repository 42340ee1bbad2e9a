// Draws the show's frames on the page's canvas off the page's own thread:
// each frame (the screen's RGBA) into a canvas of the screen's size, that drawn in integer
// blocks onto the view, which the browser smooths to its size on the page.
// Each frame's buffer goes back to the page for a later frame.
'use strict';
importScripts('show-facts.js');
const WIDTH = self.SELVA_LUMEN_FACTS.screenWidth, HEIGHT = self.SELVA_LUMEN_FACTS.screenHeight;
let view = null, viewCtx = null;
const source = new OffscreenCanvas(WIDTH, HEIGHT);
const sourceCtx = source.getContext('2d', { alpha: false });

onmessage = (e) => {
  const m = e.data;
  if (m.canvas) {
    view = m.canvas;
    viewCtx = view.getContext('2d', { alpha: false });
  }
  if (m.size && view) {
    view.width = m.size[0];
    view.height = m.size[1];
  }
  if (m.pixels) {
    sourceCtx.putImageData(new ImageData(new Uint8ClampedArray(m.pixels), WIDTH, HEIGHT), 0, 0);
    postMessage(m.pixels, [m.pixels]);
  }
  if (viewCtx) {
    viewCtx.imageSmoothingEnabled = false;
    viewCtx.drawImage(source, 0, 0, view.width, view.height);
  }
};
