// The browser back end (WebBackend) under node, its page side played by this
// test: a clock that moves only in the back end's waits, a sound queue heard
// at a steady pace from its first push, and a viewer's storm of commands and
// keys at chosen retraces. What the back end does is checked against
// host/backend.h: retraces counted only in waits, none while paused and no
// catch-up after, every burst of commands in one poll answered by one landing
// where all of them say, whose picture is the native program's at that
// retrace, the sound after a landing the whole show's from the landing's
// sample, no underrun, only the show's own keys in the trace, exit code 0.
// usage: node node_order_test.mjs BUILD_WEB_DIR
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

const require = createRequire(import.meta.url);
const W = path.resolve(process.argv[2] || 'build-web');
const N = path.join(W, 'native');
const NATIVE = fs.existsSync(path.join(N, 'selva-lumen')) ? path.join(N, 'selva-lumen') : path.join(N, 'demo');
const WASM_JS = path.join(W, 'wasm', 'selva-lumen-node.js');
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'selva-node-order-'));
process.on('exit', () => fs.rmSync(tmp, { recursive: true, force: true }));

const facts = {};
new Function('self', fs.readFileSync(path.join(N, 'show-facts.js'), 'utf8'))({ set SELVA_LUMEN_FACTS(f) { Object.assign(facts, f); } });
const [CLOCK_HZ, CLOCK_PER_RETRACE] = facts.retraceRate;
const RATE = facts.sampleRate;
const RETRACE_MS = facts.retraceMs;
const LAST = facts.endRetrace - 1;
const part = (name) => facts.parts.find((p) => p.name === name).retrace;
// The whole show's retrace r falls on this sample (exact in a double up to the show's length).
const retraceSample = (r) => Math.floor(r * RATE * CLOCK_PER_RETRACE / CLOCK_HZ);
const HOLD_MS = 250;  // a pause's wait between looks (web_host.cpp)
const CUSHION = RATE * 150 / 1000;

// --- the viewer: each burst handed over in one poll, at the first retrace
// at or after `at`, or (at: 0) at the `hold`-th look of a pause ---
const frame = part('dissolve') + 80;
const fiveParts = Array(5).fill('partAfter');
const script = [
  { at: 200, keys: [57, 185] },  // Space pressed and released: the show's, not the player's
  { at: 250, commands: ['pause'] },
  { at: 0, hold: 4, commands: ['play'] },  // on from where it held, after three whole holds
  { at: 300, commands: fiveParts },
  { at: part('dissolve') + 30, commands: ['partBefore', 'forward'] },  // within the grace: the part before
  { at: part('bobs') + facts.stepRetraces + 50, commands: ['beginning'] },  // a restart
  { at: 300, commands: fiveParts },
  { at: frame - 1, commands: ['pause', 'frameOn', 'frameOn', 'frameBack'] },
  { at: 0, hold: 3, commands: ['forward', 'play'] },  // after two whole holds
  { at: frame + facts.stepRetraces + 200, commands: ['back'] },
  { at: frame + 100, commands: ['pause'] },  // due at the landing
  { at: 0, hold: 1, commands: [1e9] },  // a seek past the end: the last retrace, still paused
  { at: 0, hold: 1, commands: ['partAfter'] },  // no part after the last: stays
  { at: 0, hold: 2, commands: ['frameOn', 'frameBack', 'play'] },  // no frame after the last
];
const expectedLandings = [part('dissolve'), part('bobs') + facts.stepRetraces, 0, part('dissolve'), frame,
  frame + facts.stepRetraces, frame + 200, LAST, LAST - 1];

