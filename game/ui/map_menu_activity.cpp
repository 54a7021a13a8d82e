// What the map does once it is built: the online table, the offline queue, the highlights of
// the locations just freed and unlocked, the location pop-up and the scene changes.
// Contents: first frame · leaderboard · watching an online best · queue · highlights · pop-up and
// scene changes
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/render/text_fit.h"
#include "game/replay/replay_controls.h"
#include "game/replay/replay_file.h"
#include "game/replay/replay_session.h"
#include "game/systems/number_format.h"
#include "game/systems/campaign_state.h"
#include "game/systems/leaderboard_client.h"
#include "game/ui/map_menu.h"

namespace skyrend {

using namespace map_menu;
using nlohmann::json;

namespace {

// Freed highlight: flash in, pulses, flash out.
constexpr double FREED_TINT_IN_SECONDS = 0.1;
constexpr double FREED_PULSE_SCALE = 1.4;
constexpr double FREED_PULSE_UP_SECONDS = 0.22;
constexpr double FREED_PULSE_DOWN_SECONDS = 0.26;
constexpr double FREED_TINT_OUT_SECONDS = 0.2;

// Unlock highlight.
constexpr double UNLOCK_TINT_IN_SECONDS = 0.08;
constexpr double UNLOCK_PULSE_SCALE = 1.32;
constexpr double UNLOCK_PULSE_UP_SECONDS = 0.22;
constexpr double UNLOCK_PULSE_DOWN_SECONDS = 0.28;
constexpr double UNLOCK_TINT_OUT_SECONDS = 0.18;

struct Pulse {
    engine::Color flash;
    double tint_in;
    int loops;
    double scale;
    double up;
    double down;
    double tint_out;
};

/// One tween on the marker: tint to the flash colour, pulse `loops` times, tint back to white.
void play_pulse(engine::Control& marker, const Pulse& p) {
    engine::Control* m = &marker;  // the tween belongs to the marker and dies with it
    const auto tint = [m](engine::Color from, engine::Color to) {
        return [m, from, to](double t) { m->set_modulate(from.lerp(to, t)); };
    };
    const auto scale = [m](double from, double to) {
        return [m, from, to](double t) {
            const double s = from + (to - from) * t;
            m->set_scale({s, s});
        };
    };
    const engine::Color white = engine::Color::white();
    auto tween = marker.create_tween(engine::RunsDuringPause::yes);
    tween->track(p.tint_in, tint(white, p.flash));
    for (int i = 0; i < p.loops; ++i) {
        tween->track(p.up, scale(1.0, p.scale), engine::Ease::back_out);
        tween->track(p.down, scale(p.scale, 1.0), engine::Ease::sine_in_out);
    }
    tween->track(p.tint_out, tint(p.flash, white));
}

// The most of a name from the service that a table cell is given: the longest name the service
// stores (96 bytes), more than the widest cell shows at its smallest size; what is left is
// fitted to the cell with "..." after it.
constexpr std::size_t MAX_SHOWN_NAME_BYTES = 96;
// A level id longer than this names no location of any campaign: its entry is skipped.
constexpr std::size_t MAX_LEVEL_ID_BYTES = 64;

/// A leaderboard value as text: strings as they are, numbers in their plain form; "" otherwise.
std::string as_text(const json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer() || value.is_number_unsigned()) return value.dump();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) {
            return std::to_string(static_cast<long long>(d));
        }
        return value.dump();
    }
    return {};
}

/// A leaderboard score as a whole number: numbers cut toward zero, numeric texts read; 0 otherwise.
long long as_whole_number(const json& value) {
    constexpr double LIMIT = 9.0e18;
    if (value.is_number_integer()) return value.get<long long>();
    if (value.is_number_unsigned()) {
        const auto u = value.get<unsigned long long>();
        return u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())
                   ? std::numeric_limits<long long>::max()
                   : static_cast<long long>(u);
    }
    double d = 0.0;
    if (value.is_number_float()) {
        d = value.get<double>();
    } else if (value.is_string()) {
        const std::string text = value.get<std::string>();
        char* end = nullptr;
        d = std::strtod(text.c_str(), &end);
        if (end == text.c_str()) return 0;
    } else {
        return 0;
    }
    if (!std::isfinite(d)) return 0;
    return static_cast<long long>(std::clamp(std::trunc(d), -LIMIT, LIMIT));
}

