// Every back end that runs here, driven through the whole show and each
// segment on a lockstep clock, keeps to the order of calls host/backend.h
// states and leaves exactly the virtual back end's trace.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/play.h"
#include "app/segment.h"
#include "app/show_parts.h"
#include "app/sequence.h"
#include "host/lockstep_clock.h"
#include "host/sdl/sdl_backend.h"
#include "host/virtual/virtual_host.h"
#include "tests/support.h"

namespace {

// What a viewer asks for: each burst in one poll, the first at or after its
// retrace (at 0: the next hold, paused).
struct Burst {
    uint64_t at;
    std::vector<PlayerRequest> requests;
};

// Stands between Host and the back end under test, both ways, and records
// every call that breaks the contract.
class ContractChecker final : public Backend, public BackendHost {
public:
    explicit ContractChecker(std::unique_ptr<Backend> inner) : inner_(std::move(inner)) {}

    std::vector<std::string> faults;
    std::vector<Burst> script;
    std::vector<uint64_t> landings;  // each resume()'s retrace
    int seeks = 0;

    // --- Backend, as Host calls it ---
    void start(BackendHost& host) override {
        expect(!started_, "start() more than once");
        started_ = true;
        host_ = &host;
        inner_->start(*this);
    }
    void stop() override {
        expect(!stopped_, "stop() twice");
        stopped_ = true;
        inner_->stop();
    }
    void open_screen() override {
        live("open_screen()");
        screen_open_ = true;
        inner_->open_screen();
    }
    void close_screen() override {
        expect(started_, "close_screen() before start()");
        inner_->close_screen();
    }
    void present() override {
        live("present()");
        expect(screen_open_, "present() before open_screen()");
        expect(last_ == Call::Wait || (last_ == Call::Idle && retraced_), "present() not right after a wait, or an idle with a retrace");
        last_ = Call::Present;
        inner_->present();
    }
    void wait_retrace() override {
        live("wait_retrace()");
        const uint64_t before = count_;
        in_clock_ = true;
        inner_->wait_retrace();
        in_clock_ = false;
        expect(count_ > before, "wait_retrace() returned with no retrace");
        last_ = Call::Wait;
    }
    void idle() override {
        live("idle()");
        const uint64_t before = count_;
        in_clock_ = true;
        inner_->idle();
        in_clock_ = false;
        retraced_ = count_ != before;
        last_ = Call::Idle;
    }
    void poll_events() override {
        live("poll_events()");
        expect(last_ == Call::Present || last_ == Call::Idle, "poll_events() not right after a present or an idle");
        last_ = Call::Poll;
        inner_->poll_events();
        viewer(false);
    }
    bool music_heard() const override { return inner_->music_heard(); }
    std::string sound_description() override { return inner_->sound_description(); }
    void music_started() override {
        live("music_started()");
        expect(!music_started_, "music_started() twice");
        music_started_ = true;
        inner_->music_started();
    }
    MusicPosition heard_position() override { return inner_->heard_position(); }
    void finish_music(uint64_t ramp_end) override {
        live("finish_music()");
        expect(music_started_, "finish_music() for music that never started");
        inner_->finish_music(ramp_end);
    }
    void music_replayed(int64_t samples) override { inner_->music_replayed(samples); }
    void pause(bool paused) override {
        live("pause()");
        expect(paused == host_->paused(), "pause() not as the host has it");
        inner_->pause(paused);
    }
    void hold() override {
        live("hold()");
        expect(host_->paused(), "hold() while playing");
        expect(last_ == Call::Poll || last_ == Call::Hold, "hold() not after a poll");
        last_ = Call::Hold;
        inner_->hold();
        viewer(true);
    }
    void stayed() override { inner_->stayed(); }
    void suspend() override {
        live("suspend()");
        ++seeks;
        inner_->suspend();
    }
    void resume(const Landing& landing) override {
        live("resume()");
        landings.push_back(landing.retrace);
        last_ = Call::Wait;  // a present and a poll follow, as after a wait
        inner_->resume(landing);
    }

