// The libretro core: the show for RetroArch and every front end of that
// interface. Contentless; each retro_run is one retrace of the show, which
// runs on a thread of its own (host/libretro/) and hands over at every
// retrace. A state is the moment of the whole show (a retrace count); loading
// one, or the reset, is the player's seek.
#include <libretro-common/libretro.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <thread>

#include "app/libretro_data.h"
#include "app/play.h"
#include "app/show_length.h"
#include "app/show_parts.h"
#include "core/timing.h"
#include "host/host.h"
#include "host/libretro/libretro_backend.h"

#ifndef SELVA_LUMEN_VERSION
#define SELVA_LUMEN_VERSION ""
#endif

namespace {

// --- the front end's callbacks ---
// The interface is C functions without a context: what the front end hands
// over and the core's state live here, once per loaded core.

retro_environment_t environment;
retro_video_refresh_t video;
retro_audio_sample_batch_t audio_batch;
retro_input_poll_t input_poll;
retro_input_state_t input_state;
retro_log_printf_t log_printf;
unsigned message_version = 0;
bool can_dupe = false;

void say(retro_log_level level, const std::string& line) {
    if (log_printf) log_printf(level, "%s\n", line.c_str());
    else std::fprintf(stderr, "selva-lumen: %s\n", line.c_str());
}

// A message the user should see (on the screen), and in the log.
void tell(const std::string& text) {
    say(RETRO_LOG_ERROR, text);
    if (!environment) return;
    if (message_version >= 1) {
        retro_message_ext message{};
        message.msg = text.c_str();
        message.duration = 5000;
        message.priority = 3;
        message.level = RETRO_LOG_ERROR;
        message.target = RETRO_MESSAGE_TARGET_OSD;
        message.type = RETRO_MESSAGE_TYPE_NOTIFICATION;
        environment(RETRO_ENVIRONMENT_SET_MESSAGE_EXT, &message);
    } else {
        retro_message message{text.c_str(), 350};
        environment(RETRO_ENVIRONMENT_SET_MESSAGE, &message);
    }
}

// --- the state: the moment of the whole show, with a tag and a version ---

constexpr char STATE_TAG[4] = {'S', 'L', 'M', 'N'};
constexpr uint32_t STATE_VERSION = 1;
constexpr size_t STATE_BYTES = 16;

void put_le(uint8_t* p, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint64_t get_le(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint64_t{p[i]} << (8 * i);
    return v;
}

// --- one run of the show, on its own thread ---

class Session {
public:
    // The show from retrace `start` of the whole show, run up to its first hand-over.
    explicit Session(uint64_t start) {
        options_.memory_files = core_data_files();
        options_.memory_needed = SHOW_MEMORY_BYTES;
        options_.console = &console_;
        options_.start_retrace = start;
        auto backend = std::make_unique<LibretroBackend>(baton_, requests_);
        backend_ = backend.get();
        thread_ = std::thread([this, b = std::move(backend)]() mutable { run(std::move(b)); });
        baton_.wait_show();
    }
    ~Session() {
        if (!ended_) {
            requests_.quit = true;
            baton_.run_show();
        }
        thread_.join();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The show runs on to its next hand-over (or its end).
    void run_show() {
        if (!ended_) baton_.run_show();
    }
    bool ended() const { return ended_; }
    int exit_code() const { return code_; }
    // Why it could not run, when it did not (an error before or during it), once.
    std::string take_failure() {
        std::string failure;
        failure.swap(failure_);
        return failure;
    }
    // Null once the show could not even be made.
    LibretroBackend* backend() { return host_ ? backend_ : nullptr; }
    CoreRequests& requests() { return requests_; }
    // The moment of the whole show that the last frame handed over shows.
    uint64_t moment() const { return host_ ? host_->moment().retrace : 0; }
    // The lines the show wrote for the user since the last call.
    std::string take_console() {
        if (console_.tellp() <= 0) return {};  // the usual frame: nothing said, nothing made
        std::string text = console_.str();
        console_.str({});
        return text;
    }

private:
    void run(std::unique_ptr<LibretroBackend> backend) {
        try {
            host_ = std::make_unique<Host>(options_, std::move(backend));
            code_ = play_show(*host_, nullptr, options_);
        } catch (const ProgramExit& e) {
            code_ = e.code;
        } catch (const std::bad_alloc&) {
            code_ = 1;
            failure_ = "not enough memory for the show";
        } catch (const std::exception& e) {
            code_ = 1;
            failure_ = e.what();
        } catch (...) {
            code_ = 1;
            failure_ = "the show stopped on an unknown error";
        }
        if (host_) backend_->end_sound();
        ended_ = true;
        baton_.finish();
    }

    HostOptions options_;
    std::ostringstream console_;
    Baton baton_;
    CoreRequests requests_;
    LibretroBackend* backend_ = nullptr;
    std::unique_ptr<Host> host_;
    std::thread thread_;
    bool ended_ = false;
    int code_ = 0;
    std::string failure_;
};

// --- the core's state between the front end's calls ---

struct Core {
    std::unique_ptr<Session> session;
    std::optional<uint64_t> seek;  // a state loaded or the reset, taken at the next retro_run
    uint64_t shown = 0;            // the moment of the whole show on the screen
    bool escape_held = false;      // Escape as the show sees it: the keyboard's, Start or B
    bool keyboard_escape = false;
    uint8_t keys[CoreRequests::MAX_KEYS] = {};  // codes that came between two runs
    int key_count = 0;
    bool end_told = false;
    std::vector<uint32_t> last_frame = std::vector<uint32_t>(SCREEN_BYTES, 0);
};
Core* core = nullptr;

void push_key(uint8_t code) {
    if (core->key_count < CoreRequests::MAX_KEYS) core->keys[core->key_count++] = code;
}

void RETRO_CALLCONV keyboard_event(bool down, unsigned keycode, uint32_t, uint16_t) {
    if (core && keycode == RETROK_ESCAPE) core->keyboard_escape = down;
}

void read_input() {
    if (input_poll) input_poll();
    bool held = core->keyboard_escape;
    if (input_state) {
        held = held || input_state(0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_START) != 0 ||
               input_state(0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_B) != 0;
    }
    // The show's key is Escape: its make and break codes, no repeats.
    if (held != core->escape_held) push_key(held ? 1 : 129);
    core->escape_held = held;
}

// Passes the show's lines on to the log; an error that ended it goes to the user as well.
void report(Session& session) {
    const std::string said = session.take_console();
    const std::string failure = session.take_failure();
    if (said.empty() && failure.empty()) return;
    std::istringstream lines(said);
    std::string text;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        say(session.ended() && session.exit_code() != 0 ? RETRO_LOG_ERROR : RETRO_LOG_INFO, line);
        if (!text.empty()) text += " ";
        text += line;
    }
    if (!failure.empty()) text += (text.empty() ? "" : " ") + failure;
    if (session.ended() && session.exit_code() != 0 && !text.empty()) tell(text);
}

bool start_session(uint64_t start) {
    try {
        core->session = std::make_unique<Session>(start);
    } catch (const std::exception& e) {
        core->session.reset();
        tell(std::string("Selva Lumen cannot start: ") + e.what());
        return false;
    }
    core->shown = start;
    core->end_told = false;
    return true;
}

void send_sound(LibretroBackend& backend) {
    const int16_t* sound = backend.sound();
    size_t left = static_cast<size_t>(backend.sound_frames());
    // A front end may take less than it is given: the rest goes again.
    for (int tries = 0; left > 0 && audio_batch && tries < 64; ++tries) {
        const size_t taken = audio_batch(sound, left);
        sound += 2 * taken;
        left -= taken;
    }
    backend.take_sound();
}

}  // namespace

extern "C" {

RETRO_API unsigned retro_api_version(void) { return RETRO_API_VERSION; }

RETRO_API void retro_set_environment(retro_environment_t cb) {
    environment = cb;
    bool no_game = true;
    cb(RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME, &no_game);
    retro_log_callback logging{};
    if (cb(RETRO_ENVIRONMENT_GET_LOG_INTERFACE, &logging)) log_printf = logging.log;
    if (!cb(RETRO_ENVIRONMENT_GET_MESSAGE_INTERFACE_VERSION, &message_version)) message_version = 0;
}
RETRO_API void retro_set_video_refresh(retro_video_refresh_t cb) { video = cb; }
RETRO_API void retro_set_audio_sample(retro_audio_sample_t) {}
RETRO_API void retro_set_audio_sample_batch(retro_audio_sample_batch_t cb) { audio_batch = cb; }
RETRO_API void retro_set_input_poll(retro_input_poll_t cb) { input_poll = cb; }
RETRO_API void retro_set_input_state(retro_input_state_t cb) { input_state = cb; }

RETRO_API void retro_init(void) {}

RETRO_API void retro_deinit(void) {
    delete core;
    core = nullptr;
}

RETRO_API void retro_get_system_info(retro_system_info* info) {
    std::memset(info, 0, sizeof *info);
    info->library_name = "Selva Lumen";
    info->library_version = SELVA_LUMEN_VERSION;
    info->valid_extensions = "";
    info->need_fullpath = false;
    info->block_extract = false;
}

RETRO_API void retro_get_system_av_info(retro_system_av_info* info) {
    std::memset(info, 0, sizeof *info);
    info->geometry.base_width = info->geometry.max_width = SCREEN_WIDTH;
    info->geometry.base_height = info->geometry.max_height = SCREEN_HEIGHT;
    info->geometry.aspect_ratio = 4.0f / 3.0f;
    info->timing.fps = static_cast<double>(RETRACE_RATE_NUMERATOR) / static_cast<double>(RETRACE_RATE_DENOMINATOR);
    info->timing.sample_rate = MUSIC_SAMPLE_RATE;
}

RETRO_API void retro_set_controller_port_device(unsigned, unsigned) {}

RETRO_API bool retro_load_game(const retro_game_info*) {
    if (!environment) return false;
    retro_pixel_format format = RETRO_PIXEL_FORMAT_XRGB8888;
    if (!environment(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format)) {
        tell("Selva Lumen needs 32-bit colour (XRGB8888), which this front end does not offer.");
        return false;
    }
    if (!environment(RETRO_ENVIRONMENT_GET_CAN_DUPE, &can_dupe)) can_dupe = false;
    static const retro_input_descriptor descriptors[] = {
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_START, "Escape (on to the next part)"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_B, "Escape (on to the next part)"},
        {0, 0, 0, 0, nullptr},
    };
    environment(RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS, const_cast<retro_input_descriptor*>(descriptors));
    retro_keyboard_callback keyboard{keyboard_event};
    environment(RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK, &keyboard);
    delete core;
    core = new (std::nothrow) Core;
    if (!core) {
        tell("Selva Lumen cannot start: not enough memory.");
        return false;
    }
    if (!start_session(0)) return false;
    Session& session = *core->session;
    // An error before the first picture (memory that cannot be had) fails the load.
    if (session.ended()) {
        report(session);
        if (session.exit_code() == 0) tell("Selva Lumen ended before its first picture.");
        core->session.reset();
        return false;
    }
    report(session);
    return true;
}

RETRO_API bool retro_load_game_special(unsigned, const retro_game_info*, size_t) { return false; }

RETRO_API void retro_unload_game(void) {
    if (core) core->session.reset();
}

RETRO_API unsigned retro_get_region(void) { return RETRO_REGION_NTSC; }

RETRO_API void retro_reset(void) {
    if (core && core->session) core->seek = 0;
}

RETRO_API void retro_run(void) {
    if (!core || !core->session) return;
    read_input();
    if (core->seek) {
        const uint64_t target = *core->seek;
        core->seek.reset();
        core->key_count = 0;
        if (core->session->ended() || target >= show_retraces("")) {
            // The show has ended: it is made again, from that moment. (The
            // end itself is no moment for the player, which stops one short.)
            if (!start_session(target)) return;
        } else {
            if (LibretroBackend* backend = core->session->backend()) backend->take_frame();
            core->session->requests().seek = target;
        }
    }
    Session& session = *core->session;
    LibretroBackend* backend = session.backend();
    if (backend && !backend->frame_ready() && !session.ended()) {
        CoreRequests& requests = session.requests();
        for (int i = 0; i < core->key_count && requests.key_count < CoreRequests::MAX_KEYS; ++i)
            requests.keys[requests.key_count++] = core->keys[i];
        core->key_count = 0;
        session.run_show();
    }
    if (backend && backend->frame_ready()) {
        std::memcpy(core->last_frame.data(), backend->frame(), SCREEN_BYTES * sizeof(uint32_t));
        backend->take_frame();
        core->shown = session.moment();
        video(core->last_frame.data(), SCREEN_WIDTH, SCREEN_HEIGHT, SCREEN_WIDTH * sizeof(uint32_t));
    } else {
        // No new picture: the show has ended (or could not go on).
        video(can_dupe ? nullptr : core->last_frame.data(), SCREEN_WIDTH, SCREEN_HEIGHT,
              SCREEN_WIDTH * sizeof(uint32_t));
    }
    if (backend) send_sound(*backend);
    report(session);
    if (session.ended() && !core->end_told) {
        // The last frame was shown; the front end closes the show.
        core->end_told = true;
        environment(RETRO_ENVIRONMENT_SHUTDOWN, nullptr);
    }
}

RETRO_API size_t retro_serialize_size(void) { return STATE_BYTES; }

RETRO_API bool retro_serialize(void* data, size_t size) {
    if (!core || !core->session || size < STATE_BYTES) return false;
    auto* p = static_cast<uint8_t*>(data);
    std::memcpy(p, STATE_TAG, 4);
    put_le(p + 4, STATE_VERSION, 4);
    put_le(p + 8, core->seek ? *core->seek : core->shown, 8);
    return true;
}

RETRO_API bool retro_unserialize(const void* data, size_t size) {
    if (!core || !core->session || size < STATE_BYTES) return false;
    const auto* p = static_cast<const uint8_t*>(data);
    if (std::memcmp(p, STATE_TAG, 4) != 0 || get_le(p + 4, 4) != STATE_VERSION) {
        say(RETRO_LOG_WARN, "this state is not one of Selva Lumen's (or of another version of it)");
        return false;
    }
    const uint64_t moment = get_le(p + 8, 8);
    if (moment > show_retraces("")) {
        say(RETRO_LOG_WARN, "this state is past the show's end");
        return false;
    }
    core->seek = moment;
    return true;
}

RETRO_API void retro_cheat_reset(void) {}
RETRO_API void retro_cheat_set(unsigned, bool, const char*) {}
RETRO_API void* retro_get_memory_data(unsigned) { return nullptr; }
RETRO_API size_t retro_get_memory_size(unsigned) { return 0; }

}  // extern "C"
