#pragma once
// Where the renderer turns a game path (pack://, save:// or a plain file path) into a file name.
// Every picture and font load goes through here, so path rules live in one place.
#include <string>
#include <string_view>

namespace engine {

/// The file-system path for a picture or font path the game names; empty for an empty path.
std::string resolve_render_asset_path(std::string_view path);

}  // namespace engine
