#include "host/music.h"

#include <xmp.h>

#include "host/module_reading.h"

#include <algorithm>
#include <cstring>

namespace {

// The module defaults the silent clock keeps.
constexpr int SILENT_SPEED = 6;
constexpr int SILENT_ROWS = 64;
constexpr int SILENT_FRAMES = MusicPlayer::RATE * 5 / (2 * 125);  // 880 frames a tick at 125 BPM

// Fixed mixer settings, so that every run sounds the same whatever libxmp's
// defaults are: amplification 1 (four full-scale channels in phase just reach
// full scale, so a balanced module never clips), the stereo separation asked
// for (70 % unless --stereo says otherwise: hard Amiga panning is tiring on
// headphones), and linear interpolation as the wavetable cards of the time did it.
constexpr int MIX_AMPLIFICATION = 1;
constexpr int MIX_INTERPOLATION = XMP_INTERP_LINEAR;

// Started unheard, libxmp mixes at its lowest rate: nothing reads the mix,
// and its ticks, rows and orders do not depend on the rate. Each tick's
// length at MusicPlayer::RATE is then worked out as libxmp works it out,
// rate × time factor × reference rate / BPM / 1000 truncated, with the time
// factor (10) and reference rate (250 Hz) that the module formats of the
// time have; a module whose tick times show other ones is mixed at the full
// rate instead.
constexpr int UNHEARD_RATE = XMP_MIN_SRATE;
constexpr double TIME_FACTOR = 10.0;
constexpr double REFERENCE_RATE = 250.0;

int tick_frames_at_full_rate(int bpm) {
    return static_cast<int>(MusicPlayer::RATE * TIME_FACTOR * REFERENCE_RATE / bpm / 1000);
}

// Whether the tick time libxmp reports (in ms) is the one of that time
// factor and reference rate, to the bit.
bool ticks_as_the_rule_has_them(const xmp_frame_info& info) {
    return info.bpm > 0 && info.frame_time == TIME_FACTOR * REFERENCE_RATE / info.bpm * 1000;
}


const char* xmp_error_text(int code) {
    switch (-code) {
    case XMP_ERROR_FORMAT: return "not a module format libxmp knows";
    case XMP_ERROR_LOAD: return "the module is damaged or cut short";
    case XMP_ERROR_DEPACK: return "the packed module cannot be unpacked";
    case XMP_ERROR_SYSTEM: return "system error while loading";
    default: return "libxmp cannot load it";
    }
}

}  // namespace

struct MusicPlayer::Impl {
    xmp_context xmp = nullptr;
    bool xmp_playing = false;
    // Started unheard: libxmp mixes to 8-bit mono, a byte a frame, which
    // nothing reads, at UNHEARD_RATE when the tick lengths follow the rule.
    bool unheard_format = false;
    bool unheard_rate = false;
    const xmp_module* module = nullptr;

    // The tick last rendered: its place in the row, so that the row step
    // before the next tick is known.
    bool ticked = false;  // a tick has been rendered since start()
    int frame = 0;
    int speed = SILENT_SPEED;
    int delay = 0;        // EEx pattern delay of the row playing
    int order = 0;        // silent clock only
    int row = 0;          // silent clock only

    bool seek_pending = false;
    int seek_order = 0;
    MusicPosition position{0, 0};

    // The run-time guard of require_cues: below this order play must go on
    // to the next order or where a seek sends it (-1 = no guard).
    int guard_below = -1;
    int last_order = 0;

    ~Impl() {
        if (!xmp) return;
        if (xmp_playing) xmp_end_player(xmp);
        if (module) xmp_release_module(xmp);
        xmp_free_context(xmp);
    }

    // True when the next tick starts a new row.
    bool at_row_step() const { return !ticked || frame + 1 >= std::max(speed, 1) * (1 + delay); }

    int row_delay(int pattern, int r) const { return module_row_delay(module, pattern, r); }

    // The silent clock takes over at `order`, row 0, from the next tick.
    void fall_back_to_silence(int next_order) {
        order = next_order;
        row = 0;
        ticked = false;
        frame = 0;
        speed = SILENT_SPEED;
        delay = 0;
        guard_below = -1;
    }

