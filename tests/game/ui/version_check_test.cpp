// The version policy check: comparing versions, the address it asks, reading the answer, the
// rules, and the main menu against a fake service on 127.0.0.1 — blocked, newer build, new
// campaign with its reset, and every failure staying silent.
#include "game/ui/version_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "game/systems/campaign_state.h"
#include "game/systems/leaderboard_client.h"
#include "tests/engine/net/loopback_server.h"
#include "tests/game/ui/main_menu_fixture.h"

namespace {

using namespace std::chrono_literals;
using skyrend::CampaignState;
using skyrend::LeaderboardClient;
using skyrend::MainMenu;
using skyrend::VersionOutcome;
using skyrend::VersionPolicy;
using skyrend::VersionPolicyContext;
using skyrend_test::MainMenuTest;

// ---------------------------------------------------------------------------------------------
// Versions, encoding and the rules, without a screen
// ---------------------------------------------------------------------------------------------

TEST(VersionCompare, ReadsDottedWholeNumbersWithMissingPartsAsZero) {
    // The first part that differs decides, read as a number: 1.10.0 beats 1.9.9 because 10 > 9,
    // though as text "10" sorts before "9". An empty part, as in "2..1", counts as zero, and
    // leading zeros mean nothing.
    const struct {
        const char* left;
        const char* right;
        int expected;
    } cases[] = {
        {"0.2", "0.2.0", 0},      {"1.10.0", "1.9.9", 1}, {"0.2.0", "0.3.0", -1}, {"1", "1.0.1", -1},
        {"2..1", "2.0.1", 0},     {"", "0", 0},           {"10", "9.99", 1},      {"0.0.0", "0.0.0.0.1", -1},
        {"3.0.0", "3", 0},        {"007", "7", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(skyrend::_compare_versions(c.left, c.right), c.expected) << c.left << " vs " << c.right;
        // Swapping the sides must flip the sign, so each row checks both directions and equal
        // versions must give 0 both ways.
        EXPECT_EQ(skyrend::_compare_versions(c.right, c.left), -c.expected) << c.right << " vs " << c.left;
    }
}

TEST(VersionPercentEncode, KeepsUnreservedCharactersAndEncodesEveryOtherByte) {
    EXPECT_EQ(skyrend::percent_encode("Az09-_.~"), "Az09-_.~");
    EXPECT_EQ(skyrend::percent_encode("a b&c=d/e?"), "a%20b%26c%3Dd%2Fe%3F");
    // The encoding works on UTF-8 bytes, not characters: the one letter is the two bytes C3 A9 and
    // becomes two escapes.
    EXPECT_EQ(skyrend::percent_encode("é"), "%C3%A9");
    // A bare plus in a query is commonly read as a space and a bare percent sign as the start of
    // an escape, so both must be encoded to arrive unchanged.
    EXPECT_EQ(skyrend::percent_encode("+%"), "%2B%25");
}

TEST(VersionRules, FirstMatchingRuleWinsWithItsMessage) {
    // The build carries campaign data 2. The device version of 1 is there to be ignored: the
    // decision goes by the client version in the policy, as the fourth row shows by reaching
    // update_available.
    const VersionPolicyContext context{.running_version = "0.2.0", .build_version = 2, .device_version = 1};
    // The last two numbers are the campaign version the service has and the one it believes this
    // device has.
    const auto policy = [](const char* latest, const char* minimum, int service, int client) {
        return VersionPolicy{.latest_version = latest, .min_supported_version = minimum,
                             .download_url = "https://get.example/#downloads",
                             .campaign_data_version = service, .client_campaign_data_version = client};
    };
    // Rows follow the order of the rules, and the first four also satisfy a later rule or sit just
    // past an earlier one. Row one has both a minimum above 0.2.0 and campaign 3 against the
    // build's 2, and the minimum wins. In row two "0.2" equals 0.2.0, so the campaign decides. In
    // the last row the service is behind the build, which blocks nothing.
    const struct {
        VersionPolicy policy;
        VersionOutcome outcome;
        const char* title;
        const char* message;
    } cases[] = {
        {policy("0.3.0", "0.3.0", 3, 1), VersionOutcome::build_too_old, "UPDATE REQUIRED",
         "YOU ARE RUNNING VERSION 0.2.0.\nVERSION 0.3.0 OR NEWER IS REQUIRED.\nDOWNLOAD THE LATEST BUILD TO CONTINUE."},
        {policy("0.4.1", "0.2", 3, 1), VersionOutcome::campaign_too_new, "UPDATE REQUIRED",
         "THIS BUILD USES CAMPAIGN DATA 2.\nTHE CURRENT CAMPAIGN REQUIRES VERSION 3.\nDOWNLOAD VERSION 0.4.1 TO CONTINUE."},
        {policy("0.3.0", "0.1.0", 2, 1), VersionOutcome::campaign_changed, "NEW CAMPAIGN REQUIRED",
         "CAMPAIGN DATA CHANGED FROM 1 TO 2.\nYOUR LOCAL PROGRESS AND SCORES MUST BE RESET TO CONTINUE."},
        {policy("0.3.0", "0.1.0", 2, 2), VersionOutcome::update_available, "UPDATE AVAILABLE",
         "VERSION 0.3.0 IS AVAILABLE.\nYOU CAN CONTINUE PLAYING VERSION 0.2.0 OR DOWNLOAD THE LATEST BUILD."},
        {policy("0.2", "0.2.0", 1, 2), VersionOutcome::up_to_date, "", ""},
    };
    for (const auto& c : cases) {
        const skyrend::VersionDecision d = skyrend::decide_version_policy(c.policy, context);
        EXPECT_EQ(d.outcome, c.outcome) << c.message;
        EXPECT_EQ(d.title, c.title);
        EXPECT_EQ(d.message, c.message);
        // The address and the service's campaign version are passed on whatever the outcome, so
        // the caller can use them without the policy.
        EXPECT_EQ(d.download_url, "https://get.example/#downloads");
        EXPECT_EQ(d.service_version, c.policy.campaign_data_version);
    }
}

// Versions of a megabyte from the service: still compared whole, but a message shows only
// their first 24 bytes with "..." after them; a download address past 2 KB is none.
TEST(VersionAnswer, HugeTextsAreCutToWhatTheOverlayShows) {
    const VersionPolicyContext context{.running_version = "0.2.0", .build_version = 2, .device_version = 2};
    const std::string huge = "9.9.9." + std::string(1u << 20, '7');
    // No campaign versions are given, so both come from the context, where build and device agree
    // on 2. That leaves the version numbers alone to decide.
    const nlohmann::json answer = {{"ok", true},
                                   {"latest_version", huge},
                                   {"min_supported_version", huge},
                                   {"download_url", "https://get.example/" + std::string(4096, 'x')}};
    const auto policy = skyrend::parse_version_policy(engine::HttpResultKind::success, 200, answer.dump(), context);
    ASSERT_TRUE(policy.has_value());
    EXPECT_EQ(policy->download_url, "") << "an address that long is none";
    EXPECT_EQ(policy->latest_version, huge) << "compared whole";
    // The 24 bytes are "9.9.9." and 18 of the sevens; the three dots come on top of them.
    const std::string cut = huge.substr(0, 24) + "...";
    const skyrend::VersionDecision too_old = skyrend::decide_version_policy(*policy, context);
    EXPECT_EQ(too_old.outcome, VersionOutcome::build_too_old);
    EXPECT_EQ(too_old.message, "YOU ARE RUNNING VERSION 0.2.0.\nVERSION " + cut +
                                   " OR NEWER IS REQUIRED.\nDOWNLOAD THE LATEST BUILD TO CONTINUE.");
    // Lowering the minimum to 0.1 and matching the campaign versions switches off the blocking
    // rules, so the huge latest version reaches the notice's message.
    VersionPolicy newer = *policy;
    newer.min_supported_version = "0.1";
    newer.campaign_data_version = 2;
    newer.client_campaign_data_version = 2;
    EXPECT_EQ(skyrend::decide_version_policy(newer, context).message,
              "VERSION " + cut + " IS AVAILABLE.\nYOU CAN CONTINUE PLAYING VERSION 0.2.0 OR DOWNLOAD THE LATEST BUILD.");
    // Campaign 3 against the build's 2 brings up the third message that quotes a version from the
    // service, which must be cut as well.
    newer.campaign_data_version = 3;
    EXPECT_EQ(skyrend::decide_version_policy(newer, context).message,
              "THIS BUILD USES CAMPAIGN DATA 2.\nTHE CURRENT CAMPAIGN REQUIRES VERSION 3.\nDOWNLOAD VERSION " + cut +
                  " TO CONTINUE.");
}

TEST(VersionAnswer, AcceptsOnlyASuccessfulOkObjectAndFillsMissingFieldsFromTheDevice) {
    const VersionPolicyContext context{.running_version = "0.2.0", .build_version = 3, .device_version = 2};
    using engine::HttpResultKind;
    // Each row misses one requirement: a completed request, a status in the 200s, a body that is a
    // JSON object, and an "ok" that is the boolean true. The string "true" is not enough, nor is a
    // body without "ok".
    const struct {
        HttpResultKind kind;
        int status;
        const char* body;
    } refused[] = {
        {HttpResultKind::success, 500, R"({"ok":true})"},     {HttpResultKind::success, 302, R"({"ok":true})"},
        {HttpResultKind::timeout, 0, ""},                     {HttpResultKind::cannot_connect, 0, ""},
        {HttpResultKind::success, 200, "<html>busy</html>"},  {HttpResultKind::success, 200, R"([{"ok":true}])"},
        {HttpResultKind::success, 200, R"({"ok":false})"},    {HttpResultKind::success, 200, R"({"ok":"true"})"},
        {HttpResultKind::success, 200, R"({"latest_version":"9.0"})"},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(skyrend::parse_version_policy(r.kind, r.status, r.body, context).has_value()) << r.body;
    }

    // Status 204 shows that a success other than 200 is accepted too.
    const auto only_ok = skyrend::parse_version_policy(HttpResultKind::success, 204, R"({"ok":true})", context);
    ASSERT_TRUE(only_ok.has_value());
    // Both version numbers fall back to the running version, so a short answer can neither block
    // the build nor announce an update. The campaign version falls back to the build's 3 and the
    // client's to the device's 2.
    EXPECT_EQ(only_ok->latest_version, "0.2.0");
    EXPECT_EQ(only_ok->min_supported_version, "0.2.0");
    EXPECT_EQ(only_ok->download_url, "");
    EXPECT_EQ(only_ok->campaign_data_version, 3);
    EXPECT_EQ(only_ok->client_campaign_data_version, 2);
    EXPECT_EQ(skyrend::decide_version_policy(*only_ok, context).outcome, VersionOutcome::campaign_changed)
        << "an answer of only ok still asks a device behind the build for a reset";

    // A wrong type does not spoil the whole answer; it only sends that one field to its fallback.
    // The campaign version "5" is a string and is not converted, so the build's 3 stands.
    const auto mistyped = skyrend::parse_version_policy(
        HttpResultKind::success, 200,
        R"({"ok":true,"latest_version":3,"download_url":null,"campaign_data_version":"5","client_campaign_data_version":4.9})",
        context);
    ASSERT_TRUE(mistyped.has_value());
    EXPECT_EQ(mistyped->latest_version, "0.2.0") << "a field of the wrong type counts as missing";
    EXPECT_EQ(mistyped->download_url, "");
    EXPECT_EQ(mistyped->campaign_data_version, 3);
    // A number with a fraction is still a number: 4.9 is cut to 4, not rounded to 5.
    EXPECT_EQ(mistyped->client_campaign_data_version, 4);
}

// ---------------------------------------------------------------------------------------------
// The device's versions and the address (files in a fresh save folder)
// ---------------------------------------------------------------------------------------------

class VersionCheckFilesTest : public skyrend_test::StoreTest {};

// The sources are added from the weakest to the strongest, each with its own number, so the result
// tells which one was used.
TEST_F(VersionCheckFilesTest, DeviceVersionComesFromTheIdentityFileThenTheSaveThenTheBuild) {
    write_game_ini("[game]\ncampaign_data_version = 4\n");
    EXPECT_EQ(skyrend::_client_campaign_data_version_for_policy(), 4) << "neither file: the build's";
    write_save("campaign.cfg", "[profile]\nplayer_name = \"Ada\"\ncampaign_data_version = 2\n");
    // CampaignState keeps its data between calls, so it has to be reset before it will take notice
    // of a save written behind its back. The identity file below needs no such step.
    CampaignState::reset();
    EXPECT_EQ(skyrend::_client_campaign_data_version_for_policy(), 2) << "the save's";
    write_save("client_id.cfg", "[client]\nid = \"1-2\"\ncampaign_data_version = 3\n");
    EXPECT_EQ(skyrend::_client_campaign_data_version_for_policy(), 3) << "the identity file's";
}

TEST_F(VersionCheckFilesTest, AddressNeedsABaseAddressWhateverTheLeaderboardSwitch) {
    write_game_ini("[leaderboard]\nenabled = true\napi_base_url = \"\"\n");
    EXPECT_EQ(skyrend::_version_policy_url(), "");
    EXPECT_FALSE(save_exists("client_id.cfg")) << "no address: no identity made for it";
    write_game_ini("[leaderboard]\nenabled = false\napi_base_url = \"http://127.0.0.1:9/api\"\n");
    // Searching backwards from position 0 can match at the start only, so this tests the prefix.
    // The rest is left open because the id is newly made here and not known to the test.
    EXPECT_EQ(skyrend::_version_policy_url().rfind("http://127.0.0.1:9/api/version.php?client_id=", 0), 0u)
        << "the leaderboard switch does not stop the version check";

    // The slash at the end of the base address must not be doubled before "version.php".
    write_game_ini("[leaderboard]\nenabled = true\napi_base_url = \"http://127.0.0.1:9/api/\"\n");
    // The space and the plus in the id show that it is encoded on its way into the address, as %20
    // and %2B.
    write_save("client_id.cfg", "[client]\nid = \"17 00+x\"\ncampaign_data_version = 5\n");
    EXPECT_EQ(skyrend::_version_policy_url(),
              "http://127.0.0.1:9/api/version.php?client_id=17%2000%2Bx&client_campaign_data_version=5"
              "&device_platform=" + skyrend::percent_encode(LeaderboardClient::get_device_platform()))
        << "no API key is needed, and none is sent";
}

// ---------------------------------------------------------------------------------------------
// The main menu against a fake service on 127.0.0.1
// ---------------------------------------------------------------------------------------------

/// Answers GET /version.php with the status and body set, optionally after a delay; records the
/// query it saw.
class FakeVersionService {
public:
    // The handler runs on the server's threads while the test runs on its own, so the fields they
    // share are touched under mutex_ only.
    FakeVersionService()
        : server_([this](httplib::Server& routes) {
              // One request per connection, so no connection stays open waiting for another.
              routes.set_keep_alive_max_count(1);
              routes.Get("/version.php", [this](const httplib::Request& request, httplib::Response& response) {
                  int status;
                  std::string body;
                  std::chrono::milliseconds delay;
                  {
                      // The answer is copied under the lock and sent after it is released. Holding
                      // the lock through the delay would make answer() and requests() wait in the
                      // test's thread.
                      std::lock_guard lock(mutex_);
                      ++requests_;
                      // Cleared first, so query() speaks of the latest request and cannot find a
                      // parameter left over from an earlier one.
                      query_.clear();
                      for (const auto& [key, value] : request.params) query_[key] = value;
                      status = status_;
                      body = body_;
                      delay = delay_;
                  }
                  if (delay.count() > 0) gate_.wait(delay);
                  response.status = status;
                  response.set_content(body, "application/json");
              });
          }, &gate_) {}

    // Sets the answer for requests that arrive from now on. The three values change under one
    // lock, so a request cannot get the new body with the old status.
    void answer(std::string body, int status = 200, std::chrono::milliseconds delay = 0ms) {
        std::lock_guard lock(mutex_);
        body_ = std::move(body);
        status_ = status;
        delay_ = delay;
    }
    int requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::string query(const std::string& key) const {
        std::lock_guard lock(mutex_);
        const auto it = query_.find(key);
        // The marker tells a parameter that was not sent from one sent with an empty value.
        return it == query_.end() ? "<none>" : it->second;
    }
    std::string base_url() const { return server_.url("/"); }

private:
    // Mutable so that the const readers can lock it.
    mutable std::mutex mutex_;
    engine::test::Gate gate_;
    int status_ = 200;
    std::string body_ = R"({"ok":true})";
    std::chrono::milliseconds delay_{0};
    int requests_ = 0;
    std::map<std::string, std::string> query_;
    // Must stay the last member. It is built after the fields its handler uses and destroyed
    // before them, so no handler can run on a dead mutex, gate or map.
    engine::test::LoopbackServer server_;
};

class VersionCheckMenuTest : public MainMenuTest {
protected:
    /// game.ini of a build at `version` with campaign data `data_version`, online at the service.
    void configure(const std::string& version = "0.2.0", int data_version = 2, const std::string& extra = "") {
        // Must run before the menu is opened. The extra text goes at the end, so it may add keys
        // to [leaderboard] or begin a section of its own.
        write_game_ini("[game]\ngame_version = \"" + version + "\"\ncampaign_data_version = " +
                       std::to_string(data_version) + "\n[leaderboard]\nenabled = true\napi_base_url = \"" +
                       service.base_url() + "\"\n" + extra);
    }
    /// Opens the menu and waits until its check has been answered (or given up).
    MainMenu& open_and_check(double timeout_seconds = skyrend::VERSION_POLICY_TIMEOUT_SECONDS) {
        MainMenu& menu = open_menu();
        // Set between opening and the first frame, because the check picks it up when it starts.
        menu.version_policy_timeout_seconds = timeout_seconds;
        step();  // the check starts at the end of the first frame
        // The request pointer goes back to null on an answer, a failure or a time-out alike, so
        // this wait ends in all three cases. It is an EXPECT because a fatal ASSERT cannot be used
        // in a function that returns a value.
        EXPECT_TRUE(step_until([&] { return !menu.version_policy_request; }));
        step();
        return menu;
    }
    /// The menu works as without a check: nothing covers it and its buttons act.
    void expect_menu_untouched(MainMenu& menu) {
        EXPECT_FALSE(menu.version_blocking_active);
        EXPECT_FALSE(menu.version_blocking_overlay->visible());
        EXPECT_FALSE(menu.version_notice_overlay->visible());
        EXPECT_EQ(visible_columns(), std::vector<std::string>{"Menu"});
        EXPECT_EQ(menu.find_child("VersionPolicyRequest"), nullptr) << "the request is discarded";
        // The click proves that the button really acts, but leaves the name entry open, so this
        // helper belongs at the end of a test. It also counts on there being no saved campaign,
        // which would bring up a question first.
        click(*menu.new_game_button);
        EXPECT_EQ(visible_columns(), std::vector<std::string>{"PlayerNameMenu"});
    }
    void write_device_version(int version) {
        // The id is fixed so that a test can look for it in the query the service saw. The file is
        // replaced whole.
        write_save("client_id.cfg", "[client]\nid = \"1700000000-42\"\ncampaign_data_version = " +
                                        std::to_string(version) + "\n");
    }

    // A member of the fixture outlives TearDown(), so the service is still there while the scene
    // tree and a request in it are taken down.
    FakeVersionService service;
};

TEST_F(VersionCheckMenuTest, AnOutdatedBuildIsBlockedUntilExit) {
    configure("0.2.0", 2);
    // Device, build and service agree on campaign 2, so the minimum version is the one reason left
    // to block.
    write_device_version(2);
    write_save("campaign.cfg", "[profile]\nplayer_name = \"Ada\"\ncampaign_data_version = 2\n");
    service.answer(R"({"ok":true,"latest_version":"0.4.0","min_supported_version":"0.3.0",)"
                   R"("download_url":"https://get.example/skyrend#downloads","campaign_data_version":2})");
    MainMenu& menu = open_and_check();

    // These come from what the service received, so they cover the whole way from the identity
    // file through the address to the request.
    EXPECT_EQ(service.query("client_id"), "1700000000-42");
    EXPECT_EQ(service.query("client_campaign_data_version"), "2");
    EXPECT_EQ(service.query("device_platform"), LeaderboardClient::get_device_platform());

    ASSERT_TRUE(menu.version_blocking_active);
    EXPECT_TRUE(menu.version_blocking_overlay->visible());
    EXPECT_TRUE(visible_columns().empty()) << "every column is hidden";
    EXPECT_EQ(menu.version_blocking_title_label->text(), "UPDATE REQUIRED");
    EXPECT_EQ(menu.version_blocking_message_label->text(),
              "YOU ARE RUNNING VERSION 0.2.0.\nVERSION 0.3.0 OR NEWER IS REQUIRED.\nDOWNLOAD THE LATEST BUILD TO CONTINUE.");
    EXPECT_EQ(menu.version_blocking_download_button->text(), "DOWNLOAD");
    EXPECT_FALSE(menu.version_blocking_download_button->disabled());
    EXPECT_TRUE(menu.version_blocking_download_button->has_focus());

    click(*menu.version_blocking_download_button);
    EXPECT_EQ(opened, std::vector<std::string>{"https://get.example/skyrend#downloads"});
    EXPECT_TRUE(menu.version_blocking_overlay->visible()) << "the overlay stays";

    // Nothing under the overlay can start a game, even when asked directly.
    click_at({640.0, 360.0});
    // Calling the handlers directly goes past the overlay, which only stops the pointer. The
    // handlers must refuse by themselves while the block is active.
    menu._on_new_game_pressed();
    menu._start_new_game();
    menu._on_map_pressed();
    step();
    ASSERT_EQ(scene_name(), "MainMenu");
    EXPECT_TRUE(visible_columns().empty());
    // A game started by any of the calls above would have replaced the saved name.
    EXPECT_EQ(CampaignState::get_saved_player_name(""), "Ada");
    // The notice can be dismissed, so showing it over a block would offer a way on that the block
    // denies.
    menu._show_version_notice_overlay("UPDATE AVAILABLE", "x", "https://get.example");
    EXPECT_FALSE(menu.version_notice_overlay->visible()) << "no notice over a block";

    // Quitting is a request noted on the tree, so the test can read it without the program ending.
    click(*menu.version_blocking_overlay->get_node_as<engine::Button>("Content/Buttons/ExitButton"));
    EXPECT_TRUE(tree().quit_requested());
}

// In a browser tab, which cannot close itself, the block offers no EXIT: DOWNLOAD stays.
TEST_F(VersionCheckMenuTest, AnOutdatedBuildInABrowserOffersNoExit) {
    // The override is global and has to be in place when the menu decides whether to show EXIT.
    engine::set_can_quit_override(false);
    configure("0.2.0", 2);
    write_device_version(2);
    service.answer(R"({"ok":true,"latest_version":"0.4.0","min_supported_version":"0.3.0",)"
                   R"("download_url":"https://get.example/skyrend#downloads","campaign_data_version":2})");
    MainMenu& menu = open_and_check();
    // Taken back before the first ASSERT, because a failed ASSERT leaves the test at once and
    // would hand the override on to the next one.
    engine::set_can_quit_override(std::nullopt);
    ASSERT_TRUE(menu.version_blocking_active);
    auto* exit_button = menu.version_blocking_overlay->get_node_as<engine::Button>("Content/Buttons/ExitButton");
    ASSERT_NE(exit_button, nullptr);
    // The button is still in the scene and merely hidden, so looking it up by path goes on
    // working.
    EXPECT_FALSE(exit_button->is_visible_in_tree());
    EXPECT_TRUE(menu.version_blocking_download_button->is_visible_in_tree());
    EXPECT_TRUE(menu.version_blocking_download_button->has_focus());
}

// DOWNLOAD is disabled for any address the game refuses to open, as for an empty one.
TEST_F(VersionCheckMenuTest, WithoutAnAddressTheGameWouldOpenOnlyExitIsLeft) {
    // Only blanks, a script, a local file and a host with a space in it: none is a web address
    // that can be opened.
    for (const char* address : {"   ", "javascript:alert(1)", "file:///etc/passwd", "https://bad host/x"}) {
        configure("0.2.0", 2);
        // The minimum of 1.0 is above 0.2.0, so every round ends in a block and the address is all
        // that varies.
        service.answer(std::string(R"({"ok":true,"min_supported_version":"1.0","download_url":")") + address + R"("})");
        MainMenu& menu = open_and_check();
        ASSERT_TRUE(menu.version_blocking_active) << address;
        EXPECT_TRUE(menu.version_blocking_download_button->disabled()) << address;
        // A disabled button must also ignore the click, not just look disabled.
        click(*menu.version_blocking_download_button);
        EXPECT_TRUE(opened.empty()) << address;

        // A fresh menu is needed because the blocked one refuses notices. It takes the place of
        // the old tree, so menu is not used after this.
        MainMenu& noticed = open_menu();
        noticed._show_version_notice_overlay("UPDATE AVAILABLE", "x", address);
        EXPECT_TRUE(noticed.version_notice_download_button->disabled()) << address;
    }
}

// A notice that comes late, while the player types a name, leaves the focus in the field: Enter
// then starts the game with that name rather than opening the download page.
TEST_F(VersionCheckMenuTest, ALateNoticeDoesNotTakeTheFocusFromTheNameBeingTyped) {
    configure("0.2.0", 2);
    // The delay keeps the answer back until the name entry is open and has the focus.
    service.answer(R"({"ok":true,"latest_version":"0.3.0","download_url":"https://get.example/#downloads"})", 200,
                   300ms);
    // Opened without open_and_check(), which would wait for the answer before the typing could
    // begin.
    MainMenu& menu = open_menu();
    click(*menu.new_game_button);
    ASSERT_TRUE(menu.player_name_input->has_focus());
    type("Ad");
    // Real time passes between these frames, which the delayed answer needs in order to arrive.
    ASSERT_TRUE(step_until([&] { return menu.version_notice_overlay->visible(); }));
    EXPECT_TRUE(menu.player_name_input->has_focus());
    // The last letter is typed after the notice has come up. The name "Ada" at the end shows that
    // it still reached the field and that the first two letters were kept.
    type("a");
    press_key(engine::Key::enter);
    step();
    // Had the notice taken the focus, Enter would have pressed DOWNLOAD and an address would be
    // listed here.
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(scene_name(), "MapMenu");
    EXPECT_EQ(CampaignState::get_saved_player_name(""), "Ada");
}

// A message of four lines (or one that wraps to more) grows the panel; the buttons stay inside
// its border.
TEST_F(VersionCheckMenuTest, ALongMessageGrowsThePanelAroundTheButtons) {
    MainMenu& menu = open_menu();
    step();
    const auto panel_of = [](engine::Control& overlay) { return overlay.get_node_as<engine::Control>("Panel"); };
    std::vector<double> heights;
    for (const char* message : {"ONE LINE", "ONE\nTWO\nTHREE\nFOUR",
                                "A VERY LONG MESSAGE FROM THE SERVICE THAT WRAPS OVER MANY LINES OF THE PANEL "
                                "BECAUSE IT SAYS A GREAT DEAL ABOUT THE NEW VERSION"}) {
        menu._show_version_notice_overlay("UPDATE AVAILABLE", message, "https://get.example/");
        // The new text changes the sizes at the next layout, so a frame must pass before the
        // rectangles are read.
        step();
        const engine::Rect2 panel = panel_of(*menu.version_notice_overlay)->global_rect();
        const engine::Rect2 buttons = menu.version_notice_download_button->global_rect();
        const engine::Rect2 text = menu.version_notice_message_label->global_rect();
        EXPECT_GE(buttons.position.y, text.end().y) << message;
        // Three pixels are kept free for the border, at the bottom here and at the top below.
        EXPECT_LE(buttons.end().y, panel.end().y - 3.0) << message << ": inside the border";
        EXPECT_GE(text.position.y, panel.position.y + 3.0) << message;
        EXPECT_LE(panel.size.y, 720.0) << message;
        // A panel that stays centred on 360 grows up and down by equal amounts, so its top has to
        // move as well.
        EXPECT_NEAR(panel.center().y, 360.0, 1.0) << message << ": still centred";
        heights.push_back(panel.size.y);
        menu._hide_version_notice_overlay();
    }
    // Index 0 is the single line and index 1 the four lines. The wrapped text is held to the
    // checks in the loop, as its number of lines depends on the font.
    EXPECT_GT(heights[1], heights[0]) << "four lines need a taller panel than one";
    // The usual height is a lower limit, so short messages do not shrink the panel.
    EXPECT_GE(heights[0], 274.0) << "never smaller than the usual size";
}

// With nothing being typed the notice takes the focus, as before.
TEST_F(VersionCheckMenuTest, ANoticeOverTheMenuTakesTheFocus) {
    MainMenu& menu = open_menu();
    step();
    menu._show_version_notice_overlay("UPDATE AVAILABLE", "x", "https://get.example/");
    EXPECT_TRUE(menu.version_notice_download_button->has_focus());
}

// The device's 1 against the service's 3 would also call for a reset, but resetting cannot help a
// build that knows campaign 2 only, so the download rule has to win.
TEST_F(VersionCheckMenuTest, ANewerCampaignThanTheBuildsBlocksEvenWhenTheDeviceIsBehindToo) {
    configure("0.2.0", 2);
    write_device_version(1);
    service.answer(R"({"ok":true,"latest_version":"0.5.0","campaign_data_version":3})");
    MainMenu& menu = open_and_check();
    ASSERT_TRUE(menu.version_blocking_active);
    // One button serves both kinds of block, and this word decides whether it opens the page or
    // resets the campaign.
    EXPECT_EQ(menu.version_blocking_action, "download");
    EXPECT_EQ(menu.version_blocking_message_label->text(),
              "THIS BUILD USES CAMPAIGN DATA 2.\nTHE CURRENT CAMPAIGN REQUIRES VERSION 3.\nDOWNLOAD VERSION 0.5.0 TO CONTINUE.");
    // The 0 passed in is the fallback for a missing value, so getting 1 shows that the file still
    // holds the old version.
    EXPECT_EQ(LeaderboardClient::get_client_campaign_data_version(0), 1) << "nothing is recorded";
}

TEST_F(VersionCheckMenuTest, ANewerBuildIsAnnouncedAndTheServicesCampaignRecorded) {
    configure("0.2.0", 2);
    // The file says 1 but the service answers 2 for this client. The service's word counts, so
    // there is no reset and 2 is written to the file, as checked below.
    write_device_version(1);
    service.answer(R"({"ok":true,"latest_version":"0.3.0","download_url":"https://get.example/#downloads",)"
                   R"("campaign_data_version":2,"client_campaign_data_version":2})");
    MainMenu& menu = open_and_check();
    EXPECT_FALSE(menu.version_blocking_active);
    ASSERT_TRUE(menu.version_notice_overlay->visible());
    EXPECT_EQ(menu.version_notice_title_label->text(), "UPDATE AVAILABLE");
    EXPECT_EQ(menu.version_notice_message_label->text(),
              "VERSION 0.3.0 IS AVAILABLE.\nYOU CAN CONTINUE PLAYING VERSION 0.2.0 OR DOWNLOAD THE LATEST BUILD.");
    EXPECT_EQ(visible_columns(), std::vector<std::string>{"Menu"}) << "the notice lies over the menu";
    EXPECT_EQ(LeaderboardClient::get_client_campaign_data_version(0), 2);

    click(*menu.version_notice_download_button);
    EXPECT_EQ(opened, std::vector<std::string>{"https://get.example/#downloads"});
    // Opening the page does not dismiss the notice; CONTINUE does that, and the menu under it then
    // works as usual.
    EXPECT_TRUE(menu.version_notice_overlay->visible());
    click(*menu.version_notice_overlay->get_node_as<engine::Button>("Content/Buttons/ContinueButton"));
    EXPECT_FALSE(menu.version_notice_overlay->visible());
    click(*menu.new_game_button);
    EXPECT_EQ(visible_columns(), std::vector<std::string>{"PlayerNameMenu"});
}

TEST_F(VersionCheckMenuTest, ACampaignDataChangeForcesAResetThatKeepsTheNameOnly) {
    // Four locations with two open from the start let the checks at the end tell a fresh campaign
    // from the one played here.
    configure("0.2.0", 2, "[campaign]\nlocation_count = 4\ninitial_unlocked_count = 2\n");
    CampaignState::new_game("Ada");
    CampaignState::complete_location(1);
    // Written after the campaign is made, so that version 1 is what the file holds when the menu
    // asks.
    write_device_version(1);  // the campaign above was agreed under version 1
    // Drops the campaign held in memory, so the menu has to work from the saved files as after a
    // new start of the game.
    CampaignState::reset();
    write_save("scores.cfg", "[locations]\nlocation_1 = 120\n");
    // The client version is left out, so the device's own 1 is compared with the service's 2.
    service.answer(R"({"ok":true,"campaign_data_version":2})");

    MainMenu& menu = open_and_check();
    ASSERT_TRUE(menu.version_blocking_active);
    EXPECT_EQ(menu.version_blocking_title_label->text(), "NEW CAMPAIGN REQUIRED");
    EXPECT_EQ(menu.version_blocking_message_label->text(),
              "CAMPAIGN DATA CHANGED FROM 1 TO 2.\nYOUR LOCAL PROGRESS AND SCORES MUST BE RESET TO CONTINUE.");
    EXPECT_EQ(menu.version_blocking_download_button->text(), "RESET");
    EXPECT_FALSE(menu.version_blocking_download_button->disabled()) << "a reset needs no address";

    click(*menu.version_blocking_download_button);
    EXPECT_EQ(scene_name(), "MapMenu");
    EXPECT_FALSE(save_exists("scores.cfg"));
    EXPECT_EQ(CampaignState::get_player_name(), "Ada");
    // Location 1 had been completed and is no longer free. Location 2 is open as one of the first
    // two, and 3 is closed again or still.
    EXPECT_FALSE(CampaignState::is_freed(1));
    EXPECT_TRUE(CampaignState::is_unlocked(2));
    EXPECT_FALSE(CampaignState::is_unlocked(3));
    // Recording the new version is what ends the block: the next check finds 2 on both sides.
    EXPECT_EQ(LeaderboardClient::get_client_campaign_data_version(0), 2);
    EXPECT_TRUE(opened.empty());
}

TEST_F(VersionCheckMenuTest, AResetWithoutANameInTheSaveUsesPlayer) {
    configure("0.2.0", 2);
    write_device_version(1);
    service.answer(R"({"ok":true,"campaign_data_version":2})");
    MainMenu& menu = open_and_check();
    // Stops the test if the block is of the other kind, since the handler called next would then
    // try to open a page.
    ASSERT_EQ(menu.version_blocking_action, "reset");
    menu._on_version_download_pressed();
    step();
    EXPECT_EQ(scene_name(), "MapMenu");
    // No campaign was saved, so there is no name to keep and the reset has to supply one.
    EXPECT_EQ(CampaignState::get_saved_player_name(""), "PLAYER");
}

TEST_F(VersionCheckMenuTest, FailuresAndRefusedAnswersLeaveTheMenuAlone) {
    // The first four bodies carry a minimum of 9.0, which would block this build if it were read,
    // so a quiet menu proves that the answer was refused. The last answer is valid and simply has
    // nothing to report.
    const struct {
        const char* what;
        int status;
        const char* body;
    } cases[] = {
        {"server error", 503, R"({"ok":true,"min_supported_version":"9.0"})"},
        {"not json", 200, "<h1>maintenance</h1>"},
        {"not an object", 200, R"(["min_supported_version","9.0"])"},
        {"ok false", 200, R"({"ok":false,"min_supported_version":"9.0"})"},
        {"up to date", 200, R"({"ok":true,"latest_version":"0.2.0","campaign_data_version":2})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        configure("0.2.0", 2);
        write_device_version(2);
        service.answer(c.body, c.status);
        // The service lives through the whole loop, so requests are counted from here. One more
        // means that the menu asked once and did not try again after a failure.
        const int before = service.requests();
        MainMenu& menu = open_and_check();
        EXPECT_EQ(service.requests(), before + 1);
        expect_menu_untouched(menu);
    }
}

TEST_F(VersionCheckMenuTest, ATimeOutIsSilent) {
    configure("0.2.0", 2);
    // The answer would block the build if the menu waited for it, so giving up too late shows up
    // as a block as well as in the time.
    service.answer(R"({"ok":true,"min_supported_version":"9.0"})", 200, 3000ms);
    const auto started = std::chrono::steady_clock::now();
    MainMenu& menu = open_and_check(0.3);
    // The limit lies between the time-out of 0.3 s and the answer at 3 s, with room for a slow
    // machine on the near side.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2500ms) << "the menu gave up before the answer";
    expect_menu_untouched(menu);
}

TEST_F(VersionCheckMenuTest, NoServiceListeningIsSilent) {
    // Written by hand because configure() would point the game at the running service. Nothing is
    // expected to listen on port 1, so the connection fails.
    write_game_ini("[game]\ngame_version = \"0.2.0\"\n[leaderboard]\nenabled = true\napi_base_url = \"http://127.0.0.1:1\"\n");
    MainMenu& menu = open_and_check();
    expect_menu_untouched(menu);
}

TEST_F(VersionCheckMenuTest, AGameWithoutAnAddressAsksNothing) {
    write_game_ini("[game]\ngame_version = \"0.2.0\"\n[leaderboard]\nenabled = true\napi_base_url = \"\"\n");
    // A blocking answer is ready, so a request sent by mistake would show in the menu as well as
    // in the count.
    service.answer(R"({"ok":true,"min_supported_version":"9.0"})");
    MainMenu& menu = open_menu();
    // The check would start at the end of the first frame, so 30 frames leave ample room for it to
    // show itself.
    step(30);
    EXPECT_EQ(service.requests(), 0);
    expect_menu_untouched(menu);
}

TEST_F(VersionCheckMenuTest, TheLeaderboardSwitchDoesNotStopTheCheck) {
    write_game_ini("[game]\ngame_version = \"0.2.0\"\n[leaderboard]\nenabled = false\napi_base_url = \"" +
                   service.base_url() + "\"\n");
    service.answer(R"({"ok":true,"min_supported_version":"9.0"})");
    open_and_check();
    // With the leaderboard off, the one request counted here must be the version check.
    EXPECT_EQ(service.requests(), 1);
}

}  // namespace
