// The show's clock as the viewer reads it, by the program's rules on the
// program's exact rate (show-facts.js): a moment's text as moment_text
// writes it, and a time to its retrace as --start rounds it.
'use strict';
(function (P) {
  const [NUM, DEN] = P.FACTS.retraceRate.map(BigInt);
  const END = P.FACTS.endRetrace;  // the show ends here; its last moment is one before
  const seconds = (retrace) => retrace * P.FACTS.retraceMs / 1000;
  // Whole units of 1/`per` s that retrace r has begun (truncated: the moment shown has begun).
  const units = (r, per) => Number(BigInt(r) * DEN * BigInt(per) / NUM);
  // "1:40.5" with tenths, or "1:40".
  function clockText(retrace, tenths) {
    const t = units(Math.max(0, Math.round(retrace)), tenths ? 10 : 1);
    const s = tenths ? Math.floor(t / 10) : t;
    return Math.floor(s / 60) + ':' + String(s % 60).padStart(2, '0') + (tenths ? '.' + (t % 10) : '');
  }
  // "1:40.5" for a link or a list: the tenth rounded up, so that ?t= or
  // --start at it lands on retrace r's picture or within the tenth after.
  function listedText(retrace) {
    const n = BigInt(Math.max(0, Math.round(retrace))) * DEN * 10n;
    const t = Number((n + NUM - 1n) / NUM), s = Math.floor(t / 10);
    return Math.floor(s / 60) + ':' + String(s % 60).padStart(2, '0') + '.' + (t % 10);
  }
  // The first retrace at or after `s` seconds, as --start rounds nine
  // decimals, within the show; a nanosecond's slack, so that a moment's own
  // time (seconds(r), a double) is r again.
  function retraceAt(s) {
    if (!(s > 0)) return 0;
    if (s >= P.FACTS.duration) return END - 1;
    const ns = BigInt(s.toFixed(9).replace('.', '')) - 1n;
    if (ns <= 0n) return 0;
    const n = ns * NUM, d = 1000000000n * DEN;
    return Math.min(END - 1, Number(n / d + (n % d ? 1n : 0n)));
  }
  // --start's value for retrace r > 0: the first nanosecond whose retrace at or after is r.
  function startArgument(r) {
    const ns = (BigInt(r - 1) * DEN * 1000000000n) / NUM + 1n;
    return String(ns / 1000000000n) + '.' + String(ns % 1000000000n).padStart(9, '0');
  }
  P.clock = { END, seconds, clockText, listedText, retraceAt, startArgument };
})(self.SelvaLumenPage);
