// The icon at every installed size: one shape, transparent around it, with
// the contrast that keeps it legible small.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host/icon.h"

namespace {

TEST(Icon, IsOneOpaqueShapeOnNothingAtEverySize) {
    for (const int size : {16, 24, 32, 48, 256}) {
        SCOPED_TRACE(size);
        const std::vector<uint8_t> rgba = draw_icon(size);
        ASSERT_EQ(rgba.size(), static_cast<size_t>(size * size * 4));
        auto alpha = [&](int x, int y) { return rgba[(static_cast<size_t>(y) * size + x) * 4 + 3]; };
        // Nothing at the edges of the square.
        for (int i = 0; i < size; ++i)
            for (const auto& [x, y] : {std::pair{i, 0}, std::pair{i, size - 1}, std::pair{0, i}, std::pair{size - 1, i}})
                ASSERT_EQ(alpha(x, y), 0) << x << "," << y;

        // The solid pixels are one piece covering a good part
        // of the square, and nothing stands apart from it (8-connected: the
        // shape lies on the diagonal).
        std::vector<char> seen(static_cast<size_t>(size) * size, 0);
        int solid = 0, first = -1;
        for (int i = 0; i < size * size; ++i)
            if (rgba[static_cast<size_t>(i) * 4 + 3] >= 128 && ++solid == 1) first = i;
        ASSERT_GE(first, 0);
        std::vector<int> stack{first};
        int reached = 0;
        seen[first] = 1;
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            ++reached;
            const int x = i % size, y = i / size;
            for (int ny = y - 1; ny <= y + 1; ++ny)
                for (int nx = x - 1; nx <= x + 1; ++nx) {
                    if (nx < 0 || ny < 0 || nx >= size || ny >= size) continue;
                    const int n = ny * size + nx;
                    if (!seen[n] && alpha(nx, ny) >= 128) seen[n] = 1, stack.push_back(n);
                }
        }
        EXPECT_EQ(reached, solid);
        EXPECT_GT(solid, size * size / 5);
        EXPECT_LT(solid, size * size * 3 / 5);

        // Dark edges and bright veins on the shape: legible on light and dark.
        int darkest = 255 * 3, brightest = 0;
        for (size_t i = 0; i < rgba.size(); i += 4) {
            if (rgba[i + 3] < 255) continue;
            const int sum = rgba[i] + rgba[i + 1] + rgba[i + 2];
            darkest = std::min(darkest, sum);
            brightest = std::max(brightest, sum);
        }
        EXPECT_LT(darkest, 3 * 48);
        EXPECT_GT(brightest, 3 * 180);
    }
}

}  // namespace
