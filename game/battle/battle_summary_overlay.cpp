// The result overlay: the summary table and its reveal, the "NEW BEST SCORE" badge, and the
// victory and defeat layouts of the overlay's panel, labels and buttons.
//
// Contents: looks and cells · set-up · filling the table · the reveal · badge · layouts.
#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/node2d.h"
#include "engine/core/tween.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "game/systems/number_format.h"
#include "game/battle/battle_controller.h"
#include "game/battle/battle_summary.h"
#include "game/battle/battle_summary_star.h"
#include "game/systems/game_config.h"
#include "game/systems/menu_layout.h"
#include "game/systems/ui_style.h"

namespace skyrend {

// [SECTION] looks and cells

namespace {

// Handed to the tweens and waits of the reveal and the badge, so they go on while the battle is
// paused.
constexpr auto DURING_PAUSE = engine::RunsDuringPause::yes;

// By column: name, count, "x", points, "=", total. Numbers are set right so that their digits line
// up down the table.
constexpr std::array<engine::HAlign, 6> COLUMN_ALIGN = {engine::HAlign::left,  engine::HAlign::right,
                                                        engine::HAlign::center, engine::HAlign::right,
                                                        engine::HAlign::center, engine::HAlign::right};
constexpr double CELL_HEIGHT = 24.0;
/// Type sizes of the table's cells and emphasised cells, largest first: a battle with many
/// kinds of kill takes a smaller one so that the panel still fits the screen.
constexpr std::array<std::array<int, 2>, 4> TABLE_FONT_SIZES{{{30, 32}, {26, 28}, {22, 24}, {18, 20}}};
// Leaves 720 - 2 × 8 = 704 px for the panel, the limit used both for choosing the type size and
// for scaling the table.
constexpr double PANEL_SCREEN_MARGIN = 8.0;  ///< px the victory panel keeps from the screen's top and bottom
constexpr double SPACER_HEIGHT = 8.0;
constexpr double REVEAL_FADE_SECONDS = 0.16;
constexpr double FIRST_DING_HZ = 520.0;
// Added after each earned bonus: four earned bonuses sound at 520, 610, 700 and 790 Hz, still
// below the final score's 980.
constexpr double DING_STEP_HZ = 90.0;
constexpr double FINAL_DING_HZ = 980.0;
constexpr double NEW_BEST_DING_HZ = 1180.0;

// The victory panel, in px of the 1280 × 720 screen.
constexpr double SCREEN_W = 1280.0;
constexpr double SCREEN_H = 720.0;
// Centres the table: 257 + 766 / 2 = 640, half the screen's width. Change it together with
// TABLE_WIDTH.
constexpr double TABLE_LEFT = 257.0;
constexpr double TABLE_WIDTH = 766.0;
constexpr double TITLE_TOP = 26.0;
constexpr double TITLE_HEIGHT = 50.0;
constexpr double TITLE_INSET = 30.0;
constexpr double TITLE_TO_TABLE = 16.0;
// Centres the badge in the same way: 470 + 340 / 2 = 640.
constexpr double BADGE_LEFT = 470.0;
constexpr double BADGE_WIDTH = 340.0;
constexpr double BADGE_HEIGHT = 40.0;
constexpr double TABLE_TO_BADGE = 2.0;
constexpr double BADGE_TO_BUTTONS = 16.0;
constexpr double TABLE_TO_BUTTONS = 18.0;
constexpr ByLayout<double> BUTTON_HEIGHT{.desktop = 50.0, .phone = 84.0};
constexpr double ROW_BUTTON_GAP = 16.0;        ///< between the victory's buttons when four share the row
constexpr double ROW_BUTTON_MIN_WIDTH = 150.0;
constexpr double PANEL_BOTTOM_MARGIN = 26.0;

// Replaces the alpha alone, so a tint already set on the node survives fading.
void set_alpha(engine::Node2D& node, double alpha) { node.set_modulate(node.modulate().with_alpha(alpha)); }

// A phone's 32 px text needs wider number columns; the table keeps its width.
constexpr ByLayout<std::array<double, 6>> COLUMN_WIDTHS{.desktop = BattleSummary::COLUMN_WIDTHS,
                                                        .phone = {300, 230, 26, 80, 26, 104}};

// Rows count from 0 and columns from 1, so the first cell is "R0C1".
std::string cell_name(std::size_t row, std::size_t column) {
    return "R" + std::to_string(row) + "C" + std::to_string(column + 1);
}

/// Builds rows of six cells into the summary table.
class TableBuilder {
public:
    // Keeps references to the table and the looks, so it must not outlive either. Row numbering
    // starts at 0, which suits a table that has just been emptied.
    TableBuilder(engine::Grid& table, const BattleFeedback& looks, int cell_font_size, int emphasised_font_size)
        : table_(table), looks_(looks), cell_font_size_(cell_font_size), emphasised_font_size_(emphasised_font_size) {}

