// A small libretro front end for the tests under wine, built for Windows
// (LoadLibrary) and for Linux (dlopen) from this one file:
//   libretro_frontend CORE OUT [--limit N] [--state R] [--picture R]...
// plays the core until it asks to shut down (or for N frames) and writes
//   OUT/frames.txt   one line a new frame: its number and a hash of its pixels
//   OUT/sound.wav    all the sound handed over, as the program's --record writes it
//   OUT/R.ppm        the picture of frame R, for each --picture R
// With --state R it saves the state after frame R, and after the end loads
// it and plays on, then resets and plays from the start: both must go on as
// the show did there (the exit code says; OUT/frames.txt is the first run's).
#include <libretro-common/libretro.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

// video drops a picture of another size, so these also fix how much of a buffer the hash and the
// copy read.
constexpr unsigned WIDTH = 320, HEIGHT = 200;

// Everything the callbacks collect. They carry no pointer of ours, so they all write to the one
// global below, and plays_on_from can set a whole run aside by copying it.
struct Run {
    // A repeated picture adds nothing here, so size() is the number of the latest new frame,
    // counted from 1. --picture and --state go by that number.
    std::vector<uint64_t> frames;  // hashes of the new frames, in order
    // Left and right samples in turn: two entries for each sound frame.
    std::vector<int16_t> sound;
    std::vector<uint32_t> last = std::vector<uint32_t>(WIDTH * HEIGHT);
    bool shutdown = false;
    std::string messages;
};
Run run;

// FNV-1a fed a whole pixel at a time instead of a byte. The mask drops the top byte, which
// XRGB8888 leaves without meaning, so that equal pictures hash alike. Rows are found through the
// pitch, as the core may pad them.
uint64_t hash_frame(const uint32_t* xrgb, size_t pitch_words) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned y = 0; y < HEIGHT; ++y)
        for (unsigned x = 0; x < WIDTH; ++x) h = (h ^ (xrgb[y * pitch_words + x] & 0xFFFFFFu)) * 1099511628211ull;
    return h;
}

// The core calls this to ask for or announce something; false tells it that the front end does not
// support the command.
bool RETRO_CALLCONV environment(unsigned cmd, void* data) {
    switch (cmd) {
    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
        // Any other format is refused, because video reads four bytes for each pixel.
        return *static_cast<retro_pixel_format*>(data) == RETRO_PIXEL_FORMAT_XRGB8888;
    case RETRO_ENVIRONMENT_GET_CAN_DUPE:
        *static_cast<bool*>(data) = true;
        return true;
    case RETRO_ENVIRONMENT_SHUTDOWN:
        // Only noted here: the core is still inside its own call, and the loop in main stops once
        // that call has returned.
        run.shutdown = true;
        return true;
    case RETRO_ENVIRONMENT_SET_MESSAGE:
        // Kept so that main can print the core's own reason when retro_load_game fails.
        run.messages += std::string(static_cast<retro_message*>(data)->msg) + "\n";
        return true;
    case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME:
    case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
    case RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK:
        return true;
    default:
        return false;
    }
}
void RETRO_CALLCONV video(const void* data, unsigned width, unsigned height, size_t pitch) {
    if (!data || width != WIDTH || height != HEIGHT) return;  // a dupe: no new frame
    const auto* p = static_cast<const uint32_t*>(data);
    run.frames.push_back(hash_frame(p, pitch / 4));
    // The pitch is in bytes and p counts words of four: with a pitch of 1280, row 2 starts at word
    // 640. The copy leaves any padding out, and write_ppm relies on that.
    for (unsigned y = 0; y < HEIGHT; ++y) std::memcpy(&run.last[y * WIDTH], p + y * pitch / 4, WIDTH * 4);
}
// Returning the full count tells the core that all of it was taken and nothing has to be offered
// again.
size_t RETRO_CALLCONV batch(const int16_t* data, size_t frames) {
    run.sound.insert(run.sound.end(), data, data + 2 * frames);
    return frames;
}
void RETRO_CALLCONV poll() {}
int16_t RETRO_CALLCONV input(unsigned, unsigned, unsigned, unsigned) { return 0; }

