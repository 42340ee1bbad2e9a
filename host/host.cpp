#include "host/host.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "core/timing.h"
#include "host/cp437.h"
#include "host/png.h"
#include "host/stop_signal.h"

#ifndef DEMO_DATA_DIR
#define DEMO_DATA_DIR ""
#endif

namespace fs = std::filesystem;

Host::Host(const HostOptions& options)
    : options_(options),
      console_(options.console ? options.console : &std::cout),
      stack_(options.memory, options.fail_alloc),
      screen_(SCREEN_BYTES, 0) {
    std::stable_sort(options_.key_events.begin(), options_.key_events.end(),
                     [](const KeyEvent& a, const KeyEvent& b) { return a.retrace < b.retrace; });
    if (!options_.trace_file.empty()) trace_ = std::fopen(options_.trace_file.c_str(), "w");
    if (!options_.frames_dir.empty()) {
        std::error_code ec;
        fs::create_directories(options_.frames_dir, ec);
    }
}

Host::~Host() {
    if (trace_) std::fclose(trace_);
}

void Host::trace(const char* fmt, ...) {
    if (!trace_) return;
    std::fprintf(trace_, "%llu ", static_cast<unsigned long long>(retrace_count_));
    va_list args;
    va_start(args, fmt);
    std::vfprintf(trace_, fmt, args);
    va_end(args);
    std::fputc('\n', trace_);
}

void Host::quit_with_message(const char* message) {
    close_screen();
    *console_ << cp437_to_utf8(message);
    // The message as the system has it; the line after says why, when the
    // host knows: a block request it could not meet.
    if (failed_request_) *console_ << "Cause: " << shortage_cause(*failed_request_) << "\n";
    *console_ << std::flush;
    exit_program(1);
}

std::string Host::shortage_cause(uint32_t size) const {
    if (options_.fail_alloc && stack_.requests() == options_.fail_alloc)
        return "--fail-alloc " + std::to_string(options_.fail_alloc) + " made that block request (" +
               std::to_string(size) + " bytes) fail, as asked";
    std::string cause = "a block of " + std::to_string(size) + " bytes does not fit in the memory given (--memory " +
                        std::to_string(options_.memory) + ": " +
                        std::to_string(stack_.capacity() - stack_.bytes_held()) + " bytes free)";
    if (options_.memory_needed)
        cause += "; the show needs " + std::to_string(options_.memory_needed) +
                 " bytes (leave --memory out for the default, " + std::to_string(HostOptions{}.memory) + ")";
    return cause;
}

void Host::exit_program(int code) {
    if (!exiting_) {
        exiting_ = true;
        end_music();
        finish();
        close_screen();
        trace("exit %d", code);
        if (trace_) std::fflush(trace_);
    }
    throw ProgramExit{code};
}

void Host::end_music() {
    std::lock_guard<std::mutex> lock(music_mutex_);
    music_.stop();
    music_started_ = false;
}

void Host::install_retrace_timer(int) { timer_installed_ = true; }
void Host::install_keyboard_handler(int) { keyboard_installed_ = true; }
int Host::detect_windows() { return 0; }

std::string Host::find_file(const std::string& name, std::string& cause) const {
    std::vector<std::string> dirs;
    if (!options_.data_dir.empty()) dirs.push_back(options_.data_dir);
    dirs.push_back(".");
    if (!options_.exe_dir.empty()) {
        dirs.push_back(options_.exe_dir);
        // An installed tree moved as a whole: bin/demo beside share/jungle-demo.
        dirs.push_back((fs::path(options_.exe_dir) / ".." / "share" / "jungle-demo").string());
    }
    if (DEMO_DATA_DIR[0]) dirs.push_back(DEMO_DATA_DIR);
    std::string searched;
    std::vector<std::string> folders;
    for (const std::string& dir : dirs) {
        std::error_code ec;
        const fs::path p = fs::path(dir) / name;
        if (fs::is_regular_file(p, ec)) return p.string();
        // Something of that name that is no file: the cause, if no file is found.
        if (cause.empty() && fs::exists(p, ec))
            cause = p.string() + (fs::is_directory(p, ec) ? " is a folder" : " is not a regular file");
        const std::string folder = fs::weakly_canonical(dir, ec).string();
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            if (!folders.empty()) searched += ", ";
            searched += folder;
            folders.push_back(folder);
        }
    }
    if (cause.empty()) cause = name + " is in none of the folders searched (" + searched + "); --data DIR names the folder that holds it";
    return {};
}