    // --- BackendHost, as the back end calls it ---
    void retrace() override {
        expect(in_clock_, "host.retrace() outside wait_retrace() and idle()");
        ++count_;
        host_->retrace();
    }
    uint64_t retrace_count() const override { return host_->retrace_count(); }
    const uint8_t* screen() const override { return host_->screen(); }
    const uint8_t* dac() const override { return host_->dac(); }
    void key(uint8_t code) override {
        expect(last_ == Call::Poll || last_ == Call::Idle || last_ == Call::Hold, "host.key() outside poll_events()");
        host_->key(code);
    }
    [[noreturn]] void close() override {
        expect(last_ == Call::Poll, "host.close() outside poll_events()");
        host_->close();
        std::abort();  // BackendHost::close() never returns
    }
    int render_music_tick(int16_t* out) override { return host_->render_music_tick(out); }
    uint64_t pull_music(int16_t* out, int frames) override { return host_->pull_music(out, frames); }
    uint64_t music_pulled() override { return host_->music_pulled(); }
    MusicPosition music_position() override { return host_->music_position(); }
    MusicPosition music_heard_at(uint64_t sample) override { return host_->music_heard_at(sample); }
    bool music_playing() override { return host_->music_playing(); }
    std::ostream& console() override { return host_->console(); }
    void request(const PlayerRequest& r) override {
        expect(last_ == Call::Poll || last_ == Call::Hold, "host.request() outside poll_events() and hold()");
        host_->request(r);
    }
    void loop_at_end(bool loop) override {
        expect(last_ == Call::Poll || last_ == Call::Hold, "host.loop_at_end() outside poll_events() and hold()");
        host_->loop_at_end(loop);
    }
    void set_stereo(int percent) override {
        expect(last_ == Call::Poll || last_ == Call::Hold, "host.set_stereo() outside poll_events() and hold()");
        host_->set_stereo(percent);
    }
    const ShowTimeline& timeline() const override { return host_->timeline(); }
    ShowMoment moment() const override { return host_->moment(); }
    bool paused() const override { return host_->paused(); }

private:
    enum class Call { None, Wait, Idle, Present, Poll, Hold };

    // Hands over the viewer's next burst when due: one a poll; a burst at 0
    // comes at a hold (paused, time stands still).
    void viewer(bool held) {
        if (next_burst_ >= script.size()) return;
        const Burst& b = script[next_burst_];
        if (b.at == 0 ? !held : held || b.at > host_->retrace_count()) return;
        ++next_burst_;
        for (const PlayerRequest& r : b.requests) request(r);
    }

    void expect(bool ok, const std::string& fault) {
        if (!ok && faults.size() < 20) faults.push_back(fault);
    }
    void live(const std::string& call) {
        expect(started_, call + " before start()");
        expect(!stopped_, call + " after stop()");
    }

    std::unique_ptr<Backend> inner_;
    BackendHost* host_ = nullptr;
    bool started_ = false, stopped_ = false, screen_open_ = false, music_started_ = false;
    bool in_clock_ = false, retraced_ = false;
    Call last_ = Call::None;
    uint64_t count_ = 0;
    size_t next_burst_ = 0;
};

// A back end's picture, input and output with a lockstep clock and music in
// place of its own, so that a real-time one gives the virtual one's trace.
class Lockstepped final : public Backend {
public:
    explicit Lockstepped(std::unique_ptr<Backend> inner) : inner_(std::move(inner)) {}

