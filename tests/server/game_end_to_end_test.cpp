// The real game against the real service: build/skyrend runs headless with a copy of the pack
// whose [leaderboard] points at a skyrend-server on 127.0.0.1, wins a short battle, and the
// record reaches the server; the map then shows it in its online panel; a server that requires
// a newer build blocks the main menu; a record queued while the server was down is sent once
// it is back; a record the server refuses for good is set aside and the ones behind it are sent.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <regex>

#include "server/sql_connection.h"
#include "tests/server/server_test_support.h"
#include "tests/support/short_battle_pack.h"

namespace skyrend::server::testing {
namespace {

constexpr const char* PLAYER = "SKY ACE";

// One `[section] key = value` of an INI text set to `value` (the line must exist).
std::string with_setting(std::string ini, const std::string& section, const std::string& key, const std::string& value) {
    const std::size_t start = ini.find("[" + section + "]");
    if (start == std::string::npos) throw std::runtime_error("no section " + section);
    const std::regex line("\\n" + key + " = [^\\n]*");
    std::smatch match;
    const std::string rest = ini.substr(start);
    if (!std::regex_search(rest, match, line)) throw std::runtime_error("no key " + key + " in " + section);
    ini.replace(start + static_cast<std::size_t>(match.position()), static_cast<std::size_t>(match.length()),
                "\n" + key + " = " + value);
    return ini;
}

// Mean brightness (0 to 255) of a rectangle of a PNG, and how many of its pixels differ from
// the same pixels of another PNG.
struct Picture {
    explicit Picture(const std::string& path) : surface(IMG_Load(path.c_str())) {
        if (surface) {
            SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(surface);
            surface = rgba;
        }
    }
    ~Picture() { SDL_FreeSurface(surface); }
    const Uint8* pixel(int x, int y) const {
        return static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * 4;
    }
    double mean_brightness(int x0, int y0, int w, int h) const {
        double sum = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) sum += (pixel(x, y)[0] + pixel(x, y)[1] + pixel(x, y)[2]) / 3.0;
        return sum / (w * h);
    }
    int differing_pixels(const Picture& other, int x0, int y0, int w, int h) const {
        int count = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) count += std::memcmp(pixel(x, y), other.pixel(x, y), 3) != 0;
        return count;
    }
    SDL_Surface* surface;
};

class GameEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir.path() / "save");
        // The player's name as a campaign save holds it.
        write_file(dir.file("save/campaign.cfg"),
                   std::string("[profile]\nplayer_name=\"") + PLAYER + "\"\ncampaign_data_version=1\n");
        write_file(dir.file("fire.txt"), "1 press space\n");
    }

    // A pack beside the real one: its assets linked, its game.ini pointing at 127.0.0.1:port
    // with a battle short enough to win by holding fire: one fast helicopter, eight seconds.
    std::string make_pack(int port) {
        const fs::path pack = dir.path() / ("pack-" + std::to_string(port));
        fs::create_directories(pack);
        if (!skyrend_test::make_short_battle_pack(SKYREND_SOURCE_PACK_DIR, pack, 8.0)) {
            throw std::runtime_error("the shipped game.ini has no location_duration_seconds");
        }
        std::string ini = read_file((pack / "game.ini").string());
        ini = with_setting(ini, "aircraft_spawner", "spawn_interval", "1000.0");
        ini = with_setting(ini, "aircraft_helicopter", "aircraft_speed", "400.0");
        ini = with_setting(ini, "aircraft_helicopter", "drop_interval", "1000.0");
        ini = with_setting(ini, "leaderboard", "enabled", "true");
        ini = with_setting(ini, "leaderboard", "api_base_url", "\"http://127.0.0.1:" + std::to_string(port) + "/\"");
        ini = with_setting(ini, "leaderboard", "api_key", std::string("\"") + TEST_KEY + "\"");
        write_file((pack / "game.ini").string(), ini);
        return pack.string();
    }

    // Starts skyrend-server on `port` (0: any) with the real pack's campaign and versions.
    std::unique_ptr<ChildProcess> start_server(int port, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {SKYREND_SERVER_BIN,     "--listen",     "127.0.0.1:" + std::to_string(port),
                                         "--database",           "sqlite:" + dir.file("scores.db"),
                                         "--pack",               SKYREND_SOURCE_PACK_DIR,
                                         "--access-log",         dir.file("access.log")};
        args.insert(args.end(), extra.begin(), extra.end());
        auto server = std::make_unique<ChildProcess>(args, dir.file("server" + std::to_string(servers++)),
                                                     std::vector<std::string>{std::string("SKYREND_SERVER_KEYS=") + TEST_KEY});
        server_port = wait_for_listening(*server);
        EXPECT_GT(server_port, 0) << server->err();
        return server;
    }

    // A port where nothing listens now: a server started only to find one, then gone.
    int free_port() {
        auto first = start_server(0);
        const int port = server_port;
        first->signal(SIGTERM);
        first->wait();
        return port;
    }

    // Runs the game headless on a scene; its exit code.
    int play(const std::string& pack, const std::string& scene, int frames, const std::string& screenshot = "",
             bool fire = false, const std::vector<std::string>& extra = {}) {
        // 30 frames a second of game time: half the frames to draw, so the sanitizer builds keep up.
        std::vector<std::string> args = {SKYREND_GAME_BIN, "--headless", "--seed", "7", "--fixed-dt", "0.0333333",
                                         "--scene", scene, "--frames", std::to_string(frames), "--pack-dir", pack,
                                         "--save-dir", dir.file("save")};
        if (fire) args.insert(args.end(), {"--input-script", dir.file("fire.txt")});
        if (!screenshot.empty()) args.insert(args.end(), {"--screenshot", dir.file(screenshot)});
        args.insert(args.end(), extra.begin(), extra.end());
        std::string err;
        const int code = run_program(args, dir.file("game" + std::to_string(games++)), nullptr, &err);
        EXPECT_EQ(code, 0) << err;
        return code;
    }

    Json pending_queue() { return Json::parse(read_file(dir.file("save/pending_scores.json")), nullptr, false); }
    Json refused_scores() { return Json::parse(read_file(dir.file("save/refused_scores.json")), nullptr, false); }

    Json table() {
        httplib::Client client("127.0.0.1", server_port);
        return json_of(client.Get("/leaderboard.php"));
    }

    TempDir dir;
    int server_port = 0;
    int servers = 0;
    int games = 0;
};

// A service that plays replays: the game's won battle carries its replay, the service plays it
// with the game against the same pack and stores the record; a service whose game.ini is
// another refuses it (422, the reason), and the game keeps the refused record aside.
TEST_F(GameEndToEnd, AServiceCheckingReplaysStoresAWonBattleItPlayedAndRefusesOneFromAnotherGameIni) {
    const int port = free_port();
    const std::string pack = make_pack(port);
    {
        auto server = start_server(port, {"--pack", pack, "--verify-replays", "--game-binary", SKYREND_GAME_BIN});
        play(pack, "Main", 750, "", /*fire=*/true);
        EXPECT_EQ(pending_queue(), Json::array());  // sent and accepted
        const Json data = table();
        ASSERT_EQ(data["levels"].size(), 1u) << data.dump() << read_file(dir.file("access.log"));
        EXPECT_EQ(data["levels"][0]["player_name"], PLAYER);
        server->signal(SIGTERM);
        ASSERT_EQ(server->wait(), 0);
    }
    fs::remove(dir.file("scores.db"));
    // The same battle again, to a service that runs the shipped game.ini.
    auto other = start_server(port, {"--verify-replays", "--game-binary", SKYREND_GAME_BIN});
    play(pack, "Main", 750, "", /*fire=*/true);
    EXPECT_EQ(table()["levels"].size(), 0u);
    const Json refused = refused_scores();
    ASSERT_TRUE(refused.is_array()) << read_file(dir.file("save/refused_scores.json"));
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_NE(refused.dump().find("another game.ini"), std::string::npos) << refused.dump();
    const std::string log = read_file(dir.file("access.log"));
    EXPECT_NE(log.find("POST /submit-score.php 422"), std::string::npos) << log;
}

