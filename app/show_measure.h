// Where each part of the show begins, measured by playing the whole show on
// the virtual clock: what the build writes down for the player (app/make_show_facts.cpp).
#pragma once

#include "host/host_options.h"
#include "host/timeline.h"

// Runs the whole show, unseen and unheard, on a virtual host that finds the
// data as `options` say; the parts are the show's segments.
ShowTimeline measure_timeline(const HostOptions& options);
