#pragma once
// The end of a won or lost battle: the final score with its four bonuses, the statistics record
// that goes with a result to the local score store and the leaderboard queue, and the result
// overlay: the victory summary table revealed row by row, the "NEW BEST SCORE" badge, and the
// short message after a defeat. The battle controller owns one and calls it at the end of its
// victory and defeat sequences; the bonus arithmetic itself is in battle_summary_bonuses.h.
//
//   battle.stats.location_score = battle.summary._calculate_final_score();
//   battle.summary._submit_location_score();   // store, then queue for the leaderboard
//   battle.summary._show_victory_overlay();    // fill, lay out, reveal (world paused)
//
// Contents: bonuses and final score · statistics record and recording · summary table and reveal ·
// badge · panel layouts · defeat message.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/routine.h"
#include "engine/render/texture.h"
#include "game/battle/battle_summary_bonuses.h"

namespace engine {
class Button;
class Container;
class Control;
class Grid;
class Label;
class Tween;
}  // namespace engine

namespace skyrend {

class BattleController;
class NewBestStar;

/// One category's result: its measure, the tier it reached and the bonus that tier adds.
struct CategoryBonus {
    BonusMeasure measure;
    BonusTier tier;   ///< name empty when computed without names
    int bonus = 0;    ///< points added to the final score
    bool earned() const { return tier.percent > 0; }
};

/// The four categories of a victory, indexed by BonusCategory.
struct VictoryBonuses {
    std::array<CategoryBonus, 4> categories;
    const CategoryBonus& operator[](BonusCategory c) const { return categories[static_cast<std::size_t>(c)]; }
    /// The sum of the four bonuses.
    int total() const;
};

class BattleSummary {
public:
    explicit BattleSummary(BattleController& battle) : battle_(battle) {}
    ~BattleSummary();
    BattleSummary(const BattleSummary&) = delete;
    BattleSummary& operator=(const BattleSummary&) = delete;

    /// A row of the summary table that shows itself during the reveal.
    struct RevealStep {
        std::array<engine::Control*, 6> cells{};  ///< non-owning; cells of the summary table
        engine::Label* count_label = nullptr;     ///< the cell that counts up (column 6)
        int target = 0;                           ///< the number it counts up to
        engine::Control* pop_cell = nullptr;      ///< the cell that pops, or null
        bool star_row = false;                    ///< a bonus row whose bonus was earned
        bool final_row = false;                   ///< the emphasised "Final Score" row
    };

    // --- state --------------------------------------------------------------------------
    bool location_score_improved = false;   ///< the victory beat the stored best
    std::int64_t location_high_score = 0;   ///< stored best of the location (start; raised by a new best)
    std::int64_t campaign_total_score = 0;  ///< campaign total (start; re-read after recording)
    std::vector<RevealStep> victory_reveal_steps;
    engine::Label* victory_base_label = nullptr;  ///< the "Score" row's counting cell
    int victory_base_target = 0;                  ///< the raw score it counts up to
    bool victory_reveal_playing = false;          ///< the reveal runs (for tools and tests)

    // --- objects created at start inside `Overlay` (non-owning; null without an overlay) --
    engine::Grid* score_summary_table = nullptr;  ///< `ScoreSummaryTable`, six columns
    engine::Container* new_best_badge = nullptr;  ///< `NewBestBadge`
    engine::Label* new_best_badge_label = nullptr;
    NewBestStar* new_best_badge_star = nullptr;

    /// Summary table widths of the six columns, pixels (766 in all).
    static constexpr std::array<double, 6> COLUMN_WIDTHS = {300, 270, 26, 56, 26, 88};

    // --- start of the battle ------------------------------------------------------------
    /// Creates the summary table and the new-best badge inside `Overlay`, both hidden.
    void _setup();
    /// Reads the location's stored best and the campaign total.
    void _load_stored_scores();
    /// The stored best of the battle's location and the campaign total, at its difficulty.
    std::int64_t _stored_location_best() const;
    std::int64_t _stored_total() const;

