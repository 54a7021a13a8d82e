#pragma once
// What the player can see and press on the screen now, measured: every visible control a finger
// or pointer presses (buttons, check boxes, sliders, text fields) with its rectangle and whether
// it is the top-most control at its centre, and every visible text with the height of its
// capital letters. Layout checks read it: finger-sized targets on a phone, readable text,
// nothing off the screen; the browser build hands it to its page test as JSON.
//
//   for (const UiReportItem& item : report_visible_ui(tree))
//       if (item.kind == UiReportItem::Kind::target && item.reachable) check(item.rect.size.y >= 84);
#include <string>
#include <vector>

#include "engine/math/rect.h"

namespace engine {

class SceneTree;

struct UiReportItem {
    enum class Kind { target, text };
    Kind kind = Kind::text;
    std::string path;          ///< node names from the current scene down, "/" between
    std::string text;          ///< what it says (a target's caption, a text's words)
    Rect2 rect;                ///< in screen pixels (1280 × 720 for the game)
    double text_height = 0.0;  ///< capital letters' height in screen pixels; 0 for a target without text
    bool reachable = true;     ///< a target: the top-most control at its centre is it (or inside it)
    bool cut_off = false;      ///< a text: a line is wider than its box, or its lines taller
};

/// Everything visible under the tree's root, in tree order. Visible means shown in the tree,
/// not faded out (alpha above 0.05 along its parents) and not zero-sized.
std::vector<UiReportItem> report_visible_ui(SceneTree& tree);

/// The same as JSON: {"targets":[{path,text,x,y,width,height,reachable}],
/// "texts":[{path,text,x,y,width,height,text_height,cut_off}]}.
std::string ui_report_json(SceneTree& tree);

}  // namespace engine
