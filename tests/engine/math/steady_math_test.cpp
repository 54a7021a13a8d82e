/*
 * Holds the engine::steady functions to reference results, with tolerances in units in the last
 * place judged by close_to(). One-argument functions are compared with a table read once from a
 * fixture file, while atan2, pow and hypot are compared with the C library, and sin and cos also
 * with their own identities. A table block is tied to its test by name, exact range bounds and the
 * order in which sweep() visits its points. A change to that walk or to a range therefore needs a
 * table made to match.
 */
#include "engine/math/steady_math.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Fn = double (*)(double);

/// Within `ulps` units in the last place of the reference value (the exact one, or the C library's).
::testing::AssertionResult close_to(double ours, double reference, double ulps) {
    // NaN has to be dealt with first, because every comparison further down is false for it.
    if (std::isnan(reference)) {
        if (std::isnan(ours)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "expected NaN, got " << ours;
    }
    // Equality settles matching infinities, whose difference would be NaN. It also lets 0.0 match
    // -0.0, so a test that cares about the sign of zero must check it separately.
    if (ours == reference) return ::testing::AssertionSuccess();
    // The spacing is the gap from |reference| to the next larger double: 2^-52 at 1.0, so `ulps`
    // of 2 allows about 4.4e-16 there.
    const double spacing = std::nextafter(std::fabs(reference), std::numeric_limits<double>::infinity()) - std::fabs(reference);
    const double allowed = ulps * std::max(spacing, std::numeric_limits<double>::denorm_min());
    if (std::fabs(ours - reference) <= allowed) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hexfloat << ours << " vs " << reference << " (off by "
                                         << std::fabs(ours - reference) / spacing << " ulp)";
}

/// A spread of values over [lo, hi] from a fixed sequence (a splitmix walk).
template <class F>
void sweep(double lo, double hi, int count, F&& check) {
    // The fixed starting state gives the same points on every run; the table's values are matched
    // to them by position.
    std::uint64_t state = 0x243F6A8885A308D3ULL;
    for (int i = 0; i < count; ++i) {
        state += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        // The top 53 bits of z times 2^-53 give a u from 0 up to 1 - 2^-53, and each such value is
        // exact in a double.
        const double u = static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);
        check(lo + (hi - lo) * u);
    }
}

// The exact values at the sweep's points, one block per range, made by
// tools/math/steady_math_reference.py: the C libraries are no reference (msvcrt's sine and
// cosine of large arguments are up to 16 ulp off), so every build is held to the same table.
struct ReferenceBlock {
    // The name alone is no key: "sin" has three blocks, told apart by their bounds.
    std::string name;
    double lo = 0.0, hi = 0.0;
    std::vector<double> values;
};

// The text is the double's bit pattern in hex, so no decimal rounding creeps in: 3ff0000000000000
// gives 1.0.
double from_bits(const std::string& hex) { return std::bit_cast<double>(std::stoull(hex, nullptr, 16)); }

const std::vector<ReferenceBlock>& reference_table() {
    // Built on the first call and constant afterwards, which keeps the pointers handed out by
    // reference_for() valid.
    static const std::vector<ReferenceBlock> table = [] {
        std::vector<ReferenceBlock> blocks;
        std::ifstream in(SKYREND_FIXTURES_DIR "/math/steady_math_reference.txt");
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream fields(line);
            std::string first, lo, hi;
            std::size_t count = 0;
            // Only a block header has four fields. On a value line the read of `lo` fails, but
            // `first` already holds the value's text for the branch below.
            if (fields >> first >> lo >> hi >> count) {
                blocks.push_back({first, from_bits(lo), from_bits(hi), {}});
                blocks.back().values.reserve(count);
            } else if (!blocks.empty()) {
                blocks.back().values.push_back(from_bits(first));
            }
        }
        return blocks;
    }();
    return table;
}