// The verified best in the map's online table is a WATCH button: the game fetches its replay
// from the service and plays it in the replay watch mode, which stores and queues nothing.
TEST_F(GameEndToEnd, TheMapWatchesAVerifiedOnlineBestFetchedFromTheService) {
    const int port = free_port();
    const std::string pack = make_pack(port);
    auto server = start_server(port, {"--pack", pack, "--verify-replays", "--game-binary", SKYREND_GAME_BIN});
    play(pack, "Main", 750, "battle.png", /*fire=*/true);
    ASSERT_EQ(pending_queue(), Json::array());
    const Json data = table();
    ASSERT_EQ(data["levels"].size(), 1u) << data.dump();
    EXPECT_EQ(data["levels"][0]["verified"], true);
    EXPECT_EQ(data["levels"][0]["has_replay"], true);
    const std::string scores_before = read_file(dir.file("save/scores.cfg"));

    // WATCH sits where the first row's best is: the online panel at x 926, its rows from y 250,
    // the best column 160 px into the row. The table comes within the first frames; the click
    // waits for it (frames run faster than the network answers).
    write_file(dir.file("watch.txt"), "300 click 1189 264\n");
    const std::vector<std::string> args = {SKYREND_GAME_BIN, "--headless", "--seed", "7", "--fixed-dt", "0.0333333",
                                           "--scene", "MapMenu", "--frames", "900", "--pack-dir", pack, "--save-dir",
                                           dir.file("save"), "--input-script", dir.file("watch.txt"), "--screenshot",
                                           dir.file("watching.png")};
    std::string err;
    ASSERT_EQ(run_program(args, dir.file("watch-game"), nullptr, &err), 0) << err;
    play(pack, "MapMenu", 150, "map.png");

    const std::string log = read_file(dir.file("access.log"));
    EXPECT_NE(log.find("GET /replay.php 200"), std::string::npos) << log;
    const Picture watching(dir.file("watching.png")), battle(dir.file("battle.png")), map(dir.file("map.png"));
    ASSERT_TRUE(watching.surface && battle.surface && map.surface) << IMG_GetError();
    // A battle, not the map (its BACK button is gone), with the REPLAY tag a battle of one's own lacks.
    EXPECT_GT(watching.differing_pixels(map, 500, 640, 280, 50), 280 * 50 / 4);
    EXPECT_GT(watching.differing_pixels(battle, 24, 80, 200, 40), 200);
    // Watching stored no score and sent nothing.
    EXPECT_EQ(read_file(dir.file("save/scores.cfg")), scores_before);
    EXPECT_EQ(pending_queue(), Json::array());
    ScoreDatabase db(*parse_database_url("sqlite:" + dir.file("scores.db")));
    EXPECT_EQ(db.submission_count(), 1);
    server->signal(SIGTERM);
    EXPECT_EQ(server->wait(), 0);
}

TEST_F(GameEndToEnd, AWonBattleReachesTheServerAndTheMapShowsItOnline) {
    auto server = start_server(0);
    const std::string pack = make_pack(server_port);
    play(pack, "Main", 750, "victory.png", /*fire=*/true);
    EXPECT_EQ(pending_queue(), Json::array());  // sent and accepted

    const Json data = table();
    ASSERT_EQ(data["levels"].size(), 1u) << data.dump();
    EXPECT_EQ(data["levels"][0]["level_id"], "zelenka_fields");
    EXPECT_EQ(data["levels"][0]["player_name"], PLAYER);
    EXPECT_EQ(data["global_best"]["player_name"], PLAYER);
    ScoreDatabase db(*parse_database_url("sqlite:" + dir.file("scores.db")));
    const auto rows = db.list_submissions({.player_name = PLAYER, .client_id = ""});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(data["levels"][0]["score"], rows[0].score);

    // The map with the server up shows the player in the online panel; with it down, the
    // panel's cells stay empty.
    play(pack, "MapMenu", 150, "map_online.png");
    server->signal(SIGTERM);
    ASSERT_EQ(server->wait(), 0);
    play(pack, "MapMenu", 150, "map_offline.png");
    const Picture online(dir.file("map_online.png")), offline(dir.file("map_offline.png"));
    ASSERT_TRUE(online.surface && offline.surface) << IMG_GetError();
    // The leaderboard panel's summary row (player and total) and its first row's player cell.
    EXPECT_GT(online.differing_pixels(offline, 926 + 12, 96 + 58, 286, 30), 100);
    EXPECT_GT(online.differing_pixels(offline, 926 + 12 + 124, 96 + 154, 100, 28), 100);
    // The local campaign panel is the same either way.
    EXPECT_EQ(online.differing_pixels(offline, 24 + 12, 96 + 58, 286, 30), 0);
    const std::string log = read_file(dir.file("access.log"));
    EXPECT_NE(log.find("POST /submit-score.php 200"), std::string::npos) << log;
    EXPECT_NE(log.find("GET /leaderboard.php 200"), std::string::npos) << log;
}

