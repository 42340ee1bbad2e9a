/*
 * Turns the command line into a CommandLine and refuses what cannot work before the show starts.
 * One table, OPTIONS, drives it: the parser looks each name up there and runs the entry's `apply`,
 * the combination check reads its `needs`, and the help prints its texts. Errors travel as one
 * line in `error` beside a false return. Parsing comes first, then the check of combinations,
 * which needs every option read; the paths are checked by a separate call, because that one
 * touches the disk.
 */
#include "app/options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <numeric>
#include <sstream>

#include "app/segment.h"
#include "app/show_parts.h"
#include "core/timing.h"
#include "host/host.h"
#include "host/platform.h"
#include "tools/recording_name.h"

namespace fs = std::filesystem;

namespace {

// The upper limit for --scale; the help text and the error message spell out 64 themselves, so
// change all three together.
constexpr int MAX_SCALE = 64;

// The value as the user typed it, quoted when it is empty.
std::string shown(const std::string& v) { return v.empty() ? "\"\"" : v; }

// Takes digits alone, because strtoull by itself would also accept leading spaces and a sign, and
// would wrap "-1" to a huge number. `out` is written on success only.
bool parse_u64(const std::string& s, uint64_t& out) {
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) return false;
    // strtoull sets errno on overflow but does not clear it on success, so an old value would look
    // like a failure. 18446744073709551615 passes; one more is refused.
    errno = 0;
    const unsigned long long v = std::strtoull(s.c_str(), nullptr, 10);
    if (errno) return false;
    out = v;
    return true;
}

// Returns false every time, so a caller can write the message and give up in a single return
// statement.
bool fail(std::string& error, const char* option, const std::string& value, const std::string& why) {
    error = std::string(option) + " " + shown(value) + ": " + why;
    return false;
}

// Both limits are inclusive. A number too big for 64 bits fails in parse_u64 and so gets the
// "whole number" message, not "out of range". `out` keeps its value on failure.
bool set_number(const char* option, const std::string& v, uint64_t lowest, uint64_t highest, const char* limits,
                uint64_t& out, std::string& error) {
    uint64_t n = 0;
    if (!parse_u64(v, n)) return fail(error, option, v, std::string("wants a whole number, ") + limits);
    if (n < lowest || n > highest) return fail(error, option, v, std::string("out of range: ") + limits);
    out = n;
    return true;
}

bool set_name(const char* option, const std::string& v, std::string& out, const char* what, std::string& error) {
    if (v.empty()) return fail(error, option, v, std::string("wants ") + what);
    out = v;
    return true;
}

// Reads "1@700,129@705" as code 1 at retrace 700 and code 129 at 705, in the order typed and
// without sorting. Events read before a bad item stay in `out`, so the list is of use only after
// true.
bool parse_key_events(const std::string& list, std::vector<KeyEvent>& out) {
    // getline gives no empty last item for "1@700,", so a trailing comma has to be caught here. An
    // empty item elsewhere fails below for want of its '@'.
    if (list.empty() || list.back() == ',') return false;
    std::stringstream ss(list);
    std::string item;
    while (std::getline(ss, item, ',')) {
        const size_t at = item.find('@');
        uint64_t code = 0, retrace = 0;
        if (at == std::string::npos || !parse_u64(item.substr(0, at), code) || code > 255 ||
            !parse_u64(item.substr(at + 1), retrace))
            return false;
        out.push_back({static_cast<uint8_t>(code), retrace});
    }
    return true;
}

// DIR, or DIR:FIRST-LAST. Whatever follows the last ':' is the range,
// unless that colon belongs to a drive's name (C:\frames).
bool parse_frames(const std::string& arg, HostOptions& o, std::string& error) {
    size_t colon = arg.rfind(':');
    // A colon within the drive's prefix separates nothing, so the whole argument is the folder:
    // substr up to npos takes all of it.
    if (colon != std::string::npos && colon < drive_prefix_length(arg)) colon = std::string::npos;
    o.frames_dir = arg.substr(0, colon);
    if (o.frames_dir.empty()) return fail(error, "--frames", arg, "wants a folder, DIR or DIR:FIRST-LAST");
    // Without a range, frames_first and frames_last keep the values they had before the call.
    if (colon == std::string::npos) return true;
    const std::string range = arg.substr(colon + 1);
    const size_t dash = range.find('-');
    if (dash == std::string::npos || !parse_u64(range.substr(0, dash), o.frames_first) ||
        !parse_u64(range.substr(dash + 1), o.frames_last))
        return fail(error, "--frames", arg,
                    "after the ':' comes the range FIRST-LAST of retrace counts (e.g. " + o.frames_dir + ":1-700)");
    // Equal ends are allowed and name a single retrace, as in out:700-700.
    if (o.frames_first > o.frames_last)
        return fail(error, "--frames", arg, "the range's first retrace comes after its last");
    return true;
}

