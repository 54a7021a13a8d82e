#pragma once
// Fonts over SDL_ttf. A FontFace is one font file (TTF, OTF, WOFF, WOFF2), read once and cached by
// path; it opens sized instances on demand, cached by pixel size and outline width.
//
//   FontRef ui = FontFace::load("pack://assets/fonts/ui.woff");   // null: the caller warns
//   FontRef face = ui ? ui : default_font();                        // the engine's fallback
//   double w = face->glyph_advance(U'K', 96);                       // title letter widths
//   Vec2 box = face->measure("SCORE 120", 20);
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <SDL_ttf.h>

#include "engine/math/vec2.h"
#include "engine/render/sdl_handles.h"

namespace engine {

class FontFace;
/// Shared ownership of a font; null stands for "no font".
using FontRef = std::shared_ptr<FontFace>;

class FontFace {
public:
    /// Reads and checks a font file, cached by path; null (nothing logged) when it is not a font
    /// or draws nothing (a probe text renders blank, as a truncated file can).
    [[nodiscard]] static FontRef load(std::string_view path);
    /// A font from a file's bytes (copied), checked as `load` does; not cached. `name` stands
    /// for its path.
    [[nodiscard]] static FontRef from_bytes(std::string_view name, std::span<const std::uint8_t> bytes);

    /// Largest font file read, in bytes.
    static constexpr std::size_t MAX_FONT_FILE_BYTES = 64u << 20;

    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;
    ~FontFace();

    /// The path it was loaded from, as the game named it.
    const std::string& path() const { return path_; }
    /// A number unique to this face for the life of the process.
    std::uint64_t id() const { return id_; }

    /// The SDL_ttf font at a pixel size (clamped to 1..1000) and outline width in pixels, opened
    /// on first use and owned by this face; null when SDL_ttf cannot open it.
    TTF_Font* sized(int size, int outline = 0) const;

    /// Width and height in pixels of UTF-8 text at a size, without outline; "\n" starts a line.
    /// Remembered per size and text (the layout asks again every frame), texts of up to
    /// MAX_REMEMBERED_TEXT_BYTES, MEASURE_CACHE_BYTES of them in all.
    Vec2 measure(std::string_view text, int size) const;
    /// The advance width in pixels of one character at a size; 0 when the font cannot say.
    double glyph_advance(char32_t character, int size) const;
    /// Distance in pixels from one baseline to the next at a size.
    double line_height(int size) const;
    /// Height above the baseline in pixels at a size.
    double ascent(int size) const;
    /// Height in pixels of a capital letter ("H") as drawn at a size: what a reader sees as the
    /// height of upper-case text; 0 when the font cannot say.
    double cap_height(int size) const;

private:
    FontFace() = default;

    std::string path_;
    std::uint64_t id_ = 0;
    std::vector<unsigned char> data_;  ///< the file, kept for SDL_ttf to read from
    mutable std::map<std::pair<int, int>, TtfFontPtr> sized_;

    // Measured texts by size, looked up without building a key string.
    struct MeasureKey {
        int size;
        std::string_view text;  // views the owning string in the entry, or the caller's text
    };
    struct MeasureHash {
        using is_transparent = void;
        std::size_t operator()(const MeasureKey& k) const {
            return std::hash<std::string_view>{}(k.text) ^ (static_cast<std::size_t>(k.size) * 0x9E3779B97F4A7C15ULL);
        }
    };
    struct MeasureEqual {
        using is_transparent = void;
        bool operator()(const MeasureKey& a, const MeasureKey& b) const { return a.size == b.size && a.text == b.text; }
    };
    struct Measured {
        std::unique_ptr<std::string> text;  // owns what the key views; stable while the map rehashes
        Vec2 size;
    };
public:
    /// Longest text whose measure is remembered, bytes: longer ones are measured every time.
    static constexpr std::size_t MAX_REMEMBERED_TEXT_BYTES = 1024;
    /// What the remembered measures may hold in all, bytes of text plus a share for each entry;
    /// past it they are forgotten at once (a bound, not an LRU: the texts of a screen repeat).
    static constexpr std::size_t MEASURE_CACHE_BYTES = 1u << 20;
    /// Bytes the remembered measures hold now (for tests).
    std::size_t remembered_measure_bytes() const { return measured_bytes_; }

private:
    static constexpr std::size_t MEASURE_ENTRY_BYTES = 96;  // the entry, its key and its string
    mutable std::unordered_map<MeasureKey, Measured, MeasureHash, MeasureEqual> measured_;
    mutable std::size_t measured_bytes_ = 0;
};

/// Sets the font drawn when none is given or a given one is missing (a game path). The first
/// use after a change loads it; when it does not load, "Could not load default font: %s" is
/// logged once for that path and the built-in font stands in.
void set_default_font_path(std::string_view path);
/// The default font; the built-in font when the one set does not load; null when none is set.
[[nodiscard]] FontRef default_font();
/// The face compiled into the binary (the pack's own font file at build time), so text never
/// goes blank; null only when SDL_ttf itself cannot start.
[[nodiscard]] FontRef builtin_font();
/// `font` when given, else the default font (null when none is set).
[[nodiscard]] FontRef font_or_default(const FontRef& font);

/// Forgets every cached font face (faces still in use stay alive with their users).
void clear_font_cache();

}  // namespace engine
