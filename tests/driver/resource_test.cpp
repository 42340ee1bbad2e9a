#include "driver/resource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "artwork/entries.h"
#include "driver/startup.h"
#include "tests/support.h"

namespace {

std::vector<uint8_t> with_header(std::vector<uint8_t> body) {
    body.insert(body.begin(), PCX_HEADER_BYTES, 0xAA);
    return body;
}

std::vector<uint8_t> decode(const std::vector<uint8_t>& source) {
    std::vector<uint8_t> out(SCREEN_BYTES + 16, 0xEE);
    decode_picture(source.data(), source.data() + source.size(), out.data());
    return out;
}

TEST(DecodePicture, RunsLiteralsAndEmptyRuns) {
    std::vector<uint8_t> body = {0xC3, 0x05, 0xC0, 0x07, 0xBF, 0xC1, 0xC8};
    // Fill the rest with runs of 63 zeros so the picture is complete.
    for (int n = SCREEN_BYTES - 5; n > 0; n -= 63) {
        body.push_back(static_cast<uint8_t>(0xC0 + std::min(n, 63)));
        body.push_back(0);
    }
    const std::vector<uint8_t> out = decode(with_header(body));
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 6), (std::vector<uint8_t>{5, 5, 5, 0xBF, 0xC8, 0}));
}

TEST(DecodePicture, StopsAtPixel64000WithoutReadingOnOrWritingPast) {
    // 1015 runs of 63 then a run of 63 that would carry 55 pixels past the end.
    std::vector<uint8_t> body;
    for (int i = 0; i < 1015; ++i) body.insert(body.end(), {0xFF, 9});
    body.insert(body.end(), {0xFF, 4});
    const std::vector<uint8_t> out = decode(with_header(body));
    EXPECT_EQ(out[SCREEN_BYTES - 1], 4);
    EXPECT_EQ(out[SCREEN_BYTES], 0xEE);  // nothing written past the picture
}

TEST(DecodePicture, ASourceCutShortLeavesTheRestBlack) {
    const std::vector<uint8_t> source = with_header({0xC2, 6, 7, 0xC5});  // the last run has no value byte
    const std::vector<uint8_t> out = decode(source);
    EXPECT_EQ(out[0], 6);
    EXPECT_EQ(out[1], 6);
    EXPECT_EQ(out[2], 7);
    EXPECT_TRUE(std::all_of(out.begin() + 3, out.begin() + SCREEN_BYTES, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(out[SCREEN_BYTES], 0xEE);
    // A source shorter than its header decodes to black.
    const std::vector<uint8_t> tiny = decode(std::vector<uint8_t>(10, 0x33));
    EXPECT_TRUE(std::all_of(tiny.begin(), tiny.begin() + SCREEN_BYTES, [](uint8_t b) { return b == 0; }));
}

TEST(TextureBuffer, AlignedInsideItsBlockWhateverTheBlockAddress) {
    alignas(65536) static uint8_t arena[3 * 65536];
    for (const size_t offset : {size_t{0}, size_t{1}, size_t{4096}, size_t{65535}, size_t{65536}}) {
        uint8_t* block = arena + offset;
        uint8_t* texture = align_texture_buffer(block);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(texture) % 65536, 0u) << offset;
        EXPECT_GE(texture, block);
        EXPECT_LE(texture + 65536, block + TEXTURE_BLOCK_BYTES) << offset;
    }
    EXPECT_EQ(align_texture_buffer(arena), arena);  // a block on the boundary keeps its start
}

TEST(ResourceImage, EveryEntryFitsItsRoomAndPicturesArePcx) {
    const std::vector<uint8_t> image = build_resource_image();
    EXPECT_GE(image.size(), RESOURCE_IMAGE_MIN_SIZE);
    for (const ArtworkEntry& e : artwork_entries()) {
        const std::vector<uint8_t> bytes = e.write();
        EXPECT_LE(bytes.size(), e.where.room) << e.name;
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), image.begin() + e.where.offset)) << e.name;
    }
    for (const ResourceEntry& p : PICTURE_ENTRIES) {
        const uint8_t* pcx = image.data() + p.offset;
        EXPECT_EQ(pcx[0], 0x0A);
        EXPECT_EQ(pcx[3], 8);
        EXPECT_EQ(pcx[65], 1);
        EXPECT_EQ(pcx[66] | pcx[67] << 8, 320);
        // The decoder's stream ends inside the room, then 0x0C and the palette.
        const uint8_t* p_end = pcx + p.room;
        const uint8_t* q = pcx + PCX_HEADER_BYTES;
        uint32_t count = 0;
        while (count < SCREEN_BYTES && q < p_end) {
            if (*q >= 0xC0) {
                count += *q - 0xC0u;
                q += 2;
            } else {
                ++count;
                ++q;
            }
        }
        EXPECT_EQ(count, static_cast<uint32_t>(SCREEN_BYTES)) << p.offset;
        EXPECT_LE(q + 769, p_end) << p.offset;
        EXPECT_EQ(*q, 0x0C) << p.offset;
    }
}

TEST(ResourceImage, PicturesOpenInAnImageTool) {
    if (std::system("command -v identify >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick not installed";
    const std::string dir = temp_dir("pcx");
    const std::vector<uint8_t> image = read_bytes(std::string(DEMO_BUILD_DIR) + "/tout.bin");
    ASSERT_GE(image.size(), RESOURCE_IMAGE_MIN_SIZE);
    for (const ResourceEntry& p : PICTURE_ENTRIES) {
        const std::string path = dir + "/" + std::to_string(p.offset) + ".pcx";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data() + p.offset), p.room);
        const std::string cmd = "identify -format '%w %h' " + path + " > " + path + ".txt 2>/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << p.offset;
        EXPECT_EQ(read_text(path + ".txt"), "320 200") << p.offset;
    }
}

}  // namespace
