#pragma once
// Battles recorded and played back in this process: the real game headless, the autopilot or a
// script at the controls, each finished recording caught instead of saved.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/application.h"
#include "engine/core/random.h"
#include "engine/input/input_script.h"
#include "game/autopilot/autopilot.h"
#include "game/autopilot/autopilot_skills.h"
#include "game/replay/replay_session.h"
#include "game/systems/campaign_state.h"
#include "tests/support/game_app.h"

namespace skyrend_test {

/// Frames a battle may take before a test gives up on it (five minutes of play).
inline constexpr int MAX_BATTLE_FRAMES = 60 * 300;

/// The game headless on the main menu in `game`'s folders; `then` runs once its services are in.
inline bool start_headless(GameApp& game, const std::function<void()>& then, const std::string& scene = "MainMenu",
                           const std::string& pack_dir = SKYREND_SOURCE_PACK_DIR) {
    engine::AppOptions options;
    options.headless = true;
    options.no_draw = true;
    options.pack_dir = pack_dir;
    options.save_dir = game.save.path().string();
    reset_game_stores();
    skyrend::register_game_scenes();
    game.app = std::make_unique<engine::Application>(options);
    return game.app->start(scene, [&then](engine::SceneTree& tree) {
        skyrend::install_game_services(tree);
        then();
    });
}

/// One battle at `location` with `drive` at the controls (called before each frame); the
/// recording it left, or nothing when none was finished in time. `before_battle` runs once the
/// game's services (the options read) are in, before the battle is built.
inline std::optional<skyrend::Replay> record_battle(int location, std::uint64_t seed,
                                                    std::function<void(engine::SceneTree&, double)> drive,
                                                    const std::function<void()>& before_battle = {}) {
    skyrend::ReplaySession::reset();
    std::optional<skyrend::Replay> recorded;
    skyrend::ReplaySession::set_recorded_hook([&recorded](const skyrend::Replay& r) { recorded = r; });
    GameApp game;
    skyrend::ReplaySession::set_recording_enabled(true);
    // As --seed does: the battle's own seed is drawn from this sequence.
    engine::Rng::set_global_seed(seed);
    const auto setup = [location, &before_battle] {
        skyrend::CampaignState::selected_location = location;
        if (before_battle) before_battle();
    };
    if (!start_headless(game, setup, "Main")) return std::nullopt;
    game.app->set_input_source(std::move(drive));
    for (int i = 0; i < MAX_BATTLE_FRAMES && !recorded; ++i) game.app->run_frame(1.0 / 60.0);
    game.app.reset();
    skyrend::ReplaySession::reset();
    return recorded;
}

inline std::optional<skyrend::Replay> record_autopilot_battle(int location, const std::string& skill,
                                                              std::uint64_t seed) {
    auto pilot = std::make_shared<skyrend::Autopilot>(*skyrend::find_autopilot_plan(skill), seed);
    return record_battle(location, seed, [pilot](engine::SceneTree& tree, double dt) { pilot->drive(tree, dt); });
}

/// A player's hand: `script` (engine/input's script format) from the first frame of the battle.
inline std::optional<skyrend::Replay> record_scripted_battle(int location, const std::string& script,
                                                             std::uint64_t seed = 1,
                                                             const std::function<void()>& before_battle = {}) {
    auto parsed = engine::parse_input_script(script);
    auto* events = std::get_if<std::vector<engine::ScriptedEvent>>(&parsed);
    if (!events) return std::nullopt;
    auto player = std::make_shared<engine::InputScriptPlayer>(*events);
    auto frame = std::make_shared<std::uint64_t>(0);
    return record_battle(
        location, seed,
        [player, frame](engine::SceneTree& tree, double) {
            for (auto& e : player->take(++*frame)) tree.push_input(e);
        },
        before_battle);
}

struct Watched {
    std::optional<std::string> refused;
    skyrend::ReplayVerdict verdict;
};

/// Plays `replay` back in a fresh game (save folder `game`'s own) until its end.
inline Watched watch_replay(const skyrend::Replay& replay, GameApp& game) {
    skyrend::ReplaySession::reset();
    Watched w;
    std::optional<std::string> refused;
    const bool started = start_headless(game, [&] { refused = skyrend::ReplaySession::watch(replay); });
    if (!started) return {std::string("the game did not start"), {}};
    if (refused) return {refused, {}};
    game.app->tree().change_scene("Main");
    for (int i = 0; i < MAX_BATTLE_FRAMES + 10 && !skyrend::ReplaySession::verdict().ended; ++i)
        game.app->run_frame(1.0 / 60.0);
    w.verdict = skyrend::ReplaySession::verdict();
    return w;
}

inline Watched watch_replay(const skyrend::Replay& replay) {
    GameApp game;
    Watched w = watch_replay(replay, game);
    game.app.reset();
    skyrend::ReplaySession::reset();
    return w;
}

}  // namespace skyrend_test