// Bounds are compared exactly, which works because the header stores their bits; 0.8 in a test
// must be the very double the table was made for. Null means that no block matches.
const ReferenceBlock* reference_for(std::string_view name, double lo, double hi) {
    for (const auto& block : reference_table())
        if (block.name == name && block.lo == lo && block.hi == hi) return &block;
    return nullptr;
}

struct OneArgCase {
    const char* name;
    Fn ours;
    double lo, hi;
    double ulps;
};

class SteadyOneArg : public ::testing::TestWithParam<OneArgCase> {};

TEST_P(SteadyOneArg, AgreesWithTheExactValuesAcrossItsRange) {
    const auto& c = GetParam();
    const ReferenceBlock* reference = reference_for(c.name, c.lo, c.hi);
    ASSERT_NE(reference, nullptr) << "no block for " << c.name << " over [" << c.lo << ", " << c.hi
                                  << "] in the table (tools/math/steady_math_reference.py writes it)";
    ASSERT_GE(reference->values.size(), 1000u);
    std::size_t next = 0;
    int failures = 0;
    // The table sets the number of points, so `next` stays in step with the sweep and within the
    // block.
    sweep(c.lo, c.hi, static_cast<int>(reference->values.size()), [&](double x) {
        const auto result = close_to(c.ours(x), reference->values[next++], c.ulps);
        // Every miss is counted, but only the first five are printed, so a badly wrong function
        // doesn't flood the log.
        if (!result && failures++ < 5) ADD_FAILURE() << c.name << "(" << std::hexfloat << x << "): " << result.message();
    });
    EXPECT_EQ(failures, 0);
}

// The index in the generated name keeps the three "sin" rows apart (sin_0, sin_1, sin_2), as test
// names must be unique.
INSTANTIATE_TEST_SUITE_P(
    Functions, SteadyOneArg,
    ::testing::Values(OneArgCase{"sin", engine::steady::sin, -0.8, 0.8, 1.0},
                      OneArgCase{"sin", engine::steady::sin, -50.0, 50.0, 2.0},
                      OneArgCase{"sin", engine::steady::sin, -1e5, 1e5, 4.0},
                      OneArgCase{"cos", engine::steady::cos, -0.8, 0.8, 1.0},
                      OneArgCase{"cos", engine::steady::cos, -50.0, 50.0, 2.0},
                      OneArgCase{"atan", engine::steady::atan, -3.0, 3.0, 1.0},
                      OneArgCase{"atan", engine::steady::atan, -1e6, 1e6, 1.0},
                      OneArgCase{"exp", engine::steady::exp, -30.0, 30.0, 1.0},
                      OneArgCase{"exp", engine::steady::exp, -700.0, 700.0, 1.0},
                      OneArgCase{"log", engine::steady::log, 1e-6, 4.0, 1.0},
                      OneArgCase{"log", engine::steady::log, 1.0, 1e12, 1.0}),
    [](const auto& info) { return std::string(info.param.name) + "_" + std::to_string(info.index); });

// The table itself: its points are the sweep's, and where the C library is exact (values it
// gives exactly rounded at small arguments on every build) they agree with it.
TEST(SteadyMath, TheReferenceTableCoversEveryRangeAndHoldsExactValues) {
    ASSERT_EQ(reference_table().size(), 11u);
    for (const auto& block : reference_table()) EXPECT_EQ(block.values.size(), 1000u) << block.name;
    const ReferenceBlock* sines = reference_for("sin", -0.8, 0.8);
    ASSERT_NE(sines, nullptr);
    std::size_t next = 0;
    int far = 0;
    sweep(-0.8, 0.8, 1000, [&](double x) { far += !close_to(std::sin(x), sines->values[next++], 1.0); });
    EXPECT_EQ(far, 0);
}

