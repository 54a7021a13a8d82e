// The screenshot capture tools, run headless over a copy of the game's pack in a temporary
// folder: every menu shot written and changed by its action, the victory preview's staged
// result and its picture, what a failed save or a wrong scene reports, and that a capture never
// touches the player's own save folder.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/capture/capture_session.h"
#include "app/capture/menu_capture.h"
#include "app/capture/victory_preview.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/files/paths.h"
#include "engine/files/save_queue.h"
#include "engine/render/font.h"
#include "engine/render/pixel_image.h"
#include "engine/render/text.h"
#include "engine/render/texture.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "game/player/turret.h"
#include "game/battle/battle_controller.h"
#include "game/systems/campaign_state.h"
#include "game/systems/game_config.h"
#include "game/systems/score_store.h"
#include "tests/engine/files/temp_dir.h"
#include "tests/engine/net/loopback_server.h"

namespace {

namespace fs = std::filesystem;
using skyrend::BattleController;
using skyrend::capture::CaptureError;
using skyrend::capture::CaptureSession;

void reset_process_state() {
    skyrend::GameConfig::reset();
    skyrend::CampaignState::reset();
    skyrend::ScoreStore::reset();
    engine::clear_texture_cache();
    engine::clear_text_cache();
    engine::clear_font_cache();
}

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The game's pack without its music (long to decode, and no picture needs it).
        fs::create_directories(pack_dir());
        for (const auto& entry : fs::directory_iterator(SKYREND_SOURCE_PACK_DIR)) {
            const std::string name = entry.path().filename().string();
            if (name == "music" || name == "screenshots") continue;
            fs::copy(entry.path(), pack_dir() / name, fs::copy_options::recursive);
        }
        fs::create_directories(save_dir());
        reset_process_state();
    }
    void TearDown() override {
        session_.reset();
        reset_process_state();
        engine::set_pack_dir({});
        engine::set_save_dir({});
    }

    fs::path pack_dir() const { return root_.path() / "pack"; }
    fs::path save_dir() const { return root_.path() / "save"; }

    /// A started headless session over the copied pack; `own_save` names the test's save folder.
    CaptureSession& start_session(bool own_save = true) {
        engine::AppOptions options;
        options.headless = true;
        options.seed = 7;
        options.pack_dir = pack_dir().string();
        if (own_save) options.save_dir = save_dir().string();
        session_ = std::make_unique<CaptureSession>(options, "capture_test");
        EXPECT_TRUE(session_->start());
        return *session_;
    }

    /// The battle after the preview's 12 frames, staged and showing its result.
    BattleController& staged_battle() {
        CaptureSession& session = start_session();
        auto loaded = session.switch_to<BattleController>("Main");
        EXPECT_TRUE(loaded);
        session.settle(12);
        skyrend::capture::stage_victory_statistics(*loaded.scene);
        skyrend::capture::show_staged_victory_overlay(*loaded.scene);
        return *loaded.scene;
    }

    /// The file a pack:// path names in the copied pack.
    fs::path in_pack(std::string_view pack_path) const {
        return pack_dir() / std::string(pack_path.substr(std::string_view("pack://").size()));
    }

    static engine::PixelImage load_picture(const fs::path& file) {
        engine::TextureRef picture = engine::load_texture(file.string());
        return picture ? picture->pixels() : engine::PixelImage{};
    }

    skyrend_test::TempDir root_;
    std::unique_ptr<CaptureSession> session_;
};

/// Pixels that differ between two pictures of the same size.
std::size_t differing_pixels(const engine::PixelImage& a, const engine::PixelImage& b) {
    std::size_t n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (!(a.pixel(x, y) == b.pixel(x, y))) ++n;
    return n;
}

// ---------------------------------------------------------------------------------------------
// The menu capture
// ---------------------------------------------------------------------------------------------

