// Korvania: Skyrend — the game's executable.
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "app/skyrend/demo_scene.h"
#include "app/skyrend/game_options.h"
#include "engine/app/application.h"
#include "engine/app/command_line.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/files/file_io.h"
#include "engine/files/paths.h"
#include "engine/files/utf8_path.h"
#include "engine/platform/process_memory.h"
#include "game/autopilot/autopilot.h"
#include "game/autopilot/battle_report.h"
#include "game/game_setup.h"
#include "game/daily/daily_challenge.h"
#include "game/replay/replay_controls.h"
#include "game/replay/replay_session.h"
#include "game/systems/campaign_state.h"
#include "game/systems/game_config.h"
#include "game/systems/menu_layout.h"
#include "game/systems/options_manager.h"

namespace {
// The exit code of an autopilot or reported run stopped before its battle ended.
constexpr int STOPPED_EXIT_CODE = 3;
// The autopilot's generator is kept apart from the game's sequence of seeds.
constexpr std::uint64_t AUTOPILOT_SEED_SALT = 0x9E3779B97F4A7C15ull;

// The autopilot and the battle's report, asked once a frame before the frame runs.
struct BattleWatch {
    std::optional<skyrend::Autopilot> pilot;
    skyrend::BattleMonitor monitor;
    std::string report_path;
    bool headless = false;
    bool report_written = false;
    bool quit_at_end = false;
    bool replay = false;             ///< a recorded battle is being watched
    bool quit_after_replay = false;  ///< headless: quit once it has played through
    bool verdict_told = false;

    /// ", difficulty relaxed" for a battle fought at anything but NORMAL (the service refuses it).
    static std::string difficulty_note() {
        const skyrend::Replay* watched = skyrend::ReplaySession::watched();
        if (!watched || watched->header.difficulty == skyrend::Difficulty::normal) return "";
        return std::string(", difficulty ") + skyrend::difficulty_name(watched->header.difficulty);
    }

    static void tell_verdict() {
        const auto& v = skyrend::ReplaySession::verdict();
        const skyrend::Replay* watched = skyrend::ReplaySession::watched();
        const std::string daily = watched && !watched->header.daily_date.empty()
                                      ? ", daily " + watched->header.daily_date
                                      : std::string();
        if (v.ended && v.matched)
            std::printf("replay: played as recorded: %s, score %lld, %u frames, location %d%s%s\n",
                        skyrend::outcome_name(v.outcome), static_cast<long long>(v.score), v.frames_played,
                        skyrend::ReplaySession::watched_location(), daily.c_str(), difficulty_note().c_str());
        else if (v.ended)
            std::printf("replay: did not play as recorded: %s\n", v.reason.c_str());
        else
            std::printf("replay: stopped after %u frames\n", v.frames_played);
        std::fflush(stdout);
    }
    int exit_code = 0;

    void frame(engine::SceneTree& tree, double dt) {
        monitor.observe(tree, dt);
        if (pilot) pilot->drive(tree, dt);
        if (replay && !verdict_told && skyrend::ReplaySession::verdict().ended) {
            // Said as soon as it is known: the browser's frame loop never returns to main.
            verdict_told = true;
            tell_verdict();
        }
        if (quit_after_replay && skyrend::ReplaySession::verdict().ended) {
            // The monitor saw the end a frame ago (it looks before each frame runs).
            if (!report_written && !report_path.empty() && monitor.finished()) {
                report_written = true;
                if (!engine::write_text_file(report_path, monitor.report().to_text())) exit_code = 1;
            }
            tree.quit();
            return;
        }
        if (!monitor.finished()) return;
        if (!report_written && !report_path.empty()) {
            report_written = true;
            if (!engine::write_text_file(report_path, monitor.report().to_text())) {
                std::fprintf(stderr, "skyrend: cannot write the battle report %s\n", report_path.c_str());
                exit_code = 1;
            }
        }
        if (quit_at_end && skyrend::autoplay_may_quit(headless, monitor.seconds_since_end(),
                                                      skyrend::BattleMonitor::result_shown_seconds(tree)))
            tree.quit();
    }
};
}  // namespace

