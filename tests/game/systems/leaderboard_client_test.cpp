/*
 * Tests LeaderboardClient end to end against a real HTTP server on the loopback address, from
 * queueing a score to the files left in the save folder. A test writes the settings with
 * configure(), adds a client to the scene with make_client(), and steps the scene tree until the
 * expected signals have been recorded in an Events. The fake service answers on its own threads
 * and notes what it received, so each result can be checked from three sides: the signals, the
 * requests and the files. Answers reach the client only while frames are stepped, which is why
 * waiting is done with step_until() and not with a plain sleep.
 */
#include "game/systems/leaderboard_client.h"

// Contents: a fake leaderboard service on 127.0.0.1 · the fixture · submitting and the queue ·
// answers the client refuses · records the service refuses for good · fetching · identity and
// settings.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/files/file_io.h"
#include "engine/files/json_file.h"
#include "engine/files/save_queue.h"
#include "engine/net/http_request.h"
#include "game/systems/campaign_state.h"
#include "game/systems/game_config.h"
#include "game/systems/score_store.h"
#include "tests/engine/net/loopback_server.h"
#include "tests/game/systems/store_fixture.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using skyrend::CampaignState;
using skyrend::LeaderboardClient;
using skyrend::LeaderboardJob;

constexpr double FRAME = 1.0 / 60.0;
// One test searches the log lines for this text to show that the key is not written there, so it
// must be a string that no ordinary message contains.
constexpr const char* API_KEY = "k3y-for-tests-only";

/// True when `text` has the shape of `pattern`, where each '9' stands for any digit.
bool has_shape(std::string_view text, std::string_view pattern) {
    // Equal lengths are what allow the loop to index `pattern` with positions taken from `text`.
    if (text.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        // A '9' accepts any digit and every other pattern character must match itself, so
        // "2026-12-30 10:00:00" fits "9999-99-99 99:99:99" while a "T" in place of the space does
        // not. Only the shape is tested: month 99 would pass.
        if (pattern[i] == '9' ? !digit : text[i] != pattern[i]) return false;
    }
    return true;
}

