// The served page in Debian's Chromium, headless: the poster, the start, the
// title picture as the native build draws it, the sound, the retrace rate,
// Escape at the insect, all with the network gone once loaded; the page opened
// as a file and ?segment= names; screenshots. With --whole it plays the whole show
// and reports the page's main-thread time, retrace lateness and underruns;
// --gl then draws through software GL (SwiftShader) as a machine with a GPU
// would through its own, instead of without GPU compositing.
// usage: node browser_test.mjs URL OUTDIR [--whole [--gl]]   (NODE_PATH finds puppeteer-core;
// SITE, the site's folder, for the page opened as a file)
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const require = createRequire(import.meta.url);
const puppeteer = require('puppeteer-core');

const [url, outDir, ...modes] = process.argv.slice(2);
const whole = modes.includes('--whole');
const gl = modes.includes('--gl');
const RATE = 25175000 / (800 * 449);
fs.mkdirSync(outDir, { recursive: true });

// CPU seconds so far of Chromium's processes of one type (renderer, gpu-process...), all their threads.
function processSeconds(type) {
  let ticks = 0;
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      if (!fs.readFileSync(`/proc/${pid}/cmdline`, 'latin1').includes(`--type=${type}`)) continue;
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'latin1');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      ticks += Number(f[11]) + Number(f[12]);
    } catch { /* gone meanwhile */ }
  }
  return ticks / 100;
}

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) ++failures;
}

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'selva-chromium-'));
const args = ['--headless', ...(gl ? ['--use-angle=swiftshader', '--enable-unsafe-swiftshader'] : ['--disable-gpu']), '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
  '--autoplay-policy=user-gesture-required', '--window-size=1280,960'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
// Only these flags: puppeteer's own defaults (timer and renderer throttling off...) are left out.
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: false, args,
  ignoreDefaultArgs: true, defaultViewport: { width: 1280, height: 960 },
});
const consoleErrors = [];
try {
  const page = await browser.newPage();
  page.on('console', (m) => { if (m.type() === 'error') consoleErrors.push(m.text()); });
  page.on('pageerror', (e) => consoleErrors.push(String(e)));

  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.selvaLumen && window.selvaLumen.posterMs !== null, { timeout: 10000 });
  const posterMs = await page.evaluate(() => window.selvaLumen.posterMs);
  check(posterMs < 1000, `poster on screen ${posterMs.toFixed(0)} ms after loading began`);
  await page.waitForSelector('#start:not([disabled])', { timeout: 20000 });
  await page.screenshot({ path: path.join(outDir, 'poster.png') });

  // The native build's frame of the first title picture (the poster) pixel by pixel.
  const posterPixels = await page.evaluate(async () => {
    const img = new Image();
    img.src = 'poster.png';
    await img.decode();
    const c = document.createElement('canvas');
    c.width = 320; c.height = 200;
    const x = c.getContext('2d');
    x.drawImage(img, 0, 0);
    return Array.from(x.getImageData(0, 0, 320, 200).data);
  });

  // Once loaded the page needs no network.
  await page.setOfflineMode(true);
  // A viewer clicks a moment after the button appears; timing the whole show,
  // so does this test (just after loading, V8 is still collecting the load's garbage).
  if (whole) await new Promise((r) => setTimeout(r, 2000));
  const metricsBefore = await page.metrics();
  const rendererBefore = processSeconds('renderer'), gpuBefore = processSeconds('gpu-process');
  const startWall = Date.now();
  await page.click('#start');
  // (Timing the whole show, nothing of the test runs in the page while the show starts.)
  if (whole) await new Promise((r) => setTimeout(r, 2000));
  await page.waitForFunction(() => window.selvaLumen.effect === 'title', { timeout: 20000 });

  // The retrace count against the page's clock over 10 s.
  const sample = () => page.evaluate(() => [performance.now(), window.selvaLumen.retrace]);
  await page.waitForFunction(() => window.selvaLumen.retrace >= 70, { timeout: 20000 });
  const [t0, r0] = await sample();
  // (Not while timing the whole show: a screenshot and these comparisons hold
  // the page's thread up for a moment.)
  if (!whole) await checkTitlePicture();
  async function checkTitlePicture() {
    const shot = await page.screenshot({ encoding: 'base64' });
    const diff = await page.evaluate((want) => {
      const got = window.selvaLumen.picture();
      let wrong = 0;
      for (let i = 0; i < got.length; ++i) if (got[i] !== want[i]) ++wrong;
      return { wrong, retrace: window.selvaLumen.retrace, painter: window.selvaLumen.painter };
    }, posterPixels);
    check(diff.wrong === 0 && diff.retrace < 830,
      `the frame at retrace ${diff.retrace} is the title picture as the native build draws it (${diff.wrong} bytes differ)`);
    // And so is the page as it looks: the middle of every screen pixel whose
    // neighbours share its colour (the view fills the window here; the corner
    // button, shown while the pointer moves, is left out).
    const seen = await page.evaluate(async (png, want) => {
      const img = new Image();
      img.src = 'data:image/png;base64,' + png;
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.width; c.height = img.height;
      const x = c.getContext('2d');
      x.drawImage(img, 0, 0);
      const got = x.getImageData(0, 0, c.width, c.height).data;
      const colour = (px, py) => { const i = 4 * (py * 320 + px); return (want[i] << 16) | (want[i + 1] << 8) | want[i + 2]; };
      let checked = 0, wrong = 0;
      for (let py = 1; py < 199; ++py) for (let px = 1; px < 319; ++px) {
        if (px > 300 && py > 180) continue;
        const c0 = colour(px, py);
        let uniform = true;
        for (let dy = -1; dy <= 1; ++dy) for (let dx = -1; dx <= 1; ++dx) if (colour(px + dx, py + dy) !== c0) uniform = false;
        if (!uniform) continue;
        const o = 4 * (Math.floor((py + 0.5) * c.height / 200) * c.width + Math.floor((px + 0.5) * c.width / 320));
        ++checked;
        if (Math.abs(got[o] - (c0 >> 16)) > 2 || Math.abs(got[o + 1] - ((c0 >> 8) & 255)) > 2 || Math.abs(got[o + 2] - (c0 & 255)) > 2) ++wrong;
      }
      return { checked, wrong };
    }, shot, posterPixels);
    check(seen.checked > 1000 && seen.wrong === 0,
      `the page shows it, drawn by the ${diff.painter === 'worker' ? 'worker on the canvas handed to it' : 'page itself'} (${seen.wrong} of ${seen.checked} pixels differ)`);
  }
  await new Promise((r) => setTimeout(r, 10000));
  const [t1, r1] = await sample();
  const rate = (r1 - r0) / ((t1 - t0) / 1000);
  check(Math.abs(rate - RATE) / RATE < 0.005, `retraces at ${rate.toFixed(3)} Hz (70.086 Hz within 0.5 %)`);
  const sound = await page.evaluate(() => ({ ...window.selvaLumen, picture: undefined, start: undefined, messages: undefined }));
  const playedSeconds = sound.playedFrames / 44000;
  check(sound.sound && playedSeconds > 9 && sound.peak > 1000,
    `sound plays: ${playedSeconds.toFixed(1)} s played through the AudioWorklet, peak ${sound.peak}`);

  if (!whole) {
    // Full screen: F on and off, a double-click on.
    const fullScreen = () => page.evaluate(() => !!document.fullscreenElement);
    const pause = (ms) => new Promise((r) => setTimeout(r, ms));
    await page.keyboard.press('f');
    await pause(300);
    const afterF = await fullScreen();
    await page.keyboard.press('f');
    await pause(300);
    const afterSecondF = await fullScreen();
    await page.mouse.click(640, 480, { clickCount: 2 });
    await pause(300);
    const afterDoubleClick = await fullScreen();
    await page.keyboard.press('f');
    await pause(300);
    check(afterF && !afterSecondF && afterDoubleClick && !(await fullScreen()), 'full screen with F and a double-click, and back');
    // Escape at the insect ends it: the clouds follow at once, not at the insect's music cue.
    await page.waitForFunction(() => window.selvaLumen.effect === 'insect', { timeout: 30000 });
    const insectAt = await page.evaluate(() => window.selvaLumen.retrace);
    await new Promise((r) => setTimeout(r, 1500));
    await page.screenshot({ path: path.join(outDir, 'insect.png') });
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => window.selvaLumen.effect === 'clouds', { timeout: 5000 });
    const cloudsAt = await page.evaluate(() => window.selvaLumen.retrace);
    check(cloudsAt - insectAt < 400, `Escape at the insect skips it: clouds at retrace ${cloudsAt}, ${cloudsAt - insectAt} after the insect began`);
    await new Promise((r) => setTimeout(r, 2000));
    await page.screenshot({ path: path.join(outDir, 'clouds.png') });
  } else {
    await page.waitForFunction(() => window.selvaLumen.state === 'ended', { timeout: 400000, polling: 1000 });
    const wall = (Date.now() - startWall) / 1000;
    const metricsAfter = await page.metrics();
    const renderer = processSeconds('renderer') - rendererBefore, gpu = processSeconds('gpu-process') - gpuBefore;
    const busy = metricsAfter.TaskDuration - metricsBefore.TaskDuration;
    const end = await page.evaluate(() => ({ ...window.selvaLumen, picture: undefined, start: undefined }));
    console.log(`whole show: ${end.retrace} retraces in ${wall.toFixed(1)} s, exit code ${end.exitCode}`);
    check(busy / wall <= 0.15, `main-thread time ${(100 * busy / wall).toFixed(1)} % of one core (at most 15 %)`);
    check(end.lateRetraces === 0, `retraces more than 5 ms late: ${end.lateRetraces} (latest ${end.maxLateMs.toFixed(2)} ms); passes that missed retraces: ${end.droppedRetraces}`);
    check(end.underruns === 0, `audio underruns: ${end.underruns}`);
    console.log(`late retraces (first 32, retrace and ms): ${JSON.stringify(end.lateList)}`);
    console.log(`underruns at retraces: ${JSON.stringify(end.underrunList)}`);
    console.log(`the show's own time on the main thread: ${(100 * end.busyMs / 1000 / wall).toFixed(1)} % (drawing ${(100 * end.drawMs / 1000 / wall).toFixed(1)} %)`);
    console.log(`all of the renderer's threads (page, painter, sound, compositor): ${(100 * renderer / wall).toFixed(1)} %; the GPU process: ${(100 * gpu / wall).toFixed(1)} %`);
    check(end.exitCode === 0, 'the show ends with exit code 0');
    await page.screenshot({ path: path.join(outDir, 'end.png') });
  }
  if (!whole) {
    // One segment alone to its end, the end message, and playing again.
    await page.setOfflineMode(false);
    await page.goto(url + '?segment=dissolve', { waitUntil: 'load' });
    await page.waitForSelector('#start:not([disabled])', { timeout: 20000 });
    await page.click('#start');
    await page.waitForFunction(() => window.selvaLumen.state === 'ended', { timeout: 60000 });
    const ended = await page.evaluate(() => ({ code: window.selvaLumen.exitCode, text: document.getElementById('end-text').textContent,
      shown: !document.getElementById('end').hidden }));
    check(ended.code === 0 && ended.shown && /over/.test(ended.text), `the end says "${ended.text}" (exit code ${ended.code})`);
    await page.screenshot({ path: path.join(outDir, 'end.png') });
    await page.click('#again');
    await page.waitForFunction(() => window.selvaLumen.state === 'playing' && window.selvaLumen.retrace > 70, { timeout: 20000 });
    check(true, 'play again starts the show again');
    // A page the browser holds back (frozen, as a hidden tab's can be) counts
    // the retraces it missed when it runs again, and the show goes on. Last:
    // headless, the page stays hidden after it.
    const cdp = await page.createCDPSession();
    const [f0, before] = await sample();
    await cdp.send('Page.setWebLifecycleState', { state: 'frozen' });
    await new Promise((r) => setTimeout(r, 3000));
    await cdp.send('Page.setWebLifecycleState', { state: 'active' });
    await page.waitForFunction((b) => window.selvaLumen.retrace > b + 150, { timeout: 5000, polling: 100 }, before);
    const [f1, after] = await sample();
    const expected = (f1 - f0) / 1000 * RATE;
    await new Promise((r) => setTimeout(r, 500));
    const goesOn = await page.evaluate((a) => window.selvaLumen.retrace > a + 20 && window.selvaLumen.state === 'playing', after);
    check(Math.abs(after - before - expected) < 0.05 * expected && goesOn,
      `held back 3 s, the page counts the ${after - before} retraces that passed (${expected.toFixed(0)} by its clock) and plays on`);

    // Off the main road: the page opened as a file, and a part asked for by
    // a name that is none, or in capitals.
    const other = await browser.newPage();
    const otherErrors = [];
    other.on('console', (m) => { if (m.type() === 'error') otherErrors.push(m.text()); });
    other.on('pageerror', (e) => otherErrors.push(String(e)));
    const intro = async (address) => {
      await other.goto(address, { waitUntil: 'load' });
      await other.waitForFunction(() => window.selvaLumen && window.selvaLumen.posterMs !== null, { timeout: 10000 });
      return other.evaluate(() => document.getElementById('intro').innerText);
    };
    if (process.env.SITE) {
      const text = await intro(pathToFileURL(path.join(process.env.SITE, 'index.html')).href);
      check(/served over http/.test(text) && /scripts\/web --serve/.test(text) && otherErrors.length === 0,
        `opened as a file, the page says to serve it${otherErrors.length ? ', but: ' + otherErrors.join(' | ') : ''}`);
    }
    const parts = ['title', 'insect', 'clouds', 'water', 'bobs', 'dissolve', 'greetings'];
    const unknown = await intro(url + '?segment=Nope');
    check(/no part named “Nope”/.test(unknown) && parts.every((p) => unknown.includes(p)), '?segment=Nope: the page lists the parts');
    await intro(url + '?segment=Insect');
    await other.waitForSelector('#start:not([disabled])', { timeout: 20000 });
    await other.click('#start');
    await other.waitForFunction(() => window.selvaLumen.effect !== '', { timeout: 20000, polling: 50 });
    const part = await other.evaluate(() => window.selvaLumen.effect);
    check(part === 'insect', `?segment=Insect plays the insect (${part})`);
    await other.close();
  }
  check(consoleErrors.length === 0, `no console errors${consoleErrors.length ? ': ' + consoleErrors.join(' | ') : ''}`);
} finally {
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
process.exit(failures ? 1 : 0);