// The daily challenge: today's battle (UTC, as the service's clock has it too) on the short pack
// with no modifiers, won by holding fire; its record goes with its replay to submit-daily.php,
// the service plays it back and stores it, and the result screen shows the player's rank,
// which an offline run of the same battle leaves out.
TEST_F(GameEndToEnd, ADailyBattleIsVerifiedStoredAndItsRankShownOnlyWhenTheServiceAnswers) {
    const int port = free_port();
    std::string pack = make_pack(port);
    std::string ini = read_file(pack + "/game.ini");
    ini = with_setting(ini, "daily", "locations", "\"1\"");
    ini = with_setting(ini, "daily", "modifiers_per_day", "0");
    write_file(pack + "/game.ini", ini);
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
    const std::string today = [now] {
        const std::time_t t = static_cast<std::time_t>(now);
        std::tm utc{};
        gmtime_r(&t, &utc);
        char buf[16];
        std::strftime(buf, sizeof buf, "%Y-%m-%d", &utc);
        return std::string(buf);
    }();
    const std::vector<std::string> daily = {"--daily", today};
    {
        auto server = start_server(port, {"--pack", pack, "--verify-replays", "--game-binary", SKYREND_GAME_BIN});
        play(pack, "DailyBattle", 750, "daily_online.png", /*fire=*/true, daily);
        EXPECT_EQ(pending_queue(), Json::array());  // sent and accepted
        httplib::Client client("127.0.0.1", server_port);
        const Json board = json_of(client.Get("/daily.php?date=" + today));
        ASSERT_EQ(board["players"], 1) << board.dump() << read_file(dir.file("access.log"))
                                       << read_file(dir.file("save/refused_scores.json"));
        EXPECT_EQ(board["top"][0]["player_name"], PLAYER);
        EXPECT_EQ(table()["levels"].size(), 0u) << "the daily battle is no campaign record";
        server->signal(SIGTERM);
        ASSERT_EQ(server->wait(), 0);
    }
    const std::string log = read_file(dir.file("access.log"));
    EXPECT_NE(log.find("POST /submit-daily.php 200"), std::string::npos) << log;
    EXPECT_NE(log.find("GET /daily.php"), std::string::npos) << log;
    play(pack, "DailyBattle", 750, "daily_offline.png", /*fire=*/true, daily);
    const Picture online(dir.file("daily_online.png")), offline(dir.file("daily_offline.png"));
    ASSERT_TRUE(online.surface && offline.surface) << IMG_GetError();
    // The daily line above the summary: the same battle, the same score, and the rank only online.
    EXPECT_GT(online.differing_pixels(offline, 230, 60, 820, 60), 100);
    // The summary itself is the same either way.
    EXPECT_EQ(online.differing_pixels(offline, 260, 220, 760, 280), 0);
}

TEST_F(GameEndToEnd, AServerRequiringANewerBuildBlocksTheMainMenu) {
    auto current = start_server(0);
    const std::string pack = make_pack(server_port);
    play(pack, "MainMenu", 120, "menu_current.png");
    current->signal(SIGTERM);
    current->wait();

    auto newer = start_server(server_port, {"--min-supported-version", "9.0.0", "--latest-version", "9.0.0",
                                            "--download-url", "https://korvania-skyrend.example/#downloads"});
    // Frames run faster than the network answers on a busy machine: give the answer time to come.
    play(pack, "MainMenu", 360, "menu_blocked.png");
    const Picture normal(dir.file("menu_current.png")), blocked(dir.file("menu_blocked.png"));
    ASSERT_TRUE(normal.surface && blocked.surface) << IMG_GetError();
    // The blocking overlay dims the whole screen (ink at 0.62) around its centred panel.
    EXPECT_LT(blocked.mean_brightness(330, 55, 620, 80), normal.mean_brightness(330, 55, 620, 80) * 0.6);  // the title
    EXPECT_GT(blocked.differing_pixels(normal, 354, 223, 572, 274), 572 * 274 / 4);  // the panel
    const std::string log = read_file(dir.file("access.log"));
    EXPECT_NE(log.find("GET /version.php 200"), std::string::npos) << log;
}