// Digits only, at most `most` of them.
bool digits(const std::string& s, size_t most) {
    return !s.empty() && s.size() <= most && s.find_first_not_of("0123456789") == std::string::npos;
}

// TIME as seconds (100, 100.5) or minutes and seconds (1:40, 1:40.5), to the
// first retrace at or after it: ceil(TIME × 25,175,000 / 359,200), exactly.
bool parse_start(const std::string& v, HostOptions& o, std::string& error) {
    // Works in whole numbers throughout, since a rounded double could land one retrace off. The
    // text is split at ':' and then at '.', checked for form, and only then converted.
    const char* forms = "wants a time: seconds or M:SS, e.g. 100, 100.5, 1:40, 1:40.5";
    // The minus is taken off first so that a well-formed "-5" is told that it lies before the
    // start, while "-abc" still gets the list of forms.
    const bool negative = !v.empty() && v[0] == '-';
    const std::string t = negative ? v.substr(1) : v;
    const size_t colon = t.find(':');
    const std::string minutes = colon == std::string::npos ? "0" : t.substr(0, colon);
    const std::string rest = colon == std::string::npos ? t : t.substr(colon + 1);
    const size_t dot = rest.find('.');
    const std::string whole = rest.substr(0, dot);
    const std::string fraction = dot == std::string::npos ? "" : rest.substr(dot + 1);
    // The length limits keep stoul and stoull below from throwing. Digits are required on both
    // sides of a dot, so ".5" and "5." are refused. Seconds after a colon may have one or two
    // digits, and seconds alone up to seven.
    if (!digits(minutes, 6) || !digits(whole, colon == std::string::npos ? 7 : 2) ||
        (dot != std::string::npos && !digits(fraction, 9)))
        return fail(error, "--start", v, forms);
    if (negative) return fail(error, "--start", v, "comes before the show's start (times count from 0)");
    if (colon != std::string::npos && std::stoul(whole) >= 60)
        return fail(error, "--start", v, "the seconds of M:SS go from 00 to 59");
    const ShowTimeline& show = show_timeline();
    const std::string past_end = "at or past the show's end (" + listed_time_text(show.length) + ")";
    const uint64_t seconds = std::stoull(minutes) * 60 + std::stoull(whole);
    // A day is past any end, and keeps the exact sum below in 64 bits.
    if (seconds >= 86400) return fail(error, "--start", v, past_end);
    // Dividing both rate figures by their common divisor keeps the products small. 25,175,000 /
    // 359,200 becomes 125,875 / 1,796, and with under 86,400 seconds and at most nine decimals the
    // numerator stays below about 1.09e19, inside 64 bits. Another decimal could overflow it.
    constexpr uint64_t GCD = std::gcd(RETRACE_RATE_NUMERATOR, RETRACE_RATE_DENOMINATOR);
    uint64_t numerator = seconds, denominator = 1;
    // Each decimal shifts the fraction by ten: 100.5 becomes 1005 / 10.
    for (const char d : fraction) {
        numerator = numerator * 10 + static_cast<uint64_t>(d - '0');
        denominator *= 10;
    }
    numerator *= RETRACE_RATE_NUMERATOR / GCD;
    denominator *= RETRACE_RATE_DENOMINATOR / GCD;
    // Rounds up when anything is left over. For 1:40.5 that is 126,504,375 / 17,960, or 7043 with
    // a remainder, so retrace 7044.
    const uint64_t retrace = numerator / denominator + (numerator % denominator ? 1 : 0);
    if (retrace >= show.length) return fail(error, "--start", v, past_end);
    o.start_retrace = retrace;
    return true;
}

