#include "host/sdl/sdl_backend.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "artwork/music/mod_writer.h"
#include "tests/host/test_module.h"
#include "host/sdl/keymap.h"
#include "tests/support.h"

namespace {

using namespace std::chrono_literals;

TEST(SdlKeys, MapToSet1ScanCodes) {
    const struct {
        SDL_Scancode key;
        uint8_t code;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_1, 0x02},      {SDL_SCANCODE_0, 0x0B},
        {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F}, {SDL_SCANCODE_Q, 0x10},
        {SDL_SCANCODE_P, 0x19},      {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_A, 0x1E},
        {SDL_SCANCODE_L, 0x26},      {SDL_SCANCODE_Z, 0x2C},      {SDL_SCANCODE_M, 0x32},
        {SDL_SCANCODE_SPACE, 0x39},  {SDL_SCANCODE_F1, 0x3B},     {SDL_SCANCODE_F10, 0x44},
        {SDL_SCANCODE_UP, 0x48},     {SDL_SCANCODE_DOWN, 0x50},   {SDL_SCANCODE_LEFT, 0x4B},
        {SDL_SCANCODE_RIGHT, 0x4D},  {SDL_SCANCODE_KP_ENTER, 0x1C}, {SDL_SCANCODE_UNKNOWN, 0},
        {SDL_SCANCODE_APPLICATION, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(set1_scan_code(c.key), c.code) << SDL_GetScancodeName(c.key);
    // Every letter and digit has a code of its own.
    std::set<uint8_t> codes;
    for (int k = SDL_SCANCODE_A; k <= SDL_SCANCODE_0; ++k) codes.insert(set1_scan_code(static_cast<SDL_Scancode>(k)));
    EXPECT_EQ(codes.size(), 36u);
    EXPECT_EQ(codes.count(0), 0u);
}

TEST(SdlClock, RetracesAt70086Hz) {
    EXPECT_EQ(SdlBackend::retraces_in(1s), 70u);
    EXPECT_EQ(SdlBackend::retraces_in(60s), 4205u);         // 60 × 70.0863
    EXPECT_EQ(SdlBackend::retraces_in(3600s), 252310u);     // an hour, no overflow
    EXPECT_EQ(SdlBackend::retraces_in(-1s), 0u);
    for (const uint64_t k : {1ull, 2ull, 70ull, 71ull, 1000000ull}) {
        EXPECT_EQ(SdlBackend::retraces_in(SdlBackend::retrace_time(k)), k);
        EXPECT_EQ(SdlBackend::retraces_in(SdlBackend::retrace_time(k) - 1ns), k - 1);
    }
}

// SDL unloads the X11 and GL libraries it opened when its last user quits;
// held open for the whole test run, the leak checker at exit can still name
// them (and their leaks are suppressed as the system libraries' own).
void keep_sdl_loaded() {
    static const bool held = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    (void)held;
}

bool has_display() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

// A real-time host's options with SDL's `audio_driver`, its console lines into `console`.
HostOptions real_time_options(std::ostream& console, const char* audio_driver = "dummy") {
    setenv("SDL_AUDIODRIVER", audio_driver, 1);
    keep_sdl_loaded();
    HostOptions o = test_options();
    o.fast = false;
    o.console = &console;
    return o;
}

// Waits retrace by retrace (400 at most) until the heard position is `done`.
template <typename Done>
MusicPosition wait_for_position(SdlHost& host, Done done) {
    for (int i = 0; i < 400 && !done(host.get_music_position()); ++i) host.wait_for_retrace();
    return host.get_music_position();
}

// A real window (under Xvfb in the test run) with SDL's dummy sound driver.
class SdlWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!has_display()) GTEST_SKIP() << "no DISPLAY";
        HostOptions o = real_time_options(console);
        o.scale = 2;
        host = std::make_unique<SdlHost>(o);
        host->install_retrace_timer(1);
        host->install_keyboard_handler(1);
        host->set_mode_13h();
        ASSERT_NE(host->sdl().video().window(), nullptr);
    }

    void push_key(SDL_Scancode key, bool down, Uint16 mod = KMOD_NONE, bool repeat = false) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.scancode = key;
        e.key.keysym.sym = SDL_GetKeyFromScancode(key);
        e.key.keysym.mod = mod;
        e.key.windowID = SDL_GetWindowID(host->sdl().video().window());
        SDL_PushEvent(&e);
    }

    // Four quadrants in four colours, with 6-bit components whose 8-bit
    // forms show the (c << 2) | (c >> 4) conversion.
    void draw_quadrants() {
        const uint8_t dac[4 * 3] = {63, 0, 0, 0, 63, 0, 1, 2, 60, 33, 47, 17};
        host->write_dac(10, dac, 4);
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x)
                host->screen()[y * SCREEN_WIDTH + x] = static_cast<uint8_t>(10 + (y >= 100) * 2 + (x >= 160));
    }
    static constexpr uint8_t QUADRANT_RGB[4][3] = {{255, 0, 0}, {0, 255, 0}, {4, 8, 243}, {134, 190, 69}};

    std::ostringstream console;
    std::unique_ptr<SdlHost> host;
};

