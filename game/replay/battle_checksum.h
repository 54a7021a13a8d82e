#pragma once
// A checksum of what a battle is at this moment: its clocks and statistics, and where every
// collision area (the turret, aircraft, paratroopers, shells, bombs) stands, turned and faced.
// Two runs of a battle that agree frame by frame agree here; the first frame they part shows up
// as the first checksum that differs. Effects that only show (explosions, casings, popups) and
// sound are left out, so the audio device's timing never enters it.
#include <cstdint>

namespace skyrend {

class BattleController;

std::uint64_t battle_checksum(const BattleController& battle);

}  // namespace skyrend