TEST_F(CaptureTest, MenuCaptureWritesEveryShotAndEachActionVisiblyChangesItsScreen) {
    CaptureSession& session = start_session();
    ASSERT_EQ(skyrend::capture::run_menu_capture(session), 0);

    // Each screen's first shot is the screen as it opens; every later shot of it must differ
    // from that by more than an animation would (1% of the screen).
    std::map<skyrend::capture::ShotScreen, engine::PixelImage> as_opened;
    for (const auto& shot : skyrend::capture::menu_shots()) {
        const engine::PixelImage picture = load_picture(in_pack(skyrend::capture::menu_shot_path(shot)));
        if (shot.full_hd) {
            // A full screen of 1920 x 1080: the whole picture scaled up, the focus frame in gold.
            ASSERT_EQ(picture.width, 1920) << shot.file_name;
            ASSERT_EQ(picture.height, 1080) << shot.file_name;
            EXPECT_GT(picture.count_differing(engine::Rgba8{0, 0, 0, 255}), picture.rgba.size() / 4 / 2)
                << shot.file_name;
            EXPECT_GT(picture.count_differing(picture.pixel(0, 0)), picture.rgba.size() / 4 / 2) << shot.file_name;
            continue;
        }
        ASSERT_EQ(picture.width, 1280) << shot.file_name;
        ASSERT_EQ(picture.height, 720) << shot.file_name;
        if (!shot.action) {
            as_opened[shot.screen] = picture;
            continue;
        }
        ASSERT_TRUE(as_opened.count(shot.screen)) << shot.file_name;
        EXPECT_GT(differing_pixels(picture, as_opened[shot.screen]), 1280u * 720u / 100u) << shot.file_name;
    }
}

TEST_F(CaptureTest, MenuCaptureStopsWithAnErrorAtAScreenThatCannotBeLoaded) {
    CaptureSession& session = start_session();
    engine::SceneTree::register_scene("MapMenu", [] { return std::make_unique<engine::Node>("NotAMap"); });
    engine::LogCapture log;
    EXPECT_EQ(skyrend::capture::run_menu_capture(session), 1);
    EXPECT_EQ(log.count_containing("Could not load scene MapMenu: 2"), 1u);
    const auto shots = skyrend::capture::menu_shots();
    EXPECT_TRUE(fs::exists(in_pack(skyrend::capture::menu_shot_path(shots[6]))));   // the last main menu shot
    EXPECT_FALSE(fs::exists(in_pack(skyrend::capture::menu_shot_path(shots[7]))));  // the map's
    EXPECT_FALSE(fs::exists(in_pack(skyrend::capture::menu_shot_path(shots.back()))));
}

// ---------------------------------------------------------------------------------------------
// The victory preview
// ---------------------------------------------------------------------------------------------

TEST_F(CaptureTest, VictoryPreviewStagesTheTableOfKillsOnAStoppedBattle) {
    BattleController& battle = staged_battle();

    EXPECT_FALSE(battle.tree()->paused());
    EXPECT_FALSE(battle.countdown_active);
    EXPECT_FALSE(battle.spawning_enabled);
    EXPECT_TRUE(battle.game_over);
    ASSERT_NE(battle.aircraft_container, nullptr);
    EXPECT_EQ(battle.aircraft_container->child_count(), 0u);

    const skyrend::BattleStats& stats = battle.stats;
    EXPECT_EQ(stats.base_enemy_score, 655);
    const std::vector<std::string> order{"helicopter", "paratrooper", "bomber", "bomber_bomb", "drone"};
    EXPECT_EQ(stats.score_order, order);
    for (const auto& row : skyrend::capture::PREVIEW_KILLS) {
        const auto it = stats.score_breakdown.find(std::string(row.score_key));
        ASSERT_NE(it, stats.score_breakdown.end()) << row.score_key;
        EXPECT_EQ(it->second.count, row.kills) << row.score_key;
        EXPECT_EQ(it->second.points, row.points) << row.score_key;
    }
    auto* turret = dynamic_cast<skyrend::Turret*>(battle.turret);
    ASSERT_NE(turret, nullptr);
    EXPECT_DOUBLE_EQ(turret->health, 184.0);
    EXPECT_DOUBLE_EQ(turret->max_health, 200.0);

    // A new best of the whole final score: the points and every bonus the staged battle earned.
    EXPECT_GT(stats.location_score, stats.base_enemy_score);
    EXPECT_EQ(battle.summary.location_high_score, stats.location_score);
    EXPECT_TRUE(battle.summary.location_score_improved);
}

