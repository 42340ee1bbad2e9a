/*
 * Turns the command line into HostOptions and tests the output places it names. Parsing touches no
 * disk: it walks the arguments once, hands structured values to small parsers that report only
 * success or failure, and words the error itself. check_host_outputs works on the filled options
 * and does touch the disk, so that a bad frame folder or trace path shows up as a message before
 * anything is written there.
 */
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "host/host.h"

namespace {

bool parse_u64(const std::string& s, uint64_t& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(s.c_str(), &end, 10);
    // errno catches overflow, *end catches trailing characters as in "12x", and the minus is
    // refused because strtoull would wrap -1 to the largest value. `out` is written only on
    // success.
    if (errno || *end || s[0] == '-') return false;
    out = v;
    return true;
}

bool parse_key_events(const std::string& list, std::vector<KeyEvent>& out) {
    std::stringstream ss(list);
    std::string item;
    // "1@100,129@105" gives code 1 at retrace 100 and code 129 at retrace 105. Events are appended
    // in the order listed, so a repeated option adds to the earlier ones; those read before a bad
    // item stay in `out`.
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

bool parse_frames(const std::string& arg, HostOptions& o) {
    const size_t colon = arg.rfind(':');
    // Only a dash after the last colon makes a range: "shots:10-20" is folder "shots", retraces 10
    // to 20, while "shots:10" is a folder of that name and leaves the range as it was.
    if (colon == std::string::npos || arg.find('-', colon) == std::string::npos) {
        o.frames_dir = arg;
        return !arg.empty();
    }
    const std::string range = arg.substr(colon + 1);
    const size_t dash = range.find('-');
    o.frames_dir = arg.substr(0, colon);
    return !o.frames_dir.empty() && parse_u64(range.substr(0, dash), o.frames_first) &&
           parse_u64(range.substr(dash + 1), o.frames_last) && o.frames_first <= o.frames_last;
}

// WIDTHxHEIGHT, each a whole multiple of the screen's side.
bool parse_record_size(const std::string& arg, HostOptions& o) {
    const size_t x = arg.find('x');
    uint64_t w = 0, h = 0;
    if (x == std::string::npos || !parse_u64(arg.substr(0, x), w) || !parse_u64(arg.substr(x + 1), h)) return false;
    // Width and height may have different factors: 1600x1200 is 5 times 320 and 6 times 200. The
    // upper bound of 16 times, 5120x3200, also keeps both within an int for the casts below.
    if (w == 0 || h == 0 || w % SCREEN_WIDTH || h % SCREEN_HEIGHT || w > 16 * SCREEN_WIDTH || h > 16 * SCREEN_HEIGHT)
        return false;
    o.record_width = static_cast<int>(w);
    o.record_height = static_cast<int>(h);
    return true;
}

}  // namespace

std::string host_options_help() {
    // Written by hand, not derived from the parser: an option added to parse_host_options needs
    // its line here too.
    return "Usage: demo [options]\n"
           "  --fast                 virtual clock, no window, no audio device, as fast as possible\n"
           "  --record FILE          virtual clock; write the show as video with sound (.mkv/.mp4 via\n"
           "                         ffmpeg, else FILE as .wav plus a folder of PNG frames); wins over --fast\n"
           "  --record-size WxH      recorded picture size, whole multiples of 320x200 (default 1600x1200:\n"
           "                         5 x 6 pixels a screen pixel, 4:3 as a CRT showed it)\n"
           "  --record-lossless      record without loss for archiving: 320x200 (or --record-size),\n"
           "                         FFV1 video and FLAC sound in Matroska (.mkv)\n"
           "  --segment NAME         play only one segment of the show (the list is below)\n"
           "  --frames DIR[:A-B]     write the screen at retraces A..B as paletted PNG files\n"
           "  --trace FILE           write one line per host event\n"
           "  --key-events LIST      scripted keys: CODE@RETRACE,... (set-1 codes: 1 = Escape, 129 = release)\n"
           "  --memory BYTES         capacity of the allocation stack, at most 4294967296 (4 GiB)\n"
           "  --fail-alloc N         make the N-th block request fail\n"
           "  --data DIR             look for tout.bin and jungle.mod here first\n"
           "  --fullscreen           start in full screen (Alt+Enter toggles)\n"
           "  --scale N              window scale (default: largest that fits)\n"
           "  --help                 this list\n"
           "  --version              the program's version\n";
}

bool parse_host_options(int argc, char** argv, HostOptions& o, std::string& error, bool& help) {
    bool version = false;
    // --version is still accepted here, but the caller does not learn of it.
    return parse_host_options(argc, argv, o, error, help, version);
}

// --help and --version only set their flags and parsing goes on, so a bad argument after them
// still fails. On failure `o` keeps what was set before the bad argument.
bool parse_host_options(int argc, char** argv, HostOptions& o, std::string& error, bool& help, bool& version) {
    help = false;
    version = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            // Steps the loop's own index, so the value is not read again as an option; it is taken
            // as it stands, even when it begins with a dash.
            out = argv[++i];
            return true;
        };
        std::string v;
        uint64_t n = 0;
        if (a == "--help" || a == "-h") {
            help = true;
        } else if (a == "--version") {
            version = true;
        } else if (a == "--segment") {
            if (!value(o.segment)) return false;
        } else if (a == "--record-size") {
            if (!value(v)) return false;
            if (!parse_record_size(v, o)) {
                error = "--record-size wants WIDTHxHEIGHT, whole multiples of 320x200 up to 16 times (e.g. 1600x1200)";
                return false;
            }
        } else if (a == "--record-lossless") {
            o.record_lossless = true;
        } else if (a == "--fast") {
            o.fast = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--record") {
            if (!value(o.record_file)) return false;
        } else if (a == "--frames") {
            if (!value(v)) return false;
            if (!parse_frames(v, o)) {
                error = "--frames wants DIR or DIR:FIRST-LAST";
                return false;
            }
        } else if (a == "--trace") {
            if (!value(o.trace_file)) return false;
        } else if (a == "--key-events") {
            if (!value(v)) return false;
            if (!parse_key_events(v, o.key_events)) {
                error = "--key-events wants CODE@RETRACE,...";
                return false;
            }
        } else if (a == "--memory" || a == "--fail-alloc" || a == "--scale") {
            if (!value(v)) return false;
            if (!parse_u64(v, n)) {
                error = a + " wants a number";
                return false;
            }
            if (a == "--memory" && n > MAX_MEMORY_BYTES) {
                error = "--memory " + v + ": at most " + std::to_string(MAX_MEMORY_BYTES) +
                        " bytes (4 GiB), what 32-bit addresses reach";
                return false;
            }
            if (a == "--memory") o.memory = n;
            else if (a == "--fail-alloc") o.fail_alloc = n;
            else o.scale = static_cast<int>(std::min<uint64_t>(n, 64));
        } else if (a == "--data") {
            if (!value(o.data_dir)) return false;
        } else {
            error = "unknown option " + a;
            return false;
        }
    }
    return true;
}

