// The data files the libretro core carries inside it (tout.bin, jungle.mod),
// made at build time from the build's own files (host/libretro/embed_data.cmake).
#pragma once

#include <vector>

#include "host/host_options.h"

std::vector<MemoryFile> core_data_files();
