// Independent players read jungle.mod as we do: four channels, 43 orders, a
// song of a little over three minutes. Skipped where they are not installed.
// libstdc++ 12's <regex> trips a false -Wmaybe-uninitialized when optimised.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "tests/support.h"

namespace {

bool installed(const std::string& tool) { return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
    return out;
}

// Seconds of a "[h:]mm:ss[.fff]" or "MminSSs" duration; -1 when absent.
double duration_seconds(const std::string& text, const std::regex& pattern) {
    std::smatch m;
    if (!std::regex_search(text, m, pattern)) return -1.0;
    return std::stod(m[1].str()) * 60.0 + std::stod(m[2].str());
}

const std::string MODULE = std::string(SELVA_LUMEN_BUILD_DIR) + "/jungle.mod";
// Orders 0-42 from the cue sheet's arithmetic: 2,051 rows of 92.6 ms and the
// clouds' 97 row lengths (96 rows, one held twice) of 99.3 ms.
constexpr double SONG_SECONDS = 199.5;

TEST(JunglePlayers, OpenMptReadsFourChannelsAndTheSongLength) {
    if (!installed("openmpt123")) GTEST_SKIP() << "openmpt123 not installed";
    const std::string info = run("openmpt123 --info '" + MODULE + "' 2>&1");
    EXPECT_TRUE(std::regex_search(info, std::regex(R"(Channels\.*:\s*4\b)"))) << info;
    EXPECT_TRUE(std::regex_search(info, std::regex(R"(Orders\.*:\s*43\b)"))) << info;
    EXPECT_NEAR(duration_seconds(info, std::regex(R"(Duration\.*:\s*(\d+):(\d+(\.\d+)?))")), SONG_SECONDS, 1.0) << info;
}

TEST(JunglePlayers, XmpReadsFourChannelsAndTheSongLength) {
    if (!installed("xmp")) GTEST_SKIP() << "xmp not installed";
    const std::string info = run("xmp --load-only '" + MODULE + "' 2>&1");
    EXPECT_TRUE(std::regex_search(info, std::regex(R"(Channels\s*:\s*4\b)"))) << info;
    EXPECT_TRUE(std::regex_search(info, std::regex(R"(Module length\s*:\s*43\b)"))) << info;
    EXPECT_NEAR(duration_seconds(info, std::regex(R"(Duration\s*:\s*(\d+)min(\d+)s)")), SONG_SECONDS, 1.5) << info;
}

}  // namespace
