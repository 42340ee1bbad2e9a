#include "tools/recorder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "core/timing.h"
#include "host/png.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// 25.175 MHz / 359,200: the mode-13h retrace rate as ffmpeg's rational.
std::string frame_rate() {
    return std::to_string(RETRACE_RATE_NUMERATOR) + "/" + std::to_string(RETRACE_RATE_DENOMINATOR);
}
constexpr int CHANNELS = 2;
constexpr int WAV_HEADER_BYTES = 44;

void put_u16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put_u32(uint8_t* p, uint32_t v) {
    put_u16(p, v & 0xFFFF);
    put_u16(p + 2, v >> 16);
}

void write_wav_header(std::FILE* f, uint64_t frames) {
    const uint64_t bytes64 = frames * CHANNELS * 2;
    const uint32_t data_bytes = bytes64 > 0xFFFFFFFFu - 36 ? 0xFFFFFFFFu - 36 : static_cast<uint32_t>(bytes64);
    uint8_t h[WAV_HEADER_BYTES] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    put_u32(h + 4, 36 + data_bytes);
    put_u32(h + 16, 16);
    put_u16(h + 20, 1);  // PCM
    put_u16(h + 22, CHANNELS);
    put_u32(h + 24, MusicPlayer::RATE);
    put_u32(h + 28, MusicPlayer::RATE * CHANNELS * 2);
    put_u16(h + 32, CHANNELS * 2);
    put_u16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put_u32(h + 40, data_bytes);
    std::fseek(f, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, f);
    std::fseek(f, 0, SEEK_END);
}

bool has_extension(const std::string& file, const char* ext) {
    std::string e = fs::path(file).extension().string();
    for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e == ext;
}

std::vector<char*> argv_pointers(const std::vector<std::string>& argv) {
    std::vector<char*> p;
    for (const std::string& a : argv) p.push_back(const_cast<char*>(a.c_str()));
    p.push_back(nullptr);
    return p;
}

// Starts a program with `stdin_fd` (if >= 0) as its standard input and
// `stdout_fd` (if >= 0) as its standard output; -1 on failure.
int spawn(const std::vector<std::string>& argv, int stdin_fd, int stdout_fd, int close_fd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdin_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdin_fd, STDIN_FILENO);
    if (stdout_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDOUT_FILENO);
    if (close_fd >= 0) posix_spawn_file_actions_addclose(&actions, close_fd);
    std::vector<char*> args = argv_pointers(argv);
    pid_t pid = -1;
    const int err = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return err == 0 ? pid : -1;
}

bool wait_ok(int pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::string find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    std::string dirs = path;
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
        const std::string candidate = (fs::path(dir) / name).string();
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec) && access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

std::string default_recording_file(const std::string& exe_dir) {
    return (fs::path(exe_dir.empty() ? "." : exe_dir) / "show.mkv").string();
}

bool run_program(const std::vector<std::string>& argv, std::string* output) {
    if (argv.empty()) return false;
    int fds[2] = {-1, -1};
    if (output && pipe2(fds, O_CLOEXEC) != 0) return false;
    const int pid = spawn(argv, -1, output ? fds[1] : -1, output ? fds[0] : -1);
    if (output) {
        close(fds[1]);
        if (pid >= 0) {
            char buffer[4096];
            for (;;) {
                const ssize_t n = read(fds[0], buffer, sizeof buffer);
                if (n > 0) output->append(buffer, static_cast<size_t>(n));
                else if (n == 0 || errno != EINTR) break;
            }
        }
        close(fds[0]);
    }
    return pid >= 0 && wait_ok(pid);
}

RecorderSettings recorder_settings(const HostOptions& options) {
    RecorderSettings settings;
    settings.lossless = options.record_lossless;
    if (options.record_width > 0 && options.record_height > 0) {
        settings.width = options.record_width;
        settings.height = options.record_height;
    } else if (options.record_lossless) {
        settings.width = SCREEN_WIDTH;
        settings.height = SCREEN_HEIGHT;
    }
    return settings;
}

