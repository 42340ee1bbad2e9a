/*
 * Gathers artwork writers during static initialisation and builds the resource image from them.
 * Blank pictures go in first, then each registered writer's bytes replace what lies in its room.
 */
#include "artwork/entries.h"

#include <stdexcept>
#include <string>

#include "artwork/pcx.h"

namespace {

// The vector is built on the first call, so registrations from other files' static initialisers
// work in whatever order those run.
std::vector<ArtworkEntry>& registry() {
    static std::vector<ArtworkEntry> entries;
    return entries;
}

}  // namespace

bool register_artwork(const ArtworkEntry& entry) {
    registry().push_back(entry);
    return true;
}

const std::vector<ArtworkEntry>& artwork_entries() { return registry(); }

std::vector<uint8_t> build_resource_image() {
    std::vector<uint8_t> image(RESOURCE_IMAGE_MIN_SIZE, 0);
    // A picture without its art yet is a black PCX, so the format holds everywhere.
    const std::vector<uint8_t> black(SCREEN_BYTES, 0);
    const uint8_t no_colours[768] = {};
    const std::vector<uint8_t> blank = encode_pcx(black, no_colours);
    for (const ResourceEntry& e : PICTURE_ENTRIES) std::copy(blank.begin(), blank.end(), image.begin() + e.offset);
    for (const ArtworkEntry& a : artwork_entries()) {
        const std::vector<uint8_t> bytes = a.write();
        if (bytes.size() > a.where.room)
            throw std::runtime_error(std::string(a.name) + ": " + std::to_string(bytes.size()) +
                                     " bytes do not fit the room of " + std::to_string(a.where.room));
        // Clearing the whole room first keeps the tail of the blank PCX from remaining behind a
        // shorter entry.
        std::fill(image.begin() + a.where.offset, image.begin() + a.where.offset + a.where.room, uint8_t{0});
        std::copy(bytes.begin(), bytes.end(), image.begin() + a.where.offset);
    }
    return image;
}
