/*
 * Turns the show's retraces and sound into one recording. Each picture is scaled to RGB and piped
 * to a running ffmpeg, which encodes it into a part file, while the samples are appended to a WAV
 * part. Finishing fits the sound to the pictures, completes the WAV header, waits for the encoder,
 * has a second ffmpeg join the two where the format needs it, and renames the result. Part files
 * are listed as they are made, so that a failure at any step can remove them before it throws.
 * Once a recording is finished or abandoned, further pictures, sound and finish calls do nothing.
 */
#include "tools/recorder.h"

#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "core/timing.h"
#include "host/platform.h"
#include "host/stop_signal.h"
#include "host/timeline.h"

namespace fs = std::filesystem;

namespace {

// 25.175 MHz / 359,200: the mode-13h retrace rate as ffmpeg's rational.
std::string frame_rate() {
    return std::to_string(RETRACE_RATE_NUMERATOR) + "/" + std::to_string(RETRACE_RATE_DENOMINATOR);
}
constexpr int CHANNELS = 2;
// 12 bytes of RIFF header, 24 of format chunk and 8 of data chunk header. match_audio_to_frames
// also counts on it to find where the samples begin.
constexpr int WAV_HEADER_BYTES = 44;
// The display aspect of every recording, whatever its pixel size: the CRT's.
constexpr const char* DISPLAY_ASPECT = "4:3";

// WAV numbers are stored low byte first; bits above the low 16 are dropped.
void put_u16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put_u32(uint8_t* p, uint32_t v) {
    put_u16(p, v & 0xFFFF);
    put_u16(p + 2, v >> 16);
}

// Called twice: with 0 to hold the place before any sound, and from finish with the real count. It
// leaves the position at the end of the file, so that samples written next are appended.
void write_wav_header(std::FILE* f, uint64_t frames) {
    const uint64_t bytes64 = frames * CHANNELS * 2;
    // The sizes are 32-bit fields. A longer recording is capped at 4294967259 bytes, so that
    // adding 36 for the RIFF size cannot wrap round to a small number.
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

// "2:56", to the nearest second.
std::string rounded_clock_text(double seconds) { return clock_text(static_cast<uint64_t>(seconds + 0.5)); }

}  // namespace

RecorderSettings recorder_settings(const HostOptions& options) {
    RecorderSettings settings;
    settings.lossless = options.record_lossless;
    // A size counts only when both sides are given. Otherwise a lossless recording takes the
    // screen's own size, and any other keeps the defaults of RecorderSettings.
    if (options.record_width > 0 && options.record_height > 0) {
        settings.width = options.record_width;
        settings.height = options.record_height;
    } else if (options.record_lossless) {
        settings.width = SCREEN_WIDTH;
        settings.height = SCREEN_HEIGHT;
    }
    // Goes with progress being left null, which the Recorder turns into std::cerr: the bar is
    // drawn only if that is a terminal.
    settings.terminal = error_is_terminal();
    return settings;
}

// Goes from the name alone to the disk and stops at the first obstacle, whose reason is left in
// error.
bool check_recording(const HostOptions& options, const RecorderSettings& settings, std::string& error) {
    const std::string& file = options.record_file;
    const RecordingKind kind = recording_kind(file);
    // An empty name is shown as a pair of quotes, so that the message does not seem to lack a
    // word.
    const std::string head = "--record " + (file.empty() ? std::string("\"\"") : file) + ": ";
    if (kind == RecordingKind::None) {
        error = head + "the name must end in " + recording_extensions();
        return false;
    }
    if (kind != RecordingKind::Wav && settings.ffmpeg.empty()) {
        error = head + "needs ffmpeg, which is not installed (" + how_to_get("ffmpeg") + "); a .wav needs nothing";
        return false;
    }
    // With an error code these queries answer false on failure instead of throwing.
    std::error_code ec;
    if (fs::is_directory(path_of(file), ec)) {
        error = head + "is a folder";
        return false;
    }
    // A bare name such as show.mkv has an empty parent path, which stands for the current folder.
    const fs::path dir = path_of(file).parent_path().empty() ? fs::path(".") : path_of(file).parent_path();
    if (!fs::is_directory(dir, ec)) {
        error = head + "no folder " + dir.string();
        return false;
    }
    if (!folder_writable(dir.string())) {
        error = head + "cannot write in " + dir.string() + " (" + std::strerror(errno) + ")";
        return false;
    }
    if (fs::exists(path_of(file), ec) && !file_writable(file)) {
        error = head + "cannot replace it (" + std::string(std::strerror(errno)) + ")";
        return false;
    }
    return true;
}

// A destructor does not run for an object whose constructor throws. The checks that come before
// any file is made therefore throw directly, and the later ones go through fail, which removes the
// parts itself. last_progress_ starts an hour back so that the first progress bar is not held up
// by the redraw limit.
Recorder::Recorder(const std::string& file, RecorderSettings settings)
    : settings_(std::move(settings)),
      kind_(recording_kind(file)),
      file_(file),
      started_(std::chrono::steady_clock::now()),
      last_progress_(started_ - std::chrono::hours(1)) {
    if (!settings_.progress) settings_.progress = &std::cerr;
    if (kind_ == RecordingKind::None) throw RecordingFailed(file + ": the name must end in " + recording_extensions());
    // The default 1600 x 1200 passes as 5 times 320 and 6 times 200; the two factors need not be
    // equal.
    if (settings_.width <= 0 || settings_.height <= 0 || settings_.width % SCREEN_WIDTH ||
        settings_.height % SCREEN_HEIGHT)
        throw RecordingFailed("the recorded size must be a whole multiple of 320x200");
    video_ = !sound_only(kind_);
    // FLAC has no pictures but is still encoded by ffmpeg in finish; only a WAV does without it.
    if ((video_ || kind_ == RecordingKind::Flac) && settings_.ffmpeg.empty())
        throw RecordingFailed(file + ": needs ffmpeg, which is not installed");
    if (settings_.lossless && kind_ != RecordingKind::Matroska)
        throw RecordingFailed("a lossless recording is Matroska: name it .mkv");
    wav_part_ = make_part(".wav");
    wav_ = std::fopen(wav_part_.c_str(), "wb");
    if (!wav_) fail("cannot write " + wav_part_ + " (" + std::strerror(errno) + ")");
    // A header for no sound yet, so that the samples start right behind it.
    write_wav_header(wav_, 0);
    if (!video_) return;

    // Three bytes a pixel: 5,760,000 for 1600 x 1200. write_video sends this many bytes for every
    // picture, so black_ must have the same size.
    rgb_.resize(static_cast<size_t>(settings_.width) * static_cast<size_t>(settings_.height) * 3);
    black_.assign(rgb_.size(), 0);
    video_part_ = make_part(".mkv");
    const std::string size = std::to_string(settings_.width) + "x" + std::to_string(settings_.height);
    // Raw pictures carry no header, so their format, size and rate have to be named before the
    // input. -y is needed because make_part has already created the output as an empty file.
    std::vector<std::string> argv = {
        settings_.ffmpeg, "-hide_banner", "-loglevel", "error", "-y",
        "-f", "rawvideo", "-pix_fmt", "rgb24", "-video_size", size, "-framerate", frame_rate(),
        "-i", "pipe:0", "-sws_flags", "area+accurate_rnd", "-aspect", DISPLAY_ASPECT};
    // The picture arrives scaled, so the 4:2:0 subsampling averages within
    // the blocks of one screen pixel, not across its edges.
    if (settings_.lossless) argv.insert(argv.end(), {"-c:v", "ffv1", "-level", "3", "-pix_fmt", "bgr0"});
    else argv.insert(argv.end(), {"-c:v", "libx264", "-preset", "veryfast", "-crf", "16", "-pix_fmt", "yuv420p"});
    // Matroska even when the recording will be an MP4: finish copies the encoded pictures over
    // without encoding them again.
    argv.push_back(video_part_);
    if (!encoder_.start(argv)) fail("cannot start " + settings_.ffmpeg);
}

Recorder::~Recorder() {
    // A recorder dropped before finish, as when an exception unwinds, leaves no parts behind.
    if (!finished_) abandon();
}

// An empty file of its own beside the recording (never one that exists),
// hidden, named after it.
std::string Recorder::make_part(const std::string& suffix) {
    const fs::path target = path_of(file_);
    const fs::path dir = target.parent_path();
    std::string leaf = target.filename().string();
    // For show.mp4 the name begins .show.mp4.part- and ends in the suffix. It stays in the
    // recording's own folder, so that the rename in finish does not have to cross file systems.
    leaf.insert(0, 1, '.');
    leaf += ".part-";
    // As any new file would be made: the parts stay private, the one that
    // becomes the recording does not.
    const bool shared =
        suffix == path_of(file_).extension().string() || (kind_ == RecordingKind::Wav && suffix == ".wav");
    const std::string name = make_unique_file((dir / leaf).string(), suffix, shared);
    if (name.empty())
        fail("cannot write in " + (dir.empty() ? std::string(".") : dir.string()) + " (" + std::strerror(errno) + ")");
    // Listed at once, so that a failure in the very next step already removes it.
    parts_.push_back(name);
    return name;
}

// Callers put the text of errno into why before the call, so the clean-up here cannot change the
// reason reported.
void Recorder::fail(const std::string& why) {
    abandon();
    if (settings_.terminal) *settings_.progress << "\n" << std::flush;  // below the progress bar
    throw RecordingFailed(why + "; nothing was recorded");
}

// Also the last step of a successful finish, once the finished file is off the list. The encoder
// is stopped and the WAV closed before the files go, since Windows does not normally delete a file
// that is still open.
void Recorder::abandon() {
    encoder_.stop();
    if (wav_) std::fclose(wav_);
    wav_ = nullptr;
    std::error_code ec;
    // Errors are ignored: a part that cannot be removed must not hide the failure being reported
    // or keep the others from being removed.
    for (const std::string& part : parts_) fs::remove(path_of(part), ec);
    parts_.clear();
    finished_ = true;
}

std::string Recorder::description() const { return file_ + (video_ ? "" : " (the sound alone)"); }

void Recorder::write_video(const uint8_t* rgb) {
    if (!encoder_.write(rgb, rgb_.size())) fail("ffmpeg stopped taking the pictures (its message, if any, is above)");
    ++frames_written_;
}

void Recorder::frame(uint64_t retrace, const uint8_t* screen, const uint8_t* dac) {
    if (finished_) return;
    // Kept for finish, which is given no retrace of its own.
    last_retrace_ = retrace;
    if (video_) {
        scale_screen_rgb(screen, dac, settings_.width, settings_.height, rgb_.data());
        // Video frame k shows retrace k, as audio sample s plays at s / RATE:
        // the screen before the first retrace is black.
        while (frames_written_ < retrace - settings_.first_retrace) write_video(black_.data());
        // By now the loop has filled any gap with black. If the recording starts at retrace 100
        // and the first picture is for 103, three black frames go out and this one becomes video
        // frame 3. retrace must not be below first_retrace, as the unsigned difference would wrap.
        write_video(rgb_.data());
    }
    // audio does not check its writes. The stream remembers an error, so it comes to light here at
    // the next picture, or at the latest in finish.
    if (std::ferror(wav_)) fail(std::string("cannot write ") + wav_part_ + " (" + std::strerror(errno) + ")");
    show_progress(retrace, false);
}

void Recorder::audio(const int16_t* stereo, int frames) {
    if (finished_ || !wav_ || frames <= 0) return;
    const size_t samples = static_cast<size_t>(frames) * CHANNELS;
    // Samples in memory already have the byte order of a WAV here and go out in one write;
    // elsewhere each is split, 0x1234 becoming 34 12.
    if constexpr (std::endian::native == std::endian::little) {
        std::fwrite(stereo, sizeof(int16_t), samples, wav_);
    } else {
        for (size_t i = 0; i < samples; ++i) {
            const uint8_t b[2] = {static_cast<uint8_t>(stereo[i]), static_cast<uint8_t>(stereo[i] >> 8)};
            std::fwrite(b, 1, 2, wav_);
        }
    }
    // Counts pairs of left and right, the unit that the header and match_audio_to_frames work in.
    audio_frames_ += static_cast<uint64_t>(frames);
}

void Recorder::show_progress(uint64_t retrace, bool final_line) {
    using namespace std::chrono;
    const auto now = steady_clock::now();
    const double elapsed = duration<double>(now - started_).count();
    // finish may come before any picture, with last_retrace_ still 0. Taking the smaller value
    // keeps the unsigned subtractions below from wrapping.
    const uint64_t first = std::min(settings_.first_retrace, retrace);
    const double show_seconds = static_cast<double>(retrace - first) * RETRACE_SECONDS;
    // The length still to record: a show of 1000 retraces begun at 400 leaves 600. 0 stands for an
    // unknown length, and then no percentage is shown.
    const uint64_t total = settings_.total_retraces > first ? settings_.total_retraces - first : 0;
    const double fraction = total ? std::min(1.0, static_cast<double>(retrace - first) / static_cast<double>(total)) : 0.0;
    std::ostream& out = *settings_.progress;
    char line[160];
    if (settings_.terminal) {
        // At most five redraws a second, however fast the pictures come; the final line is always
        // drawn.
        if (!final_line && now - last_progress_ < milliseconds(200)) return;
        last_progress_ = now;
        if (total) {
            constexpr int BAR = 30;
            const int filled = static_cast<int>(fraction * BAR);
            const std::string bar = std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(BAR - filled), '-');
            // Assumes that the rest goes at the pace so far: 60 seconds for a quarter of the show
            // gives 60 * 0.75 / 0.25 = 180, shown as 3:00. With nothing done yet there is no pace
            // to go by.
            const std::string left = fraction > 0.0 ? rounded_clock_text(elapsed * (1.0 - fraction) / fraction) : "?";
            std::snprintf(line, sizeof line, "\rrecording [%s] %3d %%  %s elapsed, %s left ", bar.c_str(),
                          static_cast<int>(fraction * 100.0), rounded_clock_text(elapsed).c_str(), left.c_str());
        } else {
            std::snprintf(line, sizeof line, "\rrecording: %.1f s of show, %s elapsed ", show_seconds,
                          rounded_clock_text(elapsed).c_str());
        }
        out << line << (final_line ? "\n" : "") << std::flush;
        return;
    }
    // Off a terminal (a log): a line at each tenth, and one at the end
    // unless the tenth said it already.
    const int step = total ? static_cast<int>(fraction * 10.0) : 0;
    // A fraction of 0.37 is step 3 and prints only if 3 has not been reported. With an unknown
    // length nothing appears before the final line.
    if (!final_line && (!total || step <= progress_step_)) return;
    if (final_line && total && fraction >= 1.0 && step <= progress_step_) return;
    progress_step_ = step;
    if (total) {
        std::snprintf(line, sizeof line, "recording: %d %% (%.1f s of show), %s elapsed\n",
                      static_cast<int>(fraction * 100.0), show_seconds, rounded_clock_text(elapsed).c_str());
    } else {
        std::snprintf(line, sizeof line, "recording: %.1f s of show, %s elapsed\n", show_seconds, rounded_clock_text(elapsed).c_str());
    }
    out << line << std::flush;
}

