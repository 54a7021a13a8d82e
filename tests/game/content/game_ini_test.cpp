// The shipped game.ini: it parses, every file it names is in the pack, the campaign is whole and
// can be completed, the aircraft sections hold only keys the aircraft read, and numbers have the
// types their readers expect.
//
// Sections of this file:
//   Fixture and helpers       loads pack://game.ini from the source tree's assets/
//   Parsing                   no error
//   Files                     every file key, joined to its directory key, names an existing file
//   Campaign                  ten locations with their keys, unlocks in range, all reachable
//   Aircraft types            known keys with the right types, and the three behaviours
//   Value types               a table of keys read as integers, reals, booleans and texts
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/files/ini.h"
#include "engine/files/paths.h"
#include "game/systems/text_lists.h"

namespace {

using engine::IniFile;
using engine::IniValue;

// ---------------------------------------------------------------------------------------------
// Fixture and helpers
// ---------------------------------------------------------------------------------------------

enum class Kind { integer, real, boolean, text };

// Gives the failure messages a readable word for the type a key should have, so a mismatch names
// the expected type instead of printing an enum number.
const char* kind_name(Kind kind) {
    switch (kind) {
        case Kind::integer: return "integer";
        case Kind::real: return "real";
        case Kind::boolean: return "boolean";
        case Kind::text: return "text";
    }
    // Reached just by a value outside the four enumerators; every path still returns a string that
    // can be streamed.
    return "?";
}

// Asks the variant for each type in turn. Whatever is not an integer, a real or a boolean counts
// as text, so code that goes on to take the string out checks for std::string itself.
Kind kind_of(const IniValue& value) {
    if (std::holds_alternative<std::int64_t>(value)) return Kind::integer;
    if (std::holds_alternative<double>(value)) return Kind::real;
    if (std::holds_alternative<bool>(value)) return Kind::boolean;
    return Kind::text;
}

// The size test has to come first: the subtraction is unsigned, so "ui" against "_sfx" would wrap
// 2 - 4 to a huge offset and substr would throw.
bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// No length check is needed because substr cuts the count to what is there: "ui" against
// "backdrop_" compares "ui" with the whole prefix and is false.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// GoogleTest builds a new fixture for each TEST_F, so every test loads the file afresh and works
// on its own copy in ini_. The pack directory, by contrast, is set outside the fixture and has to
// be put back by hand.
class GameIniTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::set_pack_dir(SKYREND_SOURCE_PACK_DIR);
        auto loaded = engine::load_ini_file("pack://game.ini");
        // A fatal failure here leaves SetUp and makes GoogleTest skip the test body, so the tests
        // can take a parsed file for granted. TearDown still runs.
        ASSERT_EQ(loaded.status, engine::IniLoadStatus::ok)
            << "line " << loaded.error.line << ": " << loaded.error.message;
        ini_ = std::move(*loaded.file);
    }
    // Clears the directory even after a failed SetUp, so later tests in the same process do not
    // inherit the source tree's pack.
    void TearDown() override { engine::set_pack_dir({}); }

    // Null when the section or key is absent. The pointer leads into ini_, so it is good for as
    // long as the fixture is.
    const IniValue* find(std::string_view section, std::string_view key) const { return ini_.find(section, key); }

    // The text under the key; empty when absent or not a text.
    std::string text(std::string_view section, std::string_view key) const {
        const IniValue* value = find(section, key);
        // Absent and wrongly typed look the same to the caller. Tests that must tell them apart
        // call find() and check the variant.
        if (!value || !std::holds_alternative<std::string>(*value)) return {};
        return std::get<std::string>(*value);
    }

    // An aircraft type's key: its own section first, then the shared [aircraft] section.
    const IniValue* aircraft_value(std::string_view type_section, std::string_view key) const {
        // The type's own value wins whatever its type is. A value of the wrong kind is handed back
        // as it is and does not fall through to the shared section, so callers check the kind.
        if (const IniValue* own = find(type_section, key)) return own;
        return find("aircraft", key);
    }

    // A missing or non-integer count gives 0, which the campaign test's check for ten turns into a
    // failure before its loop over the locations begins.
    std::int64_t location_count() const {
        const IniValue* count = find("campaign", "location_count");
        return count && std::holds_alternative<std::int64_t>(*count) ? std::get<std::int64_t>(*count) : 0;
    }

    // The directory a file key of a section is joined to, by the game's rules; nothing for a key
    // the rules do not know, so a new file key cannot slip past unchecked.
    std::optional<std::string> directory_for(std::string_view section, std::string_view key) const {
        // Sounds are settled before any section rule, since sections with sprites hold sound keys
        // too: destroy_sfx in [aircraft_bomber] belongs to the audio directory, not to the
        // bomber's sprite_directory.
        const bool sound = ends_with(key, "_sfx") || key == "tiers";
        if (sound) return text("audio", "sfx_directory");
        if (section == "audio" && ends_with(key, "_music")) return text("audio", "music_directory");
        if (starts_with(section, "backdrop_") && key == "sheet") return std::string();  // full pack paths
        // Sounds are already gone by now, so any file key left in these three sections is taken
        // for a picture under the section's own sprite_directory.
        if (section == "turret" || section == "paratrooper" || section == "explosion") return text(section, "sprite_directory");
        if (starts_with(section, "aircraft_") || section == "aircraft") {
            // Goes through the shared fallback, so a type that names an image but no
            // sprite_directory is checked against the one in [aircraft].
            const IniValue* dir = aircraft_value(section, "sprite_directory");
            return dir && std::holds_alternative<std::string>(*dir) ? std::get<std::string>(*dir) : std::string();
        }
        // The locations have no directory of their own; background_image in [location_3] is joined
        // to the directory named in [campaign].
        if (section == "campaign" || starts_with(section, "location_")) return text("campaign", "background_directory");
        // Here the exact key decides, because the images of [ui] come from different directories.
        // A key not listed leaves the block and ends at the nullopt below, so a new one needs a
        // rule here.
        if (section == "ui") {
            if (key == "font_file") return text("ui", "font_directory");
            if (key == "main_menu_background_image" || key == "campaign_complete_background_image")
                return text("ui", "main_menu_background_directory");
            if (key == "map_menu_background_image") return text("ui", "map_menu_background_directory");
            // An empty string is a valid answer, meaning the value is joined to no directory. It
            // differs from nullopt, which means there is no rule and fails the test.
            if (key == "main_menu_flag_sheet" || key == "main_menu_barrel_image") return std::string();
        }
        return std::nullopt;
    }

    // The file names a file key holds: one name, a comma list, or the voice field of each streak
    // tier ("threshold|name|voice|ding").
    std::vector<std::string> file_names(std::string_view key, const std::string& value) const {
        std::vector<std::string> names;
        // Every value is split at commas, so a single name simply comes back as a list of one.
        for (const std::string& item : skyrend::split_list(value, ',')) {
            if (key != "tiers") {
                names.push_back(item);
                continue;
            }
            const std::vector<std::string> fields = skyrend::split_list(item, '|');
            // In "5|NAME|voice.ogg|ding.ogg" the voice is field 2, counting from zero. A tier with
            // fewer than three fields adds nothing, so a list made up of such tiers comes back
            // empty and the caller's check for names fails.
            if (fields.size() >= 3) names.push_back(fields[2]);
        }
        return names;
    }

    // Owns every value the helpers point to; replacing it would leave pointers from find()
    // dangling.
    IniFile ini_;
};