TEST_F(SdlWindow, ShowsTheScreenThroughTheColourTableAt4To3) {
    draw_quadrants();
    // The default window, then a wide one (letterboxed) and a tall one.
    const struct {
        int width, height;  // 0 = as opened
    } sizes[] = {{0, 0}, {900, 480}, {500, 700}};
    for (const auto& size : sizes) {
        if (size.width) {
            SDL_SetWindowSize(host->sdl().video().window(), size.width, size.height);
            for (int i = 0; i < 20; ++i) {
                host->sdl().poll_events();
                int w = 0, h = 0;
                SDL_GetWindowSize(host->sdl().video().window(), &w, &h);
                if (w == size.width && h == size.height) break;
                std::this_thread::sleep_for(10ms);
            }
        }
        std::vector<uint8_t> rgb;
        int w = 0, h = 0;
        ASSERT_TRUE(host->sdl().video().read_window(rgb, w, h));
        if (!size.width) {
            EXPECT_EQ(w, 640);
            EXPECT_EQ(h, 480);
        }
        // The 4:3 view centred in the window; black around it.
        int vw = w, vh = h;
        if (w * 3 > h * 4) vw = h * 4 / 3;
        else vh = w * 3 / 4;
        const int vx = (w - vw) / 2, vy = (h - vh) / 2;
        auto pixel = [&](int x, int y) { return &rgb[(static_cast<size_t>(y) * w + x) * 3]; };
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        for (int q = 0; q < 4; ++q) {
            const int x = vx + vw / 4 + (q & 1) * vw / 2, y = vy + vh / 4 + (q >> 1) * vh / 2;
            for (int c = 0; c < 3; ++c) EXPECT_EQ(pixel(x, y)[c], QUADRANT_RGB[q][c]) << "quadrant " << q;
        }
        if (vx > 2) {
            EXPECT_EQ(pixel(1, h / 2)[0] | pixel(1, h / 2)[1] | pixel(w - 2, h / 2)[2], 0);
        }
        if (vy > 2) {
            EXPECT_EQ(pixel(w / 2, 1)[0] | pixel(w / 2, h - 2)[1], 0);
        }
    }
}

bool read_png(const std::string& path, std::vector<uint8_t>& rgb, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
}