// WIDTHxHEIGHT, each a whole multiple of the screen's side.
bool parse_record_size(const std::string& arg, HostOptions& o) {
    // The two sides are checked apart, so their factors may differ: 1600x1200 is 5 times the width
    // and 6 times the height. Zero needs its own test because 0 % SCREEN_WIDTH is 0, and the limit
    // of 16 times keeps the casts to int exact.
    const size_t x = arg.find('x');
    uint64_t w = 0, h = 0;
    if (x == std::string::npos || !parse_u64(arg.substr(0, x), w) || !parse_u64(arg.substr(x + 1), h)) return false;
    if (w == 0 || h == 0 || w % SCREEN_WIDTH || h % SCREEN_HEIGHT || w > 16 * SCREEN_WIDTH || h > 16 * SCREEN_HEIGHT)
        return false;
    o.record_width = static_cast<int>(w);
    o.record_height = static_cast<int>(h);
    return true;
}

// Each entry holds the name, the value's placeholder (null for a plain switch, in brackets when it
// may be left out), the help text, `apply`, and optionally the option it needs. The order here is
// the order in the help. `apply` must fill `error` when it returns false.
const OptionSpec OPTIONS[] = {
    {"--fast", nullptr, "virtual clock, no window, no audio device, at full speed",
     [](const std::string&, CommandLine& c, std::string&) { return c.host.fast = true; }},
    {"--record", "FILE",
     "virtual clock; write the show as video with its sound\n"
     "(.mkv or .mp4, through ffmpeg) or its sound alone (.wav,\n"
     "or .flac through ffmpeg); wins over --fast",
     [](const std::string& v, CommandLine& c, std::string& e) {
         if (v.empty()) return fail(e, "--record", v, "wants a file name ending in " + recording_extensions());
         if (recording_kind(v) == RecordingKind::None)
             return fail(e, "--record", v, "the name must end in " + recording_extensions() + " (it says the kind of file)");
         c.host.record_file = v;
         return true;
     }},
    {"--record-size", "WxH",
     "recorded picture size, whole multiples of 320x200 up to\n"
     "16 times (default 1600x1200: 5 x 6 pixels a screen pixel);\n"
     "every size is shown at 4:3",
     [](const std::string& v, CommandLine& c, std::string& e) {
         if (!parse_record_size(v, c.host))
             return fail(e, "--record-size", v, "wants WIDTHxHEIGHT, whole multiples of 320x200 up to 16 times (e.g. 1600x1200)");
         return true;
     },
     "--record"},
    {"--record-lossless", nullptr,
     "record without loss for archiving: 320x200 (or\n"
     "--record-size), FFV1 video and FLAC sound in Matroska (.mkv)",
     [](const std::string&, CommandLine& c, std::string&) { return c.host.record_lossless = true; }, "--record"},
    {"--contact-sheet", "FILE",
     "virtual clock; write the whole show as a PNG grid of its\n"
     "moments, one a second, each labelled with its time",
     [](const std::string& v, CommandLine& c, std::string& e) {
         // The length test comes first because size() - 4 would wrap on a shorter name. Five
         // characters is the least, as in "a.png", and the ending must be in lower case.
         if (v.size() < 5 || v.compare(v.size() - 4, 4, ".png") != 0)
             return fail(e, "--contact-sheet", v, "wants a file name ending in .png");
         c.host.contact_sheet_file = v;
         return true;
     }},
    {"--contact-sheet-every", "N", "one moment every N seconds, 1 to 3600 (default 1)",
     [](const std::string& v, CommandLine& c, std::string& e) {
         uint64_t n = 0;
         if (!set_number("--contact-sheet-every", v, 1, 3600, "1 to 3600 seconds", n, e)) return false;
         c.host.contact_sheet_every = static_cast<uint32_t>(n);
         return true;
     },
     "--contact-sheet"},
    {"--segment", "NAME", "play only one segment of the show (the list is below)",
     [](const std::string& v, CommandLine& c, std::string& e) {
         const Segment* segment = find_segment(v);
         if (!segment) return fail(e, "--segment", v, "no such segment; the segments are " + segment_names());
         c.host.segment = segment->name;
         return true;
     }},
    {"--start", "TIME",
     "begin at that moment of the whole show (seconds or M:SS,\n"
     "e.g. 100.5 or 1:40.5; the parts' times are below)",
     [](const std::string& v, CommandLine& c, std::string& e) { return parse_start(v, c.host, e); }},
    {"--loop", "[N]",
     "when the show ends it begins again at once: for ever,\n"
     "or N times (from the beginning after the first)",
     [](const std::string& v, CommandLine& c, std::string& e) {
         // A bare --loop stores 0 for endless play. That is why a typed number starts at 1:
         // "--loop 0" is refused rather than taken as for ever.
         if (v.empty()) return (c.host.loops = 0), true;
         return set_number("--loop", v, 1, UINT64_MAX, "the times to play the show, from 1", c.host.loops, e);
     }},
    {"--stereo", "PERCENT",
     "stereo width of the music: 0 (mono) to 100 (hard left\n"
     "and right, as the module pans); default 70",
     [](const std::string& v, CommandLine& c, std::string& e) {
         uint64_t n = 0;
         if (!set_number("--stereo", v, 0, 100, "0 (mono) to 100 (hard left and right)", n, e)) return false;
         c.host.stereo = static_cast<int>(n);
         return true;
     }},
    {"--frames", "DIR[:A-B]", "write the screen at retraces A..B as paletted PNG files",
     [](const std::string& v, CommandLine& c, std::string& e) { return parse_frames(v, c.host, e); }},
    {"--trace", "FILE", "write one line per host event",
     [](const std::string& v, CommandLine& c, std::string& e) {
         return set_name("--trace", v, c.host.trace_file, "a file name", e);
     }},
    {"--key-events", "LIST", "scripted keys: CODE@RETRACE,... (set-1 codes:\n1 = Escape, 129 = its release)",
     [](const std::string& v, CommandLine& c, std::string& e) {
         if (!parse_key_events(v, c.host.key_events))
             return fail(e, "--key-events", v, "wants CODE@RETRACE,... with codes 0 to 255 (e.g. 1@700,129@705)");
         return true;
     }},
    {"--memory", "BYTES", "capacity of the allocation stack, at most 4294967296 (4 GiB)",
     [](const std::string& v, CommandLine& c, std::string& e) {
         return set_number("--memory", v, 0, MAX_MEMORY_BYTES,
                           "at most 4294967296 bytes (4 GiB), what 32-bit addresses reach", c.host.memory, e);
     }},
    {"--fail-alloc", "N", "make the N-th block request fail",
     [](const std::string& v, CommandLine& c, std::string& e) {
         return set_number("--fail-alloc", v, 1, UINT64_MAX, "1 for the first block request, 2 for the second, ...",
                           c.host.fail_alloc, e);
     }},
    {"--data", "DIR", "look for tout.bin and jungle.mod here first",
     [](const std::string& v, CommandLine& c, std::string& e) {
         return set_name("--data", v, c.host.data_dir, "a folder", e);
     }},
    {"--fullscreen", nullptr, "start in full screen (Alt+Enter toggles)",
     [](const std::string&, CommandLine& c, std::string&) { return c.host.fullscreen = true; }},
    {"--scale", "N", "window scale, 1 to 64 (default: largest that fits)",
     [](const std::string& v, CommandLine& c, std::string& e) {
         uint64_t n = 0;
         if (!set_number("--scale", v, 1, MAX_SCALE, "1 to 64 (times 320x240)", n, e)) return false;
         c.host.scale = static_cast<int>(n);
         return true;
     }},
    {"--help", nullptr, "this list",
     [](const std::string&, CommandLine& c, std::string&) { return c.help = true; }},
    {"--version", nullptr, "the program's version",
     [](const std::string&, CommandLine& c, std::string&) { return c.version = true; }},
};