TEST_F(CaptureTest, VictoryPreviewShowsTheResultWithTheBadgeAndThreeButtonsSideBySide) {
    BattleController& battle = staged_battle();
    session_->settle(8);

    EXPECT_TRUE(battle.overlay->visible());
    EXPECT_EQ(battle.game_over_label->text(), battle._location_banner_name() + " DEFENDED");
    EXPECT_FALSE(battle.score_summary_label->visible());
    ASSERT_NE(battle.summary.score_summary_table, nullptr);
    EXPECT_TRUE(battle.summary.score_summary_table->visible());
    ASSERT_NE(battle.summary.new_best_badge, nullptr);
    EXPECT_TRUE(battle.summary.new_best_badge->visible());
    EXPECT_FALSE(battle.summary.victory_reveal_playing);
    for (engine::Control* hidden : {static_cast<engine::Control*>(battle.restart_label),
                                    static_cast<engine::Control*>(battle.main_menu_button)})
        EXPECT_FALSE(hidden->visible()) << hidden->name();

    // Laid out as a won battle is: Continue, Restart (R) and Exit on one line below the badge.
    const engine::Rect2 cont = battle.continue_button->global_rect();
    const engine::Rect2 restart = battle.restart_button->global_rect();
    const engine::Rect2 exit = battle.exit_button->global_rect();
    const engine::Rect2 badge = battle.summary.new_best_badge->global_rect();
    EXPECT_TRUE(battle.continue_button->visible() && battle.restart_button->visible() && battle.exit_button->visible());
    EXPECT_EQ(battle.restart_button->text(), "RESTART (R)");
    EXPECT_LE(cont.end().x, restart.position.x);
    EXPECT_LE(restart.end().x, exit.position.x);
    EXPECT_DOUBLE_EQ(cont.position.y, exit.position.y);
    EXPECT_DOUBLE_EQ(restart.position.y, exit.position.y);
    EXPECT_GE(exit.position.y, badge.end().y);
}

TEST_F(CaptureTest, VictoryPreviewWritesAFullScreenPictureOfTheResult) {
    CaptureSession& session = start_session();
    EXPECT_EQ(skyrend::capture::run_victory_preview(session), 0);

    const engine::PixelImage picture = load_picture(in_pack(skyrend::capture::VICTORY_PREVIEW_PATH));
    ASSERT_EQ(picture.width, 1280);
    ASSERT_EQ(picture.height, 720);
    // Not one flat colour: the battlefield, the panel and its text all show.
    EXPECT_GT(picture.count_differing(picture.pixel(0, 0)), picture.rgba.size() / 4 / 2);
    EXPECT_GT(picture.count_differing(engine::Rgba8{0, 0, 0, 255}), picture.rgba.size() / 4 / 2);
}

// ---------------------------------------------------------------------------------------------
// Failures
// ---------------------------------------------------------------------------------------------

TEST_F(CaptureTest, APictureThatCannotBeWrittenIsReportedAndFailsTheRun) {
    // A file where the screenshots folder should be: nothing can be written below it.
    std::ofstream(pack_dir() / "screenshots") << "not a folder";
    CaptureSession& session = start_session();
    engine::LogCapture log;
    EXPECT_EQ(skyrend::capture::run_victory_preview(session), 1);
    EXPECT_EQ(log.count_containing("Could not save pack://screenshots/new_best_badge_preview.png: 3"), 1u);
}