/// Digits, "-", digits: the shape of a made client id and of a submission id's tail.
bool is_number_pair(std::string_view text) {
    const auto is_digits = [](std::string_view part) {
        // all_of() is true for an empty range, so without the empty() test "-5" and "5-" would
        // pass as number pairs.
        return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // The split is at the first dash. A further dash lands in the second part and fails the digit
    // test, so "1-2-3" is refused.
    const auto dash = text.find('-');
    return dash != std::string_view::npos && is_digits(text.substr(0, dash)) && is_digits(text.substr(dash + 1));
}

// ---------------------------------------------------------------------------------------------
// A fake leaderboard service on 127.0.0.1
// ---------------------------------------------------------------------------------------------

/// How the service answers one request; `hold` keeps the answer back until `release()`.
struct Answer {
    int status = 200;
    // Together with status 200 this is what the client takes as an acceptance, so a plain Answer{}
    // means "accepted" throughout the tests.
    std::string body = R"({"ok":true})";
    bool hold = false;
};

/// What the service saw of one submission.
struct Received {
    // The parsed body, or JSON null when the body could not be parsed.
    json record;
    std::string content_type;
    std::string api_key;
};

// Handlers run on the server's threads while the test thread sets answers and reads results. Lists
// and answers are therefore guarded by mutex_, the counters are atomic, and the getters hand out
// copies that stay valid while more requests come in. Members are destroyed in reverse order, so
// server_ goes before the state its handlers use.
class FakeService {
public:
    // The handlers capture `this` and may be called as soon as server_ is up, so the other members
    // must already be constructed by then.
    FakeService()
        : server_([this](httplib::Server& routes) { _routes(routes); }, &gate_) {}

    /// The base address, with or without the trailing "/".
    std::string base_url(bool trailing_slash = false) const { return server_.url(trailing_slash ? "/" : ""); }

    /// Answers for the submissions to come, in order; after the last, the default (accepted).
    void answer_submissions(std::vector<Answer> answers) {
        std::lock_guard lock(mutex_);
        submit_answers_ = std::move(answers);
        submit_answer_index_ = 0;
    }
    // Unlike the submission answers this one is not used up: it is given to each fetch until it is
    // replaced.
    void answer_fetches(Answer answer) {
        std::lock_guard lock(mutex_);
        fetch_answer_ = std::move(answer);
    }
    void answer_replays(Answer answer) {
        std::lock_guard lock(mutex_);
        replay_answer_ = std::move(answer);
    }
    /// The query of each replay.php request so far.
    std::vector<std::string> replay_queries() const {
        std::lock_guard lock(mutex_);
        return replay_queries_;
    }
    /// Lets every held answer go.
    void release() { gate_.open(); }

    std::vector<Received> submissions() const {
        std::lock_guard lock(mutex_);
        return submissions_;
    }
    std::vector<std::string> submitted_ids() const {
        std::vector<std::string> ids;
        // A record without an id shows up as "?" and so fails a comparison instead of shortening
        // the list. value() needs a JSON object, so this is for tests whose bodies parsed as one.
        for (const auto& s : submissions()) ids.push_back(s.record.value("submission_id", "?"));
        return ids;
    }
    /// The daily challenge's records, as submit-daily.php saw them.
    std::vector<json> daily_submissions() const {
        std::lock_guard lock(mutex_);
        return daily_submissions_;
    }
    /// The requests in the order they came: "score" or "daily".
    std::vector<std::string> submission_kinds() const {
        std::lock_guard lock(mutex_);
        return kinds_;
    }
    int fetches() const { return fetches_.load(); }
    bool fetch_sent_a_key() const { return fetch_sent_a_key_.load(); }
    int most_submissions_at_once() const { return most_at_once_.load(); }

private:
    void _routes(httplib::Server& routes) {
        // One request per connection, so stopping never waits for an idle kept-alive one.
        routes.set_keep_alive_max_count(1);
        routes.Post("/submit-score.php", [this](const httplib::Request& request, httplib::Response& response) {
            const int now = ++in_flight_;
            // Raises the recorded maximum to `now` without a lock. When another thread changes the
            // value in between, the exchange fails and loads the new value into `seen`; the loop
            // then tries again, or ends because `now` is no longer larger.
            for (int seen = most_at_once_.load(); now > seen && !most_at_once_.compare_exchange_weak(seen, now);) {}
            Answer answer;
            {
                // Held only while recording and choosing the answer. A held answer then waits at
                // the gate without the mutex, so the test thread can still call submissions() in
                // the meantime and see that the request has arrived.
                std::lock_guard lock(mutex_);
                auto record = engine::parse_json(request.body);
                submissions_.push_back({record ? *record : json(), request.get_header_value("Content-Type"),
                                        request.get_header_value("X-API-Key")});
                kinds_.push_back("score");
                // Past the end of the list `answer` keeps its default, which accepts. A test
                // therefore lists answers only up to the last one that matters to it.
                if (submit_answer_index_ < submit_answers_.size()) answer = submit_answers_[submit_answer_index_++];
            }
            _answer(answer, response);
            // Lowered after the answer is made, so a request held at the gate counts as in flight
            // for as long as it waits.
            --in_flight_;
        });
        routes.Get("/replay.php", [this](const httplib::Request& request, httplib::Response& response) {
            Answer answer;
            {
                std::lock_guard lock(mutex_);
                replay_queries_.push_back(request.get_param_value("submission_id"));
                answer = replay_answer_;
            }
            _answer(answer, response);
        });
        // Keeps its records apart from the campaign's but notes its kind in the same list, which
        // is how a test can check the order across both endpoints. These requests do not enter the
        // in-flight count.
        routes.Post("/submit-daily.php", [this](const httplib::Request& request, httplib::Response& response) {
            {
                std::lock_guard lock(mutex_);
                auto record = engine::parse_json(request.body);
                daily_submissions_.push_back(record ? *record : json());
                kinds_.push_back("daily");
            }
            _answer(Answer{}, response);
        });
        routes.Get("/leaderboard.php", [this](const httplib::Request& request, httplib::Response& response) {
            ++fetches_;
            // Set once and not cleared: a single fetch carrying the key, at any point of the test,
            // is enough to show up.
            if (request.has_header("X-API-Key")) fetch_sent_a_key_ = true;
            Answer answer;
            {
                std::lock_guard lock(mutex_);
                answer = fetch_answer_;
            }
            _answer(answer, response);
        });
    }
    void _answer(const Answer& answer, httplib::Response& response) {
        // The time limit keeps a held handler from blocking its thread for good when a test ends
        // early and release() is not reached. Request timeouts used with held answers are far
        // shorter, 0.2 or 0.3 seconds, so the client gives up first.
        if (answer.hold) gate_.wait(10s);
        response.status = answer.status;
        response.set_content(answer.body, "application/json");
    }

    mutable std::mutex mutex_;
    std::vector<Answer> submit_answers_;
    std::size_t submit_answer_index_ = 0;
    Answer fetch_answer_{.body = R"({"ok":true,"levels":[]})"};
    // By default no replay is kept, so a test that wants one has to call answer_replays() first.
    Answer replay_answer_{.status = 404, .body = R"({"ok":false,"error":"submission_id: no replay is kept"})"};
    std::vector<std::string> replay_queries_;
    std::vector<Received> submissions_;
    std::vector<json> daily_submissions_;
    std::vector<std::string> kinds_;
    std::atomic<int> fetches_{0};
    std::atomic<bool> fetch_sent_a_key_{false};
    std::atomic<int> in_flight_{0};
    std::atomic<int> most_at_once_{0};
    engine::test::Gate gate_;
    engine::test::LoopbackServer server_;  // last: its handlers use everything above
};

// ---------------------------------------------------------------------------------------------
// The fixture: a temporary pack and save folder, a scene tree stepped frame by frame
// ---------------------------------------------------------------------------------------------

/// Every event one client emitted, in order.
struct Events {
    std::vector<std::string> order;
    json data;
    int count(const std::string& name) const { return static_cast<int>(std::count(order.begin(), order.end(), name)); }
};

// Combines the save folder and game.ini of the store fixture with a scene tree that moves only
// when a test steps it. Nothing advances between two steps on the client's side, so a check made
// before the first step sees what a call did at once.
class LeaderboardTest : public skyrend_test::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        scene_ = &tree_.set_current_scene(std::make_unique<engine::Node>("Scene"));
    }

    /// game.ini with the service switched on or off, the given base address and key.
    void configure(bool enabled, const std::string& base_url, const std::string& api_key = API_KEY) {
        // The spaces around location 2's id are there to be trimmed: records for that location are
        // expected to carry "harbour". The version numbers given here come back in the records,
        // and the data version also when a new campaign starts.
        write_game_ini("[leaderboard]\n"
                       "enabled = " + std::string(enabled ? "true" : "false") + "\n"
                       "api_base_url = \"" + base_url + "\"\n"
                       "api_key = \"" + api_key + "\"\n"
                       "[game]\n"
                       "game_version = \"1.4.2\"\n"
                       "campaign_data_version = 3\n"
                       "[campaign]\n"
                       "location_count = 4\n"
                       "[location_2]\n"
                       "id = \" harbour \"\n"
                       "name = \"Harbour Gate\"\n");
    }

    /// A client in the scene, with every event recorded into `events`.
    LeaderboardClient& make_client(Events& events) {
        auto& client = scene_->create_child<LeaderboardClient>();
        client.leaderboard_loaded.connect(*scene_, [&events](const json& data) {
            events.order.push_back("loaded");
            events.data = data;
        });
        client.leaderboard_failed.connect(*scene_, [&events] { events.order.push_back("failed"); });
        client.score_submitted.connect(*scene_, [&events] { events.order.push_back("submitted"); });
        client.score_refused.connect(*scene_, [&events] { events.order.push_back("refused"); });
        client.score_submit_failed.connect(*scene_, [&events] { events.order.push_back("submit_failed"); });
        client.pending_queue_flushed.connect(*scene_, [&events] { events.order.push_back("flushed"); });
        return client;
    }

    /// Runs frames (a millisecond of real time apart) until `done` holds or `limit` passes.
    template <class Done>
    bool step_until(Done done, std::chrono::milliseconds limit = 5s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        // The condition is looked at before the deadline, so one met by the last step still
        // counts, and one that already holds returns true without stepping a frame.
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            tree_.step(FRAME);
            // Real time has to pass as well as frames, because the service answers on other
            // threads. The limit is measured in real time too and does not depend on how many
            // frames were run.
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    // Serves two purposes: letting a queue_free() take effect, and giving an unwanted extra
    // request or signal the time to appear before a test checks that there was none.
    void step_frames(int frames) {
        for (int i = 0; i < frames; ++i) {
            tree_.step(FRAME);
            std::this_thread::sleep_for(1ms);
        }
    }

    /// The queue file as JSON; null when it is missing or unreadable.
    json queue_file() const {
        auto parsed = engine::parse_json(read_save("pending_scores.json"));
        return parsed ? *parsed : json();
    }
    std::vector<std::string> queued_ids() const {
        std::vector<std::string> ids;
        // Looping over JSON null runs zero times, so a missing queue file gives an empty list of
        // ids.
        for (const auto& record : queue_file()) ids.push_back(record.value("submission_id", "?"));
        return ids;
    }
    /// The refused-scores file as JSON; null when it is missing or unreadable.
    json refused_file() const {
        auto parsed = engine::parse_json(read_save("refused_scores.json"));
        return parsed ? *parsed : json();
    }

    /// Queues `count` scores at location 1 while the service cannot be reached, each by its own
    /// client, as three battles won offline would. Returns their ids, oldest first.
    std::vector<std::string> queue_offline(int count) {
        configure(true, "http://127.0.0.1:1");  // nothing listens there
        for (int i = 0; i < count; ++i) {
            Events events;
            auto& client = make_client(events);
            // Scores are 100, 101, 102 and so on. Each new client finds the earlier records
            // waiting, tries to send the oldest and fails, which is why one "submit_failed" is
            // expected per client however long the queue already is.
            client.queue_location_score(1, 100 + i, 100 + i);
            EXPECT_TRUE(step_until([&] { return !events.order.empty(); }));
            EXPECT_EQ(events.order, std::vector<std::string>{"submit_failed"});
            client.queue_free();
            step_frames(1);
        }
        auto ids = queued_ids();
        EXPECT_EQ(ids.size(), static_cast<std::size_t>(count));
        return ids;
    }

    engine::SceneTree tree_;
    engine::Node* scene_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Submitting and the queue
// ---------------------------------------------------------------------------------------------

// The tutorial: the battle queues its score; the service accepts it and the queue empties.
TEST_F(LeaderboardTest, HelloQueuedScoreIsSentWithEveryFieldAndLeavesTheQueue) {
    FakeService service;
    configure(true, service.base_url(true));
    CampaignState::new_game("Ada");
    const json stats = {{"level_id", "harbour"}, {"shots_fired", 18}, {"score_breakdown", {{"drone", {{"count", 2}}}}}};

    Events events;
    auto& client = make_client(events);
    client.free_when_done(LeaderboardJob::submit);
    // The weak reference shows when the client has freed itself. The plain reference `client` must
    // not be used after that point.
    const auto alive = client.weak_ref<LeaderboardClient>();
    client.queue_location_score(2, 775, 1200, stats);
    // No frame has been stepped yet, so the record can only have been written by the queueing call
    // itself. A crash right after a battle would then not lose the score.
    ASSERT_EQ(queue_file().size(), 1u) << "saved before anything is sent";

    ASSERT_TRUE(step_until([&] { return alive.expired(); }));
    // Acceptance is reported before the empty queue, and both arrive although the client is to
    // free itself once its submission is done.
    EXPECT_EQ(events.order, (std::vector<std::string>{"submitted", "flushed"}));
    EXPECT_EQ(queue_file(), json::array());

    const auto sent = service.submissions();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].content_type, "application/json");
    EXPECT_EQ(sent[0].api_key, API_KEY);
    const json& record = sent[0].record;
    const std::string client_id = LeaderboardClient::get_client_id();
    const std::string submission_id = record.value("submission_id", "");
    // A submission id is the client id, the trimmed location id and a number pair joined by
    // dashes. The client id has a dash of its own, so the known prefix is cut off before the tail
    // is tested.
    const std::string prefix = client_id + "-harbour-";
    EXPECT_TRUE(submission_id.starts_with(prefix) && is_number_pair(submission_id.substr(prefix.size())))
        << submission_id;
    EXPECT_EQ(record["player_name"], "Ada");
    EXPECT_EQ(record["level_id"], "harbour");
    EXPECT_EQ(record["level_number"], 2);
    EXPECT_EQ(record["level_name"], "Harbour Gate");
    EXPECT_EQ(record["score"], 775);
    EXPECT_EQ(record["campaign_total"], 1200);
    EXPECT_EQ(record["game_version"], "1.4.2");
    EXPECT_EQ(record["campaign_data_version"], 3);
    EXPECT_EQ(record["client_id"], client_id);
    EXPECT_EQ(record["device_platform"], LeaderboardClient::get_device_platform());
    EXPECT_EQ(record["stats"], stats);
    EXPECT_TRUE(has_shape(record.value("created_at", ""), "9999-99-99 99:99:99")) << record["created_at"];
    // The submission id and the twelve fields checked above make thirteen. A field added to the
    // record has to be added here too.
    EXPECT_EQ(record.size(), 13u) << record.dump();

    // The key belongs in the request header alone; the log may be shared by players, so no line of
    // it may contain the key.
    for (const auto& line : log.lines()) EXPECT_EQ(line.text.find(API_KEY), std::string::npos) << line.text;
}

TEST_F(LeaderboardTest, OfflineRecordsAreSentOldestFirstOneAtATimeAndAFailureKeepsTheRest) {
    FakeService service;
    const auto ids = queue_offline(3);
    configure(true, service.base_url());

    // All accepted: the file shrinks after each acceptance.
    {
        Events events;
        auto& client = make_client(events);
        std::vector<std::size_t> sizes;
        // Reads the file at the very moment each acceptance is signalled. Sizes 2, 1, 0 mean the
        // accepted record has left the disk before listeners hear of it, so leaving the game there
        // cannot send it again.
        client.score_submitted.connect(*scene_, [&] { sizes.push_back(queue_file().size()); });
        client.flush_pending_scores();
        ASSERT_TRUE(step_until([&] { return events.count("flushed") > 0; }));
        EXPECT_EQ(events.order, (std::vector<std::string>{"submitted", "submitted", "submitted", "flushed"}));
        EXPECT_EQ(sizes, (std::vector<std::size_t>{2, 1, 0}));
        EXPECT_EQ(service.submitted_ids(), ids);
        EXPECT_EQ(service.most_submissions_at_once(), 1);
        client.queue_free();
    }

    // The second refused: the second and the third stay, and nothing more is sent.
    service.answer_submissions({Answer{}, Answer{.status = 200, .body = R"({"ok":false})"}});
    const auto again = queue_offline(3);
    configure(true, service.base_url());
    Events events;
    auto& client = make_client(events);
    client.flush_pending_scores();
    ASSERT_TRUE(step_until([&] { return events.count("submit_failed") > 0; }));
    // Extra frames would let a wrongly started third request reach the service. The total then
    // shows there was none: three requests from the first part and two from this one make five.
    step_frames(10);
    EXPECT_EQ(events.order, (std::vector<std::string>{"submitted", "submit_failed"}));
    EXPECT_EQ(queued_ids(), (std::vector<std::string>{again[1], again[2]}));
    EXPECT_EQ(service.submitted_ids().size(), 5u);
    EXPECT_FALSE(client.is_flush_in_progress());
}

