/*
 * Keeps the running figures of a battle and turns each report into score, HUD and popup changes. A
 * kill handler raises its own counter, works out the award and the popup's place, and hands both
 * to add_enemy_score, which records the kill and passes on to add_score. Points, shots and hits
 * then meet in _recompute, where the summary derives the location score from these counters. Hits
 * and misses also drive the streak, whose popups all end in _show_streak_text and share one label
 * and one tween. Once game_over is set, points and shot reports change nothing.
 */
#include "game/battle/battle_stats.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "engine/audio/sound_file.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/files/paths.h"
#include "engine/ui/label.h"
#include "game/effects/floating_score.h"
#include "game/battle/battle_controller.h"
#include "game/systems/game_config.h"
#include "game/systems/number_format.h"
#include "game/systems/options_manager.h"
#include "game/systems/text_lists.h"
#include "game/systems/ui_style.h"

namespace skyrend {

namespace {
// The threshold, small and missed colours are passed as fallbacks to the configurable [streak]
// colours; the outline colour is used as it stands.
constexpr engine::Color THRESHOLD_COLOR = palette_detail::rgb(0xffae4d);
constexpr engine::Color SMALL_COLOR = palette_detail::rgb(0xffe56a);
constexpr engine::Color MISSED_COLOR = palette_detail::rgb(0xf05e5e);
constexpr engine::Color POPUP_OUTLINE_COLOR = palette_detail::rgb(0x141620);
// A strip rather than a text-sized box: the label centres its text inside it, so a popup of any
// length stays in the middle without being measured.
constexpr engine::Vec2 POPUP_SIZE{1280.0, 64.0};
constexpr int POPUP_Z_INDEX = 50;  // above every other HUD item
}  // namespace

// [SECTION] statistics and reports

void BattleStats::_recompute(bool animate_score) {
    // The summary reads this object's counters back through the battle, so a caller must change
    // them before it calls here.
    location_score = battle_->summary._calculate_final_score();
    // The label animates towards the base points, not towards location_score, which includes the
    // bonuses.
    if (animate_score) battle_->feedback._animate_score_label_to(base_enemy_score);
    else battle_->feedback._update_score_label();
}

// A negative amount takes points away, down to 0. The popup shows the amount as given, even where
// the floor at 0 swallowed part of it.
void BattleStats::add_score(int amount, const engine::Vec2* popup_position) {
    if (battle_->game_over) return;
    // The sum is made in 64 bits, so it cannot overflow an int before saturated_score brings it
    // back into range.
    base_enemy_score = std::max(0, saturated_score(static_cast<std::int64_t>(base_enemy_score) + amount));
    _recompute(true);
    if (popup_position) _spawn_floating_score(amount, *popup_position);
}

// The game_over test is repeated here because the breakdown is written before add_score makes its
// own test; without it a late kill would be listed but not paid.
void BattleStats::add_enemy_score(const std::string& score_key, int amount, const engine::Vec2* popup_position) {
    if (battle_->game_over) return;
    _register_score_breakdown(score_key, amount);
    add_score(amount, popup_position);
}

// Keeps a count and the latest award, not a sum: two bombers at 25 read {2, 25}, and if the second
// paid 30 they read {2, 30}. Awards of 0 or less leave no entry, so such a kill is missing from
// the breakdown and from score_order.
void BattleStats::_register_score_breakdown(const std::string& score_key, int amount) {
    if (amount <= 0) return;
    // A new key starts at count 0 because the increment below runs for new and known keys alike.
    // Only a new key joins score_order, which keeps that list free of duplicates; _raw_score would
    // add a repeated key twice.
    auto [it, inserted] = score_breakdown.try_emplace(score_key, Breakdown{0, amount});
    if (inserted) score_order.push_back(score_key);
    it->second.count += 1;
    it->second.points = amount;
}

// A blank key is not counted. The trimming serves that test alone: the key is stored exactly as
// given, so it has to match the lookup keys letter for letter.
void BattleStats::register_enemy_spawn(const std::string& score_key) {
    if (battle_->game_over) return;
    if (score_key == "paratrooper") ++paratroopers_spawned;
    if (!trim(score_key).empty()) ++enemy_spawn_counts[score_key];
}

void BattleStats::register_aircraft_spawn(const std::string& type_name) {
    ++aircraft_spawned;
    ++enemy_spawn_counts[type_name];
}

// The score is recomputed at firing because accuracy is measured from hits against shots fired, so
// a shell still in flight already counts.
void BattleStats::register_shot_fired() {
    if (battle_->game_over) return;
    ++shots_fired;
    _recompute(false);
}

void BattleStats::register_shot_hit() {
    if (battle_->game_over) return;
    // Capped so that accuracy cannot pass 100 percent when more hits than shots are reported. The
    // streak below has no such cap and counts each reported hit.
    shots_hit = std::min(shots_hit + 1, shots_fired);
    ++hit_streak;
    _show_streak_popup(hit_streak);
    _recompute(false);
}

// Leaves the score alone: the shot was counted when it was fired, and a miss adds no hit. With no
// streak running there is nothing to end.
void BattleStats::register_shot_missed() {
    if (battle_->game_over || hit_streak == 0) return;
    // The length is kept before the reset because the popup test below still needs it.
    const int ended = hit_streak;
    hit_streak = 0;
    // A lone hit lost to the next shell is no news; a streak that ends is.
    if (ended >= GameConfig::int_value("streak", "missed_min_streak", 1)) _show_missed_popup();
}

// [SECTION] kill handlers

void BattleStats::_on_paratrooper_landed(const std::string& side) {
    if (battle_->game_over) return;
    // Any side other than "left" counts as a landing on the right.
    if (side == "left") ++landed_left;
    else ++landed_right;
    battle_->feedback._update_landing_labels();
}

// The kill counter goes up before the points are added, so the recompute inside add_score already
// sees this aircraft in the airspace bonus.
void BattleStats::_on_aircraft_destroyed(engine::Vec2 position, engine::Vec2 direction, const std::string& type_name) {
    ++aircraft_destroyed;
    battle_->request_haptic("aircraft");
    // The helicopter's award doubles as the default for the other types: a "bomber" reads
    // bomber_destroyed and, where that is not configured, is worth the same as a helicopter.
    const int fallback =
        static_cast<int>(GameConfig::bounded_int_value("scoring", "helicopter_destroyed", 10, 0, MAX_KILL_POINTS));
    const std::string key = type_name + "_destroyed";
    const int points = type_name == "helicopter" ? fallback
                                                 : static_cast<int>(GameConfig::bounded_int_value(
                                                       "scoring", key, fallback, 0, MAX_KILL_POINTS));
    engine::Vec2 offset{GameConfig::float_value("floating_score", "aircraft_offset_x", 0.0),
                        GameConfig::float_value("floating_score", "aircraft_offset_y", 0.0)};
    // The configured offset is meant for flight to the right and is mirrored for flight to the
    // left: an x offset of 12 becomes -12.
    if (direction.x < 0.0) offset.x = -offset.x;
    const engine::Vec2 at = position + offset;
    add_enemy_score(type_name, points, &at);
}

// Counted before the points are added, so the homeland bonus in the recompute includes this kill.
// The award comes from the spawning part of the battle, not from the config lookup used for
// aircraft.
void BattleStats::_on_paratrooper_destroyed(engine::Vec2 position) {
    ++paratroopers_destroyed;
    const engine::Vec2 offset{GameConfig::float_value("floating_score", "paratrooper_offset_x", 0.0),
                              GameConfig::float_value("floating_score", "paratrooper_offset_y", 0.0)};
    const engine::Vec2 at = position + offset;
    add_enemy_score("paratrooper", battle_->spawning.paratrooper_destroyed_score, &at);
}

// [SECTION] popups

void BattleStats::_spawn_floating_score(int amount, engine::Vec2 position) {
    std::unique_ptr<engine::Node> node = engine::SceneTree::instantiate(FloatingScore::SCENE_NAME);
    if (!node) return;
    node->set_process_mode(engine::ProcessMode::pausable);
    // The typed pointer is taken before ownership moves to the battle, since node is empty
    // afterwards. It is null if the scene's root is another type; the node is then still added,
    // only without setup.
    auto* score = dynamic_cast<FloatingScore*>(node.get());
    battle_->add_child_node(std::move(node));
    if (score) score->setup(amount, position);
}

std::vector<StreakTier> parse_streak_tiers(std::string_view text) {
    // Splits at a separator, dropping empty pieces (blanks are kept and trimmed by the reader).
    auto split = [](std::string_view s, char separator) {
        std::vector<std::string_view> pieces;
        std::size_t begin = 0;
        // find gives npos at the last piece, which the minimum turns into the text's length; begin
        // then becomes size + 1 and the loop ends. An empty text yields no pieces.
        while (begin <= s.size()) {
            const std::size_t end = std::min(s.find(separator, begin), s.size());
            if (end > begin) pieces.push_back(s.substr(begin, end - begin));
            begin = end + 1;
        }
        return pieces;
    };
    std::vector<StreakTier> tiers;
    for (std::string_view entry : split(text, ',')) {
        // The fields are views into this string, so it has to live as long as they are read.
        const std::string trimmed = trim(entry);
        // "3|NICE!|announcer_nice.wav|600" gives all four fields. In "3|NICE!||600" the empty
        // field is dropped, so "600" becomes the voice file and the ding keeps its default of 720.
        const std::vector<std::string_view> fields = split(trimmed, '|');
        if (fields.size() < 2) continue;
        const std::int64_t threshold = parse_int(trim(fields[0]));
        if (threshold <= 0) continue;
        StreakTier tier;
        // Clamped before narrowing: a threshold of 3000000000 becomes 2147483647 instead of
        // wrapping to a negative number.
        tier.threshold = static_cast<int>(std::min<std::int64_t>(threshold, std::numeric_limits<int>::max()));
        tier.name = trim(fields[1]);
        if (fields.size() > 2) tier.voice_file = trim(fields[2]);
        if (fields.size() > 3) tier.ding_hz = parse_real(trim(fields[3]));
        tiers.push_back(std::move(tier));
    }
    return tiers;
}

// The list is shared by all battles, and its contents are replaced when the text changes, so use
// the returned reference at once and do not keep it or its elements.
const std::vector<StreakTier>& BattleStats::_load_streak_tiers() {
    // Parsed again only when the configured text changes (every hit asks).
    static std::string parsed_text;
    static std::vector<StreakTier> tiers;
    static bool parsed = false;
    std::string text = GameConfig::text_value("streak", "tiers", DEFAULT_STREAK_TIERS);
    if (!parsed || text != parsed_text) {
        // Parsing comes before the move below, which leaves text without its contents. The tiers
        // own their strings and do not point into it.
        tiers = parse_streak_tiers(text);
        parsed_text = std::move(text);
        parsed = true;
    }
    return tiers;
}

void BattleStats::_show_streak_popup(int streak) {
    const std::vector<StreakTier>& tiers = _load_streak_tiers();
    // Only an exact match shows a tier. With the default tiers a streak of 3 shows "NICE!", 4
    // shows "x4", 5 shows "GREAT!" and 16 shows "x16". If two tiers share a threshold, the earlier
    // one in the text wins.
    const auto tier = std::find_if(tiers.begin(), tiers.end(), [streak](const StreakTier& t) { return t.threshold == streak; });
    if (tier != tiers.end()) {
        _show_streak_text(tier->name, static_cast<int>(GameConfig::int_value("streak", "threshold_font_size", 52)),
                          GameConfig::color_value("streak", "threshold_color", "", THRESHOLD_COLOR));
        _play_streak_announcer(*tier);
        return;
    }
    // Counting may wait for the first tier, so a single hit or two make no popup.
    if (GameConfig::bool_value("streak", "counts_from_first_tier", false)) {
        // The tiers stay in the order of the text, so the lowest threshold has to be searched for.
        // With no tiers at all, this setting suppresses every count.
        const auto first = std::min_element(tiers.begin(), tiers.end(), [](const StreakTier& a, const StreakTier& b) {
            return a.threshold < b.threshold;
        });
        if (first == tiers.end() || streak < first->threshold) return;
    }
    _show_streak_text("x" + format_number(std::int64_t{streak}),
                      static_cast<int>(GameConfig::int_value("streak", "small_font_size", 28)),
                      GameConfig::color_value("streak", "small_color", "", SMALL_COLOR));
}

void BattleStats::_show_missed_popup() {
    _show_streak_text(GameConfig::text_value("streak", "missed_text", "Missed!"),
                      static_cast<int>(GameConfig::int_value("streak", "missed_font_size", 34)),
                      GameConfig::color_value("streak", "missed_color", "", MISSED_COLOR));
}

void BattleStats::_play_streak_announcer(const StreakTier& tier) {
    if (!tier.voice_file.empty()) {
        const std::string path =
            engine::join_resource_path(GameConfig::text_value("audio", "sfx_directory", "pack://assets/sfx"), tier.voice_file);
        bool first_failure = false;
        // A loaded voice ends the method even when there is no OptionsManager to play it, so the
        // beep is only for a tier without a voice file or with one that fails to load.
        if (std::shared_ptr<engine::AudioStream> voice = engine::load_sound(path, &first_failure)) {
            if (auto* options = OptionsManager::instance())
                options->play_announcer(std::move(voice), GameConfig::float_value("streak", "voice_volume_db", -2.0));
            return;
        }
        if (first_failure) engine::log_warning("Could not load streak announcer: " + path);
    }
    battle_->feedback._play_countdown_beep(tier.ding_hz);
}

void BattleStats::_show_streak_text(const std::string& text, int font_size, engine::Color color) {
    if (!battle_->hud) return;
    // Created on the first popup and owned by the HUD; the member only points to it. Later popups
    // restyle the same label, so a new popup replaces the one on screen.
    if (!streak_popup_label) {
        auto& label = battle_->hud->create_child<engine::Label>("StreakPopup");
        label.set_pointer_filter(engine::PointerFilter::ignore);
        label.set_align(engine::HAlign::center, engine::VAlign::center);
        label.set_z_index(POPUP_Z_INDEX);
        streak_popup_label = &label;
    }
    engine::Label& label = *streak_popup_label;
    label.set_style(engine::LabelStyle{
        .font = battle_->feedback.ui_font(),
        .size = font_size,
        .color = color,
        .outline_size = static_cast<int>(GameConfig::int_value("streak", "outline_size", 6)),
        .outline_color = POPUP_OUTLINE_COLOR,
    });
    label.set_text(text);

    const double popup_y = GameConfig::float_value("streak", "popup_y", 84.0);
    const double rise = GameConfig::float_value("streak", "rise", 16.0);
    const double hold = GameConfig::float_value("streak", "hold_seconds", 0.35);
    const double fade = GameConfig::float_value("streak", "fade_seconds", 0.35);
    label.set_scale({1.0, 1.0});
    label.set_rect({{0.0, popup_y}, POPUP_SIZE});
    // Puts the pivot at the strip's middle, 640 by 32, so the shrinking effect stays centred on
    // the text.
    label.set_pivot_offset(POPUP_SIZE * 0.5);
    // The previous popup may have faded to 0, and without this reset the new one would stay
    // invisible until its own fade began.
    label.set_modulate(label.modulate().with_alpha(1.0));

    // The old tween is stopped first, or two would write scale, position and alpha of the one
    // label at the same time.
    if (popup_tween_) popup_tween_->kill();
    // The animations hold a weak reference because the label may be destroyed while they still
    // run; each step then does nothing.
    auto ref = label.weak_ref<engine::Label>();
    popup_tween_ = battle_->create_tween(engine::RunsDuringPause::yes);
    // All three animations start together. With the defaults the text shrinks from 1.3 to 1.0 in
    // 0.18 s and rises from y 84 to 68 over 0.70 s, while the fade waits 0.35 s and ends together
    // with the rise.
    popup_tween_->set_parallel();
    popup_tween_->value(
        1.3, 1.0, 0.18,
        [ref](double s) {
            if (auto* l = ref.get()) l->set_scale({s, s});
        },
        engine::Ease::back_out);
    popup_tween_->value(popup_y, popup_y - rise, hold + fade, [ref](double y) {
        if (auto* l = ref.get()) l->set_position({0.0, y});
    });
    popup_tween_->value(1.0, 0.0, fade, [ref](double a) {
        if (auto* l = ref.get()) l->set_modulate(l->modulate().with_alpha(a));
    }).delay(hold);
}

}  // namespace skyrend
