// The libretro core as a front end loads it (dlopen): the whole show's frames
// and sound are the program's, states land where they were saved, the reset
// and the show's key; and Debian's RetroArch showing the native frame.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <libretro-common/libretro.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/play.h"
#include "app/show_length.h"
#include "app/show_parts.h"
#include "core/timing.h"
#include "host/platform.h"
#include "tests/support.h"

namespace {

// An FNV-1a style hash that takes one whole pixel per step, not one byte. The pitch counts 32-bit
// words, so padding at the end of a row is skipped, and the mask drops the top byte, which
// XRGB8888 leaves without meaning. Pictures that look the same therefore hash the same whatever
// buffer they come from.
uint64_t hash_frame(const uint32_t* xrgb, size_t pitch_words) {
    uint64_t h = 14695981039346656037ull;
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x) h = (h ^ (xrgb[y * pitch_words + x] & 0xFFFFFFu)) * 1099511628211ull;
    return h;
}

// The whole show on the virtual clock, each retrace's screen through its
// colour table as 8-bit RGB, and all of its sound (as --record writes a .wav).
struct Reference {
    std::vector<uint64_t> frames;  // [k - 1]: retrace k
    std::vector<int16_t> sound;
};

// Turns the show's indexed screens into the same XRGB pixels a front end receives, so that
// hash_frame gives comparable values for both.
class ReferenceSink : public ShowSink {
public:
    explicit ReferenceSink(Reference& out) : out_(out) {}
    void frame(uint64_t retrace, const uint8_t* screen, const uint8_t* dac) override {
        uint32_t colour[256];
        // The colour table holds three bytes a colour, red first. Expanding its 256 entries once a
        // frame leaves a single lookup for each pixel.
        for (int i = 0; i < 256; ++i)
            colour[i] = uint32_t{dac_to_8bit(dac[3 * i])} << 16 | uint32_t{dac_to_8bit(dac[3 * i + 1])} << 8 |
                        dac_to_8bit(dac[3 * i + 2]);
        for (int i = 0; i < SCREEN_BYTES; ++i) xrgb_[i] = colour[screen[i]];
        // Retraces count from 1, so retrace 1 lands in element 0. The resize makes the vector's
        // length the latest retrace; a retrace that was passed over would stay as a zero hash and
        // fail the comparison.
        out_.frames.resize(retrace);
        out_.frames[retrace - 1] = hash_frame(xrgb_.data(), SCREEN_WIDTH);
    }
    void audio(const int16_t* stereo, int frames) override {
        // A sound frame is a left and right pair, so `frames` of them are twice as many samples.
        out_.sound.insert(out_.sound.end(), stereo, stereo + 2 * frames);
    }
    void finish() override {}

private:
    Reference& out_;
    std::vector<uint32_t> xrgb_ = std::vector<uint32_t>(SCREEN_BYTES);
};

// Plays the show to its end before returning, with the sink filling `ref` as it goes. `ref` is
// declared before the host, so it is still there when the host and its sink are destroyed.
Reference reference_show(const std::vector<KeyEvent>& keys = {}) {
    Reference ref;
    HostOptions options = test_options();
    options.key_events = keys;
    std::ostringstream console;
    options.console = &console;
    VirtualHost host(options, std::make_unique<ReferenceSink>(ref));
    EXPECT_EQ(play_show(host, nullptr, options), 0);
    return ref;
}

const Reference& whole_show() {
    // Played on the first call and kept for the rest of the process, so that the tests run
    // together share one full run.
    static const Reference ref = reference_show();
    return ref;
}

// --- a small front end of our own ---

class FrontEnd {
public:
    bool start = false, b = false;  // RetroPad buttons held
    std::vector<uint64_t> frames;   // hashes of the new frames, in order
    // The newest picture without row padding; a repeated frame leaves it as it was.
    std::vector<uint32_t> last = std::vector<uint32_t>(SCREEN_BYTES);
    std::vector<int16_t> sound;
    int dupes = 0;
    int shutdowns = 0;
    std::string log;
    retro_keyboard_event_t keyboard = nullptr;

