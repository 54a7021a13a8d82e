/*
 * Turns text into textures and hands back the same picture when the same run is asked for again.
 * render_text normalises its arguments into a key and looks it up without copying the text. On a
 * miss it has the run drawn, line by line if it contains newlines, then stores the result and
 * trims the cache. The map owns the keys and pictures, while a list of pointers into it records
 * how recently each was used, so both must change together.
 */
#include "engine/render/text.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include <SDL.h>
#include <SDL_ttf.h>

namespace engine {

namespace {

constexpr std::size_t DEFAULT_CAPACITY = 512;

// Packs a colour as 0xRRGGBB and leaves alpha out, matching the opaque colours the glyphs are
// rendered with: runs that differ only in opacity share one picture.
std::uint32_t rgb_key(Color c) {
    return (std::uint32_t{Color::to_byte(c.r)} << 16) | (std::uint32_t{Color::to_byte(c.g)} << 8) |
           std::uint32_t{Color::to_byte(c.b)};
}

// Borrows the text, so looking up a cached run allocates no string. Key::view fills it by
// position, so the fields of both must keep the same order.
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

// A stored Key is hashed through its view, because the map finds an entry by KeyView only if both
// forms give the same hash. is_transparent here and in KeyEqual is what allows that lookup.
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
        // This entry's place in `order`, so a hit can move it to the front without searching the
        // list.
        std::list<const Key*>::iterator position;
    };
    std::unordered_map<Key, Entry, KeyHash, KeyEqual> entries;
    // Points at the keys stored inside `entries`; an unordered_map keeps its elements in place
    // when it rehashes, so these hold until the entry is erased.
    std::list<const Key*> order;
    std::size_t capacity = DEFAULT_CAPACITY;

