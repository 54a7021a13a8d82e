// The desktop: the game runs its own frame loop; touch devices are told apart by system name.
#include "engine/platform/frame_loop.h"
#include "engine/platform/platform.h"
#include "engine/platform/platform_backend.h"

#include <utility>

namespace engine {

bool primary_pointer_is_touch() { return false; }

bool take_page_gesture() { return false; }

void show_screen_keyboard(bool) {}

void set_leaving_needs_confirmation(bool) {}

void run_frame_loop(std::function<bool()> frame) {
    while (frame()) {
    }
}

}  // namespace engine
