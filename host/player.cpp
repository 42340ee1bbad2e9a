#include "host/player.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/timing.h"

void ShowPlayer::request(const PlayerRequest& request) {
    if (queued_ < queue_.size()) queue_[queued_++] = request;
}

void ShowPlayer::set_paused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    backend_.pause(paused);
}

void ShowPlayer::serve(uint64_t count) {
    // Most polls bring nothing: playing on, nothing to take.
    if (queued_ == 0 && !paused_) return;
    for (;;) {
        std::optional<uint64_t> target;
        bool stayed = false;
        const ShowMoment now = moment(count);
        for (size_t i = 0; i < queued_; ++i) {
            const PlayerRequest& r = queue_[i];
            // A move goes on from where the moves before it go.
            const ShowMoment from = target ? ShowMoment{part_at(timeline_, *target), *target} : now;
            std::optional<uint64_t> to;
            switch (r.kind) {
                case PlayerRequest::Pause: set_paused(true); continue;
                case PlayerRequest::Play: set_paused(false); continue;
                case PlayerRequest::Toggle: set_paused(!paused_); continue;
                case PlayerRequest::SeekTo:
                    if (!timeline_.parts.empty() && timeline_.length > 0) to = std::min(r.retrace, timeline_.length - 1);
                    break;
                case PlayerRequest::Move:
                    // Frame by frame is for a picture that holds still.
                    if (r.move == PlayerMove::FrameBack || r.move == PlayerMove::FrameOn) set_paused(true);
                    to = player_target(r.move, timeline_, from);
                    break;
            }
            if (to) target = to;
            else stayed = true;
        }
        queued_ = 0;
        if (target) {
            go_to(*target, count);
            return;
        }
        if (stayed) backend_.stayed();
        if (!paused_) return;
        // Held: nothing of the show runs and no retrace is counted until a
        // request comes.
        backend_.hold();
    }
}

void ShowPlayer::go_to(uint64_t target, uint64_t count) {
    backend_.suspend();
    // On from here, unseen, when that is exact; else from the start.
    if (run_.exact && run_.part < timeline_.parts.size() && target > count && moment(count).retrace == count) {
        begin_seek(target);
        return;
    }
    throw ShowRestart{target};
}

void ShowPlayer::begin_run(uint64_t retrace) {
    if (retrace > 0) begin_seek(retrace);
    else backend_.resume({0, 0, 0});
}

void ShowPlayer::begin_seek(uint64_t target) {
    run_.seeking = true;
    run_.landing = false;
    run_.target = target;
    run_.clock.capture_from(retrace_sample(target));
}

void ShowPlayer::retraced(uint64_t count) {
    if (run_.seeking && count >= run_.target) {
        run_.seeking = false;
        run_.landing = true;
    }
}

void ShowPlayer::land() {
    run_.landing = false;
    run_.exact = true;
    // What the seek's clock rendered past the moment is the music's next sound.
    const uint64_t from = retrace_sample(run_.target);
    LockstepClock& clock = run_.clock;
    const int frames = clock.captured_frames();
    if (music_.started() && frames > 0) {
        music_.hand_back(from, clock.captured(), frames);
        clock.set_state(clock.retraces(), clock.now(), from);
    }
    backend_.resume({run_.target, clock.now(), from});
}

void ShowPlayer::wait_retrace() {
    if (!run_.seeking) {
        backend_.wait_retrace();
        run_.exact = false;  // the show goes on on the back end's clock, not the seek's
        return;
    }
    run_.clock.wait_retrace();
    if (run_.landing) land();
}

void ShowPlayer::idle() {
    if (!run_.seeking) {
        backend_.idle();
        run_.exact = false;
        return;
    }
    run_.clock.idle();
    if (run_.landing) land();
}

void ShowPlayer::music_started() {
    if (run_.seeking) run_.clock.music_started();
    else backend_.music_started();
}

void ShowPlayer::finish_music(uint64_t ramp_end) {
    // A show that ends on its way to a seek's moment never gave the back end its music.
    if (run_.seeking) run_.clock.finish_music();
    else backend_.finish_music(ramp_end);
}

void ShowPlayer::effect_began(const char* entry, uint64_t count) {
    for (size_t i = 0; i < timeline_.parts.size(); ++i) {
        if (timeline_.parts[i].entry == entry) {
            run_.part = i;
            run_.part_entered = count;
        }
    }
}

ShowMoment ShowPlayer::moment(uint64_t count) const {
    ShowMoment m;
    m.retrace = count;
    if (run_.part >= timeline_.parts.size()) return m;
    // After an Escape the show runs ahead of the whole show's clock: the
    // part playing says where it is.
    size_t index = run_.part;
    const ShowPart& part = timeline_.parts[index];
    m.retrace = part.entered + (count - run_.part_entered);
    // Until its own picture comes, the part before is still on the screen.
    if (m.retrace < part.start && index > 0) --index;
    m.part = &timeline_.parts[index];
    return m;
}