void Recorder::match_audio_to_frames() {
    // The sound ends where the last frame does: whole ticks run up to one tick over.
    const uint64_t first = settings_.first_retrace;
    // Both ends are positions in the whole show, so a recording begun partway gets the same sample
    // boundaries as one from the start.
    const uint64_t want = retrace_sample(first + frames_written_) - retrace_sample(first);
    if (audio_frames_ > want) {
        // Samples still in the buffer must reach the file before it is cut, or a later flush would
        // write them back beyond the new end.
        std::fflush(wav_);
        std::error_code ec;
        fs::resize_file(path_of(wav_part_), WAV_HEADER_BYTES + want * CHANNELS * 2, ec);
        std::fseek(wav_, 0, SEEK_END);
    } else {
        const int16_t silence[2 * 256] = {};
        while (audio_frames_ < want) {
            // 600 missing frames are written as 256, 256 and 88.
            const uint64_t n = std::min<uint64_t>(want - audio_frames_, 256);
            std::fwrite(silence, sizeof(int16_t) * CHANNELS, n, wav_);
            audio_frames_ += n;
        }
    }
    // The header is written from this count, so finish has to call this method first.
    audio_frames_ = want;
}

void Recorder::finish() {
    if (finished_) return;
    show_progress(last_retrace_, true);
    if (video_) match_audio_to_frames();
    write_wav_header(wav_, audio_frames_);
    // Flushing brings out errors in the last buffered samples, and ferror reports those of earlier
    // writes.
    const bool wav_ok = std::fflush(wav_) == 0 && !std::ferror(wav_);
    std::fclose(wav_);
    // Cleared before fail can run, because abandon would close the same stream a second time.
    wav_ = nullptr;
    if (!wav_ok) fail("cannot write " + wav_part_ + " (" + std::strerror(errno) + ")");
    // The joining step reads the video part, so the encoder must have ended and completed it
    // first.
    if (video_ && !encoder_.finish()) fail("ffmpeg failed while encoding the pictures (its message is above)");
    // A WAV recording is already complete in its part and goes straight to the rename.
    std::string whole = wav_part_;
    if (kind_ != RecordingKind::Wav) {
        // Muxed (or encoded) into a part of its own, which then takes the name.
        whole = make_part(path_of(file_).extension().string());
        // -nostdin keeps this ffmpeg from reading keys meant for the terminal, and -y lets it
        // write over the empty part just made for it.
        std::vector<std::string> argv = {settings_.ffmpeg, "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
        // Takes the pictures from the first input and the sound from the second. The pictures are
        // copied as encoded, so this step costs them no quality.
        if (video_) argv.insert(argv.end(), {"-i", video_part_, "-i", wav_part_, "-map", "0:v:0", "-map", "1:a:0",
                                             "-c:v", "copy", "-aspect", DISPLAY_ASPECT});
        else argv.insert(argv.end(), {"-i", wav_part_});
        // faststart moves the MP4's index to the front, so that a player can begin before it has
        // the whole file. FLAC and Matroska recordings both get lossless FLAC sound.
        if (kind_ == RecordingKind::Mp4) argv.insert(argv.end(), {"-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart"});
        else argv.insert(argv.end(), {"-c:a", "flac"});
        argv.push_back(whole);
        if (!run_program(argv)) fail("ffmpeg failed while putting picture and sound together (its message is above)");
    }
    std::error_code ec;
    // Until this point a file already under the name is untouched; the rename replaces it only
    // with a complete recording.
    fs::rename(path_of(whole), path_of(file_), ec);
    if (ec) fail("cannot write " + file_ + " (" + ec.message() + ")");
    std::erase(parts_, whole);
    // Sets finished_ as well, so that the destructor and a second finish have nothing left to do.
    abandon();  // the other parts
    const double seconds = static_cast<double>(last_retrace_ - std::min(settings_.first_retrace, last_retrace_)) * RETRACE_SECONDS;
    char length[64];
    std::snprintf(length, sizeof length, "%.1f s of show", seconds);
    if (stop_signal())
        *settings_.progress << "Interrupted: the first " << length << " are in " << description() << "\n";
    else
        *settings_.progress << "Recorded " << length << " to " << description() << "\n";
    *settings_.progress << std::flush;
}

std::unique_ptr<Host> make_recording_host(const HostOptions& options, uint64_t total_retraces) {
    RecorderSettings settings = recorder_settings(options);
    settings.total_retraces = total_retraces;
    settings.first_retrace = options.start_retrace;
    // Built before the message, so that nothing is announced if the recording cannot start.
    auto recorder = std::make_unique<Recorder>(options.record_file, settings);
    (options.console ? *options.console : std::cout) << "Recording the show to " << recorder->description() << "\n"
                                                     << std::flush;
    // The host takes over the recorder.
    return std::make_unique<VirtualHost>(options, std::move(recorder));
}
