/*
 * Computes minimum sizes from the children and, once a container has its own size, writes a
 * rectangle to each visible child. Both steps walk the children through for_each_layout_child and
 * match measured values to them by position, so the set of visible children must not change
 * between measuring and placing. Lines and grids share their length through distribute_lengths;
 * place_span then turns a child's size flags into a position and length within its room. Whether a
 * line wraps depends on the children's minimums and wrap_length_, not on the current size, so the
 * minimum size and the layout reach the same answer.
 */
#include "engine/ui/containers.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
Vec2 max_each(Vec2 a, Vec2 b) { return {std::max(a.x, b.x), std::max(a.y, b.y)}; }

/// Where a span of `length` sits in [begin, begin + room] by a child's flags.
void place_span(SizeFlags flags, double begin, double room, double min, double& pos, double& length) {
    // Fill wins over the shrink flags, and a filling child still gets its minimum when the room is
    // smaller, so it can reach past the end.
    if (has_flag(flags, SizeFlags::fill)) {
        pos = begin;
        length = std::max(room, min);
        return;
    }
    length = min;
    double t = 0.0;
    if (has_flag(flags, SizeFlags::shrink_center)) t = 0.5;
    else if (has_flag(flags, SizeFlags::shrink_end)) t = 1.0;
    // With room 100 and min 40, a centred span starts 30 in and an end one 60 in. When min exceeds
    // room the offset turns negative: room 40 and min 100 centre at -30, overhanging both sides
    // equally.
    pos = begin + (room - min) * t;
}
}  // namespace

// [SECTION] Container

Container::Container(std::string name) : Control(std::move(name)) {
    _add_kind_bits(NODE_KIND_CONTAINER);
    set_pointer_filter(PointerFilter::pass);
}

// Only the position is rounded; the width and height keep their fractions.
void Container::fit_child_in_rect(Control& child, const Rect2& rect) {
    const Vec2 min = child.combined_minimum_size();
    double x = 0, w = 0, y = 0, h = 0;
    place_span(child.size_flags_horizontal(), rect.position.x, rect.size.x, min.x, x, w);
    place_span(child.size_flags_vertical(), rect.position.y, rect.size.y, min.y, y, h);
    // Whole pixels keep pixel fonts and borders crisp.
    child._set_rect_exact({{std::round(x), std::round(y)}, {w, h}});
}

void distribute_lengths(const std::vector<double>& mins, const std::vector<double>& ratios,
                        double available, std::vector<double>& out) {
    const std::size_t n = mins.size();
    // Every item starts at its minimum, so only those that still share at the end are overwritten.
    // `out` must not be the same vector as `mins`, which is read throughout.
    out.assign(mins.begin(), mins.end());
    thread_local std::vector<char> active;
    active.assign(n, 0);
    // `stretch` is what remains for the sharing items. With 300 available, mins {50, 20, 150} and
    // ratios {0, 1, 1}, it starts at 250 and offers 125 each; the last item needs 150 and drops
    // out, leaving 100 for the middle one. The result is {50, 100, 150}.
    double stretch = available;
    for (std::size_t i = 0; i < n; ++i) {
        if (i < ratios.size() && ratios[i] > 0.0) active[i] = 1;
        else stretch -= mins[i];
    }
    // Items whose share would fall below their minimum keep the minimum and leave the sharing.
    for (;;) {
        double ratio_sum = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            if (active[i]) ratio_sum += ratios[i];
        // Reached when nothing expands or every expanding item has dropped out. It also keeps the
        // divisions below from dividing by zero; the minimums in `out` stand, even if they add up
        // to more than `available`.
        if (ratio_sum <= 0.0) return;
        bool dropped = false;
        for (std::size_t i = 0; i < n; ++i) {
            if (!active[i]) continue;
            if (stretch * ratios[i] / ratio_sum < mins[i]) {
                active[i] = 0;
                stretch -= mins[i];
                dropped = true;
            }
        }
        // Shares must be worked out again after a drop, as both the remainder and the ratio sum
        // have changed. Each repeat removes at least one item, so the loop ends.
        if (dropped) continue;
        for (std::size_t i = 0; i < n; ++i)
            if (active[i]) out[i] = stretch * ratios[i] / ratio_sum;
        return;
    }
}

// [SECTION] Row and Column

BoxContainer::BoxContainer(std::string name, bool vertical)
    : Container(std::move(name)), vertical_(vertical) {}

