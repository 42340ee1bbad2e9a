// The page around the show, in a few scripts that index.html loads in order
// (plain scripts: the page opened as a file must still run to say how to
// serve it). Each adds its part to this one object; show.js, last, starts.
//   clock.js    the show's moments as the viewer reads them
//   script.js   what scripts follow and ask (window.selvaLumen, the "selvalumen" event)
//   picture.js  the canvas, its painter, the poster
//   sound.js    the AudioWorklet's queue, volume and mute
//   run.js      one run of the show (a module instance) and the page's side of its waits
//   player.js   pause, play, seeks and moves, as commands to the running show
//   start.js    the start panel: loading, the start, a linked moment, the end
//   bar.js      the control bar: timeline, buttons, link, toast
//   menu.js     the bar's menu: the loop, the stereo width
//   keys.js     the keys and the pointer
//   preview.js  the timeline's previews: the strip a worker makes (strip-worker.js)
'use strict';
self.SelvaLumenPage = (function () {
  const FACTS = self.SELVA_LUMEN_FACTS;
  const query = new URLSearchParams(location.search);
  // ?t=TIME begins the show at that moment, as --start does (the program checks it).
  const linkedMoment = query.get('t');
  // ?segment=NAME plays one part alone, as --segment does, whatever its case
  // (and has no timeline to seek in).
  const askedSegment = query.get('segment');
  const segment = askedSegment ? askedSegment.toLowerCase() : '';
  return {
    FACTS,
    // Opened as a file the browser fetches nothing and hides the picture from
    // the script: the page says how to serve it instead of failing.
    served: location.protocol !== 'file:',
    linkedMoment,
    linked: linkedMoment !== null && !/^0*(:0*)?(\.0*)?$/.test(linkedMoment),
    askedSegment,
    segment,
    segmentKnown: !segment || FACTS.parts.some((p) => p.name === segment),
    seekable: !segment,
    // ?loop plays the show again and again, as --loop does: the program begins
    // it again itself, so no poster comes between the loops. The bar's menu
    // turns it on and off (menu.js).
    loop: query.has('loop'),
    $: (id) => document.getElementById(id),
  };
})();
