/*
 * Clamps the progress, then evaluates one closed formula per curve, keeping no state between
 * calls.
 */
#include "engine/math/steady_math.h"
#include "engine/core/easing.h"

#include <cmath>

#include "engine/math/vec2.h"

namespace engine {

double ease(Ease curve, double t) {
    t = clamp(t, 0.0, 1.0);
    constexpr double BACK = 1.70158;  // the classic 10% overshoot
    switch (curve) {
        case Ease::linear: return t;
        case Ease::quad_in: return t * t;
        case Ease::quad_out: return 1.0 - (1.0 - t) * (1.0 - t);
        // Two parabolas that meet at 0.5: t = 0.75 gives 1 - 2 * 0.25 * 0.25 = 0.875.
        case Ease::quad_in_out: return t < 0.5 ? 2.0 * t * t : 1.0 - 2.0 * (1.0 - t) * (1.0 - t);
        case Ease::cubic_in: return t * t * t;
        case Ease::cubic_out: { const double u = 1.0 - t; return 1.0 - u * u * u; }
        case Ease::sine_in: return 1.0 - engine::steady::cos(t * PI / 2.0);
        case Ease::sine_out: return engine::steady::sin(t * PI / 2.0);
        case Ease::sine_in_out: return 0.5 * (1.0 - engine::steady::cos(PI * t));
        case Ease::back_in: return t * t * ((BACK + 1.0) * t - BACK);
        case Ease::back_out: { const double u = t - 1.0; return 1.0 + u * u * ((BACK + 1.0) * u + BACK); }
        // At t = 1 the formula alone gives 1 - 2^-10, about 0.999, so the end is returned exactly.
        case Ease::expo_out: return t >= 1.0 ? 1.0 : 1.0 - engine::steady::pow(2.0, -10.0 * t);
    }
    // Reached only by a value outside the enumerators, which then eases linearly.
    return t;
}

}  // namespace engine
