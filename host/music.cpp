#include "host/music.h"

#include <cstring>

// Silent clock only; the module playback comes with the player.
struct MusicPlayer::Impl {
    int order = 0;
    int row = 0;
    int frame = 0;
    int pending_seek = -1;
    bool row_started = false;
};

MusicPlayer::MusicPlayer() : impl_(new Impl) {}
MusicPlayer::~MusicPlayer() { delete impl_; }

bool MusicPlayer::load(const uint8_t*, size_t) {
    loaded_ = false;
    return false;
}

void MusicPlayer::start() {
    started_ = true;
    *impl_ = Impl{};
}

int MusicPlayer::render_tick(int16_t* out) {
    if (!started_) return 0;
    constexpr int SPEED = 6;
    constexpr int FRAMES = RATE * 5 / (2 * 125);  // 880 frames at 125 BPM
    Impl& s = *impl_;
    if (s.row_started) {
        if (++s.frame >= SPEED) {
            s.frame = 0;
            if (s.pending_seek >= 0) {
                s.order = s.pending_seek;
                s.row = 0;
                s.pending_seek = -1;
            } else if (++s.row >= 64) {
                s.row = 0;
                ++s.order;
            }
        }
    }
    s.row_started = true;
    std::memset(out, 0, sizeof(int16_t) * 2 * FRAMES);
    return FRAMES;
}

MusicPosition MusicPlayer::position() const {
    if (impl_->pending_seek >= 0)
        return {static_cast<int8_t>(impl_->pending_seek - 1), 64};
    if (!started_ || !impl_->row_started) return {0, 0};
    return {static_cast<int8_t>(impl_->order), static_cast<int16_t>(impl_->row + 1)};
}

void MusicPlayer::seek(int order) { impl_->pending_seek = order; }

void MusicPlayer::set_volume(int volume) { volume_ = volume < 0 ? 0 : (volume > 64 ? 64 : volume); }
