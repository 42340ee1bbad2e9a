/*
 * Records a short two-colour show with a square wave and checks what reaches the disk: the WAV's
 * bytes, the video as ffprobe and ffmpeg read it back, the progress text, and the folder after a
 * failure or an interruption. Most of the tests go through record_show, which drives a virtual
 * host with a Recorder as its sink and hands back the progress text, or lets RecordingFailed
 * through to the caller. left_in then shows whether working files remain beside the result. The
 * size test only constructs a Recorder, and the interruption test runs the real executable in a
 * shell, because it needs a process to signal.
 */
#include "tools/recorder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/host/test_module.h"
#include "tests/support.h"

namespace {

namespace fs = std::filesystem;

constexpr int RETRACES = 140;       // two seconds of show
constexpr int MUSIC_FROM = 35;      // the retrace at which the music starts
// Colours are given as the DAC's 6-bit components, 0 to 63; to8 converts them before they are
// compared with decoded 8-bit pixels.
constexpr uint8_t TOP[3] = {63, 20, 0};
constexpr uint8_t BOTTOM[3] = {0, 10, 40};

// Two seconds of a screen whose upper half is TOP and lower half BOTTOM, the
// music starting at retrace MUSIC_FROM; returns what the recorder said.
std::string record_show(const std::string& dir, const std::string& file, RecorderSettings settings) {
    // The module has to be on disk before load_module looks for it in data_dir. It stays there
    // afterwards, which is why the folder checks leave test.mod out.
    write_bytes(dir + "/test.mod", make_test_module(1));  // the square from its first row
    // Declared before the host, so it is destroyed after it: the recorder holds a pointer to this
    // stream for as long as it lives.
    std::ostringstream progress;
    settings.progress = &progress;
    HostOptions o = test_options();
    o.data_dir = dir;
    VirtualHost host(o, std::make_unique<Recorder>(file, settings));
    host.install_retrace_timer(1);
    EXPECT_TRUE(host.load_module(0xFF, MUSIC_SAMPLE_RATE, "test.mod"));
    host.set_mode_13h();
    host.write_dac(1, TOP, 1);
    host.write_dac(2, BOTTOM, 1);
    std::fill(host.screen(), host.screen() + SCREEN_BYTES / 2, uint8_t{1});
    std::fill(host.screen() + SCREEN_BYTES / 2, host.screen() + SCREEN_BYTES, uint8_t{2});
    // Counting from 1 makes k the number of retraces waited for, so the music starts just after
    // retrace 35, a quarter of the way through the 140, or about half a second in.
    for (int k = 1; k <= RETRACES; ++k) {
        host.wait_for_retrace();
        if (k == MUSIC_FROM) host.start_music();
    }
    // A normal end arrives as a ProgramExit exception. RecordingFailed is not caught here, so an
    // encoder's failure reaches the test that expects it.
    try {
        host.exit_program(0);
    } catch (const ProgramExit& end) {
        EXPECT_EQ(end.code, 0);
    }
    // The text is copied while the host still exists, so the closing message has to be written by
    // the time exit_program ends, not in a destructor.
    return progress.str();
}

uint8_t to8(uint8_t c) { return Host::dac_to_8bit(c); }

// What the folder holds besides the test's module.
std::vector<std::string> left_in(const std::string& dir) {
    // Directory order is unspecified. The callers compare with a single name, so no sorting is
    // needed; a test expecting several names would have to sort them.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename() != "test.mod") names.push_back(e.path().filename().string());
    return names;
}

TEST(Record, TheSoundAloneIsAWavWrittenWithoutFfmpeg) {
    const std::string dir = temp_dir("record-wav");
    RecorderSettings settings;
    // With no encoder to run, the .wav has to be written by the recorder itself.
    settings.ffmpeg.clear();
    const std::string said = record_show(dir, dir + "/show.wav", settings);
    EXPECT_NE(said.find("Recorded 2.0 s of show to " + dir + "/show.wav (the sound alone)"), std::string::npos) << said;
    EXPECT_EQ(left_in(dir), std::vector<std::string>{"show.wav"});

    const std::vector<uint8_t> wav = read_bytes(dir + "/show.wav");
    // 44 bytes is the plain header: 12 for RIFF and WAVE, 24 for the fmt chunk, 8 for the data
    // chunk's head. This is an assertion because the reads below index into it unchecked.
    ASSERT_GE(wav.size(), 44u);
    // WAV fields are little-endian: 44,000 is stored as E0 AB 00 00. The top byte is widened first
    // so that its shift stays unsigned.
    auto u32 = [&](size_t at) { return uint32_t{wav[at]} | wav[at + 1] << 8 | wav[at + 2] << 16 | uint32_t{wav[at + 3]} << 24; };
    auto u16 = [&](size_t at) { return wav[at] | wav[at + 1] << 8; };
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u16(20), 1);       // PCM
    EXPECT_EQ(u16(22), 2);       // stereo
    EXPECT_EQ(u32(24), uint32_t{MUSIC_SAMPLE_RATE});
    EXPECT_EQ(u16(34), 16);
    EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
    // The data size counts what follows the 44-byte header, while the RIFF size at offset 4 counts
    // all but the file's first 8 bytes.
    EXPECT_EQ(u32(40), wav.size() - 44);
    EXPECT_EQ(u32(4), wav.size() - 8);
    // The sound covers every retrace (whole ticks and the stop ramp: a
    // little more), silent until the music starts, then the square wave.
    const uint64_t frames = (wav.size() - 44) / 4;
    EXPECT_GE(frames, retrace_sample(RETRACES));
    EXPECT_LT(frames, retrace_sample(RETRACES) + 4 * MusicPlayer::MAX_TICK_FRAMES);
    // Samples are interleaved left and right, hence the factor of 2 on every frame position below.
    const auto* samples = reinterpret_cast<const int16_t*>(wav.data() + 44);
    const uint64_t start = retrace_sample(MUSIC_FROM);
    EXPECT_TRUE(std::all_of(samples, samples + 2 * start, [](int16_t v) { return v == 0; }));
    // 2,000 frames are about 45 ms at 44,000 Hz, enough to tell that the music starts on time
    // without fixing its first sample.
    EXPECT_TRUE(std::any_of(samples + 2 * start, samples + 2 * (start + 2000), [](int16_t v) { return v != 0; }));
}

