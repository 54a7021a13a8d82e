// Pictures as a pack ships them (a player can replace any): any bytes give a picture within the
// size bound or nothing.
// fuzz-link: engine_render
// fuzz-options: -max_len=65536
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/render/texture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto texture = engine::decode_image(std::span(data, size));
    if (texture && (texture->width() > engine::MAX_IMAGE_SIDE || texture->height() > engine::MAX_IMAGE_SIDE)) std::abort();
    return 0;
}
