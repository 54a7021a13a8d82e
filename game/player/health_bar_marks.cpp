#include "game/player/health_bar_marks.h"

#include <algorithm>
#include <cmath>

namespace skyrend {

HealthStageMark health_stage_mark(int stage, engine::Vec2 fill_size) {
    HealthStageMark mark;
    const double w = fill_size.x, h = fill_size.y;
    if (w < 3.0 || h < 3.0) return mark;
    const auto add = [&mark](double x, double y, double rw, double rh) {
        if (rw > 0.0 && rh > 0.0) mark.pieces[static_cast<std::size_t>(mark.count++)] = {{x, y}, {rw, rh}};
    };
    // Whole pixels, so the shape stays crisp at any bar size.
    const double margin = std::max(1.0, std::round(std::min(w, h) / 4.0));
    switch (std::clamp(stage, 0, 3)) {
        case 0: break;
        case 1: {  // a band across the middle
            const double band = std::max(1.0, std::round(h / 3.0));
            add(0.0, std::floor((h - band) / 2.0), w, band);
            break;
        }
        case 2:  // the middle cut out: a ring of the lit colour
            add(margin, margin, w - 2.0 * margin, h - 2.0 * margin);
            break;
        default:  // everything but the middle cut away: a dot
            add(0.0, 0.0, w, margin);
            add(0.0, h - margin, w, margin);
            add(0.0, margin, margin, h - 2.0 * margin);
            add(w - margin, margin, margin, h - 2.0 * margin);
            break;
    }
    return mark;
}

}  // namespace skyrend
