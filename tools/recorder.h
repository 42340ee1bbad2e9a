// Recording of the show (--record): one video frame per retrace and the
// rendered sound, through ffmpeg when it is installed, else a WAV file and a
// folder of PNG frames.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <string>
#include <vector>

#include "host/scaled_screen.h"
#include "host/virtual/virtual_host.h"

// The path of an executable found on PATH, "" if there is none.
std::string find_program(const std::string& name);

// Runs a program with its arguments (no shell) and waits for it; its
// standard output goes to `output` when given. True when it exits with 0.
bool run_program(const std::vector<std::string>& argv, std::string* output = nullptr);

// Where the show is recorded when there is no display: show.mkv beside the
// program (show.wav and its frames without ffmpeg).
std::string default_recording_file(const std::string& exe_dir);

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
    std::ostream* progress = nullptr;             // defaults to std::cerr
};

// The settings that --record-size and --record-lossless ask for (a lossless
// recording is 320 × 200 unless a size is given).
RecorderSettings recorder_settings(const HostOptions& options);

class Recorder : public ShowSink {
public:
    // A `.wav` file, or any file without ffmpeg, gives the WAV and a folder
    // of PNG frames named after it; otherwise video with sound.
    explicit Recorder(const std::string& file, RecorderSettings settings = {});
    ~Recorder() override;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    bool video() const { return video_; }
    // What the recording writes: the video file, or the WAV and its frames.
    const std::string& file() const { return file_; }
    const std::string& frames_dir() const { return frames_dir_; }
    std::string description() const;

    void frame(uint64_t retrace, const uint8_t* screen, const uint8_t* dac) override;
    void audio(const int16_t* stereo, int frames) override;
    void finish() override;

private:
    void write_video(const uint8_t* rgb);
    void match_audio_to_video();
    void close_video_input();
    void show_progress(uint64_t retrace, bool final_line);
    void abandon();

    RecorderSettings settings_;
    bool video_ = false;
    std::string file_;
    std::string frames_dir_;
    std::string temp_video_;
    std::string wav_path_;
    std::FILE* wav_ = nullptr;
    uint64_t audio_frames_ = 0;
    int video_fd_ = -1;     // ffmpeg's standard input
    int encoder_pid_ = -1;
    bool encoder_broken_ = false;
    bool finished_ = false;
    uint64_t frames_written_ = 0;
    uint64_t last_retrace_ = 0;
    std::vector<uint8_t> rgb_;
    std::vector<uint8_t> black_;
    std::chrono::steady_clock::time_point last_progress_;
};
