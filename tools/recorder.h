// Recording of the show (--record): one video frame per retrace and the
// rendered sound, through ffmpeg; or the sound alone. Everything is written
// to part files beside the named one, which takes their place only when the
// recording is whole (or was interrupted and finished up to there).
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/platform.h"
#include "host/scaled_screen.h"
#include "host/virtual/virtual_host.h"
#include "tools/recording_name.h"

// The recorded size by default: 5 × 6 pixels a screen pixel, the 4:3 picture
// of a CRT with every row and column the same size.
constexpr int RECORD_WIDTH = 1600;
constexpr int RECORD_HEIGHT = 1200;

struct RecorderSettings {
    std::string ffmpeg = find_program("ffmpeg");  // "" = without ffmpeg
    int width = RECORD_WIDTH;                     // whole multiples of 320 × 200
    int height = RECORD_HEIGHT;
    // FFV1 (RGB as shown) and FLAC in Matroska instead of H.264 in 4:2:0.
    bool lossless = false;
    std::ostream* progress = nullptr;  // defaults to std::cerr
    bool terminal = false;             // progress as a bar redrawn in place
    uint64_t total_retraces = 0;       // the show's length, for the progress; 0 = unknown
    // The retrace the recording begins with (--start): its first frame, its
    // sound from that retrace's sample on, as the whole show has them there.
    uint64_t first_retrace = 0;
};

// The settings that the options ask for (a lossless recording is 320 × 200
// unless a size is given); the progress goes to the standard error.
RecorderSettings recorder_settings(const HostOptions& options);

// Whether --record can be done before anything is rendered: the kind of
// file, ffmpeg when it is needed, the folder there and writable, the name
// not a folder. False with the reason.
bool check_recording(const HostOptions& options, const RecorderSettings& settings, std::string& error);

// A recording that cannot go on: its parts are removed, nothing is written.
struct RecordingFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Recorder : public ShowSink {
public:
    // Throws RecordingFailed when the recording cannot start.
    Recorder(const std::string& file, RecorderSettings settings = {});
    ~Recorder() override;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    bool video() const { return video_; }
    const std::string& file() const { return file_; }
    std::string description() const;

    // Throw RecordingFailed when the encoder or the disk fails.
    void frame(uint64_t retrace, const uint8_t* screen, const uint8_t* dac) override;
    void audio(const int16_t* stereo, int frames) override;
    void finish() override;

private:
    std::string make_part(const std::string& suffix);
    [[noreturn]] void fail(const std::string& why);
    void write_video(const uint8_t* rgb);
    void match_audio_to_frames();
    void show_progress(uint64_t retrace, bool final_line);
    void abandon();

    RecorderSettings settings_;
    RecordingKind kind_;
    bool video_ = false;
    std::string file_;
    std::vector<std::string> parts_;  // removed at the end, whatever happens
    std::string video_part_;
    std::string wav_part_;
    std::FILE* wav_ = nullptr;
    uint64_t audio_frames_ = 0;
    FedProgram encoder_;  // ffmpeg, fed the pictures
    bool finished_ = false;
    uint64_t frames_written_ = 0;
    uint64_t last_retrace_ = 0;
    int progress_step_ = 0;  // off a terminal: the tenths reported so far
    std::vector<uint8_t> rgb_;
    std::vector<uint8_t> black_;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point last_progress_;
};

// The virtual back end recording the show as `options` ask; it says where
// to. Throws RecordingFailed when the recording cannot start.
std::unique_ptr<Host> make_recording_host(const HostOptions& options, uint64_t total_retraces);
