/*
 * Opens font files through SDL_ttf, checks that they really draw, and answers size and metric
 * questions about them. A process-wide library holds the faces by resolved path, the default
 * font's state and the built-in face. Loading resolves the path, reads the bytes and hands them to
 * the in-memory route, which renders a probe text before accepting the face. Each measuring method
 * first obtains a sized SDL_ttf font, opened once per size and outline and reading from the bytes
 * the face keeps. The default font loads lazily and falls back to the built-in face.
 */
#include "engine/render/font.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include <SDL.h>

#include "engine/core/log.h"
#include "engine/render/asset_path.h"

namespace engine {

// The built-in face's file (generated at build time by tools/embed_file.cmake).
std::span<const std::uint8_t> builtin_font_bytes();

namespace {

constexpr int MIN_FONT_SIZE = 1;
constexpr int MAX_FONT_SIZE = 1000;
constexpr int PROBE_SIZE = 16;

// SDL_ttf stays initialised for the whole process: fonts may be closed at any time, even by
// objects destroyed after main returns, so it is never shut down.
bool ensure_ttf() {
    // Evaluated once, so a failed start is remembered and every later load returns null without
    // trying again.
    static const bool ready = TTF_WasInit() > 0 || TTF_Init() == 0;
    return ready;
}

struct FontLibrary {
    // Keyed by resolved file, so different spellings of one path share a face, which keeps the
    // name it was first loaded under.
    std::unordered_map<std::string, FontRef> faces;
    std::string default_path;
    FontRef default_face;
    // Tells "not attempted yet" from "attempted and null", since a null default_face can mean
    // either.
    bool default_tried = false;
    FontRef builtin_face;
    std::uint64_t next_id = 1;
};

FontLibrary& library() {
    static FontLibrary lib;
    return lib;
}

// Returns an empty vector when the file is missing, has no known size or reads short; from_bytes
// rejects empty data, so callers need no separate error.
std::vector<unsigned char> read_file(const std::string& file) {
    std::vector<unsigned char> data;
    SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
    if (!rw) return data;
    const Sint64 size = SDL_RWsize(rw);
    if (size > 0) {
        data.resize(static_cast<std::size_t>(size));
        if (SDL_RWread(rw, data.data(), 1, data.size()) != data.size()) data.clear();
    }
    SDL_RWclose(rw);
    return data;
}

// SDL reads the bytes in place without copying, so the data must outlive the font and must not be
// resized. The cast to int cannot overflow because from_bytes caps the size at 64 MiB.
TtfFontPtr open_from_memory(const std::vector<unsigned char>& data, int size) {
    SDL_RWops* rw = SDL_RWFromConstMem(data.data(), static_cast<int>(data.size()));
    if (!rw) return nullptr;
    return TtfFontPtr(TTF_OpenFontRW(rw, 1, size));  // closes the RWops with the font
}

int clamp_size(int size) {
    return std::clamp(size, MIN_FONT_SIZE, MAX_FONT_SIZE);
}

// True when the font draws something for a probe text: a truncated file can open and measure
// and still draw every glyph empty.
bool draws_probe(TTF_Font* font) {
    // Blended rendering gives an alpha channel, so any pixel with alpha above zero proves that a
    // glyph left ink.
    SurfacePtr drawn(TTF_RenderUTF8_Blended(font, "Ag0", SDL_Color{255, 255, 255, 255}));
    if (!drawn || SDL_LockSurface(drawn.get()) != 0) return false;
    bool visible = false;
    const SDL_PixelFormat* format = drawn->format;
    for (int y = 0; y < drawn->h && !visible; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(drawn->pixels) + y * drawn->pitch;
        for (int x = 0; x < drawn->w && !visible; ++x) {
            Uint32 pixel = 0;
            std::memcpy(&pixel, row + x * format->BytesPerPixel, format->BytesPerPixel);
            Uint8 r = 0, g = 0, b = 0, a = 0;
            SDL_GetRGBA(pixel, format, &r, &g, &b, &a);
            visible = a > 0;
        }
    }
    SDL_UnlockSurface(drawn.get());
    return visible;
}

}  // namespace

FontRef FontFace::load(std::string_view path) {
    const std::string file = resolve_render_asset_path(path);
    if (file.empty() || !ensure_ttf()) return nullptr;
    auto& lib = library();
    if (auto found = lib.faces.find(file); found != lib.faces.end()) return found->second;
    const std::vector<unsigned char> data = read_file(file);
    // A failure is not cached, so a file that appears or is repaired later can load on the next
    // call.
    FontRef face = from_bytes(path, data);
    if (face) lib.faces.emplace(file, face);
    return face;
}

FontRef FontFace::from_bytes(std::string_view name, std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || bytes.size() > MAX_FONT_FILE_BYTES || !ensure_ttf()) return nullptr;
    auto face = FontRef(new FontFace());
    face->path_ = std::string(name);
    face->data_.assign(bytes.begin(), bytes.end());
    // A file that does not open as a font, or opens and draws nothing, is no font.
    TtfFontPtr probe = open_from_memory(face->data_, PROBE_SIZE);
    if (!probe || !draws_probe(probe.get())) return nullptr;
    // The probe font becomes the cached entry for size 16 without outline, so that size is not
    // opened twice.
    face->sized_.emplace(std::pair{PROBE_SIZE, 0}, std::move(probe));
    // Taken only after the probe passes, so rejected files use up no number; ids start at 1 and
    // continue after the cache is cleared.
    face->id_ = library().next_id++;
    return face;
}

