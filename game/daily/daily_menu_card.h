#pragma once
// The main menu's card for the daily challenge, beside the main buttons: today's date (UTC),
// the location, the day's modifiers in plain words, the player's best today and the streak.
//
//   DailyMenuCard& card = add_daily_menu_card(menu_root);   // filled at once from the clock
//   card.follow(main_panel);                                 // stands beside the buttons' panel
//   card.refresh();                                          // again, e.g. after midnight
#include "engine/core/weak_ref.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"

namespace skyrend {

class DailyMenuCard : public engine::Panel {
public:
    DailyMenuCard();
    /// Fills the labels for the day the clock says now.
    void refresh();
    /// Stands the card right of `panel` (the main buttons' panel, 1280 × 720 coordinates), as
    /// wide as the screen leaves, and as tall as its text.
    void place_beside(const engine::Rect2& panel);
    /// Keeps the card beside `panel` as the screen lays it out (checked each frame).
    void follow(engine::Control& panel) { followed_ = panel.weak_ref<engine::Control>(); }
    void _process(double dt) override;

    engine::Label* date_label = nullptr;       ///< "DAILY CHALLENGE 2027-01-04"
    engine::Label* location_label = nullptr;   ///< the day's location
    engine::Label* modifiers_label = nullptr;  ///< "Only bombers, A longer battle"
    engine::Label* best_label = nullptr;       ///< "BEST TODAY 1,234" or "NOT PLAYED TODAY"
    engine::Label* streak_label = nullptr;     ///< "STREAK 3 DAYS"

private:
    std::int64_t shown_day_ = -1;
    engine::WeakRef<engine::Control> followed_;
};

/// The card, built under `parent` (the main menu's root) at the right of the screen.
DailyMenuCard& add_daily_menu_card(engine::Node& parent);

}  // namespace skyrend
