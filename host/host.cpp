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
    const ShowTimeline& timeline() const override { return host_.timeline_; }
    ShowMoment moment() const override { return host_.moment(); }
    void seek(uint64_t retrace) override { host_.seek(retrace); }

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
    if (!options_.trace_file.empty()) trace_ = std::fopen(options_.trace_file.c_str(), "wb");
    if (!options_.frames_dir.empty()) {
        std::error_code ec;
        fs::create_directories(options_.frames_dir, ec);
    }
    backend_->start(*link_);
    music_.set_audible(backend_->music_heard());
    seek_clock_.attach(*link_, nullptr);
    if (options_.start_retrace > 0) begin_seek(options_.start_retrace);
}

Host::~Host() {
    if (trace_) std::fclose(trace_);
}

void Host::trace(const char* fmt, ...) {
    // The moments a seek passes over are not the run's: it goes on from its moment.
    if (!trace_ || seeking_) return;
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
    if (music_.started()) {
        // A show that ends on its way to a seek's moment never gave the back end its music.
        if (seeking_) seek_clock_.finish_music();
        else backend_->finish_music(ramp_end);
    }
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

void Host::clock_wait() {
    if (!seeking_) {
        backend_->wait_retrace();
        exact_ = false;  // the show goes on on the back end's clock, not the seek's
        return;
    }
    seek_clock_.wait_retrace();
    if (landing_) land();
}

void Host::clock_idle() {
    if (!seeking_) {
        backend_->idle();
        exact_ = false;
        return;
    }
    seek_clock_.idle();
    if (landing_) land();
}

uint32_t Host::wait_for_retrace() {
    clock_wait();
    if (!seeking_) {
        backend_->present();
        backend_->poll_events();
    }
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
    clock_idle();
    if (!seeking_) {
        if (retrace_count_ != before) backend_->present();
        backend_->poll_events();
    }
    if (const int signal = stop_signal()) exit_program(128 + signal);
}

void Host::replay_music(std::span<const MusicStep> steps) {
    if (!music_.started()) return;
    backend_->music_replayed(music_.replay(steps));
}

void Host::init_sound(int, int) {
    if (!restarted_) *console_ << backend_->sound_description() << "\n" << std::flush;
}

bool Host::load_module(int, int, const char* name) {
    uint32_t size = 0;
    const uint8_t* data = load_file(name, &size);
    std::string error;
    // The show goes on either way; one line says why it is silent.
    if (!music_.load(data, size, error)) {
        if (!restarted_)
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
    if (!restarted_)
        *console_ << "Music: " << module_name_ << " " << problem
              << ", so it would never reach the show's cues: the show keeps time without music.\n" << std::flush;
    return false;
}

void Host::start_music() {
    trace("start_music");
    music_.start();
    if (seeking_) seek_clock_.music_started();
    else backend_->music_started();
}

void Host::set_music_volume(int volume) {
    trace("volume %d", volume);
    music_.set_volume(volume);
}

MusicPosition Host::get_music_position() {
    return seeking_ ? seek_clock_.heard_position() : backend_->heard_position();
}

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
    // A show run again keeps the window it opened.
    if (!screen_opened_) backend_->open_screen();
    screen_opened_ = true;
}

void Host::write_dac(uint8_t first, const uint8_t* rgb, int count) {
    trace("palette %d %d", first, count);
    unsigned index = first;
    for (int i = 0; i < count * 3; ++i) {
        dac_[(index * 3 + static_cast<unsigned>(i)) % DAC_BYTES] = rgb[i] & 0x3F;
    }
}

void Host::trace_effect(const char* entry_name) {
    for (size_t i = 0; i < timeline_.parts.size(); ++i) {
        if (timeline_.parts[i].entry == entry_name) {
            part_ = i;
            part_began_ = retrace_count_;
        }
    }
    const MusicPosition p = get_music_position();
    trace("effect %s %d %d", entry_name, p.order, p.row);
}

ShowMoment Host::moment() const {
    ShowMoment m;
    m.retrace = retrace_count_;
    if (part_ < timeline_.parts.size()) {
        // After an Escape the show runs ahead of the whole show's clock: the
        // part playing says where it is.
        m.part = &timeline_.parts[part_];
        m.retrace = m.part->start + (retrace_count_ - part_began_);
    }
    return m;
}

void Host::seek(uint64_t retrace) {
    if (timeline_.parts.empty() || timeline_.length == 0) return;
    retrace = std::min(retrace, timeline_.length - 1);
    backend_->suspend();
    if (exact_ && part_ < timeline_.parts.size() && retrace > retrace_count_ &&
        moment().retrace == retrace_count_) {
        // The show runs on unseen from the poll that asked for it.
        begin_seek(retrace);
        return;
    }
    throw ShowRestart{retrace};
}

void Host::restart(uint64_t retrace) {
    stack_.reset();
    std::fill(screen_.begin(), screen_.end(), 0);
    std::fill(std::begin(dac_), std::end(dac_), 0);
    last_key_ = keyboard_port_ = 0;
    std::fill(std::begin(key_down_), std::end(key_down_), 0);
    timer_installed_ = keyboard_installed_ = false;
    retrace_count_ = returned_count_ = retrace_credit_ = 0;
    next_key_event_ = 0;
    failed_request_.reset();
    part_ = SIZE_MAX;
    part_began_ = 0;
    music_.reset();
    restarted_ = true;
    seek_clock_ = LockstepClock{};
    seek_clock_.attach(*link_, nullptr);
    exact_ = true;
    if (retrace > 0) begin_seek(retrace);
    else backend_->resume({0, 0, 0});
}

bool Host::frame_unseen() const {
    return seeking_ && seek_target_ > retrace_count_ + FRAME_SHOWN_RETRACES;
}

void Host::begin_seek(uint64_t target) {
    seeking_ = true;
    landing_ = false;
    seek_target_ = target;
    seek_clock_.capture_from(retrace_sample(target));
}

void Host::land() {
    seeking_ = landing_ = false;
    exact_ = true;
    // What the seek's clock rendered past the moment is the music's next sound.
    const uint64_t from = retrace_sample(seek_target_);
    const int frames = seek_clock_.captured_frames();
    if (music_.started() && frames > 0) {
        music_.hand_back(from, seek_clock_.captured(), frames);
        seek_clock_.set_state(seek_clock_.retraces(), seek_clock_.now(), from);
    }
    backend_->resume({seek_target_, seek_clock_.now(), from});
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
    if (seeking_ && retrace_count_ >= seek_target_) {
        seeking_ = false;
        landing_ = true;
    }
    while (next_key_event_ < options_.key_events.size() &&
           options_.key_events[next_key_event_].retrace <= retrace_count_) {
        keyboard_event(options_.key_events[next_key_event_].code);
        ++next_key_event_;
    }
    if (!options_.frames_dir.empty() && !seeking_ && retrace_count_ >= options_.frames_first &&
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