TEST_F(SdlWindow, F12WritesAnAspectCorrectScreenshotAndNeverReachesTheSystem) {
    draw_quadrants();
    const std::string dir = temp_dir("sdl-screenshot");
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    push_key(SDL_SCANCODE_F12, true);
    push_key(SDL_SCANCODE_F12, false);
    host->sdl().poll_events();
    std::filesystem::current_path(cwd);
    EXPECT_EQ(host->last_key(), 0);
    EXPECT_EQ(host->keyboard_port(), 0);
    std::vector<std::filesystem::path> shots;
    for (const auto& e : std::filesystem::directory_iterator(dir)) shots.push_back(e.path());
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_NE(console.str().find(shots[0].filename().string()), std::string::npos) << console.str();
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    ASSERT_TRUE(read_png(shots[0].string(), rgb, w, h));
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 960);
    // Row 99 of the screen ends at 959 × 100 / 200 and row 100 begins at 480.
    const struct {
        int x, y, quadrant;
    } probes[] = {{0, 0, 0}, {639, 479, 0}, {640, 0, 1}, {1279, 479, 1}, {0, 480, 2}, {640, 959, 3}};
    for (const auto& p : probes)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(rgb[(static_cast<size_t>(p.y) * w + p.x) * 3 + c], QUADRANT_RGB[p.quadrant][c])
                << p.x << "," << p.y;
}

TEST_F(SdlWindow, KeysReachTheKeyboardStateButHostKeysDoNot) {
    push_key(SDL_SCANCODE_ESCAPE, true);
    host->sdl().poll_events();
    EXPECT_EQ(host->last_key(), 1);
    EXPECT_EQ(host->key_down(1), 1);
    EXPECT_EQ(host->keyboard_port(), 1);

    host->clear_last_key();  // as an effect resets it
    push_key(SDL_SCANCODE_ESCAPE, true, KMOD_NONE, true);  // key repeat
    host->sdl().poll_events();
    EXPECT_EQ(host->last_key(), 0);

    push_key(SDL_SCANCODE_ESCAPE, false);
    host->sdl().poll_events();
    EXPECT_EQ(host->key_down(1), 0);
    EXPECT_EQ(host->keyboard_port(), 0x81);
    EXPECT_EQ(host->last_key(), 0);  // releases leave it alone

    // Alt+Enter toggles full screen; neither the Enter press nor its release
    // arrives (the Alt key itself is an ordinary key).
    for (const SDL_Scancode enter : {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER}) {
        push_key(enter, true, KMOD_LALT);
        push_key(enter, false, KMOD_LALT);
        host->sdl().poll_events();
        EXPECT_EQ(host->key_down(0x1C), 0);
        EXPECT_EQ(host->last_key(), 0);
        EXPECT_EQ(host->keyboard_port(), 0x81);
    }
    push_key(SDL_SCANCODE_RETURN, true);
    host->sdl().poll_events();
    EXPECT_EQ(host->last_key(), 0x1C);
    EXPECT_EQ(host->key_down(0x1C), 1);
}

TEST_F(SdlWindow, ClosingTheWindowEndsTheProgramWithCodeZero) {
    for (const bool window_event : {true, false}) {
        SDL_Event e{};
        if (window_event) {
            e.type = SDL_WINDOWEVENT;
            e.window.event = SDL_WINDOWEVENT_CLOSE;
            e.window.windowID = SDL_GetWindowID(host->sdl().video().window());
        } else {
            e.type = SDL_QUIT;
        }
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        try {
            host->wait_for_retrace();
            ADD_FAILURE() << "no exit";
        } catch (const ProgramExit& end) {
            EXPECT_EQ(end.code, 0);
        }
        EXPECT_EQ(host->sdl().video().window(), nullptr);  // the text mode is back
        if (window_event) {
            host.reset();
            SetUp();
        }
    }
}

TEST_F(SdlWindow, RetracesFollowTheSteadyClock) {
    const auto start = SdlBackend::Clock::now();
    host->wait_for_retrace();
    const auto after_first = SdlBackend::Clock::now();
    const uint64_t first = host->retrace_count();
    uint32_t ticks = 0;
    for (int i = 0; i < 14; ++i) ticks += host->wait_for_retrace();
    const auto end = SdlBackend::Clock::now();
    EXPECT_EQ(ticks, host->retrace_count() - first);
    // Each wait sleeps to a retrace of its own, and no more retraces are
    // counted than the steady clock had ticks (drawing in a virtual X server
    // is slow, so passes may well miss some).
    EXPECT_GE(ticks, 14u);
    EXPECT_GE(end - after_first, 13 * 14ms);
    EXPECT_LE(static_cast<double>(ticks), std::chrono::duration<double>(end - start).count() * RETRACES_PER_SECOND + 1.0);
    // A pass that takes long sees the retraces it missed.
    std::this_thread::sleep_for(60ms);
    EXPECT_GE(host->wait_for_retrace(), 4u);
}

