// Ctrl-C and SIGTERM end the show as the program's own end does (the music
// stops, a recording is finished), with exit code 128 + the signal.
#pragma once

// Installs the handlers for SIGINT and SIGTERM (before SDL starts, so that
// it keeps them and does not turn them into a window close).
void install_stop_signals();
// The signal received since, 0 if none.
int stop_signal();
