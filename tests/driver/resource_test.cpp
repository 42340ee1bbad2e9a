/*
 * Exercises the run-length picture decoder on small hand-made sources, the 64 KiB alignment of the
 * texture buffer, and the checks that a resource image passes before use. The decoder cases wrap a
 * body in a dummy header and decode it into a buffer of marker bytes, so skipped pixels and
 * overruns both show. The image cases compare a freshly built image with its artwork entries, then
 * take tout.bin from the build, damage one copy per case and expect each copy to be refused.
 */
#include "driver/resource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "artwork/entries.h"
#include "driver/startup.h"
#include "tests/support.h"

namespace {

// The filler 0xAA is below 0xC0, so a decoder that failed to skip the header would show it as
// literal pixels at the start of the output.
std::vector<uint8_t> with_header(std::vector<uint8_t> body) {
    body.insert(body.begin(), PCX_HEADER_BYTES, 0xAA);
    return body;
}

// The 16 extra bytes behind the picture are a guard zone. Everything starts as 0xEE, which tells a
// pixel written as 0 from one never written.
std::vector<uint8_t> decode(const std::vector<uint8_t>& source) {
    std::vector<uint8_t> out(SCREEN_BYTES + 16, 0xEE);
    decode_picture(source.data(), source.data() + source.size(), out.data());
    return out;
}

// C3 05 gives three 5s, C0 07 is a run of none that still uses up its value byte, BF is the
// largest literal, and C1 C8 is how a pixel of 0xC0 or more must be stored. That makes 3 + 0 + 1 +
// 1 = 5 pixels, hence the 63,995 zeros that follow: 1015 runs of 63 and one of 50.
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
    // These runs make 1015 * 63 = 63,945 pixels, so the last run has room for 55 of its 63 and
    // must be clipped there.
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
    // The buffer held 0xEE before, so zeros here mean that the decoder itself blackens what the
    // source does not cover.
    EXPECT_TRUE(std::all_of(out.begin() + 3, out.begin() + SCREEN_BYTES, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(out[SCREEN_BYTES], 0xEE);
    // A source shorter than its header decodes to black.
    const std::vector<uint8_t> tiny = decode(std::vector<uint8_t>(10, 0x33));
    // Skipping the header would already land beyond these ten bytes, so none of the 0x33 may turn
    // up as a pixel.
    EXPECT_TRUE(std::all_of(tiny.begin(), tiny.begin() + SCREEN_BYTES, [](uint8_t b) { return b == 0; }));
}

TEST(TextureBuffer, AlignedInsideItsBlockWhateverTheBlockAddress) {
    // With the arena itself on a 64 KiB boundary, each offset below is the block's exact
    // misalignment. Offset 1 is the hardest: the next boundary is 65,535 bytes on, so the block
    // must hold at least 131,071 bytes.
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
        // Comparing against the entry's own bytes also catches entries that overlap, since a later
        // one would have overwritten part of an earlier one.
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
        // The count is not clipped, so the equality below also demands that the last run ends
        // exactly on pixel 64,000.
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
        // 769 is the marker byte plus 256 palette entries of three bytes.
        EXPECT_LE(q + 769, p_end) << p.offset;
        EXPECT_EQ(*q, 0x0C) << p.offset;
    }
}

TEST(ResourceImage, PicturesOpenInAnImageTool) {
    if (std::system("command -v identify >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick not installed";
    const std::string dir = temp_dir("pcx");
    const std::vector<uint8_t> image = read_bytes(std::string(SELVA_LUMEN_BUILD_DIR) + "/tout.bin");
    ASSERT_GE(image.size(), RESOURCE_IMAGE_MIN_SIZE);
    for (const ResourceEntry& p : PICTURE_ENTRIES) {
        const std::string path = dir + "/" + std::to_string(p.offset) + ".pcx";
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before identify opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data() + p.offset), p.room);
        const std::string cmd = "identify -format '%w %h' " + path + " > " + path + ".txt 2>/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << p.offset;
        EXPECT_EQ(read_text(path + ".txt"), "320 200") << p.offset;
    }
}

// One damage each to the built image; every one must be refused at load.
struct Damage {
    const char* name;
    // Edits the copy in place and may also resize it, which is why it takes the vector and not a
    // pointer.
    void (*apply)(std::vector<uint8_t>&);
};

// Stores the low byte first and drops anything above 16 bits; the caller must keep at + 1 inside
// the image.
void put16(std::vector<uint8_t>& image, uint32_t at, uint32_t v) {
    image[at] = static_cast<uint8_t>(v);
    image[at + 1] = static_cast<uint8_t>(v >> 8);
}

// PCX fields are addressed from the entry's offset. The field at +8 holds the last column, not the
// width, so 639 there means 640 pixels.
const Damage DAMAGES[] = {
    {"short by a byte", [](std::vector<uint8_t>& i) { i.resize(RESOURCE_IMAGE_MIN_SIZE - 1); }},
    {"random bytes", [](std::vector<uint8_t>& i) {
         // The fixed seed gives the same bytes on every run, and the size stays valid, so only the
         // contents can cause the refusal. The top byte is taken because the low bits of such a
         // generator repeat quickly.
         uint32_t x = 12345;
         for (uint8_t& b : i) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
     }},
    {"picture not PCX", [](std::vector<uint8_t>& i) { i[WATER_PICTURE.offset] = 0; }},
    {"picture 4 bits", [](std::vector<uint8_t>& i) { i[TITLE_PICTURE_2.offset + 3] = 4; }},
    {"picture 640 wide", [](std::vector<uint8_t>& i) { put16(i, INSECT_BACKGROUND.offset + 8, 639); }},
    {"picture two planes", [](std::vector<uint8_t>& i) { i[GREETINGS_BACKGROUND.offset + 65] = 2; }},
    {"picture body past its room", [](std::vector<uint8_t>& i) {
         // Empty runs up to the room's end: the 64,000 pixels never come.
         for (uint32_t a = TITLE_PICTURE_3.offset + PCX_HEADER_BYTES; a < TITLE_PICTURE_3.offset + TITLE_PICTURE_3.room;
              ++a)
             i[a] = 0xC0;
     }},
    {"sprite 65535 x 65535", [](std::vector<uint8_t>& i) {
         // 65535 * 65535 is 4,294,836,225, which overflows a signed 32-bit product; the check has
         // to refuse it all the same.
         put16(i, SPRITE_IMAGE_OFFSETS[4], 0xFFFF);
         put16(i, SPRITE_IMAGE_OFFSETS[4] + 2, 0xFFFF);
     }},
    {"sprite one byte past its room", [](std::vector<uint8_t>& i) {
         // At a width of 1 the height equals the number of pixel bytes, so the size can be set to
         // exactly one more than the room allows.
         const ResourceEntry e = sprite_image_entry(8);
         put16(i, e.offset, 1);
         put16(i, e.offset + 2, e.room - SPRITE_IMAGE_HEADER_BYTES + 1);
     }},
    {"sprite 0 wide", [](std::vector<uint8_t>& i) { put16(i, SPRITE_IMAGE_OFFSETS[0], 0); }},
};

TEST(ResourceImage, TheBuiltImageIsSoundAndEveryDamageIsRefused) {
    const std::vector<uint8_t> built = read_bytes(std::string(SELVA_LUMEN_BUILD_DIR) + "/tout.bin");
    // Without this the refusals below would prove nothing, as a check that refused every image
    // would pass them too.
    ASSERT_TRUE(resource_image_is_intact(built.data(), static_cast<uint32_t>(built.size())));
    for (const Damage& d : DAMAGES) {
        std::vector<uint8_t> image = built;
        d.apply(image);
        EXPECT_FALSE(resource_image_is_intact(image.data(), static_cast<uint32_t>(image.size()))) << d.name;
    }
    // A sprite that fills its room exactly is sound.
    std::vector<uint8_t> image = built;
    // The same sprite as in the damage table but one row shorter, so the limit is tested from both
    // sides.
    const ResourceEntry e = sprite_image_entry(8);
    put16(image, e.offset, 1);
    put16(image, e.offset + 2, e.room - SPRITE_IMAGE_HEADER_BYTES);
    EXPECT_TRUE(resource_image_is_intact(image.data(), static_cast<uint32_t>(image.size())));
}

TEST(DecodePicture, ReadsNothingPastTheEntrysRoom) {
    // The picture's body runs on past its room; the bytes behind it must not be read.
    TestDemo t;
    std::vector<uint8_t> image(RESOURCE_IMAGE_MIN_SIZE, 0);
    const ResourceEntry e = TITLE_PICTURE_3;
    // Every body byte is a literal, so each byte read gives one pixel and the pixel count tells
    // how far the decoder read. This relies on the room holding fewer than 64,000 body bytes;
    // otherwise the full picture would stop it first.
    for (uint32_t a = e.offset + PCX_HEADER_BYTES; a < e.offset + e.room; ++a) image[a] = 0x07;
    image[e.offset + e.room] = 0x09;  // the next entry's first byte
    t.demo.resource_image = image.data();
    t.demo.resource_size = static_cast<uint32_t>(image.size());
    decode_picture(t.demo, e);
    const uint32_t read = e.room - PCX_HEADER_BYTES;
    EXPECT_EQ(t.demo.picture_buffer[read - 1], 7);
    // A 9 here would mean that the next entry's first byte had been decoded.
    EXPECT_EQ(t.demo.picture_buffer[read], 0);
}

}  // namespace
