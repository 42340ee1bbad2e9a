// The served page in Debian's Chromium, headless: the poster, the start, the
// title picture as the native build draws it, the sound, the retrace rate,
// Escape at the insect, the player (pause, seeks and the parts, their
// pictures against the native build's frames, ?t=, a touch screen), the
// stereo width (what the worklet plays, through a tap of its own), all with
// the network gone once loaded; the page opened as a file and ?segment=
// names; the timeline's previews (the strip made in its worker, a hover's
// and a drag's pictures against the native contact sheet's, by mouse and
// touch); screenshots. With --whole it plays the whole show
// and reports the page's main-thread time, retrace lateness and underruns
// (--no-previews: without the strip's worker, to compare);
// --gl then draws through software GL (SwiftShader) as a machine with a GPU
// would through its own, instead of without GPU compositing. With --seeks it
// times seeks to the show's last second, clicked on the timeline while it plays.
// With --storm [SEED] it storms the player for a minute (seeks, pauses, the
// player's keys at random gaps, from the seed), then checks that the picture
// is the whole show's at the retrace the page reports and counts underruns.
// usage: node browser_test.mjs URL OUTDIR [--whole [--gl] [--no-previews] | --seeks | --storm [SEED]]   (NODE_PATH finds puppeteer-core;
// SITE, the site's folder, for the page opened as a file; SELVA_LUMEN_NATIVE
// and SELVA_LUMEN_DATA, the native program and its data, for the seeks' frames)
import { execFileSync } from 'node:child_process';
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
const seeks = modes.includes('--seeks');
const storm = modes.includes('--storm');
const noPreviews = modes.includes('--no-previews');
const stormSeed = storm && /^\d+$/.test(modes[modes.indexOf('--storm') + 1] || '') ? Number(modes[modes.indexOf('--storm') + 1]) : 1;
const RATE = 25175000 / (800 * 449);
fs.mkdirSync(outDir, { recursive: true });
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The native build's frame at retrace r (its --frames PNG), base64.
function nativeFrame(r) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'selva-frame-'));
  try {
    execFileSync(process.env.SELVA_LUMEN_NATIVE, ['--fast', '--data', process.env.SELVA_LUMEN_DATA, '--frames', `${dir}:${r}-${r}`],
      { stdio: 'ignore' });
    return fs.readFileSync(path.join(dir, String(r).padStart(6, '0') + '.png')).toString('base64');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// The native build's strip, one picture a second, as its contact sheet (a PNG), base64.
function nativeContactSheet() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'selva-sheet-'));
  try {
    execFileSync(process.env.SELVA_LUMEN_NATIVE, ['--data', process.env.SELVA_LUMEN_DATA, '--contact-sheet', path.join(dir, 'sheet.png')],
      { stdio: 'ignore' });
    return fs.readFileSync(path.join(dir, 'sheet.png')).toString('base64');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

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
  // Without the previews' worker (as a browser that cannot start it): the show's main-thread time to compare.
  if (noPreviews) {
    await page.evaluateOnNewDocument(() => {
      const W = window.Worker;
      window.Worker = function (url, options) {
        if (/strip-worker/.test(url)) throw new Error('no previews (the test)');
        return new W(url, options);
      };
    });
  }
  page.on('console', (m) => { if (m.type() === 'error') consoleErrors.push(m.text()); });
  page.on('pageerror', (e) => consoleErrors.push(String(e)));
  // What scripts see of the page (its functions left out).
  const snap = () => page.evaluate(() => JSON.parse(JSON.stringify(window.selvaLumen)));
  // Arms a wait for the page's next "selvalumen" event of that change; the
  // function returned awaits it (its detail and when it came, or null).
  async function armEvent(change) {
    await page.evaluate((c) => {
      window.selvaTestEvent = new Promise((resolve) => {
        document.addEventListener('selvalumen', function on(e) {
          if (e.detail.change !== c) return;
          document.removeEventListener('selvalumen', on);
          resolve({ ...e.detail, at: performance.now() });
        });
      });
    }, change);
    return () => page.evaluate(() => Promise.race([window.selvaTestEvent, new Promise((r) => setTimeout(() => r(null), 15000))]));
  }
  // How many bytes of the page's last picture differ from this PNG's (base64).
  const pictureDiffers = (png) => page.evaluate(async (data) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + data;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = 320; c.height = 200;
    const x = c.getContext('2d');
    x.drawImage(img, 0, 0);
    const want = x.getImageData(0, 0, 320, 200).data, got = window.selvaLumen.picture();
    let wrong = 0;
    for (let i = 0; i < got.length; ++i) if (got[i] !== want[i]) ++wrong;
    return wrong;
  }, png);
  const pictureSum = () => page.evaluate(() => window.selvaLumen.picture().reduce((a, v, i) => (a + v * (i % 251 + 1)) % 1000000007, 0));
  // Where on the timeline retrace r is clicked (the middle of its place).
  async function timelinePoint(r, end) {
    const box = await page.evaluate(() => { const b = document.getElementById('timeline').getBoundingClientRect(); return [b.left, b.top, b.width, b.height]; });
    return [box[0] + box[2] * (r - 0.5) / end, box[1] + box[3] / 2];
  }

  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.selvaLumen && window.selvaLumen.posterMs !== null, { timeout: 10000 });
  const posterMs = await page.evaluate(() => window.selvaLumen.posterMs);
  check(posterMs < 1000, `poster on screen ${posterMs.toFixed(0)} ms after loading began`);
  await page.waitForSelector('#start:not([disabled])', { timeout: 20000 });
  await page.screenshot({ path: path.join(outDir, 'poster.png') });
  // Before the show starts there is no strip: a hover on the timeline shows the time and the part alone.
  if (!whole && !seeks && !storm) {
    const facts = await page.evaluate(() => window.SELVA_LUMEN_FACTS);
    const [x, y] = await timelinePoint(Math.ceil(100 * RATE), facts.endRetrace);
    await page.mouse.move(640, 400);
    await page.mouse.move(x, y);
    await sleep(200);
    const before = await page.evaluate(() => ({ tip: document.getElementById('tip').hidden ? null : document.getElementById('tip').textContent,
      picture: !document.getElementById('preview').hidden, strip: window.selvaLumen.strip.state }));
    await page.screenshot({ path: path.join(outDir, 'hover-poster.png') });
    check(/^bobs 1:(39|40)\.\d$/.test(before.tip || '') && !before.picture && before.strip === 'waiting',
      `before the start a hover shows "${before.tip}" and no picture (the strip ${before.strip})`);
    await page.mouse.move(640, 400);
  }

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
  if (whole) {
    await new Promise((r) => setTimeout(r, 2000));
    const m = await page.metrics();
    const s = await page.evaluate(() => window.selvaLumen.strip);
    console.log(`the first 2 s from the click: main-thread time ${(1000 * (m.TaskDuration - metricsBefore.TaskDuration)).toFixed(0)} ms; ` +
      `the strip ${s.state}${s.state === 'made' ? ` ${s.ms.toFixed(0)} ms after the start (worker: load ${s.loadMs.toFixed(0)} ms, making ${s.makeMs.toFixed(0)} ms); ` +
        `main thread: asking ${s.postMs.toFixed(2)} ms, receiving ${s.receiveMs.toFixed(2)} ms` : ''}`);
  }
  await page.waitForFunction(() => window.selvaLumen.effect === 'title', { timeout: 20000 });

  // The retrace count against the page's clock over 10 s.
  const sample = () => page.evaluate(() => [performance.now(), window.selvaLumen.retrace]);
  await page.waitForFunction(() => window.selvaLumen.retrace >= 70, { timeout: 20000 });
  const [t0, r0] = await sample();
  // (Not while timing the whole show: a screenshot and these comparisons hold
  // the page's thread up for a moment.)
  if (!whole) await checkTitlePicture();
  if (!whole) await checkStrip();
  // The strip, made by its worker once the show has begun, within 1.5 s of the start.
  async function checkStrip() {
    await page.waitForFunction(() => /made|failed/.test(window.selvaLumen.strip.state), { timeout: 20000, polling: 100 });
    const s = await page.evaluate(() => ({ ...window.selvaLumen.strip, duration: window.selvaLumen.duration }));
    check(s.state === 'made' && s.count === Math.floor(s.duration) + 1 && s.ms <= 1500,
      `the strip: ${s.count} pictures, ${s.ms === null ? s.error : s.ms.toFixed(0) + ' ms'} from the start (at most 1500; the worker's load ${s.loadMs && s.loadMs.toFixed(0)} ms, ` +
      `making ${s.makeMs && s.makeMs.toFixed(0)} ms); the page's thread: asking ${s.postMs && s.postMs.toFixed(2)} ms, receiving ${s.receiveMs && s.receiveMs.toFixed(2)} ms`);
  }
  async function checkTitlePicture() {
    // The controls, shown since the click, hide first.
    await page.waitForFunction(() => !document.getElementById('stage').classList.contains('controls'), { timeout: 5000 });
    await sleep(400);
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
    // neighbours share its colour (the view fills the window here).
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

  if (seeks) {
    await timeSeeks();
  } else if (storm) {
    await stormPlayer();
  } else if (!whole) {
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
    await checkPreviews();
    await checkPlayer();
    await checkLinks();
    await checkStereo();
    await checkTouch();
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
  if (!whole && !seeks && !storm) {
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

  // The timeline's previews as the show plays: a hover shows the nearest
  // second's picture above the pointer, the native strip's picture of that
  // second (the contact sheet's, tools/show_strip.cpp: 10 a row, 4 px apart,
  // 16 px labels), within 50 ms of the move; a drag shows them as it goes and
  // seeks where it is let go.
  async function checkPreviews() {
    const facts = await page.evaluate(() => window.SELVA_LUMEN_FACTS);
    const END = facts.endRetrace, W = facts.stripWidth, H = facts.stripHeight;
    const sheet = await page.evaluate(async (png) => {
      const img = new Image();
      img.src = 'data:image/png;base64,' + png;
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.width; c.height = img.height;
      c.getContext('2d').drawImage(img, 0, 0);
      window.selvaTestSheet = c;
      return [img.width, img.height];
    }, nativeContactSheet());
    const count = Math.floor(facts.duration) + 1;
    check(sheet[0] === 4 + 10 * (W + 4) && sheet[1] === 4 + Math.ceil(count / 10) * (H + 16),
      `the native contact sheet: ${sheet[0]} × ${sheet[1]}, ${count} pictures`);
    // Bytes of the preview's picture that differ from the native strip's picture i.
    const previewDiffers = (i) => page.evaluate((i, W, H) => {
      const got = document.getElementById('preview-picture').getContext('2d').getImageData(0, 0, W, H).data;
      const want = window.selvaTestSheet.getContext('2d').getImageData(4 + (i % 10) * (W + 4), 4 + Math.floor(i / 10) * (H + 16), W, H).data;
      let wrong = 0;
      for (let k = 0; k < got.length; ++k) if (got[k] !== want[k]) ++wrong;
      return wrong;
    }, i, W, H);
    const seen = () => page.evaluate(() => {
      const f = document.getElementById('preview'), t = document.getElementById('tip');
      const fb = f.getBoundingClientRect(), tb = t.getBoundingClientRect(), lb = document.getElementById('timeline').getBoundingClientRect();
      return { shown: !f.hidden, picture: window.selvaLumen.hoverPicture, hoverMs: window.selvaLumen.hoverMs, tip: t.hidden ? null : t.textContent,
        // Above the tip, which is above the timeline; 4:3.
        placed: fb.bottom <= tb.top + 1 && tb.bottom <= lb.top + 2 && Math.abs(fb.width * 3 - fb.height * 4) <= 12,
        centre: (fb.left + fb.right) / 2, moment: window.selvaLumen.moment, seeking: document.getElementById('stage').classList.contains('seeking') };
    });
    const at = (seconds) => timelinePoint(seconds / facts.retraceMs * 1000 + 0.5, END);
    await page.mouse.move(640, 400);
    // Seconds under the pointer and the picture they show (the nearest second; the last a moment before the end).
    const cases = [[0.3, 0], [17.7, 18], [55.3, 55], [106.7, 107], [175.4, 175], [facts.duration - 0.1, count - 1]];
    const hovers = [];
    let shot = false;
    for (const [s, want] of cases) {
      const [x, y] = await at(s);
      await page.mouse.move(x, y);
      await sleep(150);
      const v = await seen();
      const wrong = await previewDiffers(want);
      hovers.push(v.hoverMs);
      check(v.shown && v.picture === want && wrong === 0 && v.placed && v.hoverMs <= 50,
        `a hover at ${s.toFixed(1)} s shows the picture of ${want} s above "${v.tip}", the native strip's (${wrong} bytes differ), ` +
        `${v.hoverMs === null ? '-' : v.hoverMs.toFixed(1)} ms from the move to the frame that shows it`);
      if (!shot && want === 107) {
        await page.screenshot({ path: path.join(outDir, 'hover.png') });
        shot = true;
      }
    }
    const sorted = [...hovers].sort((a, b) => a - b);
    console.log(`hover to picture: min ${sorted[0].toFixed(1)}, median ${sorted[sorted.length >> 1].toFixed(1)}, max ${sorted[sorted.length - 1].toFixed(1)} ms`);
    await page.mouse.move(640, 300);
    await sleep(100);
    check(!(await seen()).shown, 'the pointer off the timeline: the picture is gone');

    // A drag: the pictures follow and nothing seeks until the button is let go.
    const playing = await snap(), dragBegan = Date.now();
    let [x, y] = await at(60.2);
    await page.mouse.move(x, y);
    await page.mouse.down();
    const followed = [];
    for (const s of [70.2, 80.2, 90.2]) {
      [x, y] = await at(s);
      await page.mouse.move(x, y, { steps: 4 });
      await sleep(120);
      const v = await seen();
      followed.push(v.picture === Math.round(s) && v.shown && !v.seeking && (await previewDiffers(Math.round(s))) === 0);
    }
    await page.screenshot({ path: path.join(outDir, 'drag.png') });
    const during = await snap(), dragSeconds = (Date.now() - dragBegan) / 1000;
    const wait = await armEvent('seek');
    await page.mouse.up();
    const landedAt = await wait();
    check(followed.every(Boolean) && during.moment >= playing.moment && during.moment - playing.moment < (dragSeconds + 0.5) * RATE && landedAt &&
      Math.abs(landedAt.time - 90.2) < 0.2,
      `a drag from 60 s to 90 s shows the pictures of 70, 80 and 90 s as it goes (${followed.join(', ')}), no seek meanwhile, ` +
      `and lands at ${landedAt && landedAt.time.toFixed(2)} s when let go`);
    await page.mouse.move(640, 300);
  }

  // The player on the show as it plays (after Escape at the insect, in the clouds).
  async function checkPlayer() {
    const facts = await page.evaluate(() => window.SELVA_LUMEN_FACTS);
    const END = facts.endRetrace, parts = facts.parts;
    const s0 = await snap();
    const marks = await page.evaluate(() => Array.from(document.querySelectorAll('#timeline .part'), (p) => p.dataset.name));
    check(JSON.stringify(s0.parts) === JSON.stringify(parts.map((p) => ({ name: p.name, start: p.start }))) && s0.parts.length === 7 &&
      JSON.stringify(marks) === JSON.stringify(parts.map((p) => p.name)) && s0.duration === facts.duration,
      `the parts: ${marks.join(', ')}, marked on the timeline, and the show's ${s0.duration.toFixed(1)} s`);
    // Their listed times are the program's (the facts' texts), on the marks, and the page's clock writes them alike.
    const listed = await page.evaluate(() => ({
      titles: Array.from(document.querySelectorAll('#timeline .part'), (p) => p.title),
      // A listed time, taken as ?t= takes it, lands in its part, on its picture or within the tenth after.
      landed: window.SELVA_LUMEN_FACTS.parts.map((p) => {
        const [m, s] = p.text.split(':');
        return window.SelvaLumenPage.clock.retraceAt(Number(m) * 60 + Number(s)) - p.retrace;
      }),
      keys: document.getElementById('keys-list').textContent,
    }));
    check(JSON.stringify(listed.titles) === JSON.stringify(parts.map((p) => p.name + ' ' + p.text)) &&
      listed.landed.every((d) => d >= 0 && d < 8) &&
      facts.keys.every((k) => listed.keys.includes(k.description)) && /first pass/.test(listed.keys),
      `the parts' listed times as the program writes them: ${listed.titles.join(', ')}; the keys listed from the program's table`);

    // Space pauses: the picture holds, no retrace is counted; again plays on, with no underrun.
    await page.mouse.move(600, 400);
    await page.mouse.move(640, 420);
    let next = await armEvent('pause');
    await page.keyboard.press('Space');
    const held = await next();
    const before = await snap(), heldPicture = await pictureSum();
    await sleep(2000);
    const still = await snap();
    await page.screenshot({ path: path.join(outDir, 'paused.png') });
    check(held && before.paused && still.retrace === held.retrace && still.moment === before.moment && (await pictureSum()) === heldPicture &&
      still.lateRetraces === before.lateRetraces && still.playedFrames - before.playedFrames < 0.3 * 44000,
      `Space pauses at retrace ${held && held.retrace}: 2 s later the same retrace and picture, ${((still.playedFrames - before.playedFrames) / 44).toFixed(0)} ms of sound played out`);
    next = await armEvent('play');
    await page.keyboard.press('Space');
    const resumed = await next();
    await sleep(2000);
    const [t1, r1] = await page.evaluate(() => [performance.now(), window.selvaLumen.retrace]);
    const on = await snap();
    const expected = (t1 - resumed.at) / 1000 * RATE;
    // (Late retraces are said, not checked: a busy machine makes them now and then.)
    check(resumed && !on.paused && Math.abs(r1 - held.retrace - expected) < 5 && on.underruns === before.underruns &&
      on.playedFrames - still.playedFrames > 1.6 * 44000,
      `Space plays on: ${r1 - held.retrace} retraces counted in the ${((t1 - resumed.at) / 1000).toFixed(2)} s since (${expected.toFixed(0)} by the clock, none for the pause), ` +
      `${on.underruns - before.underruns} underruns, ${on.lateRetraces - before.lateRetraces} late retraces, ${((on.playedFrames - still.playedFrames) / 44000).toFixed(1)} s of sound`);

    // Seeks, paused so that the picture holds: each lands on the native build's frame at the page's retrace.
    next = await armEvent('pause');
    await page.keyboard.press('KeyK');
    await next();
    const landed = async (what, act, want) => {
      const wait = await armEvent('seek');
      await act();
      const e = await wait();
      const s = await snap();
      const wrong = e ? await pictureDiffers(nativeFrame(s.retrace)) : -1;
      check(e && s.paused && s.retrace === e.retrace && (want === undefined || s.retrace === want) && wrong === 0,
        `${what}: lands paused at retrace ${s.retrace} (${s.time.toFixed(2)} s, ${s.effect}), the native frame there (${wrong} bytes differ), ${s.seekMs.toFixed(0)} ms from asking`);
      return s;
    };
    const nothing = await page.evaluate(() => { try { window.selvaLumen.seek('soon'); window.selvaLumen.seek(undefined); return true; } catch (e) { return String(e); } });
    check(nothing === true && (await snap()).retrace === (await snap()).retrace, 'seek() of something not a number does nothing and throws nothing');
    await landed('seek(-5), clamped: the beginning', () => page.evaluate(() => window.selvaLumen.seek(-5)));
    const mid = Math.ceil(30 * RATE);
    await landed('seek(30), mid-insect', () => page.evaluate(() => window.selvaLumen.seek(30)), mid);
    await landed('Right, 10 s on from the landing', () => page.keyboard.press('ArrowRight'), mid + facts.stepRetraces);
    await landed('. a frame on, paused', () => page.keyboard.press('Period'), mid + facts.stepRetraces + 1);
    await landed(', a frame back, paused', () => page.keyboard.press('Comma'), mid + facts.stepRetraces);
    await landed(', again, a frame back', () => page.keyboard.press('Comma'), mid + facts.stepRetraces - 1);
    await landed('Page Down, the next part', () => page.keyboard.press('PageDown'), parts[2].retrace);
    await page.mouse.move(640, 400);
    await landed('the part-before button, the clouds just begun', () => page.click('#before'), parts[1].retrace);
    await page.mouse.move(640, 420);
    const [x, y] = await timelinePoint(END - 35, END);
    const last = await landed('a click on the timeline at the last second', () => page.mouse.click(x, y));
    check(last.retrace >= END - 70, `  that is the last second (retrace ${last.retrace} of ${END})`);
    await page.screenshot({ path: path.join(outDir, 'seek-paused.png') });
    // Played on from there, the show ends.
    next = await armEvent('play');
    await page.keyboard.press('Space');
    await next();
    await page.waitForFunction(() => window.selvaLumen.state === 'ended', { timeout: 10000 });
    const end = await snap();
    check(end.exitCode === 0 && end.underruns === before.underruns, `played on from the last second, the show ends (exit code ${end.exitCode}, ${end.underruns - before.underruns} underruns)`);
    await page.mouse.move(640, 400);
    await page.mouse.move(640, 420);
    await page.screenshot({ path: path.join(outDir, 'bar-ended.png') });
  }

  // ?t= begins the show there: its picture the poster, the start playing on from it.
  async function checkLinks() {
    // Mute (M) and the volume are remembered from one visit to the next.
    await page.evaluate(() => { window.selvaLumen.volume = 0.4; });
    await page.keyboard.press('KeyM');
    const mutedNow = (await snap()).muted;
    await page.goto(url + '?t=1:40.5', { waitUntil: 'load' });
    await page.waitForFunction(() => window.selvaLumen.posterMs !== null, { timeout: 20000 });
    const kept = await page.evaluate(() => [window.selvaLumen.muted, window.selvaLumen.volume]);
    await page.keyboard.press('KeyM');
    const unmuted = await page.evaluate(() => !window.selvaLumen.muted && window.selvaLumen.volume === 0.4);
    check(mutedNow && kept[0] === true && kept[1] === 0.4 && unmuted, `M mutes, and the page keeps mute and volume (${kept[1]}) for the next visit; M again unmutes`);
    const p = await snap();
    const want = Math.ceil(100.5 * RATE);
    const wrong = await pictureDiffers(nativeFrame(want));
    const label = await page.evaluate(() => document.getElementById('start').textContent);
    await page.screenshot({ path: path.join(outDir, 'link-poster.png') });
    check(p.state === 'poster' && p.paused && p.retrace === want && wrong === 0 && /1:40\.5/.test(label),
      `?t=1:40.5: the poster is retrace ${p.retrace}'s picture as the native build draws it (${wrong} bytes differ), "${label}"`);
    await page.click('#start');
    await page.waitForFunction((w) => window.selvaLumen.retrace > w + 210, { timeout: 10000 }, want);
    const q = await snap();
    check(q.state === 'playing' && !q.paused && q.underruns === 0 && q.playedFrames > 2 * 44000 && q.effect === 'bobs',
      `started, it plays on from there: ${q.effect} at retrace ${q.retrace}, ${(q.playedFrames / 44000).toFixed(1)} s of sound, ${q.underruns} underruns`);
    await page.mouse.move(640, 400);
    await page.mouse.move(640, 420);
    await page.click('#link');
    await page.waitForFunction(() => !document.getElementById('toast').hidden, { timeout: 5000 });
    const link = (await snap()).link || '';
    check(/\?t=1:4\d\.\d$/.test(link), `"copy a link to this moment" gives ${link}`);
    await page.goto(url + '?t=1:75', { waitUntil: 'load' });
    await page.waitForFunction(() => !document.getElementById('notice').hidden && window.selvaLumen.posterMs !== null, { timeout: 20000 });
    const said = await page.evaluate(() => document.getElementById('notice').textContent);
    const titleWrong = await page.evaluate((want) => {
      const got = window.selvaLumen.picture();
      let w = 0;
      for (let i = 0; i < got.length; ++i) if (got[i] !== want[i]) ++w;
      return w;
    }, posterPixels);
    await page.screenshot({ path: path.join(outDir, 'link-refused.png') });
    const r = await snap();
    check(/t=1:75/.test(said) && /00 to 59/.test(said) && r.state === 'poster' && r.retrace === 0 && titleWrong === 0,
      `?t=1:75 says why on the page ("${said}") and offers the show from the beginning, the title picture its poster`);
  }

  // The stereo width in the bar's menu: what the worklet plays, taken by a
  // tap of the test's own (an AudioWorklet fed by the page's), per render
  // quantum: its time, the largest |left - right| and the sums for the
  // channels' correlation.
  function tapSound() { return page.evaluate(async () => {
    const S = window.SelvaLumenPage.sound;
    const code = `registerProcessor('selva-test-tap', class extends AudioWorkletProcessor {
      constructor() { super(); this.rows = []; }
      process(inputs) {
        const c = inputs[0];
        if (c.length === 2) {
          const l = c[0], r = c[1];
          let diff = 0, ll = 0, rr = 0, lr = 0;
          for (let i = 0; i < l.length; ++i) {
            diff = Math.max(diff, Math.abs(l[i] - r[i]));
            ll += l[i] * l[i]; rr += r[i] * r[i]; lr += l[i] * r[i];
          }
          this.rows.push([currentTime, diff, ll, rr, lr]);
        }
        if (this.rows.length >= 16) { this.port.postMessage(this.rows); this.rows = []; }
        return true;
      }
    });`;
    await S.ctx.audioWorklet.addModule(URL.createObjectURL(new Blob([code], { type: 'text/javascript' })));
    const tap = new AudioWorkletNode(S.ctx, 'selva-test-tap', { numberOfInputs: 1, numberOfOutputs: 0 });
    window.selvaTap = [];
    tap.port.onmessage = (e) => { for (const row of e.data) window.selvaTap.push(row); };
    S.node.connect(tap);
  }); }
  // The tap's quanta with sound in them, from context time `from` on: how
  // many, how many with the channels not identical, the last such, and the correlation.
  function tapped(from = 0) { return page.evaluate((a) => {
    const rows = window.selvaTap.filter((r) => r[0] >= a && r[2] + r[3] > 1e-4);
    const differ = rows.filter((r) => r[1] > 0);
    const sum = (k) => rows.reduce((s, r) => s + r[k], 0);
    return { quanta: rows.length, differ: differ.length, lastDiffers: differ.length ? differ[differ.length - 1][0] : null,
      correlation: sum(4) / Math.sqrt(sum(2) * sum(3)) };
  }, from); }
  async function checkStereo() {
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForSelector('#start:not([disabled])', { timeout: 20000 });
    await page.click('#start');
    await page.waitForFunction(() => window.selvaLumen.retrace > 150, { timeout: 20000 });
    await tapSound();
    await sleep(1500);
    const wide = await tapped();
    // Mono from the menu as the show plays: Home on its slider (which the slider keeps).
    await page.mouse.move(600, 400);
    await page.mouse.move(640, 420);
    await page.click('#settings');
    await page.evaluate(() => document.getElementById('stereo').addEventListener('input',
      () => { window.selvaStereoAt = window.SelvaLumenPage.sound.ctx.currentTime; }, { once: true }));
    await page.focus('#stereo');
    await page.keyboard.press('Home');
    const [asked, shown, moment] = await page.evaluate(() => [window.selvaStereoAt, document.getElementById('stereo-text').textContent,
      window.selvaLumen.moment]);
    await sleep(300);
    await page.screenshot({ path: path.join(outDir, 'menu-stereo.png') });
    await sleep(1700);
    const change = await tapped(asked);
    const latency = change.lastDiffers === null ? 0 : change.lastDiffers - asked + 128 / 44000;
    const mono = await tapped(asked + 0.6);
    const still = await page.evaluate((m) => window.selvaLumen.state === 'playing' && window.selvaLumen.moment > m && !window.selvaLumen.paused, moment);
    check(wide.quanta > 200 && wide.differ === wide.quanta && (await page.evaluate(() => window.selvaLumen.stereo)) === 0 && shown === 'mono' &&
      mono.quanta > 200 && mono.differ === 0 && latency < 0.6 && still,
      `stereo width: at 70 % the channels differ in all ${wide.quanta} quanta (correlation ${wide.correlation.toFixed(3)}); set to mono ` +
      `from the menu as the show plays, the worklet plays identical channels ${(1000 * latency).toFixed(0)} ms later ` +
      `(what was queued), ${mono.quanta} quanta since, ${mono.differ} not; the show plays on, no key reached the player`);
    // Kept for the next visit, and the run begins with it.
    await page.reload({ waitUntil: 'load' });
    await page.waitForSelector('#start:not([disabled])', { timeout: 20000 });
    const kept = await page.evaluate(() => [window.selvaLumen.stereo, document.getElementById('stereo').value,
      document.getElementById('stereo-text').textContent]);
    await page.click('#start');
    await page.waitForFunction(() => window.SelvaLumenPage.sound.node && window.selvaLumen.retrace > 0, { timeout: 20000 });
    await tapSound();
    await page.waitForFunction(() => window.selvaLumen.retrace > 280, { timeout: 20000 });
    const fromStart = await tapped();
    // And hard left and right, for the record; then the default again for what follows.
    await page.evaluate(() => { window.selvaLumen.stereo = 100; });
    const hardAt = await page.evaluate(() => window.SelvaLumenPage.sound.ctx.currentTime);
    await sleep(2000);
    const hard = await tapped(hardAt + 0.6);
    await page.evaluate(() => { window.selvaLumen.stereo = 70; });
    check(kept[0] === 0 && kept[1] === '0' && kept[2] === 'mono' && fromStart.quanta > 100 && fromStart.differ === 0 && hard.differ === hard.quanta,
      `the width is kept across a reload (${kept[0]}, the menu says "${kept[2]}") and the run begins with it: ${fromStart.quanta} quanta, ` +
      `${fromStart.differ} with the channels not identical; at 100 % their correlation is ${hard.correlation.toFixed(3)}`);
  }

  // On a touch screen: the hint names taps; a tap shows the controls, which hide again.
  async function checkTouch() {
    await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForSelector('#start:not([disabled])', { timeout: 20000 });
    const hint = await page.evaluate(() => document.getElementById('hint').textContent);
    await page.screenshot({ path: path.join(outDir, 'touch-poster.png') });
    await page.tap('#start');
    await page.waitForFunction(() => window.selvaLumen.retrace > 150, { timeout: 20000 });
    await page.touchscreen.tap(195, 420);
    await sleep(300);
    const shown = await page.evaluate(() => document.getElementById('stage').classList.contains('controls'));
    await page.screenshot({ path: path.join(outDir, 'touch-controls.png') });
    const facts = await page.evaluate(() => window.SELVA_LUMEN_FACTS);
    const wait = await armEvent('seek');
    const [x, y] = await timelinePoint(facts.parts[3].retrace + 300, facts.endRetrace);
    await page.touchscreen.tap(x, y);
    const landedAt = await wait();
    await sleep(2600);
    const hidden = await page.evaluate(() => !document.getElementById('stage').classList.contains('controls'));
    await page.screenshot({ path: path.join(outDir, 'touch-hidden.png') });
    const s = await snap();
    check(/Tap/.test(hint) && !/Space/.test(hint) && shown && landedAt && s.effect === 'water' && hidden,
      `on a touch screen the hint says "${hint}"; a tap shows the controls, a tap on the timeline goes to ${landedAt && (landedAt.time).toFixed(1)} s (${s.effect}), and they hide after 2 s`);
    // A finger dragged along the timeline shows the pictures as it goes; lifted, it seeks there and the picture goes.
    await page.touchscreen.tap(195, 420);
    await sleep(300);
    const point = (seconds) => timelinePoint(seconds / facts.retraceMs * 1000 + 0.5, facts.endRetrace);
    let [tx, ty] = await point(20.2);
    await page.touchscreen.touchStart(tx, ty);
    const pictures = [];
    for (const sec of [30.2, 40.2]) {
      [tx, ty] = await point(sec);
      await page.touchscreen.touchMove(tx, ty);
      await sleep(120);
      pictures.push(await page.evaluate(() => (document.getElementById('preview').hidden ? -1 : window.selvaLumen.hoverPicture)));
    }
    await page.screenshot({ path: path.join(outDir, 'touch-drag.png') });
    const lifted = await armEvent('seek');
    await page.touchscreen.touchEnd();
    const touchLanded = await lifted();
    const gone = await page.evaluate(() => document.getElementById('preview').hidden);
    check(pictures.join() === '30,40' && touchLanded && Math.abs(touchLanded.time - 40.2) < 0.5 && gone,
      `a finger dragged on the timeline shows the pictures of ${pictures.join(' and ')} s, and lifted lands at ${touchLanded && touchLanded.time.toFixed(2)} s, the picture gone`);
    await page.setViewport({ width: 1280, height: 960 });
  }

  // A minute of a viewer gone wild: seeks, pauses and the player's keys at
  // random gaps (0-400 ms, a burst now and then), from a seed. Then, paused
  // and settled, the picture must be the whole show's at the page's retrace,
  // and the sound must never have run dry.
  async function stormPlayer() {
    let state = stormSeed >>> 0 || 1;
    const random = () => { state ^= state << 13; state >>>= 0; state ^= state >>> 17; state ^= state << 5; state >>>= 0; return state / 4294967296; };
    const facts = await page.evaluate(() => window.SELVA_LUMEN_FACTS);
    const keys = ['ArrowLeft', 'ArrowRight', 'PageUp', 'PageDown', 'Home', 'Space', 'Period', 'Comma'];
    const counts = {};
    // SELVA_STORM_SLOWER=N: the page's thread N times slower (a slow machine).
    if (process.env.SELVA_STORM_SLOWER) await (await page.createCDPSession()).send('Emulation.setCPUThrottlingRate', { rate: Number(process.env.SELVA_STORM_SLOWER) });
    const began = Date.now();
    while (Date.now() - began < 60000) {
      const pick = random();
      let what;
      if (pick < 0.25) {
        const s = random() * facts.duration;
        what = 'seek';
        await page.evaluate((t) => window.selvaLumen.seek(t), s);
      } else if (pick < 0.35) {
        what = random() < 0.5 ? 'pause' : 'play';
        await page.evaluate((w) => window.selvaLumen[w](), what);
      } else {
        what = keys[Math.floor(random() * keys.length)];
        await page.keyboard.press(what);
      }
      counts[what] = (counts[what] || 0) + 1;
      const gap = random() < 0.15 ? random() * 15 : random() * 400;
      await sleep(gap);
      if ((await page.evaluate(() => window.selvaLumen.state)) === 'ended') {
        counts.ended = (counts.ended || 0) + 1;
        await page.evaluate(() => window.selvaLumen.seek(30));
      }
    }
    // Paused and settled: no seek on its way, the same retrace twice.
    await page.evaluate(() => window.selvaLumen.pause());
    await page.waitForFunction(() => window.selvaLumen.paused && !document.getElementById('stage').classList.contains('seeking'),
      { timeout: 15000, polling: 100 });
    await sleep(800);
    let s = await snap();
    // Played on a clock that missed retraces (a slow machine), the show is its
    // own since: a frame on lands on the whole show's again.
    const played = !s.exact;
    if (played) {
      await page.keyboard.press('Period');
      await page.waitForFunction(() => window.selvaLumen.exact && !document.getElementById('stage').classList.contains('seeking'),
        { timeout: 15000, polling: 100 });
      await sleep(300);
      s = await snap();
    }
    const wrong = await pictureDiffers(nativeFrame(s.retrace));
    await page.screenshot({ path: path.join(outDir, `storm-${stormSeed}.png`) });
    console.log(`storm ${stormSeed}: ${JSON.stringify(counts)}; underruns at retraces ${JSON.stringify(s.underrunList)}`);
    if (process.env.SELVA_STORM_DUMP) fs.writeFileSync(process.env.SELVA_STORM_DUMP, (await page.evaluate(() => (self.DBG || []).map((l) => l.join(' ')).join('\n'))) + '\n');
    check(wrong === 0, `storm ${stormSeed}: settled paused at retrace ${s.retrace} (${s.effect}${played ? ', after a frame on: retraces were missed since the last landing' : ''}), the whole show's frame there (${wrong} bytes differ)`);
    check(s.underruns === 0, `storm ${stormSeed}: audio underruns: ${s.underruns}`);
  }

  // Seeks to the last second, clicked on the timeline as the show plays; each
  // from the start again (a seek back to the title first).
  async function timeSeeks() {
    const facts = await page.evaluate(() => window.SELVA_LUMEN_FACTS);
    const END = facts.endRetrace;
    const handed = [], shown = [], wall = [];
    for (let i = 0; i < 7; ++i) {
      let wait = await armEvent('seek');
      await page.evaluate(() => window.selvaLumen.seek(5));
      await wait();
      await sleep(1500);
      await page.mouse.move(640, 400);
      await page.mouse.move(640, 420);
      const [x, y] = await timelinePoint(END - 35, END);
      wait = await armEvent('seek');
      const t0 = Date.now();
      await page.mouse.click(x, y);
      const e = await wait();
      wall.push(Date.now() - t0);
      await sleep(200);
      const s = await snap();
      check(e && s.moment >= END - 70, `seek ${i + 1}: retrace ${e && e.retrace}, ${s.seekMs.toFixed(0)} ms from the click to its picture handed to the canvas, ${s.seekShownMs.toFixed(0)} ms to the next frame drawn`);
      handed.push(s.seekMs);
      shown.push(s.seekShownMs);
    }
    const stats = (a) => { const b = [...a].sort((p, q) => p - q); return `min ${b[0].toFixed(0)}, median ${b[b.length >> 1].toFixed(0)}, max ${b[b.length - 1].toFixed(0)} ms`; };
    console.log(`seeks to the last second: to the picture handed on ${stats(handed)}; to the next frame drawn ${stats(shown)}; the test's own wall time ${stats(wall)}`);
  }
} finally {
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
process.exit(failures ? 1 : 0);
