/*
 * Runs start-up and the whole show on the virtual host and judges them from outside, by exit code,
 * console text and the trace of host events. Failures are provoked through a temporary data folder
 * with missing, short or damaged files, or through host options that refuse a block or limit
 * memory. Each failing run must end with code 1 and its message, and several must do so before the
 * graphics mode is set. The last tests play the full sequence, once for its order and twice for
 * identical results.
 */
#include "driver/startup.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "app/sequence.h"
#include "driver/resource.h"
#include "tests/support.h"

namespace fs = std::filesystem;

namespace {

// Leaves out the retrace of each line, so the comparisons below depend on the order of events and
// not on their timing.
std::string events(const std::vector<TraceLine>& trace) {
    std::string out;
    for (const TraceLine& line : trace) out += line.event + "\n";
    return out;
}

// A resource_bytes of 0 leaves tout.bin out. Any other value cuts the built file to that size or
// pads it with zeros, so the beginning stays genuine as far as it reaches.
std::string data_folder(const std::string& name, bool with_music, size_t resource_bytes) {
    const std::string dir = temp_dir(name + "-data");
    if (with_music) fs::copy_file(std::string(SELVA_LUMEN_BUILD_DIR) + "/jungle.mod", dir + "/jungle.mod");
    if (resource_bytes) {
        std::vector<uint8_t> image = read_bytes(std::string(SELVA_LUMEN_BUILD_DIR) + "/tout.bin");
        image.resize(resource_bytes);
        write_bytes(dir + "/tout.bin", image);
    }
    return dir;
}

TEST(StartUp, TakesItsBlocksInOrderAndReleasesThreeAtTheEnd) {
    // An effect that does nothing leaves only the events of start-up and shutdown in the trace,
    // which can then be compared whole.
    const EffectEntry nothing[] = {{"nothing", [](Demo&) {}}};
    const TracedShow r = run_traced_show("startup-order", nothing);
    EXPECT_EQ(r.code, 0);
    // The expected sizes come from the built files, so the test still holds when the artwork or
    // the music changes length.
    const std::string module = std::to_string(fs::file_size(std::string(SELVA_LUMEN_BUILD_DIR) + "/jungle.mod"));
    const std::string resource = std::to_string(fs::file_size(std::string(SELVA_LUMEN_BUILD_DIR) + "/tout.bin"));
    // The order matters to the failure cases below, which pick a block by its place in this list.
    // The resource image is loaded before mode13h, so a failed load is still reported on the text
    // screen. Six blocks are taken but only three are freed.
    EXPECT_EQ(events(r.trace),
              "alloc " + module + " ok\n"
              "alloc " + std::to_string(PICTURE_BUFFER_BYTES) + " ok\n"
              "alloc " + std::to_string(TEXTURE_BLOCK_BYTES) + " ok\n"
              "volume 0\n"
              "start_music\n"
              "alloc " + resource + " ok\n"
              "mode13h\n"
              "alloc " + std::to_string(RENDER_BUFFER_BYTES) + " ok\n"
              "alloc " + std::to_string(WORK_ARENA_BYTES) + " ok\n"
              "effect nothing 0 1\n"
              "free\nfree\nfree\n"
              "exit 0\n");
    EXPECT_NE(r.console.find("Sound:"), std::string::npos);
}

struct FailureCase {
    const char* name;
    bool music;
    size_t resource_bytes;  // 0 = no tout.bin
    // The block request to refuse, counted from 1; 0 lets them all succeed.
    uint64_t fail_alloc;
    const char* message;
};

// Holds no state of its own; it only hands each test its FailureCase.
class StartUpFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(StartUpFailure, EndsWithItsMessageAndCode1) {
    const FailureCase& c = GetParam();
    HostOptions o = test_options();
    // The case name also names the data folder and the run, so it must be unique among the cases.
    o.data_dir = data_folder(c.name, c.music, c.resource_bytes);
    o.fail_alloc = c.fail_alloc;
    const TracedShow r = run_traced_show(c.name, show_sequence(), o);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.console.find(c.message), std::string::npos) << r.console;
    ASSERT_FALSE(r.trace.empty());
    // A failed start must still leave through the traced exit, with nothing recorded after it.
    EXPECT_EQ(r.trace.back().event, "exit 1");
}

