// The show's parts and where each begins in the whole show, as the build
// measured them (app/make_show_facts.cpp): for the player, --start and --help.
#pragma once

#include "host/timeline.h"

const ShowTimeline& show_timeline();
