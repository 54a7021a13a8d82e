#include "engine/render/asset_path.h"

#include "engine/files/paths.h"
#include "engine/files/utf8_path.h"

namespace engine {

std::string resolve_render_asset_path(std::string_view path) {
    const auto file = resolve_path(path);
    return file ? path_to_utf8(*file) : std::string();
}

}  // namespace engine