// ---------------------------------------------------------------------------------------------
// Parsing
// ---------------------------------------------------------------------------------------------

TEST_F(GameIniTest, ParsesWithEveryFixedSection) {
    // SetUp has already shown that the file parses, so what remains is that no section is missing.
    // EXPECT keeps the loop going, and one run lists all the absent ones.
    for (const char* section : {"game", "gameplay", "campaign", "difficulty", "scoring", "streak", "ui", "audio",
                                "vignette", "haptics", "floating_score", "aircraft_spawner", "aircraft_types",
                                "aircraft", "paratrooper", "turret", "bullet", "enemy_bullet", "projectile_sprites",
                                "explosion", "leaderboard", "debug"})
        EXPECT_NE(ini_.section(section), nullptr) << "[" << section << "]";
}

// ---------------------------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------------------------

TEST_F(GameIniTest, EveryFileItNamesIsInThePack) {
    // Counts the files really looked up, so the test cannot pass by matching no keys at all.
    int files_checked = 0;
    for (const engine::IniSection& section : ini_.sections()) {
        for (const auto& [key, value] : section.entries()) {
            // A key is taken for a file key by its ending alone. "_images" needs its own test
            // because it does not end in "_image", and the bare key "sheet" lacks the underscore
            // of "_sheet", so it counts in backdrop sections only. A file key with a new ending
            // has to be added here or it is skipped without a word.
            const bool file_key = ends_with(key, "_image") || ends_with(key, "_images") || ends_with(key, "_sheet") ||
                                  ends_with(key, "_sfx") || ends_with(key, "_file") || ends_with(key, "_music") ||
                                  key == "tiers" || (starts_with(section.name(), "backdrop_") && key == "sheet");
            if (!file_key) continue;
            SCOPED_TRACE("[" + section.name() + "] " + key);
            // Fatal, because std::get below would throw on any other type.
            ASSERT_TRUE(std::holds_alternative<std::string>(value));
            const std::optional<std::string> directory = directory_for(section.name(), key);
            // Stops at a file key that directory_for does not know; the dereference further down
            // relies on it.
            ASSERT_TRUE(directory.has_value()) << "no directory rule for this file key";
            const std::vector<std::string> names = file_names(key, std::get<std::string>(value));
            EXPECT_FALSE(names.empty()) << "names no file";
            for (const std::string& name : names) {
                const std::string path = engine::join_resource_path(*directory, name);
                // Tested on the joined path, so it covers both names completed by a directory key
                // and names that bring their full path.
                EXPECT_TRUE(starts_with(path, engine::PACK_PREFIX)) << path << " lies outside the pack";
                const auto file = engine::resolve_path(path);
                ASSERT_TRUE(file.has_value()) << path;
                // Mere existence would not do: a name that resolves to a folder must fail as well.
                EXPECT_TRUE(std::filesystem::is_regular_file(*file)) << path << " -> " << file->string();
                ++files_checked;
            }
        }
    }
    // Backgrounds, sprites, sheets, sounds, voices, music and the font: far more than a handful.
    EXPECT_GT(files_checked, 40);
}