// --- the page's side ---
let now = 1000;     // the fake clock, ms
const log = [];     // what the back end did, in order
const faults = [];
// A back end that breaks the order may never end the show: enough faults end the test.
const fault = (what) => {
  faults.push(`${what} (at retrace ${lastCount}, ${now.toFixed(3)} ms)`);
  if (faults.length < 20) return;
  for (const f of faults) console.log(`FAIL ${f}`);
  process.exit(1);
};
let lastCount = -1, lastPicture = null, pendingLanding = null, held = false, holds = 0, next = 0, endCode = null;
// The sound: queues, each from a drop (or the start) on.
// A queue is heard from its first push on, and not while paused.
const newQueue = (start) => ({ start, startKnown: start >= 0, samples: [], frames: 0, playedMs: 0, since: -1, pushed: false });
const queues = [newQueue(0)];
const queue = () => queues[queues.length - 1];
const heardNow = () => {
  const q = queue();
  return Math.floor((q.playedMs + (q.since >= 0 ? now - q.since : 0)) * RATE / 1000);
};
let underruns = 0;

const web = {
  audio: true,
  keys: [],
  commands: [],
  wait(ms, wakeUp) {
    log.push({ e: 'wait', ms, held });
    // Exactly as asked (the strictest a page's timer can be), and never nothing.
    let advance = Math.max(ms, 1e-6);
    if (held && next < script.length && script[next].at === 0 && ++holds >= script[next].hold) {
      // The page wakes a held show at once for a command.
      give(script[next++]);
      holds = 0;
      advance = Math.min(advance, 1);
    } else if (held && ms !== HOLD_MS) {
      fault(`a wait of ${ms} ms while paused`);
    } else if (held && holds > 100) {
      fault('held on for good');
    }
    now += advance;
    setImmediate(wakeUp);
  },
  heard: () => Math.min(heardNow(), queue().frames),
  cushion: () => CUSHION,
  push(samples) {
    const q = queue();
    if (!q.startKnown) fault('sound pushed between a seek\'s drop and its landing');
    if (!q.pushed && !held) q.since = now;
    q.pushed = true;
    q.samples.push(samples.slice());
    q.frames += samples.length >> 1;
    log.push({ e: 'push', frames: samples.length >> 1 });
  },
  flush() { log.push({ e: 'flush' }); },
  drop() {
    log.push({ e: 'drop' });
    queues.push(newQueue(-1));
  },
  retrace(count, moment, partIndex, due, rgba) {
    log.push({ e: 'retrace', count, moment, due, now });
    if (rgba) lastPicture = rgba.slice();
    // A landing's picture comes with the next retrace: its own, or at the
    // show's start (which shows nothing before it) the first.
    const landing = pendingLanding;
    pendingLanding = null;
    if (landing) {
      const shown = landing.count || 1;
      if (count !== shown) fault(`the landing at ${landing.count} shown at retrace ${count}`);
      landing.shown = count;
      landing.picture = lastPicture;
    }
    if (landing && count === landing.count) {
      // The landing's own retrace, counted by the landing.
    } else if (count !== lastCount) {
      if (held) fault(`retrace ${count} counted while paused`);
      if (count !== lastCount + 1 && lastCount >= 0) fault(`retrace ${count} after ${lastCount}: retraces missed or repeated`);
      // Counted only in a wait, and not before its time.
      let i = log.length - 2;
      while (i >= 0 && log[i].e !== 'wait' && log[i].e !== 'retrace') --i;
      if (i < 0 || log[i].e !== 'wait') fault(`retrace ${count} counted with no wait since the last`);
      if (due > now + 1e-6) fault(`retrace ${count} counted ${(due - now).toFixed(3)} ms before it is due`);
      if (now - due > RETRACE_MS) fault(`retrace ${count} shown ${(now - due).toFixed(3)} ms after it was due`);
    } else {
      fault(`a present with no new retrace (${count})`);
    }
    lastCount = count;
    if (heardNow() > queue().frames) ++underruns;
    if (!held && next < script.length && script[next].at > 0 && count >= script[next].at) give(script[next++]);
  },
  player(event, count, moment, partIndex) {
    log.push({ e: event, count, moment, part: partIndex });
    const q = queue();
    if (event === 'pause') {
      held = true;
      holds = 0;
      if (q.since >= 0) q.playedMs += now - q.since;
      q.since = -1;
    }
    if (event === 'play') {
      held = false;
      if (q.pushed) q.since = now;
    }
    if (event === 'seek') {
      // Every landing but the show's first start follows a drop of what was queued.
      if (q.startKnown && log.some((l) => l.e === 'seek' && l !== log[log.length - 1]))
        fault(`landing at ${count} with no drop of the sound before it`);
      q.start = retraceSample(count);
      q.startKnown = true;
      lastCount = count;
      pendingLanding = log[log.length - 1];
    }
  },
};
function give(burst) {
  log.push({ e: 'burst', burst });
  for (const k of burst.keys || []) web.keys.push(k);
  for (const c of burst.commands || []) web.commands.push(c);
}