    /// A text cell of the current row in its column's look.
    engine::Label& text(std::string value, bool emphasised = false) {
        // The index is taken before _end_cell, which may set column_ back to 0 when this cell
        // completes the row.
        const std::size_t column = column_++;
        auto& label = table_.create_child<engine::Label>(cell_name(row_, column), std::move(value));
        label.set_custom_minimum_size({COLUMN_WIDTHS()[column], CELL_HEIGHT});
        label.set_align(COLUMN_ALIGN[column], engine::VAlign::center);
        label.set_clip_text(true);
        label.set_pointer_filter(engine::PointerFilter::ignore);
        label.set_style(looks_._make_hud_label_settings(emphasised ? emphasised_font_size_ : cell_font_size_));
        cells_[column] = &label;
        _end_cell();
        return label;
    }

    /// Column 1 of a bonus row: a star slot and "Category: Tier".
    engine::Row& tier(const std::string& caption, bool earned, const engine::TextureRef& sheet, double fps) {
        const std::size_t column = column_++;
        auto& cell = table_.create_child<engine::Row>(cell_name(row_, column));
        cell.set_custom_minimum_size({COLUMN_WIDTHS()[column], CELL_HEIGHT});
        cell.set_separation(4.0);
        cell.set_pointer_filter(engine::PointerFilter::ignore);
        // An unearned tier gets an empty slot of the star's size, so captions start at the same
        // place in both kinds of row.
        if (earned) {
            cell.create_child<NewBestStar>("Star", sheet, fps).start();
        } else {
            auto& slot = cell.create_child<engine::Control>("StarSlot");
            slot.set_custom_minimum_size({NewBestStar::SIDE, NewBestStar::SIDE});
            slot.set_size_flags_horizontal(engine::SizeFlags::shrink_begin);
            slot.set_size_flags_vertical(engine::SizeFlags::shrink_center);
            slot.set_pointer_filter(engine::PointerFilter::ignore);
        }
        auto& label = cell.create_child<engine::Label>("TierLabel", caption);
        label.set_style(looks_._make_hud_label_settings(cell_font_size_));
        label.set_align(engine::HAlign::left, engine::VAlign::center);
        label.set_clip_text(true);
        // The caption takes the width left over beside the star or slot.
        label.set_size_flags_horizontal(engine::SizeFlags::expand_fill);
        label.set_pointer_filter(engine::PointerFilter::ignore);
        cells_[column] = &cell;
        _end_cell();
        return cell;
    }

    /// A row of six empty cells `height` px high.
    void spacer(double height) {
        // Call this only at the start of a row: the loop supplies the column for names and widths,
        // while column_ decides where the row ends. Begun mid-row, the two would disagree and the
        // blanks would spread over two rows.
        for (std::size_t column = 0; column < 6; ++column) {
            auto& cell = table_.create_child<engine::Control>(cell_name(row_, column));
            cell.set_custom_minimum_size({COLUMN_WIDTHS()[column], height});
            cell.set_pointer_filter(engine::PointerFilter::ignore);
            ++column_;
            _end_cell();
        }
    }

    /// The cells of the row finished last.
    const std::array<engine::Control*, 6>& last_row() const { return last_row_; }

private:
    void _end_cell() {
        // The sixth cell closes the row. The pointers move to last_row_ before cells_ is cleared,
        // so last_row() gives a whole row right after its last cell is added, and the previous row
        // while a new one is being built.
        if (column_ < 6) return;
        last_row_ = cells_;
        cells_ = {};
        column_ = 0;
        ++row_;
    }

