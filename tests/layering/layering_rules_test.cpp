/*
 * Tests the layering check from its parts up to a whole tree. The two CMake texts feed
 * floors_from_cmake, whose result is checked directly and then used by a table of include pairs
 * that go through broken_rule without touching the disk. include_lines is tried on a text with
 * near misses. The last tests write a small source tree into a temporary folder and run check_tree
 * over it, joining parsing, path resolution, rules and sorting. Module order and links in the
 * CMake texts decide many expected values, so changing them moves the table and the tree tests
 * too.
 */
#include "tests/layering/layering_rules.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <stdexcept>

namespace skyrend::layering {
namespace {

namespace fs = std::filesystem;

// A small engine: math, ini, core, files, render (a commented-out call in between must not count).
const char* ENGINE_CMAKE = R"(# One library per engine module.
skyrend_library(engine_math     engine/math)
skyrend_library(engine_ini      engine/ini)
skyrend_library(engine_core     engine/core     DEPS engine_math)
# skyrend_library(engine_old    engine/old      DEPS engine_core)
skyrend_library(engine_files    engine/files    DEPS engine_ini engine_core
                PkgConfig::SDL2 Threads::Threads)
skyrend_library(engine_render   engine/render   DEPS engine_core engine_files)
)";

// The server links engine_files, and with it engine_ini, engine_core and engine_math.
const char* SERVER_CMAKE = R"(pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
skyrend_library(server server DEPS
  engine_files nlohmann_json::nlohmann_json PkgConfig::SQLITE3)
add_executable(skyrend-server ${CMAKE_SOURCE_DIR}/server/app/skyrend_server_main.cpp)
)";

// Parses both texts anew at each call, so the tests share no Floors object.
Floors fixture_floors() { return floors_from_cmake(ENGINE_CMAKE, SERVER_CMAKE); }

TEST(LayeringFloors, EngineModulesComeInTheOrderTheBuildListsThem) {
    const Floors floors = fixture_floors();
    // File order, not alphabetical: engine_rule takes a module's place in this list as its height.
    EXPECT_EQ(floors.engine_modules, (std::vector<std::string>{"math", "ini", "core", "files", "render"}));
}

TEST(LayeringFloors, TheServerMayUseWhatItLinksAndWhatThatLinksInTurn) {
    const Floors floors = fixture_floors();
    // Sorted, because the prefixes pass through a std::set. engine_math arrives through
    // engine_core; engine_render is missing because nothing the server links depends on it; the
    // JSON and SQLite targets match no engine library and leave no prefix.
    EXPECT_EQ(floors.server_prefixes, (std::vector<std::string>{"engine/core/", "engine/files/", "engine/ini/",
                                                                 "engine/math/", "server/"}));
}

TEST(LayeringFloors, ALibraryCallSpanningLinesKeepsAllItsDependencies) {
    const auto calls = library_calls(ENGINE_CMAKE);
    // Fatal, because calls[3] below would read past the end of a shorter list. Six calls stand in
    // the text and the commented one is cut, leaving five with engine_files at index 3.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[3].name, "engine_files");
    EXPECT_EQ(calls[3].dir, "engine/files");
    // Outside targets are kept at this stage; floors_from_cmake is what passes over them, when
    // they match no engine library.
    EXPECT_EQ(calls[3].deps,
              (std::vector<std::string>{"engine_ini", "engine_core", "PkgConfig::SDL2", "Threads::Threads"}));
}

