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
    /// Uniform in [lo, hi], both ends included. Our own draw, not std::uniform_int_distribution,
    /// whose algorithm is the standard library's to choose (the browser build's differs from the
    /// desktop's); this is the multiply-and-reject draw the desktop's library uses, so seeded
    /// battles come out as they always have.
    std::int64_t randi_range(std::int64_t lo, std::int64_t hi) {
        if (hi < lo) std::swap(lo, hi);
        const std::uint64_t span = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo);
        if (span == ~std::uint64_t{0}) return static_cast<std::int64_t>(engine_());
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(lo) + draw_below(span + 1));
    }
    /// Uniform in [0, count), count > 0: the high half of a 64 × 64-bit product, drawn again
    /// while the low half falls in the few values that would bias it.
    std::uint64_t draw_below(std::uint64_t count) {
        std::uint64_t high = 0;
        std::uint64_t low = multiply_wide(engine_(), count, high);
        if (low < count) {
            const std::uint64_t threshold = (0 - count) % count;
            while (low < threshold) low = multiply_wide(engine_(), count, high);
        }
        return high;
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
    /// a × b: the low 64 bits returned, the high 64 in `high` (portable; no 128-bit type needed).
    static std::uint64_t multiply_wide(std::uint64_t a, std::uint64_t b, std::uint64_t& high) {
        const std::uint64_t a_lo = a & 0xFFFFFFFFu, a_hi = a >> 32, b_lo = b & 0xFFFFFFFFu, b_hi = b >> 32;
        const std::uint64_t ll = a_lo * b_lo, lh = a_lo * b_hi, hl = a_hi * b_lo, hh = a_hi * b_hi;
        const std::uint64_t middle = (ll >> 32) + (lh & 0xFFFFFFFFu) + (hl & 0xFFFFFFFFu);
        high = hh + (lh >> 32) + (hl >> 32) + (middle >> 32);
        return (middle << 32) | (ll & 0xFFFFFFFFu);
    }

    std::mt19937_64 engine_;
};

/// A cheap generator for sound noise (xorshift64*): a handful of instructions a draw where a
/// mixer needs tens of thousands of draws a second. Not for gameplay draws; those use `Rng`.
class NoiseRng {
public:
    explicit NoiseRng(std::uint64_t seed = DEFAULT_SEED) { this->seed(seed); }
    /// Any value; 0 (which xorshift cannot leave) is replaced by a fixed non-zero seed.
    void seed(std::uint64_t s) { state_ = s != 0 ? s : DEFAULT_SEED; }
    /// Uniform in [−1, 1).
    double bipolar() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        const auto draw = static_cast<std::int64_t>(state_ * 0x2545F4914F6CDD1DULL);
        return static_cast<double>(draw) * (1.0 / 9223372036854775808.0);
    }

private:
    static constexpr std::uint64_t DEFAULT_SEED = 0x9E3779B97F4A7C15ULL;
    std::uint64_t state_ = DEFAULT_SEED;
};

}  // namespace engine
