// Fonts as a pack ships them (a player can replace any): any bytes give a face that draws or
// nothing, and a face that loads measures and sizes without crashing.
// fuzz-link: engine_render
// fuzz-options: -max_len=65536
#include <cstdint>
#include <span>

#include "engine/render/font.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto face = engine::FontFace::from_bytes("fuzz", std::span(data, size));
    if (!face) return 0;
    (void)face->measure("KORVANIA 1,694\nSkyrend", 24);
    (void)face->glyph_advance(U'K', 96);
    (void)face->line_height(12);
    (void)face->sized(20, 3);
    return 0;
}