    // Muted channels are not mixed; the player still steps every voice.
    void mute_channels(bool muted) {
        if (!module) return;
        for (int ch = 0; ch < module->chn; ++ch) xmp_channel_mute(xmp, ch, muted ? 1 : 0);
    }

    // -1 when play left the guarded sequence: the silent clock takes over.
    int render_module(int16_t* out, bool audible) {
        bool sought = false;
        if (seek_pending && at_row_step()) {
            // set_position alone restarts the order with its voices cut; the
            // set_row after it makes the jump a plain row step. An order past
            // the song's end goes to order 0, as the song's end does.
            const int target = seek_order >= 0 && seek_order < module->len ? seek_order : 0;
            seek_pending = false;
            // libxmp answers order 0 with -1 (its order list restarts), and an
            // order its scan put in no sequence with the position unchanged:
            // the silent clock then keeps the order asked for.
            const int reached = xmp_set_position(xmp, target);
            if (reached != target && !(target == 0 && reached == -1)) {
                fall_back_to_silence(target);
                return -1;
            }
            xmp_set_row(xmp, 0);
            sought = true;
            last_order = target;
        }
        const int played = xmp_play_frame(xmp);
        xmp_frame_info info;
        xmp_get_frame_info(xmp, &info);
        if (guard_below >= 0 && !sought && last_order < guard_below &&
            (played != 0 || (info.pos != last_order && info.pos != last_order + 1))) {
            fall_back_to_silence(last_order + 1);
            return -1;
        }
        last_order = info.pos;
        if (info.frame == 0) delay = row_delay(info.pattern, info.row);
        ticked = true;
        frame = info.frame;
        speed = info.speed;
        position = {static_cast<int8_t>(info.pos), static_cast<int16_t>(info.row + 1)};
        const int frames = std::min(unheard_rate ? tick_frames_at_full_rate(info.bpm)
                                                 : info.buffer_size / (unheard_format ? 1 : 4),
                                    MusicPlayer::MAX_TICK_FRAMES);
        if (audible && !unheard_format)
            std::memcpy(out, info.buffer, sizeof(int16_t) * 2 * static_cast<size_t>(frames));
        else
            std::memset(out, 0, sizeof(int16_t) * 2 * static_cast<size_t>(frames));
        return frames;
    }

    int render_silent(int16_t* out) {
        if (at_row_step()) {
            if (seek_pending) {
                order = seek_order;
                row = 0;
                seek_pending = false;
            } else if (ticked && ++row >= SILENT_ROWS) {
                row = 0;
                ++order;
            }
            frame = 0;
        } else {
            ++frame;
        }
        ticked = true;
        position = {static_cast<int8_t>(order), static_cast<int16_t>(row + 1)};
        std::memset(out, 0, sizeof(int16_t) * 2 * SILENT_FRAMES);
        return SILENT_FRAMES;
    }
};

MusicPlayer::MusicPlayer() : impl_(new Impl) {}
MusicPlayer::~MusicPlayer() { delete impl_; }

bool MusicPlayer::load(const uint8_t* data, size_t size) {
    delete impl_;
    impl_ = new Impl;
    loaded_ = false;
    started_ = false;
    load_error_.clear();
    Impl& s = *impl_;
    if (!data || size == 0) {
        load_error_ = "the file is empty";
        return false;
    }
    s.xmp = xmp_create_context();
    if (!s.xmp) {
        load_error_ = "libxmp has no memory for it";
        return false;
    }
    if (const int code = xmp_load_module_from_memory(s.xmp, data, static_cast<long>(size)); code != 0) {
        load_error_ = xmp_error_text(code);
        return false;
    }
    xmp_module_info info;
    xmp_get_module_info(s.xmp, &info);
    s.module = info.mod;
    loaded_ = s.module && s.module->len > 0;
    if (!loaded_) {
        load_error_ = "the song has no orders";
        return false;
    }
    // A seek lands on row 0 of the order's pattern: every order must name
    // one the module has (libxmp reads the pattern without checking).
    for (int i = 0; i < s.module->len; ++i) {
        if (s.module->xxo[i] >= s.module->pat) {
            load_error_ = "order " + std::to_string(i) + " names pattern " + std::to_string(s.module->xxo[i]) +
                          ", which the module lacks";
            loaded_ = false;
            return false;
        }
    }
    return true;
}

