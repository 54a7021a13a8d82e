/*
 * Plays a battle by pressing the keys the player has bound. Each frame drive() checks that the
 * battle is in play, advances the private clock now_ and hands over to a plain sweep or to skilled
 * play. Skilled play lists the objects in the battle, picks one, steers the barrel towards a
 * predicted meeting point and decides whether to fire. The deadlines are times on now_, which
 * stands still whenever the battle does. Objects are known by address alone, so the list is
 * refilled and the memory of old addresses pruned before a target is chosen.
 */
#include "engine/math/steady_math.h"
#include "game/autopilot/autopilot.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.h"
#include "game/enemies/aircraft.h"
#include "game/enemies/paratrooper.h"
#include "game/player/turret.h"
#include "game/projectiles/enemy_bullet.h"
#include "game/battle/battle_controller.h"
#include "game/systems/control_bindings.h"
#include "game/systems/game_config.h"

namespace skyrend {

namespace {
constexpr engine::Vec2 SCREEN{1280.0, 720.0};
constexpr double SWITCH_MARGIN = 0.25;     // a new target must be this much cheaper, s
constexpr double TROOPER_PRIORITY = 1.5;   // s taken off a falling trooper's cost
constexpr double TROOPER_URGENT_SECONDS = 2.0;
constexpr double BOMB_PRIORITY = 3.0;      // s taken off a bomb's cost
constexpr double AIMED_MIN_GAP = 0.18;     // aimed: never faster than this between shells, s

bool on_screen(engine::Vec2 p) { return p.x >= 0.0 && p.x <= SCREEN.x && p.y >= 0.0 && p.y <= SCREEN.y; }

// 0 straight up, positive clockwise: the turret's own convention.
double angle_toward(engine::Vec2 from, engine::Vec2 to) {
    // Screen y grows downwards, hence the minus: a target 100 right and 100 up gives atan2(100,
    // 100), 45 degrees clockwise.
    const engine::Vec2 d = to - from;
    return engine::steady::atan2(d.x, -d.y);
}

engine::Vec2 barrel_origin(const Turret& turret) {
    return turret.barrel_pivot() != nullptr ? turret.barrel_pivot()->global_position() : turret.global_position();
}

// Distance from the pivot to the muzzle. A shell starts there, so _aim_at() takes this off the
// distance it has to fly.
double muzzle_reach(const Turret& turret) {
    return turret.muzzle() != nullptr ? turret.muzzle()->position().length() : 0.0;
}
}  // namespace

Autopilot::Autopilot(const AutopilotPlan& plan, std::uint64_t seed) : plan_(&plan), rng_(seed) {
    sightings_.reserve(64);
    first_seen_.reserve(128);
    gone_.reserve(64);
}

void Autopilot::look(const BattleController& battle, std::vector<Sighting>& out) {
    out.clear();
    if (battle.aircraft_container != nullptr) {
        for (const auto& child : battle.aircraft_container->children()) {
            const auto* a = dynamic_cast<const Aircraft*>(child.get());
            if (a == nullptr || a->destroyed() || a->is_queued_for_deletion()) continue;
            out.push_back({.id = a, .kind = Sighting::Kind::aircraft, .position = a->global_position(),
                           .velocity = a->direction().normalized() * a->speed()});
        }
    }
    if (battle.paratrooper_container != nullptr) {
        for (const auto& child : battle.paratrooper_container->children()) {
            const auto* p = dynamic_cast<const Paratrooper*>(child.get());
            if (p == nullptr || p->is_landed() || p->is_queued_for_deletion() || !p->is_active_enemy()) continue;
            out.push_back({.id = p, .kind = Sighting::Kind::trooper, .position = p->global_position(),
                           .velocity = {0.0, p->fall_speed()}, .ground_y = p->ground_y()});
        }
    }
    // Bombs can be shot down; drone bolts cannot, and a player soon sees which is which.
    for (const auto& child : battle.children()) {
        // Bombs are looked for among the battle's direct children, not in a container. A positive
        // destroy_score is what marks a bullet as one that can be shot down.
        const auto* b = dynamic_cast<const EnemyBullet*>(child.get());
        if (b == nullptr || b->has_hit || b->destroy_score <= 0 || b->is_queued_for_deletion()) continue;
        out.push_back({.id = b, .kind = Sighting::Kind::bomb, .position = b->global_position(),
                       .velocity = b->direction * b->speed});
    }
}

void Autopilot::drive(engine::SceneTree& tree, double dt) {
    const auto* battle = dynamic_cast<const BattleController*>(tree.current_scene());
    const bool in_play = battle != nullptr && !tree.paused() && !battle->countdown_active &&
                         !battle->paused_by_menu && !battle->game_over;
    const auto* turret = in_play ? dynamic_cast<const Turret*>(battle->turret) : nullptr;
    if (turret == nullptr || turret->destroyed || plan_->strategy == AutopilotStrategy::idle) {
        // Keys still held would otherwise stay down through a pause, a countdown or the result.
        // Returning here also leaves now_ alone, so reaction times and pauses between shots do not
        // run out meanwhile.
        _release_all(tree);
        return;
    }
    now_ += dt;
    if (plan_->strategy == AutopilotStrategy::sweep) _sweep(tree, *turret);
    else _play(tree, *battle, *turret, dt);
}

namespace {
/// The keyboard key the player has on `action`: the autopilot presses what a player would.
engine::Key bound_key(BattleAction action) {
    for (engine::Key k : ControlBindings::in_force().slots(action, BindingDevice::keyboard))
        if (k != engine::Key::unknown) return k;
    return engine::Key::unknown;
}
}  // namespace

void Autopilot::_set_key(engine::SceneTree& tree, engine::Key key, bool held) {
    // held_ mirrors what the tree was last told, so a key kept down for many frames sends one
    // press and later one release.
    bool& was = held_[static_cast<std::size_t>(key)];
    if (was == held) return;
    was = held;
    engine::InputEvent e;
    e.type = engine::InputEventType::key;
    e.key = key;
    e.pressed = held;
    tree.push_input(e);
}

void Autopilot::_release_all(engine::SceneTree& tree) {
    for (std::size_t k = 0; k < held_.size(); ++k)
        if (held_[k]) _set_key(tree, static_cast<engine::Key>(k), false);
    // The fire key is up now, so the next aimed shot need not spend a frame letting go of it.
    tapped_ = false;
}

void Autopilot::_sweep(engine::SceneTree& tree, const Turret& turret) {
    const double angle = turret.barrel_angle();
    // A small tolerance in radians, so a barrel that stops a rounding error short of its limit
    // still turns back.
    const double edge = 1e-3;
    if (angle >= turret.max_rotation_angle - edge) sweep_direction_ = -1;
    if (angle <= turret.min_rotation_angle + edge) sweep_direction_ = 1;
    _set_key(tree, bound_key(BattleAction::turn_right), sweep_direction_ > 0);
    _set_key(tree, bound_key(BattleAction::turn_left), sweep_direction_ < 0);
    _set_key(tree, bound_key(BattleAction::fire), true);
}

// [SECTION] a human's play

void Autopilot::_remember_sightings() {
    // try_emplace keeps the first time seen, so the reaction delay runs from an object's first
    // moment on screen and is not restarted by later frames.
    for (const Sighting& s : sightings_)
        if (on_screen(s.position)) first_seen_.try_emplace(s.id, now_);
    // Forget what has gone, so a new object at a freed address counts as new.
    gone_.clear();
    // Collected here and erased afterwards, because erasing an entry inside this loop would
    // invalidate the iterator it is using.
    for (const auto& [id, when] : first_seen_) {
        const bool present = std::any_of(sightings_.begin(), sightings_.end(),
                                         [id = id](const Sighting& s) { return s.id == id; });
        if (!present) gone_.push_back(id);
    }
    for (const void* id : gone_) first_seen_.erase(id);
    // Once the shell's flight time has passed, a target that is still there was missed and may be
    // shot at again.
    std::erase_if(shot_at_, [this](const auto& entry) {
        return entry.second < now_ || first_seen_.find(entry.first) == first_seen_.end();
    });
}

bool Autopilot::_awaiting_shell(const void* id) const {
    const auto it = shot_at_.find(id);
    return it != shot_at_.end() && it->second >= now_;
}

Autopilot::Aim Autopilot::_aim_at(const Sighting& s, const Turret& turret, double lead_fraction) const {
    const engine::Vec2 origin = barrel_origin(turret);
    const double reach = muzzle_reach(turret);
    const double shell_speed = std::max(1.0, GameConfig::float_value("bullet", "speed", 920.0));
    const double lifetime = GameConfig::float_value("bullet", "lifetime", 1.4);
    // Where shell and target meet: a few rounds of "how long would the shell take to get there".
    double t = std::max(0.0, (s.position.distance_to(origin) - reach) / shell_speed);
    // Each round moves the target on by the last flight time and measures again. With speed 920
    // and reach 40, a target 500 overhead gives 0.5 s; if it drifts sideways at 100 a second it is
    // then 502.5 away, which gives about 0.503 s.
    for (int i = 0; i < 4; ++i) {
        const engine::Vec2 at = s.position + s.velocity * t;
        t = std::max(0.0, (at.distance_to(origin) - reach) / shell_speed);
    }
    const engine::Vec2 meet = s.position + s.velocity * t;
    Aim aim;
    aim.flight_seconds = t;
    // The lead fraction scales how far ahead to aim: 0 points at where the target is now, 1 at the
    // full meeting point. Whether it can be reached is still judged at the full meeting point.
    aim.angle = angle_toward(origin, s.position + s.velocity * (t * lead_fraction));
    // A trooper who would be on the ground before the shell arrives does not count as reachable.
    aim.reachable = t <= lifetime && aim.angle >= turret.min_rotation_angle && aim.angle <= turret.max_rotation_angle &&
                    meet.x >= 0.0 && meet.x <= SCREEN.x && meet.y >= 0.0 &&
                    (s.kind != Sighting::Kind::trooper || meet.y < s.ground_y);
    return aim;
}

// The cost is in seconds and the lowest wins; it may be negative. With troopers first, one needing
// a 0.4 s turn and a 0.5 s flight, and 1 s from landing, costs 0.4 + 0.15 - 1.5 - 1.0 = -1.95.
double Autopilot::_target_cost(const Sighting& s, const Turret& turret, const Aim& aim) const {
    const double turn = std::abs(aim.angle - turret.barrel_angle()) / std::max(1e-6, turret.rotation_speed);
    const TargetPriorities& p = plan_->skill.priorities;
    double cost = turn;
    if (p.troopers_before_landing || p.bombs_first) cost += 0.3 * aim.flight_seconds;
    if (p.troopers_before_landing && s.kind == Sighting::Kind::trooper) {
        cost -= TROOPER_PRIORITY;
        const double to_land = (s.ground_y - s.position.y) / std::max(1.0, s.velocity.y);
        if (to_land < TROOPER_URGENT_SECONDS) cost -= TROOPER_URGENT_SECONDS - to_land;
    }
    if (p.bombs_first && s.kind == Sighting::Kind::bomb) cost -= BOMB_PRIORITY;
    return cost;
}

// The result points into sightings_, so it holds only until the next look() refills that list. The
// current target is therefore found again by its id each frame.
const Sighting* Autopilot::_choose_target(const Turret& turret) {
    const AutopilotSkill& skill = plan_->skill;
    const Sighting* current = nullptr;
    for (const Sighting& s : sightings_)
        if (s.id == target_) current = &s;
    if (current != nullptr && !_aim_at(*current, turret, skill.lead_fraction).reachable) current = nullptr;
    // With a shell on its way to the current target, an aimed shooter moves on to the next.
    if (current != nullptr && _awaiting_shell(current->id)) current = nullptr;
    // A valid target is kept until the next review is due; one lost or out of reach is replaced
    // without waiting.
    if (current != nullptr && now_ < next_retarget_at_) return current;

    const Sighting* best = nullptr;
    double best_cost = 0.0;
    for (const Sighting& s : sightings_) {
        const auto seen = first_seen_.find(s.id);
        if (seen == first_seen_.end() || now_ - seen->second < skill.reaction_seconds) continue;
        const Aim aim = _aim_at(s, turret, skill.lead_fraction);
        if (!aim.reachable || _awaiting_shell(s.id)) continue;
        const double cost = _target_cost(s, turret, aim);
        if (best == nullptr || cost < best_cost) {
            best = &s;
            best_cost = cost;
        }
    }
    next_retarget_at_ = now_ + skill.retarget_seconds;
    if (current != nullptr && best != nullptr && best != current) {
        const double kept = _target_cost(*current, turret, _aim_at(*current, turret, skill.lead_fraction));
        // A current target costing 1.00 is given up only for one below 0.75, which stops the
        // barrel swinging between two near equals.
        if (kept <= best_cost + SWITCH_MARGIN) best = current;
    }
    // A change of target costs a pause before turning and draws a new aim error, which then holds
    // until the next wobble.
    if (best != nullptr && best->id != target_) {
        target_ = best->id;
        turn_allowed_at_ = now_ + skill.switch_seconds;
        aim_error_ = engine::deg_to_rad(_gaussian() * skill.aim_error_degrees);
        next_wobble_at_ = now_ + skill.aim_wobble_seconds;
    }
    // Forgetting the id means that the same object, if chosen again later, pays the switching
    // pause again.
    if (best == nullptr) target_ = nullptr;
    return best;
}

void Autopilot::_play(engine::SceneTree& tree, const BattleController& battle, const Turret& turret, double dt) {
    const AutopilotSkill& skill = plan_->skill;
    look(battle, sightings_);
    _remember_sightings();
    const Sighting* target = _choose_target(turret);
    if (now_ >= next_wobble_at_) {
        aim_error_ = engine::deg_to_rad(_gaussian() * skill.aim_error_degrees);
        next_wobble_at_ = now_ + skill.aim_wobble_seconds;
    }

    bool turn_left = false, turn_right = false, on_target = false;
    double flight = 0.0;
    if (target != nullptr) {
        const Aim aim = _aim_at(*target, turret, skill.lead_fraction);
        flight = aim.flight_seconds;
        const double error = aim.angle + aim_error_ - turret.barrel_angle();
        const double step = turret.rotation_speed * dt;
        // One frame of turning covers a whole step, so a smaller error than half of that would
        // only grow by pressing. At 2 rad/s and 1/60 s the step is 0.033, and errors up to about
        // 0.017 are left alone.
        if (now_ >= turn_allowed_at_ && std::abs(error) > step * 0.5) {
            turn_right = error > 0.0;
            turn_left = error < 0.0;
        }
        // Measured with the aim error included: the autopilot fires when it believes it is on
        // target, and that is how a less exact skill comes to miss.
        on_target = std::abs(error) <= engine::deg_to_rad(skill.fire_tolerance_degrees);
    }
    _set_key(tree, bound_key(BattleAction::turn_left), turn_left);
    _set_key(tree, bound_key(BattleAction::turn_right), turn_right);
    // Asked even without a target, since the decision also ends bursts and releases a tap.
    const bool fire = _fire_decision(on_target, dt);
    if (fire && skill.fire == FireStyle::aimed && target != nullptr) shot_at_[target->id] = now_ + flight;
    _set_key(tree, bound_key(BattleAction::fire), fire);
}

// Returns whether the fire key is down this frame. It moves the burst and tap state along, so it
// must be called just once a frame.
bool Autopilot::_fire_decision(bool on_target, double dt) {
    const AutopilotSkill& skill = plan_->skill;
    switch (skill.fire) {
    case FireStyle::hold:
        if (on_target) fire_until_ = now_ + skill.hold_after_seconds;
        return on_target || now_ < fire_until_;
    case FireStyle::bursts:
        if (now_ < burst_end_) {
            if (on_target) return true;
            burst_end_ = -1.0;  // lost the aim: the burst stops
            burst_rest_until_ = now_ + skill.burst_pause_seconds;
            return false;
        }
        // A negative burst_end_ means no burst is open. A burst that ran its full time is closed
        // here, and its rest counts from this frame.
        if (burst_end_ >= 0.0) {
            burst_end_ = -1.0;
            burst_rest_until_ = now_ + skill.burst_pause_seconds;
        }
        if (on_target && now_ >= burst_rest_until_) {
            burst_end_ = now_ + skill.burst_seconds;
            return true;
        }
        return false;
    case FireStyle::aimed:
        // A tap: down for one frame, then up; the target is left to its shell meanwhile.
        if (tapped_) {
            tapped_ = false;
            return false;
        }
        if (on_target && now_ >= next_shot_at_) {
            tapped_ = true;
            // Half a frame is taken off so that rounding in the summed clock does not delay the
            // shot by a frame. With dt 0.02 the gap is nine frames, and the ninth, at 0.18, clears
            // a limit of 0.17.
            next_shot_at_ = now_ + AIMED_MIN_GAP - dt * 0.5;
            return true;
        }
        return false;
    }
    return false;
}

double Autopilot::_gaussian() {
    // Box-Muller from two uniform draws; the first kept away from 0.
    const double u1 = std::max(1e-12, rng_.randf());
    // Drawn in its own statement so the order of the two draws is fixed and a seed gives the same
    // sequence. The floor on u1 keeps the logarithm finite and the result within about 7.4 either
    // way.
    const double u2 = rng_.randf();
    return std::sqrt(-2.0 * engine::steady::log(u1)) * engine::steady::cos(2.0 * engine::PI * u2);
}

}  // namespace skyrend
