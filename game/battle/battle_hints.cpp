/*
 * Shows one line of help in the HUD when something happens for the first time in a campaign save.
 * Set-up makes a hidden label; each notice then checks that help may be shown, records the hint's
 * key in the campaign state, fills the label and starts a timer that hides it again.
 */
#include "game/battle/battle_hints.h"

#include "engine/core/node2d.h"
#include "engine/ui/label.h"
#include "game/battle/battle_controller.h"
#include "game/systems/campaign_state.h"
#include "game/systems/options_manager.h"
#include "game/systems/ui_style.h"

namespace skyrend {

const char* battle_hint_key(BattleHint hint) {
    switch (hint) {
        case BattleHint::paratrooper: return "hint_paratrooper";
        case BattleHint::landing: return "hint_landing";
        case BattleHint::bomb: return "hint_bomb";
    }
    return "";
}

const char* battle_hint_text(BattleHint hint) {
    switch (hint) {
        case BattleHint::paratrooper: return "PARATROOPERS! SHOOT THEM BEFORE THEY LAND";
        case BattleHint::landing: return "A LANDED PARATROOPER SHOOTS AT YOUR GUN";
        case BattleHint::bomb: return "A BOMB! SHOOT IT DOWN BEFORE IT HITS";
    }
    return "";
}

void BattleHints::_setup() {
    // Without a HUD the label stays null, and notice() then returns before it marks anything as
    // seen.
    if (!battle_.hud) return;
    auto& label = battle_.hud->create_child<engine::Label>("HintLabel");
    label.set_rect({{240.0, 84.0}, {800.0, 34.0}});
    label.set_align(engine::HAlign::center, engine::VAlign::center);
    label.set_pointer_filter(engine::PointerFilter::ignore);
    label.set_style(UiStyle::_make_small_label_settings(22));
    label.hide();
    hint_label = &label;
}

void BattleHints::notice(BattleHint hint) {
    const OptionsManager* options = OptionsManager::instance();
    // A replay or a demo is not the player's own battle: its hints stay unseen for that one.
    if (!hint_label || battle_.game_over || !battle_.keeps_progress() || (options && !options->hints_enabled)) return;
    const char* key = battle_hint_key(hint);
    if (CampaignState::has_seen(key)) return;
    CampaignState::mark_seen(key);
    hint_label->set_text(battle_hint_text(hint));
    hint_label->show();
    // Each showing takes a new number. If hint 2 appears while hint 1's timer runs, that timer
    // finds 2 instead of its own 1 and leaves the newer text up for its full time.
    const int mine = ++shown_count_;
    battle_.start_timer(SHOW_SECONDS, [this, mine] {
        if (mine == shown_count_ && hint_label) hint_label->hide();
    });
}

}  // namespace skyrend