// Names must match in full, so no abbreviation is accepted. The pointer leads into the static
// table and needs no release; null means an unknown name.
const OptionSpec* find_option(const std::string& name) {
    for (const OptionSpec& o : OPTIONS)
        if (name == o.name) return &o;
    return nullptr;
}

// What may not be asked together, once every option is read.
bool check_combinations(const CommandLine& c, const std::map<std::string, std::string>& given, std::string& error) {
    // Every key in `given` was found in the table before it was stored, so `o` is not null here.
    // The option named in `needs` must itself be in the table and take a value, as the message
    // prints its placeholder: "--record-size 640x400: only with --record FILE". The map is sorted,
    // so of several errors the first by name is reported.
    for (const auto& [name, value] : given) {
        const OptionSpec* o = find_option(name);
        if (o->needs && !given.count(o->needs)) {
            error = name + (value.empty() ? "" : " " + value) + ": only with " + o->needs + " " + find_option(o->needs)->value;
            return false;
        }
    }
    const HostOptions& h = c.host;
    // Presence is asked of `given`, not of the stored values: "--start 0" and a bare --loop both
    // store 0, which does not show that they were typed.
    if (given.count("--start") && given.count("--segment")) {
        error = "--start " + given.at("--start") + ": not with --segment (a segment plays alone from its own start)";
        return false;
    }
    if (given.count("--loop") && !h.record_file.empty()) {
        error = "--loop with --record " + h.record_file + ": a recording holds the show once (a player can loop the file)";
        return false;
    }
    if (!h.contact_sheet_file.empty()) {
        // The sheet is the whole show, with only the frames it shows drawn.
        for (const char* other : {"--record", "--segment", "--start", "--frames", "--loop"}) {
            if (given.count(other)) {
                error = "--contact-sheet " + h.contact_sheet_file + ": not with " + other + " (the sheet is the whole show" +
                        (std::string(other) == "--frames" ? ", and draws only the frames it shows)" : ")");
                return false;
            }
        }
    }
    const RecordingKind kind = recording_kind(h.record_file);
    // By now --record is known to be there, because --record-lossless needs it and that was
    // checked above. A sound file and a video of another kind are both refused, each with its own
    // reason.
    if (h.record_lossless && kind != RecordingKind::Matroska) {
        error = "--record-lossless with --record " + h.record_file +
                (sound_only(kind) ? ": the sound alone is recorded without loss already"
                                              : ": a lossless recording is Matroska; name it .mkv");
        return false;
    }
    if (h.record_width && sound_only(kind)) {
        error = "--record-size with --record " + h.record_file + ": a sound recording has no picture";
        return false;
    }
    const bool windowless = h.fast || !h.record_file.empty() || !h.contact_sheet_file.empty();
    for (const char* window_option : {"--fullscreen", "--scale"}) {
        if (windowless && given.count(window_option)) {
            // When several of these are given, the message names --record before --fast, as a
            // recording wins over it.
            const char* clock = !h.record_file.empty() ? "--record" : !h.contact_sheet_file.empty() ? "--contact-sheet" : "--fast";
            error = std::string(window_option) + " with " + clock +
                    ": there is no window on the virtual clock";
            return false;
        }
    }
    return true;
}

}  // namespace

