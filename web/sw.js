// Keeps the site's files so that the show also starts with no network.
const CACHE = 'selva-lumen-@SITE_VERSION@';
const FILES = ['./', 'index.html', 'show-facts.js', 'page.js', 'clock.js', 'script.js', 'picture.js', 'sound.js', 'run.js', 'player.js', 'start.js', 'bar.js', 'menu.js', 'keys.js', 'show.js', 'paint.js', 'worklet.js', 'poster.png', 'selva-lumen.js', 'selva-lumen.wasm', 'selva-lumen.data',
  'manifest.webmanifest', 'selva-lumen-192.png', 'selva-lumen-512.png', 'selva-lumen-maskable-512.png'];
// The timeline's previews.
FILES.push('preview.js', 'strip-worker.js');

self.addEventListener('install', (e) => {
  e.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES)).then(() => self.skipWaiting()));
});
self.addEventListener('activate', (e) => {
  e.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});
// The network first (a newer build is picked up), the kept copy without one.
self.addEventListener('fetch', (e) => {
  if (e.request.method !== 'GET') return;
  e.respondWith(fetch(e.request).then((r) => {
    if (r.ok) { const copy = r.clone(); caches.open(CACHE).then((c) => c.put(e.request, copy)); }
    return r;
  }).catch(() => caches.match(e.request, { ignoreSearch: true })));
});
