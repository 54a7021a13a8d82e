#include "engine/render/asset_path.h"

#include "engine/files/paths.h"
#include "engine/files/utf8_path.h"

namespace engine {

std::string resolve_render_asset_path(std::string_view path) {
    const auto file = resolve_path(path);
    // One spelling per file for the caches keyed by it: on Windows a pack path joins with "\"
    // what a plain path may give with "/" (nothing changes on Linux).
    return file ? path_to_utf8(std::filesystem::path(*file).make_preferred()) : std::string();
}

}  // namespace engine
