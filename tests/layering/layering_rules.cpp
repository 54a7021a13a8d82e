/*
 * Reads the module order and the server's links out of two CMake files, then judges quoted
 * includes by the folders of their two ends. check_tree drives it: floors_from_cmake builds the
 * Floors, include_lines finds a source's includes, resolve turns a written target into a path from
 * the root, and broken_rule hands the pair to the rule of the including file's top folder. A rule
 * answers with its message, or nullopt when the include may stand. The rules compare plain
 * strings, so paths must reach them relative to the source root and with '/'.
 */
#include "tests/layering/layering_rules.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

namespace skyrend::layering {
namespace {

namespace fs = std::filesystem;

// The floors' top folders: an include naming one of these is a path from the source root.
const std::set<std::string> TOP_FOLDERS = {"engine", "game", "app", "server", "tests", "bench", "tools"};

// The combatants, bottom up.
const std::vector<std::string> COMBATANTS = {"game/effects", "game/projectiles", "game/player", "game/enemies"};

// What a combatant uses of another today: the player fires shells and leaves casings and an
// explosion; the enemies drop bullets and bombs, animate by frames, explode and raise dust.
// The effects and the projectiles use no other combatant.
const std::map<std::string, std::set<std::string>> COMBATANTS_SHARE = {
    {"game/player", {"game/effects/explosion.h", "game/effects/shell_casing.h", "game/projectiles/bullet.h"}},
    {"game/enemies",
     {"game/effects/explosion.h", "game/effects/landing_dust.h", "game/projectiles/enemy_bullet.h",
      "game/projectiles/frame_animation.h"}},
};

// Empty parts are dropped, so "engine//core/node.h" gives engine, core, node.h. An empty path
// gives an empty list, which callers test for before indexing.
std::vector<std::string> split_path(const std::string& path) {
    std::vector<std::string> parts;
    std::stringstream in(path);
    std::string part;
    while (std::getline(in, part, '/'))
        if (!part.empty()) parts.push_back(part);
    return parts;
}

std::string top_folder(const std::string& path) {
    const auto parts = split_path(path);
    return parts.empty() ? std::string{} : parts.front();
}

// "game/enemies" for game/enemies/aircraft.h, "engine/render" for engine/render/native/x.cpp;
// a file standing directly in its top folder (game/game_setup.h) gives the top folder alone.
std::string second_floor(const std::string& path) {
    const auto parts = split_path(path);
    // Three parts are the least that hold a folder below the top one. "game/game_setup.h" has two
    // and yields "game", by which game_rule recognises the game's set-up.
    if (parts.size() < 3) return parts.empty() ? std::string{} : parts.front();
    return parts[0] + "/" + parts[1];
}

bool starts_with(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string joined(const std::vector<std::string>& items, const std::string& separator) {
    std::string out;
    for (const auto& item : items) out += (out.empty() ? "" : separator) + item;
    return out;
}

// Keeps the line breaks, so words on neighbouring lines stay apart when library_calls splits them
// at whitespace.
std::string without_comments(const std::string& cmake_text) {
    std::string out;
    std::stringstream in(cmake_text);
    std::string line;
    while (std::getline(in, line)) {
        const auto hash = line.find('#');
        out += line.substr(0, hash) + "\n";
    }
    return out;
}

// Compares places in floors.engine_modules. With math, ini, core, files listed, core at place 2
// may include ini at place 1, while files at place 3 is refused with "(math, ini)" as what core
// may use.
std::optional<std::string> engine_rule(const Floors& floors, const std::string& from, const std::string& to) {
    if (top_folder(to) != "engine") return "engine/ includes nothing outside engine/ (no game/, app/ or server/)";
    const auto from_parts = split_path(from);
    const auto to_parts = split_path(to);
    const std::string from_module = from_parts.size() > 2 ? from_parts[1] : "";
    const std::string to_module = to_parts.size() > 2 ? to_parts[1] : "";
    // Two files directly in engine/ both have an empty module name. The second test keeps them
    // from passing as one module; they go on to the listing rule.
    if (from_module == to_module && !from_module.empty()) return std::nullopt;
    const auto& order = floors.engine_modules;
    const auto from_at = std::find(order.begin(), order.end(), from_module);
    const auto to_at = std::find(order.begin(), order.end(), to_module);
    if (from_at == order.end() || to_at == order.end())
        return "every engine/ folder is a module listed in engine/CMakeLists.txt (" + joined(order, ", ") + ")";
    if (to_at > from_at) {
        const std::vector<std::string> below(order.begin(), from_at);
        return "engine/" + from_module + " includes only itself and the modules listed before it in " +
               "engine/CMakeLists.txt (" + (below.empty() ? std::string{"none"} : joined(below, ", ")) + ")";
    }
    return std::nullopt;
}

// Expects game_rule to have refused app/ and server/ already. The checks go from what all
// combatants may use, through the two folders with a message of their own, to the list kept for
// `own`.
std::optional<std::string> combatant_rule(const std::string& own, const std::string& to) {
    const std::string floor = second_floor(to);
    if (floor == own || floor == "game/systems" || top_folder(to) == "engine") return std::nullopt;
    if (floor == "game/battle" || floor == "game/ui")
        return "a combatant (" + joined(COMBATANTS, ", ") +
               ") includes nothing from game/battle or game/ui: it reaches the battle through "
               "game/systems/battle_events.h";
    // The match is on the whole header path, so a newly shared header needs its own entry even
    // when its folder already appears in the list.
    const auto shared = COMBATANTS_SHARE.find(own);
    if (shared != COMBATANTS_SHARE.end() && shared->second.count(to)) return std::nullopt;
    std::vector<std::string> allowed;
    if (shared != COMBATANTS_SHARE.end()) allowed.assign(shared->second.begin(), shared->second.end());
    return own + " includes of the rest of game/ only game/systems" +
           (allowed.empty() ? std::string{} : " and what it shares with the other combatants (" +
                                                  joined(allowed, ", ") + ")");
}

// The order matters: app/ and server/ are refused for the whole of game/ first, and the combatants
// leave through their own rule before the upper floors are compared.
std::optional<std::string> game_rule(const std::string& from, const std::string& to) {
    const std::string to_top = top_folder(to);
    if (to_top == "app" || to_top == "server") return "game/ includes nothing from app/ or server/";
    const std::string own = second_floor(from);
    if (own == "game/systems" && to_top == "game" && second_floor(to) != "game/systems")
        return "game/systems includes no other game/ folder";
    if (std::find(COMBATANTS.begin(), COMBATANTS.end(), own) != COMBATANTS.end()) return combatant_rule(own, to);
    // Above the combatants: the battle, then its replays, then the menus, the autopilot and the
    // scene builders, which may use both.
    const std::string floor = to_top == "game" ? second_floor(to) : std::string{};
    // `floor` is empty for a target outside game/, so an engine/ include matches none of the tests
    // below and is allowed.
    const bool above_replays = floor == "game/ui" || floor == "game/autopilot" || floor == "game/scenes";
    if (own == "game/battle" && (floor == "game/replay" || above_replays))
        return "game/battle includes nothing from game/replay, game/ui, game/autopilot or game/scenes: they use it";
    if (own == "game/replay" && above_replays)
        return "game/replay includes nothing from game/ui, game/autopilot or game/scenes: they use it";
    // The main menu's attract demo stands on the menu, the battle, the replays and the autopilot;
    // only the scene builders and the game's set-up call it.
    if (floor == "game/attract" && own != "game/attract" && own != "game/scenes" && own != "game")
        return "only game/scenes and the game's set-up include game/attract: the demo uses the rest of game/";
    return std::nullopt;
}

// The prefixes end in '/', which keeps "engine/ini/" from also matching a folder whose name merely
// begins with ini.
std::optional<std::string> server_rule(const Floors& floors, const std::string& to) {
    for (const auto& prefix : floors.server_prefixes)
        if (starts_with(to, prefix)) return std::nullopt;
    return "server/ includes only what it links (server/CMakeLists.txt: " + joined(floors.server_prefixes, ", ") +
           ")";
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::stringstream text;
    // An empty file inserts no characters, which sets the failbit of `text` without throwing;
    // str() still returns an empty string.
    text << in.rdbuf();
    return text.str();
}

bool is_source(const fs::path& path) {
    static const std::set<std::string> EXTENSIONS = {".h", ".hpp", ".cpp", ".cc", ".cxx", ".inl", ".ipp"};
    return EXTENSIONS.count(path.extension().string()) > 0;
}

// The include's path from the source root, or nothing for a header from outside the tree.
std::optional<std::string> resolve(const fs::path& root, const std::string& from, const std::string& target) {
    // Taken from the root without asking whether the file exists, so an include of a missing
    // header is still judged. Normalising folds "..", so the rules see the folder really reached.
    if (TOP_FOLDERS.count(top_folder(target))) return fs::path(target).lexically_normal().generic_string();
    // Other targets are tried beside the including file: "../files/paths.h" in engine/core/node.h
    // becomes engine/files/paths.h.
    const fs::path beside = (fs::path(from).parent_path() / target).lexically_normal();
    if (beside.empty() || starts_with(beside.generic_string(), "..")) return std::nullopt;
    if (!fs::exists(root / beside)) return std::nullopt;
    return beside.generic_string();
}

}  // namespace

std::vector<LibraryCall> library_calls(const std::string& cmake_text) {
    const std::string text = without_comments(cmake_text);
    const std::string keyword = "skyrend_library(";
    std::vector<LibraryCall> calls;
    for (auto at = text.find(keyword); at != std::string::npos; at = text.find(keyword, at + keyword.size())) {
        // Passes over a longer name that ends in the keyword, such as my_skyrend_library(. The
        // cast is needed because isalnum is undefined for negative char values.
        if (at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_')) continue;
        const auto open = at + keyword.size();
        const auto close = text.find(')', open);
        if (close == std::string::npos) break;
        std::stringstream words(text.substr(open, close - open));
        LibraryCall call;
        // Name and folder go by position. Words between them and DEPS are ignored; after DEPS each
        // word up to the closing parenthesis is a dependency, Threads::Threads included.
        words >> call.name >> call.dir;
        bool in_deps = false;
        for (std::string word; words >> word;) {
            if (word == "DEPS") in_deps = true;
            else if (in_deps) call.deps.push_back(word);
        }
        if (!call.name.empty()) calls.push_back(std::move(call));
    }
    return calls;
}

// engine_modules keeps the order of the calls because engine_rule compares places in it; the
// server's prefixes pass through a set and come out sorted.
Floors floors_from_cmake(const std::string& engine_cmake, const std::string& server_cmake) {
    Floors floors;
    std::map<std::string, LibraryCall> engine_libraries;
    for (auto& call : library_calls(engine_cmake)) {
        if (!starts_with(call.dir, "engine/")) continue;
        floors.engine_modules.push_back(call.dir.substr(std::string("engine/").size()));
        engine_libraries[call.name] = call;
    }
    // What the server links, with the engine modules those link in turn.
    std::set<std::string> prefixes = {"server/"};
    std::set<std::string> seen;
    // Follows dependencies depth first; std::function lets the lambda call itself, and `seen`
    // stops repeats and cycles. If engine_files depends on engine_ini and engine_core, linking it
    // adds engine/files/, engine/ini/ and engine/core/, with whatever those link. An unknown name,
    // such as a system library, adds no prefix.
    std::function<void(const std::string&)> link = [&](const std::string& dep) {
        if (!seen.insert(dep).second) return;
        if (dep == "engine") prefixes.insert("engine/");
        else if (dep == "game") prefixes.insert({"game/", "engine/"});
        else if (const auto library = engine_libraries.find(dep); library != engine_libraries.end()) {
            prefixes.insert(library->second.dir + "/");
            for (const auto& next : library->second.deps) link(next);
        }
    };
    // Other libraries in the file are ignored; without one named server, the server may include
    // just its own folder.
    for (const auto& call : library_calls(server_cmake))
        if (call.name == "server")
            for (const auto& dep : call.deps) link(dep);
    floors.server_prefixes.assign(prefixes.begin(), prefixes.end());
    return floors;
}

std::optional<std::string> broken_rule(const Floors& floors, const std::string& from, const std::string& to) {
    const std::string from_top = top_folder(from);
    if (from_top == "engine") return engine_rule(floors, from, to);
    if (from_top == "game") return game_rule(from, to);
    if (from_top == "server") return server_rule(floors, to);
    return std::nullopt;
}

// Works line by line without a preprocessor: past leading blanks it wants '#', then "include",
// then an opening quote. A search beyond the end gives npos, so short lines drop out.
std::vector<IncludeLine> include_lines(const std::string& text) {
    std::vector<IncludeLine> found;
    std::stringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::size_t at = line.find_first_not_of(" \t");
        if (at == std::string::npos || line[at] != '#') continue;
        at = line.find_first_not_of(" \t", at + 1);
        if (at == std::string::npos || line.compare(at, 7, "include") != 0) continue;
        at = line.find_first_not_of(" \t", at + 7);
        if (at == std::string::npos || line[at] != '"') continue;
        const auto close = line.find('"', at + 1);
        if (close == std::string::npos) continue;
        // In `#include "a.h"` the quotes stand at 9 and 13, so 13 - 9 - 1 = 3 characters are
        // taken.
        found.push_back({number, line.substr(at + 1, close - at - 1)});
    }
    return found;
}

std::vector<Violation> check_tree(const fs::path& root) {
    const Floors floors =
        floors_from_cmake(read_file(root / "engine/CMakeLists.txt"), read_file(root / "server/CMakeLists.txt"));
    // With an empty list engine_rule would refuse every include from one engine module to another,
    // so the check stops here instead.
    if (floors.engine_modules.empty()) throw std::runtime_error("engine/CMakeLists.txt lists no engine module");
    std::vector<Violation> violations;
    for (const char* top : {"engine", "game", "app", "server"}) {
        if (!fs::is_directory(root / top)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            if (!entry.is_regular_file() || !is_source(entry.path())) continue;
            const std::string from = entry.path().lexically_relative(root).generic_string();
            for (const auto& include : include_lines(read_file(entry.path()))) {
                const auto to = resolve(root, from, include.target);
                if (!to) continue;
                // The rule is judged on the resolved path, but the violation keeps the target as
                // written, so it can be found in the source line.
                if (auto rule = broken_rule(floors, from, *to))
                    violations.push_back({from, include.line, include.target, std::move(*rule)});
            }
        }
    }
    // Directory iteration has no set order, so sorting makes the report repeatable. A line yields
    // at most one include, so file and line settle the order.
    std::sort(violations.begin(), violations.end(), [](const Violation& a, const Violation& b) {
        return a.file != b.file ? a.file < b.file : a.line < b.line;
    });
    return violations;
}

std::string describe(const Violation& violation) {
    return violation.file + ":" + std::to_string(violation.line) + ": #include \"" + violation.target +
           "\": " + violation.rule;
}

}  // namespace skyrend::layering
