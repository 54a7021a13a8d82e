#include "engine/render/asset_path.h"

namespace engine {

std::string resolve_render_asset_path(std::string_view path) {
    return std::string(path);
}

}  // namespace engine
