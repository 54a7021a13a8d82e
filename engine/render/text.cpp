#include "engine/render/text.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <unordered_map>

#include <SDL.h>
#include <SDL_ttf.h>

namespace engine {

namespace {

constexpr std::size_t DEFAULT_CAPACITY = 512;

std::uint32_t rgb_key(Color c) {
    return (std::uint32_t{Color::to_byte(c.r)} << 16) | (std::uint32_t{Color::to_byte(c.g)} << 8) |
           std::uint32_t{Color::to_byte(c.b)};
}

struct KeyView {
    std::uint64_t font_id;
    int size;
    int outline;
    std::uint32_t color;
    std::uint32_t outline_color;
    std::string_view text;
    bool operator==(const KeyView&) const = default;
};

struct Key {
    std::uint64_t font_id;
    int size;
    int outline;
    std::uint32_t color;
    std::uint32_t outline_color;
    std::string text;
    KeyView view() const { return {font_id, size, outline, color, outline_color, text}; }
};

struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(const KeyView& k) const {
        std::size_t h = std::hash<std::string_view>{}(k.text);
        const auto mix = [&h](std::uint64_t v) { h ^= std::hash<std::uint64_t>{}(v) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
        mix(k.font_id);
        mix(static_cast<std::uint64_t>(k.size) << 32 | static_cast<std::uint32_t>(k.outline));
        mix(static_cast<std::uint64_t>(k.color) << 32 | k.outline_color);
        return h;
    }
    std::size_t operator()(const Key& k) const { return (*this)(k.view()); }
};

struct KeyEqual {
    using is_transparent = void;
    bool operator()(const KeyView& a, const KeyView& b) const { return a == b; }
    bool operator()(const Key& a, const KeyView& b) const { return a.view() == b; }
    bool operator()(const KeyView& a, const Key& b) const { return a == b.view(); }
    bool operator()(const Key& a, const Key& b) const { return a.view() == b.view(); }
};

// Least recently used first out: `order` holds the keys, newest at the front.
struct TextCache {
    struct Entry {
        RenderedText value;
        std::list<const Key*>::iterator position;
    };
    std::unordered_map<Key, Entry, KeyHash, KeyEqual> entries;
    std::list<const Key*> order;
    std::size_t capacity = DEFAULT_CAPACITY;

    void trim() {
        while (entries.size() > capacity && !order.empty()) {
            const Key* oldest = order.back();
            order.pop_back();
            entries.erase(entries.find(oldest->view()));
        }
    }
    void clear() {
        entries.clear();
        order.clear();
    }
};

TextCache& cache() {
    static TextCache c;
    return c;
}

SDL_Color opaque(Color c) {
    return {Color::to_byte(c.r), Color::to_byte(c.g), Color::to_byte(c.b), 255};
}

SurfacePtr render_run(TTF_Font* font, const std::string& text, SDL_Color color) {
    if (text.find('\n') != std::string::npos) {
        return SurfacePtr(TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), color, 0));
    }
    return SurfacePtr(TTF_RenderUTF8_Blended(font, text.c_str(), color));
}

RenderedText render_uncached(const std::string& text, const FontFace& face, int size, Color color,
                             int outline, Color outline_color) {
    TTF_Font* fill_font = face.sized(size);
    if (!fill_font) return {};
    SurfacePtr fill = render_run(fill_font, text, opaque(color));
    if (!fill) return {};
    if (outline <= 0) return {Texture::from_surface(std::move(fill)), {}};

    TTF_Font* outline_font = face.sized(size, outline);
    SurfacePtr around = outline_font ? render_run(outline_font, text, opaque(outline_color)) : nullptr;
    if (!around) return {Texture::from_surface(std::move(fill)), {}};
    // The outlined glyphs are the fill glyphs grown by `outline` on every side.
    SDL_SetSurfaceBlendMode(fill.get(), SDL_BLENDMODE_BLEND);
    SDL_Rect at{outline, outline, fill->w, fill->h};
    SDL_BlitSurface(fill.get(), nullptr, around.get(), &at);
    const double o = static_cast<double>(outline);
    return {Texture::from_surface(std::move(around)), {-o, -o}};
}

}  // namespace

RenderedText render_text(std::string_view text, const FontFace& font, int size, Color color,
                         int outline_size, Color outline_color) {
    if (text.empty()) return {};
    size = std::clamp(size, 1, 1000);
    outline_size = std::max(outline_size, 0);
    const KeyView view{font.id(), size, outline_size, rgb_key(color),
                       outline_size > 0 ? rgb_key(outline_color) : 0u, text};
    TextCache& c = cache();
    if (auto found = c.entries.find(view); found != c.entries.end()) {
        c.order.splice(c.order.begin(), c.order, found->second.position);
        return found->second.value;
    }
    Key key{view.font_id, view.size, view.outline, view.color, view.outline_color, std::string(text)};
    RenderedText rendered = render_uncached(key.text, font, size, color, outline_size, outline_color);
    if (!rendered.texture) return rendered;
    auto [it, inserted] = c.entries.emplace(std::move(key), TextCache::Entry{rendered, {}});
    c.order.push_front(&it->first);
    it->second.position = c.order.begin();
    c.trim();
    return rendered;
}

Vec2 measure_text(std::string_view text, const TextStyle& style) {
    const FontRef face = font_or_default(style.font);
    return face ? face->measure(text, style.size) : Vec2{};
}

void set_text_cache_capacity(std::size_t capacity) {
    cache().capacity = std::max<std::size_t>(capacity, 1);
    cache().trim();
}

std::size_t text_cache_size() {
    return cache().entries.size();
}

void clear_text_cache() {
    cache().clear();
}

}  // namespace engine