void BoxContainer::_measure(std::vector<double>& along, std::vector<double>& across) const {
    along.clear();
    across.clear();
    for_each_layout_child([&](Control& c) {
        const Vec2 m = c.combined_minimum_size();
        along.push_back(vertical_ ? m.y : m.x);
        across.push_back(vertical_ ? m.x : m.y);
    });
}

// Takes the minimums along the axis. Ten children of 50 with separation 4 and a wrap length of 200
// need 536 in one line; five a line need 266, four need 212 and three need 158, so the answer is
// 3, in lines of 3, 3, 3 and 1.
std::size_t BoxContainer::_children_per_line(const std::vector<double>& mins) const {
    if (wrap_length_ <= 0.0 || mins.size() < 2) return 0;
    const auto line_length = [&](std::size_t first, std::size_t end) {
        double length = separation_ * static_cast<double>(end - first - 1);
        for (std::size_t i = first; i < end; ++i) length += mins[i];
        return length;
    };
    if (line_length(0, mins.size()) <= wrap_length_) return 0;
    // The fewest lines whose every line fits; one child a line when even that does not.
    for (std::size_t lines = 2; lines < mins.size(); ++lines) {
        // Rounded up so that no child is left over; the last line takes whatever remains.
        const std::size_t per_line = (mins.size() + lines - 1) / lines;
        bool fits = true;
        for (std::size_t first = 0; first < mins.size() && fits; first += per_line)
            fits = line_length(first, std::min(first + per_line, mins.size())) <= wrap_length_;
        if (fits) return per_line;
    }
    return 1;
}

int BoxContainer::line_count() const {
    if (wrap_length_ <= 0.0) return 1;
    std::vector<double> along, across;  // a child's minimum may measure a box of its own
    _measure(along, across);
    const std::size_t per_line = _children_per_line(along);
    // Rounds up to count a partly filled last line, so ten children at three a line make 4.
    return per_line == 0 ? 1 : static_cast<int>((along.size() + per_line - 1) / per_line);
}

Vec2 BoxContainer::_get_minimum_size() const {
    double along = 0.0, across = 0.0;
    int count = 0;
    for_each_layout_child([&](Control& c) {
        const Vec2 m = c.combined_minimum_size();
        along += vertical_ ? m.y : m.x;
        across = std::max(across, vertical_ ? m.x : m.y);
        ++count;
    });
    if (count > 1) along += separation_ * (count - 1);
    // `along` is still the unwrapped total here, so the second measuring is skipped when the
    // children fit in one line.
    if (wrap_length_ > 0.0 && along > wrap_length_) {
        // Scratch of its own: measuring the children may measure other boxes in them.
        std::vector<double> mins, across_mins;
        _measure(mins, across_mins);
        if (const std::size_t per_line = _children_per_line(mins); per_line > 0) {
            const std::size_t lines = (mins.size() + per_line - 1) / per_line;
            along = 0.0;
            for (std::size_t first = 0; first < mins.size(); first += per_line) {
                double length = 0.0;
                const std::size_t end = std::min(first + per_line, mins.size());
                for (std::size_t i = first; i < end; ++i) length += mins[i];
                along = std::max(along, length + separation_ * static_cast<double>(end - first - 1));
            }
            // Each line is charged the widest child of the whole box, as _layout_wrapped places
            // them. Four lines of 80 with a gap of 10 take 350.
            across = across * static_cast<double>(lines) + wrap_gap_ * static_cast<double>(lines - 1);
        }
    }
    return vertical_ ? Vec2{across, along} : Vec2{along, across};
}

