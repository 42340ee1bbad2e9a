// The page as an installed web app, in Debian's Chromium, headless: its
// manifest as Chromium reads it (name, icons at 192 and 512 and a maskable
// one, dark colours, full screen, landscape) and its installability check
// (Page.getInstallabilityErrors through the DevTools protocol: none); then
// the server stopped, the page reloaded from the service worker's copy
// plays, to the show's end. And ?loop: the show's end begins it again, with
// no end screen and no poster between; the bar's loop toggle turned off and
// on as the show plays, no reload: it ends, then loops; the address and a
// copied link say ?loop while it is on.
// usage: node install_test.mjs URL OUTDIR   (NODE_PATH finds puppeteer-core;
// SERVER_PID, the server's process, which the test stops)
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const require = createRequire(import.meta.url);
const puppeteer = require('puppeteer-core');

const [url, outDir] = process.argv.slice(2);
fs.mkdirSync(outDir, { recursive: true });
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) ++failures;
}

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'selva-chromium-'));
const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`, '--window-size=1280,960'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: false, args,
  ignoreDefaultArgs: true, defaultViewport: { width: 1280, height: 960 },
});
try {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  const cdp = await page.createCDPSession();
  const playing = (timeout) => page.waitForFunction(() => window.selvaLumen.state === 'playing' && window.selvaLumen.retrace > 140,
    { timeout, polling: 100 });

  await page.goto(url, { waitUntil: 'load' });
  // The service worker controls the page and keeps every file of the site.
  const kept = await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    for (let i = 0; i < 200 && !navigator.serviceWorker.controller; ++i) await new Promise((r) => setTimeout(r, 50));
    const names = await caches.keys();
    const cache = names.length ? await caches.open(names[0]) : null;
    for (let i = 0; cache && i < 200; ++i) {
      const files = (await cache.keys()).map((r) => new URL(r.url).pathname.replace(/^\//, ''));
      if (files.includes('selva-lumen-maskable-512.png') && files.includes('selva-lumen.data')) return files;
      await new Promise((r) => setTimeout(r, 50));
    }
    return cache ? (await cache.keys()).map((r) => r.url) : [];
  });
  check(kept.includes('manifest.webmanifest') && kept.includes('selva-lumen-192.png') && kept.includes('selva-lumen-512.png'),
    `the service worker keeps the manifest and its icons (${kept.length} files)`);

  const manifest = await cdp.send('Page.getAppManifest');
  const m = JSON.parse(manifest.data || '{}');
  const icons = (m.icons || []).map((i) => `${i.sizes}${i.purpose === 'maskable' ? ' maskable' : ''}`);
  check(manifest.errors.length === 0 && m.name === 'Selva Lumen' && m.short_name && icons.includes('192x192') &&
    icons.includes('512x512') && icons.includes('512x512 maskable') && ['fullscreen', 'standalone'].includes(m.display) &&
    m.orientation === 'landscape' && /^#[0-3][0-9a-f]{5}$/i.test(m.background_color) && /^#[0-3][0-9a-f]{5}$/i.test(m.theme_color),
    `the manifest: "${m.name}", ${m.display}, ${m.orientation}, icons ${icons.join(', ')}, colours ${m.background_color} ${m.theme_color}` +
    (manifest.errors.length ? `; errors: ${JSON.stringify(manifest.errors)}` : ''));
  // The icons as the manifest names them: PNG files of those sides.
  const sides = await page.evaluate(async (list) => Promise.all(list.map(async (i) => {
    const img = new Image();
    img.src = i.src;
    await img.decode();
    return `${img.naturalWidth}x${img.naturalHeight}` === i.sizes;
  })), m.icons || []);
  check(sides.length === 3 && sides.every(Boolean), 'every icon is of the size the manifest says');
  const installability = await cdp.send('Page.getInstallabilityErrors');
  check(installability.installabilityErrors.length === 0,
    `Chromium's installability errors: ${JSON.stringify(installability.installabilityErrors)}`);

  // No network: the server stopped; the page from the service worker's copy.
  process.kill(Number(process.env.SERVER_PID));
  let gone = false;
  for (let i = 0; i < 50 && !gone; ++i) {
    try { await fetch(url); await sleep(100); } catch { gone = true; }
  }
  check(gone, 'the server is stopped');
  await page.reload({ waitUntil: 'load' });
  await page.waitForSelector('#start:not([disabled])', { timeout: 20000 });
  await page.click('#start');
  await playing(20000);
  const title = await page.evaluate(() => window.selvaLumen.effect);
  await page.screenshot({ path: path.join(outDir, 'offline.png') });
  // To its end: the last seconds of the whole show, reached by playing it unseen.
  await page.evaluate(() => window.selvaLumen.seek(window.selvaLumen.duration - 2));
  await page.waitForFunction(() => window.selvaLumen.state === 'ended', { timeout: 60000, polling: 200 });
  const end = await page.evaluate(() => window.selvaLumen.exitCode);
  check(title === 'title' && end === 0, `offline, reloaded, the page plays (${title}) to the show's end (exit code ${end})`);

  // ?loop, from the kept copy too: past the end the show begins again.
  await page.goto(url + '?loop', { waitUntil: 'load' });
  await page.waitForSelector('#start:not([disabled])', { timeout: 20000 });
  await page.click('#start');
  await playing(20000);
  await page.evaluate(() => window.selvaLumen.seek(window.selvaLumen.duration - 2));
  await page.waitForFunction(() => window.selvaLumen.effect === 'greetings', { timeout: 60000, polling: 100 });
  await page.waitForFunction(() => window.selvaLumen.effect === 'title' && window.selvaLumen.retrace > 140,
    { timeout: 30000, polling: 100 }).catch(() => {});
  const again = await page.evaluate(() => ({ ...JSON.parse(JSON.stringify(window.selvaLumen)),
    endShown: !document.getElementById('end').hidden, introShown: !document.getElementById('intro').hidden }));
  await page.screenshot({ path: path.join(outDir, 'loop.png') });
  check(again.state === 'playing' && again.effect === 'title' && again.retrace > 140 && again.retrace < 2000 &&
    !again.endShown && !again.introShown,
    `?loop: after the end the show plays again (${again.state}, ${again.effect} at retrace ${again.retrace}), no end screen, no poster`);

  // The bar's menu, the bar shown by a movement.
  const toggleLoop = async () => {
    await page.mouse.move(600, 400);
    await page.mouse.move(640, 420);
    if (await page.evaluate(() => document.getElementById('menu').hidden)) await page.click('#settings');
    await page.click('#loop');
    await sleep(300);
    return page.evaluate(() => ({ on: window.selvaLumen.loop, box: document.getElementById('loop').checked, search: location.search }));
  };
  // Which states the page went through since.
  const watchStates = () => page.evaluate(() => {
    window.selvaStates = [];
    document.addEventListener('selvalumen', (e) => { if (e.detail.change === 'state') window.selvaStates.push(e.detail.state); });
  });
  // Turned off as the looping show plays: its end ends it, with the end screen.
  const off = await toggleLoop();
  await page.evaluate(() => window.selvaLumen.seek(window.selvaLumen.duration - 2));
  await page.waitForFunction(() => window.selvaLumen.state === 'ended', { timeout: 60000, polling: 200 });
  const ended = await page.evaluate(() => ({ code: window.selvaLumen.exitCode, endShown: !document.getElementById('end').hidden }));
  check(!off.on && !off.box && off.search === '' && ended.code === 0 && ended.endShown,
    `the loop toggle off as the show plays: the address "${off.search}", and the show ends there (exit code ${ended.code}, the end screen shown)`);
  // Played again, then turned on as it plays: at its end it begins again.
  await page.click('#again');
  await playing(20000);
  const on = await toggleLoop();
  await page.screenshot({ path: path.join(outDir, 'menu-loop.png') });
  await page.click('#link');
  const link = await page.evaluate(() => window.selvaLumen.link || '');
  await watchStates();
  await page.evaluate(() => window.selvaLumen.seek(window.selvaLumen.duration - 2));
  await page.waitForFunction(() => window.selvaLumen.effect === 'greetings', { timeout: 60000, polling: 100 });
  await page.waitForFunction(() => window.selvaLumen.effect === 'title' && window.selvaLumen.retrace > 140,
    { timeout: 30000, polling: 100 }).catch(() => {});
  const looped = await page.evaluate(() => ({ state: window.selvaLumen.state, effect: window.selvaLumen.effect,
    retrace: window.selvaLumen.retrace, states: window.selvaStates,
    endShown: !document.getElementById('end').hidden, introShown: !document.getElementById('intro').hidden }));
  check(on.on && on.box && on.search === '?loop' && /\?t=\d+:\d\d\.\d&loop$/.test(link) && looped.state === 'playing' &&
    looped.effect === 'title' && looped.retrace > 140 && looped.retrace < 2000 && looped.states.length === 0 &&
    !looped.endShown && !looped.introShown,
    `the loop toggle on as the show plays (address "${on.search}", link ${link}): after the end it plays again ` +
    `(${looped.effect} at retrace ${looped.retrace}, states passed: ${JSON.stringify(looped.states)}), no end screen, no poster`);
  check(errors.length === 0, `no page errors${errors.length ? ': ' + errors.join(' | ') : ''}`);
} finally {
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
if (failures) {
  console.log(`${failures} check(s) failed`);
  process.exit(1);
}
