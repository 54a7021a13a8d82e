#pragma once
// The floors of the source tree and the check that every `#include "..."` keeps to them.
//
// Bottom up: engine/ (its modules in the order engine/CMakeLists.txt lists them), game/systems,
// the combatants (game/effects, game/projectiles, game/player, game/enemies), game/battle and the
// rest of game/ (game/attract, the menu's demo, on top), then app/. server/ stands apart and uses
// only what server/CMakeLists.txt links.
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace skyrend::layering {

/// One `skyrend_library(NAME DIR DEPS ...)` call of a CMakeLists.txt.
struct LibraryCall {
    std::string name;
    std::string dir;
    std::vector<std::string> deps;
};

/// Every `skyrend_library(...)` call in `cmake_text`, in the order they stand (comments skipped).
std::vector<LibraryCall> library_calls(const std::string& cmake_text);

/// What the rules need to know of the build.
struct Floors {
    /// engine/ modules ("math", "ini", "core" …) in the order engine/CMakeLists.txt lists them.
    std::vector<std::string> engine_modules;
    /// Folder prefixes ("engine/ini/", "server/") the server's sources may include.
    std::vector<std::string> server_prefixes;
};

/// The floors as engine/CMakeLists.txt and server/CMakeLists.txt set them up.
Floors floors_from_cmake(const std::string& engine_cmake, const std::string& server_cmake);

/// The rule `from` breaks by including `to` (both relative to the source root, with '/'),
/// or nothing when the include is allowed.
std::optional<std::string> broken_rule(const Floors& floors, const std::string& from, const std::string& to);

/// One `#include "..."` line of a file.
struct IncludeLine {
    int line = 0;
    std::string target;
};

/// The quoted includes of a source text, with their 1-based line numbers.
std::vector<IncludeLine> include_lines(const std::string& text);

/// An include broken by a file of the tree.
struct Violation {
    std::string file;
    int line = 0;
    std::string target;
    std::string rule;
};

/// Every include under engine/, game/, app/ and server/ of the tree at `root` that breaks a rule,
/// sorted by file and line. Throws std::runtime_error when a CMakeLists.txt it needs is missing.
std::vector<Violation> check_tree(const std::filesystem::path& root);

/// "file:line: #include "target": rule".
std::string describe(const Violation& violation);

}  // namespace skyrend::layering
