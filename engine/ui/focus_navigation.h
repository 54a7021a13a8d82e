#pragma once
// Keyboard (and gamepad d-pad) focus navigation: which controls the arrow keys and Tab can reach
// now, and where a move leads. The UI (`Gui`) calls it for navigation keys that the focused
// control leaves unused, so every screen gets it without a line of its own.
//
//   auto reachable = navigable_controls(gui, tree.root());       // in screen (reading) order
//   Control* next = find_focus_target(reachable, gui.focused(), FocusMove::down);
//
// A control is reachable when it is shown, takes focus (FocusMode::all), is not a disabled
// button, and is the top-most control at its own centre (or inside it): whatever an overlay
// covers cannot be reached, exactly as the pointer cannot reach it. Arrow moves pick the
// nearest control whose centre lies that way, favouring ones in line with the focused control,
// so columns, button rows and the map's scattered markers all move as the eye expects; Tab and
// Shift+Tab walk the reading order (rows top to bottom, each left to right) and wrap around.
#include <optional>
#include <vector>

#include "engine/core/input.h"

namespace engine {

class Control;
class Gui;
class Node;

enum class FocusMove { up, down, left, right, next, previous };

/// The move a navigation key asks for: arrows, Tab (Shift+Tab: previous); nothing for others.
std::optional<FocusMove> focus_move_for_key(Key key, bool shift_held);

/// Every control under `root` that navigation can reach now, in reading order.
std::vector<Control*> navigable_controls(const Gui& gui, Node& root);

/// Where `move` leads from `from` among `candidates` (reading order). With no `from` (or one not
/// among them) the first control, or the last for up, left and previous. Null when nothing lies
/// that way.
Control* find_focus_target(const std::vector<Control*>& candidates, const Control* from, FocusMove move);

}  // namespace engine