    // The core calls back through plain function pointers, so `current` has to be set before the
    // first callback is handed over: the core may use the environment callback at once. The
    // callbacks go in before retro_init, and the game is loaded last, with null because the core
    // needs no content file.
    FrontEnd() {
        // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a show.
        // RTLD_LOCAL keeps the core's symbols from serving other libraries loaded later.
        handle_ = dlopen(SELVA_LUMEN_LIBRETRO_CORE, RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            ADD_FAILURE() << dlerror();
            return;
        }
        current = this;
        sym(set_environment, "retro_set_environment")(&FrontEnd::environment);
        sym(set_video, "retro_set_video_refresh")(&FrontEnd::video);
        sym(set_batch, "retro_set_audio_sample_batch")(&FrontEnd::batch);
        sym(set_poll, "retro_set_input_poll")(&FrontEnd::poll);
        sym(set_state, "retro_set_input_state")(&FrontEnd::input);
        sym(init, "retro_init")();
        sym(load_game_, "retro_load_game");
        sym(run_, "retro_run");
        sym(reset_, "retro_reset");
        sym(serialize_size_, "retro_serialize_size");
        sym(serialize_, "retro_serialize");
        sym(unserialize_, "retro_unserialize");
        sym(av_info_, "retro_get_system_av_info");
        loaded_ = load_game_(nullptr);
    }
    // Takes down in the reverse order of the constructor. `current` is cleared last, because
    // unloading and retro_deinit may still call back into this object. As `current` is shared by
    // the class, only one front end may live at a time; the tests that need several make each in
    // its own scope.
    ~FrontEnd() {
        if (!handle_) return;
        if (loaded_) reinterpret_cast<void (*)()>(dlsym(handle_, "retro_unload_game"))();
        reinterpret_cast<void (*)()>(dlsym(handle_, "retro_deinit"))();
        dlclose(handle_);
        current = nullptr;
    }
    bool loaded() const { return loaded_; }
    void run(int n = 1) {
        for (int i = 0; i < n; ++i) run_();
    }
    // Runs until the core asks to shut down (at most `limit` runs).
    void run_to_end(int limit = 20000) {
        // The limit ends the loop for a core that never asks to shut down; the caller then sees
        // `shutdowns` still at 0. If a shutdown was already counted, nothing runs at all.
        for (int i = 0; i < limit && shutdowns == 0; ++i) run_();
    }
    void reset() { reset_(); }
    std::vector<uint8_t> save() {
        std::vector<uint8_t> state(serialize_size_());
        EXPECT_TRUE(serialize_(state.data(), state.size()));
        return state;
    }
    bool load(const std::vector<uint8_t>& state) { return unserialize_(state.data(), state.size()); }
    retro_system_av_info av_info() {
        retro_system_av_info info{};
        av_info_(&info);
        return info;
    }

private:
    // The type of the field passed in gives the type of the cast, and the field is returned by
    // reference so that the constructor can look up a function and call it in one expression.
    template <typename F>
    F& sym(F& f, const char* name) {
        f = reinterpret_cast<F>(dlsym(handle_, name));
        if (!f) ADD_FAILURE() << "no " << name;
        return f;
    }
    static bool environment(unsigned cmd, void* data) {
        switch (cmd) {
        case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
            // Only 32-bit pixels are accepted, since video() and hash_frame() read nothing else.
            return *static_cast<retro_pixel_format*>(data) == RETRO_PIXEL_FORMAT_XRGB8888;
        // Allows the core to pass a null picture for "show the last one again", which video()
        // counts in `dupes`.
        case RETRO_ENVIRONMENT_GET_CAN_DUPE:
            *static_cast<bool*>(data) = true;
            return true;
        case RETRO_ENVIRONMENT_SHUTDOWN:
            ++current->shutdowns;
            return true;
        case RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK:
            current->keyboard = static_cast<retro_keyboard_callback*>(data)->callback;
            return true;
        case RETRO_ENVIRONMENT_SET_MESSAGE:
            current->log += std::string("message: ") + static_cast<retro_message*>(data)->msg + "\n";
            return true;
        case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME:
        case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
            return true;
        default:
            // In libretro, false tells the core that the front end does not know the request.
            return false;
        }
    }
    static void video(const void* data, unsigned width, unsigned height, size_t pitch) {
        EXPECT_EQ(width, unsigned{SCREEN_WIDTH});
        EXPECT_EQ(height, unsigned{SCREEN_HEIGHT});
        if (!data) {
            ++current->dupes;
            return;
        }
        const auto* p = static_cast<const uint32_t*>(data);
        // libretro gives the pitch in bytes; hash_frame wants words. The core's buffer need not
        // outlive this call, so the hash and the copy into `last` are both made here.
        current->frames.push_back(hash_frame(p, pitch / 4));
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            std::memcpy(&current->last[y * SCREEN_WIDTH], p + y * pitch / 4, SCREEN_WIDTH * 4);
    }
    static size_t batch(const int16_t* data, size_t frames) {
        current->sound.insert(current->sound.end(), data, data + 2 * frames);
        // The count returned is what was taken; reporting all of it leaves the core nothing to
        // send again.
        return frames;
    }
    static void poll() {}
    // Answers for the first port's joypad alone. The Escape key reaches the core through the
    // `keyboard` callback instead.
    static int16_t input(unsigned port, unsigned device, unsigned, unsigned id) {
        if (port != 0 || device != RETRO_DEVICE_JOYPAD) return 0;
        return (id == RETRO_DEVICE_ID_JOYPAD_START && current->start) || (id == RETRO_DEVICE_ID_JOYPAD_B && current->b);
    }

