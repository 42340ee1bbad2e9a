// make_icon OUTDIR NAME SIZE...: the program's icon at each size, as
// OUTDIR/NAME-SIZE.png with its transparency (host/icon.h, which the window
// shows too), and all of them in OUTDIR/NAME.ico for the Windows build.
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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: make_icon OUTDIR NAME SIZE...\n";
        return 2;
    }
    std::vector<std::pair<int, std::string>> pngs;
    for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 1 || size > 256) {
            std::cerr << "make_icon: " << argv[i] << " is not a size from 1 to 256\n";
            return 2;
        }
        const std::string path = std::string(argv[1]) + "/" + argv[2] + "-" + std::to_string(size) + ".png";
        if (!write_rgba_png(path, draw_icon(size).data(), size, size)) {
            std::cerr << "make_icon: cannot write " << path << "\n";
            return 1;
        }
        pngs.emplace_back(size, path);
    }
    const std::string ico = std::string(argv[1]) + "/" + argv[2] + ".ico";
    if (!write_ico(ico, pngs)) {
        std::cerr << "make_icon: cannot write " << ico << "\n";
        return 1;
    }
    return 0;
}
