#pragma once
// Scripted input for end-to-end runs without a player: events at given frames.
//
//   # frame action arguments
//   10  press space        # held from frame 10
//   70  release space
//   75  tap escape         # pressed at 75, released at 76
//   80  text Ada           # typed text
//   90  click 640 360      # left button down and up at a logical point
//   95  move 600 300
//   100 touch 0 100 650    # finger 0 down at (100, 650); drag/lift take the same arguments
//   130 lift 0 100 650
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/input.h"

namespace engine {

struct ScriptedEvent {
    std::uint64_t frame = 0;  ///< delivered before this frame (1 = the first) runs
    InputEvent event;
};

struct InputScriptError {
    int line = 0;
    std::string message;
};

/// The events of a script, sorted by frame (stable); or the first error.
[[nodiscard]] std::variant<std::vector<ScriptedEvent>, InputScriptError> parse_input_script(
    std::string_view text);

/// Hands out a script's events frame by frame.
class InputScriptPlayer {
public:
    explicit InputScriptPlayer(std::vector<ScriptedEvent> events) : events_(std::move(events)) {}
    /// The events for `frame`, in script order; each is given once.
    std::vector<InputEvent> take(std::uint64_t frame);
    bool finished() const { return next_ >= events_.size(); }

private:
    std::vector<ScriptedEvent> events_;
    std::size_t next_ = 0;
};

}  // namespace engine