// --- the run: the node module given the page's side and the fake clock ---
const trace = path.join(tmp, 'wasm.trace');
const started = Date.now();
await new Promise((resolve, reject) => {
  // Under node the module's clock (emscripten_get_now) is process.hrtime: the fake clock stands in for it.
  const fakeProcess = new Proxy(process, {
    get(target, key) {
      if (key === 'hrtime') return () => [Math.floor(now / 1000), (now % 1000) * 1e6];
      const v = target[key];
      return typeof v === 'function' ? v.bind(target) : v;
    },
  });
  const Module = {
    web,
    arguments: ['--data', N, '--trace', trace],
    thisProgram: 'selva-lumen',
    wasmBinary: fs.readFileSync(path.join(W, 'wasm', 'selva-lumen-node.wasm')),
    print: () => {},
    printErr: (line) => process.stderr.write(line + '\n'),
    // Main's return is lost to Asyncify's unwinding (quit comes at each of
    // them): the end told to the page says it, once main has returned.
    onShowEnd: (code) => { endCode = code; setImmediate(resolve); },
    quit: (code, toThrow) => { throw toThrow; },
    onAbort: (what) => reject(new Error(`aborted: ${what}`)),
  };
  new Function('Module', 'require', 'process', '__dirname', '__filename', fs.readFileSync(WASM_JS, 'utf8'))(
    Module, require, fakeProcess, path.dirname(WASM_JS), WASM_JS);
});
const wasmSeconds = (Date.now() - started) / 1000;

// --- the checks ---
const check = (ok, what) => { if (!ok) faults.push(what); };
check(endCode === 0, `exit code ${endCode}`);
check(next === script.length, `only ${next} of ${script.length} bursts handed over`);
const landings = log.filter((l) => l.e === 'seek');
check(JSON.stringify(landings.map((l) => l.count)) === JSON.stringify(expectedLandings),
  `landings ${landings.map((l) => l.count)}, not ${expectedLandings}`);
check(log.filter((l) => l.e === 'stay').length === 1, 'not one stay');
// Each burst that goes somewhere lands once, before the next burst comes.
let since = null;
for (const l of log) {
  if (l.e === 'burst' && (l.burst.commands || []).some((c) => c !== 'pause' && c !== 'play')) {
    if (since && since.n !== 1) faults.push(`a burst answered by ${since.n} landings`);
    since = { n: 0 };
  } else if ((l.e === 'seek' || l.e === 'stay') && since) ++since.n;
}
// No catch-up after a pause: the first retrace after playing on is the next.
for (let i = 0; i < log.length; ++i) {
  if (log[i].e !== 'play') continue;
  const r = log.slice(i).find((l) => l.e === 'retrace' || l.e === 'seek');
  if (r && r.e === 'retrace' && r.count !== log[i].count + 1) faults.push(`retrace ${r.count} first after playing on at ${log[i].count}`);
}
check(log.filter((l) => l.e === 'wait' && l.held && l.ms === HOLD_MS).length >= 2, 'no pause held its whole waits');

