// make_icon OUTDIR NAME SIZE...: the program's icon at each size, as
// OUTDIR/NAME-SIZE.png with its transparency (host/icon.h, which the window
// shows too).
#include <cstdlib>
#include <iostream>
#include <string>

#include "host/icon.h"
#include "host/png.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: make_icon OUTDIR NAME SIZE...\n";
        return 2;
    }
    for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 1 || size > 1024) {
            std::cerr << "make_icon: " << argv[i] << " is not a size from 1 to 1024\n";
            return 2;
        }
        const std::string path = std::string(argv[1]) + "/" + argv[2] + "-" + std::to_string(size) + ".png";
        if (!write_rgba_png(path, draw_icon(size).data(), size, size)) {
            std::cerr << "make_icon: cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