// A timeline of two parts, the first playing, for the player's keys.
void play_two_parts(SdlHost& host) {
    host.set_timeline({{{"title", "run_title_sequence", 0, 0}, {"insect", "run_insect_effect", 1245, 1240}}, 12354});
    host.trace_effect("run_title_sequence");
}

std::string window_title(SdlHost& host) { return SDL_GetWindowTitle(host.sdl().video().window()); }

TEST_F(SdlWindow, SpaceHoldsPictureClockAndMusicUntilPressedAgain) {
    play_two_parts(*host);
    host->start_music();
    for (int i = 0; i < 5; ++i) host->wait_for_retrace();
    push_key(SDL_SCANCODE_SPACE, true);
    push_key(SDL_SCANCODE_SPACE, false);
    // Paused inside the poll after this wait; a second Space, 400 ms later, plays on.
    std::string paused_title;
    uint64_t pulled_while_paused = 0;
    std::thread viewer([&] {
        std::this_thread::sleep_for(150ms);
        const uint64_t pulled = host->music().pulled();
        std::this_thread::sleep_for(250ms);
        pulled_while_paused = host->music().pulled() - pulled;
        push_key(SDL_SCANCODE_SPACE, true);
        push_key(SDL_SCANCODE_SPACE, false);
    });
    const uint64_t before = host->retrace_count();
    const auto start = SdlBackend::Clock::now();
    host->wait_for_retrace();
    paused_title = window_title(*host);
    viewer.join();
    const uint32_t ticks = host->wait_for_retrace();
    EXPECT_GE(SdlBackend::Clock::now() - start, 400ms);
    // No retrace counted for the time held, and none caught up after it.
    EXPECT_LE(host->retrace_count() - before, 4u);
    EXPECT_LE(ticks, 2u);
    // The device took nothing while paused (the callback may have been running as it began).
    EXPECT_LE(pulled_while_paused, static_cast<uint64_t>(SdlAudio::BUFFER_FRAMES));
    EXPECT_NE(window_title(*host).find("title 0:"), std::string::npos) << window_title(*host);
    EXPECT_EQ(window_title(*host).find("paused"), std::string::npos) << window_title(*host);
    // The show never saw the key.
    EXPECT_EQ(host->last_key(), 0);
    EXPECT_EQ(host->keyboard_port(), 0);
}

TEST_F(SdlWindow, ThePlayersKeysSeekAndTheShowNeverSeesThem) {
    play_two_parts(*host);
    const struct {
        SDL_Scancode key;
        uint64_t to;  // from the moment after one wait
        bool on;      // `to` on from the moment the key is taken
    } keys[] = {
        {SDL_SCANCODE_RIGHT, PLAYER_STEP_RETRACES, true}, {SDL_SCANCODE_PAGEDOWN, 1245, false},
        {SDL_SCANCODE_HOME, 0, false}, {SDL_SCANCODE_LEFT, 0, false}, {SDL_SCANCODE_PAGEUP, 0, false},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(SDL_GetScancodeName(k.key));
        // One retrace on the window's clock: the show is no longer where the
        // seek's clock stands, so a seek starts it again.
        do {
            host->restart(0);
            host->install_retrace_timer(1);
            host->install_keyboard_handler(1);
            host->trace_effect("run_title_sequence");
            host->wait_for_retrace();
        } while (host->retrace_count() != 1);
        push_key(k.key, true);
        push_key(k.key, false);
        // Taken after the poll, in the host's own wait, which starts the show again.
        try {
            host->wait_for_retrace();
            ADD_FAILURE() << "no seek";
        } catch (const ShowRestart& restart) {
            EXPECT_EQ(restart.retrace, k.to + (k.on ? host->retrace_count() : 0));
        }
        // Neither the press nor its release reached the show, then or later.
        EXPECT_EQ(host->last_key(), 0);
        EXPECT_EQ(host->keyboard_port(), 0);
        host->restart(0);
        host->install_keyboard_handler(1);
        host->wait_for_retrace();
        EXPECT_EQ(host->keyboard_port(), 0);
    }
    // Without parts (one segment alone) they do nothing, and still do not reach the show.
    host->set_timeline({});
    push_key(SDL_SCANCODE_RIGHT, true);
    push_key(SDL_SCANCODE_RIGHT, false);
    host->sdl().poll_events();
    EXPECT_EQ(host->keyboard_port(), 0);
}

