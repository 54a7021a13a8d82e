/*
 * Stages a finished, won battle on the real battle scene and saves one picture of its result
 * overlay. The run loads the scene, lets it settle, overwrites the battle's statistics, shows the
 * overlay and settles again before saving. Both staging functions work on the same
 * BattleController, and the statistics have to be in place before the overlay is filled from them.
 */
#include "app/capture/victory_preview.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/node2d.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "game/player/turret.h"
#include "game/battle/battle_controller.h"

namespace skyrend::capture {

namespace {
constexpr int SETTLE_BEFORE_STAGING = 12;
constexpr int SETTLE_BEFORE_SAVING = 8;

// A null node is skipped, so a battle scene lacking one of these controls can still be staged.
template <class T>
void show(T* node, bool visible) {
    if (node) node->set_visible(visible);
}

// Every child taken out of the container at once, so nothing it held acts in the next frame.
void remove_all_children(engine::Node* container) {
    // Taking the last child each time keeps the remaining indices valid while the container
    // shrinks.
    if (!container) return;
    while (container->child_count() > 0) container->remove_child(*container->child(container->child_count() - 1));
}
}  // namespace

void stage_victory_statistics(BattleController& battle) {
    if (engine::SceneTree* tree = battle.tree()) tree->set_paused(false);
    battle.countdown_active = false;
    battle.spawning_enabled = false;
    battle.game_over = true;
    show(battle.feedback.countdown_layer, false);
    remove_all_children(battle.aircraft_container);
    remove_all_children(battle.paratrooper_container);

    BattleStats& stats = battle.stats;
    stats.base_enemy_score = 0;
    // The breakdown is registered once per kill, but the total grows once per row: helicopters add
    // 22 × 10 = 220 of the 655 points.
    for (const StagedKills& row : PREVIEW_KILLS) {
        const std::string key(row.score_key);
        for (int i = 0; i < row.kills; ++i) stats._register_score_breakdown(key, row.points);
        stats.base_enemy_score += row.kills * row.points;
    }
    stats.shots_fired = 20;
    stats.shots_hit = 18;
    stats.paratroopers_destroyed = 31;
    stats.landed_left = 1;
    stats.landed_right = 1;
    // Keep this in step with PREVIEW_KILLS: 22 helicopters, 7 bombers and 5 drones make 34, and
    // the 31 paratroopers above match their row too.
    stats.aircraft_destroyed = 34;
    stats.aircraft_spawned = 36;
    if (auto* turret = dynamic_cast<Turret*>(battle.turret)) {
        turret->max_health = 200.0;
        turret->health = 184.0;
    }
    // Calculated only after the statistics and the turret's health are set. The same number then
    // serves as both score and high score, so the two agree on the picture.
    const int final_score = battle.summary._calculate_final_score();
    stats.location_score = final_score;
    battle.summary.location_high_score = final_score;
    battle.summary.location_score_improved = true;
}

void show_staged_victory_overlay(BattleController& battle) {
    BattleSummary& summary = battle.summary;
    show(battle.overlay, true);
    if (battle.game_over_label) battle.game_over_label->set_text(battle._location_banner_name() + " DEFENDED");
    show(battle.score_summary_label, false);
    summary._populate_victory_score_summary();
    show(summary.score_summary_table, true);
    // The buttons first, as a won battle shows them: CONTINUE, RESTART (R) and EXIT in a row.
    show(battle.restart_label, false);
    show(battle.restart_button, true);
    show(battle.main_menu_button, false);
    show(battle.continue_button, true);
    show(battle.exit_button, true);
    summary._layout_victory_panel();
    // Comes last, once the table is filled and the panel laid out, so the picture doesn't catch a
    // reveal half way.
    summary._complete_victory_reveal_instantly();
}

int run_victory_preview(CaptureSession& session) {
    const std::string scene = "Main";
    auto loaded = session.switch_to<BattleController>(scene);
    if (!loaded) {
        engine::log_error(error_line("Could not load %s: %d", scene, loaded.error));
        return 1;
    }
    session.settle(SETTLE_BEFORE_STAGING);
    stage_victory_statistics(*loaded.scene);
    show_staged_victory_overlay(*loaded.scene);
    session.settle(SETTLE_BEFORE_SAVING);

    const CaptureError saved = session.save(VICTORY_PREVIEW_PATH);
    if (saved != CaptureError::none) {
        engine::log_error(error_line("Could not save %s: %d", VICTORY_PREVIEW_PATH, saved));
        return 1;
    }
    engine::log_info(std::string("Saved ") + std::string(VICTORY_PREVIEW_PATH));
    return 0;
}

}  // namespace skyrend::capture
