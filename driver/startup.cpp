/*
 * Runs the whole program: start_up fills the Demo's buffers and starts the music, the show works
 * on that one Demo, and the final releases follow. The sequence form of run_demo wraps its loop as
 * a show for the other form. An early quit arrives as a ProgramExit exception, whose code becomes
 * the return value.
 */
#include "driver/startup.h"

#include <cstring>
#include <memory>

#include "core/audio.h"
#include "core/memory_plan.h"
#include "driver/cues.h"
#include "driver/resource.h"
#include "driver/screen.h"

namespace {

constexpr char MUSIC_FILE[] = "jungle.mod";
constexpr char RESOURCE_FILE[] = "tout.bin";

// Allocations the program cannot do without and has no message for.
uint8_t* allocate_or_quit(Demo& demo, uint32_t size) {
    const AllocResult block = demo.host.allocate_block(size);
    if (!block.ok) demo.host.quit_with_message(" Pas assez de memoire...\r\n$");
    return block.address;
}

void start_up(Demo& demo) {
    Host& host = demo.host;
    host.init_sound(0, 1);
    host.load_module(0xFF, MUSIC_SAMPLE_RATE, MUSIC_FILE);
    host.require_music_cues(MUSIC_LAST_CUE_ORDER, MUSIC_ROW_CUE);
    demo.picture_buffer = allocate_or_quit(demo, PICTURE_BUFFER_BYTES);
    std::memset(demo.picture_buffer, 0, PICTURE_BUFFER_BYTES);
    host.install_retrace_timer(1);
    host.install_keyboard_handler(1);
    demo.texture_block = allocate_or_quit(demo, TEXTURE_BLOCK_BYTES);
    demo.texture_buffer = align_texture_buffer(demo.texture_block);
    refuse_windows(demo);
    // Silenced before playback starts, so the music stays unheard until a later call raises the
    // volume.
    host.set_music_volume(0);
    host.start_music();
    demo.resource_image = host.load_file(RESOURCE_FILE, &demo.resource_size);
    // Checked before init_screen, so the message comes before mode 13h is set.
    if (!resource_image_is_intact(demo.resource_image, demo.resource_size))
        host.quit_with_message(RESOURCE_TOO_SHORT_MESSAGE);
    init_screen(demo);
    demo.work_arena = allocate_or_quit(demo, WORK_ARENA_BYTES);
}

}  // namespace

// Rounds up: a block at 0x12345 gives 0x20000, and one already on a multiple stays put. Up to
// 65,535 bytes are skipped, which the block's size must allow for.
uint8_t* align_texture_buffer(uint8_t* block) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(block);
    return block + (((a + 0xFFFF) & ~uintptr_t{0xFFFF}) - a);
}

void refuse_windows(Demo& demo) {
    if (demo.host.detect_windows() != 0) demo.host.quit_with_message(WINDOWS_MESSAGE);
}

int run_demo(Host& host, std::span<const EffectEntry> sequence) {
    return run_demo(host, [sequence](Demo& demo) {
        for (const EffectEntry& effect : sequence) {
            demo.host.trace_effect(effect.name);
            effect.run(demo);
        }
    });
}

int run_demo(Host& host, const std::function<void(Demo&)>& show) {
    try {
        // Made inside the try, so unwinding destroys the Demo before the exit code is returned.
        auto demo = std::make_unique<Demo>(host);
        start_up(*demo);
        show(*demo);
        host.free_last_block();  // RenderBuffer
        host.free_last_block();  // ResourceImage
        host.free_last_block();  // TextureBuffer's block
        host.exit_program(0);
    } catch (const ProgramExit& end) {
        return end.code;
    }
}
