// What a show run on the virtual clock shows and plays, kept for comparing
// runs: a hash of every retrace's picture (screen and colour table) and,
// when asked, all of its sound.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "host/lockstep_clock.h"

class ShowCapture : public ShowSink {
public:
    ShowCapture(std::map<uint64_t, uint64_t>& frames, std::vector<int16_t>* sound = nullptr)
        : frames_(frames), sound_(sound) {}
    void frame(uint64_t retrace, const uint8_t* screen, const uint8_t* dac) override {
        uint64_t h = 14695981039346656037ull;
        auto mix = [&h](const uint8_t* p, size_t n) {
            for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
        };
        mix(screen, SCREEN_BYTES);
        mix(dac, DAC_BYTES);
        frames_[retrace] = h;
    }
    void audio(const int16_t* stereo, int frames) override {
        if (sound_) sound_->insert(sound_->end(), stereo, stereo + 2 * frames);
    }
    void finish() override {}

private:
    std::map<uint64_t, uint64_t>& frames_;
    std::vector<int16_t>* sound_;
};
