// In the page the host writes its trace to /dev/web-trace, a terminal device
// (so each line is flushed as it ends) whose lines go to Module.onTraceLine.
if (typeof window !== 'undefined') {
  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function() {
    var dev = FS.makedev(64, 0);
    TTY.register(dev, {
      put_char: function(tty, val) {
        if (val === null || val === 10) {
          if (tty.output.length && Module['onTraceLine']) Module['onTraceLine'](UTF8ArrayToString(tty.output, 0));
          tty.output = [];
        } else {
          tty.output.push(val);
        }
      },
      flush: function(tty) {},
      fsync: function(tty) {}
    });
    FS.mkdev('/dev/web-trace', dev);
  });
}
