// The command line: one table of options, from which the parser and the
// options part of --help both come.
#pragma once

#include <span>
#include <string>

#include "host/host_options.h"

struct CommandLine {
    HostOptions host;
    bool help = false;
    bool version = false;
};

struct OptionSpec {
    const char* name;   // "--record"
    const char* value;  // what follows it ("FILE"); nullptr for a switch
    const char* help;   // the help's text, lines separated by '\n'
    // Checks and stores the value ("" for a switch); false with a reason
    // that names the value given.
    bool (*apply)(const std::string& value, CommandLine& line, std::string& error);
    const char* needs = nullptr;  // the option it means nothing without
};

std::span<const OptionSpec> option_table();

// Parses argv[1..]: each option at most once, each value checked, the
// options that need another given with it. False with one line saying what
// is wrong and naming the value.
bool parse_command_line(int argc, char** argv, CommandLine& line, std::string& error);

// The options as --help lists them: "  --name VALUE" and the text beside it.
std::string options_help();

// Checks what the file system must allow before the show starts: the --data
// folder exists, the --frames folder is made and takes a file, the --trace
// file opens. False with the reason.
bool check_host_paths(const HostOptions& options, std::string& error);

// The folder of the running executable (for the data lookup), "" if unknown.
std::string executable_dir(const char* argv0);
