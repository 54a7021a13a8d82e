/*
 * Draws integers from engine::Rng between two inclusive bounds and checks their limits, spread and
 * exact sequence. Fixed seeds make each run repeat the same draws, so the statistical checks can't
 * fail by chance from one run to the next. Where libstdc++ is in use, the draws are also held
 * equal to that library's own distribution.
 */
#include <array>
#include <cstdint>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "engine/core/random.h"

namespace {

struct RangeCase {
    std::int64_t lo, hi;
};

class RandiRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RandiRange, StaysInsideAndReachesBothEnds) {
    const auto [lo, hi] = GetParam();
    engine::Rng rng(12345);
    bool saw_lo = false, saw_hi = false;
    for (int i = 0; i < 20000; ++i) {
        const auto v = rng.randi_range(lo, hi);
        // min and max are needed because the case {9, 2} gives its bounds in reverse; it must
        // still draw from 2 to 9.
        ASSERT_GE(v, std::min(lo, hi));
        ASSERT_LE(v, std::max(lo, hi));
        saw_lo |= v == std::min(lo, hi);
        saw_hi |= v == std::max(lo, hi);
    }
    EXPECT_TRUE(saw_lo);
    EXPECT_TRUE(saw_hi);
}

// {5, 5} has a single value, so one draw sets both flags.
INSTANTIATE_TEST_SUITE_P(Ranges, RandiRange,
                         ::testing::Values(RangeCase{0, 1}, RangeCase{-3, 3}, RangeCase{5, 5}, RangeCase{9, 2},
                                           RangeCase{0, 6}, RangeCase{-1000, -990}));

TEST(RandiRange, SmallRangesAreEvenlySpread) {
    engine::Rng rng(7);
    std::array<int, 6> counts{};
    constexpr int DRAWS = 60000;
    for (int i = 0; i < DRAWS; ++i) ++counts[static_cast<std::size_t>(rng.randi_range(0, 5))];
    // Each of the six values is expected 10000 times, give or take 1000.
    for (int c : counts) EXPECT_NEAR(c, DRAWS / 6, DRAWS / 6 / 10);
}

TEST(RandiRange, TheWholeRangeTakesTheGeneratorsOwnDraw) {
    engine::Rng a(99), b(99);
    const auto min = std::numeric_limits<std::int64_t>::min(), max = std::numeric_limits<std::int64_t>::max();
    // This range holds 2^64 values, a count that wraps to 0 in 64 bits, so the raw draw is
    // expected unchanged.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(a.randi_range(min, max), static_cast<std::int64_t>(b.next_u64()));
}

TEST(RandiRange, AHugeRangeIsNotFoldedOntoSmallValues) {
    engine::Rng rng(3);
    const std::int64_t hi = std::int64_t{1} << 62;
    int upper_half = 0;
    for (int i = 0; i < 4000; ++i) upper_half += rng.randi_range(0, hi) > hi / 2 ? 1 : 0;
    // A draw cut to 32 bits would stay far below hi / 2, which is 2^61, and leave the count at 0.
    EXPECT_NEAR(upper_half, 2000, 200);
}

#if defined(__GLIBCXX__)
// On the desktop the draw is the one libstdc++ makes, so battles seeded before the game drew
// its own ranges play as they did.
TEST(RandiRange, MatchesTheDesktopLibrarysDrawForTheSameSeed) {
    const RangeCase ranges[] = {{0, 1}, {0, 6}, {-40, 40}, {0, 4294967295LL}, {3, 1LL << 40}};
    for (const auto& r : ranges) {
        engine::Rng ours(2024);
        std::mt19937_64 theirs(2024);
        // Both generators run on through all 500 draws, so using up a different number of raw
        // values in one draw would shift those after it.
        for (int i = 0; i < 500; ++i)
            ASSERT_EQ(ours.randi_range(r.lo, r.hi), std::uniform_int_distribution<std::int64_t>(r.lo, r.hi)(theirs))
                << "range " << r.lo << ".." << r.hi << ", draw " << i;
    }
}
#endif

}  // namespace