    void start(BackendHost& host) override {
        inner_->start(host);
        clock_.attach(host, nullptr);
    }
    void stop() override { inner_->stop(); }
    void open_screen() override { inner_->open_screen(); }
    void close_screen() override { inner_->close_screen(); }
    void present() override { inner_->present(); }
    void wait_retrace() override { clock_.wait_retrace(); }
    void idle() override { clock_.idle(); }
    void poll_events() override { inner_->poll_events(); }
    bool music_heard() const override { return false; }
    std::string sound_description() override { return inner_->sound_description(); }
    // The inner back end's own sound never starts: the clock takes the music.
    void music_started() override { clock_.music_started(); }
    MusicPosition heard_position() override { return clock_.heard_position(); }
    void finish_music(uint64_t) override { clock_.finish_music(); }
    void music_replayed(int64_t samples) override { clock_.music_replayed(samples); }
    void pause(bool paused) override { inner_->pause(paused); }
    // Held, the inner back end's own wait would keep the real clock's time.
    void hold() override {}
    void suspend() override { inner_->suspend(); }
    // The inner back end's clock and sound are not the ones running.
    void resume(const Landing& landing) override { clock_.set_state(landing.retrace, landing.now, landing.music); }

private:
    std::unique_ptr<Backend> inner_;
    LockstepClock clock_;
};

struct ShowRun {
    int code = -1;
    std::string trace;
    std::vector<std::string> faults;
    std::vector<uint64_t> landings;
};

// The whole show (segment "") or one segment on `backend`, from a folder of its own.
ShowRun run_on(std::unique_ptr<Backend> backend, const std::string& segment, HostOptions options, bool checked,
               std::vector<Burst> script = {}) {
    ShowRun run;
    const std::string dir = temp_dir("conformance-" + (segment.empty() ? std::string("show") : segment));
    std::ostringstream console;
    options.console = &console;
    options.trace_file = dir + "/trace.txt";
    options.segment = segment;
    ContractChecker* checker = nullptr;
    if (checked) {
        auto wrapped = std::make_unique<ContractChecker>(std::move(backend));
        checker = wrapped.get();
        checker->script = std::move(script);
        backend = std::move(wrapped);
    }
    {
        Host host(options, std::move(backend));
        const Segment* s = segment.empty() ? nullptr : find_segment(segment);
        run.code = play_show(host, s, options);
        if (checker) {
            run.faults = checker->faults;
            run.landings = checker->landings;
        }
    }
    run.trace = read_text(options.trace_file);
    return run;
}

const std::string& reference_trace(const std::string& segment) {
    static std::map<std::string, std::string> traces;
    auto it = traces.find(segment);
    if (it == traces.end())
        it = traces.emplace(segment, run_on(std::make_unique<VirtualBackend>(), segment, test_options(), false).trace).first;
    return it->second;
}

// What a recording takes, dropped: the virtual clock with its music heard.
struct DroppingSink final : ShowSink {
    void frame(uint64_t, const uint8_t*, const uint8_t*) override {}
    void audio(const int16_t*, int) override {}
    void finish() override {}
};

struct BackendCase {
    const char* name;
    // nullptr (with the reason in `why`) when it cannot run here.
    std::function<std::unique_ptr<Backend>(const HostOptions&, std::string& why)> make;
};

const BackendCase BACKENDS[] = {
    {"virtual", [](const HostOptions&, std::string&) -> std::unique_ptr<Backend> { return std::make_unique<VirtualBackend>(); }},
    {"recording", [](const HostOptions&, std::string&) -> std::unique_ptr<Backend> {
         return std::make_unique<VirtualBackend>(std::make_unique<DroppingSink>());
     }},
    {"sdl", [](const HostOptions& o, std::string& why) -> std::unique_ptr<Backend> {
         const char* display = std::getenv("DISPLAY");
         if (!display || !*display) {
             why = "no display";
             return nullptr;
         }
         setenv("SDL_AUDIODRIVER", "dummy", 1);
         try {
             return std::make_unique<Lockstepped>(std::make_unique<SdlBackend>(o));
         } catch (const SdlUnavailable& e) {
             why = e.what();
             return nullptr;
         }
     }},
};

class BackendConformance : public ::testing::TestWithParam<std::tuple<size_t, std::string>> {};
class BackendStorm : public ::testing::TestWithParam<size_t> {};

TEST_P(BackendConformance, KeepsTheContractAndLeavesTheVirtualTrace) {
    const BackendCase& backend = BACKENDS[std::get<0>(GetParam())];
    const std::string& segment = std::get<1>(GetParam());
    HostOptions options = test_options();
    options.fast = false;
    options.scale = 1;  // the smallest window: the presents, not the scaling, are under test
    std::string why;
    std::unique_ptr<Backend> made = backend.make(options, why);
    if (!made) GTEST_SKIP() << backend.name << ": " << why;
    const ShowRun run = run_on(std::move(made), segment, options, true);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.faults, std::vector<std::string>{});
    EXPECT_TRUE(run.trace == reference_trace(segment)) << backend.name << " left another trace";
}

