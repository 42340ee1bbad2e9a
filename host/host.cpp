#include "host/host.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "host/cp437.h"
#include "host/png.h"
#include "host/stop_signal.h"

#ifndef SELVA_LUMEN_DATA_DIR
#define SELVA_LUMEN_DATA_DIR ""
#endif
#ifndef SELVA_LUMEN_DATA_FOLDER
#define SELVA_LUMEN_DATA_FOLDER "selva-lumen"
#endif

namespace fs = std::filesystem;

// What the back end may call: the clock's retraces, keys, the window's close,
// the picture and the music's sound.
class Host::Link final : public BackendHost {
public:
    explicit Link(Host& host) : host_(host) {}
    void retrace() override { host_.on_retrace(); }
    uint64_t retrace_count() const override { return host_.retrace_count_; }
    const uint8_t* screen() const override { return host_.screen_.data(); }
    const uint8_t* dac() const override { return host_.dac_; }
    void key(uint8_t code) override { host_.keyboard_event(code); }
    [[noreturn]] void close() override { host_.exit_program(0); }
    int render_music_tick(int16_t* out) override { return host_.music_.render_tick(out); }
    uint64_t pull_music(int16_t* out, int frames) override { return host_.music_.pull(out, frames); }
    uint64_t music_pulled() override { return host_.music_.pulled(); }
    MusicPosition music_position() override { return host_.music_.position(); }
    MusicPosition music_heard_at(uint64_t sample) override { return host_.music_.heard_at(sample); }
    bool music_playing() override { return host_.music_.started(); }
    std::ostream& console() override { return host_.console(); }

private:
    Host& host_;
};

Host::Host(const HostOptions& options, std::unique_ptr<Backend> backend)
    : options_(options),
      console_(options.console ? options.console : &std::cout),
      stack_(options.memory, options.fail_alloc),
      screen_(SCREEN_BYTES, 0),
      link_(std::make_unique<Link>(*this)),
      backend_(std::move(backend)) {
    std::stable_sort(options_.key_events.begin(), options_.key_events.end(),
                     [](const KeyEvent& a, const KeyEvent& b) { return a.retrace < b.retrace; });
    if (!options_.trace_file.empty()) trace_ = std::fopen(options_.trace_file.c_str(), "w");
    if (!options_.frames_dir.empty()) {
        std::error_code ec;
        fs::create_directories(options_.frames_dir, ec);
    }
    backend_->start(*link_);
    music_.set_audible(backend_->music_heard());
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
    backend_->close_screen();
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
        backend_->stop();
        backend_->close_screen();
        trace("exit %d", code);
        if (trace_) std::fflush(trace_);
    }
    throw ProgramExit{code};
}

void Host::end_music() {
    const uint64_t ramp_end = music_.stop();
    if (music_.started()) backend_->finish_music(ramp_end);
    music_.end();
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
        // An installed tree moved as a whole: bin/selva-lumen beside share/selva-lumen.
        dirs.push_back((fs::path(options_.exe_dir) / ".." / "share" / SELVA_LUMEN_DATA_FOLDER).string());
    }
    if (SELVA_LUMEN_DATA_DIR[0]) dirs.push_back(SELVA_LUMEN_DATA_DIR);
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
        backend_->close_screen();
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
    backend_->wait_retrace();
    backend_->present();
    backend_->poll_events();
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
    const uint64_t before = retrace_count_;
    backend_->idle();
    if (retrace_count_ != before) backend_->present();
    backend_->poll_events();
    if (const int signal = stop_signal()) exit_program(128 + signal);
}

void Host::replay_music(std::span<const MusicStep> steps) {
    if (!music_.started()) return;
    backend_->music_replayed(music_.replay(steps));
}

void Host::init_sound(int, int) { *console_ << backend_->sound_description() << "\n" << std::flush; }

bool Host::load_module(int, int, const char* name) {
    uint32_t size = 0;
    const uint8_t* data = load_file(name, &size);
    std::string error;
    // The show goes on either way; one line says why it is silent.
    if (!music_.load(data, size, error)) {
        *console_ << "Music: " << name << " cannot be played (" << error
                  << "): the show goes on without music.\n" << std::flush;
        return false;
    }
    module_name_ = name;
    return true;
}

bool Host::require_music_cues(int last_order, MusicPosition row_cue) {
    const std::string problem = music_.require_cues(last_order, row_cue);
    if (problem.empty()) return music_.loaded();
    *console_ << "Music: " << module_name_ << " " << problem
              << ", so it would never reach the show's cues: the show keeps time without music.\n" << std::flush;
    return false;
}

void Host::start_music() {
    trace("start_music");
    music_.start();
    backend_->music_started();
}

void Host::set_music_volume(int volume) {
    trace("volume %d", volume);
    music_.set_volume(volume);
}

MusicPosition Host::get_music_position() { return backend_->heard_position(); }

void Host::seek_music(int order, int) {
    trace("seek %d", order);
    music_.seek(order);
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
    backend_->open_screen();
}

void Host::write_dac(uint8_t first, const uint8_t* rgb, int count) {
    trace("palette %d %d", first, count);
    unsigned index = first;
    for (int i = 0; i < count * 3; ++i) {
        dac_[(index * 3 + static_cast<unsigned>(i)) % DAC_BYTES] = rgb[i] & 0x3F;
    }
}

void Host::trace_effect(const char* entry_name) {
    const MusicPosition p = get_music_position();
    trace("effect %s %d %d", entry_name, p.order, p.row);
}

void Host::keyboard_event(uint8_t code) {
    if (!keyboard_installed_) return;
    trace("key %d", code);
    keyboard_port_ = code;
    if (code & 0x80) {
        key_down_[code & 0x7F] = 0;
    } else {
        key_down_[code] = 1;
        last_key_ = code;
    }
}

void Host::on_retrace() {
    ++retrace_count_;
    while (next_key_event_ < options_.key_events.size() &&
           options_.key_events[next_key_event_].retrace <= retrace_count_) {
        keyboard_event(options_.key_events[next_key_event_].code);
        ++next_key_event_;
    }
    if (!options_.frames_dir.empty() && retrace_count_ >= options_.frames_first &&
        retrace_count_ <= options_.frames_last)
        write_frame_png(retrace_count_);
}

void Host::write_frame_png(uint64_t retrace) {
    uint8_t palette[DAC_BYTES];
    for (int i = 0; i < DAC_BYTES; ++i) palette[i] = dac_to_8bit(dac_[i]);
    char name[32];
    std::snprintf(name, sizeof name, "%06llu.png", static_cast<unsigned long long>(retrace));
    write_paletted_png((fs::path(options_.frames_dir) / name).string(), screen_.data(), SCREEN_WIDTH,
                       SCREEN_HEIGHT, palette);
}