    static inline FrontEnd* current = nullptr;
    void* handle_ = nullptr;
    bool loaded_ = false;
    void (*set_environment)(retro_environment_t) = nullptr;
    void (*set_video)(retro_video_refresh_t) = nullptr;
    void (*set_batch)(retro_audio_sample_batch_t) = nullptr;
    void (*set_poll)(retro_input_poll_t) = nullptr;
    void (*set_state)(retro_input_state_t) = nullptr;
    void (*init)() = nullptr;
    bool (*load_game_)(const retro_game_info*) = nullptr;
    void (*run_)() = nullptr;
    void (*reset_)() = nullptr;
    size_t (*serialize_size_)() = nullptr;
    bool (*serialize_)(void*, size_t) = nullptr;
    bool (*unserialize_)(const void*, size_t) = nullptr;
    void (*av_info_)(retro_system_av_info*) = nullptr;
};

// Shortens the count at the end of the vector: from 8, count 5 in a vector of 10 gives 2 elements.
// A run that is too short then shows up as unequal lengths.
std::vector<uint64_t> slice(const std::vector<uint64_t>& v, size_t from, size_t count) {
    count = std::min(count, v.size() - std::min(from, v.size()));
    return {v.begin() + static_cast<ptrdiff_t>(from), v.begin() + static_cast<ptrdiff_t>(from + count)};
}
// `from` and `to` are sample times, each a stereo pair, hence the doubling: 10 to 20 gives
// elements 20 up to 40.
std::vector<int16_t> sound_between(const std::vector<int16_t>& s, uint64_t from, uint64_t to) {
    to = std::min<uint64_t>(to, s.size() / 2);
    return {s.begin() + static_cast<ptrdiff_t>(2 * from), s.begin() + static_cast<ptrdiff_t>(2 * to)};
}

bool read_rgb_png(const std::string& path, std::vector<uint8_t>& rgb) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    rgb.assign(PNG_IMAGE_SIZE(image), 0);
    // The size is checked before the pixels are decoded, so a picture of another size counts as
    // unreadable and is never compared.
    return image.width == SCREEN_WIDTH && image.height == SCREEN_HEIGHT &&
           png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
}
std::vector<uint8_t> rgb_of(const std::vector<uint32_t>& xrgb) {
    std::vector<uint8_t> rgb;
    for (uint32_t p : xrgb) rgb.insert(rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    return rgb;
}
// The program's --frames picture of retrace `retrace`, as 8-bit RGB.
std::vector<uint8_t> native_frame(const std::string& dir, uint64_t retrace) {
    const std::string r = std::to_string(retrace);
    EXPECT_TRUE(run_program({SELVA_LUMEN_EXECUTABLE, "--fast", "--data", SELVA_LUMEN_BUILD_DIR, "--frames",
                             dir + ":" + r + "-" + r}));
    char name[32];
    // The program names its pictures by retrace with six digits: retrace 4000 is read from
    // 004000.png.
    std::snprintf(name, sizeof name, "/%06llu.png", static_cast<unsigned long long>(retrace));
    std::vector<uint8_t> rgb;
    EXPECT_TRUE(read_rgb_png(dir + name, rgb)) << dir + name;
    return rgb;
}

}  // namespace