    void trim() {
        while (entries.size() > capacity && !order.empty()) {
            const Key* oldest = order.back();
            order.pop_back();
            // Erased through an iterator, since `oldest` points into the very entry that goes
            // away.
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

// Lays `src` over `dst` at (x, y) with straight (not premultiplied) alpha on both sides, so
// half-covered edge pixels keep their colour over transparent ground. Both ARGB8888.
void composite_over(SDL_Surface* src, SDL_Surface* dst, int x, int y) {
    for (int row = 0; row < src->h; ++row) {
        const int dy = y + row;
        if (dy < 0 || dy >= dst->h) continue;
        const auto* s = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) + row * src->pitch);
        auto* d = reinterpret_cast<Uint32*>(static_cast<Uint8*>(dst->pixels) + dy * dst->pitch);
        for (int col = 0; col < src->w; ++col) {
            const int dx = x + col;
            if (dx < 0 || dx >= dst->w) continue;
            const Uint32 sp = s[col], dp = d[dx];
            const double sa = (sp >> 24) / 255.0, da = (dp >> 24) / 255.0;
            const double oa = sa + da * (1.0 - sa);
            // Both pixels are fully transparent: nothing to draw, and the division by `oa` below
            // would be by zero.
            if (oa <= 0.0) continue;
            Uint32 out = static_cast<Uint32>(oa * 255.0 + 0.5) << 24;
            for (int shift = 0; shift <= 16; shift += 8) {
                const double sc = ((sp >> shift) & 0xFF), dc = ((dp >> shift) & 0xFF);
                // Dividing by `oa` takes the coverage back out of the colour: white at half alpha
                // over clear ground gives 255 * 0.5 / 0.5 = 255, not a grey 127.
                const double oc = (sc * sa + dc * da * (1.0 - sa)) / oa;
                out |= static_cast<Uint32>(oc + 0.5) << shift;
            }
            d[dx] = out;
        }
    }
}

// One line: the fill glyphs over the outlined glyphs (the fill grown by `outline` on every
// side), so the fill's top-left lies at (pad, pad) in the picture.
struct Line {
    SurfacePtr surface;
    int pad = 0;
};

Line render_line(const FontFace& face, int size, const std::string& text, Color color, int outline,
                 Color outline_color) {
    TTF_Font* fill_font = face.sized(size);
    if (!fill_font || text.empty()) return {};
    SurfacePtr fill(TTF_RenderUTF8_Blended(fill_font, text.c_str(), opaque(color)));
    if (!fill || outline <= 0) return {std::move(fill), 0};
    TTF_Font* outline_font = face.sized(size, outline);
    SurfacePtr around(outline_font ? TTF_RenderUTF8_Blended(outline_font, text.c_str(), opaque(outline_color))
                                   : nullptr);
    // Without the outline the plain fill is still shown, and pad 0 tells the caller that nothing
    // surrounds it.
    if (!around) return {std::move(fill), 0};
    SDL_SetSurfaceBlendMode(fill.get(), SDL_BLENDMODE_BLEND);
    SDL_Rect at{outline, outline, fill->w, fill->h};
    SDL_BlitSurface(fill.get(), nullptr, around.get(), &at);
    return {std::move(around), outline};
}

RenderedText render_uncached(const std::string& text, const FontFace& face, int size, Color color,
                             int outline, Color outline_color) {
    if (text.find('\n') == std::string::npos) {
        Line line = render_line(face, size, text, color, outline, outline_color);
        if (!line.surface) return {};
        const double pad = line.pad;
        return {Texture::from_surface(std::move(line.surface)), {-pad, -pad}};
    }
    // Several lines: each rendered alone and stacked one line height apart, as measured.
    TTF_Font* fill_font = face.sized(size);
    if (!fill_font) return {};
    std::vector<Line> lines;
    std::size_t start = 0;
    // `<=` keeps the empty line after a final newline: "a\n" gives "a" and "", so the block is two
    // lines high.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(render_line(face, size, text.substr(start, end - start), color, outline, outline_color));
        start = end + 1;
    }
    const int skip = TTF_FontLineSkip(fill_font);
    const int font_height = TTF_FontHeight(fill_font);
    int pad = 0, width = 0;
    for (const auto& line : lines) pad = std::max(pad, line.pad);
    for (const auto& line : lines) {
        // A line whose outline failed has a smaller pad and is inset by the difference on both
        // sides: 50 px wide with pad 0 among lines of pad 4 needs 58.
        if (line.surface) width = std::max(width, line.surface->w + 2 * (pad - line.pad));
    }
    // Three lines with font height 24, skip 26 and pad 4 give 24 + 2 * 26 + 8 = 84.
    const int height = font_height + static_cast<int>(lines.size() - 1) * skip + 2 * pad;
    if (width <= 0 || height <= 0) return {};
    SurfacePtr block(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!block) return {};
    SDL_FillRect(block.get(), nullptr, 0);
    // Outlines of neighbouring lines may overlap: each line is laid over the ones above it.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SDL_Surface* surface = lines[i].surface.get();
        // An empty line has no surface but keeps its row, as positions follow `i`. composite_over
        // reads 32-bit ARGB, so other formats are passed over.
        if (!surface || surface->format->format != SDL_PIXELFORMAT_ARGB8888) continue;
        const int inset = pad - lines[i].pad;
        composite_over(surface, block.get(), inset, static_cast<int>(i) * skip + inset);
    }
    const double p = pad;
    return {Texture::from_surface(std::move(block)), {-p, -p}};
}

}  // namespace

RenderedText render_text(std::string_view text, const FontFace& font, int size, Color color,
                         int outline_size, Color outline_color) {
    if (text.empty()) return {};
    // Clamped before the key is built, so sizes 1000 and 2000 share one entry.
    size = std::clamp(size, 1, 1000);
    outline_size = std::max(outline_size, 0);
    // Without an outline its colour is keyed as 0, so styles differing only in that unused colour
    // share a picture.
    const KeyView view{font.id(), size, outline_size, rgb_key(color),
                       outline_size > 0 ? rgb_key(outline_color) : 0u, text};
    TextCache& c = cache();
    if (auto found = c.entries.find(view); found != c.entries.end()) {
        c.order.splice(c.order.begin(), c.order, found->second.position);
        return found->second.value;
    }
    Key key{view.font_id, view.size, view.outline, view.color, view.outline_color, std::string(text)};
    RenderedText rendered = render_uncached(key.text, font, size, color, outline_size, outline_color);
    // A failed rendering is not cached, so the next call tries again.
    if (!rendered.texture) return rendered;
    auto [it, inserted] = c.entries.emplace(std::move(key), TextCache::Entry{rendered, {}});
    // Must point at the key inside the map, not the local one that was moved from.
    c.order.push_front(&it->first);
    it->second.position = c.order.begin();
    c.trim();
    return rendered;
}

Vec2 measure_text(std::string_view text, const TextStyle& style) {
    const FontRef face = font_or_default(style.font);
    return face ? face->measure(text, style.size) : Vec2{};
}

// A smaller capacity evicts at once. The minimum of 1 keeps render_text's own trim from dropping
// the entry it has just added.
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