// A view of the static table, valid for the whole run; nothing is copied.
std::span<const OptionSpec> option_table() { return OPTIONS; }

// Goes through the arguments from left to right, applying each option at once and noting it in
// `given` for the check at the end. After a false return `line` may be partly filled and should
// not be used.
bool parse_command_line(int argc, char** argv, CommandLine& line, std::string& error) {
    std::map<std::string, std::string> given;
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        // Renamed before the lookup, so "-h --help" counts as the same option given twice.
        if (name == "-h") name = "--help";
        const OptionSpec* o = find_option(name);
        if (!o) {
            error = (name.rfind("-", 0) == 0 ? "unknown option " : "unexpected argument ") + shown(name) +
                    " (--help lists the options)";
            return false;
        }
        if (given.count(name)) {
            error = name + " given twice";
            return false;
        }
        std::string value;
        // A value in brackets may be left out: what follows is then the next option.
        const bool optional = o->value && o->value[0] == '[';
        if (optional) {
            // An empty argument does not begin with '-', so it is taken as the value and refused
            // on the next lines. Passed on, it would look like a value left out, and --loop ""
            // would play for ever.
            if (i + 1 < argc && argv[i + 1][0] != '-') {
                value = argv[++i];
                if (value.empty()) return fail(error, name.c_str(), value, std::string("wants ") + o->value + " or nothing");
            }
        } else if (o->value) {
            if (i + 1 >= argc) {
                error = name + " needs a value: " + name + " " + o->value;
                return false;
            }
            // A required value is taken even when it begins with '-', so "--start -5" reaches
            // parse_start and gets its own message.
            value = argv[++i];
        }
        given[name] = value;
        if (!o->apply(value, line, error)) return false;
    }
    return check_combinations(line, given, error);
}