    // --- bonuses and the final score ----------------------------------------------------
    /// The four categories from the battle's statistics and the turret's health now; with
    /// `with_names` the tier names are read too.
    VictoryBonuses _compute_bonuses(bool with_names = true) const;
    /// The points won plus the four bonuses, at least 0.
    int _calculate_final_score() const;
    /// The sum over the scoring order of count × points.
    int _raw_score() const;

    // --- recording the result -----------------------------------------------------------
    /// The statistics record of this battle, every key in order.
    nlohmann::ordered_json _best_score_stats() const;
    /// Stores the result locally (new best or not), re-reads the campaign total, then queues it
    /// for the leaderboard.
    void _submit_location_score();
    /// Queues the result on a leaderboard client made a child of the battle; the client removes
    /// itself when it reports success or failure.
    void _submit_remote_score();

    // --- the victory overlay ------------------------------------------------------------
    /// Fills the table, shows it, hides the badge, lays out the panel and starts the reveal.
    void _show_victory_overlay();
    /// Rebuilds the table's rows and reveal steps from the battle's statistics, in the largest
    /// of the table's type sizes at which the victory panel fits the 720 px screen.
    void _populate_victory_score_summary();
    /// The table's rows and reveal steps in one type size (cells, emphasised cells), px.
    void _fill_victory_table(int cell_font_size, int emphasised_font_size);
    /// Height of the victory panel around a table `table_height` px high, px.
    double _victory_panel_height(double table_height) const;
    /// Places the panel, title, table, badge room and buttons for a victory.
    void _layout_victory_panel();
    /// Starts the reveal (a routine of the battle, running during the world pause).
    void _play_victory_reveal();
    /// Every counting cell at its target, every row shown, the badge shown on a new best; no
    /// animation. Stops a running reveal.
    void _complete_victory_reveal_instantly();
    /// Shows the badge below the table and starts its breathing — or hides it when the best was
    /// not beaten.
    void _show_new_best_badge();
    /// Stops the breathing and the star and hides the badge.
    void _hide_new_best_badge();

    // --- the defeat overlay -------------------------------------------------------------
    /// Defeat layout, badge and table hidden, the defeat message.
    /// The result's WATCH REPLAY (the replays' button on the overlay), or null.
    engine::Button* _watch_replay_button() const;
    void _show_defeat_overlay();
    /// Places the panel, title, message and the three buttons for a defeat.
    void _apply_game_over_overlay_layout();
    /// The defeat message in `ScoreSummaryLabel`: how long the turret held and how many enemies fell.
    void _show_game_over_summary();

    /// "%02d:%02d" of whole minutes and seconds, the seconds cut down from `seconds` (at least 0).
    static std::string format_time_held(double seconds);
    /// `pattern` with its first "%s" replaced by `time_text` and the first "%d" after it by
    /// `enemies`; "%%" reads "%". A pattern without them is shown as it stands.
    static std::string format_defeat_progress(const std::string& pattern, const std::string& time_text, int enemies);

private:
    engine::Routine _run_victory_reveal(unsigned generation);
    /// Counts a cell up from 0 to `target` over `seconds`; the time to wait for it (0 at once).
    double _count_up(engine::Label& label, int target, double seconds);
    void _pop(engine::Control& cell, double scale, double seconds);
    void _fade_in(const RevealStep& step);
    void _stop_reveal();
    std::optional<double> _turret_health_ratio() const;
    double _turret_field(bool max) const;

    BattleController& battle_;
    engine::TextureRef star_sheet_;
    std::vector<std::shared_ptr<engine::Tween>> reveal_tweens_;
    std::shared_ptr<engine::Tween> breathing_;
    unsigned reveal_generation_ = 0;  ///< a reveal of an older filling stops at its next step
};

}  // namespace skyrend