uint8_t* Host::load_file(const char* name, uint32_t* size) {
    std::string cause;
    const std::string path = find_file(name, cause);
    std::ifstream in;
    std::error_code ec;
    uintmax_t length = 0;
    if (!path.empty()) {
        length = fs::file_size(path, ec);
        if (ec) {
            cause = "cannot read " + path + " (" + ec.message() + ")";
        } else if (length > UINT32_MAX) {
            cause = path + " is larger than the 4 GiB that 32-bit addresses reach";
        } else {
            in.open(path, std::ios::binary);
            if (!in.is_open()) cause = "cannot read " + path + " (" + std::strerror(errno) + ")";
        }
    }
    uint8_t* data = nullptr;
    if (in.is_open()) {
        const AllocResult block = allocate_block(static_cast<uint32_t>(length));
        if (block.ok && in.read(reinterpret_cast<char*>(block.address), static_cast<std::streamsize>(length))) {
            data = block.address;
        } else if (block.ok) {
            free_last_block();
            cause = "cannot read " + path;
        } else {
            cause = path + " was found, but " + shortage_cause(static_cast<uint32_t>(length));
        }
    }
    if (!data) {
        std::string upper = name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        close_screen();
        // The first line as the extender printed it; the second says why.
        *console_ << "File Not Found : " << upper << "\n";
        if (!cause.empty()) *console_ << "Cause: " << cause << "\n";
        *console_ << std::flush;
        exit_program(1);
    }
    if (size) *size = static_cast<uint32_t>(length);
    return data;
}

uint32_t Host::wait_for_retrace() {
    next_retrace();
    if (const int signal = stop_signal()) exit_program(128 + signal);
    if (!timer_installed_) {
        returned_count_ = retrace_count_;
        return 1;
    }
    const uint64_t ticks = retrace_count_ - returned_count_ + retrace_credit_;
    returned_count_ = retrace_count_;
    retrace_credit_ = 0;
    return static_cast<uint32_t>(std::max<uint64_t>(ticks, 1));
}

void Host::idle() {
    idle_step();
    if (const int signal = stop_signal()) exit_program(128 + signal);
}

void Host::replay_music(std::span<const MusicStep> steps) {
    // Bounded: an order the song never reaches would wait for ever.
    constexpr uint64_t MAX_RETRACES = 3600 * RETRACE_RATE_NUMERATOR / RETRACE_RATE_DENOMINATOR;
    constexpr uint64_t SAMPLES_PER_POLL = MusicPlayer::RATE / 1000;
    std::vector<int16_t> unheard(2 * MusicPlayer::MAX_TICK_FRAMES);
    std::lock_guard<std::mutex> lock(music_mutex_);
    if (!music_started_) return;
    // The show's clock as the virtual back end keeps it: every tick that
    // has begun by the sample is rendered.
    uint64_t now = 0, next_tick = 0, retraces = 0;
    auto advance_to = [&](uint64_t sample) {
        while (next_tick <= sample) {
            const int frames = music_.render_tick(unheard.data());
            if (frames <= 0) {
                next_tick = sample + 1;
                break;
            }
            next_tick += static_cast<uint64_t>(frames);
        }
        now = sample;
    };
    auto next_retrace = [&] { advance_to(retrace_sample(++retraces)); };
    music_.start();
    advance_to(0);
    for (const MusicStep& step : steps) {
        const uint64_t limit = retraces + MAX_RETRACES;
        switch (step.kind) {
            case MusicStep::Wait:
                for (int i = 0; i < step.value; ++i) next_retrace();
                break;
            case MusicStep::PlayTo:
                do next_retrace();
                while (music_.position().order != step.value && retraces < limit);
                break;
            case MusicStep::PollTo:
                while (music_.position().order < step.value && retraces < limit) {
                    advance_to(now + SAMPLES_PER_POLL);
                    while (retrace_sample(retraces + 1) <= now) ++retraces;
                }
                break;
            case MusicStep::Seek:
                music_.seek(step.value);
                break;
        }
    }
    on_music_replayed(static_cast<int64_t>(next_tick) - static_cast<int64_t>(retrace_sample(retraces + 1)));
}

