// A whole resource image of fuzzed bytes through the load-time check and then
// through every reader of every effect, whatever the check said: each reader
// must stay inside the image and its buffers on any bytes.
//
// Input: first byte odd: the input itself, repeated, is the whole image;
// even: the built tout.bin with patches (3-byte offset, 1-byte length, bytes).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "core/memory_plan.h"
#include "driver/resource.h"
#include "driver/screen.h"
#include "driver/startup.h"
#include "driver/state.h"
#include "effects/clouds/cloud_field.h"
#include "effects/clouds/clouds.h"
#include "effects/greetings/greetings.h"
#include "host/virtual/virtual_host.h"

namespace {

struct Fixture {
    Fixture() : host(options()), demo(host) {
        demo.picture_buffer = host.allocate_block(PICTURE_BUFFER_BYTES).address;
        demo.texture_block = host.allocate_block(TEXTURE_BLOCK_BYTES).address;
        demo.texture_buffer = align_texture_buffer(demo.texture_block);
        demo.render_buffer = host.allocate_block(RENDER_BUFFER_BYTES).address;
        demo.work_arena = host.allocate_block(WORK_ARENA_BYTES).address;
        generate_cloud_field(demo);
        std::ifstream in(SELVA_LUMEN_BUILD_DIR "/tout.bin", std::ios::binary);
        built.assign(std::istreambuf_iterator<char>(in), {});
        if (built.size() < RESOURCE_IMAGE_MIN_SIZE) std::abort();  // the harness needs the built data
    }
    static HostOptions options() {
        HostOptions o;
        o.fast = true;
        return o;
    }
    VirtualHost host;
    Demo demo;
    std::vector<uint8_t> built;
    std::vector<uint8_t> image;
    CloudState clouds;
    std::vector<uint8_t> text_surface = std::vector<uint8_t>(TEXT_SURFACE_BYTES);
};

Fixture& fixture() {
    static Fixture* f = new Fixture;  // lives until exit, as the program's state does
    return *f;
}

// Each effect's readers of the resource image: one entry per effect.
struct Reader {
    const char* effect;
    void (*read)(Demo& demo, Fixture& f, uint32_t seed);
};

void read_title(Demo& demo, Fixture&, uint32_t) {
    decode_picture(demo, TITLE_PICTURE_1);
    decode_picture(demo, TITLE_PICTURE_2);
    decode_picture(demo, TITLE_PICTURE_3);
}

void read_insect(Demo& demo, Fixture&, uint32_t) { decode_picture(demo, INSECT_BACKGROUND); }

void read_clouds(Demo& demo, Fixture& f, uint32_t seed) {
    CloudState& s = f.clouds;
    set_palette(demo, 0, 256, demo.resource_image + CLOUD_PALETTE.offset);
    s.sprite_images = make_sprite_image_table(demo.resource_image);
    // One record of the paths, chosen by the input (the last, 500, included),
    // drawn as its frame; then the sprite of every layer at that place.
    const uint32_t r = seed % (CAMERA_PATH_END / CAMERA_RECORD_BYTES + 1);
    s.camera_path_position = r * CAMERA_RECORD_BYTES;
    s.sprite_path_position = r * SPRITE_RECORD_BYTES;
    read_flight_records(demo, s);
    draw_cloud_frame(demo, s, static_cast<int32_t>(r + 1));
    for (int32_t layer = 0; layer < LAYER_COUNT; ++layer)
        draw_sprite(s.canvas, sprite_image_for_layer(s.sprite_images, layer), s.sprite_x, s.sprite_y);
}

// The ripples only displace and shade the decoded picture: its bytes index nothing.
void read_water(Demo& demo, Fixture&, uint32_t) { decode_picture(demo, WATER_PICTURE); }

// The bobs read nothing of the image: their palette and objects are built in.
void read_dissolve(Demo& demo, Fixture&, uint32_t) {
    set_palette(demo, 0, 256, texture_palette(demo, DISSOLVE_TEXTURE_1));
    load_texture(demo, DISSOLVE_TEXTURE_1);
    load_texture(demo, DISSOLVE_TEXTURE_2);
    load_texture(demo, DISSOLVE_TEXTURE_3);
}

void read_greetings(Demo& demo, Fixture& f, uint32_t seed) {
    decode_picture(demo, GREETINGS_BACKGROUND);
    set_palette(demo, 0, 256, texture_palette(demo, GREETINGS_TEXTURE));
    std::fill(f.text_surface.begin(), f.text_surface.end(), uint8_t{0});
    render_greetings_text(GREETINGS_TEXT, demo.resource_image + GREETINGS_FONT.offset, f.text_surface.data());
    const uint32_t window = seed % (TEXT_LAST_WINDOW_ROW + 1);
    merge_text_into_texture(f.text_surface.data() + window * TEXT_SURFACE_WIDTH,
                            texture_texels(demo, GREETINGS_TEXTURE), demo.texture_buffer);
}

constexpr Reader READERS[] = {
    {"title", read_title},
    {"insect", read_insect},
    {"clouds", read_clouds},
    {"water", read_water},
    {"dissolve", read_dissolve},
    {"greetings", read_greetings},
};

uint32_t input_seed(const uint8_t* data, size_t size) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
    return h;
}

void make_image(const uint8_t* data, size_t size, Fixture& f) {
    if (size > 0 && (data[0] & 1)) {
        f.image.resize(RESOURCE_IMAGE_MIN_SIZE + (size > 1 ? data[1] % 64 : 0));
        for (size_t at = 0; at < f.image.size(); at += size)
            std::memcpy(f.image.data() + at, data, std::min(size, f.image.size() - at));
        return;
    }
    f.image = f.built;
    for (size_t i = 1; i + 4 <= size;) {
        const uint32_t at = (data[i] | data[i + 1] << 8 | uint32_t{data[i + 2]} << 16) % f.image.size();
        const size_t n = std::min<size_t>({data[i + 3], size - i - 4, f.image.size() - at});
        std::memcpy(f.image.data() + at, data + i + 4, n);
        i += 4 + n;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fixture& f = fixture();
    make_image(data, size, f);
    // The image lives in a block of the allocation stack, as tout.bin does,
    // so a read past its end is caught.
    const AllocResult block = f.host.allocate_block(static_cast<uint32_t>(f.image.size()));
    if (!block.ok) std::abort();
    std::memcpy(block.address, f.image.data(), f.image.size());
    Demo& demo = f.demo;
    demo.resource_image = block.address;
    demo.resource_size = static_cast<uint32_t>(f.image.size());
    (void)resource_image_is_intact(demo.resource_image, demo.resource_size);
    const uint32_t seed = input_seed(data, size);
    for (const Reader& r : READERS) r.read(demo, f, seed);
    f.host.free_last_block();
    return 0;
}
