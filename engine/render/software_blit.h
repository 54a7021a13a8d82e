#pragma once
// Drawing pictures straight into ARGB8888 pixels in memory: what the offscreen renderer does
// instead of going through SDL's software renderer, whose general blitters blend a pixel several
// times slower and scale anything that reaches past the screen's edge through a temporary
// picture made anew each time. Nearest-neighbour sampling as SDL's (16.16 steps from a half
// step), the same blend equations as SDL's (SDL_BLENDMODE_NONE, _BLEND and _ADD with colour and
// alpha modulation), so a picture looks as it did.
//
//   soft::Target screen{pixels, pitch_in_pixels, 1280, 720};
//   soft::draw_rect(screen, clip, picture, {0, 0, 64, 32}, {100, 40, 128, 64}, false, false,
//                   soft::Blend::blend, soft::Tint{255, 255, 255, 128});
#include <cstdint>
#include <vector>

namespace engine::soft {

/// Pixels to draw into, row by row; `pitch` counts pixels, not bytes.
struct Target {
    std::uint32_t* pixels = nullptr;
    int pitch = 0;
    int width = 0;
    int height = 0;
};

/// Columns [x0, x1) of one source row that are fully transparent.
struct ClearSpan {
    int x0 = 0, x1 = 0;
};

/// Pixels to draw from (ARGB8888, straight alpha).
struct Source {
    const std::uint32_t* pixels = nullptr;
    int pitch = 0;
    int width = 0;
    int height = 0;
    /// Optional, one per row: a clear run that a blend drawn at the picture's own width skips
    /// (a vignette's clear middle).
    const ClearSpan* clear_rows = nullptr;
    /// Optional, for a picture of one colour (`colour`, RGB) in many opacities: its alpha alone,
    /// row by row at `width` bytes a row. A blend at the picture's own width reads these bytes
    /// instead of whole pixels.
    const std::uint8_t* alpha = nullptr;
    std::uint32_t colour = 0;
};

struct IntRect {
    int x = 0, y = 0, w = 0, h = 0;
};

/// How a source pixel meets the one under it (SDL's blend modes of the same names).
enum class Blend : std::uint8_t { none, blend, add };

/// A colour and opacity multiplier, 255 = unchanged.
struct Tint {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    bool plain() const { return (r & g & b & a) == 255; }
};

/// `source_rect` of `source` drawn over `dest` (scaled when the sizes differ, mirrored by the
/// flips), only inside `clip`; both rectangles in whole pixels. A big one is shared out by rows
/// among a few worker threads (see parallel_rows).
void draw_rect(const Target& target, IntRect clip, const Source& source, IntRect source_rect, IntRect dest,
               bool flip_h, bool flip_v, Blend blend, Tint tint);

/// A turned or sheared picture: the pixel whose centre is (x + 0.5, y + 0.5) in the target takes
/// the source pixel under `to_source` (x' = m[0]·x + m[2]·y + m[4], y' = m[1]·x + m[3]·y + m[5],
/// in source pixels) when that falls inside `source_rect`. Only pixels inside `bounds` ∩ `clip`
/// are visited.
void draw_affine(const Target& target, IntRect clip, const Source& source, IntRect source_rect,
                 const double to_source[6], IntRect bounds, Blend blend, Tint tint);

/// Every pixel of `rect` ∩ the target set to `argb`.
void fill(const Target& target, IntRect rect, std::uint32_t argb);

/// `argb` blended over every pixel of `rect` ∩ the target, as a picture of that colour would be
/// (an opaque colour replaces them).
void fill_blend(const Target& target, IntRect rect, std::uint32_t argb);

/// `source_rect` scaled to `width` × `height` as draw_rect samples it, into `out` (resized).
void scale_into(std::vector<std::uint32_t>& out, int width, int height, const Source& source, IntRect source_rect);

/// One drawing step kept to be drawn later (see draw_commands): the arguments of draw_rect,
/// draw_affine or fill_blend.
struct Command {
    enum class Kind : std::uint8_t { rect, affine, fill, fill_blend };
    Kind kind = Kind::rect;
    Source source;
    IntRect clip, source_rect, dest;  ///< dest: the rectangle (rect), bounds (affine) or area (fills)
    bool flip_h = false, flip_v = false;
    Blend blend = Blend::blend;
    Tint tint;
    double to_source[6] = {0, 0, 0, 0, 0, 0};
    std::uint32_t argb = 0;  ///< the fills' colour
};

/// Draws `commands` in order into `target`, band of rows by band of rows: the bands are shared
/// out among the workers, and each draws every command that reaches it, clipped to its rows,
/// while those rows are in its cache. The pixels are those the commands would give one by one.
void draw_commands(const Target& target, const std::vector<Command>& commands);

/// Runs `job(context, first_row, end_row)` over [0, rows) in parts, one on the calling thread
/// and the others on worker threads (none where threads are not available), and returns when
/// all are done. Rows must not depend on each other.
void parallel_rows(int rows, void (*job)(void* context, int first_row, int end_row), void* context);

/// How many helper threads share out the big draws with the calling thread: by default one fewer
/// than the CPUs the process may use (engine::usable_cpu_count), at most five; 0 draws everything on the calling thread. Ask before the
/// first big draw of the process (the helpers start then); -1 goes back to the default.
void set_draw_helpers(int helpers);
[[nodiscard]] int draw_helpers();

}  // namespace engine::soft
