#pragma once
// A shape on each map marker besides its colour: a tick on a freed location, a padlock on a
// locked one, nothing on an open one, so the map reads without telling the green of freed from
// the grey of locked (as a player with red-green colour blindness must). Always on.
//
//   marker.add_child(make_marker_badge(location_badge(location_id), marker_size));
#include <memory>
#include <string_view>

#include "engine/render/texture.h"
#include "engine/ui/picture.h"

namespace skyrend {

enum class MarkerBadge { none, freed, locked };

/// The badge of a location as the campaign stands.
MarkerBadge location_badge(int location_id);

/// The badge's picture, 9 × 9 art pixels: a light glyph on the ink, framed; null for none.
engine::TextureRef marker_badge_texture(MarkerBadge badge);

/// The badge as a child for a marker of `marker_size` pixels: at its top-right corner, over the
/// border, taking no pointer input. Null for none.
std::unique_ptr<engine::Picture> make_marker_badge(MarkerBadge badge, double marker_size);

}  // namespace skyrend