TEST(LibretroCore, TheWholeShowIsTheProgramsFramesAndSound) {
    const Reference& ref = whole_show();
    ASSERT_EQ(ref.frames.size(), show_retraces(""));
    FrontEnd fe;
    ASSERT_TRUE(fe.loaded()) << fe.log;
    const retro_system_av_info av = fe.av_info();
    EXPECT_EQ(av.geometry.base_width, unsigned{SCREEN_WIDTH});
    EXPECT_EQ(av.geometry.base_height, unsigned{SCREEN_HEIGHT});
    EXPECT_FLOAT_EQ(av.geometry.aspect_ratio, 4.0f / 3.0f);
    // About 70.09 frames a second. The rate is compared as the exact quotient, since a rounded one
    // would drift from the sound over a long show.
    EXPECT_DOUBLE_EQ(av.timing.fps, 25175000.0 / 359200.0);
    EXPECT_EQ(av.timing.sample_rate, 44000.0);
    fe.run_to_end();
    EXPECT_EQ(fe.shutdowns, 1);
    EXPECT_EQ(fe.dupes, 1);  // the end: the last frame stays, the sound's tail plays out
    ASSERT_EQ(fe.frames.size(), ref.frames.size());
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing the contents of both vectors.
    EXPECT_TRUE(fe.frames == ref.frames);
    ASSERT_EQ(fe.sound.size(), ref.sound.size());
    EXPECT_TRUE(fe.sound == ref.sound);
}

// Ties the reference made inside the test process to what the separate program writes. The other
// tests compare the core with that reference only, so their meaning rests on this one.
TEST(LibretroCore, TheReferenceIsTheProgramsFramesAndWav) {
    const Reference& ref = whole_show();
    const std::string dir = temp_dir("libretro-native");
    ASSERT_TRUE(run_program({SELVA_LUMEN_EXECUTABLE, "--data", SELVA_LUMEN_BUILD_DIR, "--record", dir + "/show.wav"}));
    const std::vector<uint8_t> wav = read_bytes(dir + "/show.wav");
    // The samples follow a 44-byte header, at two bytes each.
    ASSERT_EQ(wav.size(), 44 + 2 * ref.sound.size());
    EXPECT_EQ(std::memcmp(wav.data() + 44, ref.sound.data(), 2 * ref.sound.size()), 0);
    // Frames through the core at a title's still, mid-show and the last.
    for (const uint64_t retrace : {uint64_t{1}, uint64_t{4000}, show_retraces("")}) {
        SCOPED_TRACE(retrace);
        FrontEnd fe;
        // A run gives one new frame, so after `retrace` runs `last` holds that retrace. A new
        // front end each time makes the count start from 0.
        fe.run(static_cast<int>(retrace));
        EXPECT_EQ(rgb_of(fe.last), native_frame(dir, retrace));
    }
}

