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
constexpr uint8_t TOP[3] = {63, 20, 0};
constexpr uint8_t BOTTOM[3] = {0, 10, 40};

// Two seconds of a screen whose upper half is TOP and lower half BOTTOM, the
// music starting at retrace MUSIC_FROM; returns what the recorder said.
std::string record_show(const std::string& dir, const std::string& file, RecorderSettings settings) {
    write_bytes(dir + "/test.mod", make_test_module(1));  // the square from its first row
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
    for (int k = 1; k <= RETRACES; ++k) {
        host.wait_for_retrace();
        if (k == MUSIC_FROM) host.start_music();
    }
    try {
        host.exit_program(0);
    } catch (const ProgramExit& end) {
        EXPECT_EQ(end.code, 0);
    }
    return progress.str();
}

uint8_t to8(uint8_t c) { return Host::dac_to_8bit(c); }

TEST(Record, WithoutFfmpegWritesAWavAndPngFrames) {
    const std::string dir = temp_dir("record-wav");
    // Without ffmpeg a video name becomes the WAV and its frames folder.
    RecorderSettings settings;
    settings.ffmpeg.clear();
    settings.width = 640;  // 2 × 3 pixels a screen pixel: small frames, still a whole multiple
    settings.height = 600;
    const std::string said = record_show(dir, dir + "/show.mkv", settings);
    EXPECT_NE(said.find("recording: 2.0 s of show, written to " + dir + "/show.wav"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(dir + "/show.mkv"));

    const std::vector<uint8_t> wav = read_bytes(dir + "/show.wav");
    ASSERT_GE(wav.size(), 44u);
    auto u32 = [&](size_t at) { return uint32_t{wav[at]} | wav[at + 1] << 8 | wav[at + 2] << 16 | uint32_t{wav[at + 3]} << 24; };
    auto u16 = [&](size_t at) { return wav[at] | wav[at + 1] << 8; };
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u16(20), 1);       // PCM
    EXPECT_EQ(u16(22), 2);       // stereo
    EXPECT_EQ(u32(24), uint32_t{MUSIC_SAMPLE_RATE});
    EXPECT_EQ(u16(34), 16);
    EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
    EXPECT_EQ(u32(40), wav.size() - 44);
    EXPECT_EQ(u32(4), wav.size() - 8);
    // The sound covers every retrace (whole ticks: up to one tick more),
    // silent until the music starts, then the square wave.
    const uint64_t frames = (wav.size() - 44) / 4;
    EXPECT_GE(frames, retrace_sample(RETRACES));
    EXPECT_LT(frames, retrace_sample(RETRACES) + MusicPlayer::MAX_TICK_FRAMES);
    const auto* samples = reinterpret_cast<const int16_t*>(wav.data() + 44);
    const uint64_t start = retrace_sample(MUSIC_FROM);
    EXPECT_TRUE(std::all_of(samples, samples + 2 * start, [](int16_t v) { return v == 0; }));
    EXPECT_TRUE(std::any_of(samples + 2 * start, samples + 2 * (start + 2000), [](int16_t v) { return v != 0; }));

    // One 640 × 600 frame per retrace, named by its retrace count.
    int count = 0;
    for (const auto& e : fs::directory_iterator(dir + "/show_frames")) count += e.path().extension() == ".png";
    EXPECT_EQ(count, RETRACES);
    for (const int k : {1, RETRACES}) {
        char name[32];
        std::snprintf(name, sizeof name, "/show_frames/%06d.png", k);
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir + name).c_str())) << name;
        image.format = PNG_FORMAT_RGB;
        std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
        ASSERT_EQ(image.width, 640u);
        ASSERT_EQ(image.height, 600u);
        // Screen row 99 ends at output row 299, row 100 begins at 300.
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(rgb[299 * 640 * 3 + 639 * 3 + c], to8(TOP[c]));
            EXPECT_EQ(rgb[300 * 640 * 3 + c], to8(BOTTOM[c]));
        }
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
        {"archive.mkv", true, 0, 0, 320, 200, MUSIC_SAMPLE_RATE, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecorderSettings settings;
        settings.lossless = c.lossless;
        if (c.width) settings.width = c.width, settings.height = c.height;
        if (c.lossless) settings.width = SCREEN_WIDTH, settings.height = SCREEN_HEIGHT;
        const std::string dir = temp_dir(std::string("record-") + c.name);
        const std::string file = dir + "/" + c.name;
        const std::string said = record_show(dir, file, settings);
        EXPECT_NE(said.find("written to " + file), std::string::npos) << said;
        // Only the finished file is left.
        int entries = 0;
        for (const auto& e : fs::directory_iterator(dir)) entries += e.path().filename() != "test.mod";
        EXPECT_EQ(entries, 1);

        std::string out;
        ASSERT_TRUE(run_program({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                                 "stream=codec_type,width,height,r_frame_rate,nb_read_frames,sample_rate,channels:format=duration",
                                 "-of", "default=noprint_wrappers=1", file},
                                &out));
        const std::string size = "width=" + std::to_string(c.want_width) + "\nheight=" + std::to_string(c.want_height);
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
        const double sound = static_cast<double>(pcm.size() / 4) / c.sample_rate;
        EXPECT_NEAR(sound, (RETRACES + 1) * RETRACE_SECONDS, RETRACE_SECONDS);

        // A frame decoded back shows the two colours, each screen pixel a
        // whole block (within the encoding's loss; exactly without loss).
        std::string rgb;
        ASSERT_TRUE(run_program({"ffmpeg", "-v", "error", "-nostdin", "-ss", "1", "-i", file, "-frames:v", "1",
                                 "-f", "rawvideo", "-pix_fmt", "rgb24", "pipe:1"},
                                &rgb));
        const size_t w = static_cast<size_t>(c.want_width);
        const size_t h = static_cast<size_t>(c.want_height);
        ASSERT_EQ(rgb.size(), w * h * 3);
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
    const struct {
        int width, height;
        bool ok;
    } cases[] = {{1600, 1200, true}, {320, 200, true}, {640, 480, false}, {1600, 0, false}, {321, 200, false}};
    for (const auto& c : cases) {
        RecorderSettings settings;
        settings.ffmpeg.clear();
        settings.width = c.width;
        settings.height = c.height;
        const std::string dir = temp_dir("record-size");
        if (c.ok) EXPECT_NO_THROW(Recorder(dir + "/show.wav", settings)) << c.width << "x" << c.height;
        else EXPECT_THROW(Recorder(dir + "/show.wav", settings), std::runtime_error) << c.width << "x" << c.height;
    }
}

}  // namespace