int MusicPlayer::song_length() const { return impl_->module ? impl_->module->len : 0; }

std::string MusicPlayer::require_cues(int last_order, MusicPosition row_cue) {
    if (!loaded_) return {};
    std::string problem = module_cue_problem(impl_->module, last_order, row_cue);
    if (problem.empty()) impl_->guard_below = last_order;
    else loaded_ = false;
    return problem;
}

void MusicPlayer::start() {
    Impl& s = *impl_;
    s.ticked = false;
    s.frame = 0;
    s.speed = SILENT_SPEED;
    s.delay = 0;
    s.order = 0;
    s.row = 0;
    s.seek_pending = false;
    s.position = {0, 0};
    s.last_order = 0;
    if (loaded_) {
        if (s.xmp_playing) xmp_end_player(s.xmp);
        s.unheard_format = !audible_;
        const int format = s.unheard_format ? XMP_FORMAT_8BIT | XMP_FORMAT_MONO : 0;
        s.unheard_rate = false;
        if (s.unheard_format && xmp_start_player(s.xmp, UNHEARD_RATE, format) == 0) {
            xmp_frame_info info;
            xmp_get_frame_info(s.xmp, &info);
            s.unheard_rate = ticks_as_the_rule_has_them(info);
            if (!s.unheard_rate) xmp_end_player(s.xmp);
        }
        s.xmp_playing = s.unheard_rate || xmp_start_player(s.xmp, RATE, format) == 0;
        if (s.xmp_playing) {
            xmp_set_player(s.xmp, XMP_PLAYER_AMP, MIX_AMPLIFICATION);
            xmp_set_player(s.xmp, XMP_PLAYER_MIX, stereo_);
            xmp_set_player(s.xmp, XMP_PLAYER_INTERP, MIX_INTERPOLATION);
            s.mute_channels(!audible_);
        } else {
            loaded_ = false;  // the silent clock keeps time instead
        }
    }
    stopping_ = false;
    ramp_done_ = 0;
    started_ = true;
}

int MusicPlayer::render_tick(int16_t* out) {
    if (!started_) return 0;
    int frames = loaded_ ? impl_->render_module(out, audible_) : impl_->render_silent(out);
    if (frames < 0) {
        loaded_ = false;
        frames = impl_->render_silent(out);
    }
    if (volume_ < 64 && audible_) {
        for (int i = 0; i < 2 * frames; ++i) out[i] = static_cast<int16_t>(out[i] * volume_ / 64);
    }
    if (stopping_) {
        // A linear ramp down to the frame after the last, which would be 0.
        frames = std::min(frames, STOP_RAMP_FRAMES - ramp_done_);
        for (int i = 0; i < frames; ++i) {
            const int gain = STOP_RAMP_FRAMES - (ramp_done_ + i + 1);
            for (int c = 0; c < 2; ++c) out[2 * i + c] = static_cast<int16_t>(out[2 * i + c] * gain / STOP_RAMP_FRAMES);
        }
        ramp_done_ += frames;
        if (ramp_done_ >= STOP_RAMP_FRAMES) started_ = false;
    }
    return frames;
}

void MusicPlayer::stop() {
    if (started_) stopping_ = true;
}

MusicPosition MusicPlayer::position() const {
    if (!started_) return {0, 0};
    if (impl_->seek_pending) return {static_cast<int8_t>(impl_->seek_order - 1), 64};
    return impl_->position;
}

int MusicPlayer::tick_in_row() const { return impl_->frame; }

void MusicPlayer::seek(int order) {
    impl_->seek_pending = true;
    impl_->seek_order = order;
}

void MusicPlayer::set_volume(int volume) { volume_ = std::clamp(volume, 0, 64); }

void MusicPlayer::set_stereo(int percent) {
    stereo_ = percent;
    // The mixer pans every channel afresh each tick.
    if (impl_->xmp_playing) xmp_set_player(impl_->xmp, XMP_PLAYER_MIX, percent);
}

void MusicPlayer::set_audible(bool audible) {
    audible_ = audible;
    if (impl_->xmp_playing) impl_->mute_channels(!audible);
}
