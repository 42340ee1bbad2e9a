#include "app/help.h"

#include "app/options.h"
#include "app/segment.h"

#ifndef SELVA_LUMEN_VERSION
#define SELVA_LUMEN_VERSION "unknown"
#endif
#ifndef SELVA_LUMEN_PROGRAM_NAME
#define SELVA_LUMEN_PROGRAM_NAME "selva-lumen"
#endif

std::string program_help() {
    return "Usage: " SELVA_LUMEN_PROGRAM_NAME " [options]\n" + options_help() +
           "\n"
           "Keys in the window:\n"
           "  Escape                 skip the running segment (the music moves on with it)\n"
           "  Alt+Enter              full screen on or off (keypad Enter too)\n"
           "  F12                    save a screenshot (PNG, as the window shows it)\n"
           "  closing the window     ends the show at once\n"
           "\n"
           "Segments, in show order (for --segment):\n  " +
           segment_names() +
           "\n"
           "\n"
           "With no display, name a recording: " SELVA_LUMEN_PROGRAM_NAME " --record show.mkv (or show.wav).\n";
}

std::string program_version() { return std::string(SELVA_LUMEN_PROGRAM_NAME " ") + SELVA_LUMEN_VERSION + "\n"; }

std::string program_name() { return SELVA_LUMEN_PROGRAM_NAME; }
