// Plays the whole show on the virtual clock and prints a table of its seeks:
// the row each one leaves, the rows heard again or skipped, how far the cut
// is from a bar line, and the levels around it. Takes the program's host options
// (--data DIR, --key-events LIST, ...).
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "app/entry.h"
#include "app/sequence.h"
#include "host/host.h"
#include "tools/seek_probe.h"

int main(int argc, char** argv) {
    const EntryInfo entry{"seek_report", "seek_report: the show's seeks, measured on the virtual clock.\n" + options_help(),
                          true};
    CommandLine line;
    if (const std::optional<int> code = begin_entry(argc, argv, entry, line)) return *code;
    HostOptions& options = line.host;
    options.fast = true;
    std::ostringstream console;
    options.console = &console;
    const std::filesystem::path dir = options.data_dir.empty() ? options.exe_dir : options.data_dir;
    std::ifstream in(dir / "jungle.mod", std::ios::binary);
    const std::vector<uint8_t> module((std::istreambuf_iterator<char>(in)), {});
    if (module.empty()) {
        std::cerr << "seek_report: no jungle.mod in " << dir << "\n";
        return 1;
    }
    if (options.data_dir.empty()) options.data_dir = dir.string();
    SeekProbeHost host(options, module);
    const int code = run_demo(host, show_sequence());
    write_seek_table(std::cout, host.seeks());
    double left = 0.0, right = 0.0;
    const std::vector<int16_t>& audio = host.audio();
    for (size_t i = 0; i + 1 < audio.size(); i += 2) {
        left += double(audio[i]) * audio[i];
        right += double(audio[i + 1]) * audio[i + 1];
    }
    const double frames = static_cast<double>(audio.size() / 2) + 1e-9;
    std::cout << "show's sound: left " << 10.0 * std::log10(left / frames / 32768.0 / 32768.0) << " dBFS, right "
              << 10.0 * std::log10(right / frames / 32768.0 / 32768.0) << " dBFS RMS\n";
    std::cout << "rows per order:";
    for (int rows : host.order_rows()) std::cout << " " << rows;
    std::cout << "\nshow ended with code " << code << " at retrace " << host.retrace_count() << "\n";
    return code;
}