TEST_F(LeaderboardTest, ALostAnswerLeavesTheRecordQueuedAndItIsResentWithTheSameId) {
    FakeService service;
    configure(true, service.base_url());
    // The service stores the score but its answer never arrives in time.
    service.answer_submissions({Answer{.hold = true}});
    {
        Events events;
        auto& client = make_client(events);
        // Much shorter than the gate's own limit of ten seconds, so it is the client that gives up
        // while the service has already recorded the score.
        client.set_request_timeout(0.3);
        client.queue_location_score(1, 50, 50);
        ASSERT_TRUE(step_until([&] { return !events.order.empty(); }));
        EXPECT_EQ(events.order, std::vector<std::string>{"submit_failed"});
        client.queue_free();
    }
    const auto ids = queued_ids();
    ASSERT_EQ(ids.size(), 1u);
    // The service has the record and the client still queues it under the same id. That shared id
    // is what lets a service recognise the second sending as a repeat.
    ASSERT_EQ(service.submitted_ids(), ids);

    // The next flush (the next visit to the map) sends the same record again.
    Events events;
    auto& client = make_client(events);
    // The list of answers is used up, so this request gets the default acceptance while the first
    // handler is still waiting at the gate.
    client.flush_pending_scores();
    ASSERT_TRUE(step_until([&] { return events.count("flushed") > 0; }));
    EXPECT_EQ(service.submitted_ids(), (std::vector<std::string>{ids[0], ids[0]}));
    EXPECT_EQ(service.submissions()[0].record, service.submissions()[1].record) << "sent exactly as stored";
    EXPECT_EQ(queue_file(), json::array());
    // Lets the first handler finish, so the service does not have to wait out the gate's time
    // limit when it is stopped.
    service.release();
}

TEST_F(LeaderboardTest, ADisabledServiceKeepsTheQueueAndAnEmptyQueueIsAlwaysFlushed) {
    FakeService service;
    struct Case {
        const char* why;
        bool enabled;
        std::string key;
    };
    // Four settings that have to act alike: a switch set to false, and three keys that cannot be
    // used even though the switch is on. The spaces around the last one show that a key is trimmed
    // before it is judged.
    const Case disabled[] = {
        {"switched off", false, API_KEY},
        {"no key", true, ""},
        {"a blank key", true, "   "},
        {"the placeholder key", true, " PUT_YOUR_SERVER_KEY_HERE_NOW "},
    };
    for (const Case& c : disabled) {
        SCOPED_TRACE(c.why);
        // Every case starts with an existing but empty queue, as the score queued in the case
        // before is still on disk.
        write_save("pending_scores.json", "[]");
        configure(c.enabled, service.base_url(), c.key);
        EXPECT_FALSE(LeaderboardClient::_is_enabled());

        Events events;
        auto& client = make_client(events);
        client.flush_pending_scores();
        EXPECT_EQ(events.order, std::vector<std::string>{"flushed"}) << "an empty queue is flushed at once";

        client.queue_location_score(3, 10, 10);
        // The signal comes without a single frame being stepped, because no request is started.
        // The record is saved all the same and waits for the service to be switched on.
        EXPECT_EQ(events.order, (std::vector<std::string>{"flushed", "submit_failed"}));
        client.flush_pending_scores();
        EXPECT_EQ(events.count("submit_failed"), 2);
        client.fetch_leaderboard();
        EXPECT_EQ(events.order.back(), "failed");
        step_frames(5);
        EXPECT_EQ(queue_file().size(), 1u);
        EXPECT_EQ(client.pending_scores().size(), 1u);
        client.queue_free();
        step_frames(1);
    }
    // One service is used for the four cases, so these totals cover every one of them.
    EXPECT_TRUE(service.submissions().empty());
    EXPECT_EQ(service.fetches(), 0);
}

TEST_F(LeaderboardTest, ADailyBestJoinsTheSameQueueGoesToItsOwnRequestAndABetterOneReplacesOneNotSent) {
    FakeService service;
    configure(false, service.base_url());  // offline for now: the records wait
    Events events;
    auto& client = make_client(events);
    client.queue_daily_score("2027-01-04", 2, 100, false, "");
    // Same day as the record before it, so it takes that record's place at the front instead of
    // joining the end: four calls leave three records, the first with score 300. The true argument
    // becomes the outcome "won" and the bytes become the replay.
    client.queue_daily_score("2027-01-04", 2, 300, true, "SKYRPLY-bytes");
    client.queue_location_score(1, 50, 50);
    client.queue_daily_score("2027-01-05", 2, 20, false, "");
    ASSERT_EQ(queue_file().size(), 3u) << "one record per day waits, beside the campaign's";
    EXPECT_EQ(queue_file()[0].value("score", 0), 300);

    configure(true, service.base_url());
    client.flush_pending_scores();
    ASSERT_TRUE(step_until([&] { return queue_file() == json::array(); }));
    // The two kinds go to different endpoints but through one chain, so the campaign score queued
    // between the two days is also sent between them.
    EXPECT_EQ(service.submission_kinds(), (std::vector<std::string>{"daily", "score", "daily"})) << "oldest first";
    const auto daily = service.daily_submissions();
    ASSERT_EQ(daily.size(), 2u);
    EXPECT_EQ(daily[0].value("daily_date", ""), "2027-01-04");
    EXPECT_EQ(daily[0].value("outcome", ""), "won");
    EXPECT_EQ(daily[0].value("level_number", 0), 2);
    EXPECT_EQ(daily[0].value("level_id", ""), "harbour");
    EXPECT_EQ(daily[0].value("campaign_total", 0), 300) << "never below the score: the service checks it";
    // The replay's 13 bytes travel as base64, which makes 20 characters: four full groups and a
    // last one padded with "==". A record queued with an empty replay has no such field at all, as
    // the second day's shows.
    EXPECT_EQ(daily[0].value("replay", ""), "U0tZUlBMWS1ieXRlcw==");
    EXPECT_EQ(daily[1].value("outcome", ""), "lost");
    EXPECT_FALSE(daily[1].contains("replay"));
    EXPECT_EQ(service.submitted_ids().size(), 1u);
}

TEST_F(LeaderboardTest, ScoresQueuedWhileOneIsInFlightJoinTheRunningChain) {
    FakeService service;
    configure(true, service.base_url());
    Events events;
    auto& client = make_client(events);
    client.queue_location_score(1, 10, 10);
    client.queue_location_score(2, 20, 20);
    client.flush_pending_scores();
    // The first call has started a request. The second score and the explicit flush find it
    // running and start none of their own, so there is no second chain and no failure signal.
    EXPECT_TRUE(events.order.empty()) << "nothing to say until the first answer";
    ASSERT_TRUE(step_until([&] { return events.count("flushed") > 0; }));
    EXPECT_EQ(events.order, (std::vector<std::string>{"submitted", "submitted", "flushed"}));
    const auto sent = service.submissions();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].record["score"], 10);
    EXPECT_EQ(sent[1].record["score"], 20);
}

TEST_F(LeaderboardTest, AListenerThatFreesTheClientOnTheFirstAcceptanceStopsTheChain) {
    FakeService service;
    const auto ids = queue_offline(2);
    configure(true, service.base_url());

    // The battle's client: its own score is the newest, so it sends the oldest waiting one.
    Events events;
    auto& client = make_client(events);
    // Here the client ends itself on the first acceptance even though that record was not its own.
    // In the tutorial test the same setting also gave "flushed", because there the queue was empty
    // by then.
    client.free_when_done(LeaderboardJob::submit);
    const auto alive = client.weak_ref<LeaderboardClient>();
    client.queue_location_score(1, 900, 900);
    ASSERT_TRUE(step_until([&] { return alive.expired(); }));
    step_frames(10);
    EXPECT_EQ(events.order, std::vector<std::string>{"submitted"});
    EXPECT_EQ(service.submitted_ids(), std::vector<std::string>{ids[0]});
    const auto left = queued_ids();
    // What stays is the second old record and the battle's own 900, in that order. They go out
    // with the next client that flushes.
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0], ids[1]);
}

TEST_F(LeaderboardTest, LeavingTheScreenDropsTheRequestAndTheRecordStaysOnDisk) {
    FakeService service;
    configure(true, service.base_url());
    service.answer_submissions({Answer{.hold = true}});
    Events events;
    auto& client = make_client(events);
    client.queue_location_score(1, 70, 70);
    // Waits until the request has really arrived. Leaving earlier could cancel it before it was
    // sent, and the test would then show nothing about a late answer.
    ASSERT_TRUE(step_until([&] { return service.submissions().size() == 1; }));
    // Frees the client along with its parent, so scene_ must not be used after the next step.
    scene_->queue_free();  // the screen is left
    step_frames(2);
    service.release();
    step_frames(10);
    // Neither success nor failure is signalled for a request whose client is gone. The record was
    // saved before sending, so the next screen's client can send it.
    EXPECT_TRUE(events.order.empty());
    EXPECT_EQ(queue_file().size(), 1u);
}

