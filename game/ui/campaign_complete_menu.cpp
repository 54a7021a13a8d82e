/*
 * Builds the end-of-campaign screen once, when the node becomes ready, and then keeps its
 * fireworks going. The build step starts the music, then adds the decorations, a panel with medal,
 * statistics and buttons, the opening bursts and a hidden credits overlay. Each frame the menu
 * ages, moves and removes the sparks in one list, and the fireworks layer, made from that list,
 * paints them as fading squares. The credits overlay covers the screen while shown, and opening or
 * closing it moves the keyboard focus along.
 */
#include "game/ui/campaign_complete_menu.h"

// Contents: layout constants · number formats · fireworks layer · building the screen ·
// completion panel · statistics · credits overlay · fireworks · buttons

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/scene_tree.h"
#include "engine/platform/platform.h"
#include "engine/render/canvas.h"
#include "engine/render/texture.h"
#include "game/systems/number_format.h"
#include "game/systems/options_manager.h"
#include "game/systems/score_store.h"
#include "game/systems/game_config.h"
#include "game/systems/ui_style.h"
#include "game/systems/ui_style_background.h"
#include "game/systems/menu_layout.h"
#include "game/systems/ui_style_buttons.h"
#include "game/systems/ui_style_decor.h"

namespace skyrend {

// ---------------------------------------------------------------------------------------------
// layout constants
// ---------------------------------------------------------------------------------------------

namespace {

using engine::HAlign;
using engine::Vec2;

// Together with the decorations the layers stack from back to front as fireworks 0, panel 1, panel
// content 12, title 20, flag 30, barrel 31 and credits 200. The credits must stay highest to cover
// the rest.
constexpr int FIREWORKS_Z = 0;
constexpr int PANEL_Z = 1;
constexpr int PANEL_CONTENT_Z = 12;
constexpr int CREDITS_Z = 200;

// The rows below are cut to this width. Statistics fill it exactly with 286 + 22 + 240, and so do
// the buttons with 3 × 172 + 2 × 16; the medal row needs 76 + 10 + 448 = 534. Widening a cell
// means widening this too.
constexpr double CONTENT_WIDTH = 548.0;
constexpr double CONTENT_GAP = 10.0;
constexpr Vec2 HEADING_SIZE{CONTENT_WIDTH, 48.0};
constexpr int HEADING_FONT_SIZE = 48;

constexpr const char* MEDAL_PATH = "pack://assets/sprites/medal.png";
constexpr Vec2 MEDAL_ROW_SIZE{CONTENT_WIDTH, 88.0};
constexpr double MEDAL_ROW_GAP = 10.0;
constexpr Vec2 MEDAL_SIZE{76.0, 84.0};
constexpr Vec2 MEDAL_TEXT_SIZE{448.0, 70.0};
constexpr int MEDAL_TEXT_FONT_SIZE = 28;
constexpr const char* MEDAL_TEXT = "DEFENDER MEDAL - Korvania stands defended.";

// Four rows of 26 with three gaps of 2 need 110 pixels, so a fifth row would outgrow this height.
constexpr Vec2 STATS_TABLE_SIZE{CONTENT_WIDTH, 112.0};
constexpr double STATS_COLUMN_GAP = 22.0;
constexpr double STATS_ROW_GAP = 2.0;
constexpr Vec2 STAT_NAME_SIZE{286.0, 26.0};
constexpr Vec2 STAT_VALUE_SIZE{240.0, 26.0};
constexpr int STAT_FONT_SIZE = 28;

constexpr Vec2 BUTTON_ROW_SIZE{CONTENT_WIDTH, 50.0};
// Statistics and buttons end up 10 + 8 + 10 = 28 pixels apart.
constexpr double BUTTON_ROW_GAP = 8.0;  // and the column's own gap on either side
constexpr double BUTTON_GAP = 16.0;
constexpr Vec2 BUTTON_SIZE{172.0, 50.0};
constexpr ByLayout<double> PANEL_SHIFT_DOWN{.desktop = 0.0, .phone = 34.0};

constexpr double CREDITS_VEIL_ALPHA = 0.58;
// Leaves 32 pixels on either side of the 536 wide content. Text, button and the two gaps take 166
// + 50 + 32 = 248 of the height, so 104 remain for the heading and the margins.
constexpr Vec2 CREDITS_PANEL_SIZE{600.0, 352.0};
constexpr double CREDITS_WIDTH = 536.0;
constexpr double CREDITS_GAP = 16.0;
constexpr int CREDITS_TITLE_FONT_SIZE = 40;
constexpr int CREDITS_TEXT_FONT_SIZE = 30;
constexpr Vec2 CREDITS_TEXT_SIZE{CREDITS_WIDTH, 166.0};
constexpr Vec2 CREDITS_BACK_SIZE{CREDITS_WIDTH, 50.0};
constexpr const char* CREDITS_TEXT =
    "Development, graphics and music\n"
    "by the Skyrend team.\n"
    "\n"
    "Made with SDL, Pillow, NumPy and SoX,\n"
    "voices by eSpeak NG.";

constexpr Vec2 LABEL_SHADOW_OFFSET{3.0, 3.0};
// Below this share of its life a spark draws a pixel smaller.
constexpr double SPARK_SHRINK_AT = 0.45;
// With sizes starting at 3 a shrunk spark is never below 2 anyway; the floor matters once the
// smallest size is lowered.
constexpr int SPARK_MIN_SIDE = 2;
constexpr double SPARK_ANGLE_JITTER = 0.08;     // radians
constexpr double SPARK_MIN_SPEED = 56.0;        // pixels per second
constexpr double SPARK_MAX_SPEED = 138.0;
constexpr double SPARK_MIN_LIFE = 0.95;         // seconds
constexpr int SPARK_MIN_SIZE = 3;               // pixels
constexpr int SPARK_MAX_SIZE = 6;
// Where random bursts go off: the sky above the title and the panel.
constexpr double BURST_MIN_X = 100.0;
constexpr double BURST_MAX_X = 1180.0;
constexpr double BURST_MIN_Y = 80.0;
constexpr double BURST_MAX_Y = 245.0;

/// A label of this screen: the text at its minimum size, font size and colour in the UI font,
/// centred vertically, with an ink drop shadow 3 pixels right and down.
std::unique_ptr<engine::Label> make_label(const std::string& name, const std::string& text, Vec2 minimum_size,
                                          int font_size, engine::Color color, HAlign align = HAlign::left) {
    auto label = std::make_unique<engine::Label>(name, text);
    label->set_style({
        .font = UiStyle::_load_ui_font(UiScreen::campaign_complete),
        .size = MenuLayout::text_size(font_size),
        .color = color,
        .shadow_color = UiStyle::COLOR_INK,
        .shadow_offset = LABEL_SHADOW_OFFSET,
    });
    label->set_align(align, engine::VAlign::center);
    label->set_custom_minimum_size(minimum_size);
    label->set_pointer_filter(engine::PointerFilter::ignore);
    return label;
}

// Names the screen explicitly, because the shared button maker otherwise assumes the main menu and
// its looks.
std::unique_ptr<engine::Button> make_button(const std::string& text, std::function<void()> callback, Vec2 size) {
    return _make_menu_button(text, std::move(callback), size, UiScreen::campaign_complete);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// number formats
// ---------------------------------------------------------------------------------------------

std::string _format_percent_value(std::int64_t count, std::int64_t total) {
    // Covers a campaign with nothing recorded, where there is no total to divide by.
    if (total <= 0) return "0% (0/0)";
    return format_percent(count, total) + " (" + format_number(count) + "/" + format_number(total) + ")";
}

// ---------------------------------------------------------------------------------------------
// fireworks layer
// ---------------------------------------------------------------------------------------------

FireworksLayer::FireworksLayer(const std::vector<FireworkParticle>& particles)
    : engine::Control("Fireworks"), particles_(particles) {
    set_pointer_filter(engine::PointerFilter::ignore);
}

void FireworksLayer::_draw(engine::Canvas& canvas) {
    for (const FireworkParticle& spark : particles_) {
        // The share of life left, which drives both opacity and size. A spark without a positive
        // maximum counts as spent instead of dividing by zero.
        const double a = std::clamp(spark.max_life > 0.0 ? spark.life / spark.max_life : 0.0, 0.0, 1.0);
        // A spark of size 5 draws 5 pixels wide while more than 0.45 of its life is left, then 4.
        const int side = a > SPARK_SHRINK_AT ? spark.size : std::max(SPARK_MIN_SIDE, spark.size - 1);
        // Half the side is taken off so that the square is centred on the spark and shrinks evenly
        // around it.
        const double half = side * 0.5;
        canvas.draw_rect({spark.position - Vec2{half, half}, {static_cast<double>(side), static_cast<double>(side)}},
                         spark.color.with_alpha(spark.color.a * a));
    }
}

// ---------------------------------------------------------------------------------------------
// building the screen
// ---------------------------------------------------------------------------------------------

CampaignCompleteMenu::CampaignCompleteMenu() : engine::Control("CampaignCompleteMenu") {
    set_pointer_filter(engine::PointerFilter::ignore);
    // Room for the most sparks ever alive (a burst may start just under the limit).
    firework_particles.reserve(fireworks::BURST_LIMIT + fireworks::MAX_SPARKS);
}

CampaignCompleteMenu::~CampaignCompleteMenu() = default;

void CampaignCompleteMenu::_ready() {
    // A repeated call does nothing, so children, music and opening bursts are not added a second
    // time.
    if (_built) return;
    _built = true;
    _build();
}

void CampaignCompleteMenu::_build() {
    // Seeded before anything else because the opening bursts further down already draw from this
    // generator.
    firework_rng.seed(engine::Rng::next_seed());
    // The screen's own theme; a pack without one plays the main menu's.
    if (OptionsManager* options = OptionsManager::instance())
        options->play_music_from_config(GameConfig::has_value("audio", "campaign_complete_music") ? "campaign_complete_music"
                                                                                               : "main_menu_music");
    set_anchors_and_offsets_preset(engine::LayoutPreset::full_rect);
    set_theme(UiStyle::_make_ui_theme(UiScreen::campaign_complete));

    _add_background(*this, UiScreen::campaign_complete);

    // Built from the same list that the stepping code changes, so the layer has no spark state of
    // its own to update.
    fireworks_layer = &create_child<FireworksLayer>(firework_particles);
    fireworks_layer->set_anchors_and_offsets_preset(engine::LayoutPreset::full_rect);
    fireworks_layer->set_z_index(FIREWORKS_Z);

    _add_main_menu_flag(*this, UiScreen::campaign_complete);
    _add_main_menu_barrel(*this, UiScreen::campaign_complete);
    title = &_build_title(*this, GAME_TITLE, TITLE_BASE_Y, UiScreen::campaign_complete);

    _build_completion_panel();

    // The opening bursts follow the same spark limit as later ones, so a burst is skipped if the
    // list is already too full.
    for (const Vec2 centre : fireworks::OPENING_BURSTS) _fire_burst_at(centre);
    // Set after the opening bursts, so the first random one waits this long.
    firework_cooldown = fireworks::OPENING_COOLDOWN;

    _add_version_label(*this, UiScreen::campaign_complete);
    _build_credits_overlay();
}

// ---------------------------------------------------------------------------------------------
// completion panel
// ---------------------------------------------------------------------------------------------

void CampaignCompleteMenu::_build_completion_panel() {
    // Panel and content are siblings, not parent and child. The panel is sized around the finished
    // content at the end of this method, and its lower layer keeps it behind the text.
    completion_panel = &create_child<engine::Panel>("CompletionPanel", UiStyle::panel_stylebox());
    completion_panel->set_z_index(PANEL_Z);
    completion_panel->set_pointer_filter(engine::PointerFilter::ignore);

    auto& column = create_child<engine::Column>("CompletionContent");
    column.set_z_index(PANEL_CONTENT_Z);
    column.set_separation(CONTENT_GAP);
    column.set_alignment(engine::BoxAlign::center);
    column.set_custom_minimum_size({CONTENT_WIDTH, 0.0});
    // Only the anchors are set here; the offsets follow from the content's size once the column is
    // filled.
    column.set_anchors_preset(engine::LayoutPreset::center);
    column.set_pointer_filter(engine::PointerFilter::ignore);
    completion_content = &column;

    column.add_child(make_label("Heading", "CAMPAIGN COMPLETE", HEADING_SIZE, HEADING_FONT_SIZE, UiStyle::COLOR_GOLD,
                                HAlign::center));

    auto& medal_row = column.create_child<engine::Row>("MedalRow");
    medal_row.set_custom_minimum_size(MEDAL_ROW_SIZE);
    medal_row.set_separation(MEDAL_ROW_GAP);
    medal_row.set_alignment(engine::BoxAlign::center);
    medal_row.set_pointer_filter(engine::PointerFilter::ignore);
    // Without the picture the row still gets its text, and the medal pointer is not assigned, so
    // users of it must allow for that.
    if (engine::TextureRef picture = engine::load_texture(MEDAL_PATH)) {
        auto& image = medal_row.create_child<engine::Picture>("Medal", std::move(picture));
        image.set_stretch(engine::PictureStretch::fit);
        // The layout takes the fixed medal size below instead of the picture's own, so a picture
        // of other dimensions does not stretch the row.
        image.set_ignore_texture_size(true);
        image.set_custom_minimum_size(MEDAL_SIZE);
        image.set_size_flags_vertical(engine::SizeFlags::shrink_center);
        image.set_pointer_filter(engine::PointerFilter::ignore);
        medal = &image;
    }
    auto text = make_label("MedalText", MEDAL_TEXT, MEDAL_TEXT_SIZE, MEDAL_TEXT_FONT_SIZE, UiStyle::COLOR_ORANGE,
                           HAlign::center);
    // The line may break to stay within its 448 pixels instead of pushing the row wider.
    text->set_autowrap(true);
    text->set_size_flags_vertical(engine::SizeFlags::shrink_center);
    medal_label = &medal_row.add_child(std::move(text));

    _build_stats_table(column);

    // Room between the statistics and the buttons.
    auto& gap = column.create_child<engine::Control>("ButtonGap");
    gap.set_custom_minimum_size({CONTENT_WIDTH, BUTTON_ROW_GAP});
    gap.set_pointer_filter(engine::PointerFilter::ignore);

    auto& buttons = column.create_child<engine::Row>("Buttons");
    buttons.set_custom_minimum_size(BUTTON_ROW_SIZE);
    buttons.set_separation(BUTTON_GAP);
    buttons.set_alignment(engine::BoxAlign::center);
    buttons.set_pointer_filter(engine::PointerFilter::ignore);
    // The row owns the buttons and the menu keeps plain pointers to them. The callbacks capture
    // the menu itself, which is their ancestor in the tree.
    main_menu_button = &buttons.add_child(make_button("MAIN MENU", [this] { _on_main_menu_pressed(); }, BUTTON_SIZE));
    credits_button = &buttons.add_child(make_button("CREDITS", [this] { _show_credits(); }, BUTTON_SIZE));
    exit_button = &buttons.add_child(make_button("EXIT", [this] { _on_exit_pressed(); }, BUTTON_SIZE));

    // Must come after the last child is added, since the content's minimum size is measured at
    // this point.
    _fit_panel_to(column, *completion_panel, COMPLETION_PANEL_BOTTOM_PADDING);
    // A phone's taller panel would reach the title: it sits lower, clear of the letters.
    if (const double shift = PANEL_SHIFT_DOWN(); shift != 0.0) {
        // Both get the same shift, so the panel stays wrapped around its content. Top and bottom
        // move together, which leaves the heights unchanged.
        for (engine::Control* moved : {static_cast<engine::Control*>(&column), static_cast<engine::Control*>(completion_panel)}) {
            engine::Offsets at = moved->offsets();
            at.top += shift;
            at.bottom += shift;
            moved->set_offsets(at);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// statistics
// ---------------------------------------------------------------------------------------------

void CampaignCompleteMenu::_build_stats_table(engine::Column& column) {
    // Read once while building; the table does not follow later changes to the stored statistics.
    const nlohmann::json best = ScoreStore::get_campaign_best_stats();
    const auto count = [&best](const char* key) -> std::int64_t {
        const auto it = best.find(key);
        // A missing entry counts as 0, so with both its numbers missing a row reads "0% (0/0)".
        return it == best.end() ? 0 : ScoreStore::whole_number(*it);
    };
    struct Row {
        const char* name;
        std::string value;
    };
    // The values are formatted up front, and a negative total score shows as 0. Each row also
    // fills one slot of the stored value labels, so adding a row means making room there too.
    const std::array<Row, 4> rows{{
        {"Final Campaign Score", format_number(std::max<std::int64_t>(0, ScoreStore::get_total_score()))},
        {"Accuracy", _format_percent_value(count("shots_hit"), count("shots_fired"))},
        {"Aircraft Destroyed", _format_percent_value(count("aircraft_destroyed"), count("aircraft_total"))},
        {"Paratroopers Destroyed", _format_percent_value(count("troopers_destroyed"), count("troopers_total"))},
    }};

    auto& table = column.create_child<engine::Grid>("StatsTable", 2);
    table.set_custom_minimum_size(STATS_TABLE_SIZE);
    table.set_h_separation(STATS_COLUMN_GAP);
    table.set_v_separation(STATS_ROW_GAP);
    table.set_pointer_filter(engine::PointerFilter::ignore);
    stats_table = &table;
    // The grid has two columns, so adding name and value in turn puts each pair on one line.
    // Changing that order would mix up the columns.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        table.add_child(make_label("Name" + std::to_string(i), rows[i].name, STAT_NAME_SIZE, STAT_FONT_SIZE,
                                   UiStyle::COLOR_GOLD));
        stat_values[i] = &table.add_child(make_label("Value" + std::to_string(i), rows[i].value, STAT_VALUE_SIZE,
                                                     STAT_FONT_SIZE, UiStyle::COLOR_WHITE, HAlign::right));
    }
}

// ---------------------------------------------------------------------------------------------
// credits overlay
// ---------------------------------------------------------------------------------------------

void CampaignCompleteMenu::_build_credits_overlay() {
    auto& overlay = create_child<engine::Control>("CreditsOverlay");
    overlay.set_anchors_and_offsets_preset(engine::LayoutPreset::full_rect);
    overlay.set_z_index(CREDITS_Z);
    // Takes the pointer over the whole screen, so the menu's buttons underneath cannot be pressed
    // while the credits are open.
    overlay.set_pointer_filter(engine::PointerFilter::stop);
    credits_overlay = &overlay;

    auto& veil = overlay.create_child<engine::ColorBox>("Veil", UiStyle::COLOR_INK.with_alpha(CREDITS_VEIL_ALPHA));
    veil.set_anchors_and_offsets_preset(engine::LayoutPreset::full_rect);

    // Opaque: nothing of the statistics behind shows through the credits.
    engine::BoxStyle opaque = UiStyle::panel_stylebox();
    // Changes this copy of the shared panel style only; the completion panel keeps its own alpha.
    opaque.bg_color = opaque.bg_color.with_alpha(1.0);
    auto& panel = overlay.create_child<engine::Panel>("Panel", opaque);
    panel.set_size(CREDITS_PANEL_SIZE);
    panel.set_anchors_and_offsets_preset(engine::LayoutPreset::center);

    auto& column = panel.create_child<engine::Column>("Content");
    column.set_separation(CREDITS_GAP);
    column.set_custom_minimum_size({CREDITS_WIDTH, 0.0});
    column.set_pointer_filter(engine::PointerFilter::ignore);
    // The heading has no minimum height, so its font decides how tall it is.
    column.add_child(make_label("Title", "CREDITS", {CREDITS_WIDTH, 0.0}, CREDITS_TITLE_FONT_SIZE, UiStyle::COLOR_GOLD,
                                HAlign::center));
    column.add_child(make_label("CreditsText", CREDITS_TEXT, CREDITS_TEXT_SIZE, CREDITS_TEXT_FONT_SIZE,
                                UiStyle::COLOR_GOLD, HAlign::center));
    credits_back_button = &column.add_child(make_button("BACK", [this] { _hide_credits(); }, CREDITS_BACK_SIZE));
    // Centred last, when the heading, text and button that make up its height are all in.
    column.set_anchors_and_offsets_preset(engine::LayoutPreset::center);

    // Starts hidden, and the back key handler relies on that to ignore presses until the credits
    // are opened.
    overlay.hide();
}

// ---------------------------------------------------------------------------------------------
// fireworks
// ---------------------------------------------------------------------------------------------

void CampaignCompleteMenu::_process(double dt) { _step_fireworks(dt); }

// New sparks are added before the list is walked, so they already age and move in the step that
// creates them.
void CampaignCompleteMenu::_step_fireworks(double dt) {
    firework_cooldown -= dt;
    if (firework_cooldown <= 0.0) {
        _fire_burst();
        // The wait starts afresh from zero, so one long frame fires a single burst. It also
        // restarts when the burst was skipped for too many sparks.
        firework_cooldown = firework_rng.randf_range(fireworks::MIN_COOLDOWN, fireworks::MAX_COOLDOWN);
    }
    // Walks backwards because erasing shifts only the later sparks, which have been handled
    // already. Testing before the decrement keeps the unsigned index from wrapping on an empty
    // list.
    for (std::size_t i = firework_particles.size(); i-- > 0;) {
        FireworkParticle& spark = firework_particles[i];
        spark.life -= dt;
        // A spark with 0.01 seconds left goes in a frame of 0.016, before it is moved or drawn
        // again.
        if (spark.life <= 0.0) {
            firework_particles.erase(firework_particles.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // Speed changes before position, so the sparks move with this frame's gravity already
        // applied.
        spark.velocity.y += fireworks::GRAVITY * dt;
        spark.position += spark.velocity * dt;
    }
}

void CampaignCompleteMenu::_fire_burst() {
    const double x = firework_rng.randf_range(BURST_MIN_X, BURST_MAX_X);
    const double y = firework_rng.randf_range(BURST_MIN_Y, BURST_MAX_Y);
    _fire_burst_at({x, y});
}

void CampaignCompleteMenu::_fire_burst_at(Vec2 centre) {
    // A full list skips the burst altogether instead of trimming it. A list exactly at the limit
    // still gets a whole one, which is why the constructor reserves the limit plus the largest
    // burst.
    if (firework_particles.size() > fireworks::BURST_LIMIT) return;
    // The random range includes both ends, so the last index is the size minus one. The palette
    // must hold at least one colour.
    const auto last_colour = static_cast<std::int64_t>(fireworks::PALETTE.size()) - 1;
    const engine::Color colour = fireworks::PALETTE[static_cast<std::size_t>(firework_rng.randi_range(0, last_colour))];
    const int n = static_cast<int>(firework_rng.randi_range(fireworks::MIN_SPARKS, fireworks::MAX_SPARKS));
    for (int k = 0; k < n; ++k) {
        // Sparks are spread evenly around the circle and then nudged. With 12 sparks they sit 30
        // degrees apart, each off by up to about 4.6 degrees, so the ring looks less regular.
        const double angle = 2.0 * std::numbers::pi * k / n +
                             firework_rng.randf_range(-SPARK_ANGLE_JITTER, SPARK_ANGLE_JITTER);
        const double speed = firework_rng.randf_range(SPARK_MIN_SPEED, SPARK_MAX_SPEED);
        FireworkParticle spark;
        spark.position = centre;
        // Cosine and sine give a direction of length 1, so the speed alone sets how fast the spark
        // leaves the centre.
        spark.velocity = Vec2{std::cos(angle), std::sin(angle)} * speed;
        spark.color = colour;
        spark.life = firework_rng.randf_range(SPARK_MIN_LIFE, fireworks::MAX_LIFE);
        // The maximum is the same for all sparks, not the life just drawn. A shorter-lived spark
        // therefore starts out dimmer and shrinks sooner.
        spark.max_life = fireworks::MAX_LIFE;
        spark.size = static_cast<int>(firework_rng.randi_range(SPARK_MIN_SIZE, SPARK_MAX_SIZE));
        firework_particles.push_back(spark);
    }
}

// ---------------------------------------------------------------------------------------------
// buttons
// ---------------------------------------------------------------------------------------------

void CampaignCompleteMenu::_on_main_menu_pressed() {
    // Does nothing while the menu is outside a scene tree.
    if (engine::SceneTree* t = tree()) t->change_scene("MainMenu");
}

void CampaignCompleteMenu::_show_credits() {
    if (credits_overlay == nullptr) return;
    credits_overlay->show();
    // The focus goes with the overlay: nothing beneath it stays focused.
    if (credits_back_button != nullptr) credits_back_button->grab_focus();
}

void CampaignCompleteMenu::_hide_credits() {
    // Closing twice is harmless: when the credits are already hidden, the focus is not pulled away
    // from wherever it is.
    if (credits_overlay == nullptr || !credits_overlay->visible()) return;
    credits_overlay->hide();
    // Gives the focus back to the button that opens the credits, so keyboard users carry on where
    // they left off.
    if (credits_button != nullptr) credits_button->grab_focus();
}

void CampaignCompleteMenu::_unhandled_input(engine::InputEvent& e) {
    // Reacts to a fresh press only; releases and the repeats of a held key are ignored, so holding
    // the key does not act again.
    if (e.type != engine::InputEventType::key || !e.pressed || e.echo || !engine::is_back_key(e.key)) return;
    // With the credits closed the key is left unhandled, free for others to use.
    if (credits_overlay == nullptr || !credits_overlay->visible()) return;
    _hide_credits();
    // Marked as handled so that the press which closes the credits is not also taken as a back
    // command elsewhere.
    e.set_handled();
}

void CampaignCompleteMenu::_on_exit_pressed() {
    engine::SceneTree* t = tree();
    if (t == nullptr) return;
    // Where the game cannot end itself (a browser tab), EXIT goes back to the main menu.
    if (engine::can_quit()) t->quit();
    else t->change_scene("MainMenu");
}

}  // namespace skyrend
