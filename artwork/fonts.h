// The fonts the lettering is drawn with, found through fontconfig by family,
// style and format rather than by path, so that any layout of the font
// packages works; a missing font names the Debian package that brings it.
#pragma once

#include <string>

struct FontSpec {
    const char* family;   // fontconfig family, e.g. "P052"
    const char* style;    // e.g. "Bold"
    const char* format;   // fontconfig's fontformat: "CFF", "TrueType"
    const char* package;  // the Debian package that ships it
};

// The font file of `font`; throws std::runtime_error naming the package to
// install when fontconfig knows no such face.
std::string find_font(const FontSpec& font);
