#pragma once
// What a replay being watched shows and answers to: the "REPLAY" tag, its speed or PAUSED, and
// a bar of buttons (PAUSE, 1×, 2×, 4×, RESTART, EXIT). While it is on screen every event from the
// window is taken here, never handed to the battle (which hears only its recording):
//
//   keyboard   Space pause · Left/Right slower/faster · R restart · Escape exit
//   mouse      click a button          touch   tap a button
//   gamepad    Start or A pause · d-pad left/right speed · d-pad up restart · B exit
#include <string>

#include "engine/core/node2d.h"
#include "engine/core/input.h"
#include "engine/math/rect.h"

namespace engine {
class Label;
}

namespace skyrend {

class BattleController;

enum class ReplayCommand { none, toggle_pause, slower, faster, speed_1, speed_2, speed_4, restart, exit };

/// The command an event from the window asks of the replay (none for the rest).
ReplayCommand replay_command_for(const engine::InputEvent& event);

class ReplayControls : public engine::CanvasLayer {
public:
    ReplayControls();
    ~ReplayControls() override;

    void _ready() override;
    /// Carries out a command: speed, pause, restart (the battle from its first frame), exit.
    void run(ReplayCommand command);
    /// Steps of the game per display frame now (0 while paused).
    int steps_per_frame() const { return paused_ ? 0 : speed_; }
    bool paused() const { return paused_; }
    int speed() const { return speed_; }

    /// Where EXIT goes: the scene, or quitting the game when empty (a replay opened with --replay).
    static void set_exit_scene(std::string scene);

private:
    void _apply();
    bool _filter(engine::InputEvent& event);

    engine::Label* status_ = nullptr;
    engine::Label* pause_caption_ = nullptr;
    bool paused_ = false;
    int speed_ = 1;
};

/// Puts the controls on a battle being watched.
void add_replay_controls(BattleController& battle);

}  // namespace skyrend
