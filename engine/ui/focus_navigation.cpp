/*
 * Turns a navigation key into a focus target in three separate steps: the key becomes a move, the
 * tree is walked into a list of reachable controls, and the move picks one from that list. The
 * list's order carries meaning, since next and previous step through it by index and the fallback
 * takes one of its ends. It holds plain pointers and reflects visibility and hit tests at the time
 * of the walk, so it should be rebuilt after the tree changes.
 */
#include "engine/ui/focus_navigation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/node2d.h"
#include "engine/render/draw_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/control.h"
#include "engine/ui/gui.h"

namespace engine {

namespace {

// How much being out of line with the focused control costs against distance along the move.
constexpr double OFF_AXIS_WEIGHT = 2.0;

// The node itself counts as inside, and a null node gives false, so a centre where nothing is hit
// makes a control unreachable.
bool is_inside(const Node* node, const Control& ancestor) {
    for (const Node* n = node; n; n = n->parent())
        if (n == &ancestor) return true;
    return false;
}

// Walks depth first. A hidden or deletion-queued node drops its whole subtree, whereas a control
// that merely fails the focus tests is left out but still has its children visited. The root
// itself is never tested or added.
void collect(Node& node, const Gui& gui, std::vector<Control*>& out) {
    for (const auto& child : node.children()) {
        Node* n = child.get();
        if (n->is_queued_for_deletion()) continue;
        if (auto* layer = dynamic_cast<CanvasLayer*>(n); layer && !layer->visible()) continue;
        if (auto* n2 = dynamic_cast<Node2D*>(n); n2 && !n2->visible()) continue;
        if (auto* c = dynamic_cast<Control*>(n)) {
            const auto* button = dynamic_cast<const Button*>(c);
            const Rect2 r = c->global_rect();
            // The hit at the centre may be a descendant, such as a label on a button, so is_inside
            // is used rather than an equality test.
            if (c->focus_mode() == FocusMode::all && !(button && button->disabled()) && r.size.x > 0.0 &&
                r.size.y > 0.0 && is_inside(gui.control_at(r.center()), *c))
                out.push_back(c);
        }
        collect(*n, gui, out);
    }
}

/// The gap between two ranges (0 when they overlap).
double gap(double a_begin, double a_end, double b_begin, double b_end) {
    if (b_begin > a_end) return b_begin - a_end;
    if (a_begin > b_end) return a_begin - b_end;
    return 0.0;
}

}  // namespace

std::optional<FocusMove> focus_move_for_key(Key key, bool shift_held) {
    // The switch runs on what menu_arrow returns, not on the raw key. Shift matters only for Tab.
    switch (menu_arrow(key)) {
        case Key::up: return FocusMove::up;
        case Key::down: return FocusMove::down;
        case Key::left: return FocusMove::left;
        case Key::right: return FocusMove::right;
        case Key::tab: return shift_held ? FocusMove::previous : FocusMove::next;
        default: return std::nullopt;
    }
}

std::vector<Control*> navigable_controls(const Gui& gui, Node& root) {
    std::vector<Control*> found;
    collect(root, gui, found);
    // Reading order: sorted by top edge, then grouped into rows of controls whose centres lie
    // within the first one's height, each row left to right.
    std::stable_sort(found.begin(), found.end(), [](const Control* a, const Control* b) {
        return a->global_rect().position.y < b->global_rect().position.y;
    });
    // If the first control spans y 100 to 140, one centred at 130 joins its row and one centred at
    // 145 starts the next. Each row takes at least one control, so the loop always advances.
    for (std::size_t row = 0; row < found.size();) {
        const Rect2 first = found[row]->global_rect();
        std::size_t end = row + 1;
        while (end < found.size() && found[end]->global_rect().center().y < first.position.y + first.size.y) ++end;
        std::stable_sort(found.begin() + static_cast<std::ptrdiff_t>(row), found.begin() + static_cast<std::ptrdiff_t>(end),
                         [](const Control* a, const Control* b) {
                             return a->global_rect().position.x < b->global_rect().position.x;
                         });
        row = end;
    }
    return found;
}

Control* find_focus_target(const std::vector<Control*>& candidates, const Control* from, FocusMove move) {
    if (candidates.empty()) return nullptr;
    const auto at = std::find(candidates.begin(), candidates.end(), from);
    const bool backwards = move == FocusMove::up || move == FocusMove::left || move == FocusMove::previous;
    // The search compares pointers only, so from may be null here; it is dereferenced further down
    // only after being found in the list.
    if (at == candidates.end()) return backwards ? candidates.back() : candidates.front();

    if (move == FocusMove::next || move == FocusMove::previous) {
        const auto n = static_cast<std::ptrdiff_t>(candidates.size());
        // Adding n - 1 instead of subtracting 1 keeps the remainder from going negative: with 4
        // controls, previous from index 0 gives 3. A lone control leads back to itself.
        const std::ptrdiff_t i = (at - candidates.begin() + (backwards ? n - 1 : 1)) % n;
        return candidates[static_cast<std::size_t>(i)];
    }

    const bool vertical = move == FocusMove::up || move == FocusMove::down;
    const double sign = (move == FocusMove::down || move == FocusMove::right) ? 1.0 : -1.0;
    const Rect2 f = from->global_rect();
    Control* best = nullptr;
    double best_score = std::numeric_limits<double>::infinity();
    for (Control* c : candidates) {
        if (c == from) continue;
        const Rect2 r = c->global_rect();
        const Vec2 d = r.center() - f.center();
        // The sign makes progress in the wanted direction positive, so a single test serves all
        // four arrows.
        const double along = (vertical ? d.y : d.x) * sign;
        if (along <= 0.5) continue;  // not that way
        // Moving down, a control 100 below and in line scores 100. One 60 below with a sideways
        // gap of 30 and centres 80 apart scores 60 + 60 + 0.8 = 120.8, so the first wins.
        const double off = vertical ? gap(f.position.x, f.position.x + f.size.x, r.position.x, r.position.x + r.size.x)
                                    : gap(f.position.y, f.position.y + f.size.y, r.position.y, r.position.y + r.size.y);
        // Ties (two equally good) go to the one more nearly in line, then to reading order.
        const double score = along + OFF_AXIS_WEIGHT * off + 0.01 * std::abs(vertical ? d.x : d.y);
        // The strict comparison keeps the earlier candidate when scores are equal.
        if (score < best_score) {
            best_score = score;
            best = c;
        }
    }
    return best;
}

}  // namespace engine
