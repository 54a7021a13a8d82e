/*
 * Runs a daily battle from before it is built until its result is shown, around one shared State.
 * prepare_battle puts the day's rules, location and seed in place and keeps the battle in State;
 * attach reads State, so it has to come after. From then on the battle's signals drive the rest:
 * its end records the score, sends a new best and then asks for the rank, and the shown result
 * fills a label. A keeper node under the battle takes the rules away when it is destroyed.
 */
#include "game/daily/daily_challenge.h"

#include "engine/core/log.h"
#include "engine/core/weak_ref.h"
#include "engine/core/node2d.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "game/battle/battle_controller.h"
#include "game/daily/daily_board_client.h"
#include "game/daily/daily_store.h"
#include "game/replay/replay_session.h"
#include "game/systems/campaign_state.h"
#include "game/systems/game_config.h"
#include "game/systems/leaderboard_client.h"
#include "game/systems/number_format.h"
#include "game/systems/ui_style.h"

namespace skyrend {

namespace {
// Has to match the node names in add_result_label; otherwise show_result finds no label and
// returns silently.
constexpr const char* RESULT_LABEL = "Overlay/DailyResultLabel";
constexpr int RESULT_FONT_SIZE = 26;
constexpr double RESULT_LABEL_HEIGHT = 32.0;

struct State {
    std::optional<DailyDate> forced_date;
    std::optional<DailyBattle> current;
    std::optional<int> campaign_location;  ///< selected before the daily battle, given back after
    std::string rank_text;                 ///< " · RANK 4 OF 57" once the service told it
};

State& state() {
    static State s;
    return s;
}

/// Lives with a daily battle (or a watched one): leaving it takes the day's rules away, so the
/// menus and the campaign see game.ini as it is.
class DailyRulesKeeper : public engine::Node {
public:
    /// `hud_of`: a daily battle whose HUD shows the day's best and streak, not the campaign's.
    explicit DailyRulesKeeper(BattleController* hud_of = nullptr) : engine::Node("DailyRules") {
        if (hud_of) hud_of_ = hud_of->weak_ref<BattleController>();
    }
    void _process(double) override {
        // Once, after the battle has filled its HUD with the campaign's records.
        BattleController* battle = hud_of_.get();
        // Emptied on the first frame, so later frames get null above and stop at the check below.
        hud_of_.reset();
        const State& s = state();
        if (!battle || !s.current) return;
        const auto best = DailyStore::best_for(s.current->date);
        if (battle->high_score_label) battle->high_score_label->set_text("BEST TODAY: " + format_number(best.value_or(0)));
        if (battle->total_score_label)
            battle->total_score_label->set_text("STREAK: " + std::to_string(DailyStore::streak(s.current->date)));
    }
    ~DailyRulesKeeper() override {
        GameConfig::clear_override_layer(DAILY_OVERRIDE_LAYER);
        State& s = state();
        // Empty unless prepare_battle(true) stored a location. The reset below lets the next daily
        // battle store a fresh one.
        if (s.campaign_location) CampaignState::selected_location = *s.campaign_location;
        s.campaign_location.reset();
    }

private:
    engine::WeakRef<BattleController> hud_of_;
};

std::string result_text(const DailyBattle& battle, std::int64_t score) {
    const auto best = DailyStore::best_for(battle.date);
    const int streak = DailyStore::streak(battle.date);
    // Once on_battle_ended has recorded the score, BEST includes it; the score itself stands in
    // when the day has no stored best. A streak of 1 reads "1 DAY", 0 reads "0 DAYS".
    return "DAILY " + battle.date.text() + "   SCORE " + format_number(score) + "   BEST " +
           format_number(best.value_or(score)) + "   STREAK " + std::to_string(streak) + (streak == 1 ? " DAY" : " DAYS") + state().rank_text;
}

// Called when the result appears and again when a rank arrives, in either order; each call
// rebuilds the whole text and position from State and the battle.
void show_result(BattleController& battle) {
    const State& s = state();
    auto* label = battle.get_node_as<engine::Label>(RESULT_LABEL);
    if (!label || !s.current) return;
    label->set_text(result_text(*s.current, battle.stats.location_score));
    // Above a victory's summary (its panel is fitted to the table), or where a defeat's panel
    // has room under its message.
    if (const engine::Panel* panel = battle.overlay_panel) {
        const engine::Rect2 r = panel->rect();
        // With the panel's top at y = 200, a victory puts the label at 200 - 32 - 6 = 162, a
        // defeat at 590.
        const double y = battle.victory ? r.position.y - RESULT_LABEL_HEIGHT - 6.0 : r.position.y + 390.0;
        label->set_rect({{r.position.x, y}, {r.size.x, RESULT_LABEL_HEIGHT}});
    }
    // A rank that arrives before the overlay is up only prepares the text; the label stays hidden
    // until result_shown calls again.
    label->set_visible(battle.result_overlay_shown_at >= 0.0);
}

// Nothing listens to `failed`: without an answer the result line simply stays without a rank.
void fetch_rank(BattleController& battle, DailyDate day) {
    auto& board = battle.create_child<DailyBoardClient>();
    auto life = battle.weak_ref<BattleController>();
    board.loaded.connect(battle, [life](const DailyBoard& b) {
        if (!b.rank) return;
        state().rank_text = "   RANK " + std::to_string(*b.rank) + " OF " + std::to_string(b.players);
        if (BattleController* bc = life.get()) show_result(*bc);
    });
    board.fetch(day);
}

void on_battle_ended(BattleController& battle) {
    State& s = state();
    if (!s.current || !battle.keeps_progress()) return;
    const DailyBattle& day = *s.current;
    const std::int64_t score = battle.stats.location_score;
    s.rank_text.clear();
    const bool best = DailyStore::record(day.date, score);
    if (!best) {
        fetch_rank(battle, day.date);  // the stored best keeps its place
        return;
    }
    auto& sender = battle.create_child<LeaderboardClient>("DailyScoreClient");
    sender.free_when_done(LeaderboardJob::submit);
    auto life = battle.weak_ref<BattleController>();
    // Copied, because the handler runs after this call, when State may hold another battle and
    // `day` would no longer refer to this one.
    const DailyDate date = day.date;
    // The rank is asked once the service has this result (or has refused it for good).
    const auto ask = [life, date] {
        if (BattleController* bc = life.get()) fetch_rank(*bc, date);
    };
    // Connected before the score is queued, so that an early answer is not missed. Asking for the
    // rank any sooner could bring the place of the player's older score.
    sender.score_submitted.connect(battle, ask);
    sender.score_refused.connect(battle, ask);
    sender.queue_daily_score(date.text(), day.location, score, battle.victory, ReplaySession::ended_battle_replay());
}

void add_result_label(BattleController& battle) {
    auto* overlay = battle.get_node_as<engine::CanvasLayer>("Overlay");
    if (!overlay) return;
    auto& label = overlay->create_child<engine::Label>("DailyResultLabel");
    // Under the banner, across the result panel.
    label.set_rect({{230.0, 142.0}, {820.0, RESULT_LABEL_HEIGHT}});  // placed again when shown
    label.set_align(engine::HAlign::center, engine::VAlign::center);
    label.set_style({.size = RESULT_FONT_SIZE,
                     .color = UiStyle::COLOR_GOLD,
                     .shadow_color = UiStyle::COLOR_INK,
                     .shadow_offset = {2.0, 2.0}});
    label.set_pointer_filter(engine::PointerFilter::ignore);
    label.set_visible(false);
}
}  // namespace

DailyDate DailyChallenge::today() {
    const State& s = state();
    return s.forced_date ? *s.forced_date : DailyClock::today();
}

void DailyChallenge::set_date(std::optional<DailyDate> date) { state().forced_date = date; }

void DailyChallenge::prepare_battle(bool daily) {
    State& s = state();
    s.current.reset();
    s.rank_text.clear();
    if (daily) {
        DailyBattle battle = todays_battle();
        GameConfig::set_override_layer(DAILY_OVERRIDE_LAYER, battle.overrides);
        // Stored only when empty: if a second daily battle is prepared before the keeper has given
        // the location back, selected_location is still the daily one, and storing that would lose
        // the campaign's choice.
        if (!s.campaign_location) s.campaign_location = CampaignState::selected_location;
        CampaignState::selected_location = battle.location;
        ReplaySession::set_next_battle(battle.seed, battle.date.text());
        s.current = std::move(battle);
        return;
    }
    const Replay* watched = ReplaySession::watched();
    // The day comes from the replay's header, so an old replay gets the rules of its own date. No
    // replay, or a date that does not parse, gives no day, and a layer left from before is
    // cleared.
    const auto day = watched ? parse_daily_date(watched->header.daily_date) : std::nullopt;
    if (day) GameConfig::set_override_layer(DAILY_OVERRIDE_LAYER, daily_battle_for(*day).overrides);
    else GameConfig::clear_override_layer(DAILY_OVERRIDE_LAYER);
}

void DailyChallenge::attach(BattleController& battle) {
    if (!GameConfig::has_override_layer(DAILY_OVERRIDE_LAYER) && !state().current) return;
    const bool fought = state().current.has_value();  // else a watched daily battle: its rules, nothing recorded
    battle.add_child(std::make_unique<DailyRulesKeeper>(fought ? &battle : nullptr));
    if (!fought) return;
    battle.counts_for_campaign = false;
    add_result_label(battle);
    auto life = battle.weak_ref<BattleController>();
    battle.battle_ended.connect(battle, [life] {
        if (BattleController* b = life.get()) on_battle_ended(*b);
    });
    battle.result_shown.connect(battle, [life] {
        if (BattleController* b = life.get()) show_result(*b);
    });
}

// Points into State: the next prepare_battle or reset ends what it points at, so callers must not
// keep it.
const DailyBattle* DailyChallenge::current() { return state().current ? &*state().current : nullptr; }

std::optional<std::string> DailyChallenge::why_not_that_day(const ReplayHeader& header) {
    if (header.daily_date.empty()) return std::nullopt;
    const auto day = parse_daily_date(header.daily_date);
    if (!day) return "This replay names no day (" + header.daily_date + ").";
    // Built afresh from game.ini, then compared by seed and location, not by modifiers. The seed
    // comes from seed_salt and the date, so a changed salt turns earlier replays away.
    const DailyBattle battle = daily_battle_for(*day);
    if (header.seed != battle.seed || header.location != battle.location)
        return "This replay is not the daily challenge of " + header.daily_date + ".";
    return std::nullopt;
}

void DailyChallenge::reset() {
    GameConfig::clear_override_layer(DAILY_OVERRIDE_LAYER);
    state() = {};
}

}  // namespace skyrend
