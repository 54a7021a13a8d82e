#include "engine/input/recorded_input.h"

#include "engine/core/scene_tree.h"

namespace engine {

void RecordedInputPlayer::deliver(SceneTree& tree, std::uint64_t frame) {
    while (next_ < inputs_.size() && inputs_[next_].frame <= frame) {
        const RecordedInput& in = inputs_[next_++];
        if (in.aim) {
            aim_ = in.aim_axis;
            continue;
        }
        InputEvent event = in.event;
        event.handled = false;
        // As the window does it: keys held when it went away are let go before the game hears of it.
        if (event.type == InputEventType::window_hidden) tree.input().release_all();
        tree.push_input(event);
    }
    tree.input().set_aim_axis(aim_);
}

}  // namespace engine