TEST(SdlScale, TooLargeForTheDisplayFallsBackToTheLargestThatFits) {
    if (!has_display()) GTEST_SKIP() << "no DISPLAY";
    std::ostringstream console;
    HostOptions o = real_time_options(console);
    o.scale = 64;
    SdlHost host(o);
    host.set_mode_13h();
    ASSERT_NE(host.sdl().video().window(), nullptr);
    SDL_Rect usable{};
    SDL_GetDisplayUsableBounds(0, &usable);
    int w = 0, h = 0;
    SDL_GetWindowSize(host.sdl().video().window(), &w, &h);
    EXPECT_LE(w, usable.w);
    EXPECT_LE(h, usable.h);
    EXPECT_EQ(w % 320, 0);
    EXPECT_NE(console.str().find("scale 64 does not fit the display, using "), std::string::npos) << console.str();
}

// The heard position, with a sound device (SDL's dummy driver, which plays
// at real-time pace) and without one.
class SdlMusic : public ::testing::TestWithParam<const char*> {};

TEST_P(SdlMusic, PositionFollowsTheHeardSoundAndHoldsSeeksUntilHeard) {
    if (!has_display()) GTEST_SKIP() << "no DISPLAY";
    std::ostringstream console;
    const HostOptions o = real_time_options(console, GetParam());
    SdlHost host(o);
    const bool device = std::string(GetParam()) == "dummy";
    EXPECT_EQ(host.sdl().audio().device(), device);
    host.init_sound(0, 1);
    const std::string rate = "dummy, " + std::to_string(MUSIC_SAMPLE_RATE) + " Hz";
    EXPECT_NE(console.str().find(device ? rate : "play silently"), std::string::npos) << console.str();

    // No module loaded: the silent clock, 6 ticks of 880 frames a row.
    host.install_retrace_timer(1);
    host.start_music();
    MusicPosition p = wait_for_position(host, [](MusicPosition q) { return q.row >= 4; });
    EXPECT_EQ(p.order, 0);
    EXPECT_GE(p.row, 4);
    // 3 rows take 3 × 6 × 880 / 44000 s = 0.36 s, 25 retraces.
    const uint64_t from = host.retrace_count();
    p = wait_for_position(host, [&](MusicPosition q) { return q.row >= p.row + 3; });
    EXPECT_NEAR(static_cast<double>(host.retrace_count() - from), 25.0, 8.0);

    host.seek_music(5, 0);
    p = host.get_music_position();
    EXPECT_EQ(p.order, 4);
    EXPECT_EQ(p.row, 64);
    p = wait_for_position(host, [](MusicPosition q) { return q.order != 4 || q.row != 64; });
    EXPECT_EQ(p.order, 5);
    EXPECT_EQ(p.row, 1);
}

