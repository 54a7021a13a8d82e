#pragma once
// The whole game in the headless runner, on a battle of location 1 past its countdown and any
// cool-down left from the start: for tests that push SDL events and watch the turret.
#include <gtest/gtest.h>

#include "engine/app/application.h"
#include "game/battle/battle_controller.h"
#include "game/player/turret.h"
#include "tests/support/game_app.h"

namespace skyrend_test {

class HeadlessBattleTest : public ::testing::Test {
protected:
    static constexpr double DT = 1.0 / 60.0;

    void SetUp() override {
        engine::AppOptions options;
        options.headless = true;
        options.seed = 5;
        ASSERT_TRUE(game_.start(options, "Main"));
        app_ = game_.app.get();
        for (int i = 0; i < 1000 && battle().countdown_active; ++i) frames(1);
        ASSERT_FALSE(battle().countdown_active);
        frames(30);  // past any cool-down left from the start
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) app_->run_frame(DT);
    }
    skyrend::BattleController& battle() { return *app_->tree().current_scene_as<skyrend::BattleController>(); }
    skyrend::Turret& turret() { return *dynamic_cast<skyrend::Turret*>(battle().turret); }

    GameApp game_;
    engine::Application* app_ = nullptr;
};

}  // namespace skyrend_test
