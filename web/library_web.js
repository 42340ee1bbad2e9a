// The page's side of the web back end (host/web/web_host.cpp). Module.web is
// set by the page (run.js), or under node by a test that plays the page;
// without it none of these but the first two is called.
mergeInto(LibraryManager.library, {
  web_is_page: function() {
    return typeof window !== 'undefined' ? 1 : 0;
  },
  web_has_page_side: function() {
    return Module['web'] ? 1 : 0;
  },
  web_show_end: function(code) {
    if (Module['onShowEnd']) Module['onShowEnd'](code);
  },
  // One sleep function for every wait, the time beside it: a wait makes no closure of its own.
  $webWaitMs: 0,
  $webSleep: function(wakeUp) {
    Module['web'].wait(webWaitMs, wakeUp);
  },
  $webSleep__deps: ['$webWaitMs'],
  web_wait__deps: ['$Asyncify', '$webSleep', '$webWaitMs'],
  web_wait: function(ms) {
    webWaitMs = ms;
    return Asyncify.handleSleep(webSleep);
  },
  web_audio_open: function() {
    return Module['web'] && Module['web'].audio ? 1 : 0;
  },
  web_audio_heard: function() {
    return Module['web'].heard() | 0;
  },
  web_audio_cushion: function() {
    return Module['web'].cushion();
  },
  web_audio_drop: function() {
    Module['web'].drop();
  },
  web_audio_push: function(ptr, frames) {
    Module['web'].push(HEAP16.subarray(ptr >> 1, (ptr >> 1) + 2 * frames));
  },
  web_audio_flush: function() {
    Module['web'].flush();
  },
  web_next_key: function() {
    var keys = Module['web'].keys;
    return keys.length ? keys.shift() : -1;
  },
  // The player's commands as WebBackend reads them (host/web/web_host.cpp,
  // PageCommand): a seek to retrace R is R, the others below zero; the
  // stereo width { stereo: P } is stereo - P.
  $webCommands: { pause: -2, play: -3, back: -4, forward: -5, partBefore: -6, partAfter: -7, beginning: -8,
    frameBack: -9, frameOn: -10, loopOff: -11, loopOn: -12, stereo: -100 },
  web_next_command__deps: ['$webCommands'],
  web_next_command: function() {
    var c = Module['web'].commands.shift();
    if (c === undefined) return -1;
    if (typeof c === 'object') return webCommands.stereo - c.stereo;
    return typeof c === 'number' ? c : webCommands[c];
  },
  // What became of them (PlayerEvent there).
  $webPlayerEvents: ['pause', 'play', 'seek', 'stay'],
  web_player__deps: ['$webPlayerEvents'],
  web_player: function(event, count, moment, part) {
    Module['web'].player(webPlayerEvents[event], count, moment, part);
  },
  // The frame's view over the heap, made again only if the heap moved.
  $webFrameView: null,
  web_retrace__deps: ['$webFrameView'],
  web_retrace: function(count, moment, part, due, ptr, bytes) {
    if (ptr && (!webFrameView || webFrameView.buffer !== HEAPU8.buffer || webFrameView.byteOffset !== ptr))
      webFrameView = new Uint8ClampedArray(HEAPU8.buffer, ptr, bytes);
    Module['web'].retrace(count, moment, part, due, ptr ? webFrameView : null);
  },
});
