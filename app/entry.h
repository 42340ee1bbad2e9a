// The start every program entry shares: the command line parsed, --help and
// --version answered, the host options completed with what the show needs.
#pragma once

#include <optional>
#include <string>

#include "app/options.h"

struct EntryInfo {
    std::string name;   // as its messages begin
    std::string help;   // what --help prints
    bool locates_data;  // the data is also looked for beside the executable
};

// The program itself: "selva-lumen", its help, its data beside it.
EntryInfo program_entry();

// Parses argv into `line` and answers --help and --version. Returns the exit
// code when the program ends here (0 after help or version, 2 after one line
// on stderr saying what is wrong), nothing when the show goes on.
std::optional<int> begin_entry(int argc, char** argv, const EntryInfo& entry, CommandLine& line);

// One line "NAME: ERROR" on stderr; returns 2, the code of a refused command line.
int refuse(const EntryInfo& entry, const std::string& error);
