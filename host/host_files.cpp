// The data files: looked for in memory (a core carries them), then along
// the data lookup, and loaded whole into a new block.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "host/host.h"
#include "host/platform.h"

#ifndef SELVA_LUMEN_DATA_DIR
#define SELVA_LUMEN_DATA_DIR ""
#endif

namespace fs = std::filesystem;

// Returns the path of the first regular file called name, trying the folders in the order they are
// pushed, so a folder from the options wins over the working directory and that over the program's
// own. When nothing is found the path comes back empty and cause says why; a cause already set is
// kept.
std::string Host::find_file(const std::string& name, std::string& cause) const {
    std::vector<std::string> dirs;
    if (!options_.data_dir.empty()) dirs.push_back(options_.data_dir);
    dirs.push_back(".");
    if (!options_.exe_dir.empty()) {
        dirs.push_back(options_.exe_dir);
        if (std::string moved = moved_tree_data_dir(options_.exe_dir); !moved.empty()) dirs.push_back(moved);
    }
    if (SELVA_LUMEN_DATA_DIR[0]) dirs.push_back(SELVA_LUMEN_DATA_DIR);
    std::string searched;
    std::vector<std::string> folders;
    for (const std::string& dir : dirs) {
        std::error_code ec;
        const fs::path p = path_of(dir) / name;
        // With ec passed in, a folder that is missing or cannot be read counts as a miss and the
        // search goes on, where the other overload would throw.
        if (fs::is_regular_file(p, ec)) return p.string();
        // Something of that name that is no file: the cause, if no file is found.
        if (cause.empty() && fs::exists(p, ec))
            cause = p.string() + (fs::is_directory(p, ec) ? " is a folder" : " is not a regular file");
        // Canonical names let one folder reached by two spellings, such as "." and its full path,
        // appear once in the message. Only the message is shortened: the lookup above has already
        // tried both.
        const std::string folder = fs::weakly_canonical(path_of(dir), ec).string();
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            if (!folders.empty()) searched += ", ";
            searched += folder;
            folders.push_back(folder);
        }
    }
    if (cause.empty()) cause = name + " is in none of the folders searched (" + searched + "); --data DIR names the folder that holds it";
    return {};
}

// Tries the files held in memory first, then the folders, and copies the whole file into a block
// from allocate_block. size may be null. If no data was obtained, the reason gathered in cause is
// printed and the program is ended with code 1.
uint8_t* Host::load_file(const char* name, uint32_t* size) {
    std::string cause;
    uint8_t* data = nullptr;
    uintmax_t length = 0;
    const auto held = std::find_if(options_.memory_files.begin(), options_.memory_files.end(),
                                   [&](const MemoryFile& f) { return f.name == name && f.size <= UINT32_MAX; });
    if (held != options_.memory_files.end()) {
        length = held->size;
        const AllocResult block = allocate_block(static_cast<uint32_t>(length));
        if (block.ok) {
            std::memcpy(block.address, held->data, held->size);
            data = block.address;
        } else {
            cause = std::string(name) + " is held in memory, but " + shortage_cause(static_cast<uint32_t>(length));
        }
    }
    // A name held in memory is not looked for on disk, even if its block could not be had: the
    // empty path skips both steps below and keeps the shortage as the cause.
    const std::string path = held != options_.memory_files.end() ? std::string() : find_file(name, cause);
    std::ifstream in;
    std::error_code ec;
    if (!path.empty()) {
        length = fs::file_size(path_of(path), ec);
        if (ec) {
            cause = "cannot read " + path + " (" + ec.message() + ")";
        } else if (length > UINT32_MAX) {
            // Tested before the length is narrowed to 32 bits: 2^32 + 5 bytes would otherwise ask
            // for a block of 5.
            cause = path + " is larger than the 4 GiB that 32-bit addresses reach";
        } else {
            in.open(path, std::ios::binary);
            if (!in.is_open()) cause = "cannot read " + path + " (" + std::strerror(errno) + ")";
        }
    }
    if (in.is_open()) {
        const AllocResult block = allocate_block(static_cast<uint32_t>(length));
        if (block.ok && in.read(reinterpret_cast<char*>(block.address), static_cast<std::streamsize>(length))) {
            data = block.address;
        } else if (block.ok) {
            // The block was the latest one taken, so it can be given back here before the failure
            // is reported.
            free_last_block();
            cause = "cannot read " + path;
        } else {
            cause = path + " was found, but " + shortage_cause(static_cast<uint32_t>(length));
        }
    }
    if (!data) {
        std::string upper = name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // The screen is closed before anything is printed, so the message does not compete with an
        // open show.
        backend_->close_screen();
        // The first line as the extender printed it; the second says why.
        *console_ << "File Not Found : " << upper << "\n";
        if (!cause.empty()) *console_ << "Cause: " << cause << "\n";
        *console_ << std::flush;
        exit_program(1);
    }
    if (size) *size = static_cast<uint32_t>(length);
    return data;
}