Recorder::Recorder(const std::string& file, RecorderSettings settings)
    : settings_(std::move(settings)), last_progress_(std::chrono::steady_clock::now()) {
    if (!settings_.progress) settings_.progress = &std::cerr;
    if (settings_.width <= 0 || settings_.height <= 0 || settings_.width % SCREEN_WIDTH ||
        settings_.height % SCREEN_HEIGHT)
        throw std::runtime_error("the recorded size must be a whole multiple of 320x200");
    rgb_.resize(static_cast<size_t>(settings_.width) * static_cast<size_t>(settings_.height) * 3);
    video_ = !settings_.ffmpeg.empty() && !has_extension(file, ".wav");
    if (video_ && settings_.lossless && !has_extension(file, ".mkv"))
        throw std::runtime_error("a lossless recording is Matroska: name it .mkv");
    fs::path base(file);
    if (video_) {
        file_ = file;
        temp_video_ = file + ".video-part.mkv";
        wav_path_ = file + ".audio-part.wav";
    } else {
        wav_path_ = base.replace_extension(".wav").string();
        file_ = wav_path_;
        frames_dir_ = (base.parent_path() / (base.stem().string() + "_frames")).string();
        std::error_code ec;
        fs::create_directories(frames_dir_, ec);
        if (ec) throw std::runtime_error("cannot create the folder " + frames_dir_);
    }
    wav_ = std::fopen(wav_path_.c_str(), "wb");
    if (!wav_) throw std::runtime_error("cannot write " + wav_path_);
    write_wav_header(wav_, 0);
    if (!video_) return;

    // A socket rather than a pipe: send() with MSG_NOSIGNAL reports an
    // encoder that died instead of killing us with SIGPIPE.
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        throw std::runtime_error("cannot make a pipe to ffmpeg");
    const std::string size = std::to_string(settings_.width) + "x" + std::to_string(settings_.height);
    std::vector<std::string> argv = {
        settings_.ffmpeg, "-hide_banner", "-loglevel", "error", "-y",
        "-f", "rawvideo", "-pix_fmt", "rgb24", "-video_size", size, "-framerate", frame_rate(),
        "-i", "pipe:0", "-sws_flags", "area+accurate_rnd"};
    // The picture arrives scaled, so the 4:2:0 subsampling averages within
    // the blocks of one screen pixel, not across its edges.
    if (settings_.lossless) argv.insert(argv.end(), {"-c:v", "ffv1", "-level", "3", "-pix_fmt", "bgr0"});
    else argv.insert(argv.end(), {"-c:v", "libx264", "-preset", "veryfast", "-crf", "16", "-pix_fmt", "yuv420p"});
    argv.push_back(temp_video_);
    encoder_pid_ = spawn(argv, fds[0], -1, fds[1]);
    close(fds[0]);
    video_fd_ = fds[1];
    if (encoder_pid_ < 0) {
        abandon();
        throw std::runtime_error("cannot start " + settings_.ffmpeg);
    }
    black_.assign(rgb_.size(), 0);
}

Recorder::~Recorder() {
    if (!finished_) abandon();
}

void Recorder::abandon() {
    close_video_input();
    if (wav_) std::fclose(wav_);
    wav_ = nullptr;
    std::error_code ec;
    if (video_) {
        fs::remove(temp_video_, ec);
        fs::remove(wav_path_, ec);
    }
    finished_ = true;
}

std::string Recorder::description() const {
    if (video_) return file_;
    return file_ + " (sound) and " + frames_dir_ + "/ (PNG frames)";
}

void Recorder::write_video(const uint8_t* rgb) {
    size_t left = rgb_.size();
    while (left > 0 && !encoder_broken_) {
        const ssize_t n = send(video_fd_, rgb + (rgb_.size() - left), left, MSG_NOSIGNAL);
        if (n > 0) left -= static_cast<size_t>(n);
        else if (n < 0 && errno != EINTR) encoder_broken_ = true;
    }
    ++frames_written_;
}