struct Core {
    void* library = nullptr;
    // Ends the program when the name is missing, so callers use the result without a check.
    void* sym(const char* name) {
#ifdef _WIN32
        void* f = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
#else
        void* f = dlsym(library, name);
#endif
        if (!f) {
            std::fprintf(stderr, "the core has no %s\n", name);
            std::exit(1);
        }
        return f;
    }
    template <typename F>
    F get(const char* name) {
        // Nothing checks F against the real function: each caller must spell out the signature
        // that libretro.h declares.
        return reinterpret_cast<F>(sym(name));
    }
};

bool write_file(const std::string& name, const void* data, size_t size) {
    FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    // Closed even after a short write. Buffered bytes may fail only as the file closes, so that
    // result counts too.
    return std::fclose(f) == 0 && ok;
}

void put_le(std::string& out, uint32_t v, int bytes) {
    // Low byte first whatever the machine: 0x0102 in two bytes gives 02 01.
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i));
}

bool write_wav(const std::string& name, const std::vector<int16_t>& sound, uint32_t rate) {
    const auto data_bytes = static_cast<uint32_t>(sound.size() * 2);
    std::string out = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data chunk's header make 36, then come the samples.
    put_le(out, 36 + data_bytes, 4);
    out += "WAVEfmt ";
    put_le(out, 16, 4);
    put_le(out, 1, 2);  // PCM
    put_le(out, 2, 2);  // stereo
    put_le(out, rate, 4);
    // Bytes a second: two channels of two bytes make 4 for each sound frame, which is also the
    // block size on the next line.
    put_le(out, rate * 4, 4);
    put_le(out, 4, 2);
    put_le(out, 16, 2);
    out += "data";
    put_le(out, data_bytes, 4);
    for (int16_t s : sound) put_le(out, static_cast<uint16_t>(s), 2);
    return write_file(name, out.data(), out.size());
}

