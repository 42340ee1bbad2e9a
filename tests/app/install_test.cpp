// cmake --install into a fresh prefix, then the installed program as a user
// runs it: from another folder, with its data, icon, desktop entry and manual.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>

#include "host/platform.h"
#include "tools/recorder.h"
#include "tests/support.h"

namespace fs = std::filesystem;

namespace {

TEST(Install, PutsTheProgramItsDataIconDesktopEntryAndManualUnderThePrefix) {
    // A space in the prefix: the desktop entry must quote the program's path.
    const std::string prefix = temp_dir("install") + "/a prefix";
    std::string out;
    ASSERT_TRUE(run_program({"cmake", "--install", SELVA_LUMEN_BUILD_DIR, "--prefix", prefix}, &out)) << out;

    for (const char* file : {"bin/selva-lumen", "share/selva-lumen/tout.bin", "share/selva-lumen/jungle.mod",
                             "share/applications/selva-lumen.desktop", "share/man/man6/selva-lumen.6.gz",
                             "share/metainfo/org.example.selvalumen.metainfo.xml", "share/doc/selva-lumen/copyright",
                             "share/doc/selva-lumen/changelog.gz"})
        EXPECT_TRUE(fs::is_regular_file(prefix + "/" + file)) << file;

    // The icon at every size, with its transparency (tests/host/icon_test.cpp
    // looks at the picture).
    for (const int size : {16, 24, 32, 48, 256}) {
        SCOPED_TRACE(size);
        const std::string icon =
            prefix + "/share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/selva-lumen.png";
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, icon.c_str()));
        EXPECT_NE(image.format & PNG_FORMAT_FLAG_ALPHA, 0u);
        image.format = PNG_FORMAT_RGBA;
        std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr));
        EXPECT_EQ(image.width, static_cast<unsigned>(size));
        EXPECT_EQ(image.height, static_cast<unsigned>(size));
        EXPECT_EQ(rgba[3], 0) << "the corner is not transparent";
        EXPECT_EQ(rgba[(static_cast<size_t>(size / 2) * size + size / 2) * 4 + 3], 255) << "the middle is not opaque";
    }

    const std::string entry = read_text(prefix + "/share/applications/selva-lumen.desktop");
    EXPECT_NE(entry.find("\nExec=\"" + prefix + "/bin/selva-lumen\"\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nIcon=selva-lumen\n"), std::string::npos) << entry;
    if (!find_program("desktop-file-validate").empty()) {
        std::string said;
        EXPECT_TRUE(run_program({"desktop-file-validate", prefix + "/share/applications/selva-lumen.desktop"}, &said))
            << said;
        EXPECT_EQ(said, "");
    }

    // The installed program finds its data from any folder.
    const std::string elsewhere = temp_dir("install-elsewhere");
    const fs::path old = fs::current_path();
    fs::current_path(elsewhere);
    std::string console;
    const bool ran = run_program({prefix + "/bin/selva-lumen", "--fast", "--segment", "clouds"}, &console);
    fs::current_path(old);
    EXPECT_TRUE(ran) << console;
    EXPECT_EQ(console.find("File Not Found"), std::string::npos) << console;
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

// As a new user does it: scripts/play in a fresh copy of the sources, then
// cmake --install of the tree it built (the README's order), nothing between.
TEST(Install, WorksRightAfterScriptsPlayInAFreshClone) {
    const std::string source = SELVA_LUMEN_SOURCE_DIR;
    std::string said;
    if (find_program("git").empty() || !run_program({"git", "-C", source, "rev-parse", "--git-dir"}, &said))
        GTEST_SKIP() << "the sources are not a git checkout";
    // The files git knows of, as they stand (what a clone of them would hold).
    const std::string dir = temp_dir("install-after-play");
    const std::string clone = dir + "/clone";
    fs::create_directories(clone);
    ASSERT_TRUE(run_program({"sh", "-c",
                             "cd \"$0\" && git ls-files -z --cached --others --exclude-standard | "
                             "tar -cf - --null -T - --ignore-failed-read 2>/dev/null | tar -xf - -C \"$1\"",
                             source, clone},
                            &said))
        << said;
    ASSERT_FALSE(fs::exists(clone + "/build"));
    // --version: the build, then the program at once, whatever the display.
    std::string played;
    ASSERT_TRUE(run_program({"env", "JOBS=2", clone + "/scripts/play", "--version"}, &played)) << played;
    const std::string prefix = dir + "/prefix";
    std::string out;
    ASSERT_TRUE(run_program({"cmake", "--install", clone + "/build", "--prefix", prefix}, &out)) << out;
    for (const char* file : {"bin/selva-lumen", "share/selva-lumen/tout.bin", "share/icons/hicolor/16x16/apps/selva-lumen.png",
                             "share/icons/hicolor/256x256/apps/selva-lumen.png", "share/man/man6/selva-lumen.6.gz",
                             "share/applications/selva-lumen.desktop"})
        EXPECT_TRUE(fs::is_regular_file(prefix + "/" + file)) << file;
    // Only what the play needed and the install takes was built: no tests.
    EXPECT_FALSE(fs::exists(clone + "/build/tests/selva_lumen_tests"));
    std::string version;
    EXPECT_TRUE(run_program({prefix + "/bin/selva-lumen", "--version"}, &version)) << version;
    EXPECT_EQ(version, played.substr(played.size() - std::min(played.size(), version.size())));
}

}  // namespace
