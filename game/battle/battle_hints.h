#pragma once
// A new player's first-time hints: a short line under the timer, in the HUD's style, the first
// time a paratrooper jumps, one lands and a bomb falls; each once per campaign save (kept in the
// save's `[seen]`) and none at all while the HINTS option is off.
//
//   battle.hints._setup();                       // start of the battle: the label in the HUD
//   battle.hints.notice(BattleHint::bomb);       // shows its line unless already seen
#include <string>

namespace engine {
class Label;
}

namespace skyrend {

class BattleController;

enum class BattleHint { paratrooper, landing, bomb };

/// The save's name of a hint: "hint_paratrooper", "hint_landing" or "hint_bomb".
const char* battle_hint_key(BattleHint hint);
/// The line the hint shows.
const char* battle_hint_text(BattleHint hint);

class BattleHints {
public:
    explicit BattleHints(BattleController& battle) : battle_(battle) {}

    /// Seconds a hint stays on screen.
    static constexpr double SHOW_SECONDS = 4.5;
    /// `Hud/HintLabel`, made by `_setup` (null without a HUD).
    engine::Label* hint_label = nullptr;

    void _setup();
    /// The first time in this save (and with hints on): shows the hint's line and records it.
    void notice(BattleHint hint);

private:
    BattleController& battle_;
    int shown_count_ = 0;  ///< tells a later hint's timer from an earlier one's
};

}  // namespace skyrend
