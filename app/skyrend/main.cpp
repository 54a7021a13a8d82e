// Korvania: Skyrend — the game's executable.
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "engine/app/application.h"
#include "engine/app/command_line.h"
#include "app/skyrend/demo_scene.h"
#include "engine/files/paths.h"
#include "game/game_setup.h"
#include "game/systems/game_config.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto parsed = engine::parse_command_line(args);
    if (auto* err = std::get_if<engine::CommandLineError>(&parsed)) {
        std::fprintf(stderr, "skyrend: %s\n", err->message.c_str());
        return 2;
    }
    auto& options = std::get<engine::AppOptions>(parsed);
    if (options.help) {
        std::fputs(engine::command_line_help("skyrend").c_str(), stdout);
        return 0;
    }
    if (options.version) {
        if (!options.pack_dir.empty()) engine::set_pack_dir(options.pack_dir);
        const std::string version = skyrend::GameConfig::text_value("game", "game_version", "");
        if (version.empty()) {
            std::fprintf(stderr, "skyrend: no game_version in %s/game.ini\n", engine::pack_dir().string().c_str());
            return 1;
        }
        std::printf("Korvania: Skyrend %s\n", version.c_str());
        return 0;
    }
    skyrend::register_game_scenes();
    engine::SceneTree::register_scene("Demo", [] { return make_demo_scene(); });
    engine::Application app(options);
    if (!app.start("MainMenu", skyrend::install_game_services)) return app.exit_code();
    return app.run();
}