// ---------------------------------------------------------------------------------------------
// Campaign
// ---------------------------------------------------------------------------------------------

TEST_F(GameIniTest, EveryLocationIsCompleteAndTheCampaignCanBeWon) {
    const std::int64_t count = location_count();
    // Fixes the count before the loop; the same number later bounds the unlock targets and is what
    // the walk at the end must reach.
    ASSERT_EQ(count, 10);
    const IniValue* initial = find("campaign", "initial_unlocked_count");
    // The walk at the end takes this integer out with std::get, which would throw on another type.
    ASSERT_TRUE(initial && std::holds_alternative<std::int64_t>(*initial));

    std::set<std::string> ids;
    // The campaign as a graph, from each location to those that winning it opens. It is filled in
    // the loop and walked afterwards, when all the locations are known.
    std::map<std::int64_t, std::vector<std::int64_t>> unlocks;
    // Starting from zero makes the first location's multiplier prove itself positive too.
    double previous_difficulty = 0.0;
    for (std::int64_t n = 1; n <= count; ++n) {
        const std::string section = "location_" + std::to_string(n);
        SCOPED_TRACE(section);
        for (const char* key : {"id", "name", "popup_name", "background_image", "aircraft_weights", "unlocks"}) {
            const IniValue* value = find(section, key);
            // Fatal, so everything below can use these texts. The type counts as well as the
            // presence: an unlocks value parsed as an integer fails here, even though it could
            // name one location.
            ASSERT_TRUE(value && std::holds_alternative<std::string>(*value)) << key << " is missing or no text";
        }
        // Trimmed before it goes into the set, so two ids that differ only in the spaces around
        // them count as the same.
        const std::string id = skyrend::trim(text(section, "id"));
        EXPECT_FALSE(id.empty());
        EXPECT_TRUE(ids.insert(id).second) << "id " << id << " is used twice";
        EXPECT_FALSE(text(section, "name").empty());

        for (const char* key : {"difficulty_multiplier", "marker_x", "marker_y"}) {
            const IniValue* value = find(section, key);
            // Makes the unguarded dereferences and std::get<double> calls below valid.
            ASSERT_TRUE(value && std::holds_alternative<double>(*value)) << key << " is missing or no real";
        }
        const double difficulty = std::get<double>(*find(section, "difficulty_multiplier"));
        // Strictly greater, so two neighbouring locations with equal multipliers fail.
        EXPECT_GT(difficulty, previous_difficulty) << "difficulty should rise through the campaign";
        previous_difficulty = difficulty;
        // Markers stand between the map's two side panels (x 354 to 926) and below its header.
        EXPECT_GT(std::get<double>(*find(section, "marker_x")), 354.0 + 18.0);
        // With the margin of 18 on both sides, marker_x has to lie strictly between 372 and 908.
        EXPECT_LT(std::get<double>(*find(section, "marker_x")), 926.0 - 18.0);
        // The same margin leaves marker_y the open range from 136 to 622.
        EXPECT_GT(std::get<double>(*find(section, "marker_y")), 118.0 + 18.0);
        EXPECT_LT(std::get<double>(*find(section, "marker_y")), 640.0 - 18.0);

        // Every weighted type has its own section with a behaviour, and its weight is a number.
        const std::vector<std::string> weights = skyrend::split_list(text(section, "aircraft_weights"), ',');
        EXPECT_FALSE(weights.empty());
        for (const std::string& entry : weights) {
            // For "drone:3" the colon is at 5, so the type is "drone" and its section
            // [aircraft_drone]. Without a colon the position is npos and substr returns the whole
            // entry as the type.
            const std::size_t colon = entry.find(':');
            const std::string type = skyrend::trim(entry.substr(0, colon));
            // Looks in the type's own section only; a behavior in the shared [aircraft] section
            // would not satisfy it.
            EXPECT_NE(find("aircraft_" + type, "behavior"), nullptr) << "type " << type;
            // An entry may leave its weight out. One that is given must be above zero, so
            // "drone:0" fails.
            if (colon != std::string::npos) {
                EXPECT_GT(skyrend::parse_real(entry.substr(colon + 1)), 0.0) << entry;
            }
        }

        for (const std::string& entry : skyrend::split_list(text(section, "unlocks"), ',')) {
            const std::int64_t target = skyrend::parse_int(entry);
            // Locations are numbered from 1. The range matters to the walk below as well, which
            // counts whatever numbers it reaches: a target of 11 would stand in for a real
            // location that nothing opens.
            EXPECT_GE(target, 1) << "unlock " << entry;
            EXPECT_LE(target, count) << "unlock " << entry;
            EXPECT_NE(target, n) << "a location unlocks itself";
            unlocks[n].push_back(target);
        }
    }

    // Winning every open location in turn opens all ten.
    std::set<std::int64_t> open;
    // Locations that are open but not yet won. A number goes in only when it is first added to the
    // open set, so each is won once and the walk ends even if locations unlock each other in a
    // circle.
    std::vector<std::int64_t> to_win;
    // The first locations in number order are open from the start: an initial count of 2 opens 1
    // and 2. A count of 0 opens none, and the final comparison fails.
    for (std::int64_t n = 1; n <= std::get<std::int64_t>(*initial); ++n) {
        open.insert(n);
        to_win.push_back(n);
    }
    while (!to_win.empty()) {
        const std::int64_t n = to_win.back();
        to_win.pop_back();
        // With 1 opening 2 and 3, and 3 opening 2 and 4, winning 1 adds 2 and 3, and winning 3
        // then adds only 4. A location without targets gets an empty list from operator[] and adds
        // nothing.
        for (std::int64_t next : unlocks[n])
            if (open.insert(next).second) to_win.push_back(next);
    }
    // Falls short when a location cannot be reached, and overshoots when more are open at the
    // start than the campaign has.
    EXPECT_EQ(static_cast<std::int64_t>(open.size()), count);
}

