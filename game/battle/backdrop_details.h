#pragma once
// The small things that move in a location's backdrop: a windmill's sails, chimney smoke,
// glints on water, birds crossing the sky. Each is a looping sheet laid over the background
// picture as its child, so it shakes with the battlefield and sits behind everything else.
//
//   [location_1]
//   backdrop_details = "windmill 1040 568, birds 0 300"     ; kind, then x y in the picture's pixels
//   [backdrop_windmill]
//   sheet = "pack://assets/backdrops/windmill_sails.png"
//   columns = 8            ; frames in one row
//   fps = 6.0
//   origin_x = 35.0        ; the frame's point placed at x y (its pixels)
//   origin_y = 35.0
//   random_start = false   ; start each on a frame of its own (so a row of glints never winks together)
//   drift_x = 0.0          ; px/s across the sky; what leaves one edge comes back at the other
//
//   add_backdrop_details(*background, location, seed);
#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class Sprite;
}

namespace skyrend {

/// One detail as game.ini places it.
struct BackdropDetailSpec {
    std::string kind;
    double x = 0.0;
    double y = 0.0;
};

/// The entries of a `backdrop_details` text; an entry without a kind and two numbers is left out
/// with a warning.
std::vector<BackdropDetailSpec> parse_backdrop_details(const std::string& text);

/// Adds the location's details to `background` (its children "BackdropDetail…", replacing any
/// added before); a kind whose sheet does not load is left out with a warning. `seed` draws the
/// random start frames.
void add_backdrop_details(engine::Sprite& background, int location, std::uint64_t seed);

}  // namespace skyrend
