// A replay plays as it was fought whatever keys the one watching has bound: it carries the
// battle's own bindings (and, from its pause menu, the presses that changed them), and an old
// replay without them plays with the defaults. Watching changes none of the watcher's keys.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <variant>

#include "engine/files/ini.h"
#include "engine/files/save_queue.h"
#include "engine/input/input_script.h"
#include "game/battle/battle_controller.h"
#include "game/replay/replay_file.h"
#include "game/systems/control_bindings.h"
#include "tests/game/replay/replay_battle_support.h"

namespace {

using engine::Key;
using skyrend::BattleAction;
using skyrend::BindingDevice;
using skyrend::ControlBindings;
using skyrend::ControlBindingTable;
using skyrend::Replay;

constexpr skyrend::BindingPlace FIRE_KEY{BattleAction::fire, BindingDevice::keyboard, 0};

// The watcher's own keys: Space turns left and F does nothing, so a battle that heard the
// watcher's keys instead of its own would part from its recording at once.
const char* WATCHER_OPTIONS =
    "[key_bindings]\n"
    "turn_left_keyboard = \"space\"\n"
    "fire_keyboard = \"h\"\n"
    "restart_keyboard = \"r\"\n";

/// Watches `replay` with WATCHER_OPTIONS as the watcher's options file; checks that watching left
/// the watcher's keys as they were, in the store and on disk.
skyrend_test::Watched watch_with_other_keys(const Replay& replay) {
    skyrend_test::GameApp game;
    {
        std::ofstream(game.save.path() / "options.cfg") << WATCHER_OPTIONS;
    }
    skyrend_test::Watched watched = skyrend_test::watch_replay(replay, game);
    const ControlBindingTable during = ControlBindings::player();
    game.app.reset();
    skyrend::ReplaySession::reset();
    engine::wait_for_saves();
    EXPECT_EQ(during.key(FIRE_KEY), Key::h) << "the watcher's own fire key";
    const auto file = engine::load_ini_file("save://options.cfg");
    EXPECT_TRUE(file);
    if (file) {
        const auto* fire = file.file->find("key_bindings", "fire_keyboard");
        EXPECT_TRUE(fire && engine::ini_to_text(*fire) == "h") << "the options file still says H";
    }
    return watched;
}

/// Runs `script` as a player's hands and notes, before every frame, what the battle shows.
struct ScriptedHands {
    explicit ScriptedHands(const std::string& script) {
        auto parsed = engine::parse_input_script(script);
        auto* events = std::get_if<std::vector<engine::ScriptedEvent>>(&parsed);
        EXPECT_NE(events, nullptr) << script;
        if (events) player = std::make_shared<engine::InputScriptPlayer>(*events);
    }
    std::shared_ptr<engine::InputScriptPlayer> player;
    std::shared_ptr<std::uint64_t> frame = std::make_shared<std::uint64_t>(0);
};

// Fire on F from the start; at 320 Space (no fire key here); then the pause menu's CONTROLS
// gives fire G instead, by keys alone, and the battle goes on firing with G, F doing nothing
// until it ends.
const char* REBINDING_SCRIPT = R"(
    240 press f
    300 release f
    320 press space
    340 release space
    400 tap escape
    420 tap down
    425 tap down
    430 tap down
    435 tap down
    445 tap enter
    455 tap down
    460 tap down
    470 tap enter
    480 tap g
    490 tap escape
    500 tap escape
    800 press g
    860 release g
    880 press f
    940 release f
)";

TEST(ReplayRebinding, ABattleRecordedWithItsOwnKeysAndRebindingMidwayPlaysBackTheSameForAnyWatcher) {
    ScriptedHands hands(REBINDING_SCRIPT);
    ASSERT_TRUE(hands.player);
    struct Seen {
        int shots_after_f = -1, shots_after_space = -1, shots_after_g = -1, shots_after_late_f = -1;
        bool captured = false;
    };
    auto seen = std::make_shared<Seen>();
    auto replay = skyrend_test::record_battle(
        2, 5,
        [hands, seen](engine::SceneTree& tree, double) {
            const std::uint64_t f = ++*hands.frame;
            if (auto* battle = tree.current_scene_as<skyrend::BattleController>()) {
                const int shots = battle->stats.shots_fired;
                if (f == 310) seen->shots_after_f = shots;
                if (f == 350) seen->shots_after_space = shots;
                if (f == 475 && battle->controls && battle->controls->capturing()) seen->captured = true;
                if (f == 870) seen->shots_after_g = shots;
                if (f == 950) seen->shots_after_late_f = shots;
            }
            for (auto& e : hands.player->take(f)) tree.push_input(e);
        },
        [] { ASSERT_TRUE(ControlBindings::bind(FIRE_KEY, Key::f).ok); });
    ASSERT_TRUE(replay.has_value());
    // The recording did what the script meant: F fired, Space did not, G fired after the rebinding.
    EXPECT_GT(seen->shots_after_f, 0);
    EXPECT_EQ(seen->shots_after_space, seen->shots_after_f);
    EXPECT_TRUE(seen->captured) << "the pause menu's CONTROLS waited for the new key";
    EXPECT_GT(seen->shots_after_g, seen->shots_after_space);
    EXPECT_EQ(seen->shots_after_late_f, seen->shots_after_g) << "F fires no more";
    EXPECT_EQ(replay->header.key_bindings.key(FIRE_KEY), Key::f) << "the keys it began with";

    // Through the file, as a replay on disk or sent to the service is read.
    auto decoded = skyrend::decode_replay(skyrend::encode_replay(*replay));
    ASSERT_TRUE(std::holds_alternative<Replay>(decoded)) << std::get<skyrend::ReplayError>(decoded).reason;
    const auto watched = watch_with_other_keys(std::get<Replay>(decoded));
    ASSERT_FALSE(watched.refused) << *watched.refused;
    EXPECT_TRUE(watched.verdict.matched) << watched.verdict.reason;
    EXPECT_EQ(watched.verdict.score, replay->end.score);
}

// A replay from before key bindings were kept (format 1) was fought with the defaults: it plays
// with them, not with the watcher's.
TEST(ReplayRebinding, AnOldReplayWithoutBindingsPlaysWithTheDefaultKeys) {
    auto replay = skyrend_test::record_scripted_battle(3, R"(
        200 press left
        240 release left
        250 press space
        330 release space
        340 press d
        380 release d
        390 press space
        470 release space
    )");
    ASSERT_TRUE(replay.has_value());
    replay->header.format_version = 1;
    auto decoded = skyrend::decode_replay(skyrend::encode_replay(*replay));
    ASSERT_TRUE(std::holds_alternative<Replay>(decoded)) << std::get<skyrend::ReplayError>(decoded).reason;
    const Replay& old = std::get<Replay>(decoded);
    EXPECT_EQ(old.header.format_version, 1u);
    EXPECT_EQ(old.header.key_bindings, ControlBindingTable::defaults());
    const auto watched = watch_with_other_keys(old);
    ASSERT_FALSE(watched.refused) << *watched.refused;
    EXPECT_TRUE(watched.verdict.matched) << watched.verdict.reason;
    EXPECT_EQ(watched.verdict.score, replay->end.score);
}

}  // namespace