std::string options_help() {
    constexpr size_t TEXT_COLUMN = 25;
    std::string out;
    for (const OptionSpec& o : OPTIONS) {
        // A short head is padded to column 25. "  --contact-sheet-every N" already fills 25
        // characters, so it grows to 27 and its text starts two columns further right.
        std::string head = std::string("  ") + o.name + (o.value ? std::string(" ") + o.value : "");
        // Two spaces at least after a long one, which tell the name from its text.
        head.resize(std::max(head.size() + 2, TEXT_COLUMN), ' ');
        std::string text = o.help;
        // Indents every further line of the help text to the text column; `at` skips the spaces
        // just inserted before the search goes on.
        for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
            text.insert(at + 1, std::string(TEXT_COLUMN, ' ')), at += TEXT_COLUMN;
        out += head + text + "\n";
    }
    return out;
}

// Stops at the first path that cannot be used. `error` must be empty on entry, because the contact
// sheet's part tells failure by whether it holds text. The call is not a pure check: it makes the
// --frames folder and may create the trace file.
bool check_host_paths(const HostOptions& o, std::string& error) {
    std::error_code ec;
    if (!o.data_dir.empty() && !fs::is_directory(path_of(o.data_dir), ec)) {
        error = "--data " + o.data_dir + ": " +
                (fs::exists(path_of(o.data_dir), ec) ? "is not a folder" : "no such folder") +
                " (it is where tout.bin and jungle.mod are looked for first)";
        return false;
    }
    if (!o.frames_dir.empty()) {
        // The result is judged by whether the folder is there afterwards, so one that already
        // exists is fine. The next test leaves `ec` alone, which keeps the reason for the message.
        fs::create_directories(path_of(o.frames_dir), ec);
        if (!fs::is_directory(path_of(o.frames_dir))) {
            error = "--frames " + o.frames_dir + ": cannot make the folder (" +
                    (ec ? ec.message() : std::string("a file of that name is in the way")) + ")";
            return false;
        }
        if (!folder_writable(o.frames_dir)) {
            error = "--frames " + o.frames_dir + ": cannot write there (" + std::strerror(errno) + ")";
            return false;
        }
    }
    if (!o.trace_file.empty()) {
        if (fs::is_directory(path_of(o.trace_file), ec)) {
            error = "--trace " + o.trace_file + ": is a folder";
            return false;
        }
        // Opened to append, which proves that the file can be written without emptying one that
        // exists; a missing file is created empty.
        std::FILE* f = std::fopen(o.trace_file.c_str(), "a");
        if (!f) {
            error = "--trace " + o.trace_file + ": cannot write it (" + std::strerror(errno) + ")";
            return false;
        }
        std::fclose(f);
    }
    if (!o.contact_sheet_file.empty()) {
        // Known before the show runs, rather than after it.
        const fs::path parent = fs::path(o.contact_sheet_file).parent_path();
        // A bare file name has no parent path, so the current folder is the one tested.
        const std::string folder = parent.empty() ? "." : parent.string();
        const std::string named = "--contact-sheet " + o.contact_sheet_file + ": ";
        if (fs::is_directory(o.contact_sheet_file, ec)) error = named + "is a folder";
        else if (!fs::is_directory(folder, ec)) error = named + "no folder " + folder;
        else if (!folder_writable(folder)) error = named + "cannot write there (" + std::strerror(errno) + ")";
        if (!error.empty()) return false;
    }
    return true;
}

// Prefers the path the platform reports for the running program. Otherwise argv0 is made absolute
// against the current folder, and with neither the result is an empty string.
std::string executable_dir(const char* argv0) {
    const std::string self = program_file();
    if (!self.empty()) return path_of(self).parent_path().string();
    std::error_code ec;
    if (argv0) return fs::absolute(path_of(argv0), ec).parent_path().string();
    return {};
}
