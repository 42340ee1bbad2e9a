// Every entry of tout.bin is drawn by one file of artwork/, which registers
// its writer here; entries without a writer keep empty room.
#pragma once

#include <cstdint>
#include <vector>

#include "driver/resource.h"

struct ArtworkEntry {
    const char* name;
    ResourceEntry where;
    std::vector<uint8_t> (*write)();
};

// Registers an entry writer at static initialisation; returns true.
bool register_artwork(const ArtworkEntry& entry);
const std::vector<ArtworkEntry>& artwork_entries();

// The whole resource image, every registered entry at its offset.
std::vector<uint8_t> build_resource_image();
