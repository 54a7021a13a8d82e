#pragma once
// The autopilot: an input source that plays a battle as a person would. Once a frame, before
// the frame runs, it looks at what the screen shows (the aircraft, the falling paratroopers and
// the enemy projectiles with their positions and velocities, and its own barrel), decides as
// its skill allows, and presses or releases Left, Right and Space through the tree's input,
// exactly as a keyboard would. It never calls the turret.
//
//   Autopilot pilot(*find_autopilot_plan("average"), seed);
//   app.set_input_source([&](engine::SceneTree& tree, double dt) { pilot.drive(tree, dt); });
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/random.h"
#include "engine/math/vec2.h"
#include "game/autopilot/autopilot_skills.h"

namespace engine {
class SceneTree;
}

namespace skyrend {

class BattleController;
class Turret;

/// One enemy as the screen shows it.
struct Sighting {
    enum class Kind { aircraft, trooper, bomb };
    const void* id = nullptr;  ///< the object, only to recognise it again; never dereferenced
    Kind kind = Kind::aircraft;
    engine::Vec2 position;     ///< px
    engine::Vec2 velocity;     ///< px/s
    double ground_y = 720.0;   ///< troopers: where they land, px
};

class Autopilot {
public:
    Autopilot(const AutopilotPlan& plan, std::uint64_t seed);

    /// Looks at the battle on screen and sets the keys for this frame (`dt` seconds long).
    /// Outside play (countdown, pause, the end, another scene) every key it holds is let go.
    void drive(engine::SceneTree& tree, double dt);

    const AutopilotPlan& plan() const { return *plan_; }

    /// Enemies visible in `battle` right now, in scene order.
    static void look(const BattleController& battle, std::vector<Sighting>& out);

private:
    struct Aim {
        double angle = 0.0;          ///< barrel angle to reach, radians
        double flight_seconds = 0.0; ///< the shell's time to the target
        bool reachable = false;
    };

    void _set_key(engine::SceneTree& tree, engine::Key key, bool held);
    void _release_all(engine::SceneTree& tree);
    void _sweep(engine::SceneTree& tree, const Turret& turret);
    void _play(engine::SceneTree& tree, const BattleController& battle, const Turret& turret, double dt);
    void _remember_sightings();
    const Sighting* _choose_target(const Turret& turret);
    double _target_cost(const Sighting& s, const Turret& turret, const Aim& aim) const;
    Aim _aim_at(const Sighting& s, const Turret& turret, double lead_fraction) const;
    bool _fire_decision(bool on_target, double dt);
    /// Aimed fire: a shell is on its way to this target.
    bool _awaiting_shell(const void* id) const;
    double _gaussian();

    const AutopilotPlan* plan_;
    engine::Rng rng_;
    double now_ = 0.0;                       ///< seconds of play seen so far
    std::array<bool, static_cast<std::size_t>(engine::Key::count)> held_{};
    std::vector<Sighting> sightings_;
    std::unordered_map<const void*, double> first_seen_;  ///< when each enemy showed up
    std::vector<const void*> gone_;
    std::unordered_map<const void*, double> shot_at_;  ///< aimed: a shell is on its way until then
    const void* target_ = nullptr;
    double next_retarget_at_ = 0.0;
    double turn_allowed_at_ = 0.0;           ///< after a switch, the hand waits this long
    double aim_error_ = 0.0;                 ///< radians
    double next_wobble_at_ = 0.0;
    double fire_until_ = 0.0;                ///< hold: keeps firing until then
    double burst_end_ = -1.0;                ///< bursts: the running burst ends then
    double burst_rest_until_ = 0.0;
    double next_shot_at_ = 0.0;              ///< aimed: the hand is ready for the next tap then
    bool tapped_ = false;                    ///< aimed: Space went down last frame
    int sweep_direction_ = 1;
};

}  // namespace skyrend