// Each case breaks one thing and keeps the rest good, so its message can have only one source. A
// tout.bin of 600000 bytes is accepted: the render-buffer case gets past its loading, to block 5.
// Refusing block 4 reports the file as not found although it is there.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartUpFailure,
    ::testing::Values(
        FailureCase{"no-resources", true, 0, 0, "File Not Found : TOUT.BIN\n"},
        FailureCase{"no-music", false, 600000, 0, "File Not Found : JUNGLE.MOD\n"},
        FailureCase{"short-resources", true, 523883, 0, " Fichier TOUT.BIN incomplet ou abîmé...\n"},
        // Blocks: module, PictureBuffer, TextureBuffer, ResourceImage, RenderBuffer.
        FailureCase{"render-buffer", true, 600000, 5,
                    " Pas assez de memoire pour reserver le buffer video...\n"
                    "Cause: --fail-alloc 5 made that block request (64000 bytes) fail, as asked\n"},
        FailureCase{"resource-block", true, 600000, 4, "File Not Found : TOUT.BIN\n"}),
    [](const auto& param_info) {
        // GoogleTest does not accept a hyphen in a parameter name, so "no-music" becomes
        // "no_music".
        std::string n = param_info.param.name;
        for (char& ch : n)
            if (ch == '-') ch = '_';
        return n;
    });

TEST(StartUp, ADamagedResourceImageOfTheRightSizeEndsWithItsMessage) {
    // The 0 keeps data_folder from writing tout.bin, as the damaged one is written below.
    const std::string dir = data_folder("damaged", true, 0);
    std::vector<uint8_t> image = read_bytes(std::string(SELVA_LUMEN_BUILD_DIR) + "/tout.bin");
    // Sets both 16-bit dimensions of the first sprite to 65535. The file keeps its full size, so
    // only the check of its contents can refuse it.
    image[SPRITE_IMAGE_OFFSETS[0]] = image[SPRITE_IMAGE_OFFSETS[0] + 1] = 0xFF;
    image[SPRITE_IMAGE_OFFSETS[0] + 2] = image[SPRITE_IMAGE_OFFSETS[0] + 3] = 0xFF;
    write_bytes(dir + "/tout.bin", image);
    HostOptions o = test_options();
    o.data_dir = dir;
    const TracedShow r = run_traced_show("damaged", show_sequence(), o);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.console.find(" Fichier TOUT.BIN incomplet ou abîmé...\n"), std::string::npos) << r.console;
    EXPECT_EQ(events(r.trace).find("mode13h"), std::string::npos);
}

TEST(StartUp, AFileThatExistsButCannotBeLoadedSaysWhyOnASecondLine) {
    const struct {
        const char* name;
        // Runs on a folder that already holds both files, and spoils tout.bin in its own way.
        void (*prepare)(const std::string& dir);
        uint64_t fail_alloc;
        const char* cause;  // "" = no second line
        // Defaults to the host's usual memory, so a case names it only to run short. With 700000
        // the resource block alone would fit, but the module, picture and texture blocks are taken
        // first.
        uint64_t memory = HostOptions{}.memory;
    } cases[] = {
        {"missing", [](const std::string& dir) { fs::remove(dir + "/tout.bin"); }, 0,
         "tout.bin is in none of the folders searched ("},
        {"folder",
         [](const std::string& dir) {
             // The file has to go first, because a folder cannot be created under a name that a
             // file holds.
             fs::remove(dir + "/tout.bin");
             fs::create_directory(dir + "/tout.bin");
         },
         0, "/tout.bin is a folder\n"},
        {"failed-on-request", [](const std::string&) {}, 4, "/tout.bin was found, but --fail-alloc 4 made that block request (600000 bytes) fail"},
        {"no-memory", [](const std::string&) {}, 0,
         "/tout.bin was found, but a block of 600000 bytes does not fit in the memory given (--memory 700000: ", 700000},
        {"over-4-GiB", [](const std::string& dir) { fs::resize_file(dir + "/tout.bin", (uint64_t{1} << 32) + 1); }, 0,
         "/tout.bin is larger than the 4 GiB that 32-bit addresses reach\n"},
        {"unreadable",
         [](const std::string& dir) { fs::permissions(dir + "/tout.bin", fs::perms::none); }, 0,
         "Permission denied)\n"},
    };
    for (const auto& c : cases) {
        if (std::string(c.name) == "unreadable" && geteuid() == 0) continue;  // root reads it anyway
        HostOptions o = test_options();
        o.data_dir = data_folder(std::string("cause-") + c.name, true, 600000);
        c.prepare(o.data_dir);
        o.fail_alloc = c.fail_alloc;
        o.memory = c.memory;
        const TracedShow r = run_traced_show(std::string("cause-") + c.name, show_sequence(), o);
        EXPECT_EQ(r.code, 1) << c.name;
        const size_t at = r.console.find("File Not Found : TOUT.BIN\n");
        ASSERT_NE(at, std::string::npos) << c.name << ": " << r.console;
        // 26 is the length of the message with its line break, so rest is whatever the console
        // shows after it.
        const std::string rest = r.console.substr(at + 26);
        if (*c.cause) {
            // Searching backwards from position 0 can match only at the very start, so the cause
            // must follow the message directly.
            EXPECT_EQ(rest.rfind("Cause: ", 0), 0u) << c.name << ": " << rest;
            EXPECT_NE(rest.find(c.cause), std::string::npos) << c.name << ": " << rest;
            // One line break in all: the cause is a single line and nothing is printed after it.
            EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), 1) << c.name << ": " << rest;
        } else {
            EXPECT_EQ(rest, "") << c.name;
        }
    }
}