TEST_F(CaptureTest, SwitchingSaysWhyAScreenCannotBeShown) {
    CaptureSession& session = start_session();
    const struct {
        const char* scene;
        CaptureError error;
    } cases[] = {
        {"NoSuchScreen", CaptureError::unknown_scene},
        {"MainMenu", CaptureError::wrong_scene},  // a screen, but not the battle
        {"Main", CaptureError::none},
    };
    for (const auto& c : cases) {
        auto loaded = session.switch_to<BattleController>(c.scene);
        EXPECT_EQ(loaded.error, c.error) << c.scene;
        EXPECT_EQ(static_cast<bool>(loaded), c.error == CaptureError::none) << c.scene;
    }
    EXPECT_EQ(skyrend::capture::error_line("Could not load scene %s: %d", "NoSuchScreen", CaptureError::unknown_scene),
              "Could not load scene NoSuchScreen: 1");
}

// ---------------------------------------------------------------------------------------------
// The network
// ---------------------------------------------------------------------------------------------

// A pack whose leaderboard is on and points at a (loopback) service: the shots still show only
// what the tools stage, and not one request leaves the process.
TEST_F(CaptureTest, NeitherToolUsesTheNetworkEvenWithTheLeaderboardConfigured) {
    std::atomic<int> requests{0};
    engine::test::LoopbackServer service([&](httplib::Server& server) {
        server.Get(".*", [&](const httplib::Request&, httplib::Response& res) {
            ++requests;
            res.set_content(R"({"latest_version":"9.9.9","min_supported_version":"9.0.0"})", "application/json");
        });
        server.Post(".*", [&](const httplib::Request&, httplib::Response& res) {
            ++requests;
            res.set_content(R"({"ok":true})", "application/json");
        });
    });
    const fs::path ini = pack_dir() / "game.ini";
    std::stringstream text;
    text << std::ifstream(ini).rdbuf();
    std::string edited = std::regex_replace(text.str(), std::regex("\\[leaderboard\\]\nenabled = false\napi_base_url = \"\"\napi_key = \"\""),
                                            "[leaderboard]\nenabled = true\napi_base_url = \"" + service.url("") +
                                                "\"\napi_key = \"test-key\"");
    ASSERT_NE(edited, text.str()) << "the pack's [leaderboard] section changed: update this test";
    std::ofstream(ini, std::ios::trunc) << edited;

    CaptureSession& session = start_session();
    EXPECT_EQ(skyrend::capture::run_victory_preview(session), 0);
    EXPECT_EQ(skyrend::capture::run_menu_capture(session), 0);
    session.settle(30);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // anything sent has arrived by now
    EXPECT_EQ(requests.load(), 0);
}

// ---------------------------------------------------------------------------------------------
// The player's own save
// ---------------------------------------------------------------------------------------------

TEST_F(CaptureTest, AWonBattleWithoutASaveFolderLeavesThePlayersSaveAlone) {
    engine::set_save_dir(save_dir());  // stands for the player's folder
    CaptureSession& session = start_session(/*own_save=*/false);
    const fs::path used = engine::save_dir();
    EXPECT_NE(used, save_dir());

    auto loaded = session.switch_to<BattleController>("Main");
    ASSERT_TRUE(loaded);
    session.settle(10);
    loaded.scene->start_routine(loaded.scene->_trigger_victory());  // frees location 1, records a score
    session.settle(4);
    EXPECT_TRUE(skyrend::CampaignState::is_freed(1));
    engine::wait_for_saves();  // the save thread writes the files; the check is of the disk
    EXPECT_TRUE(fs::exists(used / "campaign.cfg"));

    session_.reset();
    EXPECT_FALSE(fs::exists(used));
    EXPECT_TRUE(fs::is_empty(save_dir()));
}

}  // namespace