// ---------------------------------------------------------------------------------------------
// Aircraft types
// ---------------------------------------------------------------------------------------------

TEST_F(GameIniTest, AircraftSectionsHoldOnlyKnownKeysOfTheRightType) {
    // Aircraft keys are looked up silently, so a misspelt one would never be noticed in play.
    const std::map<std::string, Kind, std::less<>> known = {
        {"behavior", Kind::text},
        {"aircraft_speed", Kind::real},
        {"drop_interval", Kind::real},
        {"min_spawn_y", Kind::real},
        {"max_spawn_y", Kind::real},
        {"initial_action_delay", Kind::real},
        {"initial_action_delay_variance_min", Kind::real},
        {"initial_action_delay_variance_max", Kind::real},
        {"drop_min_x", Kind::real},
        {"drop_max_x", Kind::real},
        {"center_no_drop_min_x", Kind::real},
        {"center_no_drop_max_x", Kind::real},
        {"projectile_speed", Kind::real},
        {"projectile_lifetime", Kind::real},
        {"projectile_radius", Kind::real},
        {"projectile_animation_first_frame", Kind::integer},
        {"projectile_animation_last_frame", Kind::integer},
        {"projectile_animation_fps", Kind::real},
        {"projectile_sprite_scale", Kind::real},
        {"projectile_offset_x", Kind::real},
        {"projectile_offset_y", Kind::real},
        {"destroy_sfx", Kind::text},
        {"fire_sfx", Kind::text},
        {"sprite_sheet_image", Kind::text},
        {"sprite_image", Kind::text},
        {"sprite_directory", Kind::text},
        {"sprite_sheet_columns", Kind::integer},
        {"sprite_sheet_rows", Kind::integer},
        {"sprite_scale", Kind::real},
        {"sprite_offset_x", Kind::real},
        {"sprite_offset_y", Kind::real},
        {"animation_enabled", Kind::boolean},
        {"animation_fps", Kind::real},
        {"animation_first_frame", Kind::integer},
        {"animation_last_frame", Kind::integer},
        {"animation_speed_scale", Kind::real},
        {"animation_speed_max_multiplier", Kind::real},
        {"hitbox_width", Kind::real},
        {"hitbox_height", Kind::real},
        {"hitbox_offset_x", Kind::real},
        {"hitbox_offset_y", Kind::real},
        {"engine_sound_enabled", Kind::boolean},
        {"engine_sound_type", Kind::text},
        {"engine_sound_volume_db", Kind::real},
        {"engine_sound_max_instances", Kind::integer},
        {"engine_sound_speed_pitch_scale", Kind::real},
        {"engine_sound_base_frequency", Kind::real},
        {"engine_sound_pulse_frequency", Kind::real},
        {"engine_sound_noise_amount", Kind::real},
        {"engine_sound_pan_strength", Kind::real},
        {"engine_sound_speed_volume_db", Kind::real},
        {"engine_sound_distance_fade_db", Kind::real},
        {"engine_sound_non_dominant_duck_db", Kind::real},
    };
    for (const engine::IniSection& section : ini_.sections()) {
        const std::string& name = section.name();
        // [aircraft_spawner] and [aircraft_types] share the prefix but are not aircraft types, so
        // they are left out by name. Any other aircraft_ section, including one added later, is
        // held to the table.
        if (name != "aircraft" && (!starts_with(name, "aircraft_") || name == "aircraft_spawner" || name == "aircraft_types"))
            continue;
        for (const auto& [key, value] : section.entries()) {
            const auto expected = known.find(key);
            if (expected == known.end()) {
                // Reports and moves on, so one run shows all unknown keys; going further would
                // dereference the end iterator.
                ADD_FAILURE() << "[" << name << "] " << key << " is read by no aircraft";
                continue;
            }
            // Strict on purpose: a key listed as real fails when its value was parsed as an
            // integer, even where the number is the same.
            EXPECT_EQ(kind_of(value), expected->second)
                << "[" << name << "] " << key << " should be " << kind_name(expected->second);
        }
    }
}

