// The desktop: the game runs its own frame loop; touch devices are told apart by system name.
#include "engine/platform/frame_loop.h"
#include "engine/platform/platform_backend.h"

#include <utility>

namespace engine {

bool primary_pointer_is_touch() { return false; }

void run_frame_loop(std::function<bool()> frame) {
    while (frame()) {
    }
}

}  // namespace engine