// A viewer's storm: bursts of moves in one poll, frame steps while paused, a
// seek forward from a landing, pauses. Each burst lands once, where its moves
// say, each from where the one before goes; from the last landing the run is
// the whole show's.
TEST_P(BackendStorm, LandsWhereEveryRequestSaysAndThenIsTheWholeShow) {
    const BackendCase& backend = BACKENDS[GetParam()];
    HostOptions options = test_options();
    options.fast = false;
    options.scale = 1;
    std::string why;
    std::unique_ptr<Backend> made = backend.make(options, why);
    if (!made) GTEST_SKIP() << backend.name << ": " << why;
    const ShowTimeline& t = show_timeline();
    const auto move = PlayerRequest::to;
    const PlayerRequest pause{PlayerRequest::Pause}, play{PlayerRequest::Play};
    const uint64_t frame = t.parts[5].start + 80;
    const std::vector<Burst> script{
        {300, {move(PlayerMove::PartAfter), move(PlayerMove::PartAfter), move(PlayerMove::PartAfter),
               move(PlayerMove::PartAfter), move(PlayerMove::PartAfter)}},
        {frame - 1, {pause, move(PlayerMove::FrameOn), move(PlayerMove::FrameOn), move(PlayerMove::FrameBack)}},
        {0, {move(PlayerMove::Forward), play}},  // held: whenever it comes
        {frame + PLAYER_STEP_RETRACES + 200, {move(PlayerMove::Back)}},
        {frame + 100, {pause}},  // due at the landing
        {0, {PlayerRequest::seek_to(UINT64_MAX)}},  // held: the show's last retrace, still paused
        {0, {move(PlayerMove::FrameOn), move(PlayerMove::FrameBack), play}},  // no frame after the last: stays
    };
    const ShowRun run = run_on(std::move(made), "", options, true, script);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.faults, std::vector<std::string>{});
    const uint64_t last = t.length - 1;
    const std::vector<uint64_t> landings{t.parts[5].start, frame, frame + PLAYER_STEP_RETRACES, frame + 200, last,
                                         last - 1};
    EXPECT_EQ(run.landings, landings);
    // From the last landing on, the trace is the whole show's.
    const auto lines = [](const std::string& text) {
        std::vector<std::pair<uint64_t, std::string>> v;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) v.emplace_back(std::stoull(line), line);
        return v;
    };
    const auto got = lines(run.trace), whole = lines(reference_trace(""));
    std::vector<std::string> after, expected;
    for (const auto& l : whole)
        if (l.first >= landings.back()) expected.push_back(l.second);
    ASSERT_GE(got.size(), expected.size());
    for (size_t i = got.size() - expected.size(); i < got.size(); ++i) after.push_back(got[i].second);
    EXPECT_EQ(after, expected);
    // The player's requests never reach the show.
    EXPECT_EQ(run.trace.find(" key "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(EveryBackend, BackendStorm, ::testing::Values<size_t>(0, 2),
                         [](const auto& param_info) { return std::string(BACKENDS[param_info.param].name); });

std::vector<std::string> show_and_segments() {
    std::vector<std::string> names{""};
    for (const Segment& s : show_segments()) names.push_back(s.name);
    return names;
}

INSTANTIATE_TEST_SUITE_P(EveryBackend, BackendConformance,
                         ::testing::Combine(::testing::Range<size_t>(0, std::size(BACKENDS)),
                                            ::testing::ValuesIn(show_and_segments())),
                         [](const auto& param_info) {
                             const std::string& s = std::get<1>(param_info.param);
                             return std::string(BACKENDS[std::get<0>(param_info.param)].name) + "_" + (s.empty() ? "show" : s);
                         });

}  // namespace