bool write_ppm(const std::string& name, const std::vector<uint32_t>& xrgb) {
    std::string out = "P6\n" + std::to_string(WIDTH) + " " + std::to_string(HEIGHT) + "\n255\n";
    for (uint32_t p : xrgb) {
        out += static_cast<char>(p >> 16);
        out += static_cast<char>(p >> 8);
        out += static_cast<char>(p);
    }
    return write_file(name, out.data(), out.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: libretro_frontend CORE OUT [--limit N] [--state R] [--picture R]...\n");
        return 2;
    }
    const std::string out = argv[2];
    size_t limit = 20000, state_at = 0;
    std::vector<size_t> pictures;
    // Options come in pairs of name and value. An unknown name is skipped with its value, and a
    // last name without one is ignored.
    for (int i = 3; i + 1 < argc; i += 2) {
        const size_t value = std::strtoul(argv[i + 1], nullptr, 10);
        if (std::strcmp(argv[i], "--limit") == 0) limit = value;
        else if (std::strcmp(argv[i], "--state") == 0) state_at = value;
        else if (std::strcmp(argv[i], "--picture") == 0) pictures.push_back(value);
    }
    Core core;
#ifdef _WIN32
    core.library = LoadLibraryA(argv[1]);
#else
    core.library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
#endif
    if (!core.library) {
        std::fprintf(stderr, "cannot load %s\n", argv[1]);
        return 1;
    }
    // libretro wants the environment callback set before retro_init, since the core may use it
    // from there on, and the others before the first retro_run.
    core.get<void (*)(retro_environment_t)>("retro_set_environment")(environment);
    core.get<void (*)(retro_video_refresh_t)>("retro_set_video_refresh")(video);
    core.get<void (*)(retro_audio_sample_batch_t)>("retro_set_audio_sample_batch")(batch);
    core.get<void (*)(retro_input_poll_t)>("retro_set_input_poll")(poll);
    core.get<void (*)(retro_input_state_t)>("retro_set_input_state")(input);
    core.get<void (*)()>("retro_init")();
    retro_system_av_info av{};
    core.get<void (*)(retro_system_av_info*)>("retro_get_system_av_info")(&av);
    if (!core.get<bool (*)(const retro_game_info*)>("retro_load_game")(nullptr)) {
        std::fprintf(stderr, "retro_load_game failed: %s", run.messages.c_str());
        return 1;
    }
    auto run_frame = core.get<void (*)()>("retro_run");
    auto serialize = core.get<bool (*)(void*, size_t)>("retro_serialize");
    auto unserialize = core.get<bool (*)(const void*, size_t)>("retro_unserialize");
    std::vector<uint8_t> state(core.get<size_t (*)()>("retro_serialize_size")());
    bool state_saved = false;
    std::vector<size_t> sample_at;  // the sound's length after each frame
    // The limit counts calls of retro_run, repeated pictures included, while the pictures and the
    // state below go by the count of new frames.
    for (size_t n = 0; n < limit && !run.shutdown; ++n) {
        run_frame();
        sample_at.push_back(run.sound.size());
        // If a later call repeats the picture, the count stays the same and the file is written
        // again with the same pixels.
        for (size_t r : pictures)
            if (r == run.frames.size() && !write_ppm(out + "/" + std::to_string(r) + ".ppm", run.last)) return 1;
        // The flag keeps the first successful save: when a call repeats the picture, the count
        // still matches although the core has moved on.
        if (state_at && run.frames.size() == state_at && !state_saved) state_saved = serialize(state.data(), state.size());
    }
    std::string list;
    for (size_t i = 0; i < run.frames.size(); ++i) {
        char line[40];
        std::snprintf(line, sizeof line, "%zu %016llx\n", i + 1, static_cast<unsigned long long>(run.frames[i]));
        list += line;
    }
    if (!write_file(out + "/frames.txt", list.data(), list.size()) ||
        !write_wav(out + "/sound.wav", run.sound, static_cast<uint32_t>(av.timing.sample_rate)))
        return 1;
    std::printf("%zu frames, %zu sound frames, %s\n", run.frames.size(), run.sound.size() / 2,
                run.shutdown ? "then the core asked to shut down" : "stopped at the limit");
    int failures = 0;
    // Plays `count` frames after `from` (0 or a saved state's frame) and compares them with the first run's.
    auto plays_on_from = [&](const char* what, size_t from, size_t count) {
        // The callbacks append to the global run, so the first run is set aside and put back at
        // the end. The next check then compares with the first run again, not with this replay.
        const Run first = run;
        run.frames.clear();
        run.sound.clear();
        for (size_t i = 0; i < count; ++i) run_frame();
        const size_t first_sample = from ? sample_at[from - 1] : 0;
        // Each call must bring a new frame, and the first run must be long enough: a state of
        // frame 100 played on for 70 is compared with entries 100 to 169, frames 101 to 170. The
        // length tests come before each std::equal, which would otherwise read past the end.
        const bool same =
            run.frames.size() == count && from + count <= first.frames.size() &&
            std::equal(run.frames.begin(), run.frames.end(), first.frames.begin() + static_cast<ptrdiff_t>(from)) &&
            first_sample + run.sound.size() <= first.sound.size() &&
            std::equal(run.sound.begin(), run.sound.end(), first.sound.begin() + static_cast<ptrdiff_t>(first_sample));
        std::printf("%s: %s\n", what, same ? "the same frames and sound" : "DIFFERENT");
        failures += same ? 0 : 1;
        run = first;
    };
    if (state_at) {
        if (!state_saved || !unserialize(state.data(), state.size())) {
            std::printf("state at %zu: not saved or not loaded\n", state_at);
            ++failures;
        } else {
            // The temporary string lives until the call returns, so the pointer stays valid
            // throughout the replay.
            plays_on_from(("a state of frame " + std::to_string(state_at) + " loaded after the end").c_str(), state_at,
                          70);
        }
        // Tried even when the state failed, so that one run reports both results.
        core.get<void (*)()>("retro_reset")();
        plays_on_from("the reset", 0, 70);
    }
    core.get<void (*)()>("retro_unload_game")();
    core.get<void (*)()>("retro_deinit")();
    return failures ? 1 : 0;
}
