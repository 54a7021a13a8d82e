#include "engine/audio/wave_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using engine::TAU;

const engine::WaveTable<>& sine() {
    static const engine::WaveTable<> table([](double p) { return std::sin(p); });
    return table;
}

TEST(WaveTable, HelloAPhaseAccumulatorReadsTheShape) {
    const double step = engine::wrap_phase(TAU * 440.0 / 48000.0);
    double phase = 0.0;
    for (int i = 0; i < 1000; ++i) {
        phase = engine::advance_phase(phase, step);
        ASSERT_NEAR(sine().at(phase), std::sin(TAU * 440.0 * (i + 1) / 48000.0), 1e-5) << "sample " << i;
    }
}

// Any phase at all reads a value of the shape: the wrapped phase's, or the shape at 0 for a
// phase that is not finite (a frequency of 1e308 makes one).
struct PhaseCase {
    double phase;
    double expected;
};

class WaveTableAnyPhase : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(WaveTableAnyPhase, ReadsInsideTheTable) {
    const PhaseCase c = GetParam();
    const double value = sine().at(c.phase);
    EXPECT_NEAR(value, c.expected, 1e-5) << "phase " << c.phase;
}

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Cases, WaveTableAnyPhase,
    ::testing::Values(PhaseCase{0.0, 0.0}, PhaseCase{TAU, 0.0}, PhaseCase{TAU / 4, 1.0},
                      PhaseCase{-TAU / 4, -1.0},                  // below the turn: wrapped
                      PhaseCase{TAU + TAU / 4, 1.0},              // past the turn: wrapped
                      PhaseCase{-1.0, std::sin(-1.0)}, PhaseCase{7.0, std::sin(7.0)},
                      PhaseCase{1e6, std::sin(1e6)},
                      PhaseCase{1e308, std::sin(std::fmod(1e308, TAU))},
                      PhaseCase{-1e308, std::sin(-std::fmod(1e308, TAU))},
                      PhaseCase{INF, 0.0}, PhaseCase{-INF, 0.0}, PhaseCase{NOT_A_NUMBER, 0.0}));

TEST(WrapPhase, KeepsEveryAngleInOneTurn) {
    for (const double angle : {0.0, 1.0, -1.0, TAU, -TAU, 1e17, -1e17, 1e308, -1e308, 2e9, 9.2e18, 1e-300, INF, -INF,
                               NOT_A_NUMBER}) {
        const double wrapped = engine::wrap_phase(angle);
        EXPECT_GE(wrapped, 0.0) << angle;
        EXPECT_LT(wrapped, TAU) << angle;
    }
    EXPECT_EQ(engine::wrap_phase(NOT_A_NUMBER), 0.0);
    EXPECT_EQ(engine::wrap_phase(INF), 0.0);
    EXPECT_NEAR(engine::wrap_phase(-1.0), TAU - 1.0, 1e-12);
}

}  // namespace
