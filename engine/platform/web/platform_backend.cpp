// The browser: frames come from requestAnimationFrame, and the page says what its pointer is.
#include "engine/platform/frame_loop.h"
#include "engine/platform/platform_backend.h"

#include <emscripten.h>

#include <utility>

namespace engine {

// clang-format off
EM_JS(int, skyrend_primary_pointer_is_touch, (), {
    return typeof matchMedia === "function" && matchMedia("(pointer: coarse)").matches ? 1 : 0;
});
// clang-format on

bool primary_pointer_is_touch() { return skyrend_primary_pointer_is_touch() != 0; }

int usable_cpu_count() { return 1; }  // the game's page runs on one thread

namespace {

std::function<bool()> g_frame;

void run_one_frame() {
    if (!g_frame()) {
        emscripten_cancel_main_loop();
        g_frame = nullptr;
    }
}

}  // namespace

void run_frame_loop(std::function<bool()> frame) {
    g_frame = std::move(frame);
    // 0 frames per second: at the display's own rate. Simulating an infinite loop leaves main()
    // here, so the page's event loop runs between frames.
    emscripten_set_main_loop(&run_one_frame, 0, 1);
}

}  // namespace engine
