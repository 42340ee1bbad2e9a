#include "artwork/fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

std::string find_font(const FontSpec& font) {
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) throw std::runtime_error("fontconfig does not start");
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(font.family));
    FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(font.style));
    FcPatternAddString(pattern, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>(font.format));
    // Condensed faces also answer to "DejaVu Sans" "Bold".
    FcPatternAddInteger(pattern, FC_WIDTH, FC_WIDTH_NORMAL);
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    // A list, not a match: a match always answers, with a fallback face.
    FcFontSet* found = FcFontList(config, pattern, objects);
    std::vector<std::string> files;
    for (int i = 0; found && i < found->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(found->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
            files.emplace_back(reinterpret_cast<const char*>(file));
    }
    if (found) FcFontSetDestroy(found);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    if (files.empty())
        throw std::runtime_error(std::string("fontconfig finds no font \"") + font.family + "\" in style \"" +
                                 font.style + "\" (" + font.format + "): install it with apt-get install " +
                                 font.package);
    // The same face twice (another folder, a copy): always the same one.
    return *std::min_element(files.begin(), files.end());
}
