#include "tools/sound_file.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "core/timing.h"
#include "host/platform.h"

SoundFile::SoundFile(const std::string& path, uint64_t first_retrace)
    : path_(path), file_(std::fopen(path.c_str(), "wb")), first_retrace_(first_retrace) {
    if (!file_) throw std::runtime_error("cannot write " + path);
}

SoundFile::~SoundFile() {
    if (file_) std::fclose(file_);
}

void SoundFile::frame(uint64_t retrace, const uint8_t*, const uint8_t*) { retraces_ = retrace; }

void SoundFile::audio(const int16_t* stereo, int frames) {
    if (!file_ || frames <= 0) return;
    // Little-endian on every target this builds for (x86-64, wasm32).
    std::fwrite(stereo, sizeof(int16_t) * 2, static_cast<size_t>(frames), file_);
    frames_ += static_cast<uint64_t>(frames);
}

void SoundFile::finish() {
    if (!file_) return;
    // As a recording's sound track: up to where the frame after the last
    // retrace's would begin (video frame k shows retrace k from sample
    // retrace_sample(k)), counted from the first; whole ticks run past it,
    // silence fills a short end.
    // (A show that ended before its first retrace has no track.)
    const uint64_t want = retrace_sample(std::max(retraces_ + 1, first_retrace_)) - retrace_sample(first_retrace_);
    const int16_t silence[2] = {};
    for (; frames_ < want; ++frames_) std::fwrite(silence, sizeof silence, 1, file_);
    std::fclose(file_);
    file_ = nullptr;
    if (frames_ > want) {
        std::error_code ec;
        std::filesystem::resize_file(path_of(path_), want * 4, ec);
        if (ec) throw std::runtime_error("cannot cut " + path_);
        frames_ = want;
    }
}