TEST(SteadyMath, Atan2CoversEveryQuadrantAndTheAxes) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { double y, x; };
    // Signed zeros choose the side of the cut: y = 0.0 with x = -1 gives pi, and y = -0.0 gives
    // -pi.
    const Case cases[] = {{1, 1},    {1, -1},   {-1, -1}, {-1, 1},  {0.0, 1},  {-0.0, 1}, {0.0, -1},
                          {-0.0, -1}, {1, 0.0},  {-1, 0.0}, {1, -0.0}, {3, 1e-9}, {1e-9, -3}, {inf, 1},
                          {1, inf},  {1, -inf}, {-1, -inf}, {inf, inf}, {-inf, -inf}, {2.5, -7.25}};
    for (const auto& c : cases) {
        const double ours = engine::steady::atan2(c.y, c.x), libm = std::atan2(c.y, c.x);
        EXPECT_TRUE(close_to(ours, libm, 1.0)) << "atan2(" << c.y << ", " << c.x << ")";
        EXPECT_EQ(std::signbit(ours), std::signbit(libm)) << "atan2(" << c.y << ", " << c.x << ")";
    }
    int failures = 0;
    // The range runs slightly past pi at both ends, so the sweep crosses the negative x axis. The
    // radius grows from 40 to about 50.2 with the angle.
    sweep(-3.2, 3.2, 20000, [&](double angle) {
        const double r = 40.0 + angle * angle;
        const double y = r * std::sin(angle), x = r * std::cos(angle);
        const auto result = close_to(engine::steady::atan2(y, x), std::atan2(y, x), 2.0);
        if (!result && failures++ < 5) ADD_FAILURE() << "atan2 at " << angle << ": " << result.message();
    });
    EXPECT_EQ(failures, 0);
}

TEST(SteadyMath, SinAndCosKeepTheirIdentities) {
    sweep(-1000.0, 1000.0, 5000, [](double x) {
        double s = 0.0, c = 0.0;
        // Exact equality is meant: sincos() must give the same bits as the separate calls.
        engine::steady::sincos(x, s, c);
        EXPECT_EQ(s, engine::steady::sin(x));
        EXPECT_EQ(c, engine::steady::cos(x));
        EXPECT_NEAR(s * s + c * c, 1.0, 4e-16);
        EXPECT_EQ(engine::steady::sin(-x), -s);  // odd
        EXPECT_EQ(engine::steady::cos(-x), c);   // even
    });
    EXPECT_TRUE(std::isnan(engine::steady::sin(std::numeric_limits<double>::infinity())));
}

TEST(SteadyMath, PowAndHypotAgreeWithTheCLibrary) {
    struct Case { double x, y; };
    // Zero to the power -1 is infinite, which close_to() accepts through its equality test.
    const Case cases[] = {{2.0, -10.0 * 0.37}, {2.0, 0.5}, {10.0, 3.0}, {0.5, 12.25}, {-2.0, 3.0},
                          {-2.0, 4.0},         {0.0, 2.0}, {0.0, -1.0}, {7.0, 0.0},   {1.0, 1e300}};
    for (const auto& c : cases)
        EXPECT_TRUE(close_to(engine::steady::pow(c.x, c.y), std::pow(c.x, c.y), 8.0))
            << "pow(" << c.x << ", " << c.y << ")";
    EXPECT_TRUE(std::isnan(engine::steady::pow(-2.0, 0.5)));
    // Squaring 1e200 overflows and squaring 1e-200 underflows to zero, so a plain sqrt(x*x + y*y)
    // would fail these two rows.
    const Case lengths[] = {{3.0, 4.0}, {-3.0, 4.0}, {1e200, 1e200}, {1e-200, 3e-200}, {0.0, 0.0}, {5.0, 0.0}};
    for (const auto& c : lengths)
        EXPECT_TRUE(close_to(engine::steady::hypot(c.x, c.y), std::hypot(c.x, c.y), 1.0))
            << "hypot(" << c.x << ", " << c.y << ")";
}

}  // namespace