TEST_F(GameEndToEnd, ARecordQueuedWhileTheServerWasDownIsSentWhenItReturns) {
    const int port = free_port();
    const std::string pack = make_pack(port);
    play(pack, "Main", 750, "", /*fire=*/true);
    const Json queued = pending_queue();
    ASSERT_EQ(queued.size(), 1u) << queued.dump();
    const std::string submission_id = queued[0]["submission_id"];

    auto back = start_server(port);
    ASSERT_EQ(server_port, port);
    play(pack, "MapMenu", 600);  // the map flushes the queue (frames run faster than the network answers)
    EXPECT_EQ(pending_queue(), Json::array());
    ScoreDatabase db(*parse_database_url("sqlite:" + dir.file("scores.db")));
    const auto rows = db.list_submissions({.player_name = PLAYER, .client_id = ""});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].submission_id, submission_id);
}

TEST_F(GameEndToEnd, ARefusedRecordIsSetAsideAndTheRecordsBehindItAreSent) {
    const int port = free_port();
    const std::string pack = make_pack(port);
    // Three battles won offline; the middle one's name is longer than the service takes.
    const Json good_first = valid_record("1767000000-42-zelenka_fields-1767000100-1", 1200, 1, PLAYER);
    const Json refused = valid_record("1767000000-42-brodno_crossing-1767000200-2", 900, 2, std::string(97, 'N'));
    const Json good_last = valid_record("1767000000-42-vrana_forest-1767000300-3", 1500, 3, PLAYER);
    const Json queue = Json::array({good_first, refused, good_last});
    write_file(dir.file("save/pending_scores.json"), queue.dump());

    // The connection fails, then the service answers 503 (its database lost its table): every
    // record stays queued as it was, and nothing is set aside.
    play(pack, "MapMenu", 150);
    EXPECT_EQ(pending_queue(), queue);
    auto server = start_server(port);
    ASSERT_EQ(server_port, port);
    const auto db_url = *parse_database_url("sqlite:" + dir.file("scores.db"));
    open_sql_connection(db_url)->execute("ALTER TABLE submissions RENAME TO submissions_away");
    play(pack, "MapMenu", 600);
    EXPECT_EQ(pending_queue(), queue);
    EXPECT_FALSE(fs::exists(dir.file("save/refused_scores.json")));
    EXPECT_NE(read_file(dir.file("access.log")).find("POST /submit-score.php 503"), std::string::npos);

    // The database back: one flush sends the first, sets the refused one aside and sends the last.
    open_sql_connection(db_url)->execute("ALTER TABLE submissions_away RENAME TO submissions");
    play(pack, "MapMenu", 600);
    EXPECT_EQ(pending_queue(), Json::array());
    ScoreDatabase db(db_url);
    std::vector<std::string> stored;
    for (const auto& row : db.list_submissions({.player_name = PLAYER, .client_id = ""})) stored.push_back(row.submission_id);
    std::vector<std::string> sent = {good_first["submission_id"], good_last["submission_id"]};
    std::sort(stored.begin(), stored.end());
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(stored, sent);
    EXPECT_TRUE(db.list_submissions({.player_name = refused["player_name"], .client_id = ""}).empty());

    const Json aside = refused_scores();
    ASSERT_TRUE(aside.is_array() && aside.size() == 1u) << aside.dump();
    EXPECT_EQ(aside[0]["record"], refused) << "kept exactly as it was queued";
    const std::string reason = aside[0].value("reason", "");
    EXPECT_TRUE(reason.starts_with("HTTP 400: player_name")) << reason;
    EXPECT_NE(read_file(dir.file("access.log")).find("POST /submit-score.php 400"), std::string::npos);
}

}  // namespace
}  // namespace skyrend::server::testing
