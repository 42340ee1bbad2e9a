// What --help and --version print.
#pragma once

#include <string>

// The options, the keys of the window and the segments.
std::string program_help();
std::string program_version();
// As the messages begin: "selva-lumen".
std::string program_name();