    engine::Grid& table_;
    const BattleFeedback& looks_;  ///< the HUD look
    int cell_font_size_;
    int emphasised_font_size_;
    std::size_t row_ = 0;
    std::size_t column_ = 0;
    std::array<engine::Control*, 6> cells_{};
    std::array<engine::Control*, 6> last_row_{};
};

/// The summary table: a grid whose cells draw only inside the panel's border, so a row that
/// pops or grows past the table during the reveal never spills over the panel's edge.
class SummaryTable : public engine::Grid {
public:
    SummaryTable() : engine::Grid("ScoreSummaryTable", 6) {}
    /// The panel's inside, in the coordinates of the layer both are drawn on.
    void set_clip_area(engine::Rect2 area) { clip_area_ = area; }
    std::optional<engine::Rect2> children_clip_rect() const override {
        // Without an area there is no clipping; the area arrives with _layout_victory_panel.
        if (!clip_area_) return std::nullopt;
        const double s = scale().x;  // the table may be drawn smaller, evenly (never 0)
        // Turns the area from layer coordinates into the table's own: with the panel's inside at x
        // 240, the table at 257 and a scale of 0.5, the left edge is (240 - 257) / 0.5 = -34. This
        // holds only while the table scales about its top left corner, as the layout sets it.
        return engine::Rect2{(clip_area_->position - position()) / s, clip_area_->size / s};
    }

private:
    std::optional<engine::Rect2> clip_area_;
};

}  // namespace

// [SECTION] set-up

void BattleSummary::_setup() {
    // Loaded before the overlay test, so the sheet is requested even when there is no overlay. The
    // badge's star and the stars of the bonus rows share it.
    star_sheet_ = NewBestStar::load_sheet();
    engine::CanvasLayer* overlay = battle_.overlay;
    // Without an overlay neither table nor badge is created, which is why the other methods test
    // these pointers before use.
    if (!overlay) return;

    auto& table = overlay->create_child<SummaryTable>();
    table.set_h_separation(0.0);
    table.set_v_separation(0.0);
    table.set_pointer_filter(engine::PointerFilter::ignore);
    table.set_process_mode(engine::ProcessMode::always);
    table.hide();
    // Kept through the general grid pointer; _layout_victory_panel casts it back to SummaryTable
    // to set the clip area.
    score_summary_table = &table;

    auto& badge = overlay->create_child<engine::CenterBox>("NewBestBadge");
    badge.set_pointer_filter(engine::PointerFilter::ignore);
    badge.set_process_mode(engine::ProcessMode::always);
    badge.hide();
    auto& row = badge.create_child<engine::Row>("Row");
    row.set_separation(10.0);
    row.set_alignment(engine::BoxAlign::center);
    row.set_pointer_filter(engine::PointerFilter::ignore);
    new_best_badge_star =
        &row.create_child<NewBestStar>("Star", star_sheet_, GameConfig::float_value("ui", "new_best_star_fps", 5.0));
    auto& label = row.create_child<engine::Label>("Label", "NEW BEST SCORE");
    label.set_style(battle_.feedback._make_hud_label_settings(MenuLayout::text_size(30)));
    label.set_align(engine::HAlign::center, engine::VAlign::center);
    label.set_pointer_filter(engine::PointerFilter::ignore);
    new_best_badge_label = &label;
    new_best_badge = &badge;
}

// [SECTION] filling the table

void BattleSummary::_populate_victory_score_summary() {
    // The height is known only once the cells exist, so each size is tried by rebuilding the whole
    // table, and the first that fits is kept. If none fits, the table stays in the smallest type
    // and _layout_victory_panel scales it down.
    for (const auto& [cell, emphasised] : TABLE_FONT_SIZES) {
        // A phone reads the summary at its least menu size, whatever fits on a desktop.
        _fill_victory_table(MenuLayout::text_size(cell), MenuLayout::text_size(emphasised));
        if (!score_summary_table) return;
        const double table_h = score_summary_table->combined_minimum_size().y;
        if (_victory_panel_height(table_h) <= SCREEN_H - 2.0 * PANEL_SCREEN_MARGIN) return;
    }
}

// Writes the rows from the battle's statistics and records in victory_reveal_steps what the reveal
// has to animate. The "Score" row is no step: its label and target are kept apart, because it
// stands visible from the start and counts up first.
void BattleSummary::_fill_victory_table(int cell_font_size, int emphasised_font_size) {
    // Must come before the cells are removed: running tweens and a waiting reveal routine hold
    // plain pointers to them.
    _stop_reveal();
    victory_reveal_steps.clear();
    victory_base_label = nullptr;
    victory_base_target = 0;
    if (!score_summary_table) return;
    engine::Grid& table = *score_summary_table;
    while (table.child_count() > 0) table.remove_child(*table.child(table.child_count() - 1));

    const BattleStats& s = battle_.stats;
    TableBuilder rows(table, battle_.feedback, cell_font_size, emphasised_font_size);

    for (const char* heading : {"", "COUNT", "", "PTS", "", "TOTAL"}) rows.text(heading, true);

    int raw_score = 0;
    // score_order sets the order of the rows; a key without an entry in the breakdown gets none.
    for (const auto& key : s.score_order) {
        const auto it = s.score_breakdown.find(key);
        if (it == s.score_breakdown.end()) continue;
        const int count = it->second.count, points = it->second.points;
        raw_score += count * points;
        rows.text(score_key_display_name(key));
        rows.text(format_number(std::int64_t{count}));
        rows.text("x");
        rows.text(format_number(std::int64_t{points}));
        rows.text("=");
        rows.text(format_number(std::int64_t{count} * points));
    }

    rows.text("Score");
    // Blanks fill columns 2 to 5 so that the value lands under TOTAL; a row short of six cells
    // would shift all that follow.
    for (int i = 0; i < 4; ++i) rows.text("");
    victory_base_label = &rows.text("0");
    victory_base_target = raw_score;

    rows.spacer(SPACER_HEIGHT);
    rows.text("Bonuses", true);
    for (int i = 0; i < 5; ++i) rows.text("", true);

    const VictoryBonuses bonuses = _compute_bonuses(true);
    const double star_fps = GameConfig::float_value("ui", "new_best_star_fps", 5.0);
    // Adds one row of six cells and its step. The counter must be the last cell, since it closes
    // the row that last_row() then returns.
    const auto bonus_row = [&](BonusCategory category, const std::string& detail) {
        const CategoryBonus& c = bonuses[category];
        engine::Row& tier_cell =
            rows.tier(std::string(bonus_category_title(category)) + ": " + c.tier.name, c.earned(), star_sheet_, star_fps);
        rows.text(detail);
        rows.text("");
        rows.text(c.earned() ? "+" + std::to_string(c.tier.percent) + "%" : "0%");
        rows.text("");
        engine::Label& count = rows.text("0");
        RevealStep step;
        step.cells = rows.last_row();
        step.count_label = &count;
        // The counter runs to the bonus in points, while the fourth column shows the percent it
        // came from.
        step.target = c.bonus;
        // An unearned row has no cell to pop and no star_row flag, so it fades in silently.
        step.pop_cell = c.earned() ? &tier_cell : nullptr;
        step.star_row = c.earned();
        victory_reveal_steps.push_back(step);
    };
    // Builds the second column, for example "95% (17/18 Shots)" from 95, 17 and 18.
    const auto detail = [](int percent, long long a, long long b, const char* unit) {
        return format_number(std::int64_t{percent}) + "% (" + format_number(std::int64_t{a}) + "/" + format_number(std::int64_t{b}) + " " + unit + ")";
    };

    // The accuracy and hull rows appear in any case, whereas homeland and airspace are left out
    // when there was nothing to measure.
    bonus_row(BonusCategory::accuracy,
              detail(bonuses[BonusCategory::accuracy].measure.percent, s.shots_hit, s.shots_fired, "Shots"));
    const int landed = s.landed_left + s.landed_right;
    // The same test as in homeland_measure: with no trooper destroyed or landed the row would read
    // 0 of 0.
    if (s.paratroopers_destroyed + landed > 0)
        bonus_row(BonusCategory::homeland, detail(bonuses[BonusCategory::homeland].measure.percent,
                                                  s.paratroopers_destroyed, s.paratroopers_destroyed + landed,
                                                  "Troopers"));
    if (s.aircraft_spawned > 0)
        bonus_row(BonusCategory::airspace, detail(bonuses[BonusCategory::airspace].measure.percent,
                                                  s.aircraft_destroyed, s.aircraft_spawned, "Aircraft"));
    // The HP figures are rounded for display. The percent is taken from the bonus measure, not
    // worked out from them, so the three may not match exactly.
    bonus_row(BonusCategory::hull, detail(bonuses[BonusCategory::hull].measure.percent,
                                          std::llround(_turret_field(false)), std::llround(_turret_field(true)), "HP"));

    rows.spacer(SPACER_HEIGHT);

    rows.text("Final Score", true);
    for (int i = 0; i < 4; ++i) rows.text("", true);
    engine::Label& final_count = rows.text("0", true);
    RevealStep final_step;
    final_step.cells = rows.last_row();
    final_step.count_label = &final_count;
    // Counts to the score recorded in the statistics; the rows above are not added up again here.
    final_step.target = s.location_score;
    final_step.pop_cell = final_step.cells[0];
    // Selects the longer count-up, the stronger pop and the final tone in _run_victory_reveal.
    final_step.final_row = true;
    victory_reveal_steps.push_back(final_step);

    // The cells of the steps become transparent but stay in the grid, so nothing moves when they
    // fade in. Headings, kill rows and the "Score" row belong to no step and show at once.
    for (const RevealStep& step : victory_reveal_steps)
        for (engine::Control* cell : step.cells)
            if (cell) set_alpha(*cell, 0.0);
}

// [SECTION] the reveal

void BattleSummary::_show_victory_overlay() {
    // Filling comes first: it ends an earlier reveal, and the layout needs the minimum size of the
    // new cells. The reveal starts last, when the cells it animates have been built and the panel
    // placed.
    _populate_victory_score_summary();
    if (score_summary_table) score_summary_table->show();
    // Clears a badge left from before; the new one appears at the end of the reveal.
    _hide_new_best_badge();
    _layout_victory_panel();
    _play_victory_reveal();
}

// The routine gets the current generation, so it must be started after
// _populate_victory_score_summary, which raises the number.
void BattleSummary::_play_victory_reveal() { battle_.start_routine(_run_victory_reveal(reveal_generation_)); }

// Plays the base score, then the steps in order, then the badge. It runs across many frames, so
// the table may be rebuilt or finished during any of its waits.
engine::Routine BattleSummary::_run_victory_reveal(unsigned generation) {
    const double base_seconds = GameConfig::float_value("ui", "victory_base_countup_seconds", 0.5);
    const double bonus_seconds = GameConfig::float_value("ui", "victory_bonus_countup_seconds", 0.35);
    const double final_seconds = GameConfig::float_value("ui", "victory_final_countup_seconds", 0.7);
    const double gap = GameConfig::float_value("ui", "victory_reveal_step_gap", 0.16);
    // _stop_reveal raises the generation, which tells a routine waking from a wait that its cells
    // may be gone or already in their final state.
    const auto stale = [this, generation] { return generation != reveal_generation_; };
    victory_reveal_playing = true;

    // Each wait is the count-up and the gap after it, on the timers' clock, so the steps add up
    // exactly whatever the frame time.
    double wait = victory_base_label ? _count_up(*victory_base_label, victory_base_target, base_seconds) : 0.0;
    // A zero score counts up in no time and leaves just the gap. With the default settings a score
    // above zero waits 0.5 + 0.16 = 0.66 s. A negative gap counts as 0.
    wait += std::max(0.0, gap);
    if (wait > 0.0) co_await engine::wait_seconds(wait, DURING_PAUSE);
    // Has to follow the wait directly, before any step is touched. The playing flag is left alone,
    // as _stop_reveal has cleared it and a newer run may have set it again.
    if (stale()) co_return;

    double ding = FIRST_DING_HZ;
    for (std::size_t i = 0; i < victory_reveal_steps.size(); ++i) {
        // A copy, so that no reference into the vector is held across the wait, when a refill may
        // clear it.
        const RevealStep step = victory_reveal_steps[i];
        _fade_in(step);
        // Fade, pop, tone and count-up start together; the wait below covers only the count-up and
        // the gap.
        if (step.star_row) {
            if (step.pop_cell) _pop(*step.pop_cell, 1.14, 0.34);
            battle_.feedback._play_countdown_beep(ding);
            // The pitch rises only for earned bonuses, so two earned ones sound at 520 and 610 Hz
            // whatever unearned rows lie between them.
            ding += DING_STEP_HZ;
        } else if (step.final_row) {
            if (step.pop_cell) _pop(*step.pop_cell, 1.2, 0.42);
            battle_.feedback._play_countdown_beep(FINAL_DING_HZ);
        }
        wait = step.count_label
                   ? _count_up(*step.count_label, step.target, step.final_row ? final_seconds : bonus_seconds)
                   : 0.0;
        wait += std::max(0.0, gap);
        // With the defaults a bonus that counts up takes 0.35 + 0.16 = 0.51 s and the final score
        // 0.7 + 0.16 = 0.86 s. A target of 0 leaves 0.16 s, just the length of the fade.
        if (wait > 0.0) co_await engine::wait_seconds(wait, DURING_PAUSE);
        if (stale()) co_return;
    }

    if (location_score_improved) {
        battle_.feedback._play_countdown_beep(NEW_BEST_DING_HZ);
        _show_new_best_badge();
    }
    // Reached only by a run that was not interrupted; otherwise _stop_reveal has cleared the flag.
    victory_reveal_playing = false;
}

// Returns the seconds the caller must wait for the number to arrive. A target of 0 or a duration
// of 0 or less writes the final text at once and returns 0.
double BattleSummary::_count_up(engine::Label& label, int target, double seconds) {
    if (target == 0 || seconds <= 0.0) {
        label.set_text(format_number(std::int64_t{target}));
        return 0.0;
    }
    label.set_text("0");
    // The tween keeps this plain pointer, so it must be killed before the label is removed;
    // _stop_reveal does so through reveal_tweens_.
    engine::Label* l = &label;
    auto tween = label.create_tween(DURING_PAUSE);
    tween->value(0.0, static_cast<double>(target), seconds,
                 [l](double v) { l->set_text(format_number(v)); }, engine::Ease::quad_out);
    // Drops finished tweens so that the list does not grow through the whole reveal. _pop and
    // _fade_in only append, and rely on this.
    std::erase_if(reveal_tweens_, [](const auto& t) { return !t->is_running(); });
    reveal_tweens_.push_back(std::move(tween));
    return seconds;
}

void BattleSummary::_pop(engine::Control& cell, double scale, double seconds) {
    engine::Control* c = &cell;
    // The pivot is moved to the middle so that the cell grows evenly to all sides. It depends on
    // the cell's size, so it is set when the step plays.
    c->set_pivot_offset(c->size() * 0.5);
    const auto set = [c](double s) { c->set_scale({s, s}); };
    auto tween = cell.create_tween(DURING_PAUSE);
    // Two fifths of the time go to growing and three fifths to settling back: 0.34 s splits into
    // 0.136 and 0.204. The second part ends at 1.0, so the cell is left at its normal size.
    tween->value(1.0, scale, seconds * 0.4, set, engine::Ease::back_out);
    tween->value(scale, 1.0, seconds * 0.6, set, engine::Ease::sine_in_out);
    reveal_tweens_.push_back(std::move(tween));
}

// Gives each cell of the row a tween of its own, all with the same length, so the row appears as
// one.
void BattleSummary::_fade_in(const RevealStep& step) {
    for (engine::Control* cell : step.cells) {
        if (!cell) continue;
        auto tween = cell->create_tween(DURING_PAUSE);
        tween->value(0.0, 1.0, REVEAL_FADE_SECONDS, [cell](double a) { set_alpha(*cell, a); });
        reveal_tweens_.push_back(std::move(tween));
    }
}

// Raising the generation ends the routine at its next wake-up, and killing the tweens halts the
// motion now; both are needed, as the routine waits on timers and not on tweens. Text, alpha and
// scale stay where they were, so callers then rebuild, hide or complete the table.
void BattleSummary::_stop_reveal() {
    ++reveal_generation_;
    for (const auto& tween : reveal_tweens_) tween->kill();
    reveal_tweens_.clear();
    victory_reveal_playing = false;
}

void BattleSummary::_complete_victory_reveal_instantly() {
    // Must come first, or running tweens would overwrite the final values set below.
    _stop_reveal();
    if (victory_base_label) victory_base_label->set_text(format_number(std::int64_t{victory_base_target}));
    for (const RevealStep& step : victory_reveal_steps) {
        for (engine::Control* cell : step.cells) {
            if (!cell) continue;
            set_alpha(*cell, 1.0);
            // A pop killed halfway would otherwise leave its cell enlarged.
            cell->set_scale({1.0, 1.0});
        }
        if (step.count_label) step.count_label->set_text(format_number(std::int64_t{step.target}));
    }
    if (location_score_improved) {
        _show_new_best_badge();
        // _show_new_best_badge has just started the breathing, so the kill has to follow it.
        if (breathing_) breathing_->kill();  // a still picture: the badge at rest
        if (new_best_badge) new_best_badge->set_scale({1.0, 1.0});
    } else {
        _hide_new_best_badge();
    }
}

// [SECTION] badge

void BattleSummary::_show_new_best_badge() {
    // Without a new best the call hides the badge instead, so an old one cannot stay on screen.
    if (!location_score_improved) {
        _hide_new_best_badge();
        return;
    }
    if (!new_best_badge) return;
    engine::Container& badge = *new_best_badge;
    // Otherwise the old tween and the new one would both drive the badge's scale.
    if (breathing_) breathing_->kill();
    badge.show();
    if (new_best_badge_star) new_best_badge_star->start();
    const double table_bottom =
        score_summary_table ? score_summary_table->position().y + score_summary_table->size().y : 0.0;
    badge.set_rect({{BADGE_LEFT, table_bottom + TABLE_TO_BADGE}, {BADGE_WIDTH, BADGE_HEIGHT}});
    if (new_best_badge_label)
        new_best_badge_label->set_text("NEW BEST SCORE " + format_number(std::int64_t{battle_.stats.location_score}));
    // The badge breathes about its own centre, so it swells evenly and stays in the middle of the
    // panel.
    badge.set_pivot_offset({BADGE_WIDTH / 2.0, BADGE_HEIGHT / 2.0});
    badge.set_scale({1.0, 1.0});
    set_alpha(badge, 1.0);
    engine::Container* b = &badge;
    const auto set = [b](double s) { b->set_scale({s, s}); };
    // Kept in breathing_ and not in reveal_tweens_, so _stop_reveal leaves it running; hiding or
    // showing the badge has to kill it.
    breathing_ = badge.create_tween(DURING_PAUSE);
    breathing_->set_loops(0);
    breathing_->value(1.0, 1.04, 0.42, set, engine::Ease::sine_in_out);
    // Returns to the value the cycle starts from, so a repeat joins without a jump; one breath
    // takes 0.84 s.
    breathing_->value(1.04, 1.0, 0.42, set, engine::Ease::sine_in_out);
}

void BattleSummary::_hide_new_best_badge() {
    // Done before the badge is tested, so the tween is released even when there is no badge to
    // hide.
    if (breathing_) breathing_->kill();
    breathing_.reset();
    if (!new_best_badge) return;
    new_best_badge->hide();
    if (new_best_badge_star) new_best_badge_star->stop();
}

// [SECTION] layouts

double BattleSummary::_victory_panel_height(double table_height) const {
    // The space under the table must equal below_table in _layout_victory_panel, or the buttons
    // would not sit at the bottom margin. On a desktop all parts but the table come to 186 px, or
    // 226 with a new best, so tables of up to 518 or 478 px fit into 704.
    const double below_table = location_score_improved ? TABLE_TO_BADGE + BADGE_HEIGHT + BADGE_TO_BUTTONS
                                                       : TABLE_TO_BUTTONS;
    return TITLE_TOP + TITLE_HEIGHT + TITLE_TO_TABLE + table_height + below_table + BUTTON_HEIGHT() + PANEL_BOTTOM_MARGIN;
}

void BattleSummary::_layout_victory_panel() {
    const double panel_w = TABLE_WIDTH + 2.0 * UiStyle::PANEL_PADDING;
    // The table's height at full size, taken from its cells, so it must have been filled before
    // this runs.
    const double full_table_h = score_summary_table ? score_summary_table->combined_minimum_size().y : 0.0;
    const double below_table = location_score_improved ? TABLE_TO_BADGE + BADGE_HEIGHT + BADGE_TO_BUTTONS
                                                       : TABLE_TO_BUTTONS;
    // A table too long even in the smallest type is drawn smaller as a whole, so the panel fits.
    const double room = SCREEN_H - 2.0 * PANEL_SCREEN_MARGIN - _victory_panel_height(0.0);
    // With 518 px of room a table of 560 px is drawn at 0.925; one that fits keeps 1.0. The test
    // for positive room keeps the scale above 0, which the table's clip rectangle divides by.
    const double table_scale = full_table_h > room && room > 0.0 ? room / full_table_h : 1.0;
    const double table_h = full_table_h * table_scale;
    const double panel_h = _victory_panel_height(table_h);
    const double top = (SCREEN_H - panel_h) / 2.0;
    const double left = SCREEN_W / 2.0 - panel_w / 2.0;
    const double table_top = top + TITLE_TOP + TITLE_HEIGHT + TITLE_TO_TABLE;
    // Scaling shrinks the table towards its left edge, so it is moved right by half the lost
    // width: at 0.925 that is 766 × 0.075 / 2, about 28.7 px.
    const double table_left = TABLE_LEFT + TABLE_WIDTH * (1.0 - table_scale) / 2.0;
    // Holds the height before scaling, since set_scale shrinks it afterwards; using table_h here
    // would shrink the table twice.
    const engine::Rect2 table_rect{{table_left, table_top}, {TABLE_WIDTH, full_table_h}};

    if (battle_.overlay_panel) battle_.overlay_panel->set_rect({{left, top}, {panel_w, panel_h}});
    if (battle_.game_over_label)
        battle_.game_over_label->set_rect({{left + TITLE_INSET, top + TITLE_TOP}, {panel_w - 2 * TITLE_INSET, TITLE_HEIGHT}});
    if (score_summary_table) {
        score_summary_table->set_rect(table_rect);
        // A pivot at the top left keeps the table at table_top when scaled, and children_clip_rect
        // counts on it.
        score_summary_table->set_pivot_offset({});
        score_summary_table->set_scale({table_scale, table_scale});
        if (auto* clipped = dynamic_cast<SummaryTable*>(score_summary_table)) {
            // The clip area lies inside the border on all four sides, so cells that pop do not
            // draw over it.
            const double inset = UiStyle::PANEL_BORDER_WIDTH;
            clipped->set_clip_area({{left + inset, top + inset}, {panel_w - 2 * inset, panel_h - 2 * inset}});
        }
    }
    if (battle_.score_summary_label) {
        battle_.score_summary_label->set_rect({table_rect.position, {TABLE_WIDTH, table_h}});
        battle_.score_summary_label->set_h_align(engine::HAlign::left);
    }
    if (new_best_badge && location_score_improved)
        new_best_badge->set_rect({{BADGE_LEFT, table_top + table_h + TABLE_TO_BADGE}, {BADGE_WIDTH, BADGE_HEIGHT}});

    // Room for the badge is counted as soon as the score is a new best, even while the badge is
    // hidden, so the buttons do not move when it appears.
    const double buttons_top = table_top + table_h + below_table;
    // CONTINUE, RESTART (R) and EXIT in a row under the table; without EXIT (the campaign's
    // last win) the other two share the row.
    const bool exit_shows = battle_.exit_button && battle_.exit_button->visible();
    const auto at = [&](double x, double w) { return engine::Rect2{{x, buttons_top}, {w, BUTTON_HEIGHT()}}; };
    // Both sets are centred on 640: three buttons of 210 px run from 292 to 988 with gaps of 33,
    // two of 250 px from 372 to 908 with a gap of 36.
    if (battle_.continue_button) battle_.continue_button->set_rect(exit_shows ? at(292, 210) : at(372, 250));
    if (battle_.restart_button) battle_.restart_button->set_rect(exit_shows ? at(535, 210) : at(658, 250));
    if (battle_.exit_button && exit_shows) battle_.exit_button->set_rect(at(778, 210));
    // With the battle's replay kept, WATCH REPLAY joins the row: each button as wide as its
    // caption needs, the row centred.
    if (engine::Button* watch = _watch_replay_button(); watch != nullptr && watch->visible()) {
        // Replaces the fixed places set above. Only visible buttons are collected, and since the
        // replay button is one of them the row is never empty and size() - 1 cannot wrap round.
        std::vector<engine::Button*> row;
        for (engine::Button* b : {battle_.continue_button, battle_.restart_button, watch, battle_.exit_button})
            if (b != nullptr && b->visible()) row.push_back(b);
        double total = ROW_BUTTON_GAP * static_cast<double>(row.size() - 1);
        for (engine::Button* b : row) total += std::max(ROW_BUTTON_MIN_WIDTH, b->combined_minimum_size().x);
        // Four buttons at the least width take 4 × 150 + 3 × 16 = 648 px, so the row starts at 640
        // - 324 = 316.
        double x = SCREEN_W / 2.0 - total / 2.0;
        for (engine::Button* b : row) {
            // Must be the same width as in the total above, or the row would end off centre.
            const double w = std::max(ROW_BUTTON_MIN_WIDTH, b->combined_minimum_size().x);
            // Only the drawn position is rounded; x itself keeps its fraction, so rounding errors
            // do not add up along the row.
            b->set_rect(at(std::round(x), w));
            x += w + ROW_BUTTON_GAP;
        }
    }
}

// Looked up by its path at each call, so callers test the result for null before using it.
engine::Button* BattleSummary::_watch_replay_button() const {
    return battle_.get_node_as<engine::Button>("Overlay/WatchReplayButton");
}

void BattleSummary::_show_defeat_overlay() {
    // Ends a victory reveal that may still be running, so its tones and its badge cannot appear
    // over the defeat.
    _stop_reveal();
    _apply_game_over_overlay_layout();
    _hide_new_best_badge();
    if (score_summary_table) score_summary_table->hide();
    _show_game_over_summary();
}

// Picks one of four fixed arrangements: phone or desktop, each with or without the replay button.
// Whether that button is visible has to be settled before the call.
void BattleSummary::_apply_game_over_overlay_layout() {
    // Rectangles as left, top, right, bottom.
    const auto ltrb = [](double l, double t, double r, double b) { return engine::Rect2{{l, t}, {r - l, b - t}}; };
    engine::Button* watch = _watch_replay_button();
    const bool watch_shows = watch != nullptr && watch->visible();
    if (MenuLayout::is_phone()) {
        // Wider for the larger text, finger-sized buttons; with WATCH REPLAY, two by two.
        if (battle_.overlay_panel) battle_.overlay_panel->set_rect(ltrb(300, 36, 980, 684));
        if (battle_.game_over_label) battle_.game_over_label->set_rect(ltrb(330, 56, 950, 116));
        if (battle_.score_summary_label) battle_.score_summary_label->set_rect(ltrb(330, 124, 950, 344));
        if (score_summary_table) score_summary_table->hide();
        // Four buttons of 300 × 84 px, 20 apart across and 16 down, spanning 330 to 950 like the
        // texts above them.
        if (watch_shows) {
            if (battle_.restart_button) battle_.restart_button->set_rect(ltrb(330, 420, 630, 504));
            if (watch) watch->set_rect(ltrb(650, 420, 950, 504));
            if (battle_.main_menu_button) battle_.main_menu_button->set_rect(ltrb(330, 520, 630, 604));
            if (battle_.exit_button) battle_.exit_button->set_rect(ltrb(650, 520, 950, 604));
            return;
        }
        // Three buttons of 320 × 84 px in one column, 12 apart; the last ends at 648, inside the
        // panel's 684.
        if (battle_.restart_button) battle_.restart_button->set_rect(ltrb(480, 372, 800, 456));
        if (battle_.main_menu_button) battle_.main_menu_button->set_rect(ltrb(480, 468, 800, 552));
        if (battle_.exit_button) battle_.exit_button->set_rect(ltrb(480, 564, 800, 648));
        return;
    }
    // The panel is 528 px high instead of 464: the extra 64 hold one 50 px button and its 14 px
    // gap. Half of it goes on top, so title, text and the other buttons sit 32 px higher than in
    // the plain layout below.
    if (watch_shows) {
        // WATCH REPLAY under EXIT, the panel grown to hold it.
        if (battle_.overlay_panel) battle_.overlay_panel->set_rect(ltrb(400, 96, 880, 624));
        if (battle_.game_over_label) battle_.game_over_label->set_rect(ltrb(430, 122, 850, 172));
        if (battle_.score_summary_label) battle_.score_summary_label->set_rect(ltrb(430, 188, 850, 338));
        if (score_summary_table) score_summary_table->hide();
        if (battle_.restart_button) battle_.restart_button->set_rect(ltrb(500, 356, 780, 406));
        if (battle_.main_menu_button) battle_.main_menu_button->set_rect(ltrb(500, 420, 780, 470));
        if (battle_.exit_button) battle_.exit_button->set_rect(ltrb(500, 484, 780, 534));
        if (watch) watch->set_rect(ltrb(500, 548, 780, 598));
        return;
    }
    // The plain desktop panel, centred on the screen: 400 + 880 = 1280 and 128 + 592 = 720.
    if (battle_.overlay_panel) battle_.overlay_panel->set_rect(ltrb(400, 128, 880, 592));
    if (battle_.game_over_label) battle_.game_over_label->set_rect(ltrb(430, 154, 850, 204));
    if (battle_.score_summary_label) battle_.score_summary_label->set_rect(ltrb(430, 220, 850, 370));
    if (score_summary_table) score_summary_table->hide();
    if (battle_.restart_button) battle_.restart_button->set_rect(ltrb(500, 388, 780, 438));
    if (battle_.main_menu_button) battle_.main_menu_button->set_rect(ltrb(500, 452, 780, 502));
    if (battle_.exit_button) battle_.exit_button->set_rect(ltrb(500, 516, 780, 566));
}

// Writes an encouraging line and the player's progress into the label that
// _apply_game_over_overlay_layout has placed.
void BattleSummary::_show_game_over_summary() {
    engine::Label* label = battle_.score_summary_label;
    if (!label) return;
    // The time held is the part of the battle already used up: 120 s with 45 remaining gives 75.
    const double held = battle_.location_duration_seconds - battle_.location_time_remaining;
    // Counts aircraft and paratroopers; other score keys, such as bombs and drone bullets, are not
    // added here.
    const int enemies = battle_.stats.aircraft_destroyed + battle_.stats.paratroopers_destroyed;
    // "So close" only for a turret that held at least that share of the battle.
    const double close_from = GameConfig::float_value("ui", "location_lost_close_fraction", 0.5);
    // The share itself counts as close: at 0.5 of 120 s, 60 s is close and 59 is not. A duration
    // of 0 is excluded first, as holding 0 s would otherwise meet a limit of 0.
    const bool close = battle_.location_duration_seconds > 0.0 && held >= close_from * battle_.location_duration_seconds;
    const std::string message =
        close ? GameConfig::text_value("ui", "location_lost_message", "So close - one more try?")
              : GameConfig::text_value("ui", "location_lost_early_message", "They broke through early - one more try?");
    // The singular wording is for exactly one enemy; none at all takes the plural.
    const std::string pattern =
        enemies == 1 ? GameConfig::text_value("ui", "location_lost_progress_one", "You held for %s and destroyed %d enemy")
                     : GameConfig::text_value("ui", "location_lost_progress", "You held for %s and destroyed %d enemies");
    const std::string progress = format_defeat_progress(pattern, format_time_held(held), enemies);
    label->set_style(battle_.feedback._make_hud_label_settings(
        MenuLayout::text_size(static_cast<int>(GameConfig::int_value("ui", "location_lost_font_size", 24)))));
    label->set_align(engine::HAlign::center, engine::VAlign::center);
    label->set_autowrap(true);
    label->set_text(message + "\n\n" + progress);
    // Shown last, once style and text are set, in case the label was hidden before.
    label->show();
}

}  // namespace skyrend
