#pragma once
// Random numbers. Every object that draws owns an Rng; `Rng::fresh()` seeds one from the
// process-wide seed sequence, which `--seed N` makes reproducible.
#include <cstdint>
#include <random>

namespace engine {

class Rng {
public:
    explicit Rng(std::uint64_t seed) : engine_(seed) {}
    /// A generator with a new seed: random, or the next of the sequence fixed by `set_global_seed`.
    static Rng fresh() { return Rng(next_seed()); }
    /// The process-wide generator (client ids, casing angles, title glints).
    static Rng& global();
    /// Makes every later `fresh()` and the global generator reproducible.
    static void set_global_seed(std::uint64_t seed);
    static std::uint64_t next_seed();

    void seed(std::uint64_t s) { engine_.seed(s); }
    /// Uniform in [lo, hi], both ends included.
    std::int64_t randi_range(std::int64_t lo, std::int64_t hi) {
        if (hi < lo) std::swap(lo, hi);
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(engine_);
    }
    /// Uniform in [lo, hi].
    double randf_range(double lo, double hi) {
        if (hi < lo) std::swap(lo, hi);
        return lo + (hi - lo) * randf();
    }
    /// Uniform in [0, 1].
    double randf() { return static_cast<double>(engine_() >> 11) * (1.0 / 9007199254740991.0); }
    std::uint64_t next_u64() { return engine_(); }

private:
    std::mt19937_64 engine_;
};

}  // namespace engine
