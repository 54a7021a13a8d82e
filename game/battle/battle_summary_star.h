#pragma once
// The small animated star of the result overlay: a 34 × 34 square, clear behind, with the
// two-frame star sheet looping in its centre. Earned bonus rows and the "NEW BEST SCORE" badge
// show one.
//
//   const NewBestStar::Sheet sheet = NewBestStar::load_sheet();   // warns once when missing
//   auto& star = row.create_child<NewBestStar>("Star", sheet, fps);
//   star.start();
#include <string>
#include <string_view>

#include "engine/render/texture.h"
#include "engine/ui/control.h"

namespace engine {
class AnimatedSprite;
}

namespace skyrend {

class NewBestStar : public engine::Control {
public:
    /// The star sheet's path in the pack.
    static constexpr std::string_view SHEET_PATH = "pack://assets/sprites/star-sheet.png";
    /// Side of the star's square, pixels.
    static constexpr double SIDE = 34.0;

    /// The star sheet, or null after the warning "Could not load new best star sheet.".
    [[nodiscard]] static engine::TextureRef load_sheet();

    /// A star cut from `sheet` (two frames side by side) looping at `fps` frames per second;
    /// shows nothing when `sheet` is null. Stopped until `start`.
    NewBestStar(std::string name, const engine::TextureRef& sheet, double fps);

    /// Plays the loop from where it is.
    void start();
    /// Stops and goes back to the first frame.
    void stop();
    /// Non-owning; the sprite in the square's centre (null when there is no sheet).
    engine::AnimatedSprite* sprite() const { return sprite_; }

private:
    engine::AnimatedSprite* sprite_ = nullptr;
};

}  // namespace skyrend
