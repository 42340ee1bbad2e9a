// make_icon TOUT_BIN OUTDIR NAME: the program's icon, OUTDIR/NAME-SIZE.png,
// and the same pictures in OUTDIR/NAME.ico for the Windows build.
// 256 × 256: a square of the first title picture as the show displays it (a
// CRT's pixels, 6/5 as tall as wide), the palm and the temple against the
// dusk, averaged down. 48 × 48: the same scene drawn again for that size
// (host/icon.h, which the window shows too), since the averaged picture turns
// to mud there.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "driver/resource.h"
#include "effects/title/title_palettes.h"
#include "host/host.h"
#include "host/icon.h"
#include "host/png.h"

namespace {

// The square's screen columns and rows, below the lettering: 156 × 130 pixels
// shown 5:6 are square.
constexpr int LEFT = 0, TOP = 70, COLUMNS = 156, ROWS = 130;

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

// Area average of the square onto size × size (each output pixel the mean of
// the screen area it covers).
std::vector<uint8_t> downscale(const std::vector<double>& rgb, int size) {
    std::vector<uint8_t> out(static_cast<size_t>(size) * static_cast<size_t>(size) * 3);
    for (int oy = 0; oy < size; ++oy) {
        const double y0 = static_cast<double>(oy) * ROWS / size, y1 = static_cast<double>(oy + 1) * ROWS / size;
        for (int ox = 0; ox < size; ++ox) {
            const double x0 = static_cast<double>(ox) * COLUMNS / size;
            const double x1 = static_cast<double>(ox + 1) * COLUMNS / size;
            double sum[3] = {}, weight = 0;
            for (int y = static_cast<int>(y0); y < ROWS && y < y1; ++y) {
                const double wy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
                for (int x = static_cast<int>(x0); x < COLUMNS && x < x1; ++x) {
                    const double w = wy * (std::min<double>(x + 1, x1) - std::max<double>(x, x0));
                    for (int c = 0; c < 3; ++c) sum[c] += w * rgb[(static_cast<size_t>(y) * COLUMNS + x) * 3 + c];
                    weight += w;
                }
            }
            for (int c = 0; c < 3; ++c)
                out[(static_cast<size_t>(oy) * size + ox) * 3 + c] = static_cast<uint8_t>(sum[c] / weight + 0.5);
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: make_icon TOUT_BIN OUTDIR NAME\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), {});
    if (image.size() < TITLE_PICTURE_1.offset + TITLE_PICTURE_1.room) {
        std::cerr << "make_icon: " << argv[1] << " is too short\n";
        return 1;
    }
    std::vector<uint8_t> screen(SCREEN_BYTES);
    const uint8_t* picture = image.data() + TITLE_PICTURE_1.offset;
    decode_picture(picture, picture + TITLE_PICTURE_1.room, screen.data());

    std::vector<double> square(static_cast<size_t>(COLUMNS) * ROWS * 3);
    for (int y = 0; y < ROWS; ++y)
        for (int x = 0; x < COLUMNS; ++x)
            for (int c = 0; c < 3; ++c)
                square[(static_cast<size_t>(y) * COLUMNS + x) * 3 + c] = Host::dac_to_8bit(
                    TITLE_PALETTE_1[screen[static_cast<size_t>(TOP + y) * SCREEN_WIDTH + LEFT + x] * 3u + c]);
    std::vector<std::pair<int, std::string>> pngs;
    for (const int size : {256, 48}) {
        const std::string path = std::string(argv[2]) + "/" + argv[3] + "-" + std::to_string(size) + ".png";
        pngs.emplace_back(size, path);
        const std::vector<uint8_t> rgb = size >= 128 ? downscale(square, size) : draw_small_icon(size);
        if (!write_rgb_png(path, rgb.data(), size, size)) {
            std::cerr << "make_icon: cannot write " << path << "\n";
            return 1;
        }
    }
    const std::string ico = std::string(argv[2]) + "/" + argv[3] + ".ico";
    if (!write_ico(ico, pngs)) {
        std::cerr << "make_icon: cannot write " << ico << "\n";
        return 1;
    }
    return 0;
}