void Host::init_sound(int, int) { *console_ << detect_sound() << "\n" << std::flush; }

bool Host::load_module(int, int, const char* name) {
    uint32_t size = 0;
    const uint8_t* data = load_file(name, &size);
    std::lock_guard<std::mutex> lock(music_mutex_);
    // The show goes on either way; one line says why it is silent.
    if (!music_.load(data, size)) {
        *console_ << "Music: " << name << " cannot be played (" << music_.load_error()
                  << "): the show goes on without music.\n" << std::flush;
        return false;
    }
    module_name_ = name;
    return true;
}

bool Host::require_music_cues(int last_order) {
    std::lock_guard<std::mutex> lock(music_mutex_);
    const std::string problem = music_.require_cues(last_order);
    if (problem.empty()) return music_.loaded();
    *console_ << "Music: " << module_name_ << " " << problem
              << ", so it would never reach the show's cues: the show keeps time without music.\n" << std::flush;
    return false;
}

void Host::start_music() {
    trace("start_music");
    {
        std::lock_guard<std::mutex> lock(music_mutex_);
        music_.start();
        music_started_ = true;
    }
    on_start_music();
}

void Host::set_music_volume(int volume) {
    trace("volume %d", volume);
    std::lock_guard<std::mutex> lock(music_mutex_);
    music_.set_volume(volume);
}

MusicPosition Host::get_music_position() { return heard_position(); }

void Host::seek_music(int order, int) {
    trace("seek %d", order);
    std::lock_guard<std::mutex> lock(music_mutex_);
    music_.seek(order);
    on_seek_music();
}

AllocResult Host::allocate_block(uint32_t size) {
    const AllocResult r = stack_.allocate(size);
    trace("alloc %u %s", size, r.ok ? "ok" : "fail");
    if (r.ok) failed_request_.reset();
    else failed_request_ = size;
    return r;
}

void Host::free_last_block() {
    trace("free");
    stack_.free_last();
}

void Host::set_mode_13h() {
    trace("mode13h");
    std::fill(screen_.begin(), screen_.end(), 0);
    open_screen();
}

void Host::write_dac(uint8_t first, const uint8_t* rgb, int count) {
    trace("palette %d %d", first, count);
    unsigned index = first;
    for (int i = 0; i < count * 3; ++i) {
        dac_[(index * 3 + static_cast<unsigned>(i)) % 768] = rgb[i] & 0x3F;
    }
}

void Host::trace_effect(const char* entry_name) {
    const MusicPosition p = get_music_position();
    trace("effect %s %d %d", entry_name, p.order, p.row);
}

void Host::key_event(uint8_t code) {
    if (!keyboard_installed_) return;
    trace("key %d", code);
    keyboard_port = code;
    if (code & 0x80) {
        key_down[code & 0x7F] = 0;
    } else {
        key_down[code] = 1;
        last_key = code;
    }
}

void Host::on_retrace() {
    ++retrace_count_;
    while (next_key_event_ < options_.key_events.size() &&
           options_.key_events[next_key_event_].retrace <= retrace_count_) {
        key_event(options_.key_events[next_key_event_].code);
        ++next_key_event_;
    }
    if (!options_.frames_dir.empty() && retrace_count_ >= options_.frames_first &&
        retrace_count_ <= options_.frames_last)
        write_frame_png(retrace_count_);
}

void Host::write_frame_png(uint64_t retrace) {
    uint8_t palette[768];
    for (int i = 0; i < 768; ++i) palette[i] = dac_to_8bit(dac_[i]);
    char name[32];
    std::snprintf(name, sizeof name, "%06llu.png", static_cast<unsigned long long>(retrace));
    write_paletted_png((fs::path(options_.frames_dir) / name).string(), screen_.data(), SCREEN_WIDTH,
                       SCREEN_HEIGHT, palette);
}
