/*
 * Takes in and reads back daily challenge records. A submission passes the sender, body, client
 * rate and replay checks in that order, then the ban list in the shared snapshot, and is inserted
 * on the pool last. The responder and the prepared response are moved along from step to step, so
 * each exit answers through whichever holder owns them by then. Board requests query the database
 * instead of the snapshot, so storing a record here has no cached table to invalidate.
 */
#include "server/leaderboard_service.h"

// The daily challenge's two requests:
//   POST /submit-daily.php   one day's record (X-API-Key), with its replay -> {"ok": true}
//   GET  /daily.php?date=YYYY-MM-DD&client_id=ID   the day's top 20, how many played, and the
//                                                  asking client's place
// They share the campaign's limits (per address and per client), ban list and replay checks;
// records are stored on the work pool, never on an I/O thread.

#include <chrono>

#include <nlohmann/json.hpp>

namespace skyrend::server {

namespace {
using Json = nlohmann::json;

constexpr std::int64_t DAILY_TOP_COUNT = 20;
// The refusal text in _daily_board spells out 64, so change both together.
constexpr std::size_t MAX_CLIENT_ID_BYTES = 64;

HttpResponse answer(HttpResponse response, int status, const Json& body) {
    response.status = status;
    // Invalid UTF-8 in a string is written as the replacement character; the library's default
    // handler would throw here and the request would miss its answer.
    response.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
    return response;
}

HttpResponse refusal(HttpResponse response, int status, const std::string& error) {
    return answer(std::move(response), status, Json{{"ok", false}, {"error", error}});
}

std::int64_t unix_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Space (0x20) and DEL (0x7F) fail along with the control characters. Bytes from 0x80 up fail
// whether char is signed (negative, so below 0x21) or unsigned (above 0x7E). Empty text passes,
// which lets a board request come without a client_id.
bool is_printable_ascii(std::string_view text) {
    for (const char c : text)
        if (c < 0x21 || c > 0x7E) return false;
    return true;
}

Json place_json(const DailyPlace& p) {
    return Json{{"rank", p.rank}, {"player_name", p.player_name}, {"score", p.score}};
}
}  // namespace

// Checks one record and hands it to _store_daily, either directly or from the replay verifier's
// callback. The client's token is taken only after the body validates, because the client id comes
// from the body.
void LeaderboardService::_submit_daily(HttpRequest& req, HttpResponder respond, HttpResponse base) {
    const std::string address = _sender_address(req);
    if (auto refused = _refuse_sender(req, address, base)) return respond(std::move(*refused));
    const std::int64_t fixed_now = daily_now_.load();
    DailyVerdict verdict = validate_daily_submission(req.body, config_.rules, fixed_now != 0 ? fixed_now : unix_now());
    if (!verdict.accepted()) return respond(refusal(std::move(base), verdict.http_status(), verdict.error));
    DailySubmission& daily = *verdict.submission;
    if (!client_limiter_.try_take(daily.record.client_id)) {
        return respond(_too_many(std::move(base), Refusal::submissions_per_client,
                                 client_limiter_.seconds_until_token(daily.record.client_id),
                                 "too many submissions; try again later"));
    }
    if (config_.require_replays && daily.record.replay.empty())
        return respond(refusal(std::move(base), 422, "replay: this service needs the battle's replay"));
    StoredDailySubmission stored;
    stored.daily = std::move(daily);
    stored.address = address;
    // Receipt time stays on the system clock even when set_daily_clock pins the time used for
    // validation.
    stored.received_at = unix_now();
    // The raw replay leaves the record here: from now on replay_base64 carries it into storage,
    // and the raw bytes go only to the verifier.
    std::string replay = std::move(stored.daily.record.replay);
    if (!replay.empty()) stored.replay_base64 = encode_base64(replay);
    if (replays_ && !replay.empty()) {
        // The claim is filled before stored is moved into pending; built later, it would read a
        // moved-from record.
        const ReplayClaim claim{static_cast<int>(stored.daily.record.level_number), stored.daily.record.score,
                                stored.daily.outcome, stored.daily.daily_date};
        auto pending = std::make_shared<std::tuple<StoredDailySubmission, HttpResponder, HttpResponse>>(
            std::move(stored), std::move(respond), std::move(base));
        replays_->submit(std::move(replay), claim, [this, pending](ReplayCheckResult check) {
            auto& [held, reply, response] = *pending;
            if (check.result == ReplayCheck::busy) return reply(refusal(std::move(response), 503, check.reason));
            if (check.result == ReplayCheck::refused)
                return reply(refusal(std::move(response), 422, "replay: " + check.reason));
            // Reached for results other than busy and refused; a record that skips the verifier
            // does not get this mark here.
            held.verified = true;
            _store_daily(std::move(held), std::move(reply), std::move(response));
        });
        return;
    }
    _store_daily(std::move(stored), std::move(respond), std::move(base));
}

// Gets the ban list through _with_snapshot, then inserts on the pool. A snapshot older than the
// last stored submission will do, as only its ban list is used; a new ban may therefore go
// unnoticed here for up to READ_CACHE_LIFETIME.
void LeaderboardService::_store_daily(StoredDailySubmission record, HttpResponder respond, HttpResponse base) {
    _with_snapshot([this, record = std::move(record), respond = std::move(respond),
                    base = std::move(base)](std::shared_ptr<const Snapshot> snapshot) mutable {
        // Without a snapshot the ban list is unknown, so the record is turned away rather than
        // stored unchecked.
        if (!snapshot)
            return respond(refusal(std::move(base), 503, "the scores database is unavailable; send it again later"));
        if (snapshot->banned.contains(record.daily.record.client_id)) {
            metrics_.refused(Refusal::banned_client);
            return respond(refusal(std::move(base), 403, "client_id: this client may not submit to this leaderboard"));
        }
        // Shared because the responder is still needed below when post() refuses the work; owned
        // by the lambda alone, it would be lost and the request left unanswered.
        auto job = std::make_shared<std::tuple<StoredDailySubmission, HttpResponder, HttpResponse>>(
            std::move(record), std::move(respond), std::move(base));
        const bool posted = pool_.post([this, job] {
            auto& [held, reply, response] = *job;
            try {
                // A repeated submission_id stores nothing new and is still accepted: the game sends
                // a record again when the answer to the first copy was lost.
                (void)database_.insert_daily_submission(held);
            } catch (const SqlError& e) {
                errors_.report("storing a daily record", e.what());
                return reply(refusal(std::move(response), 503, "the scores database is unavailable; send it again later"));
            }
            reply(answer(std::move(response), 200, Json{{"ok", true}}));
        });
        // A job that was not posted does not run, so this is the request's one answer. Once
        // posted, job must be left alone here, as a pool thread may be using it.
        if (!posted) {
            metrics_.refused(Refusal::busy);
            auto& [held, reply, response] = *job;
            reply(refusal(std::move(response), 503, "the service is busy; send it again later"));
        }
    }, /*any_generation=*/true);
}

// The limit, date and client id are checked before a job is posted, so a bad request costs no
// database read.
void LeaderboardService::_daily_board(HttpRequest& req, HttpResponder respond, HttpResponse base) {
    const std::string address = _sender_address(req);
    if (!fetch_limiter_.try_take(address)) {
        return respond(_too_many(std::move(base), Refusal::fetches_per_address, fetch_limiter_.seconds_until_token(address),
                                 "too many leaderboard fetches; try again later"));
    }
    const std::string date = req.query_param("date").value_or("");
    if (!daily_date_start(date)) return respond(refusal(std::move(base), 400, "date: must be a day as YYYY-MM-DD"));
    const std::string client_id = req.query_param("client_id").value_or("");
    if (client_id.size() > MAX_CLIENT_ID_BYTES || !is_printable_ascii(client_id))
        return respond(refusal(std::move(base), 400, "client_id: must be up to 64 printable ASCII characters"));
    auto job = std::make_shared<std::tuple<std::string, std::string, HttpResponder, HttpResponse>>(
        date, client_id, std::move(respond), std::move(base));
    const bool posted = pool_.post([this, job] {
        auto& [day, client, reply, response] = *job;
        DailyStanding standing;
        try {
            standing = database_.daily_standing(day, client, DAILY_TOP_COUNT);
        } catch (const SqlError& e) {
            errors_.report("reading a daily board", e.what());
            return reply(refusal(std::move(response), 503, "the scores database is unavailable"));
        }
        Json top = Json::array();
        for (const DailyPlace& p : standing.top) top.push_back(place_json(p));
        // "you" is null when the standing holds no place for this client.
        Json body{{"ok", true}, {"date", day}, {"players", standing.players}, {"top", std::move(top)},
                  {"you", standing.you ? place_json(*standing.you) : Json(nullptr)}};
        reply(answer(std::move(response), 200, body));
    });
    if (!posted) {
        metrics_.refused(Refusal::busy);
        auto& [day, client, reply, response] = *job;
        reply(refusal(std::move(response), 503, "the service is busy; try again later"));
    }
}

}  // namespace skyrend::server
