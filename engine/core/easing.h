#pragma once
// Easing curves: map a linear progress t in [0, 1] to an eased one.

namespace engine {

enum class Ease {
    linear,
    quad_in, quad_out, quad_in_out,
    cubic_in, cubic_out,
    sine_in, sine_out, sine_in_out,
    back_in, back_out,  ///< overshooting
    expo_out,
};

/// The eased progress; t is clamped to [0, 1]; every curve gives 0 at 0 and 1 at 1.
double ease(Ease curve, double t);

}  // namespace engine
