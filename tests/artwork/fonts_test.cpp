// The lettering's fonts, found through fontconfig by family and style.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "artwork/fonts.h"
#include "artwork/title/title_art.h"

namespace {

TEST(Fonts, AreFoundByFamilyAndStyleOrNameTheirPackage) {
    for (const FontSpec& font : {title_art::BOLD_SERIF, title_art::ITALIC_SERIF, title_art::ROMAN_SERIF}) {
        const std::string file = find_font(font);
        EXPECT_NE(file.find(".otf"), std::string::npos) << file;
    }
    try {
        find_font({"No Such Family", "Bold", "CFF", "fonts-nosuch"});
        FAIL() << "a missing font was found";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("apt-get install fonts-nosuch"), std::string::npos) << e.what();
    }
    // A style the family lacks is missing too, not answered with another face.
    EXPECT_THROW(find_font({"P052", "Black", "CFF", "fonts-urw-base35"}), std::runtime_error);
}

}  // namespace
