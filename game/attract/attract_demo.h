#pragma once
// The main menu's attract demo: a menu left alone hands the screen to a battle that the
// autopilot plays, tagged DEMO, as an advertisement for the game. The locations take their turn
// (the first one at random), the sound plays at the player's levels, and nothing is kept: no
// score, no replay, no queued record, no location freed, no hint marked seen, no option changed.
// Any key, click, touch or gamepad button goes back to the menu at once, and does nothing else
// there (its release is taken too); a demo battle that ends goes back once its result has shown.
//
//   AttractDemo::install(tree);           // once per tree: the hook that drives the autopilot
//   AttractDemo::start(tree);             // the menu's idle timer ran out (menu_idle_timer.h)
//   AttractDemo::attach(battle);          // the battle scene's builder: this battle is the demo
//
// While a demo runs it borrows the selected location, the replay recorder's switch and the touch
// controls (on the field, not through the setter, so nothing is saved) and gives them back when
// it ends, however it ends.
namespace engine {
class SceneTree;
}

namespace skyrend {

class BattleController;

class AttractDemo {
public:
    /// The frame hook on `tree` that drives the demo's autopilot; forgets any earlier demo.
    static void install(engine::SceneTree& tree);
    /// Opens a demo battle on the next location in turn; false (nothing changed) when one runs
    /// already or the game has no battle or no location to show.
    static bool start(engine::SceneTree& tree);
    /// Called by the battle scene's builder: makes the battle the demo when one was started.
    static void attach(BattleController& battle);
    /// Back to the main menu now (any input, or the end of the demo battle).
    static void stop(engine::SceneTree& tree);
    /// A demo battle is opening or on screen.
    static bool running();
    /// The location of the latest demo (0 before any).
    static int last_location();

    /// Seconds the main menu waits alone before its demo ([attract] demo_idle_seconds; 0: never).
    static double idle_seconds();
    /// Seconds a demo battle's result table shows before the menu returns.
    static double result_seconds();
};

}  // namespace skyrend
