#include "app/show_measure.h"

#include <array>
#include <cstring>

#include "app/rehearsal.h"
#include "app/sequence.h"
#include "core/screen.h"
#include "host/colour_table.h"

namespace {

// Watches the frames for a part's own first picture: the first whose pixels
// are new over most of the screen and look other than the picture shown when
// the watch began. (A new colour table over the part before's pixels, as the
// insect sets its own a retrace before drawing, is not yet its picture.)
class PictureWatch final : public ShowSink {
public:
    void frame(uint64_t retrace, const uint8_t* screen, const uint8_t* dac) override {
        if (watching_ && differs(screen, dac)) {
            watching_ = false;
            changed_at_ = retrace;
        }
        std::memcpy(screen_.data(), screen, SCREEN_BYTES);
        std::memcpy(dac_.data(), dac, DAC_BYTES);
        last_ = retrace;
    }
    void audio(const int16_t*, int) override {}
    void finish() override {}

    // From the frame shown last; the retrace at which it changes, once it has.
    void watch() {
        watching_ = true;
        changed_at_ = 0;
        shown_ = screen_;
        dac_rgb(dac_.data(), shown_rgb_.data());
    }
    uint64_t changed_at() const { return watching_ ? 0 : changed_at_; }
    uint64_t last() const { return last_; }

private:
    bool differs(const uint8_t* screen, const uint8_t* dac) const {
        std::array<uint8_t, DAC_BYTES> rgb;
        dac_rgb(dac, rgb.data());
        int redrawn = 0;
        bool looks_other = false;
        for (int i = 0; i < SCREEN_BYTES; ++i) {
            redrawn += screen[i] != shown_[i];
            looks_other = looks_other || std::memcmp(&rgb[3 * screen[i]], &shown_rgb_[3 * shown_[i]], 3) != 0;
        }
        return looks_other && redrawn >= SCREEN_BYTES / 2;
    }

    std::array<uint8_t, SCREEN_BYTES> screen_{}, shown_{};
    std::array<uint8_t, DAC_BYTES> dac_{}, shown_rgb_{};
    bool watching_ = false;
    uint64_t changed_at_ = 0, last_ = 0;
};

}  // namespace

ShowTimeline measure_timeline(const HostOptions& options) {
    auto sink = std::make_unique<PictureWatch>();
    PictureWatch& watch = *sink;
    RehearsalHost host(options, std::move(sink));
    ShowTimeline timeline;
    std::vector<uint64_t> changes;
    run_demo(host, [&](Demo& demo) {
        for (const Segment& s : show_segments()) {
            if (!timeline.parts.empty()) changes.push_back(watch.changed_at());
            const uint64_t entered = demo.host.retrace_count();
            timeline.parts.push_back({s.name, s.effect.name, entered, entered});
            watch.watch();
            demo.host.trace_effect(s.effect.name);
            s.effect.run(demo);
        }
    });
    changes.push_back(watch.changed_at());
    timeline.length = host.retrace_count();
    // The show opens on its first part; each later one begins with its own
    // picture (or, were it never to change the picture, where it is entered).
    for (size_t i = 1; i < timeline.parts.size(); ++i)
        if (changes[i] > 0) timeline.parts[i].start = changes[i];
    return timeline;
}
