// POSIX: a path is bytes, and the engine's texts are those bytes.
#include "engine/files/utf8_path.h"

namespace engine {

std::filesystem::path path_from_utf8(std::string_view text) { return std::filesystem::path(std::string(text)); }

std::string path_to_utf8(const std::filesystem::path& path) { return path.string(); }

}  // namespace engine