void Recorder::frame(uint64_t retrace, const uint8_t* screen, const uint8_t* dac) {
    if (finished_) return;
    last_retrace_ = retrace;
    scale_screen_rgb(screen, dac, settings_.width, settings_.height, rgb_.data());
    if (video_) {
        // Video frame k shows retrace k, as audio sample s plays at s / RATE:
        // the screen before the first retrace is black.
        while (frames_written_ < retrace) write_video(black_.data());
        write_video(rgb_.data());
    } else {
        char name[32];
        std::snprintf(name, sizeof name, "%06llu.png", static_cast<unsigned long long>(retrace));
        write_rgb_png((fs::path(frames_dir_) / name).string(), rgb_.data(), settings_.width, settings_.height);
    }
    show_progress(retrace, false);
}

void Recorder::audio(const int16_t* stereo, int frames) {
    if (finished_ || !wav_ || frames <= 0) return;
    const size_t samples = static_cast<size_t>(frames) * CHANNELS;
    if constexpr (std::endian::native == std::endian::little) {
        std::fwrite(stereo, sizeof(int16_t), samples, wav_);
    } else {
        for (size_t i = 0; i < samples; ++i) {
            const uint8_t b[2] = {static_cast<uint8_t>(stereo[i]), static_cast<uint8_t>(stereo[i] >> 8)};
            std::fwrite(b, 1, 2, wav_);
        }
    }
    audio_frames_ += static_cast<uint64_t>(frames);
}

void Recorder::show_progress(uint64_t retrace, bool final_line) {
    const auto now = std::chrono::steady_clock::now();
    if (!final_line && now - last_progress_ < std::chrono::seconds(1)) return;
    last_progress_ = now;
    char line[64];
    std::snprintf(line, sizeof line, "\rrecording: %.1f s of show", static_cast<double>(retrace) * RETRACE_SECONDS);
    *settings_.progress << line << std::flush;
}

void Recorder::close_video_input() {
    if (video_fd_ >= 0) close(video_fd_);
    video_fd_ = -1;
    if (encoder_pid_ >= 0) {
        if (!wait_ok(encoder_pid_)) encoder_broken_ = true;
        encoder_pid_ = -1;
    }
}

void Recorder::match_audio_to_video() {
    // The sound ends where the last frame does: whole ticks run up to one tick over.
    const uint64_t want = retrace_sample(frames_written_);
    if (audio_frames_ > want) {
        std::fflush(wav_);
        std::error_code ec;
        fs::resize_file(wav_path_, WAV_HEADER_BYTES + want * CHANNELS * 2, ec);
        std::fseek(wav_, 0, SEEK_END);
    } else {
        const int16_t silence[2 * 256] = {};
        while (audio_frames_ < want) {
            const uint64_t n = std::min<uint64_t>(want - audio_frames_, 256);
            std::fwrite(silence, sizeof(int16_t) * CHANNELS, n, wav_);
            audio_frames_ += n;
        }
    }
    audio_frames_ = want;
}

void Recorder::finish() {
    if (finished_) return;
    show_progress(last_retrace_, true);
    if (video_) match_audio_to_video();
    write_wav_header(wav_, audio_frames_);
    const bool wav_ok = std::fflush(wav_) == 0 && !std::ferror(wav_);
    std::fclose(wav_);
    wav_ = nullptr;
    bool ok = wav_ok;
    if (video_) {
        close_video_input();
        ok = ok && !encoder_broken_;
        if (ok) {
            const bool mp4 = has_extension(file_, ".mp4") || has_extension(file_, ".mov");
            std::vector<std::string> argv = {settings_.ffmpeg, "-hide_banner", "-loglevel", "error", "-nostdin",
                                             "-y", "-i", temp_video_, "-i", wav_path_, "-map", "0:v:0",
                                             "-map", "1:a:0", "-c:v", "copy"};
            if (mp4) argv.insert(argv.end(), {"-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart"});
            else argv.insert(argv.end(), {"-c:a", "flac"});
            argv.push_back(file_);
            ok = run_program(argv);
        }
        // The parts stay when muxing failed, so that nothing recorded is lost.
        if (ok) {
            std::error_code ec;
            fs::remove(temp_video_, ec);
            fs::remove(wav_path_, ec);
        } else {
            *settings_.progress << "\nthe parts are kept: " << temp_video_ << ", " << wav_path_;
        }
    }
    finished_ = true;
    *settings_.progress << (ok ? ", written to " : ", FAILED to write ") << description() << "\n" << std::flush;
}