TEST_F(GameIniTest, TheThreeAircraftTypesActAndSoundTheirOwnWay) {
    struct Expected {
        const char* section;
        const char* behavior;
        const char* engine_voice;
    };
    for (const Expected& type : {Expected{"aircraft_helicopter", "paratrooper_drop", "rotor"},
                                 Expected{"aircraft_bomber", "bomb_turret", "jet"},
                                 Expected{"aircraft_drone", "shoot_turret", "rotor"}}) {
        SCOPED_TRACE(type.section);
        // text() has no fallback, so behavior and engine voice must stand in the type's own
        // section, whereas engine_sound_enabled below may come from [aircraft].
        EXPECT_EQ(text(type.section, "behavior"), type.behavior);
        EXPECT_EQ(text(type.section, "engine_sound_type"), type.engine_voice);
        const IniValue* enabled = aircraft_value(type.section, "engine_sound_enabled");
        ASSERT_NE(enabled, nullptr);
        // Compares whole variants, so type and value must both match: an integer 1 is not accepted
        // for true.
        EXPECT_EQ(*enabled, IniValue(true));
        // The battle reads speed and height band from the type's own section only.
        for (const char* key : {"aircraft_speed", "min_spawn_y", "max_spawn_y"})
            EXPECT_NE(find(type.section, key), nullptr) << key;
        EXPECT_FALSE(text(type.section, "sprite_sheet_image").empty());
        EXPECT_FALSE(text(type.section, "destroy_sfx").empty());
    }
    // The drone fires its own shots, not the paratroopers' rifles that fire_sfx falls back to.
    EXPECT_FALSE(text("aircraft_drone", "fire_sfx").empty());
}

