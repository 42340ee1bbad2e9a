// Runs the show as the program does: the whole show (or one segment) on the
// host, started again as often as a seek asks for it.
#pragma once

#include "app/sequence.h"
#include "host/host.h"

// Returns the program's exit code.
int play_show(Host& host, const Segment* segment, const HostOptions& options);
