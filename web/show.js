// The page around the show (page.js lists its scripts): the last of them,
// which starts the page once every part is in place.
'use strict';
(function (P) {
  if ('serviceWorker' in navigator && P.served)
    window.addEventListener('load', () => navigator.serviceWorker.register('sw.js').catch(() => {}));
  P.picture.loadPoster();
  P.sound.setVolume(P.sound.volume, P.sound.muted, false);
  P.bar.update(true);
  P.panel.begin();
})(self.SelvaLumenPage);