int main(int argc, char** argv) {
    engine::prepare_process_heap();
    std::vector<std::string> args = engine::program_arguments(argc, argv);
    auto game = take_game_options(args);
    if (auto* err = std::get_if<GameOptionsError>(&game)) {
        std::fprintf(stderr, "skyrend: %s\n", err->message.c_str());
        return 2;
    }
    const GameOptions& game_options = std::get<GameOptions>(game);
    auto parsed = engine::parse_command_line(args);
    if (auto* err = std::get_if<engine::CommandLineError>(&parsed)) {
        std::fprintf(stderr, "skyrend: %s\n", err->message.c_str());
        return 2;
    }
    auto& options = std::get<engine::AppOptions>(parsed);
    if (options.help) {
        std::fputs(engine::command_line_help("skyrend").c_str(), stdout);
        std::fputs(game_options_help().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        if (!options.pack_dir.empty()) engine::set_pack_dir(engine::path_from_utf8(options.pack_dir));
        const std::string version = skyrend::GameConfig::text_value("game", "game_version", "");
        if (version.empty()) {
            std::fprintf(stderr, "skyrend: no game_version in %s/game.ini\n", engine::pack_dir().string().c_str());
            return 1;
        }
        std::printf("Korvania: Skyrend %s\n", version.c_str());
        return 0;
    }

    // The autopilot and a chosen location go straight to the battle.
    const bool to_battle = !game_options.autoplay.empty() || game_options.location || !game_options.daily.empty();
    if (to_battle && options.scene.empty()) options.scene = game_options.daily.empty() ? "Main" : "DailyBattle";
    if (!game_options.daily.empty()) skyrend::DailyChallenge::set_date(skyrend::parse_daily_date(game_options.daily));
    if (game_options.location) skyrend::CampaignState::selected_location = *game_options.location;

    if (game_options.location) {
        // The campaign's size is in the pack's game.ini, read here before any scene is built.
        if (!options.pack_dir.empty()) engine::set_pack_dir(engine::path_from_utf8(options.pack_dir));
        const int count = skyrend::CampaignState::get_location_count();
        if (*game_options.location > count) {
            std::fprintf(stderr, "skyrend: there is no location %d (the campaign has %d)\n", *game_options.location,
                         count);
            return 2;
        }
    }

    // A replay: read and checked before anything starts; it is watched on the battle's scene.
    std::optional<skyrend::Replay> replay;
    if (!game_options.replay.empty()) {
        const auto bytes = engine::read_text_file(game_options.replay);
        if (!bytes) {
            std::fprintf(stderr, "skyrend: cannot read the replay %s\n", game_options.replay.c_str());
            return 2;
        }
        auto decoded = skyrend::decode_replay(*bytes);
        if (auto* err = std::get_if<skyrend::ReplayError>(&decoded)) {
            std::fprintf(stderr, "skyrend: %s: %s\n", game_options.replay.c_str(), err->reason.c_str());
            return 2;
        }
        replay = std::move(std::get<skyrend::Replay>(decoded));
        if (!options.scene.empty() && options.scene != "Main") {
            std::fprintf(stderr, "skyrend: --replay plays on the battle's scene, not %s\n", options.scene.c_str());
            return 2;
        }
        if (!options.pack_dir.empty()) engine::set_pack_dir(engine::path_from_utf8(options.pack_dir));
        if (auto why = skyrend::DailyChallenge::why_not_that_day(replay->header)) {
            std::fprintf(stderr, "skyrend: %s: %s\n", game_options.replay.c_str(), why->c_str());
            return 2;
        }
        options.scene = "Main";
        options.fixed_dt = replay->header.step_seconds;  // played at the step it was fought at
    }

    // The menus are laid out for the device (a phone's fingers and small screen) unless told.
    skyrend::MenuLayout::set(skyrend::MenuLayout::parse(game_options.menu_layout).value_or(skyrend::MenuLayout::for_device()));
    skyrend::register_game_scenes();
    engine::SceneTree::register_scene("Demo", [] { return make_demo_scene(); });
    engine::Application app(options);
    std::optional<std::string> refused;
    const auto install = [&](engine::SceneTree& tree) {
        skyrend::install_game_services(tree);
        if (game_options.difficulty)  // for this run only: set on the field, not saved
            if (auto* o = skyrend::OptionsManager::instance()) o->difficulty = *game_options.difficulty;
        if (replay) {
            refused = skyrend::ReplaySession::watch(std::move(*replay));
            skyrend::ReplayControls::set_exit_scene("");  // EXIT quits: there is no menu behind it
        } else {
            skyrend::ReplaySession::set_recording_enabled(true);  // every battle fought is kept
        }
    };
    if (!app.start("MainMenu", install)) return app.exit_code();
    if (refused) {
        std::fprintf(stderr, "skyrend: %s: %s\n", game_options.replay.c_str(), refused->c_str());
        return 2;
    }

    BattleWatch watch;
    watch.replay = !game_options.replay.empty();
    watch.quit_after_replay = watch.replay && options.headless;
    const bool watching = !game_options.autoplay.empty() || !game_options.battle_report.empty() || watch.replay;
    if (watching) {
        // Never drawn from the game's own sequence: the battle is built by now, and a value taken
        // from it here would move every later aircraft's seed, so that a battle fought with
        // nothing watching it would not play again as recorded.
        const skyrend::Replay* replayed = skyrend::ReplaySession::watched();
        const std::uint64_t seed = options.seed     ? *options.seed
                                   : replayed       ? replayed->header.seed
                                                    : (std::uint64_t{std::random_device{}()} << 32) ^ std::random_device{}();
        if (const auto* plan = skyrend::find_autopilot_plan(game_options.autoplay)) {
            watch.pilot.emplace(*plan, seed ^ AUTOPILOT_SEED_SALT);
            watch.monitor.report().strategy = std::string(plan->name);
            watch.quit_at_end = true;
        }
        const skyrend::Replay* watched = skyrend::ReplaySession::watched();
        watch.monitor.report().seed = watched ? watched->header.seed : seed;
        watch.report_path = game_options.battle_report;
        watch.headless = options.headless;
        app.set_input_source([&watch](engine::SceneTree& tree, double dt) { watch.frame(tree, dt); });
    }
    const int code = app.run();
    if (watch.replay) {
        if (!watch.verdict_told) BattleWatch::tell_verdict();
        const auto& v = skyrend::ReplaySession::verdict();
        if (code == 0 && options.headless && !(v.ended && v.matched)) return 1;
    }
    if (code != 0) return code;
    // Stopped from outside (SIGTERM, SIGINT, the window closed) before the battle ended: there is
    // no result to report, and the run must not pass for a finished one.
    if (watching && app.stop_requested() && !watch.monitor.finished()) {
        std::fprintf(stderr, "skyrend: the battle was stopped before it ended; no battle report written\n");
        return STOPPED_EXIT_CODE;
    }
    return watch.exit_code;
}