// The pictures at the landings: the native program's frames through their colour table.
function pngPixels(file) {
  const png = fs.readFileSync(file);
  let pos = 8, width = 0, height = 0, palette = null;
  const idat = [];
  while (pos < png.length) {
    const len = png.readUInt32BE(pos), type = png.toString('latin1', pos + 4, pos + 8), data = png.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') { width = data.readUInt32BE(0); height = data.readUInt32BE(4); }
    if (type === 'PLTE') palette = data;
    if (type === 'IDAT') idat.push(data);
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const rgba = new Uint8Array(width * height * 4);
  const prev = new Uint8Array(width), row = new Uint8Array(width);
  for (let y = 0; y < height; ++y) {
    const f = raw[y * (width + 1)], line = raw.subarray(y * (width + 1) + 1, (y + 1) * (width + 1));
    for (let x = 0; x < width; ++x) {
      const a = x > 0 ? row[x - 1] : 0, b = prev[x], c = x > 0 ? prev[x - 1] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const pred = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][f];
      row[x] = (line[x] + pred) & 0xFF;
    }
    for (let x = 0; x < width; ++x) rgba.set([...palette.subarray(3 * row[x], 3 * row[x] + 3), 255], 4 * (y * width + x));
    prev.set(row);
  }
  return rgba;
}
for (const l of landings) {
  const r = l.shown ?? (l.count || 1), dir = path.join(tmp, `frames-${r}`);
  execFileSync(NATIVE, ['--fast', '--data', N, '--frames', `${dir}:${r}-${r}`], { stdio: 'ignore' });
  const want = pngPixels(path.join(dir, String(r).padStart(6, '0') + '.png'));
  const got = l.picture;
  if (!got || got.length !== want.length || !got.every((v, i) => v === want[i]))
    faults.push(`the picture at the landing at ${l.count} is not the native program's`);
}

// The sound: each queue the whole show's from its first sample, the one after a landing from the landing's.
const wholeSound = path.join(tmp, 'native.sound');
execFileSync(path.join(N, 'web_entry'), ['--data', N, '--sound', wholeSound], { stdio: 'ignore' });
const whole = new Int16Array(new Uint8Array(fs.readFileSync(wholeSound)).buffer);
// The first push after a landing is the rest of the landing's tick, rendered
// by the seek in step with the whole show: the same samples. What follows is
// mixed a cushion ahead of the listener, so a fade's volume steps fall on
// other samples than in lockstep: the same only while the volume holds.
const sameFrames = [];
for (const q of queues) {
  if (!q.frames) continue;
  const got = new Int16Array(2 * q.frames);
  let o = 0;
  for (const p of q.samples) { got.set(p, o); o += p.length; }
  let same = 0;
  while (same < got.length && whole[2 * q.start + same] === got[same]) ++same;
  sameFrames.push(`${q.start}: ${same >> 1} of ${q.frames}`);
  if (same < q.samples[0].length) faults.push(`the sound from sample ${q.start} is not the whole show's there`);
}
check(underruns === 0, `${underruns} underruns`);

// The trace: the show's own keys only, and from the last landing on the whole show's.
const lines = fs.readFileSync(trace, 'utf8').trim().split('\n');
const keyLines = lines.filter((l) => / key /.test(l));
check(JSON.stringify(keyLines) === JSON.stringify(['200 key 57', '200 key 185']), `key lines: ${keyLines.join(', ')}`);
const nativeTrace = path.join(tmp, 'native.trace');
execFileSync(NATIVE, ['--fast', '--data', N, '--trace', nativeTrace], { stdio: 'ignore' });
const tail = fs.readFileSync(nativeTrace, 'utf8').trim().split('\n').filter((l) => parseInt(l, 10) >= expectedLandings.at(-1));
check(JSON.stringify(lines.slice(-tail.length)) === JSON.stringify(tail), 'the trace after the last landing is not the whole show\'s');

const retraces = log.filter((l) => l.e === 'retrace').length;
console.log(`sound queues, from the sample they start at: frames the same as the whole show's: ${sameFrames.join(', ')}`);
console.log(`${retraces} retraces shown, ${landings.length} landings, ` +
  `${log.filter((l) => l.e === 'wait').length} waits, ${underruns} underruns; the wasm ran ${wasmSeconds.toFixed(1)} s`);
for (const f of faults) console.log(`FAIL ${f}`);
if (!faults.length) console.log('ok   the web back end kept the order of host/backend.h');
process.exitCode = faults.length ? 1 : 0;