/// The `player_name` of a record, "-" when it is missing or empty.
/// The player's name of a leaderboard record, cut to MAX_SHOWN_NAME_BYTES; "-" when it has none.
std::string player_or_dash(const json& record) {
    const auto it = record.find("player_name");
    const std::string name = it == record.end() ? std::string() : as_text(*it);
    return name.empty() ? "-" : std::string(engine::cut_to_bytes(name, MAX_SHOWN_NAME_BYTES));
}

long long score_of(const json& record) {
    const auto it = record.find("score");
    return it == record.end() ? 0 : as_whole_number(*it);
}

/// True only for a boolean true: a service that does not send the field marks nothing.
bool flag_of(const json& record, const char* key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_boolean() && it->get<bool>();
}

/// The stored record whose replay the service holds, from `has_replay` and `submission_id`; 0
/// when it holds none (or an older service says nothing of replays).
std::int64_t watchable_submission(const json& record) {
    if (!flag_of(record, "has_replay")) return 0;
    const auto it = record.find("submission_id");
    if (it == record.end() || !(it->is_number_integer() || it->is_number_unsigned())) return 0;
    const long long id = as_whole_number(*it);
    return id > 0 ? id : 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// first frame
// ---------------------------------------------------------------------------------------------

void MapMenu::_on_first_frame_end() {
    _fetch_remote_leaderboard();
    _flush_pending_leaderboard_scores();
    _play_recent_freed_highlight();
    _play_recent_unlock_highlights();
}

// ---------------------------------------------------------------------------------------------
// leaderboard
// ---------------------------------------------------------------------------------------------

void MapMenu::_fetch_remote_leaderboard() {
    // The same rule the client applies, checked first so a disabled service makes no client.
    if (!LeaderboardClient::_is_enabled()) return;
    auto& client = create_child<LeaderboardClient>("LeaderboardFetchClient");
    client.free_when_done(LeaderboardJob::fetch);
    client.leaderboard_loaded.connect(*this, [this](const json& data) { _fill_leaderboard_panel(data); });
    client.leaderboard_failed.connect(*this, [this] {
        if (leaderboard_summary_player_label) _set_cell_text(*leaderboard_summary_player_label, LEADERBOARD_OFFLINE_TEXT);
    });
    client.fetch_leaderboard();
}

void MapMenu::_fill_leaderboard_panel(const json& data) {
    if (!data.is_object() || leaderboard_rows == nullptr) return;

    const auto best_it = data.find("global_best");
    const json best = best_it != data.end() && best_it->is_object() ? *best_it : json::object();
    _set_cell_text(*leaderboard_summary_player_label, player_or_dash(best));
    _set_cell_text(*leaderboard_summary_score_label, CellText::number(score_of(best)));

    std::unordered_map<std::string, json> by_level;
    if (const auto levels = data.find("levels"); levels != data.end() && levels->is_array()) {
        for (const json& entry : *levels) {
            if (!entry.is_object()) continue;
            const auto id = entry.find("level_id");
            const std::string level_id = id == entry.end() ? std::string() : as_text(*id);
            if (level_id.empty() || level_id.size() > MAX_LEVEL_ID_BYTES) continue;
            by_level[level_id] = entry;  // a later entry replaces an earlier one
        }
    }

    for (const auto& row : leaderboard_rows->children()) row->queue_free();
    static const json NO_ENTRY = json::object();
    for (int n = 1; n <= CampaignState::get_location_count(); ++n) {
        const auto found = by_level.find(CampaignState::get_location_id(n));
        const json& entry = found == by_level.end() ? NO_ENTRY : found->second;
        engine::Row& row =
            _add_table_row(*leaderboard_rows, "Row" + std::to_string(n), map_sizes().table_row_height,
                           {_format_location_number(n), CampaignState::get_location_name(n), player_or_dash(entry),
                            CellText::number(score_of(entry))},
                           {engine::HAlign::left, engine::HAlign::left, engine::HAlign::left, engine::HAlign::right},
                           _location_name_font_size());
        // A best whose replay the service holds is a WATCH button in the score's place.
        if (const std::int64_t submission = watchable_submission(entry); submission > 0) {
            if (auto* best = dynamic_cast<engine::Label*>(row.get_node("Best"))) {
                const std::string shown = best->text();
                row.remove_child(*best);
                auto& watch = row.add_child(
                    std::make_unique<WatchOnlineButton>(submission, shown, engine::Vec2{map_sizes().table_columns[3], map_sizes().table_row_height}));
                watch.pressed.connect(*this, [this, submission] { _on_watch_online_pressed(submission); });
            }
        }
        if (flag_of(entry, "verified")) row.add_child(std::make_unique<VerifiedMark>());
    }
}

// ---------------------------------------------------------------------------------------------
// watching an online best
// ---------------------------------------------------------------------------------------------

void MapMenu::_on_watch_online_pressed(std::int64_t submission_id) {
    if (_replay_fetch.get() != nullptr) return;  // one fetch at a time
    auto& client = create_child<LeaderboardClient>("ReplayFetchClient");
    client.free_when_done(LeaderboardJob::replay);
    client.replay_loaded.connect(*this, [this](const std::string& bytes) { _watch_fetched_replay(bytes); });
    client.replay_failed.connect(*this, [this](const std::string& reason) { _show_watch_message(reason); });
    _replay_fetch = client.weak_ref<engine::Node>();
    _show_watch_message(FETCHING_REPLAY_TEXT);
    client.fetch_replay(submission_id);
}

void MapMenu::_watch_fetched_replay(const std::string& bytes) {
    std::variant<Replay, ReplayError> read = decode_replay(bytes);
    if (const auto* damaged = std::get_if<ReplayError>(&read)) {
        engine::log_warning("Could not watch the online replay: " + damaged->reason);
        return _show_watch_message(DAMAGED_REPLAY_TEXT);
    }
    // Another version of the game, or another game.ini: it says so and does not play.
    if (const auto refused = ReplaySession::watch(std::move(std::get<Replay>(read)))) return _show_watch_message(*refused);
    ReplayControls::set_exit_scene("MapMenu");
    if (engine::SceneTree* t = tree()) t->change_scene("Main");
}

void MapMenu::_show_watch_message(const std::string& text) {
    if (watch_message_label == nullptr) return;
    _set_cell_text(*watch_message_label, text, WATCH_MESSAGE_FONT_SIZE);
    watch_message_label->show();
    const int serial = ++_watch_message_serial;
    start_timer(WATCH_MESSAGE_SECONDS, [this, serial] {
        if (serial == _watch_message_serial && watch_message_label != nullptr) watch_message_label->hide();
    }, engine::RunsDuringPause::yes);
}

// ---------------------------------------------------------------------------------------------
// queue
// ---------------------------------------------------------------------------------------------

void MapMenu::_flush_pending_leaderboard_scores() {
    auto& client = create_child<LeaderboardClient>("PendingScoresClient");
    client.free_when_done(LeaderboardJob::flush);
    client.flush_pending_scores();
}

// ---------------------------------------------------------------------------------------------
// highlights
// ---------------------------------------------------------------------------------------------

void MapMenu::_prepare_highlight(engine::Control& marker) {
    marker.set_pivot_offset(marker.size() * 0.5);
    marker.set_scale({1.0, 1.0});
    marker.set_modulate(engine::Color::white());
    marker.set_z_index(HIGHLIGHT_Z);
}

void MapMenu::_play_recent_freed_highlight() {
    const int location = CampaignState::consume_recently_freed_location();
    if (location <= 0) return;
    const auto it = marker_buttons.find(location);
    if (it == marker_buttons.end()) return;
    _prepare_highlight(*it->second);
    play_pulse(*it->second, {UiStyle::COLOR_FREED, FREED_TINT_IN_SECONDS, FREED_HIGHLIGHT_LOOPS, FREED_PULSE_SCALE,
                             FREED_PULSE_UP_SECONDS, FREED_PULSE_DOWN_SECONDS, FREED_TINT_OUT_SECONDS});
}

void MapMenu::_play_recent_unlock_highlights() {
    for (const int location : CampaignState::consume_recently_unlocked_locations()) {
        const auto it = marker_buttons.find(location);
        if (it == marker_buttons.end()) continue;
        MapMarker& marker = *it->second;
        _prepare_highlight(marker);
        marker.set_style(engine::ButtonState::normal,
                         _make_marker_style(UiStyle::COLOR_PANEL_SOLID, UiStyle::COLOR_ORANGE));
        marker.set_style(engine::ButtonState::hover,
                         _make_marker_style(UiStyle::COLOR_PANEL_HOVER, UiStyle::COLOR_WHITE));
        play_pulse(marker, {COLOR_UNLOCK_FLASH, UNLOCK_TINT_IN_SECONDS, UNLOCK_HIGHLIGHT_LOOPS, UNLOCK_PULSE_SCALE,
                            UNLOCK_PULSE_UP_SECONDS, UNLOCK_PULSE_DOWN_SECONDS, UNLOCK_TINT_OUT_SECONDS});
    }
}

// ---------------------------------------------------------------------------------------------
// pop-up and scene changes
// ---------------------------------------------------------------------------------------------

void MapMenu::_show_location_popup(int location_id) {
    if (location_popup == nullptr) return;
    popup_location_id = std::clamp(location_id, 1, CampaignState::get_location_count());
    location_popup_title->set_text("LOCATION " + _format_location_number(popup_location_id));
    _set_cell_text(*location_popup_name, CampaignState::get_location_popup_name(popup_location_id),
                   map_menu::POPUP_NAME_FONT_SIZE);
    engine::TextureRef preview = _load_location_preview(popup_location_id);
    const bool has_preview = preview != nullptr;
    location_popup_preview->set_texture(std::move(preview));
    location_popup_preview->set_visible(has_preview);
    location_popup_empty_preview->set_visible(!has_preview);
    _update_watch_best_button();
    location_popup->show();
    if (popup_start_button != nullptr) popup_start_button->grab_focus();
}

void MapMenu::_hide_location_popup() {
    if (location_popup == nullptr) return;
    location_popup->hide();
    if (const auto marker = marker_buttons.find(popup_location_id); marker != marker_buttons.end())
        marker->second->grab_focus();
}

void MapMenu::_unhandled_input(engine::InputEvent& e) {
    if (e.type != engine::InputEventType::key || !e.pressed || e.echo || !engine::is_back_key(e.key)) return;
    e.set_handled();
    if (location_popup != nullptr && location_popup->visible()) {
        _hide_location_popup();
    } else if (_table_shown()) {
        _toggle_table(nullptr);
    } else {
        _on_back_pressed();
    }
}

void MapMenu::_on_start_pressed() {
    CampaignState::select_location(popup_location_id);
    if (engine::SceneTree* t = tree()) t->change_scene("Main");
}

void MapMenu::_on_back_pressed() {
    if (_table_shown()) {
        _toggle_table(nullptr);
        return;
    }
    if (engine::SceneTree* t = tree()) t->change_scene("MainMenu");
}

bool MapMenu::_table_shown() const {
    if (!map_sizes().tables_take_turns) return false;
    return (campaign_panel != nullptr && campaign_panel->visible()) ||
           (leaderboard_panel != nullptr && leaderboard_panel->visible());
}

void MapMenu::_toggle_table(engine::Panel* table) {
    if (!map_sizes().tables_take_turns) return;
    const bool open = table != nullptr && !table->visible();
    for (engine::Panel* panel : {campaign_panel, leaderboard_panel})
        if (panel != nullptr) panel->set_visible(open && panel == table);
    // The button that opened a table stays lit, so the next press closes it again.
    for (auto [button, shows] : {std::pair{campaign_table_button, campaign_panel}, {scores_table_button, leaderboard_panel}})
        if (button != nullptr) button->set_text_color(engine::ButtonState::normal, open && shows == table ? UiStyle::COLOR_WHITE : UiStyle::COLOR_GOLD);
}

}  // namespace skyrend