TEST(LibretroCore, StatesLandExactlyWhereTheyWereSaved) {
    const Reference& ref = whole_show();
    const ShowTimeline& timeline = show_timeline();
    ASSERT_GE(timeline.parts.size(), 3u);
    const uint64_t length = show_retraces("");
    auto part = [&](const char* entry) {
        // Returns a copy. An unknown name is reported and the first part stands in for it, so the
        // test can go on to its other checks.
        for (const ShowPart& p : timeline.parts)
            if (p.entry == entry) return p;
        ADD_FAILURE() << "no part " << entry;
        return timeline.parts[0];
    };
    const ShowPart insect = part("run_insect_effect");
    // A part ends where the next one starts; if no part follows, the show's length is the end.
    const uint64_t insect_end = [&] {
        for (size_t i = 0; i + 1 < timeline.parts.size(); ++i)
            if (timeline.parts[i].entry == insect.entry) return timeline.parts[i + 1].start;
        return length;
    }();
    // These must stay in ascending order: the loop below only runs forward, by the difference
    // between the moment and the frames already seen, and that difference is unsigned.
    const struct {
        const char* name;
        uint64_t retrace;
    } moments[] = {
        {"in the title's waits", 120},
        {"mid-insect", (insect.start + insect_end) / 2},
        {"a part's first retrace", timeline.parts[2].start},
        {"the last second", length - 70},
    };
    FrontEnd fe;
    std::vector<std::vector<uint8_t>> states;
    for (const auto& m : moments) {
        fe.run(static_cast<int>(m.retrace - fe.frames.size()));
        states.push_back(fe.save());
    }
    fe.run_to_end();
    const std::vector<uint8_t> end = fe.save();
    ASSERT_EQ(fe.shutdowns, 1);
    // Loaded after the end, back and forth, each goes on as the whole show does there.
    for (size_t i : {size_t{2}, size_t{0}, size_t{3}, size_t{1}}) {
        SCOPED_TRACE(moments[i].name);
        const uint64_t r = moments[i].retrace;
        ASSERT_TRUE(fe.load(states[i]));
        EXPECT_EQ(fe.save(), states[i]);  // as loaded, before any frame
        fe.frames.clear();
        fe.sound.clear();
        fe.run(40);
        // A state saved at retrace r has already shown frames 1 to r, so the next one is r + 1,
        // which is element r of the reference. Saved at 120, the first frame after loading is
        // element 120.
        EXPECT_TRUE(fe.frames == slice(ref.frames, r, 40));
        EXPECT_TRUE(fe.sound == sound_between(ref.sound, retrace_sample(r), retrace_sample(r + 40)));
    }
    // The end's state: the last frame stays and the core asks to close again.
    ASSERT_TRUE(fe.load(end));
    fe.frames.clear();
    // Both counters start again, so the two runs below must bring exactly one request to close
    // between them, and no new picture.
    fe.dupes = fe.shutdowns = 0;
    fe.run(2);
    EXPECT_TRUE(fe.frames.empty()) << fe.frames.size();
    EXPECT_EQ(fe.shutdowns, 1);
    // Not a state of this core.
    std::vector<uint8_t> bad = states[0];
    // One changed bit in the first byte must be enough for the load to be refused.
    bad[0] ^= 1;
    EXPECT_FALSE(fe.load(bad));
    // Starts again from the good state, so that this refusal is due to bytes 8 and 9 and not to
    // the bit changed before.
    bad = states[0];
    bad[8] = 0xFF, bad[9] = 0xFF;  // past the end
    EXPECT_FALSE(fe.load(bad));
}

TEST(LibretroCore, ResetStartsTheShowAgain) {
    const Reference& ref = whole_show();
    FrontEnd fe;
    fe.run(700);
    fe.reset();
    // Cleared after the reset, not before, so that the frames of the first 700 runs are gone and
    // element 0 is the restarted show's first.
    fe.frames.clear();
    fe.sound.clear();
    fe.run(300);
    EXPECT_TRUE(fe.frames == slice(ref.frames, 0, 300));
    EXPECT_TRUE(fe.sound == sound_between(ref.sound, 0, retrace_sample(300)));
}

