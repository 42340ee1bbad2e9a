// make_artwork OUTDIR: draws tout.bin and composes jungle.mod into OUTDIR.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "artwork/entries.h"
#include "artwork/music/jungle.h"

namespace {

// Writes to a sibling path ending in .tmp and renames it onto the target, so a write that reports
// failure returns before the target is touched.
bool write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path temp = path.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) return false;
    }
    // The stream's scope has ended, so the file is closed before it is renamed; passing ec turns a
    // failed rename into a false result instead of an exception.
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    return !ec;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_artwork OUTDIR\n";
        return 2;
    }
    try {
        const std::filesystem::path dir = argv[1];
        // Stops at the first failure: jungle.mod is not composed unless tout.bin was written.
        if (!write_file(dir / "tout.bin", build_resource_image()) || !write_file(dir / "jungle.mod", compose_jungle_mod())) {
            std::cerr << "make_artwork: cannot write into " << dir << "\n";
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "make_artwork: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
