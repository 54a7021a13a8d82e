#pragma once
// Path texts are UTF-8 everywhere in the engine and the game (SDL hands out and takes UTF-8
// too); these turn them into filesystem paths and back. On Linux a path is bytes and nothing
// changes; on Windows a path is UTF-16, and a narrow std::string would go through the system's
// ANSI code page instead, losing any name outside it (a user folder "C:\Users\Jürgen" or "Łukasz").
//
//   std::filesystem::path folder = engine::path_from_utf8(SDL_GetPrefPath(...));
//   SDL_RWFromFile(engine::path_to_utf8(file).c_str(), "rb");
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

/// The path a UTF-8 text names. On Windows a text that is not valid UTF-8 gives an empty path.
[[nodiscard]] std::filesystem::path path_from_utf8(std::string_view text);

/// The path as UTF-8 text (on Windows an unpaired UTF-16 half is replaced, so the text is
/// always valid UTF-8).
[[nodiscard]] std::string path_to_utf8(const std::filesystem::path& path);

}  // namespace engine