class WindowsHost : public VirtualHost {
public:
    using VirtualHost::VirtualHost;
    // Any run on this host finds Windows present, whatever the test machine is.
    int detect_windows() override { return 4; }
};

TEST(StartUp, RefusesWindowsBeforeTheScreenChanges) {
    const TracedShow r = run_traced_show<WindowsHost>("windows", show_sequence());
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.console.find("Vous utilisez W.....s (vade retro Satanas!), mon fils.\n"
                             "Dieu pardonne. Mais faut pas pousser. Allez dire quelques Chapelets\n"
                             "pour alleger votre âme.\n\n"
                             "Ce programme ne fonctionnera qu'avec un être pur. Quittez Windows!\n"),
              std::string::npos)
        << r.console;
    EXPECT_EQ(events(r.trace).find("mode13h"), std::string::npos);
}

TEST(Show, RunsWholeOnTheVirtualClockAndExits0) {
    const TracedShow r = run_traced_show("whole-show", show_sequence());
    EXPECT_EQ(r.code, 0);
    const std::string e = events(r.trace);
    // 22 is the length of the searched text, three times 5 for the frees and 7 for the exit, so
    // the match must be the very end of the trace. A missing text gives npos, which fails as well.
    EXPECT_EQ(e.rfind("free\nfree\nfree\nexit 0\n"), e.size() - 22);
    // Every effect of the sequence began, in order.
    size_t at = 0;
    for (const EffectEntry& effect : show_sequence()) {
        // Each search starts where the last effect was found, so an effect out of order is missed.
        // The space after the name keeps it from matching a longer name. Once one is missing, at
        // stays npos and the later ones fail too.
        at = e.find(std::string("effect ") + effect.name + " ", at);
        EXPECT_NE(at, std::string::npos) << effect.name;
    }
}

TEST(Show, TwoVirtualRunsAreIdentical) {
    const auto run_with_frames = [](const std::string& name) {
        HostOptions o = test_options();
        // Each run has its own frames folder; in a shared one the second run would overwrite the
        // first's pictures.
        o.frames_dir = temp_dir(name + "-frames");
        o.frames_first = 1;
        o.frames_last = 400;
        const TracedShow r = run_traced_show(name, show_sequence(), o);
        std::vector<std::vector<uint8_t>> frames;
        // Steps of 57 from 1 land exactly on 400, giving eight frames: 1, 58, 115, 172, 229, 286,
        // 343 and 400.
        for (uint64_t k = 1; k <= 400; k += 57) {
            char file[32];
            std::snprintf(file, sizeof file, "/%06llu.png", static_cast<unsigned long long>(k));
            frames.push_back(read_bytes(o.frames_dir + file));
        }
        return std::make_pair(r.trace, frames);
    };
    const auto a = run_with_frames("same-a");
    const auto b = run_with_frames("same-b");
    EXPECT_EQ(a.first, b.first);
    EXPECT_EQ(a.second, b.second);
}

}  // namespace
