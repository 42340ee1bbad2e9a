// Code page 437 to UTF-8, for the messages the system prints.
#pragma once

#include <string>
#include <string_view>

// Converts up to the first '$' (the DOS string terminator); CR LF becomes LF.
std::string cp437_to_utf8(std::string_view message);