void BoxContainer::_layout_wrapped(const std::vector<double>& mins, const std::vector<double>& across_mins,
                                   std::size_t per_line) {
    // One thickness for all lines keeps them evenly spaced, whichever line holds the widest child.
    double line_across = 0.0;
    for (double a : across_mins) line_across = std::max(line_across, a);
    const double along = vertical_ ? size().y : size().x;
    std::size_t i = 0;
    double cursor = 0.0, line_at = 0.0;
    for_each_layout_child([&](Control& c) {
        // At the start of a line the cursor is set from that line's own free space, so a shorter
        // last line is aligned by itself. In 200 pixels, a last line with one child of 50 starts
        // at 75 when centred.
        if (i % per_line == 0) {
            if (i > 0) line_at += line_across + wrap_gap_;
            const std::size_t end = std::min(i + per_line, mins.size());
            double used = separation_ * static_cast<double>(end - i - 1);
            for (std::size_t k = i; k < end; ++k) used += mins[k];
            const double free_space = along - used;
            cursor = 0.0;
            if (free_space > 0.0 && alignment_ == BoxAlign::center) cursor = free_space * 0.5;
            else if (free_space > 0.0 && alignment_ == BoxAlign::end) cursor = free_space;
        }
        double a_pos = 0.0, a_len = 0.0;
        place_span(vertical_ ? c.size_flags_horizontal() : c.size_flags_vertical(), 0.0, line_across, across_mins[i],
                   a_pos, a_len);
        // place_span worked from 0 within the line; this moves the result to where the line lies.
        a_pos += line_at;
        const Rect2 r = vertical_ ? Rect2{a_pos, cursor, a_len, mins[i]} : Rect2{cursor, a_pos, mins[i], a_len};
        c._set_rect_exact({{std::round(r.position.x), std::round(r.position.y)}, r.size});
        cursor += mins[i] + separation_;
        ++i;
    });
}

void BoxContainer::_layout_children() {
    thread_local std::vector<double> mins, ratios;
    mins.clear();
    ratios.clear();
    for_each_layout_child([&](Control& c) {
        const Vec2 m = c.combined_minimum_size();
        mins.push_back(vertical_ ? m.y : m.x);
        const SizeFlags f = vertical_ ? c.size_flags_vertical() : c.size_flags_horizontal();
        // An expanding child with a stretch ratio of 0 or less gets a tiny positive one, because
        // distribute_lengths takes 0 to mean not expanding. Alone it still takes all the free
        // space.
        ratios.push_back(has_flag(f, SizeFlags::expand) ? std::max(c.stretch_ratio(), 1e-9) : 0.0);
    });
    // Also guards the unsigned size() - 1 below, which would wrap round to a huge count of gaps.
    if (mins.empty()) return;
    // Wrapped lines are placed without distribute_lengths, so the expand flags have no effect
    // there.
    if (wrap_length_ > 0.0) {
        std::vector<double> wrap_along, wrap_across;  // see _get_minimum_size
        _measure(wrap_along, wrap_across);
        if (const std::size_t per_line = _children_per_line(wrap_along); per_line > 0) {
            _layout_wrapped(wrap_along, wrap_across, per_line);
            return;
        }
    }
    const double gaps = separation_ * static_cast<double>(mins.size() - 1);
    const double along = vertical_ ? size().y : size().x;
    const double across = vertical_ ? size().x : size().y;
    distribute_lengths(mins, ratios, along - gaps, lengths_);

    double used = gaps;
    for (double l : lengths_) used += l;
    double cursor = 0.0;
    // Alignment moves the group only by what sharing left unused; children that overflow start at
    // 0.
    const double free_space = along - used;
    if (free_space > 0.0) {
        if (alignment_ == BoxAlign::center) cursor = free_space * 0.5;
        else if (alignment_ == BoxAlign::end) cursor = free_space;
    }
    std::size_t i = 0;
    for_each_layout_child([&](Control& c) {
        const double l = lengths_[i++];
        // Along the axis the child takes its share exactly; across it follows its flags.
        const Vec2 min = c.combined_minimum_size();
        double a_pos = 0.0, a_len = 0.0;
        place_span(vertical_ ? c.size_flags_horizontal() : c.size_flags_vertical(), 0.0, across,
                   vertical_ ? min.x : min.y, a_pos, a_len);
        const Rect2 r = vertical_ ? Rect2{a_pos, cursor, a_len, l} : Rect2{cursor, a_pos, l, a_len};
        c._set_rect_exact({{std::round(r.position.x), std::round(r.position.y)}, r.size});
        // The cursor keeps its fraction while positions are rounded, so errors do not add up:
        // lengths of 33.4 with separation 4 land at 0, 37 and 75.
        cursor += l + separation_;
    });
}

// [SECTION] Grid

Grid::Grid(std::string name, int columns) : Container(std::move(name)), columns_(columns < 1 ? 1 : columns) {}

