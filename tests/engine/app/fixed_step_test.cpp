#include <vector>

#include <gtest/gtest.h>

#include "engine/app/application.h"

namespace {

using engine::Application;

struct StepCase {
    const char* name;
    std::vector<double> frame_times;  ///< real seconds between display frames
    std::vector<int> steps;           ///< game steps due after each
};

class FixedSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(FixedSteps, TurnFrameTimesIntoWholeSteps) {
    const auto& c = GetParam();
    double clock = 0.0;
    std::vector<int> got;
    for (double t : c.frame_times) got.push_back(Application::due_fixed_steps(clock, t));
    EXPECT_EQ(got, c.steps);
    EXPECT_GE(clock, 0.0);
    EXPECT_LT(clock, Application::FIXED_STEP);
}

constexpr double STEP = Application::FIXED_STEP;

INSTANTIATE_TEST_SUITE_P(
    Displays, FixedSteps,
    ::testing::Values(StepCase{"exact60", {STEP, STEP, STEP}, {1, 1, 1}},
                      // vsync jitter around 16.7 ms never gives 0 then 2
                      StepCase{"jittery60", {STEP + 0.0015, STEP - 0.0015, STEP + 0.001, STEP - 0.0019}, {1, 1, 1, 1}},
                      StepCase{"display120", {STEP / 2, STEP / 2, STEP / 2, STEP / 2}, {0, 1, 0, 1}},
                      StepCase{"display30", {2 * STEP, 2 * STEP}, {2, 2}},
                      StepCase{"display144", {1.0 / 144, 1.0 / 144, 1.0 / 144, 1.0 / 144, 1.0 / 144, 1.0 / 144},
                               {0, 0, 1, 0, 1, 0}},
                      // a dragged window stalls for seconds: at most 0.1 s of game time follows
                      StepCase{"stall", {3.0, STEP}, {6, 1}},
                      StepCase{"clockWentBack", {-1.0, STEP}, {0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
