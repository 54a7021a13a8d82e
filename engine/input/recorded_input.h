#pragma once
// Input played back from a recording: the events that reached the game, frame by frame, handed
// to the tree again through the same path as the window's, beside the autopilot as an input
// source. The gamepad stick's deflection, which is state rather than an event, is set each frame
// to the recorded value, so a stick touched while watching changes nothing.
//
//   RecordedInputPlayer player(std::move(inputs));
//   app.set_input_source([&](SceneTree& tree, double) { player.deliver(tree, next_frame++); });
#include <cstdint>
#include <vector>

#include "engine/core/input.h"

namespace engine {

class SceneTree;

/// One recorded input before frame `frame` (1 = the first) ran: an event, or (`aim`) the stick's
/// deflection from that frame on.
struct RecordedInput {
    std::uint32_t frame = 0;
    bool aim = false;
    double aim_axis = 0.0;
    InputEvent event;
};

class RecordedInputPlayer {
public:
    /// `inputs` in frame order.
    explicit RecordedInputPlayer(std::vector<RecordedInput> inputs) : inputs_(std::move(inputs)) {}
    /// Pushes the inputs recorded for `frame` (each once, in order; a frame skipped over delivers
    /// its inputs with the next) and sets the stick's deflection.
    void deliver(SceneTree& tree, std::uint64_t frame);
    /// From the first frame again.
    void restart() {
        next_ = 0;
        aim_ = 0.0;
    }
    bool finished() const { return next_ >= inputs_.size(); }

private:
    std::vector<RecordedInput> inputs_;
    std::size_t next_ = 0;
    double aim_ = 0.0;
};

}  // namespace engine
