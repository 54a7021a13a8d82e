// The game's services at start-up and the HTTP library: with a service address in game.ini it is
// loaded at once, on a thread of its own, so that no screen stalls on it later; without one it is
// never loaded. libcurl loads once per process, so these look only at a process that has not
// loaded it yet (as each test is under ctest).
#include "engine/core/scene_tree.h"
#include "engine/net/native/curl_handles.h"
#include "game/game_setup.h"
#include "tests/game/systems/store_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

struct StartCase {
    const char* name;
    const char* leaderboard;  ///< game.ini's [leaderboard] section
    bool loads;
};
void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

class NetworkAtStart : public skyrend_test::StoreTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(NetworkAtStart, TheLibraryLoadsOffTheMainThreadOnlyForAGameThatGoesOnline) {
    if (engine::curl::loaded_on_thread() != std::thread::id{})
        GTEST_SKIP() << "an earlier test of this process loaded libcurl; run this one on its own (ctest does)";
    write_game_ini(std::string("[leaderboard]\n") + GetParam().leaderboard);
    engine::SceneTree tree;
    skyrend::install_game_services(tree);

    // The load runs beside the first screen: some time may pass before it is done.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (GetParam().loads && engine::curl::loaded_on_thread() == std::thread::id{} &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    if (GetParam().loads) {
        EXPECT_NE(engine::curl::loaded_on_thread(), std::thread::id{}) << "the library was never loaded";
        EXPECT_NE(engine::curl::loaded_on_thread(), std::this_thread::get_id()) << "loaded on the main thread";
    } else {
        std::this_thread::sleep_for(50ms);  // a load started by mistake would be done by now
        EXPECT_EQ(engine::curl::loaded_on_thread(), std::thread::id{}) << "a game that never goes online loaded it";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, NetworkAtStart,
    ::testing::Values(StartCase{"online", "enabled = true\napi_base_url = \"https://scores.example/api\"\n", true},
                      // The version check needs only the address, with the leaderboard off too.
                      StartCase{"address_only", "enabled = false\napi_base_url = \"https://scores.example/api\"\n", true},
                      StartCase{"offline", "enabled = true\napi_base_url = \"\"\n", false}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

}  // namespace
