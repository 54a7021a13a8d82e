/*
 * Shows the day's battle, best score and streak in a column of labels, and keeps that card beside
 * another panel. The constructor builds the labels once; refresh only changes their texts, from
 * DailyChallenge and DailyStore. Each frame compares the clock's day with the day last shown and,
 * while a followed panel exists and the card is visible, fits the card's place and size to it.
 */
#include "game/daily/daily_menu_card.h"

#include <algorithm>

#include "engine/ui/containers.h"
#include "game/daily/daily_challenge.h"
#include "game/daily/daily_store.h"
#include "game/systems/campaign_state.h"
#include "game/systems/menu_layout.h"
#include "game/systems/number_format.h"
#include "game/systems/ui_style.h"

namespace skyrend {

namespace {
// Where the card stands until it follows a panel; the width of 320 also stays its upper limit in
// place_beside.
constexpr engine::Rect2 CARD_RECT{{930.0, 250.0}, {320.0, 270.0}};
constexpr double CONTENT_MARGIN = 16.0;
constexpr double SCREEN_W = 1280.0;
constexpr double SCREEN_MARGIN = 12.0;  // from the panel and from the screen's edge
constexpr int TITLE_FONT_SIZE = 28;
constexpr int TEXT_FONT_SIZE = 22;
}  // namespace

DailyMenuCard::DailyMenuCard() : engine::Panel("DailyCard", UiStyle::panel_stylebox()) {
    set_pointer_filter(engine::PointerFilter::ignore);
    set_rect(CARD_RECT);
    auto& column = create_child<engine::Column>("Content");
    column.set_position({CONTENT_MARGIN, CONTENT_MARGIN});
    column.set_custom_minimum_size({CARD_RECT.size.x - 2 * CONTENT_MARGIN, 0.0});
    column.set_separation(8.0);
    column.set_pointer_filter(engine::PointerFilter::ignore);
    const auto add = [&column](const char* name, int size, engine::Color color) {
        auto& label = column.create_child<engine::Label>(name);
        label.set_style({.size = MenuLayout::text_size(size), .color = color});
        label.set_align(engine::HAlign::center, engine::VAlign::center);
        label.set_autowrap(true);
        label.set_custom_minimum_size({CARD_RECT.size.x - 2 * CONTENT_MARGIN, 0.0});
        label.set_pointer_filter(engine::PointerFilter::ignore);
        // The column owns the label; the card keeps only this pointer.
        return &label;
    };
    date_label = add("DateLabel", TITLE_FONT_SIZE, UiStyle::COLOR_GOLD);
    location_label = add("LocationLabel", TEXT_FONT_SIZE, UiStyle::COLOR_WHITE);
    modifiers_label = add("ModifiersLabel", TEXT_FONT_SIZE, UiStyle::COLOR_WHITE);
    best_label = add("BestLabel", TEXT_FONT_SIZE, UiStyle::COLOR_GOLD);
    streak_label = add("StreakLabel", TEXT_FONT_SIZE, UiStyle::COLOR_GOLD);
    // Has to come last, since refresh writes through all five label pointers.
    refresh();
}

void DailyMenuCard::refresh() {
    const DailyBattle battle = DailyChallenge::todays_battle();
    // Remembered for _process, which refreshes again as soon as the clock's day differs.
    shown_day_ = battle.date.day;
    date_label->set_text("DAILY CHALLENGE\n" + battle.date.text() + " (UTC)");
    location_label->set_text(CampaignState::get_location_name(battle.location));
    modifiers_label->set_text(battle.modifiers_text());
    const auto best = DailyStore::best_for(battle.date);
    best_label->set_text(best ? "BEST TODAY " + format_number(*best) : std::string("NOT PLAYED TODAY"));
    const int streak = DailyStore::streak(battle.date);
    streak_label->set_text("STREAK " + std::to_string(streak) + (streak == 1 ? " DAY" : " DAYS"));
}

void DailyMenuCard::place_beside(const engine::Rect2& panel) {
    const double x = panel.end().x + SCREEN_MARGIN;
    // A panel ending at x = 1000 puts the card at 1012 and leaves 1280 - 12 - 1012 = 256, so the
    // card is 256 wide and its labels 224. The floor of 160 applies even where less room is left.
    const double width = std::max(160.0, std::min(CARD_RECT.size.x, SCREEN_W - SCREEN_MARGIN - x));
    auto* column = get_node_as<engine::Column>("Content");
    if (!column) return;
    // The widths are set before the height is read, because wrapped text needs more lines in a
    // narrower label.
    for (const auto& child : column->children())
        if (auto* label = dynamic_cast<engine::Label*>(child.get()))
            label->set_custom_minimum_size({width - 2 * CONTENT_MARGIN, 0.0});
    column->set_custom_minimum_size({width - 2 * CONTENT_MARGIN, 0.0});
    const double height = column->combined_minimum_size().y + 2 * CONTENT_MARGIN;
    // Level with the panel's top: centred, a tall card reached down into the turret's barrel.
    set_rect({{x, panel.position.y}, {width, height}});
}

void DailyMenuCard::_process(double) {
    // A menu left open over midnight shows the new day's battle.
    if (DailyChallenge::today().day != shown_day_) refresh();
    // Checked every frame because the panel's layout can change. Once the panel is gone the weak
    // reference gives null and the card stays where it was.
    if (const engine::Control* panel = followed_.get(); panel && is_visible_in_tree()) place_beside(panel->global_rect());
}

DailyMenuCard& add_daily_menu_card(engine::Node& parent) {
    return parent.add_child(std::make_unique<DailyMenuCard>());
}

}  // namespace skyrend