bool check_host_outputs(const HostOptions& o, std::string& error) {
    namespace fs = std::filesystem;
    if (!o.frames_dir.empty()) {
        std::error_code ec;
        fs::create_directories(o.frames_dir, ec);
        // Whether the folder exists decides, not what create_directories returns, which is false
        // for a folder that was already there.
        if (!fs::is_directory(o.frames_dir)) {
            error = "--frames " + o.frames_dir + ": cannot make the folder (" +
                    (ec ? ec.message() : std::string("a file of that name is in the way")) + ")";
            return false;
        }
        // An existing folder may still refuse new files, so one is really created, then removed
        // again.
        const std::string probe = (fs::path(o.frames_dir) / ".demo-write-test").string();
        std::FILE* f = std::fopen(probe.c_str(), "wb");
        if (!f) {
            error = "--frames " + o.frames_dir + ": cannot write there (" + std::strerror(errno) + ")";
            return false;
        }
        std::fclose(f);
        fs::remove(probe, ec);
    }
    if (!o.trace_file.empty()) {
        std::error_code ec;
        if (fs::is_directory(o.trace_file, ec)) {
            error = "--trace " + o.trace_file + ": is a folder";
            return false;
        }
        // Opened for appending, so that the test does not empty a trace already there; a file that
        // did not exist is left behind empty.
        std::FILE* f = std::fopen(o.trace_file.c_str(), "a");
        if (!f) {
            error = "--trace " + o.trace_file + ": cannot write it (" + std::strerror(errno) + ")";
            return false;
        }
        std::fclose(f);
    }
    return true;
}

std::string executable_dir(const char* argv0) {
    std::error_code ec;
    // On Linux this link names the running program's file however it was started, which argv[0]
    // need not do.
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return self.parent_path().string();
    // A relative argv0 is resolved against the current directory; without argv0 the result is
    // empty.
    if (argv0) return std::filesystem::absolute(argv0, ec).parent_path().string();
    return {};
}
