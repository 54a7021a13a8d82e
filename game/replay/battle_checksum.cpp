/*
 * Boils a battle down to one 64-bit number by feeding its clocks, flags, counters, turret and
 * collision areas into a running hash in a fixed order. Each value goes in as eight bytes and the
 * hash carries over to the next, so the order is part of the result. The battle itself is only
 * read.
 */
#include "game/replay/battle_checksum.h"

#include <cstring>
#include <string_view>

#include "engine/physics/collision_area.h"
#include "game/battle/battle_controller.h"
#include "game/player/turret.h"
#include "game/replay/replay_file.h"

namespace skyrend {

namespace {
class Mix {
public:
    void bytes(std::string_view b) { hash_ = fnv1a64(b, hash_); }
    // Lowest byte first by shifting, so the machine's own byte order does not matter: 258 goes in
    // as 2, 1, 0, 0, 0, 0, 0, 0.
    void u(std::uint64_t v) {
        char raw[8];
        for (int i = 0; i < 8; ++i) raw[i] = static_cast<char>(v >> (8 * i));
        bytes({raw, 8});
    }
    // Exact bits, without rounding: 0.0 and -0.0 already feed the hash different bytes.
    void d(double v) {
        std::uint64_t bits = 0;  // the double's own bits (the browser build's library has no bit_cast)
        std::memcpy(&bits, &v, sizeof bits);
        u(bits);
    }
    void i(long long v) { u(static_cast<std::uint64_t>(v)); }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

// Parent before children, siblings in child order. A node queued for deletion is skipped with
// everything below it.
void mix_areas(Mix& mix, const engine::Node& node) {
    for (const auto& child : node.children()) {
        if (child->is_queued_for_deletion()) continue;
        if (const auto* area = dynamic_cast<const engine::CollisionArea*>(child.get())) {
            const engine::Transform2D t = area->global_transform();
            mix.d(t.origin.x);
            mix.d(t.origin.y);
            mix.d(t.x.x);
            mix.d(t.x.y);
            mix.d(t.y.x);
            mix.d(t.y.y);
        }
        mix_areas(mix, *child);
    }
}
}  // namespace

std::uint64_t battle_checksum(const BattleController& battle) {
    Mix mix;
    mix.d(battle.location_time_remaining);
    mix.d(battle.spawn_cooldown);
    mix.i(battle.game_over ? 1 : 0);
    mix.i(battle.victory ? 1 : 0);
    mix.i(battle.victory_pending_clear ? 1 : 0);
    const BattleStats& s = battle.stats;
    for (long long v : {static_cast<long long>(s.base_enemy_score), static_cast<long long>(s.location_score),
                        static_cast<long long>(s.shots_fired), static_cast<long long>(s.shots_hit),
                        static_cast<long long>(s.hit_streak), static_cast<long long>(s.aircraft_spawned),
                        static_cast<long long>(s.aircraft_destroyed), static_cast<long long>(s.paratroopers_spawned),
                        static_cast<long long>(s.paratroopers_destroyed), static_cast<long long>(s.landed_left),
                        static_cast<long long>(s.landed_right)})
        mix.i(v);
    // Without a Turret here nothing is mixed in for these two values, not even zeros.
    if (const auto* turret = dynamic_cast<const Turret*>(battle.turret)) {
        mix.d(turret->health);
        mix.d(turret->rotation());
    }
    mix_areas(mix, battle);
    return mix.value();
}

}  // namespace skyrend
