#pragma once
// Volume conversions between decibels and linear amplitude.
#include <cmath>

namespace engine {

/// Linear amplitude factor of a gain in decibels (0 dB → 1, −6.02 dB → 0.5).
inline double db_to_linear(double db) { return std::pow(10.0, db / 20.0); }

/// Gain in decibels of a linear amplitude factor; −inf for 0.
inline double linear_to_db(double linear) { return 20.0 * std::log10(linear); }

}  // namespace engine
