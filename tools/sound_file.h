// The show's sound as raw 16-bit little-endian stereo at 44,000 Hz, cut as a
// recording's sound track is: what the web build's exactness test compares
// with the native build's.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "host/virtual/virtual_host.h"

class SoundFile : public ShowSink {
public:
    // The show begins at retrace `first_retrace` of the whole show (--start):
    // the sound track is cut from there.
    explicit SoundFile(const std::string& path, uint64_t first_retrace = 0);
    ~SoundFile() override;
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    void frame(uint64_t retrace, const uint8_t* screen, const uint8_t* dac) override;
    void audio(const int16_t* stereo, int frames) override;
    void finish() override;

private:
    std::string path_;
    std::FILE* file_ = nullptr;
    uint64_t first_retrace_;
    uint64_t retraces_ = 0;
    uint64_t frames_ = 0;     // stereo frames written
};