TEST(LibretroCore, StartBAndTheKeyboardsEscapeAreTheShowsEscape) {
    // Pressed in run 400 and let go in run 404: the show gets them after
    // retraces 399 and 403, as --key-events 1@399,129@403 gives them.
    const Reference keyed = reference_show({{1, 399}, {129, 403}});
    const Reference& plain = whole_show();
    // If the key changed nothing, the comparisons below would pass even for a core that ignores
    // Escape.
    ASSERT_NE(keyed.frames.size(), plain.frames.size());  // Escape moved the show on
    for (const char* how : {"start", "b", "keyboard"}) {
        SCOPED_TRACE(how);
        FrontEnd fe;
        // The two buttons only change a field, which the core finds when it next asks input(); the
        // keyboard event goes into the core at once.
        auto press = [&](bool down) {
            if (std::strcmp(how, "start") == 0) fe.start = down;
            else if (std::strcmp(how, "b") == 0) fe.b = down;
            else fe.keyboard(down, RETROK_ESCAPE, 27, 0);
        };
        fe.run(399);
        press(true);
        fe.run(2);
        // For the buttons this leaves the field as it is; for the keyboard it sends a second
        // key-down event, which the core has to ignore.
        press(true);  // a key's repeat is no new press
        fe.run(2);
        press(false);
        // 399 + 2 + 2 runs make 403 so far, so this brings the total to 2000, the length compared
        // below.
        fe.run(2000 - 403);
        EXPECT_TRUE(fe.frames == slice(keyed.frames, 0, 2000));
        EXPECT_TRUE(fe.sound == sound_between(keyed.sound, 0, retrace_sample(2000)));
    }
}

// Debian's RetroArch, headless under the X server the suite runs in, plays
// the core for N frames: its screenshot is the native frame N.
TEST(LibretroCore, RetroArchShowsTheNativeFrame) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    if (!run_program({"sh", "-c", "command -v retroarch >/dev/null"})) GTEST_SKIP() << "retroarch is not installed";
    namespace fs = std::filesystem;
    const std::string dir = temp_dir("libretro-retroarch");
    fs::create_directories(dir + "/info");
    fs::copy_file(SELVA_LUMEN_BUILD_DIR "/selva_lumen_libretro.info", dir + "/info/selva_lumen_libretro.info");
    {
        // The inner block closes the file, and so writes it out, before RetroArch reads it.
        std::ofstream cfg(dir + "/retroarch.cfg");
        // With GPU screenshots off, RetroArch saves the core's own picture and not the scaled
        // window, which read_rgb_png would refuse for its size.
        cfg << "config_save_on_exit = \"false\"\nlibretro_info_path = \"" << dir << "/info\"\n"
            << "video_driver = \"gl\"\naudio_driver = \"null\"\naudio_enable = \"false\"\n"
            << "video_gpu_screenshot = \"false\"\nvideo_vsync = \"false\"\nmenu_driver = \"rgui\"\n"
            << "gamemode_enable = \"false\"\n"
            // Without a window manager the window may never have the focus: played on all the same.
            << "pause_nonactive = \"false\"\n";
        // Whatever RetroArch writes goes into the test's folder, as does its HOME below, so the
        // user's own settings and saves are neither read nor changed.
        for (const char* d : {"screenshot_directory", "savestate_directory", "savefile_directory", "system_directory",
                              "content_history_directory", "playlist_directory", "cache_directory"})
            cfg << d << " = \"" << dir << "\"\n";
    }
    constexpr uint64_t N = 4000;
    // RetroArch's session bus client aborts on a machine without one unless told not to;
    // a sanitized core needs its runtime loaded first.
    std::string env = "HOME='" + dir + "' DBUS_FATAL_WARNINGS=0 ";
#ifdef SELVA_LUMEN_ASAN_RUNTIME
    // The runtime watches the whole of RetroArch, not just the core; a leak reported at exit would
    // make the command fail.
    env += "LD_PRELOAD='" SELVA_LUMEN_ASAN_RUNTIME "' ASAN_OPTIONS=detect_leaks=0 ";
#endif
    // Bounded: a front end that stops playing fails the test instead of holding the suite.
    const std::string command = env + "timeout 300 retroarch --config '" + dir + "/retroarch.cfg' -L '" SELVA_LUMEN_LIBRETRO_CORE
                                "' --max-frames=" + std::to_string(N) + " --max-frames-ss --max-frames-ss-path='" +
                                dir + "/shot.png' >'" + dir + "/log.txt' 2>&1";
    // A timeout also ends with a nonzero code, so a hung RetroArch fails here with its log shown.
    ASSERT_TRUE(run_program({"sh", "-c", command})) << read_text(dir + "/log.txt");
    std::vector<uint8_t> shot;
    ASSERT_TRUE(read_rgb_png(dir + "/shot.png", shot)) << read_text(dir + "/log.txt");
    EXPECT_TRUE(shot == native_frame(dir, N));
}
