// The built data is exactly the show's: a newer font, FreeType or compiler
// that changes one pixel of the art or one sample of the music fails here,
// instead of silently changing the show. After a deliberate change to the
// art or the music, look at the pictures and listen, then record the new sum.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "artwork/fonts.h"
#include "artwork/title/title_art.h"

namespace {

std::string md5_of(const std::string& path) {
    std::string sum;
    if (std::FILE* p = popen(("md5sum '" + path + "'").c_str(), "r")) {
        char line[128] = {};
        if (std::fgets(line, sizeof line, p)) sum = std::string(line).substr(0, 32);
        pclose(p);
    }
    return sum;
}

TEST(BuiltData, HasTheRecordedSums) {
    struct Case {
        const char* file;
        const char* md5;
    };
    for (const Case& c : {Case{"tout.bin", "78e2007c723b00a5b4c98cdc156cddf1"},
                          Case{"jungle.mod", "ad6b71e4931bbdb92f650abc834938a1"}})
        EXPECT_EQ(md5_of(std::string(SELVA_LUMEN_BUILD_DIR) + "/" + c.file), c.md5)
            << c.file << " differs from the show's (fonts: " << find_font(title_art::BOLD_SERIF) << ")";
}

}  // namespace