TEST(Record, ProgressIsABarOnATerminalAndATenthALineOffIt) {
    for (const bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "terminal" : "log");
        const std::string dir = temp_dir(terminal ? "progress-terminal" : "progress-log");
        RecorderSettings settings;
        settings.ffmpeg.clear();
        settings.terminal = terminal;
        // The total is what percentages are measured against: 10 % of 140 is 14 retraces, the 0.2
        // s the log line is expected to name.
        settings.total_retraces = RETRACES;
        const std::string said = record_show(dir, dir + "/show.wav", settings);
        if (terminal) {
            // On a terminal the bar is redrawn in place by a carriage return, which a log must not
            // contain.
            EXPECT_NE(said.find("\rrecording [##############################] 100 %"), std::string::npos) << said;
            EXPECT_NE(said.find(" elapsed, 0:00 left"), std::string::npos) << said;
        } else {
            // Ten tenths and the line that says where the recording is.
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 11) << said;
            EXPECT_EQ(said.find('\r'), std::string::npos) << said;
            EXPECT_NE(said.find("recording: 10 % (0.2 s of show)"), std::string::npos) << said;
            EXPECT_NE(said.find("recording: 100 % (2.0 s of show)"), std::string::npos) << said;
        }
    }
}

// A stand-in for ffmpeg that fails as `how` says, to see what the recorder
// leaves: nothing but its message.
std::string failing_ffmpeg(const std::string& dir, const std::string& how) {
    const std::string path = dir + "/ffmpeg";
    // The temporary stream closes at the end of this statement. A script still open for writing
    // could be refused when it is executed.
    std::ofstream(path) << "#!/bin/sh\n" << how << "\n";
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

TEST(Record, AFailingEncoderEndsTheRecordingAndLeavesNoParts) {
    // Each script fails one stage later than the last. The first quits after 100,000 bytes, so a
    // later write to its pipe fails; the second takes everything and fails only by its exit
    // status; the third succeeds for the run reading pipe:0 and fails any other, such as the one
    // joining picture and sound.
    const struct {
        const char* name;
        const char* how;
        const char* says;
    } cases[] = {
        {"dies-while-encoding", "head -c 100000 > /dev/null; exit 1", "ffmpeg stopped taking the pictures"},
        {"fails-at-the-end", "cat > /dev/null; exit 1", "ffmpeg failed while encoding"},
        {"cannot-mux", "case \"$*\" in *pipe:0*) cat > /dev/null; exit 0;; esac; exit 1",
         "ffmpeg failed while putting picture and sound together"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = temp_dir(std::string("record-fail-") + c.name);
        // The fake encoder lives in a subfolder, so "bin" is the one entry that should remain.
        const std::string tools = dir + "/bin";
        fs::create_directory(tools);
        RecorderSettings settings;
        settings.ffmpeg = failing_ffmpeg(tools, c.how);
        settings.width = SCREEN_WIDTH, settings.height = SCREEN_HEIGHT;
        try {
            record_show(dir, dir + "/show.mkv", settings);
            ADD_FAILURE() << "the recording said it succeeded";
        } catch (const RecordingFailed& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
        // By now the exception has unwound record_show and destroyed its host and recorder, so
        // their clean-up is included in what is checked.
        EXPECT_EQ(left_in(dir), std::vector<std::string>{"bin"});
    }
}

TEST(Record, WithFfmpegWritesVideoWithSoundAtTheRetraceRate) {
    if (find_program("ffmpeg").empty() || find_program("ffprobe").empty()) GTEST_SKIP() << "no ffmpeg";
    const struct {
        const char* name;
        bool lossless;
        int width, height;  // 0: the default
        int want_width, want_height;
        int sample_rate;    // AAC has no 44,000 Hz: ffmpeg resamples it
        bool exact_rate;    // Matroska keeps times in milliseconds
        int tolerance;      // of a decoded colour
    } cases[] = {
        {"show.mkv", false, 0, 0, 1600, 1200, MUSIC_SAMPLE_RATE, false, 8},
        {"show.mp4", false, 960, 600, 960, 600, 44100, true, 8},
        {"small.mkv", false, 640, 400, 640, 400, MUSIC_SAMPLE_RATE, false, 8},
        {"archive.mkv", true, 0, 0, 320, 200, MUSIC_SAMPLE_RATE, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecorderSettings settings;
        settings.lossless = c.lossless;
        if (c.width) settings.width = c.width, settings.height = c.height;
        // The lossless case has no width of its own and is recorded at one pixel per screen pixel,
        // 320 by 200.
        if (c.lossless) settings.width = SCREEN_WIDTH, settings.height = SCREEN_HEIGHT;
        const std::string dir = temp_dir(std::string("record-") + c.name);
        const std::string file = dir + "/" + c.name;
        const std::string said = record_show(dir, file, settings);
        EXPECT_NE(said.find("Recorded 2.0 s of show to " + file), std::string::npos) << said;
        // Only the finished file is left.
        int entries = 0;
        for (const auto& e : fs::directory_iterator(dir)) entries += e.path().filename() != "test.mod";
        EXPECT_EQ(entries, 1);

        std::string out;
        // -count_frames makes ffprobe decode the stream to fill in nb_read_frames. The output is
        // one key=value per line, and the searches below rely on the order of neighbouring lines.
        ASSERT_TRUE(run_program({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                                 "stream=codec_type,width,height,display_aspect_ratio,r_frame_rate,nb_read_frames,sample_rate,channels:format=duration",
                                 "-of", "default=noprint_wrappers=1", file},
                                &out));
        // Every size is shown at the CRT's 4:3.
        const std::string size = "width=" + std::to_string(c.want_width) + "\nheight=" + std::to_string(c.want_height) +
                                 "\ndisplay_aspect_ratio=4:3";
        // At 960x600 or 320x200 the pixels themselves must be non-square: 320/200 is 1.6, and a
        // pixel aspect of 5:6 brings it to 4:3. 1600x1200 gets there with square ones, each screen
        // pixel being 5 wide and 6 high.
        EXPECT_NE(out.find("codec_type=video\n" + size), std::string::npos) << out;
        EXPECT_NE(out.find("codec_type=audio\nsample_rate=" + std::to_string(c.sample_rate) + "\nchannels=2"),
                  std::string::npos)
            << out;
        // One frame a retrace, and one for the black screen before the first.
        EXPECT_NE(out.find("nb_read_frames=" + std::to_string(RETRACES + 1)), std::string::npos) << out;
        const size_t r = out.find("r_frame_rate=");
        ASSERT_NE(r, std::string::npos);
        const uint64_t num = std::stoull(out.substr(r + 13));
        const uint64_t den = std::stoull(out.substr(out.find('/', r) + 1));
        if (c.exact_rate) {
            // Cross-multiplying compares the two fractions exactly, with no rounding from a
            // division.
            EXPECT_EQ(num * RETRACE_RATE_DENOMINATOR, den * RETRACE_RATE_NUMERATOR) << num << "/" << den;
        } else {
            EXPECT_NEAR(static_cast<double>(num) / static_cast<double>(den), RETRACES_PER_SECOND, 1e-4);
        }
        const size_t d = out.find("duration=");
        ASSERT_NE(d, std::string::npos);
        EXPECT_NEAR(std::stod(out.substr(d + 9)), (RETRACES + 1) * RETRACE_SECONDS, 0.05);

        // The sound lasts as long as the pictures, within one frame.
        std::string pcm;
        ASSERT_TRUE(run_program({"ffmpeg", "-v", "error", "-nostdin", "-i", file, "-map", "0:a", "-f", "s16le",
                                 "-ac", "2", "pipe:1"},
                                &pcm));
        // Four bytes make one 16-bit stereo frame. ffmpeg was given no output rate, so the samples
        // come at the file's own.
        const double sound = static_cast<double>(pcm.size() / 4) / c.sample_rate;
        EXPECT_NEAR(sound, (RETRACES + 1) * RETRACE_SECONDS, RETRACE_SECONDS);

        // A frame decoded back shows the two colours, each screen pixel a
        // whole block (within the encoding's loss; exactly without loss).
        std::string rgb;
        // One second in lies well past the black opening frame, and the picture is still, so it
        // does not matter exactly which frame the seek lands on.
        ASSERT_TRUE(run_program({"ffmpeg", "-v", "error", "-nostdin", "-ss", "1", "-i", file, "-frames:v", "1",
                                 "-f", "rawvideo", "-pix_fmt", "rgb24", "pipe:1"},
                                &rgb));
        const size_t w = static_cast<size_t>(c.want_width);
        const size_t h = static_cast<size_t>(c.want_height);
        ASSERT_EQ(rgb.size(), w * h * 3);
        // Output rows per screen row: 1200 / 200 = 6, so the two rows compared are 599, the last
        // of the upper half, and 600, the first of the lower. Scaling that blurred the edge would
        // show there.
        const size_t block = h / SCREEN_HEIGHT;
        for (int ch = 0; ch < 3; ++ch) {
            for (const size_t x : {size_t{0}, w / 2, w - 1}) {
                EXPECT_NEAR(static_cast<uint8_t>(rgb[(100 * block - 1) * w * 3 + x * 3 + ch]), to8(TOP[ch]),
                            c.tolerance);
                EXPECT_NEAR(static_cast<uint8_t>(rgb[100 * block * w * 3 + x * 3 + ch]), to8(BOTTOM[ch]),
                            c.tolerance);
            }
        }
    }
}

TEST(Record, SizeIsAWholeMultipleOfTheScreen) {
    // Width and height may have different factors, as 5 and 6 for 1600x1200. 640x480 fails because
    // 480 / 200 is 2.4, and a height of 0 is refused although it divides evenly.
    const struct {
        int width, height;
        bool ok;
    } cases[] = {{1600, 1200, true}, {320, 200, true}, {640, 480, false}, {1600, 0, false}, {321, 200, false}};
    for (const auto& c : cases) {
        RecorderSettings settings;
        settings.ffmpeg = "true";  // started, never fed
        settings.width = c.width;
        settings.height = c.height;
        const std::string dir = temp_dir("record-size");
        if (c.ok) EXPECT_NO_THROW(Recorder(dir + "/show.mkv", settings)) << c.width << "x" << c.height;
        else EXPECT_THROW(Recorder(dir + "/show.mkv", settings), RecordingFailed) << c.width << "x" << c.height;
    }
}

TEST(Record, AnInterruptedRecordingIsFinishedUpToThereAndSaysSo) {
    if (find_program("ffmpeg").empty() || find_program("ffprobe").empty()) GTEST_SKIP() << "no ffmpeg";
    // The codes follow the shell's convention of 128 plus the signal number: 2 for INT gives 130,
    // 15 for TERM gives 143.
    const struct {
        const char* signal;
        const char* file;
        int code;
    } cases[] = {{"INT", "show.mkv", 130}, {"TERM", "show.wav", 143}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        const std::string dir = temp_dir(std::string("record-interrupted-") + c.signal);
        const std::string file = dir + "/" + c.file;
        // The signal comes once the recording has begun (its parts are there),
        // the program held meanwhile: a sound alone records at hundreds of
        // times real time and could be done before a signal sent later came.
        std::string out;
        // In the script $0 is the program, $1 the output file and $2 the folder being watched. A
        // signal sent while the process is stopped stays pending until CONT. A non-interactive
        // shell starts background commands with INT ignored, so that case also needs the program
        // to install its own handling. The status is read from the echoed line, since the shell's
        // own is that of echo.
        run_program({"sh", "-c",
                     std::string("\"$0\" --record \"$1\" 2>&1 & pid=$!; ") +
                         "while [ -z \"$(ls -A \"$2\")\" ]; do sleep 0.01; done; sleep 0.05; kill -STOP $pid; kill -" +
                         c.signal + " $pid; kill -CONT $pid; wait $pid; echo \"exit $?\"",
                     SELVA_LUMEN_EXECUTABLE, file, dir},
                    &out);
        EXPECT_NE(out.find("exit " + std::to_string(c.code)), std::string::npos) << out;
        EXPECT_NE(out.find("Interrupted: the first "), std::string::npos) << out;
        EXPECT_EQ(left_in(dir), std::vector<std::string>{c.file});
        std::string probe;
        ASSERT_TRUE(run_program({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type:format=duration", "-of",
                                 "default=noprint_wrappers=1", file},
                                &probe));
        EXPECT_NE(probe.find("codec_type=audio"), std::string::npos) << probe;
        // 130 marks the .mkv case; the .wav has no picture stream to look for.
        if (c.code == 130) {
            EXPECT_NE(probe.find("codec_type=video"), std::string::npos) << probe;
        }
        const size_t d = probe.find("duration=");
        ASSERT_NE(d, std::string::npos) << probe;
        // How much was recorded depends on when the signal landed, so only a length above zero can
        // be required.
        EXPECT_GT(std::stod(probe.substr(d + 9)), 0.0) << probe;
    }
}

}  // namespace
