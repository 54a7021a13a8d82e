// The desktop: the game runs its own frame loop; touch devices are told apart by system name.
#include "engine/platform/frame_loop.h"
#include "engine/platform/platform.h"
#include "engine/platform/platform_backend.h"

#include <algorithm>
#include <thread>
#include <utility>

#if defined(__linux__)
#include <sched.h>
#endif

namespace engine {

bool primary_pointer_is_touch() { return false; }

bool take_page_gesture() { return false; }

void show_screen_keyboard(bool) {}

void set_leaving_needs_confirmation(bool) {}

int usable_cpu_count() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void run_frame_loop(std::function<bool()> frame) {
    while (frame()) {
    }
}

}  // namespace engine
