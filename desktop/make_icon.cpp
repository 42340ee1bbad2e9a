// make_icon [--no-ico] OUTDIR NAME SIZE...: the program's icon at each size,
// as OUTDIR/NAME-SIZE.png with its transparency (host/icon.h, which the
// window shows too), and those up to 256 in OUTDIR/NAME.ico for the Windows
// build (unless --no-ico).
// A size given as maskable-SIZE is the web page's maskable icon,
// OUTDIR/NAME-maskable-SIZE.png: the leaf inside the safe zone's circle on
// an opaque dark square, which a home screen cuts to its own shape.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "host/icon.h"
#include "host/png.h"

namespace {

void put_le(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// An icon file whose images are the PNG files given (as Windows reads them
// since Vista), each with its side in pixels.
bool write_ico(const std::string& path, const std::vector<std::pair<int, std::string>>& pngs) {
    std::vector<std::vector<uint8_t>> images;
    for (const auto& [size, png] : pngs) {
        std::ifstream in(png, std::ios::binary);
        images.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (images.back().empty()) return false;
    }
    std::vector<uint8_t> out;
    put_le(out, 0, 2);
    put_le(out, 1, 2);  // an icon
    put_le(out, static_cast<uint32_t>(images.size()), 2);
    auto offset = static_cast<uint32_t>(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const int side = pngs[i].first;
        put_le(out, side >= 256 ? 0 : static_cast<uint32_t>(side), 1);  // 0 stands for 256
        put_le(out, side >= 256 ? 0 : static_cast<uint32_t>(side), 1);
        put_le(out, 0, 2);   // no palette
        put_le(out, 1, 2);   // planes
        put_le(out, 32, 2);  // bits per pixel
        put_le(out, static_cast<uint32_t>(images[i].size()), 4);
        put_le(out, offset, 4);
        offset += static_cast<uint32_t>(images[i].size());
    }
    for (const std::vector<uint8_t>& image : images) out.insert(out.end(), image.begin(), image.end());
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file);
}

// The safe zone of a maskable icon is the circle of 40 % of the side about
// its middle: the leaf's square, its corners transparent, fits at 56 %.
constexpr int MASKABLE_LEAF_PERCENT = 56;
constexpr uint8_t MASKABLE_BACKGROUND[3] = {0x0f, 0x1a, 0x12};  // the page's theme colour

std::vector<uint8_t> draw_maskable_icon(int size) {
    const int leaf_side = size * MASKABLE_LEAF_PERCENT / 100;
    const std::vector<uint8_t> leaf = draw_icon(leaf_side);
    std::vector<uint8_t> out(static_cast<size_t>(size) * size * 4);
    const int at = (size - leaf_side) / 2;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            uint8_t* o = &out[(static_cast<size_t>(y) * size + x) * 4];
            const bool inside = x >= at && y >= at && x < at + leaf_side && y < at + leaf_side;
            const uint8_t* l = inside ? &leaf[(static_cast<size_t>(y - at) * leaf_side + (x - at)) * 4] : nullptr;
            const int alpha = l ? l[3] : 0;
            for (int c = 0; c < 3; ++c)
                o[c] = static_cast<uint8_t>((MASKABLE_BACKGROUND[c] * (255 - alpha) + (l ? l[c] : 0) * alpha + 127) / 255);
            o[3] = 255;
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const bool ico_too = !(argc > 1 && std::string(argv[1]) == "--no-ico");
    if (!ico_too) --argc, ++argv;
    if (argc < 4) {
        std::cerr << "usage: make_icon [--no-ico] OUTDIR NAME SIZE...\n";
        return 2;
    }
    std::vector<std::pair<int, std::string>> pngs;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::string maskable = "maskable-";
        const bool masked = arg.rfind(maskable, 0) == 0;
        const int size = std::atoi(arg.c_str() + (masked ? maskable.size() : 0));
        if (size < 1 || size > 1024) {
            std::cerr << "make_icon: " << arg << " is not a size from 1 to 1024\n";
            return 2;
        }
        const std::string path = std::string(argv[1]) + "/" + argv[2] + "-" + (masked ? maskable : "") +
                                 std::to_string(size) + ".png";
        if (!write_rgba_png(path, (masked ? draw_maskable_icon(size) : draw_icon(size)).data(), size, size)) {
            std::cerr << "make_icon: cannot write " << path << "\n";
            return 1;
        }
        // An icon file holds sides up to 256.
        if (!masked && size <= 256) pngs.emplace_back(size, path);
    }
    const std::string ico = std::string(argv[1]) + "/" + argv[2] + ".ico";
    if (ico_too && !write_ico(ico, pngs)) {
        std::cerr << "make_icon: cannot write " << ico << "\n";
        return 1;
    }
    return 0;
}