TEST_F(LeaderboardTest, QueueFileOddities) {
    configure(false, "");
    // Not an array, not JSON, or missing: an empty queue, overwritten at the next change.
    for (const char* text : {"{\"submission_id\":\"a\"}", "[{\"submission_id\":", "\xff\xfe", ""}) {
        SCOPED_TRACE(text);
        write_save("pending_scores.json", text);
        Events events;
        auto& client = make_client(events);
        EXPECT_TRUE(client.pending_scores().empty());
        client.queue_location_score(1, 5, 5);
        // One record means the unusable text was replaced; had the new score been appended to it,
        // the file would not parse and the size would be 0.
        EXPECT_EQ(queue_file().size(), 1u);
        client.queue_free();
        step_frames(1);
    }

    // Elements that cannot be sent are dropped; the records keep their order and content.
    write_save("pending_scores.json",
               R"([{"submission_id":"first","score":1}, 7, "text", {"score":2}, {"submission_id":""},)"
               R"( {"submission_id":"second","score":3}])");
    Events events;
    auto& client = make_client(events);
    // Of six elements two remain. A number, a text, an object without an id and one with an empty
    // id are dropped, since a record cannot be followed through the queue without an id.
    ASSERT_EQ(client.pending_scores().size(), 2u);
    EXPECT_EQ(client.pending_scores()[0], (json{{"submission_id", "first"}, {"score", 1}}));
    client.queue_location_score(1, 5, 5);
    EXPECT_EQ(queued_ids().size(), 3u);
    EXPECT_EQ(queued_ids()[1], "second");
}

