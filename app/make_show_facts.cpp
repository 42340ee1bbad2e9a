// What the build writes down about the show, measured by playing it once on
// the virtual clock with the data just made: where each part begins, for the
// program (show_parts.inc), the web page (show-facts.js, with the figures the
// page must not restate) and the manual page (its PARTS section).
//   make_show_facts DATA_DIR OUT_DIR MANUAL_TEMPLATE
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "app/show_measure.h"
#include "core/audio.h"
#include "core/screen.h"
#include "core/timing.h"
#include "host/player_keys.h"
#include "tools/show_strip.h"

namespace {

// The line of the manual's template that the parts take the place of.
constexpr char MANUAL_PARTS_LINE[] = ".\\\" The parts and their start times are written here by the build.";

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// A JavaScript string literal.
std::string quoted(std::string_view text) {
    std::string q = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') q += '\\';
        q += c;
    }
    return q + "\"";
}

double seconds(uint64_t retrace) { return static_cast<double>(retrace) * RETRACE_SECONDS; }

bool write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (!out) std::cerr << "make_show_facts: cannot write " << path << "\n";
    return static_cast<bool>(out);
}

std::string parts_source(const ShowTimeline& t) {
    std::ostringstream s;
    s << "// Made by the build (app/make_show_facts.cpp): where each part of the show\n"
      << "// begins in the whole show on the virtual clock, and where the show ends.\n"
      << "// (A part begins with its own first picture; its effect is entered a little before.)\n"
      << "inline constexpr uint64_t SHOW_PART_STARTS[] = {";
    for (size_t i = 0; i < t.parts.size(); ++i) s << (i ? ", " : "") << t.parts[i].start;
    s << "};\ninline constexpr uint64_t SHOW_PART_ENTERED[] = {";
    for (size_t i = 0; i < t.parts.size(); ++i) s << (i ? ", " : "") << t.parts[i].entered;
    s << "};\ninline constexpr uint64_t SHOW_END_RETRACE = " << t.length << ";\n";
    return s.str();
}

std::string facts_script(const ShowTimeline& t) {
    std::ostringstream s;
    s << "// Made by the build from the program's definitions and the show itself\n"
      << "// (app/make_show_facts.cpp).\n"
      << "self.SELVA_LUMEN_FACTS = {\n"
      << "  sampleRate: " << MUSIC_SAMPLE_RATE << ",\n"
      << "  retraceMs: " << number(RETRACE_SECONDS * 1000.0) << ",\n"
      // The exact rate, for the moments' text and --start's rounding as the program does them.
      << "  retraceRate: [" << RETRACE_RATE_NUMERATOR << ", " << RETRACE_RATE_DENOMINATOR << "],\n"
      << "  longestTickFrames: " << MUSIC_MAX_TICK_FRAMES << ",\n"
      << "  stereoPercent: " << DEFAULT_STEREO_PERCENT << ",\n"
      << "  screenWidth: " << SCREEN_WIDTH << ",\n"
      << "  screenHeight: " << SCREEN_HEIGHT << ",\n"
      << "  endRetrace: " << t.length << ",\n"
      << "  duration: " << number(seconds(t.length)) << ",\n"
      << "  endText: " << quoted(listed_time_text(t.length)) << ",\n"
      << "  stepRetraces: " << PLAYER_STEP_RETRACES << ",\n"
      << "  partGraceRetraces: " << PLAYER_PART_GRACE_RETRACES << ",\n"
      // The timeline's previews: the strip's pictures as the wasm hands them over.
      << "  stripWidth: " << STRIP_PICTURE_WIDTH << ",\n"
      << "  stripHeight: " << STRIP_PICTURE_HEIGHT << ",\n"
      << "  parts: [\n";
    for (const ShowPart& p : t.parts)
        s << "    { name: " << quoted(p.name) << ", retrace: " << p.start << ", start: " << number(seconds(p.start))
          << ", text: " << quoted(listed_time_text(p.start)) << " },\n";
    // The player's keys (host/player_keys.h): the page takes them as the window does.
    s << "  ],\n  keys: [\n";
    for (const PlayerKey& k : PLAYER_KEYS)
        s << "    { code: " << quoted(k.code) << ", request: " << quoted(k.command)
          << ", label: " << quoted(k.label) << ", description: " << quoted(k.description) << " },\n";
    s << "  ],\n};\n";
    return s.str();
}

bool write_manual(const std::string& template_path, const std::string& path, const ShowTimeline& t) {
    std::ifstream in(template_path, std::ios::binary);
    std::ostringstream out;
    bool placed = false;
    for (std::string line; std::getline(in, line);) {
        if (line != MANUAL_PARTS_LINE) {
            out << line << "\n";
            continue;
        }
        placed = true;
        for (const ShowPart& p : t.parts) out << ".TP\n.B " << p.name << "\n" << listed_time_text(p.start) << "\n";
        out << ".TP\n.I end\n" << listed_time_text(t.length) << "\n";
    }
    if (!placed) {
        std::cerr << "make_show_facts: " << template_path << " has no line for the parts\n";
        return false;
    }
    return write(path, out.str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: make_show_facts DATA_DIR OUT_DIR MANUAL_TEMPLATE\n";
        return 2;
    }
    HostOptions options;
    options.data_dir = argv[1];
    const ShowTimeline timeline = measure_timeline(options);
    if (timeline.length == 0) {
        std::cerr << "make_show_facts: the show did not run with the data in " << argv[1] << "\n";
        return 1;
    }
    const std::string out = argv[2];
    std::string manual = std::string(argv[3]);
    manual = out + "/" + manual.substr(manual.find_last_of('/') + 1);
    if (manual.size() > 3 && manual.compare(manual.size() - 3, 3, ".in") == 0) manual.resize(manual.size() - 3);
    const bool ok = write(out + "/show_parts.inc", parts_source(timeline)) &&
                    write(out + "/show-facts.js", facts_script(timeline)) && write_manual(argv[3], manual, timeline);
    return ok ? 0 : 1;
}
