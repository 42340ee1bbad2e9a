/*
 * Turns argv into either a filled CommandLine or an exit code, sending parse errors through
 * `refuse` and completing the host options last.
 */
#include "app/entry.h"

#include <iostream>

#include "app/help.h"
#include "app/show_length.h"

EntryInfo program_entry() { return {program_name(), program_help(), true}; }

std::optional<int> begin_entry(int argc, char** argv, const EntryInfo& entry, CommandLine& line) {
    std::string error;
    if (!parse_command_line(argc, argv, line, error)) return refuse(entry, error);
    // With both flags set the help wins, and neither way are the host fields below filled.
    if (line.help || line.version) {
        std::cout << (line.help ? entry.help : program_version());
        return 0;
    }
    if (entry.locates_data) line.host.exe_dir = executable_dir(argv[0]);
    line.host.memory_needed = SHOW_MEMORY_BYTES;
    return std::nullopt;
}

int refuse(const EntryInfo& entry, const std::string& error) {
    std::cerr << entry.name << ": " << error << "\n";
    return 2;
}
