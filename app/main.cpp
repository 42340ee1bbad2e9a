// The program: parses the host options, picks the back end, runs the show (or
// one segment of it).
#include <iostream>

#include "app/entry.h"
#include "app/help.h"
#include "app/play.h"
#include "app/segment.h"
#include "app/show_length.h"
#include "host/host.h"
#include "host/platform.h"
#include "host/stop_signal.h"
#include "tools/recorder.h"
#include "tools/show_strip.h"

namespace {

std::string frames_range(const HostOptions& o) {
    return o.frames_dir + ":" + std::to_string(o.frames_first) + "-" + std::to_string(o.frames_last);
}

// A --frames range that starts after the show ends writes nothing: that is
// said, not passed over.
bool frames_range_reached(const HostOptions& o, uint64_t last_retrace, bool ran) {
    // Only the start of the range counts: a range that begins in time but runs past the end still
    // writes frames. For the title alone, 1245 retraces long, 1300-1400 is refused and 1200-1400
    // passes.
    if (o.frames_dir.empty() || o.frames_first <= last_retrace) return true;
    std::cerr << program_name() << ": --frames " << frames_range(o) << ": the show "
              << (ran ? "ended at retrace " : "ends at retrace ") << last_retrace
              << (ran ? ", before the range: no frame was written\n" : ", before the range: no frame would be written\n");
    return false;
}

// The whole show on the virtual clock, its moments written as one picture.
int write_sheet(HostOptions options) {
    options.fast = true;
    StripHost host(options, show_retraces(""), options.contact_sheet_every);
    const int code = play_show(host, nullptr, options);
    if (code != 0) return code;
    if (!write_contact_sheet(options.contact_sheet_file, host.strip())) {
        std::cerr << program_name() << ": --contact-sheet " << options.contact_sheet_file << ": cannot write the file\n";
        return 1;
    }
    return 0;
}

int run(int argc, char** argv) {
    const EntryInfo entry = program_entry();
    CommandLine line;
    if (const std::optional<int> code = begin_entry(argc, argv, entry, line)) return *code;
    HostOptions& options = line.host;
    std::string error;
    // Checked before anything is made: a recording first, then the range of
    // --frames, then the folders and files (which makes the --frames folder).
    const uint64_t length = show_retraces(options.segment);
    if (!options.record_file.empty() && !check_recording(options, recorder_settings(options), error))
        return refuse(entry, error);
    if (options.key_events.empty() && !frames_range_reached(options, length, false)) return 2;
    if (!check_host_paths(options, error)) return refuse(entry, error);
    const Segment* segment = options.segment.empty() ? nullptr : find_segment(options.segment);
    install_stop_signals();
    try {
        if (!options.contact_sheet_file.empty()) return write_sheet(options);
        const std::unique_ptr<Host> host =
            options.record_file.empty() ? make_host(options) : make_recording_host(options, length);
        const int code = play_show(*host, segment, options);
        if (code == 0 && stop_signal()) return 128 + stop_signal();
        if (code == 0 && !frames_range_reached(options, host->retrace_count(), true)) return 2;
        return code;
    } catch (const NoDisplay& e) {
        std::cerr << program_name() << ": " << e.what() << ".\n"
                  << "To record the show instead, name the file: " << program_name()
                  << " --record show.mkv (or show.wav for the sound)\n";
        return 2;
    } catch (const RecordingFailed& e) {
        std::cerr << program_name() << ": recording failed: " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << program_name() << ": " << e.what() << "\n";
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    begin_console();
    if (const std::string missing = missing_program_parts(); !missing.empty()) {
        std::cerr << missing;
        return end_console(1, "Selva Lumen");
    }
    // Titled as the Start menu names the program.
    return end_console(run(argc, argv), "Selva Lumen");
}