// The device removed mid-show: the music goes on silently at real-time pace
// from where it was, and seeks and cues still come.
TEST(SdlAudioRemoved, TheMusicGoesOnSilentlyAtRealTimePace) {
    if (!has_display()) GTEST_SKIP() << "no DISPLAY";
    std::ostringstream console;
    const HostOptions o = real_time_options(console);
    SdlHost host(o);
    ASSERT_TRUE(host.sdl().audio().device());
    host.install_retrace_timer(1);
    host.start_music();
    MusicPosition p = wait_for_position(host, [](MusicPosition q) { return q.row >= 3; });
    ASSERT_GE(p.row, 3);

    SDL_AudioDeviceID ours = 0;
    for (SDL_AudioDeviceID id = 1; id < 16 && !ours; ++id)
        if (SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_PLAYING) ours = id;
    ASSERT_NE(ours, 0u);
    SDL_Event e{};
    e.type = SDL_AUDIODEVICEREMOVED;
    e.adevice.which = ours + 1;  // another device: nothing changes
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    host.wait_for_retrace();
    EXPECT_TRUE(host.sdl().audio().device());
    e.adevice.which = ours;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    host.wait_for_retrace();
    EXPECT_FALSE(host.sdl().audio().device());
    EXPECT_NE(console.str().find("the sound device is gone, the music goes on silently"), std::string::npos)
        << console.str();

    // 3 rows take 25 retraces; a seek is still heard.
    p = host.get_music_position();
    EXPECT_EQ(p.order, 0);
    const uint64_t from = host.retrace_count();
    p = wait_for_position(host, [&](MusicPosition q) { return q.row >= p.row + 3; });
    EXPECT_NEAR(static_cast<double>(host.retrace_count() - from), 25.0, 8.0);
    host.seek_music(7, 0);
    p = wait_for_position(host, [](MusicPosition q) { return q.order != 6 || q.row != 64; });
    EXPECT_EQ(p.order, 7);
    EXPECT_EQ(p.row, 1);
}

INSTANTIATE_TEST_SUITE_P(Drivers, SdlMusic, ::testing::Values("dummy", "no-such-driver"));

}  // namespace

namespace {

// SDL's disk driver writes what the audio callback hands the device to a
// file: there too the program's end ramps the music down instead of cutting it.
TEST(SdlMusicEnd, TheProgramsEndRampsTheDevicesSoundToSilence) {
    if (!has_display()) GTEST_SKIP() << "no DISPLAY";
    const std::string dir = temp_dir("sdl-stop-ramp");
    write_bytes(dir + "/jungle.mod", make_test_module(1));
    const std::string raw = dir + "/device.raw";
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    std::ostringstream console;
    HostOptions o = real_time_options(console, "disk");
    o.data_dir = dir;
    bool device = false;
    {
        SdlHost host(o);
        device = host.sdl().audio().device();
        if (device) {
            ASSERT_TRUE(host.load_module(0xFF, MusicPlayer::RATE, "jungle.mod"));
            host.install_retrace_timer(1);
            host.start_music();
            host.set_music_volume(64);
            for (int k = 0; k < 20; ++k) host.wait_for_retrace();
            try {
                host.exit_program(0);
            } catch (const ProgramExit& e) {
                EXPECT_EQ(e.code, 0);
            }
        }
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!device) GTEST_SKIP() << "SDL has no disk audio driver here";

    const std::vector<uint8_t> bytes = read_bytes(raw);
    std::vector<int> levels;
    for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
        const auto sample = [&](size_t at) { return std::abs(int(int16_t(bytes[at] | bytes[at + 1] << 8))); };
        levels.push_back(std::max(sample(i), sample(i + 2)));
    }
    // The square never crosses zero, so the sound ends where the ramp does.
    size_t end = levels.size();
    while (end > 0 && levels[end - 1] == 0) --end;
    const int ramp = MusicPlayer::STOP_RAMP_FRAMES;
    ASSERT_GT(end, static_cast<size_t>(10 * ramp)) << "the device heard hardly any music";
    const int full = *std::max_element(levels.begin(), levels.begin() + static_cast<long>(end) - ramp);
    ASSERT_GT(full, 1000);
    for (int i = 0; i < ramp; ++i) {
        const size_t at = end - static_cast<size_t>(ramp) + static_cast<size_t>(i);
        ASSERT_LE(levels[at], full * (ramp - i + 1) / ramp + 1) << "ramp frame " << i;
    }
}

}  // namespace