// One row of the table. Both paths are relative to the source root, as broken_rule expects, and
// need not exist on disk.
struct IncludeCase {
    const char* from;
    const char* to;
    const char* broken;  // a piece of the rule broken, or "" when the include is allowed
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in IncludeCase's namespace;
// without it a failing row would be printed as raw bytes.
void PrintTo(const IncludeCase& c, std::ostream* out) { *out << c.from << " -> " << c.to; }

class LayeringRule : public ::testing::TestWithParam<IncludeCase> {};

TEST_P(LayeringRule, AllowsOrNamesTheRuleBroken) {
    const auto& c = GetParam();
    const auto rule = broken_rule(fixture_floors(), c.from, c.to);
    // Wrapped in a std::string to test the text; comparing the pointer with "" would not.
    if (std::string(c.broken).empty()) {
        EXPECT_FALSE(rule.has_value()) << c.from << " -> " << c.to << ": " << rule.value_or("");
    } else {
        // Fatal, because the next line dereferences the optional.
        ASSERT_TRUE(rule.has_value()) << c.from << " -> " << c.to;
        // Searching for a fragment lets a row pin just the part that matters. A rule reworded in
        // layering_rules.cpp must keep these fragments, or the rows must change with it.
        EXPECT_NE(rule->find(c.broken), std::string::npos) << *rule;
    }
}

// Each row runs as a test of its own. Rows ending in "" pin what must stay allowed; the others pin
// a refusal and, by the fragment, which rule gave it. The lists in parentheses come from the
// fixture: core is third among math, ini, core, files, render, so its refusal names (math, ini),
// and files, the fourth, names (math, ini, core). The engine/old row relies on that module's call
// being commented out.
INSTANTIATE_TEST_SUITE_P(
    Floors, LayeringRule,
    ::testing::Values(
        // Inside the engine: itself and the modules listed before it.
        IncludeCase{"engine/core/node.h", "engine/math/vec2.h", ""},
        IncludeCase{"engine/core/node.cpp", "engine/core/signal.h", ""},
        IncludeCase{"engine/render/native/png.cpp", "engine/render/canvas.h", ""},
        IncludeCase{"engine/render/canvas.cpp", "engine/ini/ini.h", ""},
        IncludeCase{"engine/math/vec2.h", "engine/core/node.h",
                    "engine/math includes only itself and the modules listed before it in engine/CMakeLists.txt "
                    "(none)"},
        IncludeCase{"engine/core/node.cpp", "engine/files/paths.h", "(math, ini)"},
        IncludeCase{"engine/files/paths.cpp", "engine/render/texture.h", "(math, ini, core)"},
        IncludeCase{"engine/files/paths.cpp", "engine/old/thing.h", "every engine/ folder is a module listed"},
        // The engine knows nothing above it.
        IncludeCase{"engine/render/canvas.cpp", "game/systems/game_config.h", "engine/ includes nothing outside"},
        IncludeCase{"engine/core/node.cpp", "app/skyrend/main.h", "engine/ includes nothing outside"},
        IncludeCase{"engine/core/node.cpp", "server/store.h", "engine/ includes nothing outside"},
        // game/systems stands on the engine alone.
        IncludeCase{"game/systems/game_config.cpp", "engine/files/paths.h", ""},
        IncludeCase{"game/systems/game_config.cpp", "game/systems/battle_events.h", ""},
        IncludeCase{"game/systems/score_store.cpp", "game/battle/battle_controller.h",
                    "game/systems includes no other game/ folder"},
        IncludeCase{"game/systems/score_store.cpp", "game/effects/floating_score.h",
                    "game/systems includes no other game/ folder"},
        IncludeCase{"game/systems/score_store.cpp", "game/game_setup.h", "game/systems includes no other game/ folder"},
        // The combatants reach the battle only through game/systems.
        IncludeCase{"game/enemies/aircraft.h", "game/systems/battle_events.h", ""},
        IncludeCase{"game/enemies/aircraft.h", "game/battle/battle_controller.h",
                    "includes nothing from game/battle or game/ui"},
        IncludeCase{"game/player/turret.cpp", "game/ui/main_menu.h", "includes nothing from game/battle or game/ui"},
        IncludeCase{"game/effects/explosion.cpp", "game/battle/battle_stats.h",
                    "includes nothing from game/battle or game/ui"},
        // ... and of each other only what they share.
        IncludeCase{"game/enemies/aircraft.cpp", "game/effects/explosion.h", ""},
        IncludeCase{"game/enemies/paratrooper.cpp", "game/effects/landing_dust.h", ""},
        IncludeCase{"game/enemies/aircraft.cpp", "game/projectiles/enemy_bullet.h", ""},
        IncludeCase{"game/player/turret.cpp", "game/projectiles/bullet.h", ""},
        IncludeCase{"game/player/turret.cpp", "game/effects/shell_casing.h", ""},
        IncludeCase{"game/enemies/aircraft.cpp", "game/projectiles/bullet.h",
                    "game/enemies includes of the rest of game/ only game/systems and what it shares"},
        IncludeCase{"game/player/turret.cpp", "game/enemies/aircraft.h",
                    "game/player includes of the rest of game/ only game/systems"},
        IncludeCase{"game/enemies/aircraft.cpp", "game/player/turret.h",
                    "game/enemies includes of the rest of game/ only game/systems"},
        IncludeCase{"game/projectiles/bullet.cpp", "game/effects/explosion.h",
                    "game/projectiles includes of the rest of game/ only game/systems"},
        IncludeCase{"game/effects/explosion.cpp", "game/scenes/battle_scene.h",
                    "game/effects includes of the rest of game/ only game/systems"},
        // The floors above the combatants use them freely, and nothing of app/ or server/.
        IncludeCase{"game/battle/battle_summary.cpp", "game/player/turret.h", ""},
        IncludeCase{"game/scenes/battle_scene.cpp", "game/battle/battle_controller.h", ""},
        IncludeCase{"game/replay/replay_session.cpp", "game/battle/battle_controller.h", ""},
        IncludeCase{"game/replay/battle_checksum.cpp", "game/player/turret.h", ""},
        IncludeCase{"game/scenes/battle_scene.cpp", "game/replay/replay_session.h", ""},
        IncludeCase{"game/ui/map_menu.cpp", "game/replay/replay_store.h", ""},
        IncludeCase{"game/battle/battle_controller.cpp", "game/replay/replay_session.h",
                    "game/battle includes nothing from game/replay"},
        IncludeCase{"game/battle/battle_summary.cpp", "game/ui/map_menu.h", "game/battle includes nothing from"},
        IncludeCase{"game/replay/replay_controls.cpp", "game/ui/main_menu.h",
                    "game/replay includes nothing from game/ui"},
        IncludeCase{"game/replay/replay_session.cpp", "game/autopilot/autopilot.h",
                    "game/replay includes nothing from"},
        IncludeCase{"game/attract/attract_demo.cpp", "game/autopilot/autopilot.h", ""},
        IncludeCase{"game/attract/menu_idle_timer.cpp", "game/ui/main_menu.h", ""},
        IncludeCase{"game/scenes/battle_scene.cpp", "game/attract/attract_demo.h", ""},
        IncludeCase{"game/game_setup.cpp", "game/attract/attract_demo.h", ""},
        IncludeCase{"game/ui/main_menu.cpp", "game/attract/menu_idle_timer.h", "only game/scenes and the game's set-up"},
        IncludeCase{"game/battle/battle_controller.cpp", "game/attract/attract_demo.h",
                    "only game/scenes and the game's set-up"},
        IncludeCase{"game/ui/main_menu.cpp", "app/skyrend/options.h", "game/ includes nothing from app/ or server/"},
        IncludeCase{"game/enemies/aircraft.cpp", "server/store.h", "game/ includes nothing from app/ or server/"},
        // The server: only what it links.
        IncludeCase{"server/store.cpp", "server/http/limits.h", ""},
        IncludeCase{"server/store.cpp", "engine/ini/ini.h", ""},
        IncludeCase{"server/store.cpp", "engine/math/vec2.h", ""},
        IncludeCase{"server/app/skyrend_server_main.cpp", "engine/render/texture.h",
                    "server/ includes only what it links (server/CMakeLists.txt: engine/core/, engine/files/, "
                    "engine/ini/, engine/math/, server/)"},
        IncludeCase{"server/replay_check.cpp", "game/battle/battle_controller.h", "server/ includes only what it links"},
        // The executables stand on everything.
        IncludeCase{"app/skyrend/main.cpp", "game/battle/battle_controller.h", ""},
        IncludeCase{"app/capture/menu_capture.cpp", "engine/render/texture.h", ""}));

TEST(LayeringFloors, AServerThatLinksTheGameMayIncludeIt) {
    const Floors floors = floors_from_cmake(ENGINE_CMAKE, "skyrend_library(server server DEPS engine_ini game)\n");
    EXPECT_FALSE(broken_rule(floors, "server/replay_check.cpp", "game/battle/battle_controller.h").has_value());
    // engine_ini alone would open just engine/ini/; this include passes because linking `game`
    // adds the whole of engine/ along with game/.
    EXPECT_FALSE(broken_rule(floors, "server/replay_check.cpp", "engine/render/texture.h").has_value());
}

TEST(LayeringIncludes, ReadsQuotedIncludesWithTheirLines) {
    const std::string text =
        "#include \"a.h\"\n"
        "  #  include   \"b/c.h\"  // note\n"
        "#include <vector>\n"
        "// #include \"commented.h\"\n"
        "#define TEXT \"y\"\n"
        "#include\"d.h\"\n"
        "#\tinclude \"e.h\"\n";
    const auto found = include_lines(text);
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0].line, 1);
    EXPECT_EQ(found[0].target, "a.h");
    EXPECT_EQ(found[1].line, 2);
    // The target ends at the closing quote, so neither the blanks before it nor the trailing note
    // belong to it.
    EXPECT_EQ(found[1].target, "b/c.h");
    EXPECT_EQ(found[2].line, 6);
    EXPECT_EQ(found[2].target, "d.h");
    EXPECT_EQ(found[3].line, 7);
    EXPECT_EQ(found[3].target, "e.h");
}

