// The window's presents over the whole show, as the real-time back end
// makes them on the CPU for the default window under a 1280 × 1024 display
// (1280 × 960): every frame that changed drawn whole, or only the parts of
// it that changed, against the show alone. The show runs on the virtual
// clock; the presents are the scaler's and the change finder's (what the
// window system then copies is not in it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include "app/sequence.h"
#include "host/sdl/screen_changes.h"
#include "host/sdl/view_scaler.h"
#include "tests/demo_setup.h"

namespace {

// Plays the whole show with a back end that scales its frames into a window-sized buffer in
// memory, in one of three modes. None returns at once and so gives the time of the show alone, to
// compare the other two with. The back end keeps a copy of the last picture and palette it drew,
// which decides whether a frame is drawn and, for Changed, which parts of it. Its totals are read
// after the show ends and become the benchmark's counters.
enum class Presents { None, Whole, Changed };

class PresentingBackend : public VirtualBackend {
public:
    PresentingBackend(Presents presents, int width, int height)
        : presents_(presents), width_(width), view_(static_cast<size_t>(width) * static_cast<size_t>(height)) {
        scaler_.resize(width, height);
    }

    void start(BackendHost& host) override {
        // Kept because present() reads the screen and the palette through it, so start() must come
        // first.
        host_ = &host;
        VirtualBackend::start(host);
    }

    void present() override {
        if (presents_ == Presents::None) return;
        const uint8_t* screen = host_->screen();
        const uint8_t* dac = host_->dac();
        // A palette change alone also counts as a new picture. The first frame skips this test, as
        // the zeroed copies were never drawn; frames dropped here are not counted as presents.
        if (!first_ && std::memcmp(screen, shown_.data(), SCREEN_BYTES) == 0 &&
            std::memcmp(dac, shown_dac_.data(), DAC_BYTES) == 0)
            return;
        // Three palette bytes become one opaque pixel, 0xFFRRGGBB: converted values 255, 128, 0
        // give 0xFFFF8000.
        for (int i = 0; i < 256; ++i)
            colours_[static_cast<size_t>(i)] = 0xFF000000u | uint32_t{dac_to_8bit(dac[3 * i])} << 16 |
                                               uint32_t{dac_to_8bit(dac[3 * i + 1])} << 8 | dac_to_8bit(dac[3 * i + 2]);
        auto* pixels = reinterpret_cast<uint8_t*>(view_.data());
        // The first frame is drawn whole in Changed mode too, since the view holds no earlier
        // picture to update.
        if (first_ || presents_ == Presents::Whole) {
            scaler_.draw(screen, colours_.data(), pixels, width_ * 4);
            drawn_ += view_.size();
            sent_ += view_.size();
            ++parts_;
        } else {
            PixelRect changed[MAX_SCREEN_CHANGES];
            const int n = find_screen_changes(shown_.data(), screen, shown_colours_.data(), colours_.data(), changed);
            int sent_bottom = -1;  // as the window is sent them: wide parts as whole rows
            for (int i = 0; i < n; ++i) {
                const PixelRect part = scaler_.view_of(changed[i]);
                scaler_.draw(screen, colours_.data(), pixels, width_ * 4, part);
                const auto area = static_cast<uint64_t>(part.w) * static_cast<uint64_t>(part.h);
                drawn_ += area;
                // In a 1280-pixel view, a part 639 wide counts its own area, while one 640 wide
                // counts as full rows.
                if (part.w * 2 < width_) {
                    sent_ += area;
                    continue;
                }
                // Rows already sent are not counted twice, which relies on the parts coming from
                // top to bottom. After a wide part covering rows 100 to 149, one covering 140 to
                // 169 adds only 150 to 169, 20 rows.
                const int top = std::max(part.y, sent_bottom);
                if (part.y + part.h > top)
                    sent_ += static_cast<uint64_t>(part.y + part.h - top) * static_cast<uint64_t>(width_);
                sent_bottom = std::max(sent_bottom, part.y + part.h);
            }
            parts_ += static_cast<uint64_t>(n);
        }
        // Nothing reads the view afterwards, so this keeps the compiler from dropping the drawing.
        benchmark::DoNotOptimize(view_.data());
        // Updated only after drawing, because the change finder needs the old picture and colours
        // beside the new ones.
        std::memcpy(shown_.data(), screen, SCREEN_BYTES);
        std::memcpy(shown_dac_.data(), dac, DAC_BYTES);
        shown_colours_ = colours_;
        first_ = false;
        ++presented_;
    }

    uint64_t presented() const { return presented_; }
    uint64_t drawn() const { return drawn_; }
    uint64_t parts() const { return parts_; }
    uint64_t sent() const { return sent_; }
    size_t view_pixels() const { return view_.size(); }

private:
    BackendHost* host_ = nullptr;
    Presents presents_;
    int width_;
    ViewScaler scaler_;
    std::vector<uint32_t> view_;
    std::array<uint8_t, SCREEN_BYTES> shown_{};
    std::array<uint8_t, DAC_BYTES> shown_dac_{};
    std::array<uint32_t, 256> colours_{}, shown_colours_{};
    bool first_ = true;
    uint64_t presented_ = 0, drawn_ = 0, parts_ = 0, sent_ = 0;
};

void BM_show_presents(benchmark::State& state) {
    const auto presents = static_cast<Presents>(state.range(0));
    uint64_t presented = 0, drawn = 0, parts = 0, sent = 0;
    size_t view_pixels = 1;
    for (auto _ : state) {
        std::ostringstream console;
        HostOptions o = test_options();
        o.console = &console;
        auto backend = std::make_unique<PresentingBackend>(presents, 1280, 960);
        // Taken before the pointer moves into the host. The object stays where it is, so the
        // reference holds while the host lives, and the totals are copied out within the
        // iteration.
        PresentingBackend& b = *backend;
        VirtualHost host(o, std::move(backend));
        if (run_demo(host, show_sequence()) != 0) state.SkipWithError("the show did not end with 0");
        // Assigned, not added up: the counters describe the last run of the show.
        presented = b.presented();
        drawn = b.drawn();
        parts = b.parts();
        sent = b.sent();
        view_pixels = b.view_pixels();
    }
    state.counters["presents"] = static_cast<double>(presented);
    // None counts no presents, so this avoids dividing by zero. Whole adds the full view each time
    // and reads 100 percent drawn, 100 percent sent and 1 part.
    if (presented) {
        // The share of the view drawn per present, and the parts per present.
        state.counters["drawn_percent"] =
            100.0 * static_cast<double>(drawn) / static_cast<double>(presented) / static_cast<double>(view_pixels);
        state.counters["sent_percent"] =
            100.0 * static_cast<double>(sent) / static_cast<double>(presented) / static_cast<double>(view_pixels);
        state.counters["parts"] = static_cast<double>(parts) / static_cast<double>(presented);
    }
}
BENCHMARK(BM_show_presents)
    ->ArgName("none_whole_changed")
    ->Arg(static_cast<int>(Presents::None))
    ->Arg(static_cast<int>(Presents::Whole))
    ->Arg(static_cast<int>(Presents::Changed))
    ->Unit(benchmark::kMillisecond);

}  // namespace
