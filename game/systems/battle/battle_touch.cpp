/*
 * Both touch-control calls return at once without changing any state.
 */
#include "game/systems/battle/battle_touch.h"

namespace skyrend {

void BattleTouch::_setup() {}
void BattleTouch::set_visible(bool /*visible*/) {}

}  // namespace skyrend
