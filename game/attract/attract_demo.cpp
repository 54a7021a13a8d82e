#include "game/attract/attract_demo.h"

// Contents: the demo's state · the input that ends it · the frame hooks · starting and stopping

#include <cstdint>
#include <optional>

#include "engine/app/application.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/core/weak_ref.h"
#include "engine/ui/button.h"
#include "game/attract/demo_tag.h"
#include "game/autopilot/autopilot.h"
#include "game/autopilot/battle_report.h"
#include "game/battle/battle_controller.h"
#include "game/replay/replay_session.h"
#include "game/systems/campaign_state.h"
#include "game/systems/game_config.h"
#include "game/systems/options_manager.h"

namespace skyrend {

// ---------------------------------------------------------------------------------------------
// the demo's state
// ---------------------------------------------------------------------------------------------

namespace {
using engine::InputEvent;
using engine::InputEventType;

constexpr double DEFAULT_IDLE_SECONDS = 30.0;
constexpr double MAX_IDLE_SECONDS = 24.0 * 3600.0;
constexpr double DEFAULT_RESULT_SECONDS = 6.0;
constexpr double MAX_RESULT_SECONDS = 60.0;
/// Should a result never show, the menu comes back this long after the battle's end.
constexpr double END_LIMIT_SECONDS = 30.0;
constexpr const char* DEFAULT_SKILL = "expert";
// The demo's autopilot draws from a generator of its own, apart from the battle's seeds.
constexpr std::uint64_t PILOT_SEED_SALT = 0xA77AC7D3E40ull;

/// The input that ended a demo: its release (and repeats) are taken too, so the menu never
/// hears half of it.
struct EndingInput {
    enum class Kind { none, key, mouse_button, finger } kind = Kind::none;
    engine::Key key = engine::Key::unknown;
    int id = 0;  ///< mouse button or finger
};

struct Demo {
    engine::SceneTree* tree = nullptr;
    bool armed = false;  ///< started: the next battle built is the demo
    std::uint64_t armed_at_frame = 0;
    engine::WeakRef<BattleController> battle;
    std::optional<Autopilot> pilot;
    double ended_for = 0.0;  ///< seconds since the battle ended
    int last_location = 0;
    // Borrowed while it runs, given back when it ends.
    bool borrowed = false;
    int saved_location = 1;
    bool saved_recording = false;
    bool saved_touch = false;
    // The window's events go to the demo while it runs, then the rest of the input that ended it.
    bool filter_installed = false;
    bool filter_done = false;
    EndingInput ending;
};

Demo g_demo;

bool demo_running() { return g_demo.armed || !g_demo.battle.expired(); }

void give_back() {
    if (!g_demo.borrowed) return;
    g_demo.borrowed = false;
    CampaignState::selected_location = g_demo.saved_location;
    ReplaySession::set_recording_enabled(g_demo.saved_recording);
    if (OptionsManager* options = OptionsManager::instance()) options->touch_controls_enabled = g_demo.saved_touch;
}

// ---------------------------------------------------------------------------------------------
// the input that ends it
// ---------------------------------------------------------------------------------------------

/// What ends a demo: a deliberate press of any device (its rest is then taken from the menu),
/// or the window going away (nothing left to take). Nothing for motion, drags and releases.
std::optional<EndingInput> ending_input_of(const InputEvent& e) {
    switch (e.type) {
        case InputEventType::key:
            if (e.pressed && !e.echo) return EndingInput{EndingInput::Kind::key, e.key, 0};
            break;
        case InputEventType::pointer_button:
            if (e.pressed) return EndingInput{EndingInput::Kind::mouse_button, engine::Key::unknown, e.button};
            break;
        case InputEventType::touch:
            if (e.pressed) return EndingInput{EndingInput::Kind::finger, engine::Key::unknown, e.finger};
            break;
        case InputEventType::window_hidden: return EndingInput{};
        default: break;
    }
    return std::nullopt;
}

/// After the demo: true for what is left of the ending input (taken from the menu); a fresh
/// press of the same key or button means its release was missed, and it goes to the menu.
bool rest_of_ending_input(const InputEvent& e) {
    const EndingInput ending = g_demo.ending;
    const auto done = [] {
        g_demo.ending = {};
        g_demo.filter_done = true;
    };
    switch (ending.kind) {
        case EndingInput::Kind::none: return false;
        case EndingInput::Kind::key:
            if (e.type == InputEventType::text) return true;  // typed by the key that ended the demo
            if (e.type != InputEventType::key || e.key != ending.key) return false;
            if (e.pressed && e.echo) return true;
            done();
            return !e.pressed;
        case EndingInput::Kind::mouse_button:
            if (e.type != InputEventType::pointer_button || e.button != ending.id) return false;
            done();
            return !e.pressed;
        case EndingInput::Kind::finger:
            if (e.finger != ending.id) return false;
            if (e.type == InputEventType::touch_drag) return true;
            if (e.type != InputEventType::touch) return false;
            done();
            return !e.pressed;
    }
    return false;
}

bool filter_event(InputEvent& e) {
    if (demo_running()) {
        // The battle hears the autopilot only; a press of anything ends the demo.
        if (const std::optional<EndingInput> ending = ending_input_of(e)) {
            g_demo.ending = *ending;
            if (g_demo.tree) AttractDemo::stop(*g_demo.tree);
        }
        return true;
    }
    if (g_demo.ending.kind == EndingInput::Kind::none) {
        g_demo.filter_done = true;
        return false;
    }
    return rest_of_ending_input(e);
}

void install_filter() {
    engine::Application* app = engine::Application::current();
    if (!app) return;
    app->set_event_filter(filter_event);
    g_demo.filter_installed = true;
    g_demo.filter_done = false;
}

/// Taken away between frames, never from inside the filter's own call.
void remove_finished_filter() {
    if (!g_demo.filter_installed || !g_demo.filter_done || demo_running()) return;
    if (engine::Application* app = engine::Application::current()) app->set_event_filter(nullptr);
    g_demo.filter_installed = false;
    g_demo.filter_done = false;
}

// ---------------------------------------------------------------------------------------------
// the frame hooks
// ---------------------------------------------------------------------------------------------

void before_step(engine::SceneTree& tree, double dt) {
    remove_finished_filter();
    if (g_demo.armed) {
        // The battle is built at the end of the frame that started the demo. A "Main" that
        // never attached (a stand-in) leaves no demo running, and the input free.
        if (tree.frame() <= g_demo.armed_at_frame + 1) return;
        g_demo.armed = false;
        g_demo.pilot.reset();
        g_demo.filter_done = true;
    }
    BattleController* battle = g_demo.battle.get();
    if (!battle) {
        give_back();  // the demo's scene was left some other way
        return;
    }
    if (tree.current_scene() != battle) return;
    tree.input().set_aim_axis(0.0);  // a stick barely touched aims nothing in the demo
    if (g_demo.pilot) g_demo.pilot->drive(tree, dt);
    if (!battle->game_over) return;
    g_demo.ended_for += dt;
    if (BattleMonitor::result_shown_seconds(tree) >= AttractDemo::result_seconds() ||
        g_demo.ended_for >= END_LIMIT_SECONDS)
        AttractDemo::stop(tree);
}

/// After each frame: a demo's result is shown, not offered (any press goes back to the menu).
void after_frame() {
    BattleController* battle = g_demo.battle.get();
    if (!battle || battle->result_overlay_shown_at < 0.0) return;
    for (engine::Button* b :
         {battle->continue_button, battle->restart_button, battle->main_menu_button, battle->exit_button})
        if (b && b->visible()) b->set_visible(false);
}

int next_location(int count) {
    if (g_demo.last_location < 1 || g_demo.last_location > count) {
        // The first demo of a run starts anywhere; the rest follow the campaign's order.
        engine::Rng rng = engine::Rng::fresh();
        return static_cast<int>(rng.randi_range(1, count));
    }
    return g_demo.last_location % count + 1;
}

const AutopilotPlan& demo_plan() {
    const std::string name = GameConfig::text_value("attract", "demo_skill", DEFAULT_SKILL);
    const AutopilotPlan* plan = find_autopilot_plan(name);
    // Only a player's skill makes an advertisement; the balance tool's fixed strategies do not.
    if (!plan || plan->strategy != AutopilotStrategy::skill) plan = find_autopilot_plan(DEFAULT_SKILL);
    return *plan;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// starting and stopping
// ---------------------------------------------------------------------------------------------

void AttractDemo::install(engine::SceneTree& tree) {
    g_demo = {};
    g_demo.tree = &tree;
    tree.add_frame_hook(engine::FramePhase::before_step, [&tree](double dt) { before_step(tree, dt); });
    tree.add_frame_hook(engine::FramePhase::end, [](double) { after_frame(); });
}

bool AttractDemo::start(engine::SceneTree& tree) {
    if (demo_running() || g_demo.tree != &tree || !engine::SceneTree::has_scene("Main")) return false;
    const int count = CampaignState::get_location_count();
    if (count < 1) return false;
    const int location = next_location(count);

    g_demo.borrowed = true;
    g_demo.saved_location = CampaignState::selected_location;
    g_demo.saved_recording = ReplaySession::recording_enabled();
    OptionsManager* options = OptionsManager::instance();
    g_demo.saved_touch = options && options->touch_controls_enabled;
    CampaignState::selected_location = location;
    ReplaySession::set_recording_enabled(false);
    // The autopilot presses keys; on-screen buttons nobody touches would only hide the battle.
    if (options) options->touch_controls_enabled = false;

    if (!tree.change_scene("Main")) {
        give_back();
        return false;
    }
    g_demo.pilot.emplace(demo_plan(), engine::Rng::next_seed() ^ PILOT_SEED_SALT);
    g_demo.armed = true;
    g_demo.armed_at_frame = tree.frame();
    g_demo.ended_for = 0.0;
    g_demo.last_location = location;
    g_demo.ending = {};
    install_filter();
    return true;
}

void AttractDemo::attach(BattleController& battle) {
    if (!g_demo.armed) return;
    g_demo.armed = false;
    battle.demo_battle = true;
    g_demo.battle = battle.weak_ref<BattleController>();
    battle.create_child<DemoTag>(g_demo.saved_touch);
}

void AttractDemo::stop(engine::SceneTree& tree) {
    if (!demo_running()) return;
    g_demo.armed = false;
    g_demo.battle.reset();
    g_demo.pilot.reset();
    tree.input().release_all();  // the autopilot's keys stay behind with the battle
    tree.set_paused(false);      // a countdown or a result holds the world still; the menu runs
    give_back();
    if (g_demo.ending.kind == EndingInput::Kind::none) g_demo.filter_done = true;
    tree.change_scene("MainMenu");
}

bool AttractDemo::running() { return demo_running(); }
int AttractDemo::last_location() { return g_demo.last_location; }

double AttractDemo::idle_seconds() {
    return GameConfig::bounded_float_value("attract", "demo_idle_seconds", DEFAULT_IDLE_SECONDS, 0.0,
                                           MAX_IDLE_SECONDS);
}

double AttractDemo::result_seconds() {
    return GameConfig::bounded_float_value("attract", "demo_result_seconds", DEFAULT_RESULT_SECONDS, 0.0,
                                           MAX_RESULT_SECONDS);
}

}  // namespace skyrend