FontFace::~FontFace() = default;

TTF_Font* FontFace::sized(int size, int outline) const {
    // Clamping comes before the lookup so that out-of-range sizes share an entry: 0 and -5 both
    // use the font of size 1.
    size = clamp_size(size);
    outline = std::max(outline, 0);
    const auto key = std::pair{size, outline};
    if (auto found = sized_.find(key); found != sized_.end()) return found->second.get();
    TtfFontPtr font = open_from_memory(data_, size);
    if (!font) return nullptr;
    // The outline is state on the SDL_ttf font itself, which is why each width has its own
    // instance instead of changing a shared one.
    if (outline > 0) TTF_SetFontOutline(font.get(), outline);
    TTF_Font* raw = font.get();
    sized_.emplace(key, std::move(font));
    return raw;
}

Vec2 FontFace::measure(std::string_view text, int size) const {
    if (text.empty()) return {};
    if (auto found = measured_.find(MeasureKey{size, text}); found != measured_.end()) return found->second.size;
    TTF_Font* font = sized(size);
    if (!font) return {};
    int widest = 0;
    int lines = 0;
    thread_local std::string line;
    std::size_t start = 0;
    // The <= lets a trailing newline count as a further empty line: "A\n" has size 2, start
    // reaches 2, and the loop runs twice.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        // SDL_ttf needs a terminated string, which a slice of the view is not; the buffer is
        // reused between calls to avoid allocating.
        line.assign(text.substr(start, end - start));
        int w = 0, h = 0;
        if (!line.empty() && TTF_SizeUTF8(font, line.c_str(), &w, &h) == 0) widest = std::max(widest, w);
        ++lines;
        start = end + 1;
    }
    const int line_skip = TTF_FontLineSkip(font);
    // The last line adds its full height, the others only the skip: height 24, skip 26 and three
    // lines give 24 + 2 * 26 = 76.
    const int height = TTF_FontHeight(font) + (lines - 1) * line_skip;
    const Vec2 box{static_cast<double>(widest), static_cast<double>(height)};
    if (text.size() > MAX_REMEMBERED_TEXT_BYTES) return box;
    const std::size_t cost = text.size() + MEASURE_ENTRY_BYTES;
    // A 10-byte text costs 106 bytes. The largest remembered one costs 1120, so after clearing,
    // the new entry always fits.
    if (measured_bytes_ + cost > MEASURE_CACHE_BYTES) {
        measured_.clear();
        measured_bytes_ = 0;
    }
    auto owned = std::make_unique<std::string>(text);
    // The key must view the heap string, not the caller's text, which may vanish. Moving the
    // pointer into the entry leaves that string where it is, so the view stays valid.
    const MeasureKey key{size, *owned};
    measured_.emplace(key, Measured{std::move(owned), box});
    measured_bytes_ += cost;
    return box;
}

double FontFace::glyph_advance(char32_t character, int size) const {
    TTF_Font* font = sized(size);
    if (!font) return 0.0;
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (TTF_GlyphMetrics32(font, static_cast<Uint32>(character), &minx, &maxx, &miny, &maxy,
                           &advance) != 0) {
        return 0.0;
    }
    return static_cast<double>(advance);
}

double FontFace::line_height(int size) const {
    TTF_Font* font = sized(size);
    return font ? static_cast<double>(TTF_FontLineSkip(font)) : 0.0;
}

double FontFace::ascent(int size) const {
    TTF_Font* font = sized(size);
    return font ? static_cast<double>(TTF_FontAscent(font)) : 0.0;
}

double FontFace::cap_height(int size) const {
    TTF_Font* font = sized(size);
    int min_x = 0, max_x = 0, min_y = 0, max_y = 0, advance = 0;
    if (font == nullptr || TTF_GlyphMetrics32(font, U'H', &min_x, &max_x, &min_y, &max_y, &advance) != 0) return 0.0;
    return static_cast<double>(std::max(0, max_y - min_y));
}

void set_default_font_path(std::string_view path) {
    auto& lib = library();
    // Setting the same path again keeps the loaded face and does not repeat a logged failure.
    if (lib.default_path == path && lib.default_tried) return;
    lib.default_path = std::string(path);
    lib.default_face.reset();
    lib.default_tried = false;
}

FontRef builtin_font() {
    auto& lib = library();
    if (!lib.builtin_face) lib.builtin_face = FontFace::from_bytes("(built-in font)", builtin_font_bytes());
    return lib.builtin_face;
}

FontRef default_font() {
    auto& lib = library();
    if (!lib.default_tried) {
        // Set before loading, so a bad path is tried and logged once, not on each draw.
        lib.default_tried = true;
        if (!lib.default_path.empty()) {
            lib.default_face = FontFace::load(lib.default_path);
            if (!lib.default_face) {
                log_warning("Could not load default font: " + lib.default_path);
                lib.default_face = builtin_font();  // a missing font must not blank every text
            }
        }
    }
    return lib.default_face;
}

FontRef font_or_default(const FontRef& font) {
    return font ? font : default_font();
}

// The default path and the built-in face survive, so the next default_font call loads the same
// path again.
void clear_font_cache() {
    auto& lib = library();
    lib.faces.clear();
    lib.default_face.reset();
    lib.default_tried = false;
}

}  // namespace engine
