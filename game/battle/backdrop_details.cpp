/*
 * Reads a location's list of moving details from the config and hangs each on the background as a
 * looping, optionally drifting sprite. The list is parsed into kind and position; the kind then
 * names the config section that gives the sheet, its columns, speed, origin and drift. Numbers
 * from that section are clamped before use, and an entry that cannot be used is skipped without
 * stopping the rest. Once added, each sprite moves itself in its own _process.
 */
#include "game/battle/backdrop_details.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/render/animated_sprite.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "game/systems/game_config.h"
#include "game/systems/text_lists.h"

namespace skyrend {

namespace {

constexpr int MAX_COLUMNS = 64;
constexpr double MAX_FPS = 60.0;
constexpr double MAX_DRIFT = 1000.0;  // px/s

// A looping sheet that may drift sideways, wrapping round the picture.
class BackdropDetail : public engine::AnimatedSprite {
public:
    // The track reaches one frame width past the picture on both sides, so a drifting sprite has
    // room to leave the view before it wraps.
    BackdropDetail(std::string name, double drift_x, double picture_width, double frame_width)
        : engine::AnimatedSprite(std::move(name)), drift_x_(drift_x), low_(-frame_width),
          high_(picture_width + frame_width) {}

    void _process(double dt) override {
        engine::AnimatedSprite::_process(dt);
        if (drift_x_ == 0.0) return;
        double x = position().x + drift_x_ * dt;
        const double span = high_ - low_;
        // Takes off whole spans, so even a long frame lands back on the track. With a 1280 px
        // picture and a 40 px frame the track runs from -40 to 1320: x = 1330 becomes -30, and x =
        // -50 becomes 1310 on the next line.
        if (x > high_) x -= span * std::floor((x - low_) / span);
        if (x < low_) x += span * std::ceil((low_ - x) / span);
        set_position({x, position().y});
    }

private:
    double drift_x_;
    double low_, high_;
};

std::string kind_section(const std::string& kind) { return "backdrop_" + kind; }

double kind_real(const std::string& kind, const char* key, double fallback, double low, double high) {
    const std::string section = kind_section(kind);
    const double v = GameConfig::has_value(section, key) ? GameConfig::float_value(section, key, fallback) : fallback;
    // The finite check comes first because clamp would let NaN through; such a value gives the
    // fallback.
    return std::isfinite(v) ? std::clamp(v, low, high) : fallback;
}

}  // namespace

std::vector<BackdropDetailSpec> parse_backdrop_details(const std::string& text) {
    std::vector<BackdropDetailSpec> out;
    for (const std::string& entry : split_list(text, ',')) {
        const std::vector<std::string> words = split_list(entry, ' ');
        BackdropDetailSpec spec;
        // With any other word count the kind stays empty, which the check below turns into the
        // warning.
        if (words.size() == 3) {
            spec.kind = words[0];
            spec.x = parse_real(words[1]);
            spec.y = parse_real(words[2]);
        }
        if (spec.kind.empty() || !std::isfinite(spec.x) || !std::isfinite(spec.y)) {
            engine::log_warning("Ignored a backdrop detail that is not \"kind x y\": " + entry);
            continue;
        }
        out.push_back(std::move(spec));
    }
    return out;
}

void add_backdrop_details(engine::Sprite& background, int location, std::uint64_t seed) {
    for (const auto& child : background.children())  // a reload lays them anew
        if (dynamic_cast<BackdropDetail*>(child.get()) != nullptr) child->queue_free();
    const std::string location_section = "location_" + std::to_string(location);
    if (!GameConfig::has_value(location_section, "backdrop_details")) return;  // a still backdrop
    const std::string text = GameConfig::text_value(location_section, "backdrop_details", "");
    const double picture_width = background.texture() ? background.texture()->size().x : 1280.0;
    // One generator serves the whole list in order, so the same seed and config give the same
    // start frames; another random_start entry earlier in the list shifts the draws after it.
    engine::Rng rng(seed);
    int index = 0;
    for (const BackdropDetailSpec& spec : parse_backdrop_details(text)) {
        const std::string section = kind_section(spec.kind);
        const std::string path = GameConfig::text_value(section, "sheet", "");
        engine::TextureRef sheet = path.empty() ? nullptr : engine::load_texture(path);
        if (!sheet) {
            engine::log_warning("Could not load the backdrop detail \"" + spec.kind + "\": " + path);
            continue;
        }
        const int columns = static_cast<int>(kind_real(spec.kind, "columns", 1.0, 1.0, MAX_COLUMNS));
        const engine::Vec2 size = sheet->size();
        // Frames are whole pixels wide: a 100 px sheet with 8 columns gives 12 px frames and
        // leaves the last 4 px unused.
        const double frame_w = std::floor(size.x / columns);
        // More columns than pixels would make the frame width 0. Written as negations, the tests
        // also catch NaN.
        if (!(frame_w >= 1.0) || !(size.y >= 1.0)) continue;
        engine::SpriteAnimation loop{.fps = kind_real(spec.kind, "fps", 8.0, 0.0, MAX_FPS), .loop = true};
        for (int i = 0; i < columns; ++i)
            loop.frames.push_back({sheet, engine::Rect2{{i * frame_w, 0.0}, {frame_w, size.y}}});

        // The index grows only for details that are really added, so skipped entries leave no gaps
        // in the names.
        auto detail = std::make_unique<BackdropDetail>("BackdropDetail" + std::to_string(index++),
                                                       kind_real(spec.kind, "drift_x", 0.0, -MAX_DRIFT, MAX_DRIFT),
                                                       picture_width, frame_w);
        detail->set_process_mode(engine::ProcessMode::pausable);  // a paused battle stands still, backdrop and all
        detail->set_centered(false);
        // Negated, so that the origin pixel rather than the frame's corner lands on the configured
        // x y. It may lie up to one frame size outside the frame on either side.
        detail->set_offset({-kind_real(spec.kind, "origin_x", 0.0, -frame_w, 2 * frame_w),
                            -kind_real(spec.kind, "origin_y", 0.0, -size.y, 2 * size.y)});
        detail->set_position({spec.x, spec.y});
        detail->add_animation("loop", std::move(loop));
        detail->play("loop");
        const bool random_start = GameConfig::has_value(section, "random_start") &&
                                  GameConfig::bool_value(section, "random_start", false);
        if (random_start) detail->set_frame(static_cast<int>(rng.randi_range(0, columns - 1)));
        background.add_child(std::move(detail));
    }
}

}  // namespace skyrend