// ---------------------------------------------------------------------------------------------
// Value types
// ---------------------------------------------------------------------------------------------

TEST_F(GameIniTest, ValuesHaveTheTypesTheirReadersExpect) {
    struct Case {
        const char* section;
        const char* key;
        Kind kind;
    };
    // One row for each checked key. Unlike the aircraft table this is a sample, so keys of these
    // sections that are not listed pass unnoticed; a new reader that depends on a type can add its
    // row here.
    const Case cases[] = {
        {"game", "campaign_data_version", Kind::integer},
        {"game", "game_version", Kind::text},
        {"gameplay", "location_duration_seconds", Kind::real},
        {"gameplay", "current_location", Kind::integer},
        {"campaign", "location_count", Kind::integer},
        {"campaign", "initial_unlocked_count", Kind::integer},
        {"difficulty", "turret_max_health", Kind::real},
        {"difficulty", "min_spawn_interval", Kind::real},
        {"difficulty", "trooper_shoot_delay", Kind::real},
        {"aircraft_spawner", "spawn_interval", Kind::real},
        {"aircraft_spawner", "left_spawn_x", Kind::real},
        {"scoring", "helicopter_destroyed", Kind::integer},
        {"scoring", "bomber_bomb_destroyed", Kind::integer},
        {"scoring", "accuracy_tier_95_percent", Kind::integer},
        {"scoring", "hull_tier_below_name", Kind::text},
        {"streak", "tiers", Kind::text},
        {"streak", "threshold_font_size", Kind::integer},
        {"streak", "outline_size", Kind::integer},
        {"streak", "popup_y", Kind::real},
        {"streak", "voice_volume_db", Kind::real},
        {"floating_score", "z_index", Kind::integer},
        {"floating_score", "lifetime", Kind::real},
        {"turret", "rotation_speed_degrees", Kind::real},
        {"turret", "fire_interval", Kind::real},
        {"turret", "hitbox_width", Kind::real},
        {"turret", "health_bar_segments", Kind::integer},
        {"turret", "health_bar_frame_border_size", Kind::real},
        {"turret", "shell_casing_ground_y", Kind::real},
        {"paratrooper", "ground_y", Kind::real},
        {"paratrooper", "sprite_sheet_columns", Kind::integer},
        {"paratrooper", "shooting_animation_count", Kind::integer},
        {"paratrooper", "shooting_animation_1_fire_offset_x", Kind::real},
        {"paratrooper", "shooting_animation_random_phase", Kind::boolean},
        {"paratrooper", "shadow_z_index", Kind::integer},
        {"paratrooper", "landing_dust_fps", Kind::real},
        {"bullet", "animation_first_frame", Kind::integer},
        {"bullet", "animation_fps", Kind::real},
        {"enemy_bullet", "radius", Kind::real},
        {"enemy_bullet", "bomb_warning_max_instances", Kind::integer},
        {"projectile_sprites", "columns", Kind::integer},
        {"explosion", "frame_width", Kind::integer},
        {"explosion", "z_index", Kind::integer},
        {"explosion", "turret_scale", Kind::real},
        {"ui", "font_size", Kind::integer},
        {"ui", "hud_font_size", Kind::integer},
        {"ui", "main_menu_flag_columns", Kind::integer},
        {"ui", "main_menu_flag_scale", Kind::real},
        {"ui", "main_menu_barrel_z_index", Kind::integer},
        {"ui", "timer_tension_seconds", Kind::integer},
        {"ui", "timer_tick_frequency", Kind::real},
        {"ui", "location_freed_banner_font_size", Kind::integer},
        {"ui", "resume_display_seconds", Kind::real},
        {"vignette", "enabled", Kind::boolean},
        {"vignette", "inner", Kind::real},
        {"haptics", "enabled", Kind::boolean},
        {"haptics", "aircraft_ms", Kind::integer},
        {"haptics", "aircraft_amplitude", Kind::real},
        {"audio", "music_loop", Kind::boolean},
        {"audio", "sfx_volume_percent", Kind::real},
        {"audio", "music_fade_seconds", Kind::real},
        {"leaderboard", "enabled", Kind::boolean},
        {"debug", "debug", Kind::boolean},
        {"debug", "hitbox_width", Kind::real},
    };
    for (const Case& c : cases) {
        const IniValue* value = find(c.section, c.key);
        // A missing key is reported and skipped, both to protect the dereference below and to let
        // the remaining rows be checked.
        if (!value) {
            ADD_FAILURE() << "[" << c.section << "] " << c.key << " is missing";
            continue;
        }
        EXPECT_EQ(kind_of(*value), c.kind) << "[" << c.section << "] " << c.key << " should be " << kind_name(c.kind);
    }
}

TEST_F(GameIniTest, RunsOfflineOutOfTheBox) {
    // A missing key is replaced by true and so fails: the file has to say false itself, as a
    // boolean.
    EXPECT_EQ(find("leaderboard", "enabled") ? *find("leaderboard", "enabled") : IniValue(true), IniValue(false));
    EXPECT_EQ(text("leaderboard", "api_base_url"), "");
    EXPECT_EQ(text("leaderboard", "api_key"), "");
}

}  // namespace