void Grid::_measure(std::vector<double>& col_min, std::vector<double>& row_min,
                    std::vector<double>& col_expand, std::vector<double>& row_expand) const {
    col_min.assign(static_cast<std::size_t>(columns_), 0.0);
    col_expand.assign(static_cast<std::size_t>(columns_), 0.0);
    row_min.clear();
    row_expand.clear();
    std::size_t index = 0;
    for_each_layout_child([&](Control& c) {
        // Cells fill row by row: with 3 columns, the child at index 5 goes to column 2 of row 1,
        // both counted from 0.
        const std::size_t col = index % static_cast<std::size_t>(columns_);
        const std::size_t row = index / static_cast<std::size_t>(columns_);
        if (row >= row_min.size()) {
            row_min.push_back(0.0);
            row_expand.push_back(0.0);
        }
        const Vec2 m = c.combined_minimum_size();
        col_min[col] = std::max(col_min[col], m.x);
        row_min[row] = std::max(row_min[row], m.y);
        // One expanding child makes its whole column expand. The ratio is a fixed 1, so the
        // child's own stretch ratio plays no part in a grid.
        if (has_flag(c.size_flags_horizontal(), SizeFlags::expand)) col_expand[col] = 1.0;
        if (has_flag(c.size_flags_vertical(), SizeFlags::expand)) row_expand[row] = 1.0;
        ++index;
    });
    // Unused columns are cut off so they add no separation: two children in a five-column grid
    // have one gap, not four. Without children both lists end up empty.
    if (index < static_cast<std::size_t>(columns_)) {  // fewer children than columns
        col_min.resize(index);
        col_expand.resize(index);
    }
}

Vec2 Grid::_get_minimum_size() const {
    thread_local std::vector<double> cm, rm, ce, re;
    _measure(cm, rm, ce, re);
    double w = 0.0, h = 0.0;
    for (double v : cm) w += v;
    for (double v : rm) h += v;
    if (cm.size() > 1) w += h_separation_ * static_cast<double>(cm.size() - 1);
    if (rm.size() > 1) h += v_separation_ * static_cast<double>(rm.size() - 1);
    return {w, h};
}

void Grid::_layout_children() {
    _measure(col_min_, row_min_, col_expand_, row_expand_);
    // No columns means no children and so no rows, which keeps both size() - 1 counts below from
    // wrapping round.
    if (col_min_.empty()) return;
    const double hgaps = h_separation_ * static_cast<double>(col_min_.size() - 1);
    const double vgaps = v_separation_ * static_cast<double>(row_min_.size() - 1);
    distribute_lengths(col_min_, col_expand_, size().x - hgaps, widths_);
    distribute_lengths(row_min_, row_expand_, size().y - vgaps, heights_);

    std::size_t index = 0;
    double y = 0.0, x = 0.0;
    for_each_layout_child([&](Control& c) {
        const std::size_t col = index % static_cast<std::size_t>(columns_);
        const std::size_t row = index / static_cast<std::size_t>(columns_);
        if (col == 0) {
            x = 0.0;
            // Moves down by the height of the row just finished, so rows are stepped through
            // strictly in order.
            if (row > 0) y += heights_[row - 1] + v_separation_;
        }
        fit_child_in_rect(c, {x, y, widths_[col], heights_[row]});
        x += widths_[col] + h_separation_;
        ++index;
    });
}

// [SECTION] CenterBox and MarginBox

Vec2 CenterBox::_get_minimum_size() const {
    // Children share the same area and may overlap, so the largest width and the largest height
    // count, possibly from different children.
    Vec2 m;
    for_each_layout_child([&](Control& c) { m = max_each(m, c.combined_minimum_size()); });
    return m;
}

void CenterBox::_layout_children() {
    for_each_layout_child([&](Control& c) {
        const Vec2 m = c.combined_minimum_size();
        // Size flags are ignored here. A child larger than the box gets a negative position: 140
        // wide in a box of 100 starts at -20.
        c._set_rect_exact({{std::round((size().x - m.x) * 0.5), std::round((size().y - m.y) * 0.5)}, m});
    });
}

Vec2 MarginBox::_get_minimum_size() const {
    Vec2 m;
    for_each_layout_child([&](Control& c) { m = max_each(m, c.combined_minimum_size()); });
    return m + margins_.total();
}

void MarginBox::_layout_children() {
    // Clamped at 0 when the margins exceed the size. With 20 on each side of a box 30 wide, the
    // inner rectangle starts at 20 with no width, and a filling child still gets its minimum from
    // place_span.
    const Rect2 inner{{margins_.left, margins_.top},
                      {std::max(0.0, size().x - margins_.total().x), std::max(0.0, size().y - margins_.total().y)}};
    for_each_layout_child([&](Control& c) { fit_child_in_rect(c, inner); });
}

}  // namespace engine
