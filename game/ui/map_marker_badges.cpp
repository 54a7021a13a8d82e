/*
 * Turns a location's campaign state into a small picture for the corner of its map marker.
 * location_badge picks the badge, marker_badge_texture paints its character art into an RGBA
 * texture, and make_marker_badge wraps that in a Picture the caller owns. An open location has no
 * badge, so the texture and the picture are both null and the caller must check before adding it.
 */
#include "game/ui/map_marker_badges.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "game/systems/campaign_state.h"
#include "game/systems/ui_style.h"

namespace skyrend {

namespace {

// Rows and columns of the art. draw_badge indexes without a check, so each badge needs exactly 9
// rows of 9 characters.
constexpr int BADGE_ART = 9;
/// Art pixels to screen pixels.
constexpr double BADGE_SCALE = 2.0;

// '#' the glyph, 'o' the frame, '.' the ink behind the glyph.
using BadgeArt = std::array<std::string_view, BADGE_ART>;
constexpr BadgeArt TICK = {
    "ooooooooo",
    "o.......o",
    "o......#o",
    "o.....##o",
    "o#...##.o",
    "o##.##..o",
    "o.###...o",
    "o..#....o",
    "ooooooooo",
};
constexpr BadgeArt PADLOCK = {
    "ooooooooo",
    "o..###..o",
    "o.#...#.o",
    "o.#...#.o",
    "o#######o",
    "o###.###o",
    "o###.###o",
    "o#######o",
    "ooooooooo",
};

std::uint8_t to_byte(double channel) {
    // Clamped before scaling, so a channel above 1 cannot wrap round in the byte: 1.2 gives 255,
    // and 0.5 gives 127.5, rounded to 128.
    return static_cast<std::uint8_t>(std::lround(std::clamp(channel, 0.0, 1.0) * 255.0));
}

engine::TextureRef draw_badge(const BadgeArt& art, engine::Color glyph, engine::Color frame) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(BADGE_ART * BADGE_ART) * 4);
    for (int y = 0; y < BADGE_ART; ++y) {
        for (int x = 0; x < BADGE_ART; ++x) {
            const char cell = art[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            const engine::Color c = cell == '#' ? glyph : cell == 'o' ? frame : UiStyle::COLOR_INK;
            // Row by row, four bytes a pixel: x 2, y 1 starts at (9 + 2) * 4 = 44.
            const std::size_t at = (static_cast<std::size_t>(y) * BADGE_ART + static_cast<std::size_t>(x)) * 4;
            rgba[at] = to_byte(c.r);
            rgba[at + 1] = to_byte(c.g);
            rgba[at + 2] = to_byte(c.b);
            rgba[at + 3] = 255;
        }
    }
    return engine::Texture::from_rgba(BADGE_ART, BADGE_ART, rgba);
}

}  // namespace

MarkerBadge location_badge(int location_id) {
    // Locked is tested first, so a location that is not unlocked shows the padlock even if it
    // counts as freed.
    if (!CampaignState::is_unlocked(location_id)) return MarkerBadge::locked;
    if (CampaignState::is_freed(location_id)) return MarkerBadge::freed;
    return MarkerBadge::none;
}

engine::TextureRef marker_badge_texture(MarkerBadge badge) {
    // A freed tick in white on the freed green's frame; a locked padlock in the muted grey.
    switch (badge) {
        case MarkerBadge::freed: return draw_badge(TICK, UiStyle::COLOR_WHITE, UiStyle::COLOR_FREED);
        case MarkerBadge::locked: return draw_badge(PADLOCK, UiStyle::COLOR_MUTED, UiStyle::COLOR_DISABLED_BORDER);
        case MarkerBadge::none: break;
    }
    return nullptr;
}

std::unique_ptr<engine::Picture> make_marker_badge(MarkerBadge badge, double marker_size) {
    engine::TextureRef texture = marker_badge_texture(badge);
    if (!texture) return nullptr;
    auto picture = std::make_unique<engine::Picture>("Badge", std::move(texture));
    const double size = BADGE_ART * BADGE_SCALE;
    // Over the top-right corner, half outside it, so the number in the middle stays clear.
    picture->set_rect({{marker_size - size * 0.75, -size * 0.25}, {size, size}});
    picture->set_stretch(engine::PictureStretch::scale);
    picture->set_ignore_texture_size(true);
    picture->set_pointer_filter(engine::PointerFilter::ignore);
    return picture;
}

}  // namespace skyrend
