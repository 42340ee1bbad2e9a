// cmake --install into a fresh prefix, then the installed program as a user
// runs it: from another folder, with its data, icon, desktop entry and manual.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <set>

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

    for (const int size : {256, 48}) {
        SCOPED_TRACE(size);
        const std::string icon =
            prefix + "/share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/selva-lumen.png";
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, icon.c_str()));
        image.format = PNG_FORMAT_RGB;
        std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
        EXPECT_EQ(image.width, static_cast<unsigned>(size));
        EXPECT_EQ(image.height, static_cast<unsigned>(size));
        // A picture, not a flat square: the dusk sky is brighter at the top
        // than the undergrowth at the bottom, with many colours between.
        std::set<uint32_t> colours;
        for (size_t i = 0; i < rgb.size(); i += 3) colours.insert(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
        EXPECT_GT(colours.size(), 200u);
        auto brightness = [&](size_t row) {
            unsigned sum = 0;
            for (size_t i = row * size * 3; i < (row + 1) * size * 3; ++i) sum += rgb[i];
            return sum;
        };
        EXPECT_GT(brightness(size / 8), 2 * brightness(size - 2));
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

}  // namespace
