#include "engine/render/asset_path.h"

#include "engine/files/paths.h"

namespace engine {

std::string resolve_render_asset_path(std::string_view path) {
    const auto file = resolve_path(path);
    return file ? file->string() : std::string();
}

}  // namespace engine
