#pragma once
// A fresh pack folder (for game.ini) and save folder per test, with every store reset and the
// log captured, and no scene or default font left by an earlier test of the same process (the
// Windows suites run a whole program's cases in one). Saves land on their own thread: the
// helpers that look at the disk wait for them.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/files/paths.h"
#include "engine/files/save_queue.h"
#include "engine/render/font.h"
#include "game/daily/daily_challenge.h"
#include "game/daily/daily_store.h"
#include "game/systems/campaign_state.h"
#include "game/systems/control_bindings.h"
#include "game/systems/game_config.h"
#include "game/systems/score_store.h"
#include "tests/engine/files/temp_dir.h"

namespace skyrend_test {

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::set_pack_dir(pack_.path());
        engine::set_save_dir(save_.path());
        reset_stores();
        forget_process_state();
        // Tests here watch the hook themselves; whatever the program registered comes back after.
        saved_hook_ = std::move(skyrend::CampaignState::on_new_game_data_version);
        skyrend::CampaignState::on_new_game_data_version = nullptr;
    }
    void TearDown() override {
        engine::wait_for_saves();  // nothing lands in the folder after it is gone
        reset_stores();
        forget_process_state();
        skyrend::CampaignState::on_new_game_data_version = std::move(saved_hook_);
        engine::set_pack_dir({});
        engine::set_save_dir({});
    }

    static void reset_stores() {
        skyrend::GameConfig::reset();
        skyrend::CampaignState::reset();
        skyrend::ScoreStore::reset();
        skyrend::DailyStore::reset();
        skyrend::DailyChallenge::reset();
        skyrend::DailyClock::set({});
        skyrend::ControlBindings::reset();
    }

    /// What a test registers beyond the stores: the scenes it builds, the game's default font.
    static void forget_process_state() {
        engine::SceneTree::unregister_all_scenes();
        engine::set_default_font_path({});
    }

    /// Writes game.ini and makes the next lookup read it.
    void write_game_ini(const std::string& text) {
        write(game_ini_path(), text);
        skyrend::GameConfig::reset();
    }
    std::filesystem::path game_ini_path() const { return pack_.path() / "game.ini"; }

    void write_save(const std::string& name, const std::string& text) { write(save_.path() / name, text); }
    std::string read_save(const std::string& name) const {
        engine::wait_for_saves();
        std::ifstream in(save_.path() / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    bool save_exists(const std::string& name) const {
        engine::wait_for_saves();
        return std::filesystem::exists(save_.path() / name);
    }
    const std::filesystem::path& save_dir() const { return save_.path(); }

    static void write(const std::filesystem::path& file, const std::string& text) {
        engine::wait_for_saves();  // a save still queued would land over this text
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
    }

    std::function<void(int)> saved_hook_;
    TempDir pack_;
    TempDir save_;
    engine::LogCapture log;
};

}  // namespace skyrend_test