TEST_F(LeaderboardTest, ADamagedQueueFileKeepsEveryRecordThatCanBeRead) {
    configure(false, "");
    struct Case {
        const char* why;
        std::string text;
        std::vector<std::string> kept;
    };
    // Damage costs no more than the record it touches. A bad byte inside a text costs nothing, a
    // broken or cut record is lost alone, and a stray character after a record loses that record
    // but not the next.
    const Case cases[] = {
        {"an invalid UTF-8 byte in one record",
         "[{\"submission_id\":\"a\",\"player_name\":\"Z\xff\"},{\"submission_id\":\"b\"}]", {"a", "b"}},
        {"one record broken", R"([{"submission_id":"a"},{"submission_id":"b",score:},{"submission_id":"c"}])", {"a", "c"}},
        {"cut off in the middle of a record", R"([{"submission_id":"a"},{"submission_id":"b"},{"submissi)", {"a", "b"}},
        {"a stray byte between records", "[{\"submission_id\":\"a\"} x,{\"submission_id\":\"b\"}]", {"b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        write_save("pending_scores.json", c.text);
        // A capture of its own for each case, so that the message about the damage can be counted
        // as exactly one per file.
        engine::LogCapture capture;
        Events events;
        auto& client = make_client(events);
        std::vector<std::string> ids;
        for (const json& record : client.pending_scores()) ids.push_back(record["submission_id"]);
        EXPECT_EQ(ids, c.kept);
        EXPECT_EQ(capture.count_containing("damaged"), 1u);
        // The next save writes a file that reads back whole, the new record after the old ones.
        client.queue_location_score(1, 5, 5);
        const auto written = engine::parse_json(read_save("pending_scores.json"));
        ASSERT_TRUE(written && written->is_array());
        // The rescued records plus the new one. The ordinary parser reading the file shows that
        // the damage is not carried over into the next save.
        EXPECT_EQ(written->size(), c.kept.size() + 1);
        client.queue_free();
        step_frames(1);
    }
    write_save("pending_scores.json", "[{\"submission_id\":\"a\",\"player_name\":\"Z\xff\"}]");
    Events events;
    auto& client = make_client(events);
    ASSERT_EQ(client.pending_scores().size(), 1u);
    // The three bytes EF BF BD are U+FFFD, the Unicode replacement character, standing where the
    // single invalid byte FF was.
    EXPECT_EQ(client.pending_scores()[0]["player_name"], "Z\xEF\xBF\xBD");  // replaced, not dropped
}

TEST_F(LeaderboardTest, AClientOutsideTheTreeAddsToTheQueueFileAndSendsNothing) {
    FakeService service;
    const auto ids = queue_offline(1);
    configure(true, service.base_url());
    // Not added to the scene tree, so it gets no frames in which a request could run. Queueing
    // must still read the waiting record first, or saving would overwrite it.
    LeaderboardClient detached;
    Events events;
    detached.score_submit_failed.connect(*scene_, [&events] { events.order.push_back("submit_failed"); });
    detached.queue_location_score(1, 5, 5);
    EXPECT_EQ(events.order, std::vector<std::string>{"submit_failed"});
    const auto queued = queued_ids();
    ASSERT_EQ(queued.size(), 2u) << "the records already waiting are kept";
    EXPECT_EQ(queued[0], ids[0]);
    EXPECT_TRUE(service.submissions().empty());
}

TEST_F(LeaderboardTest, AnUnwritableQueueFileWarnsAndTheQueueLivesOnInMemory) {
    FakeService service;
    configure(true, service.base_url());
    // A folder of the same name stands where the file should go, so replacing the file fails while
    // the rest of the save folder works normally.
    std::filesystem::create_directory(save_dir() / "pending_scores.json");  // cannot be replaced
    Events events;
    auto& client = make_client(events);
    client.queue_location_score(1, 40, 40);
    engine::wait_for_saves();  // a failure is known once the disk has answered
    EXPECT_EQ(log.count_containing("Could not save pending leaderboard scores."), 1u);
    // Sending works from the records in memory: the score is accepted and the queue empties even
    // though it never reached the disk.
    ASSERT_TRUE(step_until([&] { return events.count("flushed") > 0; }));
    EXPECT_EQ(events.order, (std::vector<std::string>{"submitted", "flushed"}));
    EXPECT_EQ(service.submissions().size(), 1u);
}

// A victory on a full disk: the best, the record and the freed location all fail to land.
TEST_F(LeaderboardTest, AWonBattlesRecordSurvivesAFullDiskAtVictoryAndLandsWithItsBestOnceThereIsRoom) {
    configure(true, "http://127.0.0.1:1");  // offline: the record stays queued
    CampaignState::new_game("Ada");
    engine::wait_for_saves();
    // Returning true makes every write step fail, whatever the path. The hook stays in force until
    // it is set back to nullptr further down, so the first half of the test lands nothing on disk.
    engine::set_write_fault_hook([](const std::filesystem::path&, engine::WriteStep) { return true; });  // the disk is full
    Events battle_events;
    {
        // Groups the saves made until the end of this block: the best score, the queued record and
        // the freed location. Later checks show the three surviving together and landing together.
        engine::SaveGroup victory_saves;  // as the battle's victory does
        skyrend::ScoreStore::submit_location_score(2, 640, json::object());
        auto& battle_client = make_client(battle_events);
        battle_client.free_when_done(LeaderboardJob::submit);
        battle_client.queue_location_score(2, 640, 640);
        CampaignState::complete_location(2);
    }
    ASSERT_TRUE(step_until([&] { return battle_events.count("submit_failed") > 0; }));
    step_frames(1);  // the battle's client has given up and gone
    engine::wait_for_saves();
    EXPECT_EQ(log.count_containing("Could not save pending leaderboard scores."), 1u);

    // The map's client, a new one, reloads the queue: the record is there.
    Events events;
    auto& map_client = make_client(events);
    map_client.flush_pending_scores();
    // This client has not seen the victory and the disk holds nothing of it. The record can only
    // come from the saves that failed and are still kept in memory.
    ASSERT_EQ(map_client.pending_scores().size(), 1u);
    EXPECT_EQ(map_client.pending_scores()[0]["score"], 640);
    reset_stores();  // and the stores read it all back as the game left it
    EXPECT_EQ(skyrend::ScoreStore::get_location_high_score(2), 640);
    EXPECT_TRUE(CampaignState::is_freed(2));
    ASSERT_TRUE(step_until([&] { return !events.order.empty(); }));

    // Room again: the next save (here quitting's wait) lands the best and its record together.
    engine::set_write_fault_hook(nullptr);
    // Waiting for saves also tries the failed ones again, and with the hook gone they succeed. No
    // store has to ask for a new save.
    engine::wait_for_saves();
    ASSERT_EQ(queue_file().size(), 1u);
    EXPECT_EQ(queue_file()[0]["score"], 640);
    EXPECT_NE(read_save("scores.cfg").find("640"), std::string::npos);
    reset_stores();
    // Until this call a read could still be served from a kept failed save. Dropping those first
    // makes the next two checks prove what is on the disk.
    engine::forget_failed_saves();  // from here on only the disk speaks
    EXPECT_EQ(skyrend::ScoreStore::get_location_high_score(2), 640);
    EXPECT_TRUE(CampaignState::is_freed(2));
}

// ---------------------------------------------------------------------------------------------
// Answers the client refuses
// ---------------------------------------------------------------------------------------------

struct RefusedAnswer {
    const char* why;
    Answer answer;
};

// Shared by the submission and the fetch tests, since both accept the same thing only: status 200
// with a JSON object whose "ok" is the boolean true. The first two entries have a good body and
// fail on the status; the rest have status 200 and fail on the body.
const RefusedAnswer REFUSED[] = {
    {"a server error", {.status = 500, .body = R"({"ok":true})"}},
    {"a redirect status", {.status = 302, .body = R"({"ok":true})"}},
    {"ok false", {.body = R"({"ok":false})"}},
    {"ok missing", {.body = R"({"saved":true})"}},
    {"ok not a boolean", {.body = R"({"ok":"true"})"}},
    {"an array", {.body = R"([{"ok":true}])"}},
    {"not JSON", {.body = "<html>Service Unavailable</html>"}},
    {"cut short", {.body = R"({"ok":tr)"}},
    {"empty", {.body = ""}},
    {"invalid UTF-8", {.body = "{\"ok\":true,\"levels\":\"\xc3\x28\"}"}},
    {"a bare value", {.body = "true"}},
    // The parser recursed once per level: 100,000 levels overflowed the stack.
    {"nested 100,000 arrays deep", {.body = "{\"ok\":true,\"levels\":" + std::string(100000, '[') + std::string(100000, ']') + "}"}},
    {"nested 100,000 objects deep", {.body = [] {
         std::string body = "{\"ok\":true,\"levels\":";
         for (int i = 0; i < 100000; ++i) body += "{\"a\":";
         // 100,001 closing braces: one for each of the 100,000 objects opened in the loop and one
         // for the outer object. The text is well formed, so only its depth can be the reason to
         // refuse it.
         return body + "1" + std::string(100001, '}');
     }()}},
};

TEST_F(LeaderboardTest, ASubmissionIsAcceptedOnlyWithAnOkObjectAndOtherwiseStaysQueued) {
    FakeService service;
    configure(true, service.base_url());
    for (const RefusedAnswer& refused : REFUSED) {
        SCOPED_TRACE(refused.why);
        service.answer_submissions({refused.answer});
        Events events;
        auto& client = make_client(events);
        client.queue_location_score(1, 10, 10);
        ASSERT_TRUE(step_until([&] { return !events.order.empty(); }));
        // Time for a second signal or an unwanted resend to show up before the list of events is
        // compared.
        step_frames(3);
        EXPECT_EQ(events.order, std::vector<std::string>{"submit_failed"});
        EXPECT_EQ(queue_file().size(), 1u);
        client.queue_free();
        step_frames(1);
        // Empties the queue, because the refused record is still there and would be sent ahead of
        // the next case's score.
        write_save("pending_scores.json", "[]");
    }

    // Timed out: the same.
    service.answer_submissions({Answer{.hold = true}});
    Events events;
    auto& client = make_client(events);
    client.set_request_timeout(0.2);
    client.queue_location_score(1, 10, 10);
    ASSERT_TRUE(step_until([&] { return !events.order.empty(); }));
    EXPECT_EQ(events.order, std::vector<std::string>{"submit_failed"});
    EXPECT_EQ(queue_file().size(), 1u);
    service.release();
}

TEST_F(LeaderboardTest, AFetchSucceedsOnlyWithAnOkObject) {
    FakeService service;
    configure(true, service.base_url());
    for (const RefusedAnswer& refused : REFUSED) {
        SCOPED_TRACE(refused.why);
        service.answer_fetches(refused.answer);
        Events events;
        auto& client = make_client(events);
        client.fetch_leaderboard();
        ASSERT_TRUE(step_until([&] { return !events.order.empty(); }));
        EXPECT_EQ(events.order, std::vector<std::string>{"failed"});
        client.queue_free();
        step_frames(1);
    }

    service.answer_fetches({.hold = true});
    Events events;
    auto& client = make_client(events);
    client.set_request_timeout(0.2);
    client.fetch_leaderboard();
    ASSERT_TRUE(step_until([&] { return !events.order.empty(); }));
    EXPECT_EQ(events.order, std::vector<std::string>{"failed"});
    service.release();
}

// ---------------------------------------------------------------------------------------------
// Records the service refuses for good
// ---------------------------------------------------------------------------------------------

/// The service's own refusal of a record, as it words it.
Answer refusal(int status, const std::string& error) {
    return {.status = status, .body = json{{"ok", false}, {"error", error}}.dump()};
}

TEST_F(LeaderboardTest, ARecordRefusedForGoodIsSetAsideAndTheRestAreSent) {
    FakeService service;
    const auto ids = queue_offline(3);
    // Taken before anything is sent, to show later that setting a record aside changes nothing in
    // it.
    const json refused_record = queue_file()[1];
    configure(true, service.base_url());
    service.answer_submissions({Answer{}, refusal(400, "player_name: longer than 96 characters"), Answer{}});

    Events events;
    auto& client = make_client(events);
    // At each step both files on disk are whole, and the record is in exactly one of them.
    std::vector<std::pair<std::size_t, std::size_t>> files;
    // Counts the queued and the set-aside records at each signal. The expected pairs are {2, 0}
    // after the first acceptance, {1, 1} after the refusal and {0, 1} after the last acceptance,
    // so the record is never missing from both files.
    const auto note_files = [&] {
        files.emplace_back(queue_file().size(), refused_file().is_array() ? refused_file().size() : 0);
    };
    client.score_submitted.connect(*scene_, note_files);
    client.score_refused.connect(*scene_, note_files);
    client.flush_pending_scores();
    ASSERT_TRUE(step_until([&] { return events.count("flushed") > 0; }));
    EXPECT_EQ(events.order, (std::vector<std::string>{"submitted", "refused", "submitted", "flushed"}));
    EXPECT_EQ(files, (std::vector<std::pair<std::size_t, std::size_t>>{{2, 0}, {1, 1}, {0, 1}}));
    EXPECT_EQ(service.submitted_ids(), ids);
    EXPECT_EQ(queue_file(), json::array());

    const json aside = refused_file();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(aside[0]["record"], refused_record) << "kept exactly as it was queued";
    // The reason is built from the status and the service's error text. With an empty error text,
    // as in the 422 below, it is just "HTTP 422" with no colon.
    EXPECT_EQ(aside[0]["reason"], "HTTP 400: player_name: longer than 96 characters");
    EXPECT_TRUE(has_shape(aside[0].value("refused_at", ""), "9999-99-99 99:99:99")) << aside[0];
    EXPECT_EQ(log.count_containing("The leaderboard refused a queued score (HTTP 400: player_name"), 1u);

    // A later refusal joins the earlier one in the file; the battle's client ends on it.
    service.answer_submissions({refusal(422, "")});
    Events battle_events;
    auto& battle_client = make_client(battle_events);
    battle_client.free_when_done(LeaderboardJob::submit);
    const auto alive = battle_client.weak_ref<LeaderboardClient>();
    battle_client.queue_location_score(1, 300, 300);
    ASSERT_TRUE(step_until([&] { return alive.expired(); }));
    // A refusal for good finishes the battle's submission just as an acceptance does. The record
    // has left the queue, so the queue counts as flushed.
    EXPECT_EQ(battle_events.order, (std::vector<std::string>{"refused", "flushed"}));
    ASSERT_EQ(refused_file().size(), 2u);
    EXPECT_EQ(refused_file()[0]["record"], refused_record);
    EXPECT_EQ(refused_file()[1]["reason"], "HTTP 422");
    EXPECT_EQ(queue_file(), json::array());
}

TEST_F(LeaderboardTest, OnlyTheServicesOwnRefusalOfTheRecordSetsItAside) {
    FakeService service;
    struct Case {
        const char* why;
        Answer answer;
        bool for_good;
    };
    // Only 400, 413 and 422 speak about the record itself, and only when the body is the service's
    // own refusal. The other statuses here may pass with time or a corrected setting, so throwing
    // the record out for them would lose a good score.
    const Case cases[] = {
        {"400, the record is malformed", refusal(400, "score: must be a whole number"), true},
        {"413, the record is too large", refusal(413, "body: larger than 65536 bytes"), true},
        {"422, the record is out of range", refusal(422, "level_number: out of range"), true},
        {"401, the key", refusal(401, "X-API-Key: missing or not accepted"), false},
        {"404, a wrong address", refusal(404, "no such endpoint"), false},
        {"429, too many", refusal(429, "too many submissions; try again later"), false},
        {"500, a server error", refusal(500, "internal error"), false},
        {"503, the database is down", refusal(503, "the scores database is unavailable"), false},
        {"400 from a proxy, not the service", {.status = 400, .body = "<html>Bad Request</html>"}, false},
        {"400 without ok false", {.status = 400, .body = R"({"error":"bad"})"}, false},
        {"400 with ok true", {.status = 400, .body = R"({"ok":true})"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(skyrend::permanent_refusal(engine::HttpResultKind::success, c.answer.status, c.answer.body).has_value(),
                  c.for_good);
        // The function's verdict is enough for these; another test follows a refusal for good
        // through the files.
        if (c.for_good) continue;
        // Sent for real: the record stays first and nothing is set aside.
        const auto ids = queue_offline(2);
        configure(true, service.base_url());
        service.answer_submissions({c.answer});
        Events events;
        auto& client = make_client(events);
        client.flush_pending_scores();
        ASSERT_TRUE(step_until([&] { return !events.order.empty(); }));
        step_frames(3);
        EXPECT_EQ(events.order, std::vector<std::string>{"submit_failed"});
        // Both ids in their old order: the first record keeps its place and the second was not
        // tried in its stead.
        EXPECT_EQ(queued_ids(), ids);
        EXPECT_FALSE(save_exists("refused_scores.json"));
        client.queue_free();
        step_frames(1);
        write_save("pending_scores.json", "[]");
    }
    const std::string refused_body = refusal(400, "score: bad").body;
    // Without a completed exchange the status and body count for nothing, even when they look
    // exactly like a refusal.
    EXPECT_FALSE(skyrend::permanent_refusal(engine::HttpResultKind::cannot_connect, 400, refused_body));
    EXPECT_FALSE(skyrend::permanent_refusal(engine::HttpResultKind::timeout, 400, refused_body));

    // A dropped connection: every record stays, in order.
    const auto ids = queue_offline(3);
    EXPECT_FALSE(save_exists("refused_scores.json"));
    EXPECT_EQ(queued_ids(), ids);

    // The service's error text goes into the log on one line and cut to a sensible length.
    const auto long_reason = skyrend::permanent_refusal(engine::HttpResultKind::success, 400,
                                                        refusal(400, "a\nb" + std::string(5000, 'x')).body);
    ASSERT_TRUE(long_reason);
    // The 5,000 letters are cut so that the whole reason, prefix included, stays under 300 bytes,
    // and the line break is gone so that it cannot split a log entry.
    EXPECT_LT(long_reason->size(), 300u);
    EXPECT_EQ(long_reason->find('\n'), std::string::npos);
}

TEST_F(LeaderboardTest, ADamagedRefusedScoresFileIsKeptAsideAndTheRefusedRecordStillLands) {
    FakeService service;
    const auto ids = queue_offline(1);
    configure(true, service.base_url());
    // One whole entry followed by one cut off in the middle. The first has to be rescued, the
    // second cannot be.
    write_save("refused_scores.json", R"([{"reason":"HTTP 400","record":{"submission_id":"old"}}, {"reas)");
    service.answer_submissions({refusal(400, "stats: too many entries")});
    Events events;
    auto& client = make_client(events);
    client.flush_pending_scores();
    ASSERT_TRUE(step_until([&] { return events.count("flushed") > 0; }));
    engine::wait_for_saves();
    const json aside = refused_file();
    ASSERT_EQ(aside.size(), 2u) << aside.dump();
    EXPECT_EQ(aside[0]["record"]["submission_id"], "old");
    EXPECT_EQ(aside[1]["record"]["submission_id"], ids[0]);
    bool kept_aside = false;
    for (const auto& entry : std::filesystem::directory_iterator(save_dir()))
        kept_aside |= entry.path().filename().string().starts_with("refused_scores.json.damaged-");
    EXPECT_TRUE(kept_aside);
}

// ---------------------------------------------------------------------------------------------
// Records the service does not take under its current settings
// ---------------------------------------------------------------------------------------------

TEST_F(LeaderboardTest, ARecordTheServicesSettingsRefuseWaitsBehindTheOthersAndGoesAtALaterFlush) {
    struct Case {
        const char* why;
        Answer answer;
    };
    const Case cases[] = {
        {"409, a location the service's campaign lacks", refusal(409, "level_id: is not a location of this campaign")},
        {"409, over the service's max_score", refusal(409, "score: over max_score 5000")},
        {"403, a banned client", refusal(403, "this client is banned")},
    };
    FakeService service;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_TRUE(skyrend::settings_refusal(engine::HttpResultKind::success, c.answer.status, c.answer.body));
        // The two verdicts exclude each other: a record refused for the service's settings stays
        // in the queue and is not set aside, because the same record may be accepted once the
        // settings change.
        EXPECT_FALSE(skyrend::permanent_refusal(engine::HttpResultKind::success, c.answer.status, c.answer.body));
        const auto ids = queue_offline(3);
        configure(true, service.base_url());
        service.answer_submissions({c.answer});  // the first refused, the rest accepted

        // `before` is fixed when the lambda is made, while the list is fetched at each call. The
        // service keeps the submissions of earlier cases, so they have to be skipped.
        const auto sent_since = [&, before = service.submitted_ids().size()] {
            const auto all = service.submitted_ids();
            return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        };
        Events events;
        auto& client = make_client(events);
        client.score_deferred.connect(*scene_, [&events] { events.order.push_back("deferred"); });
        client.flush_pending_scores();
        ASSERT_TRUE(step_until([&] { return events.count("submit_failed") > 0; }));
        step_frames(3);
        // The refused record lets the two behind it pass instead of blocking them. The flush still
        // ends in "submit_failed" and not "flushed", because one record is left.
        EXPECT_EQ(events.order, (std::vector<std::string>{"deferred", "submitted", "submitted", "submit_failed"}));
        EXPECT_EQ(sent_since(), ids) << "each sent once in this flush";
        EXPECT_EQ(queued_ids(), std::vector<std::string>{ids[0]});
        EXPECT_FALSE(save_exists("refused_scores.json"));
        EXPECT_EQ(log.count_containing("did not take a queued score under its current settings"), 1u);

        // The operator mends the settings: the next flush sends it.
        client.flush_pending_scores();
        ASSERT_TRUE(step_until([&] { return events.count("flushed") > 0; }));
        // Four sendings since the start of the case: three in the first flush and the deferred one
        // again in the second. No answer was listed for the second flush, so it is accepted.
        EXPECT_EQ(sent_since(), (std::vector<std::string>{ids[0], ids[1], ids[2], ids[0]}));
        EXPECT_EQ(queue_file(), json::array());
        client.queue_free();
        step_frames(1);
        log.clear();
    }
    // A banned client: every record is held back, each sent once a flush, and the log says so once.
    {
        const auto ids = queue_offline(3);
        configure(true, service.base_url());
        const Answer banned = refusal(403, "this client is banned");
        // Three answers for three records. Each is tried once and the flush then ends; a client
        // that kept going round the deferred records would not stop.
        service.answer_submissions({banned, banned, banned});
        Events events;
        auto& client = make_client(events);
        client.score_deferred.connect(*scene_, [&events] { events.order.push_back("deferred"); });
        client.flush_pending_scores();
        ASSERT_TRUE(step_until([&] { return events.count("submit_failed") > 0; }));
        step_frames(3);
        EXPECT_EQ(events.order, (std::vector<std::string>{"deferred", "deferred", "deferred", "submit_failed"}));
        EXPECT_EQ(queued_ids(), ids) << "all kept, in their order";
        EXPECT_EQ(log.count_containing("did not take a queued score under its current settings"), 1u);
        client.queue_free();
        step_frames(1);
        write_save("pending_scores.json", "[]");
    }
    // The same statuses from a proxy, not the service, say nothing of the record: it stays first.
    for (const int status : {403, 409}) {
        EXPECT_FALSE(skyrend::settings_refusal(engine::HttpResultKind::success, status, "<html>Forbidden</html>"));
        EXPECT_FALSE(skyrend::settings_refusal(engine::HttpResultKind::success, status, R"({"ok":true})"));
    }
}

TEST_F(LeaderboardTest, OnlySettingsReasonsCountAsSettingsRefusals) {
    // The score is above the 100,000,000 named in one of the reasons, but it is a proper whole
    // number, so only the service's limit stands against it. The other record's score is the text
    // "12", which no limit would make valid.
    const json record = {{"submission_id", "a"}, {"score", 250000000}, {"campaign_total", 900}, {"level_id", "x"}};
    const json text_score = {{"submission_id", "b"}, {"score", "12"}};
    struct Case {
        const char* reason;
        const json* record;
        bool settings;
    };
    // The same score message counts as a settings refusal for the first record and not for the
    // second, which is why the record is needed beside the reason. For 403 and 409 the status
    // decides, while a 400 is judged by the field and the wording.
    const Case cases[] = {
        {"HTTP 400: level_id: is not a location of this campaign", &record, true},
        {"HTTP 400: level_number: must be 2, the number of harbour", &record, true},
        {"HTTP 400: score: must be a whole number from 0 to 100000000", &record, true},
        {"HTTP 400: campaign_total: must be a whole number from 0 to 800000000", &record, true},
        {"HTTP 409: anything the service says", &record, true},
        {"HTTP 403: this client is banned", &record, true},
        {"HTTP 422: over max_score", &record, true},
        {"HTTP 400: score: must be a whole number from 0 to 100000000", &text_score, false},
        {"HTTP 400: level_id: must be 1 to 200 bytes long", &record, false},
        {"HTTP 400: player_name: must be 1 to 96 bytes long", &record, false},
        {"HTTP 413: body: larger than 65536 bytes", &record, false},
        {"HTTP 400", &record, false},
        {"HTTP 400: body: not valid JSON", &record, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(skyrend::is_settings_refusal_reason(c.reason, *c.record), c.settings) << c.reason;
}

TEST_F(LeaderboardTest, RecordsSetAsideOnlyForTheServicesSettingsGoBackIntoTheQueueOnce) {
    FakeService service;
    const auto ids = queue_offline(1);
    const auto record = [](const std::string& id, const json& score) {
        return json{{"submission_id", id}, {"level_id", "location_1"}, {"level_number", 1}, {"score", score}};
    };
    const auto entry = [](const std::string& reason, const json& r) {
        return json{{"refused_at", "2026-12-30 10:00:00"}, {"reason", reason}, {"record", r}};
    };
    // Two of the four can succeed under other settings: the unknown location and the score over
    // the limit. The bad name and the score stored as text remain wrong whatever the service
    // allows, so they stay where they are.
    const json aside = json::array({
        entry("HTTP 400: level_id: is not a location of this campaign", record("unknown-location", 300)),
        entry("HTTP 400: player_name: must be 1 to 96 bytes long", record("malformed-name", 300)),
        entry("HTTP 400: score: must be a whole number from 0 to 100000000", record("over-max", 250000000)),
        entry("HTTP 400: score: must be a whole number from 0 to 100000000", record("score-text", "12")),
    });
    write_save("refused_scores.json", aside.dump());
    configure(true, service.base_url());
    // Meant in queue order: the waiting record is accepted, "unknown-location" is refused once
    // more, and "over-max" gets the default acceptance.
    service.answer_submissions({Answer{}, refusal(400, "level_id: is not a location of this campaign")});

    Events events;
    auto& client = make_client(events);
    EXPECT_EQ(client.pending_scores().size(), 3u) << "the queued one, then the two put back";
    client.flush_pending_scores();
    ASSERT_TRUE(step_until([&] { return events.count("flushed") > 0; }));
    EXPECT_EQ(service.submitted_ids(), (std::vector<std::string>{ids[0], "unknown-location", "over-max"}));
    // The old service still answers 400: set aside again, and not put back a second time.
    const json refused = refused_file();
    ASSERT_EQ(refused.size(), 3u) << refused.dump();
    EXPECT_EQ(refused[0]["record"]["submission_id"], "malformed-name");
    EXPECT_EQ(refused[1]["record"]["submission_id"], "score-text");
    // Refused again, so it joins the end of the file behind the two that never left it.
    EXPECT_EQ(refused[2]["record"]["submission_id"], "unknown-location");
    EXPECT_EQ(log.count_containing("Put back into the leaderboard queue 2 scores"), 1u);
    client.queue_free();
    step_frames(1);

    Events later_events;
    auto& later = make_client(later_events);
    // A new client reads the same refused file and leaves it alone. Without a mark for records
    // already put back, this one would travel between the two files at every start.
    EXPECT_TRUE(later.pending_scores().empty());
    EXPECT_EQ(refused_file().size(), 3u);
    EXPECT_EQ(log.count_containing("Put back into the leaderboard queue"), 1u);
}

// ---------------------------------------------------------------------------------------------
// The queue's size
// ---------------------------------------------------------------------------------------------

/// A queued record at a location with a score, about `bytes` long as JSON.
json sized_record(const std::string& id, const std::string& location, std::int64_t score, std::size_t bytes) {
    json record = {{"submission_id", id}, {"level_id", location}, {"level_number", 1}, {"score", score},
                   {"stats", {{"note", std::string(bytes, 'x')}}}};
    return record;
}

TEST_F(LeaderboardTest, AFullQueueKeepsEachLocationsBestAndTheNewestAndAlwaysReadsBack) {
    struct Case {
        const char* why;
        int records;
        std::size_t record_bytes;
    };
    // The second case is 4,800 records of over 1,900 bytes, about 9 MB, so the file has to be read
    // before it can be cut down.
    const Case cases[] = {
        {"a queue just past its limit", 1200, 1000},
        {"a queue from before the limit, past what the reader took (9 MB)", 4800, 1900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The best of each location is among the oldest, where a plain cut would drop it.
        json queue = json::array();
        const std::vector<std::string> locations = {"location_1", " harbour ", "location_3", "location_4"};
        for (int n = 0; n < c.records; ++n) {
            const std::string& location = locations[static_cast<std::size_t>(n) % locations.size()];
            // r0 to r3 score 9000 to 9003, one at each of the four locations, and later records
            // reach 499 at most. Each location's best is therefore its oldest record, the first to
            // go if the queue were cut by age alone.
            const std::int64_t score = n < 4 ? 9000 + n : n % 500;
            queue.push_back(sized_record("r" + std::to_string(n), location, score, c.record_bytes));
        }
        write_save("pending_scores.json", queue.dump());
        configure(true, "http://127.0.0.1:1");
        Events events;
        auto& client = make_client(events);
        // A low score at a location that has a far better one waiting. It must be kept for being
        // the newest, not for being good.
        client.queue_location_score(1, 42, 42);
        ASSERT_TRUE(step_until([&] { return !events.order.empty(); }));

        const std::string text = read_save("pending_scores.json");
        EXPECT_LE(text.size(), LeaderboardClient::MAX_PENDING_SCORES_BYTES);
        const auto read = engine::parse_json(text);  // the ordinary reader takes it whole
        ASSERT_TRUE(read && read->is_array());
        std::vector<std::string> kept;
        for (const json& r : *read) kept.push_back(r.value("submission_id", ""));
        for (const std::string best : {"r0", "r1", "r2", "r3"})
            EXPECT_EQ(std::count(kept.begin(), kept.end(), best), 1) << best;
        EXPECT_EQ((*read)[read->size() - 1]["score"], 42) << "the battle just won";
        // Directly before the new score comes the last of the old ones, r1199 or r4799, so the
        // room left over is filled from the newest end and the order is kept.
        EXPECT_EQ((*read)[read->size() - 2]["submission_id"], "r" + std::to_string(c.records - 1));
        EXPECT_GT(read->size(), 100u) << "the newest fill what room is left";
        EXPECT_EQ(log.count_containing("its limit of " + std::to_string(LeaderboardClient::MAX_PENDING_SCORES_BYTES) +
                                       " bytes; kept"),
                  1u);
        EXPECT_EQ(log.count_containing("damaged"), 0u);
        client.queue_free();
        step_frames(1);
        log.clear();
    }
}

TEST_F(LeaderboardTest, AQueueReadAtStartUpIsTakenOnlyWhileTheFileIsUnchanged) {
    configure(true, "http://127.0.0.1:1");
    const auto queue_of = [](const std::string& prefix) {
        json queue = json::array();
        for (int n = 0; n < 300; ++n)
            queue.push_back(sized_record(prefix + std::to_string(n), "location_1", n, 900));  // about 300 KB
        return queue;
    };
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed after the start" : "unchanged");
        write_save("pending_scores.json", queue_of("start-").dump());
        // Reads the queue ahead of time, so the client made below can take it over. The copy is
        // good only if the file is still the one that was read.
        LeaderboardClient::preload_pending_scores();
        if (changed) write_save("pending_scores.json", queue_of("later-").dump());
        Events events;
        auto& client = make_client(events);
        // Both versions hold 300 records, so the size alone cannot tell them apart; the prefixes
        // of the first and last id do. A stale copy would show "start-" in the second round.
        ASSERT_EQ(client.pending_scores().size(), 300u);
        EXPECT_EQ(client.pending_scores().front()["submission_id"], changed ? "later-0" : "start-0");
        EXPECT_EQ(client.pending_scores().back()["submission_id"], changed ? "later-299" : "start-299");
        client.queue_free();
        step_frames(1);
    }
}

TEST_F(LeaderboardTest, TheRefusedScoresFileKeepsItsNewestWithinItsLimit) {
    FakeService service;
    const auto ids = queue_offline(1);
    json aside = json::array();
    for (int n = 0; n < 400; ++n)
        aside.push_back({{"reason", "HTTP 400: player_name: must be 1 to 96 bytes long"},
                         {"record", sized_record("old-" + std::to_string(n), "location_1", 5, 900)}});
    write_save("refused_scores.json", aside.dump());
    configure(true, service.base_url());
    service.answer_submissions({refusal(400, "stats: too many entries")});
    Events events;
    auto& client = make_client(events);
    client.flush_pending_scores();
    ASSERT_TRUE(step_until([&] { return events.count("flushed") > 0; }));
    const std::string text = read_save("refused_scores.json");
    EXPECT_LE(text.size(), LeaderboardClient::MAX_REFUSED_SCORES_BYTES);
    const auto read = engine::parse_json(text);
    ASSERT_TRUE(read && read->size() > 100u);
    EXPECT_EQ(read->back()["record"]["submission_id"], ids[0]) << "the newest stays";
    // Just before the new entry stands the newest old one, and the first old one is gone. Trimming
    // takes from the front, unlike the queue, where each location's best is spared.
    EXPECT_EQ((*read)[read->size() - 2]["record"]["submission_id"], "old-399");
    EXPECT_NE((*read)[0]["record"]["submission_id"], "old-0") << "the oldest went";
    EXPECT_EQ(log.count_containing("The refused leaderboard scores reached their limit"), 1u);
}

// ---------------------------------------------------------------------------------------------
// Fetching
// ---------------------------------------------------------------------------------------------

TEST_F(LeaderboardTest, FetchHandsOverTheWholeAnswerWithoutSendingTheKey) {
    FakeService service;
    configure(true, service.base_url(true));
    // Holds a field the client has no use for. The comparison with the received data shows that
    // the answer is passed on whole and not rebuilt from known fields.
    const json table = {{"ok", true},
                        {"global_best", {{"player_name", "Bo"}, {"score", 4100}}},
                        {"levels", {{{"level_id", "harbour"}, {"player_name", "Bo"}, {"score", 900}}}},
                        {"extra", "ignored by the client, kept for the map"}};
    service.answer_fetches({.body = table.dump()});

    Events events;
    auto& client = make_client(events);
    client.free_when_done(LeaderboardJob::fetch);
    const auto alive = client.weak_ref<LeaderboardClient>();
    client.fetch_leaderboard();
    ASSERT_TRUE(step_until([&] { return alive.expired(); }));
    EXPECT_EQ(events.order, std::vector<std::string>{"loaded"});
    EXPECT_EQ(events.data, table);
    // The key is configured, yet reading the table does not need it, so it is sent with
    // submissions only.
    EXPECT_FALSE(service.fetch_sent_a_key());
}

// A kept replay comes as base64 in the service's JSON: its bytes are handed over, and anything
// else fails with the short reason the map shows.
TEST_F(LeaderboardTest, AReplayFetchHandsOverItsBytesOrSaysWhyNot) {
    FakeService service;
    configure(true, service.base_url());
    // Puts the text between the quotes without escaping, which works because the cases use only
    // letters, digits, "=" and "!".
    const auto kept = [](const std::string& replay) { return Answer{.body = R"({"ok":true,"replay":")" + replay + R"("})"}; };
    const std::string unavailable(LeaderboardClient::REPLAY_UNAVAILABLE_TEXT);
    struct Case {
        const char* what;
        Answer answer;
        std::string bytes;   // handed over ...
        std::string reason;  // ... or the failure's reason
    };
    // Four base64 characters give three bytes, and each "=" at the end takes one away: "U0tZ" is
    // SKY, "U0s=" is SK, "Uw==" is S. The binary case gives its length explicitly, since its first
    // byte is zero and would otherwise end the string. An empty replay counts as unavailable, not
    // as zero bytes.
    const Case cases[] = {
        {"three bytes", kept("U0tZ"), "SKY", ""},
        {"one padding", kept("U0s="), "SK", ""},
        {"two padding", kept("Uw=="), "S", ""},
        {"binary", kept("AP8AgA=="), std::string("\x00\xff\x00\x80", 4), ""},
        {"cut short", kept("U0t"), "", unavailable},
        {"padding inside", kept("U0=Z"), "", unavailable},
        {"three paddings", kept("U==="), "", unavailable},
        {"padding then more", kept("Uw==Uw=="), "", unavailable},
        {"not the alphabet", kept("U0t!"), "", unavailable},
        {"empty", kept(""), "", unavailable},
        {"not a text", {.body = R"({"ok":true,"replay":5})"}, "", unavailable},
        {"no replay", {.body = R"({"ok":true})"}, "", unavailable},
        {"not ok", {.body = R"({"ok":false,"replay":"U0tZ"})"}, "", unavailable},
        {"server error", {.status = 500, .body = R"({"ok":true,"replay":"U0tZ"})"}, "", unavailable},
        {"not kept", {.status = 404, .body = R"({"ok":false})"}, "", std::string(LeaderboardClient::REPLAY_NOT_FOUND_TEXT)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        service.answer_replays(c.answer);
        auto& client = scene_->create_child<LeaderboardClient>();
        std::vector<std::string> loaded, failed;
        client.replay_loaded.connect(*scene_, [&loaded](const std::string& bytes) { loaded.push_back(bytes); });
        client.replay_failed.connect(*scene_, [&failed](const std::string& reason) { failed.push_back(reason); });
        client.fetch_replay(42);
        ASSERT_TRUE(step_until([&] { return !loaded.empty() || !failed.empty(); }));
        // Exactly one of the two signals comes per fetch: an empty reason stands for success, and
        // the list on the other side must then be empty.
        EXPECT_EQ(loaded, c.reason.empty() ? std::vector<std::string>{c.bytes} : std::vector<std::string>{});
        EXPECT_EQ(failed, c.reason.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.reason});
        client.queue_free();
        step_frames(1);
    }
    // One request per case, each asking for id 42, so no failed answer was tried again.
    EXPECT_EQ(service.replay_queries(), std::vector<std::string>(std::size(cases), "42"));

    // No answer in time, and a service switched off: offline, and the latter asks nothing.
    const std::string offline(LeaderboardClient::REPLAY_OFFLINE_TEXT);
    service.answer_replays({.hold = true});
    // The first round times out at a held answer and the second finds the service switched off.
    // Both give the offline text, but only the first reaches the service, which accounts for the
    // single extra query counted below.
    for (const bool enabled : {true, false}) {
        configure(enabled, service.base_url());
        auto& client = scene_->create_child<LeaderboardClient>();
        client.set_request_timeout(0.2);
        std::vector<std::string> failed;
        client.replay_failed.connect(*scene_, [&failed](const std::string& reason) { failed.push_back(reason); });
        client.fetch_replay(42);
        ASSERT_TRUE(step_until([&] { return !failed.empty(); }));
        EXPECT_EQ(failed, std::vector<std::string>{offline});
        client.queue_free();
        step_frames(1);
    }
    service.release();
    EXPECT_EQ(service.replay_queries().size(), std::size(cases) + 1);
}

TEST_F(LeaderboardTest, ASecondFetchWhileTheFirstIsInFlightFailsAtOnce) {
    FakeService service;
    configure(true, service.base_url());
    service.answer_fetches({.body = R"({"ok":true})", .hold = true});
    Events events;
    auto& client = make_client(events);
    client.fetch_leaderboard();
    // Lets the first request get under way. Its answer is held at the gate, so it is certain to be
    // unfinished when the second fetch is asked for.
    step_frames(2);
    client.fetch_leaderboard();
    EXPECT_EQ(events.order, std::vector<std::string>{"failed"}) << "at once, in the same frame";
    service.release();
    ASSERT_TRUE(step_until([&] { return events.count("loaded") > 0; }));
    // Only the second call failed; the first still delivers its table once the gate opens.
    EXPECT_EQ(events.order, (std::vector<std::string>{"failed", "loaded"}));
}

TEST_F(LeaderboardTest, AFetchAndASubmissionRunTogether) {
    FakeService service;
    configure(true, service.base_url());
    Events events;
    auto& client = make_client(events);
    client.fetch_leaderboard();
    client.queue_location_score(1, 30, 30);
    // Waits for both results without fixing which comes first, since the two jobs have separate
    // requests and either may be answered sooner.
    ASSERT_TRUE(step_until([&] { return events.count("loaded") > 0 && events.count("flushed") > 0; }));
    EXPECT_EQ(events.count("submitted"), 1);
}

TEST_F(LeaderboardTest, WithoutABaseAddressNothingStarts) {
    configure(true, "");
    Events events;
    auto& client = make_client(events);
    client.fetch_leaderboard();
    client.queue_location_score(1, 30, 30);
    // Both failures come at once, with no frame stepped, and no flush is left marked as running
    // that would block a later one. The score is saved nevertheless.
    EXPECT_EQ(events.order, (std::vector<std::string>{"failed", "submit_failed"}));
    EXPECT_FALSE(client.is_flush_in_progress());
    EXPECT_EQ(queue_file().size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Identity and settings
// ---------------------------------------------------------------------------------------------

TEST_F(LeaderboardTest, TheClientIdIsMadeOnceAndKeptAcrossClients) {
    configure(false, "");
    EXPECT_FALSE(save_exists("client_id.cfg"));
    // The first request for the id makes it and saves it, as the file appearing between the two
    // checks shows. Later calls and clients read the same one.
    const std::string id = LeaderboardClient::get_client_id();
    EXPECT_TRUE(is_number_pair(id)) << id;
    EXPECT_TRUE(save_exists("client_id.cfg"));
    EXPECT_EQ(LeaderboardClient::get_client_id(), id);

    Events first_events, second_events;
    auto& first = make_client(first_events);
    auto& second = make_client(second_events);
    EXPECT_EQ(first.client_id(), id);
    EXPECT_EQ(second.client_id(), id);

    // A stored id is trimmed; the other keys of the file stay.
    write_save("client_id.cfg", "[client]\nid = \"  device-7  \"\ncampaign_data_version = 5\n");
    EXPECT_EQ(LeaderboardClient::get_client_id(), "device-7");
    EXPECT_EQ(LeaderboardClient::get_client_campaign_data_version(), 5);

    // A blank id or an unreadable file gets a new one; the version survives a blank id.
    write_save("client_id.cfg", "[client]\nid = \"  \"\ncampaign_data_version = 5\n");
    const std::string fresh = LeaderboardClient::get_client_id();
    // Asking twice shows that the replacement is saved too; an id made afresh at each call would
    // differ the second time.
    EXPECT_NE(fresh, "");
    EXPECT_EQ(LeaderboardClient::get_client_id(), fresh);
    EXPECT_EQ(LeaderboardClient::get_client_campaign_data_version(), 5);
    write_save("client_id.cfg", "[client\nid = ");
    EXPECT_TRUE(is_number_pair(LeaderboardClient::get_client_id()));
}

TEST_F(LeaderboardTest, TheAgreedCampaignDataVersion) {
    EXPECT_EQ(LeaderboardClient::get_client_campaign_data_version(), 0) << "no file";
    // The argument is the caller's default, used both without a file and with a file that lacks
    // the key. Without an argument the default is 0.
    EXPECT_EQ(LeaderboardClient::get_client_campaign_data_version(7), 7);
    write_save("client_id.cfg", "[client]\nid = \"d-1\"\n");
    EXPECT_EQ(LeaderboardClient::get_client_campaign_data_version(7), 7) << "no key";

    LeaderboardClient::set_client_campaign_data_version(0);
    // The smallest version that can be stored is 1, so 0 remains free to mean that none has been
    // agreed yet.
    EXPECT_EQ(LeaderboardClient::get_client_campaign_data_version(), 1);
    LeaderboardClient::set_client_campaign_data_version(4);
    EXPECT_EQ(LeaderboardClient::get_client_campaign_data_version(), 4);
    EXPECT_EQ(LeaderboardClient::get_client_id(), "d-1");

    // Without a file, setting the version makes the client id too.
    std::filesystem::remove(save_dir() / "client_id.cfg");
    LeaderboardClient::set_client_campaign_data_version(2);
    const auto file = engine::load_ini_file("save://client_id.cfg");
    ASSERT_TRUE(file);
    // Read from the file itself, as get_client_id() would make a missing id and so hide that it
    // was not there.
    EXPECT_TRUE(file.file->has("client", "id"));
    EXPECT_EQ(LeaderboardClient::get_client_campaign_data_version(), 2);

    // A new campaign records the build's data version here, through the hook connected when the
    // program started (the fixture holds it aside during each test).
    configure(false, "");
    ASSERT_TRUE(saved_hook_);
    // Puts the program's own hook back for this test. The 3 expected afterwards is
    // campaign_data_version from configure(), replacing the 2 stored above.
    CampaignState::on_new_game_data_version = saved_hook_;
    CampaignState::new_game("Ada");
    EXPECT_EQ(LeaderboardClient::get_client_campaign_data_version(), 3);
}

TEST_F(LeaderboardTest, EndpointsWithAndWithoutATrailingSlashAreTheSame) {
    for (const char* base : {"https://scores.example/api", "https://scores.example/api/"}) {
        SCOPED_TRACE(base);
        configure(true, base);
        // The slash is taken off the base and put back between base and file name, so neither form
        // gives "//" or runs the two together.
        EXPECT_EQ(LeaderboardClient::api_base_url(), "https://scores.example/api");
        EXPECT_EQ(LeaderboardClient::endpoint_url("leaderboard.php"), "https://scores.example/api/leaderboard.php");
        EXPECT_EQ(LeaderboardClient::endpoint_url("submit-score.php"), "https://scores.example/api/submit-score.php");
        EXPECT_TRUE(LeaderboardClient::_is_enabled());
    }
    configure(true, "");
    // No base gives an empty address and not a bare "/version.php", so callers can test for an
    // empty text to know that there is nothing to ask.
    EXPECT_EQ(LeaderboardClient::endpoint_url("version.php"), "");
}

TEST_F(LeaderboardTest, DevicePlatformIsOneOfTheServicesNames) {
    const std::string platform = LeaderboardClient::get_device_platform();
    const std::string_view names[] = {"web", "android", "windows", "macos", "linux", "unknown"};
    EXPECT_NE(std::find(std::begin(names), std::end(names), platform), std::end(names)) << platform;
#if defined(__linux__) && !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
    // Android compilers define __linux__ as well, so the condition has to rule Android out before
    // this exact name can be expected.
    EXPECT_EQ(platform, "linux");
#endif
}

}  // namespace
