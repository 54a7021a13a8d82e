#pragma once
// The on-screen controls of a touch screen and the looks of the battle's overlay buttons.

namespace skyrend {

class BattleController;

class BattleTouch {
public:
    explicit BattleTouch(BattleController& battle) : battle_(battle) {}

    /// Builds the touch-control layer and gives the overlay buttons their look (start of the battle).
    void _setup();
    /// Shows the touch controls when the option allows them; hides them otherwise.
    void set_visible(bool visible);

private:
    BattleController& battle_;
};

}  // namespace skyrend
