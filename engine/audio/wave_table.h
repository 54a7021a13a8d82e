#pragma once
// Oscillators for generated sound, cheap enough to run for every sample: the phase accumulator
// that steps a wrapped phase, and periodic shapes sampled once over one turn and read back with
// linear interpolation (within about 1e-6 of the shape with the default size, far below what
// 16 bits can carry).
//
//   static const WaveTable sine([](double p) { return std::sin(p); });
//   const double step = wrap_phase(TAU * hz / rate);   // once per block
//   phase = advance_phase(phase, step);                // every sample
//   const double sample = sine.at(phase);
#include <algorithm>
#include <cmath>

#include "engine/math/vec2.h"

namespace engine {

/// `angle` wrapped into [0, 2π); 0 for an angle that is not finite (no phase is left in it).
inline double wrap_phase(double angle) {
    if (!std::isfinite(angle)) return 0.0;
    double wrapped = std::fmod(angle, TAU);
    if (wrapped < 0.0) wrapped += TAU;
    return wrapped >= TAU ? 0.0 : wrapped;
}

/// One step of a phase accumulator: for a phase and a step both wrapped into [0, 2π) (see
/// `wrap_phase`), the value of `wrap_phase(phase + step)` by one exact subtraction instead of the
/// division, and again wrapped.
inline double advance_phase(double phase, double step) {
    const double next = phase + step;
    return next >= TAU ? next - TAU : next;
}

/// A shape of the wrapped phase φ in [0, 2π], sampled at SIZE + 1 points.
template <int SIZE = 2048>
class WaveTable {
public:
    template <class Shape>
    explicit WaveTable(Shape shape) {
        for (int i = 0; i <= SIZE; ++i) values_[i] = static_cast<float>(shape(TAU * i / SIZE));
    }
    /// The shape at φ in [0, 2π], interpolated between its two nearest samples. Any other φ is
    /// wrapped first, and one that is not finite reads the shape at 0.
    double at(double phase) const {
        if (!(phase >= 0.0 && phase <= TAU)) phase = wrap_phase(phase);
        const double x = phase * (SIZE / TAU);
        const int i = std::min(static_cast<int>(x), SIZE - 1);  // φ = 2π reads the last point
        const auto t = static_cast<float>(x - i);
        return values_[i] + (values_[i + 1] - values_[i]) * t;
    }

private:
    float values_[SIZE + 1];
};

}  // namespace engine