// A throwaway source tree.
class LayeringTree : public ::testing::Test {
protected:
    // Gives each test a folder of its own. mkdtemp needs a writable buffer ending in six X
    // characters, overwrites them with the chosen name and creates the folder, so `root` is taken
    // from the buffer after the call.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "layering-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    // Runs after a failed assertion in the test body as well, so the folder does not outlive the
    // test.
    void TearDown() override { fs::remove_all(root); }
    // `path` is relative to the tree's root. Parent folders are made first, since std::ofstream
    // creates none.
    void write(const std::string& path, const std::string& text) {
        fs::create_directories((root / path).parent_path());
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before check_tree reads it.
        std::ofstream(root / path) << text;
    }
    fs::path root;
};

TEST_F(LayeringTree, ReportsEachBrokenIncludeWithFileLineAndRule) {
    write("engine/CMakeLists.txt", ENGINE_CMAKE);
    write("server/CMakeLists.txt", SERVER_CMAKE);
    // Allowed, as core stands before files in the build; the way back, written next, is the one
    // reported.
    write("engine/files/paths.h", "#pragma once\n#include \"engine/core/node.h\"\n");
    // Climbs into a later module through a relative path.
    write("engine/core/node.h", "#pragma once\n#include <string>\n#include \"../files/paths.h\"\n");
    // The battle stands above the combatants and may use them. aircraft.h includes the battle in
    // return, and that direction is the second violation.
    write("game/battle/battle_controller.h", "#pragma once\n#include \"game/enemies/aircraft.h\"\n");
    write("game/systems/battle_events.h", "#pragma once\n#include \"engine/core/node.h\"\n");
    write("game/enemies/aircraft.h",
          "#pragma once\n#include \"game/systems/battle_events.h\"\n#include \"game/battle/battle_controller.h\"\n");
    // A header from outside the tree is none of the floors' business.
    write("server/http.cpp", "#include \"httplib.h\"\n#include \"engine/ini/ini.h\"\n");
    // Would break a rule in a header, but is_source turns the .txt extension away.
    write("game/enemies/notes.txt", "#include \"game/battle/battle_controller.h\"\n");

    const auto violations = check_tree(root);
    ASSERT_EQ(violations.size(), 2u);
    EXPECT_EQ(describe(violations[0]),
              "engine/core/node.h:3: #include \"../files/paths.h\": engine/core includes only itself and the "
              "modules listed before it in engine/CMakeLists.txt (math, ini)");
    EXPECT_EQ(violations[1].file, "game/enemies/aircraft.h");
    EXPECT_EQ(violations[1].line, 3);
    EXPECT_EQ(violations[1].target, "game/battle/battle_controller.h");
    // This fragment belongs to the message combatant_rule keeps for game/battle and game/ui, not
    // to its general one.
    EXPECT_NE(violations[1].rule.find("includes nothing from game/battle or game/ui"), std::string::npos);
}

// The error comes from read_file, which cannot open engine/CMakeLists.txt while the floors are
// being built, before a folder is walked. The server's file is written so that the engine's is the
// one missing.
TEST_F(LayeringTree, ATreeWithoutTheEngineBuildFileCannotBeChecked) {
    write("server/CMakeLists.txt", SERVER_CMAKE);
    write("game/enemies/aircraft.h", "#pragma once\n");
    EXPECT_THROW(check_tree(root), std::runtime_error);
}

}  // namespace
}  // namespace skyrend::layering
