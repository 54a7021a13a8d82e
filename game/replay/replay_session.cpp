#include "game/replay/replay_session.h"

#include <algorithm>
#include <vector>

#include "engine/app/application.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/core/weak_ref.h"
#include "engine/files/file_io.h"
#include "engine/input/recorded_input.h"
#include "engine/platform/platform.h"
#include "engine/ui/button.h"
#include "game/battle/battle_controller.h"
#include "game/replay/battle_checksum.h"
#include "game/replay/replay_controls.h"
#include "game/replay/replay_store.h"
#include "game/systems/campaign_state.h"
#include "game/systems/control_bindings.h"
#include "game/systems/game_config.h"
#include "game/systems/leaderboard_client.h"
#include "game/systems/options_manager.h"

namespace skyrend {

namespace {
struct Recording {
    bool enabled = false;
    bool active = false;    ///< a battle is being recorded
    Replay replay;
    std::uint64_t base = 0;  ///< the tree's frame when the battle was built
    engine::WeakRef<BattleController> battle;
    double last_aim = 0.0;
    std::uint32_t last_frame = 0;
    bool step_known = false;   ///< the first frame's step is in the header
    bool step_varied = false;  ///< a later frame took another step: no replay can repeat it
    std::function<void(const Replay&)> hook;
    std::optional<Replay> last_finished;       ///< the battle just fought, for WATCH REPLAY
    engine::WeakRef<engine::Button> watch_button;
};

struct Watching {
    std::optional<Replay> replay;  ///< armed: the next battle plays this back
    std::optional<engine::RecordedInputPlayer> player;
    std::uint64_t base = 0;
    engine::WeakRef<BattleController> battle;
    bool attached = false;
    std::size_t next_check = 0;
    ReplayVerdict verdict;
    bool saved = false;  ///< what the replay borrowed, to give back
    int saved_location = 0;
    bool saved_touch = false;
    int saved_shake = 100;
};

Recording g_rec;
Watching g_watch;
std::uint64_t g_prepared_seed = 0;
std::optional<std::uint64_t> g_next_seed;  ///< the next battle's fixed seed (a daily challenge)
std::string g_next_daily_date;
std::string g_prepared_daily_date;
int g_watched_location = 0;

std::uint32_t frame_of(const engine::SceneTree& tree, std::uint64_t base, std::uint64_t ahead) {
    const std::uint64_t f = tree.frame() + ahead - base;
    return static_cast<std::uint32_t>(f > 0xFFFFFFFFu ? 0xFFFFFFFFu : f);
}

ReplayOutcome outcome_of(const BattleController& battle) {
    if (!battle.game_over) return ReplayOutcome::left;
    return battle.victory ? ReplayOutcome::won : ReplayOutcome::lost;
}

int battle_location() {
    int location = CampaignState::selected_location;
    if (location <= 0) location = static_cast<int>(GameConfig::int_value("gameplay", "current_location", 1));
    return location;
}

void finish_recording(ReplayOutcome outcome, std::int64_t score, std::uint32_t frames, std::uint64_t checksum) {
    if (!g_rec.active) return;
    g_rec.active = false;
    g_rec.battle.reset();
    Replay& r = g_rec.replay;
    r.end = {outcome, score, frames, checksum};
    if (g_rec.step_varied) {
        engine::log_warning("The battle's frame time changed while it was fought; its replay is not kept.");
        return;
    }
    if (ReplaySession::config_digest() != r.header.config_digest) {
        engine::log_warning("game.ini changed during the battle; its replay is not kept.");
        return;
    }
    if (g_rec.hook) g_rec.hook(r);
    else ReplayStore::keep(r);
    g_rec.last_finished = r;
    if (engine::Button* watch = g_rec.watch_button.get()) watch->set_visible(true);
}

/// WATCH REPLAY on the result screen: the battle just fought, from its first frame.
void connect_watch_button(BattleController& battle) {
    auto* button = battle.get_node_as<engine::Button>("Overlay/WatchReplayButton");
    g_rec.watch_button = button ? button->weak_ref<engine::Button>() : engine::WeakRef<engine::Button>{};
    if (!button) return;
    button->set_visible(false);
    auto life = battle.weak_ref<BattleController>();
    button->pressed.connect(battle, [life] {
        BattleController* b = life.get();
        // Like the overlay's other buttons, it waits out the result's first moments.
        if (!b || !b->tree() || b->result_overlay_shown_at < 0.0 ||
            b->tree()->time() - b->result_overlay_shown_at < BattleController::RESULT_OVERLAY_GUARD_SECONDS)
            return;
        if (!g_rec.last_finished) return;
        if (auto refused = ReplaySession::watch(*g_rec.last_finished)) {
            engine::log_warning(*refused);
            return;
        }
        // Back where the battle would have led: the map, or for a daily battle the main menu.
        ReplayControls::set_exit_scene(b->counts_for_campaign ? "MapMenu" : "MainMenu");
        b->tree()->change_scene("Main");
    });
}

void on_input(engine::SceneTree& tree, engine::InputEvent& e) {
    if (!g_rec.active || !g_rec.battle) return;
    // Kept as the file keeps it, so the battle hears exactly what its replay will say.
    e.position = quantize_replay_position(e.position);
    e.wheel = quantize_replay_position(e.wheel);
    ReplayInput in;
    in.frame = frame_of(tree, g_rec.base, 1);
    in.event = e;
    in.event.handled = false;
    g_rec.replay.inputs.push_back(std::move(in));
}

void before_step(engine::SceneTree& tree, double dt) {
    if (g_watch.attached && g_watch.battle && g_watch.player && !g_watch.verdict.ended) {
        g_watch.player->deliver(tree, frame_of(tree, g_watch.base, 1));
        return;
    }
    if (!g_rec.active || !g_rec.battle) return;
    if (!g_rec.step_known) {
        g_rec.step_known = true;
        g_rec.replay.header.step_seconds = dt;
    } else if (dt != g_rec.replay.header.step_seconds) {
        g_rec.step_varied = true;
    }
    const double aim = quantize_replay_aim(tree.input().aim_axis());
    tree.input().set_aim_axis(aim);
    if (aim != g_rec.last_aim) {
        g_rec.last_aim = aim;
        ReplayInput in;
        in.frame = frame_of(tree, g_rec.base, 1);
        in.aim = true;
        in.aim_axis = aim;
        g_rec.replay.inputs.push_back(std::move(in));
    }
}

void mismatch(std::uint32_t frame, std::string reason) {
    ReplayVerdict& v = g_watch.verdict;
    if (!v.matched) return;
    v.matched = false;
    v.first_drift_frame = frame;
    v.reason = std::move(reason);
}

void after_watched_frame(engine::SceneTree& tree) {
    ReplayVerdict& v = g_watch.verdict;
    if (v.ended) return;
    BattleController* battle = g_watch.battle.get();
    const Replay& replay = *g_watch.replay;
    const std::uint32_t f = frame_of(tree, g_watch.base, 0);
    if (!battle) {
        v.ended = true;
        // A battle that was left (MAIN MENU from its pause) is left again by its last press.
        if (replay.end.outcome == ReplayOutcome::left && f >= replay.end.frames) {
            v.frames_played = f;
            v.outcome = ReplayOutcome::left;
            v.score = replay.end.score;
            return;
        }
        mismatch(v.frames_played, "the replay was left before its end");
        return;
    }
    v.frames_played = f;
    const auto& checks = replay.checks;
    while (g_watch.next_check < checks.size() && checks[g_watch.next_check].frame <= f) {
        const ReplayCheck& c = checks[g_watch.next_check++];
        if (c.frame == f && battle_checksum(*battle) != c.checksum)
            mismatch(f, "the battle parted from its recording at frame " + std::to_string(f));
    }
    if (f < replay.end.frames) return;
    v.ended = true;
    v.outcome = outcome_of(*battle);
    v.score = battle->stats.location_score;
    if (v.outcome != replay.end.outcome)
        mismatch(f, std::string("the replay ends ") + outcome_name(v.outcome) + ", not " +
                        outcome_name(replay.end.outcome) + " as recorded");
    else if (v.score != replay.end.score)
        mismatch(f, "the replay scores " + std::to_string(v.score) + ", not " + std::to_string(replay.end.score) +
                        " as recorded");
    else if (replay.end.outcome != ReplayOutcome::left && replay.end.checksum != 0 &&
             battle_checksum(*battle) != replay.end.checksum)
        mismatch(f, "the battle parted from its recording at its last frame");
}

void after_recorded_frame(engine::SceneTree& tree) {
    if (!g_rec.active) return;
    BattleController* battle = g_rec.battle.get();
    if (!battle) {
        // Left by a press (MAIN MENU, RESTART) in the frame it went: that press is the replay's
        // last input, so the replay runs up to its frame.
        std::uint32_t frames = g_rec.last_frame;
        if (!g_rec.replay.inputs.empty()) frames = std::max(frames, g_rec.replay.inputs.back().frame);
        finish_recording(ReplayOutcome::left, g_rec.replay.end.score, frames, 0);
        return;
    }
    const std::uint32_t f = frame_of(tree, g_rec.base, 0);
    g_rec.last_frame = f;
    g_rec.replay.header.opened_with_rules = battle->opened_with_rules;
    g_rec.replay.end.score = battle->stats.location_score;  // so far
    if (f > 0 && f % REPLAY_CHECK_INTERVAL == 0) g_rec.replay.checks.push_back({f, battle_checksum(*battle)});
    if (battle->game_over) finish_recording(outcome_of(*battle), battle->stats.location_score, f, battle_checksum(*battle));
}

void after_step(engine::SceneTree& tree) {
    if (g_watch.attached) after_watched_frame(tree);
    else after_recorded_frame(tree);
}
}  // namespace

/// The replay of the battle being won this very frame, for its leaderboard record: everything up
/// to this frame, ended with the outcome and score the record claims (the end's checksum is left
/// out: the frame is not over yet; the copy kept on disk gets it).
std::string replay_for_record(int location, std::int64_t score) {
    BattleController* battle = g_rec.battle.get();
    if (!g_rec.active || !battle || !battle->game_over || !battle->victory) return {};
    if (g_rec.replay.header.location != location || battle->stats.location_score != score) return {};
    engine::SceneTree* tree = battle->tree();
    if (!tree) return {};
    Replay copy = g_rec.replay;
    copy.end = {ReplayOutcome::won, score, frame_of(*tree, g_rec.base, 0), 0};
    return encode_replay(copy);
}

std::string ReplaySession::ended_battle_replay() {
    BattleController* battle = g_rec.battle.get();
    if (!g_rec.active || !battle || !battle->game_over || !battle->tree()) return {};
    Replay copy = g_rec.replay;
    copy.end = {outcome_of(*battle), battle->stats.location_score, frame_of(*battle->tree(), g_rec.base, 0), 0};
    return encode_replay(copy);
}

void ReplaySession::set_next_battle(std::uint64_t seed, std::string daily_date) {
    g_next_seed = seed;
    g_next_daily_date = std::move(daily_date);
}

void ReplaySession::install(engine::SceneTree& tree) {
    LeaderboardClient::set_replay_provider(replay_for_record);
    tree.set_input_tap([&tree](engine::InputEvent& e) { on_input(tree, e); });
    tree.add_frame_hook(engine::FramePhase::before_step, [&tree](double dt) { before_step(tree, dt); });
    tree.add_frame_hook(engine::FramePhase::end, [&tree](double) { after_step(tree); });
}

void ReplaySession::set_recording_enabled(bool enabled) { g_rec.enabled = enabled; }
bool ReplaySession::recording_enabled() { return g_rec.enabled; }

std::uint64_t ReplaySession::config_digest() {
    const auto text = engine::read_text_file(GameConfig::CONFIG_PATH);
    return text ? fnv1a64(*text) : 0;
}

void ReplaySession::prepare_battle() {
    g_prepared_daily_date.clear();
    if (g_watch.replay) {
        g_prepared_seed = g_watch.replay->header.seed;
    } else if (g_next_seed) {
        g_prepared_seed = *g_next_seed;
        g_prepared_daily_date = std::move(g_next_daily_date);
        g_next_seed.reset();
        g_next_daily_date.clear();
    } else if (g_rec.enabled) {
        g_prepared_seed = engine::Rng::next_seed();
    } else {
        return;  // tools and tests that record nothing keep their own seeding
    }
    // Every generator the battle makes from here on (aircraft, explosions, casings, the battle's
    // own) follows from this one seed.
    engine::Rng::set_global_seed(g_prepared_seed);
}

void ReplaySession::attach(BattleController& battle) {
    engine::SceneTree* tree = engine::SceneTree::instance();
    if (!tree) return;
    // A battle restarted or left: the previous one's recording ends here.
    if (g_rec.active) finish_recording(ReplayOutcome::left, g_rec.replay.end.score, g_rec.last_frame, 0);
    if (g_watch.replay) {
        battle.watching_replay = true;
        battle.replay_opens_with_rules = g_watch.replay->header.opened_with_rules;
        // Each time it starts (a restart too): the shake it was fought with, on the field only,
        // so the player's saved options stay as they are.
        if (OptionsManager* options = OptionsManager::instance())
            options->screen_shake_percent = g_watch.replay->header.screen_shake_percent;
        g_watch.attached = true;
        g_watch.base = tree->frame();
        g_watch.battle = battle.weak_ref<BattleController>();
        g_watch.player.emplace(g_watch.replay->inputs);
        // Afresh each time it starts: a replay played again rebinds again as its battle did.
        ControlBindings::lend(g_watch.replay->header.key_bindings);
        g_watch.next_check = 0;
        g_watch.verdict = {};
        add_replay_controls(battle);
        return;
    }
    if (!g_rec.enabled) return;
    connect_watch_button(battle);
    g_rec.active = true;
    g_rec.base = tree->frame();
    g_rec.battle = battle.weak_ref<BattleController>();
    g_rec.last_aim = 0.0;
    g_rec.last_frame = 0;
    g_rec.step_known = false;
    g_rec.step_varied = false;
    Replay& r = g_rec.replay;
    r = {};
    r.header.game_version = GameConfig::text_value("game", "game_version", "");
    r.header.config_digest = config_digest();
    r.header.seed = g_prepared_seed;
    r.header.location = battle_location();
    r.header.player_name = CampaignState::get_saved_player_name();
    r.header.start_time = engine::unix_time_seconds();
    r.header.daily_date = g_prepared_daily_date;
    const OptionsManager* options = OptionsManager::instance();
    r.header.touch_controls = options && options->touch_controls_enabled;
    r.header.screen_shake_percent = options ? options->screen_shake_percent : 100;
    r.header.difficulty = battle.difficulty;
    r.header.key_bindings = ControlBindings::in_force();
}

Difficulty ReplaySession::next_battle_difficulty() {
    if (g_watch.replay) return g_watch.replay->header.difficulty;
    const OptionsManager* options = OptionsManager::instance();
    return options ? options->difficulty : Difficulty::normal;
}

std::optional<std::string> ReplaySession::why_not_watchable(const ReplayHeader& header) {
    const std::string version = GameConfig::text_value("game", "game_version", "");
    if (header.game_version != version)
        return "This replay is from version " + header.game_version + " of the game, not " + version + ".";
    if (header.config_digest != config_digest()) return std::string("This replay was played with another game.ini.");
    if (const auto* app = engine::Application::current()) {
        // It plays at the step it was fought at: the window's 1/60 s, or a developer's --fixed-dt.
        const double step = app->options().frame_dt().value_or(engine::Application::FIXED_STEP);
        if (step != header.step_seconds) return std::string("This replay was played at another frame rate.");
    }
    if (header.location < 1 || header.location > CampaignState::get_location_count())
        return "This replay is of location " + std::to_string(header.location) + ", which this campaign has not.";
    return std::nullopt;
}

std::optional<std::string> ReplaySession::watch(Replay replay) {
    if (auto why = why_not_watchable(replay.header)) return why;
    if (!g_watch.saved) {
        g_watch.saved = true;
        g_watch.saved_location = CampaignState::selected_location;
        const OptionsManager* options = OptionsManager::instance();
        g_watch.saved_touch = options && options->touch_controls_enabled;
        g_watch.saved_shake = options ? options->screen_shake_percent : 100;
    }
    CampaignState::selected_location = replay.header.location;
    // Straight on the field, not through the setter: the player's saved options stay as they are.
    if (OptionsManager* options = OptionsManager::instance()) options->touch_controls_enabled = replay.header.touch_controls;
    g_watched_location = replay.header.location;
    // The battle shown hears the keys as they were bound when it was fought.
    ControlBindings::lend(replay.header.key_bindings);
    g_watch.replay = std::move(replay);
    g_watch.attached = false;
    g_watch.verdict = {};
    return std::nullopt;
}

void ReplaySession::stop_watching() {
    if (g_watch.saved) {
        CampaignState::selected_location = g_watch.saved_location;
        if (OptionsManager* options = OptionsManager::instance()) {
            options->touch_controls_enabled = g_watch.saved_touch;
            // A shake the recording changed in its pause menu went through the setter, which
            // saved it: the player's own is saved back. Otherwise only the field was borrowed.
            const bool changed_by_recording =
                g_watch.replay && options->screen_shake_percent != g_watch.replay->header.screen_shake_percent;
            if (changed_by_recording) options->set_screen_shake_percent(g_watch.saved_shake);
            else options->screen_shake_percent = g_watch.saved_shake;
        }
    }
    ControlBindings::lend(std::nullopt);
    const ReplayVerdict verdict = g_watch.verdict;
    g_watch = {};
    g_watch.verdict = verdict;  // still readable after the watch
}

bool ReplaySession::watching() { return g_watch.replay.has_value(); }
const Replay* ReplaySession::watched() { return g_watch.replay ? &*g_watch.replay : nullptr; }
const ReplayVerdict& ReplaySession::verdict() { return g_watch.verdict; }
int ReplaySession::watched_location() { return g_watched_location; }
const Replay* ReplaySession::recording() { return g_rec.active ? &g_rec.replay : nullptr; }

void ReplaySession::set_recorded_hook(std::function<void(const Replay&)> hook) { g_rec.hook = std::move(hook); }

void ReplaySession::reset() {
    if (g_watch.replay) ControlBindings::lend(std::nullopt);
    g_rec = {};
    g_watch = {};
    g_prepared_seed = 0;
    g_watched_location = 0;
    g_next_seed.reset();
    g_next_daily_date.clear();
    g_prepared_daily_date.clear();
}

}  // namespace skyrend
