#pragma once
// Oscillators for generated sound, cheap enough to run for every sample: the phase accumulator
// that steps a wrapped phase, and periodic shapes sampled once over one turn and read back with
// linear interpolation (within about 1e-6 of the shape with the default size, far below what
// 16 bits can carry).
//
//   static const WaveTable sine([](double p) { return std::sin(p); });
//   phase = step_phase(phase, TAU * hz / rate);
//   const double sample = sine.at(phase);
#include <algorithm>
#include <cmath>

#include "engine/math/vec2.h"

namespace engine {

/// `angle` wrapped into [0, 2π).
inline double wrap_phase(double angle) {
    double wrapped = std::fmod(angle, TAU);
    if (wrapped < 0.0) wrapped += TAU;
    return wrapped >= TAU ? 0.0 : wrapped;
}

/// `wrap_phase(phase + step)`: for a wrapped phase and a step in [0, 2π) one exact subtraction
/// instead of the division (the same value), for anything else the full wrap.
inline double step_phase(double phase, double step) {
    if (phase >= 0.0 && phase < TAU && step >= 0.0 && step < TAU) {
        const double next = phase + step;
        return next >= TAU ? next - TAU : next;
    }
    return wrap_phase(phase + step);
}

/// A shape of the wrapped phase φ in [0, 2π], sampled at SIZE + 1 points.
template <int SIZE = 2048>
class WaveTable {
public:
    template <class Shape>
    explicit WaveTable(Shape shape) {
        for (int i = 0; i <= SIZE; ++i) values_[i] = static_cast<float>(shape(TAU * i / SIZE));
    }
    /// The shape at φ (clamped to [0, 2π]), interpolated between its two nearest samples.
    double at(double phase) const {
        const double x = phase * (SIZE / TAU);
        const int i = std::clamp(static_cast<int>(x), 0, SIZE - 1);
        const double t = std::clamp(x - i, 0.0, 1.0);
        return values_[i] + (values_[i + 1] - values_[i]) * t;
    }

private:
    float values_[SIZE + 1];
};

}  // namespace engine
