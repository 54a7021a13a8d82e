/*
 * Builds the campaign map as a tree of child nodes: background, title, two side tables, one marker
 * per location, buttons and a hidden pop-up. _ready runs _build once; _build loads the campaign
 * and the marker positions first, because the add methods read them, and those methods leave
 * pointers in members for later steps such as _first_focus. Measurements come from map_sizes(),
 * which picks the desktop or the phone set. A press on a marker leads to the pop-up, whose WATCH
 * BEST button hands a stored replay to ReplaySession and changes scene. Locations are numbered
 * from 1.
 */
#include "game/ui/map_menu.h"
#include "game/ui/map_difficulty.h"
#include "game/ui/map_marker_badges.h"

// Building the map screen.
// Contents: location states and marker looks · building the screen · header · side panels ·
// markers · back button · location pop-up

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "engine/ui/containers.h"
#include "engine/core/log.h"
#include "engine/files/paths.h"
#include "engine/render/canvas.h"
#include "engine/ui/panel.h"
#include "engine/render/text_fit.h"
#include "game/replay/replay_controls.h"
#include "game/replay/replay_session.h"
#include "game/replay/replay_store.h"
#include "game/systems/leaderboard_client.h"
#include "game/systems/number_format.h"
#include "game/systems/campaign_state.h"
#include "game/systems/game_config.h"
#include "game/systems/menu_layout.h"
#include "game/systems/options_manager.h"
#include "game/systems/score_store.h"
#include "game/systems/ui_style_background.h"
#include "game/systems/ui_style_buttons.h"

namespace skyrend {

using namespace map_menu;
using engine::HAlign;
using engine::Vec2;
using engine::VAlign;

namespace {

// The title's plate (its 8 px outline) ends near y 90; the progress line keeps clear of it.
constexpr double HEADER_TOP = 30.0;
// The title is centred in its box, so its middle lies at y (30 + 106) / 2 = 68. Changing either
// end moves the title by half the change.
constexpr double HEADER_BOTTOM = 106.0;
constexpr double PROGRESS_TOP = 104.0;
constexpr double PROGRESS_BOTTOM = 132.0;
constexpr double PANEL_TOP = 96.0;
constexpr double MARKER_BORDER_WIDTH = 3.0;
constexpr std::int64_t NARROW_SHORTENED_FROM = 10'000;  ///< a score too wide for its cell: "12.3K"
constexpr double MARKER_HOVER_LIGHTEN = 0.18;
constexpr double MARKER_PRESSED_DARKEN = 0.15;

// Two coordinate systems meet in this struct. The panels, the progress line and the buttons are
// placed on the screen; the title, summary, divider and table boxes are placed from their panel's
// top-left corner, so they move with the panel. The scrolling list, for example, starts at 96 +
// 154 = 250 on the desktop screen.
constexpr MapSizes DESKTOP_MAP_SIZES{
    .campaign_panel = {{PANEL_MARGIN, PANEL_TOP}, {PANEL_WIDTH, PANEL_HEIGHT}},
    .leaderboard_panel = {{VIEWPORT_WIDTH - PANEL_MARGIN - PANEL_WIDTH, PANEL_TOP}, {PANEL_WIDTH, PANEL_HEIGHT}},
    .panel_title_box = {{PANEL_INSET, 14.0}, {306.0, 32.0}},
    .summary_at = {PANEL_INSET, 58.0},
    .summary_height = 30.0,
    .divider_box = {{20.0, 104.0}, {290.0, 2.0}},
    .table_header_at = {PANEL_INSET, 124.0},
    .table_header_height = 24.0,
    .table_scroll_box = {{PANEL_INSET, 154.0}, {306.0, 376.0}},
    .table_columns = CAMPAIGN_TABLE_COLUMNS,
    .summary_score_width = SUMMARY_SCORE_WIDTH,
    .table_row_height = TABLE_ROW_HEIGHT,
    .table_row_separation = TABLE_ROW_SEPARATION,
    .marker_size = MARKER_SIZE,
    .progress_box = {{0.0, PROGRESS_TOP}, {VIEWPORT_WIDTH, PROGRESS_BOTTOM - PROGRESS_TOP}},
    .back_button_box = {{500.0, 640.0}, {280.0, 50.0}},
    .tables_take_turns = false,
    .campaign_button_box = {},
    .scores_button_box = {},
};

// A phone: the screen's width for one table at a time, rows for text of 32 px, markers of a
// finger's size, and the buttons along the bottom edge.
constexpr MapSizes PHONE_MAP_SIZES{
    .campaign_panel = {{40.0, 20.0}, {1200.0, 590.0}},
    .leaderboard_panel = {{40.0, 20.0}, {1200.0, 590.0}},
    .panel_title_box = {{24.0, 12.0}, {1152.0, 44.0}},
    .summary_at = {24.0, 62.0},
    .summary_height = 40.0,
    .divider_box = {{24.0, 110.0}, {1152.0, 2.0}},
    .table_header_at = {24.0, 120.0},
    .table_header_height = 40.0,
    .table_scroll_box = {{24.0, 166.0}, {1152.0, 410.0}},
    .table_columns = {70.0, 530.0, 300.0, 206.0},  // and room for the verified mark
    .summary_score_width = 206.0,
    .table_row_height = 40.0,
    .table_row_separation = 4.0,
    .marker_size = 84.0,
    .progress_box = {{0.0, 100.0}, {VIEWPORT_WIDTH, 40.0}},
    .back_button_box = {{500.0, 624.0}, {280.0, 84.0}},
    .tables_take_turns = true,
    .campaign_button_box = {{140.0, 624.0}, {300.0, 84.0}},
    .scores_button_box = {{840.0, 624.0}, {300.0, 84.0}},
};

constexpr double DIVIDER_ALPHA = 0.42;

// Above the markers and their highlights, below the pop-up.
constexpr int PHONE_TABLE_Z = 40;
// Location pop-up layout, from the panel's top-left corner; a phone's is larger for its
// finger-sized buttons and 32 px text.
constexpr ByLayout<Vec2> POPUP_PANEL_SIZE{.desktop = {500.0, 430.0}, .phone = {680.0, 620.0}};
constexpr double POPUP_DIM_ALPHA = 0.48;
// The pop-up's boxes stack from top to bottom without overlapping. On the desktop they take y 26
// to 60 for the title, 62 to 92 for the name, 106 to 336 for the preview and 354 to 404 for the
// buttons, within a panel 430 high. A taller box means moving the ones below it and perhaps the
// panel's height.
constexpr ByLayout<engine::Rect2> POPUP_TITLE_BOX{.desktop = {{32.0, 26.0}, {436.0, 34.0}},
                                                  .phone = {{32.0, 20.0}, {616.0, 44.0}}};
constexpr ByLayout<engine::Rect2> POPUP_NAME_BOX{.desktop = {{32.0, 62.0}, {436.0, 30.0}},
                                                 .phone = {{32.0, 66.0}, {616.0, 40.0}}};
constexpr ByLayout<engine::Rect2> POPUP_PREVIEW_BOX{.desktop = {{46.0, 106.0}, {408.0, 230.0}},
                                                    .phone = {{60.0, 116.0}, {560.0, 360.0}}};
constexpr ByLayout<engine::Rect2> POPUP_BUTTONS_BOX{.desktop = {{46.0, 354.0}, {408.0, 50.0}},
                                                    .phone = {{40.0, 500.0}, {600.0, 84.0}}};
constexpr ByLayout<double> POPUP_BUTTON_GAP{.desktop = 24.0, .phone = 24.0};
// Two buttons and one gap fill the button row exactly: 2 * 192 + 24 = 408 on the desktop and 2 *
// 288 + 24 = 600 on a phone. Change the size, the gap and the row's box together.
constexpr ByLayout<Vec2> POPUP_BUTTON_SIZE{.desktop = {192.0, 50.0}, .phone = {288.0, 84.0}};
// With WATCH BEST beside START and CANCEL, the three share the row.
constexpr ByLayout<double> POPUP_THREE_BUTTON_GAP{.desktop = 12.0, .phone = 12.0};
// Three buttons and two gaps fill the same row: 3 * 128 + 2 * 12 = 408 on the desktop, 3 * 192 + 2
// * 12 = 600 on a phone.
constexpr ByLayout<Vec2> POPUP_THREE_BUTTON_SIZE{.desktop = {128.0, 50.0}, .phone = {192.0, 84.0}};
constexpr int POPUP_WATCH_FONT_SIZE = 24;

// Between the side panels, just above BACK; on a phone, at the foot of the table that shows it
// (its WATCH buttons are there), above the table.
constexpr ByLayout<engine::Rect2> WATCH_MESSAGE_BOX{.desktop = {{360.0, 602.0}, {560.0, 32.0}},
                                                    .phone = {{40.0, 572.0}, {1200.0, 36.0}}};

/// A control that only groups others: sized by hand, letting the pointer through.
template <class T>
T& add_plain(engine::Node& parent, const char* name) {
    auto& control = parent.create_child<T>(name);
    control.set_pointer_filter(engine::PointerFilter::ignore);
    return control;
}

engine::Label& add_label(engine::Node& parent, const char* name, const std::string& text, engine::LabelStyle style,
                         const engine::Rect2& box, HAlign align) {
    auto& label = parent.create_child<engine::Label>(name, text);
    label.set_style(std::move(style));
    label.set_align(align, VAlign::center);
    // The text takes no pointer input, so a label laid over a wide strip, such as the full-width
    // title, does not get between the pointer and what lies under it.
    label.set_pointer_filter(engine::PointerFilter::ignore);
    label.set_rect(box);
    return label;
}

/// The parts of a side panel the screen fills in.
struct SidePanel {
    // None of these pointers owns its node: the nodes belong to the tree under the screen. The two
    // panel methods copy the pointers into MapMenu's members, and this struct is then dropped.
    engine::Panel* panel = nullptr;
    engine::Label* summary_player = nullptr;
    engine::Label* summary_score = nullptr;
    engine::ScrollArea* scroll = nullptr;
    engine::Column* rows = nullptr;
};

/// A side panel at `box`: title, summary row, divider, header row and an empty scrolling list.
SidePanel add_side_panel(engine::Node& screen, const char* name, const engine::Rect2& box, const char* title,
                         const std::array<MapMenu::CellText, 4>& header_texts, const std::array<HAlign, 4>& header_aligns,
                         const MapMenu::CellText& summary_player, const MapMenu::CellText& summary_score) {
    // Both side tables come from this one function and differ just in the box, texts and
    // alignments passed in, so a change here shows in both. The leaderboard passes two empty
    // summary texts; the labels are still made, so that they can be filled later.
    const MapSizes& sizes = map_sizes();
    engine::BoxStyle style = UiStyle::panel_stylebox();
    // A table that opens over the map on a phone hides it: the map's title and markers showing
    // through would run into the rows.
    if (sizes.tables_take_turns) style.bg_color = style.bg_color.with_alpha(0.97);
    auto& panel = screen.create_child<engine::Panel>(name, style);
    panel.set_rect(box);

    add_label(panel, "Title", title, UiStyle::_make_medium_label_settings(), sizes.panel_title_box, HAlign::center);

    SidePanel parts;
    parts.panel = &panel;
    auto& summary = add_plain<engine::Row>(panel, "Summary");
    summary.set_separation(SUMMARY_SEPARATION);
    summary.set_position(sizes.summary_at);
    // The name gets what the score and the gap leave of the table's width, so the summary row ends
    // at the same right edge as the table's last column.
    const double name_width = sizes.table_width() - sizes.summary_score_width - SUMMARY_SEPARATION;
    auto player = MapMenu::_make_score_cell(summary_player, {name_width, sizes.summary_height}, HAlign::left);
    player->set_name("Player");
    // add_child takes over the node and gives back a reference to it, which is why the pointer is
    // taken from its result and not from the moved-from unique_ptr.
    parts.summary_player = &summary.add_child(std::move(player));
    auto score = MapMenu::_make_score_cell(summary_score, {sizes.summary_score_width, sizes.summary_height}, HAlign::right);
    score->set_name("Score");
    parts.summary_score = &summary.add_child(std::move(score));

    auto& divider = panel.create_child<engine::ColorBox>("Divider", UiStyle::COLOR_GOLD.with_alpha(DIVIDER_ALPHA));
    divider.set_pointer_filter(engine::PointerFilter::ignore);
    divider.set_rect(sizes.divider_box);

    // Made by the same function as the rows, so the headings line up with the columns beneath
    // them. It is a child of the panel and not of the scroll area, so it stays in place while the
    // rows scroll.
    auto& header = MapMenu::_add_table_row(panel, "Header", sizes.table_header_height, header_texts, header_aligns);
    header.set_position(sizes.table_header_at);

    parts.scroll = &panel.create_child<engine::ScrollArea>("Scroll");
    parts.scroll->set_rect(sizes.table_scroll_box);
    parts.scroll->set_pointer_filter(engine::PointerFilter::pass);
    parts.rows = &add_plain<engine::Column>(*parts.scroll, "Rows");
    parts.rows->set_separation(sizes.table_row_separation);
    if (sizes.tables_take_turns) {
        // Over the map, hidden until its button opens it; taps on it go no further.
        panel.set_z_index(PHONE_TABLE_Z);
        panel.set_pointer_filter(engine::PointerFilter::stop);
        panel.hide();
    }
    return parts;
}

}  // namespace

// Gives a reference to one of two constants that live as long as the program, so a caller may hold
// on to it.
const MapSizes& map_sizes() { return MenuLayout::is_phone() ? PHONE_MAP_SIZES : DESKTOP_MAP_SIZES; }

double MapSizes::table_width() const {
    // The gaps lie between columns, so four columns have three. A phone's columns add up to 70 +
    // 530 + 300 + 206 = 1106 before the gaps; what remains of the 1152 px list is the room for the
    // verified mark.
    double width = CAMPAIGN_TABLE_SEPARATION * static_cast<double>(table_columns.size() - 1);
    for (const double column : table_columns) width += column;
    return width;
}

// ---------------------------------------------------------------------------------------------
// location states and marker looks
// ---------------------------------------------------------------------------------------------

std::string _get_location_state_text(int location_id) {
    if (CampaignState::is_freed(location_id)) return "FREED";
    if (CampaignState::is_unlocked(location_id)) return "OPEN";
    return "LOCKED";
}

// The fill, the border and the badge test for locked first and for freed second. Keep the three in
// the same order, or a marker could wear the colour of one state and the badge of another.
engine::Color _get_location_color(int location_id) {
    if (!CampaignState::is_unlocked(location_id)) return UiStyle::COLOR_DISABLED;
    if (CampaignState::is_freed(location_id)) return COLOR_FREED_FILL;
    return UiStyle::COLOR_PANEL_SOLID;
}

engine::Color _get_location_border_color(int location_id) {
    if (!CampaignState::is_unlocked(location_id)) return UiStyle::COLOR_DISABLED_BORDER;
    if (CampaignState::is_freed(location_id)) return UiStyle::COLOR_FREED;
    return UiStyle::COLOR_GOLD;
}

engine::BoxStyle _make_marker_style(engine::Color fill, engine::Color border) {
    return engine::BoxStyle{
        .bg_color = fill,
        .border_width = engine::BoxSides::all(MARKER_BORDER_WIDTH),
        .border_color = border,
        .corner_radius = engine::BoxCorners::all(0.0),
        .content_margin = engine::BoxSides::all(0.0),
    };
}

// Moves each channel the given share of the way to 1: 0.5 lightened by 0.18 becomes 0.5 + 0.5 *
// 0.18 = 0.59. With an amount between 0 and 1 a channel in range stays in range, and alpha is left
// alone.
engine::Color lightened(engine::Color c, double amount) {
    return {c.r + (1.0 - c.r) * amount, c.g + (1.0 - c.g) * amount, c.b + (1.0 - c.b) * amount, c.a};
}

// The counterpart towards black: 0.5 darkened by 0.15 becomes 0.5 * 0.85 = 0.425, again with alpha
// unchanged.
engine::Color darkened(engine::Color c, double amount) {
    return {c.r * (1.0 - amount), c.g * (1.0 - amount), c.b * (1.0 - amount), c.a};
}

std::string _format_location_number(int location_id) {
    char text[16];
    // Pads to two digits for the tables' first column: 7 gives "07", 12 stays "12" and 100 would
    // take three. The markers print the plain number instead.
    std::snprintf(text, sizeof text, "%02d", location_id);
    return text;
}

// Looks for the picture in two steps: the location's own setting, then the campaign's default. An
// empty result means that neither is set, and _load_location_preview turns it into a null picture.
std::string _get_location_background_path(int location_id) {
    std::string file =
        GameConfig::text_value("location_" + std::to_string(location_id), "background_image", "");
    if (file.empty()) file = GameConfig::text_value("campaign", "default_background_image", "");
    if (file.empty()) return {};
    // A name that is already a full pack or save path is used as it stands; a bare file name is
    // looked up in the campaign's background directory.
    if (engine::is_pack_path(file) || engine::is_save_path(file)) return file;
    return engine::join_resource_path(GameConfig::text_value("campaign", "background_directory", ""), file);
}

// ---------------------------------------------------------------------------------------------
// building the screen
// ---------------------------------------------------------------------------------------------

MapMenu::MapMenu() : engine::Control("MapMenu") { set_pointer_filter(engine::PointerFilter::ignore); }

MapMenu::~MapMenu() = default;

void MapMenu::_ready() {
    if (_built) return;
    // Set before the build starts, so a second _ready, even one that came during the build,
    // returns at once. Without the flag each child would be added twice and the members would
    // point at the second set.
    _built = true;
    _build();
    call_deferred([this] { _on_first_frame_end(); });
}

void MapMenu::_build() {
    // The options service may be missing; the map is then built without starting its music.
    if (OptionsManager* options = OptionsManager::instance()) options->play_music_from_config("main_menu_music");
    set_anchors_and_offsets_preset(engine::LayoutPreset::full_rect);
    set_theme(UiStyle::_make_ui_theme(UiScreen::map));
    // Has to come before the add methods: the progress line, the tables, the markers and the first
    // focus all read which locations are freed or unlocked.
    CampaignState::load_game();

    const int count = CampaignState::get_location_count();
    for (int n = 1; n <= count; ++n) {
        const std::string section = "location_" + std::to_string(n);
        // These are the markers' centres, which _add_marker reads back. A location without
        // coordinates in the configuration lands at 640, 360, and two such locations would lie on
        // top of each other.
        markers[n] = {GameConfig::float_value(section, "marker_x", 640.0),
                      GameConfig::float_value(section, "marker_y", 360.0)};
    }

    _add_background(*this, UiScreen::map);
    _add_header();
    // Both panels must exist before _add_table_buttons runs, because each of its buttons keeps a
    // copy of its panel's pointer as it is at that moment.
    _add_score_panel();
    _add_leaderboard_panel();
    for (int n = 1; n <= count; ++n) _add_marker(n);
    _add_back_button();
    _add_table_buttons();
    _add_watch_message();
    _add_location_popup();
    // Left until the end because _first_focus searches the marker buttons and falls back on the
    // back button, which have to be there by now.
    if (engine::Control* first = _first_focus()) first->grab_focus();
}

engine::Control* MapMenu::_first_focus() const {
    // The next battle to fight: the first open location not yet freed; with every open one
    // freed, the first open one; with none open, the way back.
    const int count = CampaignState::get_location_count();
    engine::Control* first_open = nullptr;
    for (int n = 1; n <= count; ++n) {
        const auto marker = marker_buttons.find(n);
        // A disabled marker is a locked location, which cannot take the focus usefully, so the
        // search passes over it.
        if (marker == marker_buttons.end() || marker->second->disabled()) continue;
        // Returns at the first match, so the lowest number wins: with 1 and 2 freed and 3 and 4
        // open, the focus goes to 3. Location 1 was remembered on the way and would be used if 3
        // and 4 were freed or locked.
        if (!CampaignState::is_freed(n)) return marker->second;
        if (first_open == nullptr) first_open = marker->second;
    }
    return first_open != nullptr ? first_open : back_button;
}

// Builds one line of either table, the header included, as four fixed-width cells. Each cell fits
// its text to its own column, so a long text in one never pushes the others aside.
engine::Row& MapMenu::_add_table_row(engine::Node& parent, const std::string& name, double height,
                                     const std::array<CellText, 4>& texts, const std::array<HAlign, 4>& aligns,
                                     int location_font_size) {
    // Both tables share one set of column widths and gaps.
    static_assert(CAMPAIGN_TABLE_COLUMNS == LEADERBOARD_TABLE_COLUMNS);
    static_assert(CAMPAIGN_TABLE_SEPARATION == LEADERBOARD_TABLE_SEPARATION);
    static constexpr const char* CELL_NAMES[] = {"Number", "Location", "Third", "Best"};
    auto& row = parent.create_child<engine::Row>(name);
    row.set_separation(CAMPAIGN_TABLE_SEPARATION);
    row.set_pointer_filter(engine::PointerFilter::ignore);
    row.set_size_flags_horizontal(engine::SizeFlags::shrink_begin);
    const std::array<double, 4>& columns = map_sizes().table_columns;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        auto cell = _make_score_cell(texts[i], {columns[i], height}, aligns[i]);
        cell->set_name(CELL_NAMES[i]);
        // The location column takes the one size that _location_name_font_size found for the whole
        // table, so names of different lengths look alike. This replaces the size _make_score_cell
        // chose for that cell alone; a size of zero or less keeps it.
        if (i == 1 && location_font_size > 0) _set_cell_text_at_size(*cell, texts[i].text, location_font_size);
        row.add_child(std::move(cell));
    }
    return row;
}

// Unlike _set_cell_text, this keeps the given size and cuts a text that is too wide with an
// ellipsis. The width comes from the cell's minimum size, so that must be set beforehand.
void MapMenu::_set_cell_text_at_size(engine::Label& cell, const std::string& text, int font_size) {
    engine::LabelStyle style = UiStyle::_make_small_label_settings(font_size);
    cell.set_style(style);
    const double width = cell.custom_minimum_size().x;
    const engine::TextStyle resolved = cell.resolve_text_style(style);
    cell.set_text(engine::measure_text(text, resolved).x > width ? engine::ellipsize_to_width(text, resolved, width) : text);
}

// Finds the largest of three sizes at which every location name fits its column. If text_size left
// them unchanged, a table size of 20 would try 20, 16 and 12. It measures the names again on each
// call, so the panels call it once and pass the result to their rows.
int MapMenu::_location_name_font_size() {
    const double width = map_sizes().table_columns[1];
    const int largest = MenuLayout::text_size(TABLE_FONT_SIZE);
    const int smallest = MenuLayout::text_size(std::max(TABLE_FONT_SIZE - 8, 1));
    engine::Label probe("Probe");
    // The middle step is held at the smallest size, since largest - 4 can fall below it where
    // MenuLayout keeps text from shrinking. Steps may then repeat, which costs a second
    // measurement and changes nothing.
    for (const int size : {largest, std::max(largest - 4, smallest), smallest}) {
        const engine::TextStyle style = probe.resolve_text_style(UiStyle::_make_small_label_settings(size));
        // Starts true and stops the loop at the first name that is too wide. With no locations at
        // all it stays true, and the largest size is returned.
        bool all_fit = true;
        for (int n = 1; n <= CampaignState::get_location_count() && all_fit; ++n)
            all_fit = engine::measure_text(CampaignState::get_location_name(n), style).x <= width;
        if (all_fit) return size;
    }
    // Not every name fits even at this size; _set_cell_text_at_size cuts the ones that do not.
    return smallest;
}

// Makes a label that is not yet in the tree; the caller owns it, names it and moves it into a row.
std::unique_ptr<engine::Label> MapMenu::_make_score_cell(const CellText& text, Vec2 size, HAlign alignment,
                                                         int font_size) {
    auto cell = std::make_unique<engine::Label>("Cell");
    cell->set_align(alignment, VAlign::center);
    cell->set_clip_text(true);
    // Must come before the text is set: _set_cell_text reads the width to fit from the minimum
    // size, not from the size set further down.
    cell->set_custom_minimum_size(size);
    _set_cell_text(*cell, text, font_size);
    cell->set_size(size);
    cell->set_size_flags_horizontal(engine::SizeFlags::shrink_begin);
    cell->set_size_flags_vertical(engine::SizeFlags::shrink_begin);
    cell->set_pointer_filter(engine::PointerFilter::ignore);
    return cell;
}

// Carries a number in two forms, the full one and a shortened one, so that _set_cell_text can fall
// back on the second when the column is too narrow. Nothing is decided here, because the width is
// not known yet.
MapMenu::CellText MapMenu::CellText::number(std::int64_t value) {
    CellText cell(format_number(value));
    cell.shorter = format_number(value, NARROW_SHORTENED_FROM);
    return cell;
}

// Tries the full text at three sizes, then the shorter form at the same three, and takes the first
// that fits. A full number in small type is therefore preferred to a shortened one in large type.
// From 20, with text_size changing nothing, the order is 20, 16, 12 for each form.
void MapMenu::_set_cell_text(engine::Label& cell, const CellText& text, int desktop_size) {
    const double width = cell.custom_minimum_size().x;
    // A phone's text never shrinks below its least size: there a long text is cut instead.
    const int font_size = MenuLayout::text_size(desktop_size);
    engine::LabelStyle style = UiStyle::_make_small_label_settings(font_size);
    // Kept at 1 or more, so that a small starting size cannot lead to a zero or negative one: from
    // 6, the smallest is 1.
    const int smallest = MenuLayout::text_size(std::max(font_size - 8, 1));
    for (const std::string* form : {&text.text, &text.shorter}) {
        // A text without a shorter form must be skipped here. An empty string fits any width, so a
        // long name would otherwise be replaced by a blank cell instead of being cut. An empty
        // main text is allowed and leaves the cell blank.
        if (form != &text.text && form->empty()) continue;
        for (const int size : {font_size, font_size - 4, smallest}) {
            // Holds the second step at the smallest size too: from 4, where 4 - 4 is 0, it uses 1.
            style.size = std::max(size, smallest);
            if (engine::measure_text(*form, cell.resolve_text_style(style)).x > width) continue;
            cell.set_style(style);
            cell.set_text(*form);
            return;
        }
    }
    style.size = smallest;
    cell.set_style(style);
    // Nothing fitted, so the shorter form is cut if there is one, as more of it survives the cut
    // than of the full text.
    const std::string& last = text.shorter.empty() ? text.text : text.shorter;
    cell.set_text(engine::ellipsize_to_width(last, cell.resolve_text_style(style), width));
}

// ---------------------------------------------------------------------------------------------
// header
// ---------------------------------------------------------------------------------------------

void MapMenu::_add_header() {
    add_label(*this, "Header", "SELECT LOCATION", UiStyle::_make_map_title_label_settings(),
              {{0.0, HEADER_TOP}, {VIEWPORT_WIDTH, HEADER_BOTTOM - HEADER_TOP}}, HAlign::center);
    char text[96];
    // Reads for example "3 / 12 DEFENDED - NORMAL". snprintf cuts a line longer than the buffer
    // rather than writing past its end.
    std::snprintf(text, sizeof text, "%d / %d DEFENDED - %s", CampaignState::get_freed_count(),
                  CampaignState::get_location_count(), map_difficulty_note().c_str());
    progress_label = &add_label(*this, "ProgressLabel", text, UiStyle::_make_small_label_settings(PROGRESS_FONT_SIZE),
                                map_sizes().progress_box, HAlign::center);
}

// ---------------------------------------------------------------------------------------------
// side panels
// ---------------------------------------------------------------------------------------------

MapMenu::CellText MapMenu::_best_cell(const MapBest& best) {
    // The mark goes on before the cell is measured, so its width counts when the text is fitted.
    // Adding it to a finished label could push the number out of its column.
    CellText cell = CellText::number(best.score);
    if (best.relaxed) {  // a RELAXED best says so wherever it shows
        cell.text = RELAXED_BEST_MARK + cell.text;
        // An empty short form has to stay empty. With the mark alone in it, _set_cell_text would
        // take it for a usable text and could show "R " without a number.
        if (!cell.shorter.empty()) cell.shorter = RELAXED_BEST_MARK + cell.shorter;
    }
    return cell;
}

void MapMenu::_add_score_panel() {
    // Worked out once for the whole table, since it measures the names of all locations.
    const int name_size = _location_name_font_size();
    const SidePanel parts =
        add_side_panel(*this, "ScorePanel", map_sizes().campaign_panel, "CAMPAIGN", {"#", "LOCATION", "STATUS", "BEST"},
                       {HAlign::left, HAlign::left, HAlign::center, HAlign::right}, CampaignState::get_player_name(),
                       _best_cell(map_shown_total_best()));
    // The members point into the panel's own nodes, so they are valid for as long as the panel is.
    campaign_panel = parts.panel;
    campaign_summary_player_label = parts.summary_player;
    campaign_summary_score_label = parts.summary_score;
    campaign_scroll = parts.scroll;
    campaign_rows = parts.rows;
    for (int n = 1; n <= CampaignState::get_location_count(); ++n) {
        // Each row is named after its location's number, "Row1" upwards, so the names match the
        // campaign's numbering and not a zero-based index.
        _add_table_row(*campaign_rows, "Row" + std::to_string(n), map_sizes().table_row_height,
                       {_format_location_number(n), CampaignState::get_location_name(n), _get_location_state_text(n),
                       _best_cell(map_shown_location_best(n))},
                      {HAlign::left, HAlign::left, HAlign::center, HAlign::right}, name_size);
    }
}

namespace {
// A percentage of the location's best battle for the player's own records ("-" without one).
std::string best_battle_percent(int location, const char* key) {
    const nlohmann::json stats = ScoreStore::get_location_best_stats(location);
    // The lookup is made just when the stats are a JSON object; anything else, null included, goes
    // straight to the end iterator and so to "-". The iterator points into the local copy, which
    // therefore has to outlive it.
    const auto it = stats.is_object() ? stats.find(key) : stats.end();
    if (it == stats.end() || !it->is_number()) return "-";
    const double value = it->get<double>();
    // Must be tested before the rounding, because clamp lets NaN through and lround has no
    // meaningful result for it.
    if (!std::isfinite(value)) return "-";
    // Held between 0 and 100 and then rounded to a whole number: 87.5 gives "88%" and 103 gives
    // "100%".
    return std::to_string(static_cast<int>(std::lround(std::clamp(value, 0.0, 100.0)))) + "%";
}
}  // namespace

void MapMenu::_add_leaderboard_panel() {
    // Online, the service's table (empty until it answers). Switched off, the panel is the
    // player's own: the accuracy and hull of each location's best battle.
    const bool online = LeaderboardClient::_is_enabled();
    const int name_size = _location_name_font_size();
    // Player names read better from the left, percentages from the middle. The same array serves
    // the header and the rows, so they cannot drift apart.
    const std::array<HAlign, 4> aligns =
        online ? std::array{HAlign::left, HAlign::left, HAlign::left, HAlign::right}
               : std::array{HAlign::left, HAlign::left, HAlign::center, HAlign::right};
    const SidePanel parts =
        add_side_panel(*this, "LeaderboardPanel", map_sizes().leaderboard_panel,
                       online ? "LEADERBOARD" : OWN_RECORDS_TITLE,
                       online ? std::array<CellText, 4>{"#", "LOCATION", "PLAYER", "BEST"}
                              : std::array<CellText, 4>{"#", "LOCATION", "ACCURACY", "HULL"},
                       aligns, "", "");
    leaderboard_panel = parts.panel;
    leaderboard_summary_player_label = parts.summary_player;
    leaderboard_summary_score_label = parts.summary_score;
    leaderboard_scroll = parts.scroll;
    leaderboard_rows = parts.rows;
    // With the service off, the player's summary label carries this notice, and the score label
    // beside it stays empty.
    if (!online) _set_cell_text(*leaderboard_summary_player_label, LEADERBOARD_OFF_TEXT);
    for (int n = 1; n <= CampaignState::get_location_count(); ++n) {
        // The rows are made in either mode. Online the last two cells start blank, while the
        // number and the location can be read from the beginning.
        const CellText third = online ? CellText("") : CellText(best_battle_percent(n, "accuracy_percent"));
        const CellText fourth = online ? CellText("") : CellText(best_battle_percent(n, "hull_percent"));
        _add_table_row(*leaderboard_rows, "Row" + std::to_string(n), map_sizes().table_row_height,
                       {_format_location_number(n), CampaignState::get_location_name(n), third, fourth}, aligns,
                       name_size);
    }
}

// ---------------------------------------------------------------------------------------------
// markers
// ---------------------------------------------------------------------------------------------

void MapMenu::_add_marker(int location_id) {
    auto& marker = create_child<MapMarker>("Marker" + std::to_string(location_id), std::to_string(location_id));
    const Vec2 centre = markers[location_id];
    const double side = map_sizes().marker_size;
    // The stored position is the marker's centre, so half the side comes off each coordinate: at
    // 640, 360 an 84 px marker starts at 598, 318. The same positions thus serve both layouts,
    // whatever the marker's size.
    marker.set_rect({centre - Vec2{side * 0.5, side * 0.5}, {side, side}});

    // The marker's present style is copied, changed in two fields and put back, so its other
    // settings are kept.
    engine::LabelStyle text = marker.text_style();
    text.font = UiStyle::_load_ui_font(UiScreen::map);
    text.size = MARKER_FONT_SIZE;
    marker.set_text_style(std::move(text));

    using engine::ButtonState;
    const engine::Color fill = _get_location_color(location_id);
    const engine::Color border = _get_location_border_color(location_id);
    marker.set_style(ButtonState::normal, _make_marker_style(fill, border));
    marker.set_style(ButtonState::hover,
                     _make_marker_style(lightened(fill, MARKER_HOVER_LIGHTEN), UiStyle::COLOR_WHITE));
    marker.set_style(ButtonState::pressed,
                     _make_marker_style(darkened(fill, MARKER_PRESSED_DARKEN), UiStyle::COLOR_ORANGE));
    // Looks the same as the normal state because a locked location's fill and border are already
    // the muted ones chosen above.
    marker.set_style(ButtonState::disabled, _make_marker_style(fill, border));
    marker.set_text_color(ButtonState::normal,
                          CampaignState::is_freed(location_id) ? UiStyle::COLOR_FREED : UiStyle::COLOR_GOLD);
    marker.set_text_color(ButtonState::hover, UiStyle::COLOR_WHITE);
    marker.set_text_color(ButtonState::pressed, UiStyle::COLOR_ORANGE);
    marker.set_text_color(ButtonState::disabled, UiStyle::COLOR_MUTED);
    // This flag is also what _first_focus tests to pass over locked locations.
    marker.set_disabled(!CampaignState::is_unlocked(location_id));

    // Reads name, state and best, parted by dashes. A RELAXED best is told by the caption,
    // "Relaxed best", and not by the "R " mark used in the tables.
    marker.set_tooltip_text(CampaignState::get_location_name(location_id) + " - " +
                            _get_location_state_text(location_id) + " - " + map_best_caption() + " " +
                            format_number(map_shown_location_best(location_id).score));
    if (auto badge = make_marker_badge(location_badge(location_id), MARKER_SIZE)) marker.add_child(std::move(badge));
    // The number is captured by value, since the parameter is gone by the time the marker is
    // pressed.
    marker.pressed.connect(*this, [this, location_id] { _show_location_popup(location_id); });
    _connect_button_hover_sfx(marker);
    // Not an owner; the marker is a child of the map. The table lets _first_focus find a marker by
    // its location's number.
    marker_buttons[location_id] = &marker;
}

// ---------------------------------------------------------------------------------------------
// back button
// ---------------------------------------------------------------------------------------------

void MapMenu::_add_back_button() {
    auto& back = create_child<engine::Button>("BackButton", "BACK");
    _apply_menu_button_theme(back, map_sizes().back_button_box.size, BUTTON_FONT_SIZE);
    back.set_rect(map_sizes().back_button_box);
    back.pressed.connect(*this, [this] { _on_back_pressed(); });
    // Kept as the last resort for the first focus, when no location can be entered.
    back_button = &back;
}

void MapMenu::_add_table_buttons() {
    const MapSizes& sizes = map_sizes();
    // The desktop shows both tables side by side and needs no buttons, so the two button members
    // are not assigned there.
    if (!sizes.tables_take_turns) return;
    const auto add = [this](const char* name, const char* text, const engine::Rect2& box, engine::Panel* table) {
        auto& button = create_child<engine::Button>(name, text);
        _apply_menu_button_theme(button, box.size, BUTTON_FONT_SIZE);
        button.set_rect(box);
        // The panel pointer is copied into the handler, so the panels must have been built before
        // this runs; a later change of the member would not reach the button.
        button.pressed.connect(*this, [this, table] { _toggle_table(table); });
        return &button;
    };
    campaign_table_button = add("CampaignTableButton", "CAMPAIGN", sizes.campaign_button_box, campaign_panel);
    scores_table_button = add("ScoresTableButton", LeaderboardClient::_is_enabled() ? "LEADERBOARD" : "YOUR BEST",
                              sizes.scores_button_box, leaderboard_panel);
}

void MapMenu::_add_watch_message() {
    watch_message_label = &add_label(*this, "WatchMessage", "", UiStyle::_make_small_label_settings(WATCH_MESSAGE_FONT_SIZE),
                                     WATCH_MESSAGE_BOX(), HAlign::center);
    // The text-fitting helpers take a label's width from its minimum size and not from its rect,
    // so both are set.
    watch_message_label->set_custom_minimum_size(WATCH_MESSAGE_BOX().size);
    // On a phone the message covers y 572 to 608, inside the tables' panel, which runs from 20 to
    // 610. It has to be one step above the panel, or the nearly opaque background would hide it.
    if (map_sizes().tables_take_turns) watch_message_label->set_z_index(PHONE_TABLE_Z + 1);
    watch_message_label->set_clip_text(true);
    watch_message_label->hide();
}

// ---------------------------------------------------------------------------------------------
// online bests: the verified mark and WATCH
// ---------------------------------------------------------------------------------------------

VerifiedMark::VerifiedMark() : engine::Control("VerifiedMark") {
    // As tall as a table row, so the disc drawn at mid-height lines up with the text of the row it
    // stands in.
    set_custom_minimum_size({VERIFIED_MARK_WIDTH, map_sizes().table_row_height});
    set_size({VERIFIED_MARK_WIDTH, map_sizes().table_row_height});
    set_size_flags_horizontal(engine::SizeFlags::shrink_begin);
    set_size_flags_vertical(engine::SizeFlags::shrink_begin);
    set_pointer_filter(engine::PointerFilter::ignore);
    set_tooltip_text("VERIFIED: the service played this battle back");
}

// Draws a filled 16-sided polygon as the disc, then the tick over it. The radius comes from the
// width alone, so the disc stays round in a row taller than it is wide.
void VerifiedMark::_draw(engine::Canvas& canvas) {
    constexpr int SEGMENTS = 16;
    const double radius = size().x * 0.5;
    const Vec2 centre{radius, size().y * 0.5};
    std::array<Vec2, SEGMENTS> disc;
    for (int i = 0; i < SEGMENTS; ++i) {
        const double a = 2.0 * 3.14159265358979323846 * i / SEGMENTS;  // drawing only, never the battle
        disc[static_cast<std::size_t>(i)] = centre + Vec2{std::cos(a), std::sin(a)} * radius;
    }
    canvas.draw_polygon(disc, UiStyle::COLOR_FREED);
    // Three points relative to the centre: with a radius of 8 they lie at (-4, 0), (-0.8, 3.2) and
    // (4.4, -3.6). The farthest is about 0.71 of the radius out, so the tick stays within the disc
    // at any size.
    const std::array<Vec2, 3> tick = {centre + Vec2{-radius * 0.5, 0.0}, centre + Vec2{-radius * 0.1, radius * 0.4},
                                      centre + Vec2{radius * 0.55, -radius * 0.45}};
    canvas.draw_polyline(tick, UiStyle::COLOR_INK, 2.0);
}

namespace {
// The play triangle's room at the button's left, pixels.
constexpr double WATCH_TRIANGLE_ROOM = 14.0;
}  // namespace

WatchOnlineButton::WatchOnlineButton(std::int64_t submission_id, const std::string& score_text, Vec2 size)
    : engine::Button("WatchButton", score_text), _submission_id(submission_id) {
    // The theme goes on first because the loop below edits the looks it sets; applied afterwards,
    // it would replace the compact ones.
    _apply_menu_button_theme(*this, size, TABLE_FONT_SIZE);
    // The map's button looks, with room for the triangle and none wasted around the score.
    for (const auto state : {engine::ButtonState::normal, engine::ButtonState::hover, engine::ButtonState::pressed,
                             engine::ButtonState::disabled}) {
        // A state without a look of its own is left as it is. The others are copied, changed and
        // set again, so the theme's colours are kept.
        if (const engine::BoxStyle* look = style(state)) {
            engine::BoxStyle compact = *look;
            compact.border_width = engine::BoxSides::all(2.0);
            compact.content_margin = {WATCH_TRIANGLE_ROOM, 0.0, 4.0, 0.0};
            set_style(state, compact);
        }
    }
    set_text_align(HAlign::right);
    set_size(size);
    set_size_flags_horizontal(engine::SizeFlags::shrink_begin);
    set_size_flags_vertical(engine::SizeFlags::shrink_begin);
    set_tooltip_text("WATCH this battle");
    // The largest of the table's sizes at which the score fits beside the triangle.
    const double room = size.x - WATCH_TRIANGLE_ROOM - 4.0 - 4.0;
    // Each pass sets the size before measuring, so the button is left at the size that fitted, or
    // at the smallest if none did. The score is not cut in that case.
    for (const int font_size : {TABLE_FONT_SIZE, TABLE_FONT_SIZE - 4, TABLE_FONT_SIZE - 8}) {
        set_font_size(MenuLayout::text_size(font_size));
        if (engine::measure_text(score_text, resolve_text_style(text_style())).x <= room) break;
    }
}

void WatchOnlineButton::_draw(engine::Canvas& canvas) {
    // The button paints itself first; drawn the other way round, its background would cover the
    // triangle.
    engine::Button::_draw(canvas);
    const double mid = size().y * 0.5;
    // Runs from x 5 to 13, inside the 14 px kept free at the left, and 6 px up and down from the
    // middle: from 14 to 26 in a button 40 px high.
    const std::array<Vec2, 3> triangle = {Vec2{5.0, mid - 6.0}, Vec2{5.0, mid + 6.0}, Vec2{13.0, mid}};
    const engine::ButtonState state = draw_state();
    const std::optional<engine::Color> own = text_color(state);
    // Takes the text's colour for the state being drawn, so the triangle and the score change
    // together under the pointer. Gold stands in where the state has no colour set.
    canvas.draw_polygon(triangle, own ? *own : UiStyle::COLOR_GOLD);
}

// ---------------------------------------------------------------------------------------------
// location pop-up
// ---------------------------------------------------------------------------------------------

void MapMenu::_add_location_popup() {
    auto& popup = create_child<engine::Control>("LocationPopup");
    popup.set_anchors_and_offsets_preset(engine::LayoutPreset::full_rect);
    popup.set_z_index(POPUP_Z);
    // The pop-up covers the whole screen and stops the pointer, so the markers behind it cannot be
    // pressed while it is open.
    popup.set_pointer_filter(engine::PointerFilter::stop);
    location_popup = &popup;

    auto& dim = popup.create_child<engine::ColorBox>("Dim", UiStyle::COLOR_INK.with_alpha(POPUP_DIM_ALPHA));
    dim.set_anchors_and_offsets_preset(engine::LayoutPreset::full_rect);

    auto& panel = popup.create_child<engine::Panel>("Panel", UiStyle::panel_stylebox());
    panel.set_size(POPUP_PANEL_SIZE());
    panel.set_anchors_and_offsets_preset(engine::LayoutPreset::center);

    // The title and the name are created empty, because a single pop-up serves all locations and
    // gets its texts when one is chosen.
    location_popup_title =
        &add_label(panel, "Title", "", UiStyle::_make_medium_label_settings(), POPUP_TITLE_BOX(), HAlign::center);
    location_popup_name = &add_label(panel, "Name", "", UiStyle::_make_small_label_settings(POPUP_NAME_FONT_SIZE),
                                     POPUP_NAME_BOX(), HAlign::center);
    location_popup_name->set_clip_text(true);
    // The name is fitted to this width like a table cell (a smaller size first, then "...").
    location_popup_name->set_custom_minimum_size(POPUP_NAME_BOX().size);

    auto& preview = panel.create_child<engine::Picture>("Preview");
    preview.set_stretch(engine::PictureStretch::cover);
    preview.set_ignore_texture_size(true);
    // A picture of other proportions than the box is scaled to cover it, and the part that sticks
    // out is cut off here.
    preview.set_clip_contents(true);
    preview.set_pointer_filter(engine::PointerFilter::ignore);
    preview.set_rect(POPUP_PREVIEW_BOX());
    location_popup_preview = &preview;
    // Lies in the same box as the picture, so the pop-up keeps its layout whether the background
    // or this text is showing.
    location_popup_empty_preview =
        &add_label(panel, "EmptyPreview", "BACKGROUND NOT FOUND",
                   UiStyle::_make_small_label_settings(POPUP_EMPTY_FONT_SIZE), POPUP_PREVIEW_BOX(), HAlign::center);

    auto& buttons = add_plain<engine::Row>(panel, "Buttons");
    buttons.set_separation(POPUP_BUTTON_GAP());
    buttons.set_rect(POPUP_BUTTONS_BOX());
    auto& start = buttons.create_child<engine::Button>("StartButton", "START");
    _apply_menu_button_theme(start, POPUP_BUTTON_SIZE(), BUTTON_FONT_SIZE);
    start.pressed.connect(*this, [this] { _on_start_pressed(); });
    popup_start_button = &start;
    auto& cancel = buttons.create_child<engine::Button>("CancelButton", "CANCEL");
    _apply_menu_button_theme(cancel, POPUP_BUTTON_SIZE(), BUTTON_FONT_SIZE);
    cancel.pressed.connect(*this, [this] { _hide_location_popup(); });
    popup_cancel_button = &cancel;
    auto& watch = buttons.create_child<engine::Button>("WatchBestButton", "WATCH BEST");
    _apply_menu_button_theme(watch, POPUP_BUTTON_SIZE(), POPUP_WATCH_FONT_SIZE);
    watch.pressed.connect(*this, [this] { _on_watch_best_pressed(); });
    // Hidden until _update_watch_best_button finds a replay for the chosen location; until then
    // START and CANCEL have the row to themselves at their two-button size.
    watch.set_visible(false);
    popup_watch_best_button = &watch;

    // Built in advance but closed; pressing a marker is what asks for it to be shown.
    popup.hide();
}

// Null has two causes, told apart in the log: no picture is configured, which passes silently, or
// a configured one failed to load, which leaves a warning with its path.
engine::TextureRef MapMenu::_load_location_preview(int location_id) {
    const std::string path = _get_location_background_path(location_id);
    if (path.empty()) return nullptr;
    engine::TextureRef picture = engine::load_texture(path);
    if (!picture) engine::log_warning("Could not load location preview background: " + path);
    return picture;
}

// Brings the pop-up's button row in line with the stored replay for popup_location_id, so that
// member must be set before the call. Without a replay there are two wide buttons; with one there
// are three narrow ones, the third pressable just when the replay can be watched.
void MapMenu::_update_watch_best_button() {
    // All three buttons are needed below, so nothing is done until the pop-up has been built.
    if (popup_watch_best_button == nullptr || popup_start_button == nullptr || popup_cancel_button == nullptr) return;
    const std::optional<Replay> best = ReplayStore::best_for(popup_location_id, map_difficulty());
    const bool shown = best.has_value();
    popup_watch_best_button->set_visible(shown);
    // One from another version of the game or its game.ini says so and cannot be pressed.
    const bool watchable = shown && !ReplaySession::why_not_watchable(best->header);
    // Without a replay the caption goes back to "WATCH BEST", so "OTHER VERSION" does not linger
    // from the location shown before.
    popup_watch_best_button->set_text(!shown || watchable ? "WATCH BEST" : "OTHER VERSION");
    popup_watch_best_button->set_disabled(shown && !watchable);
    const engine::Vec2 size = shown ? POPUP_THREE_BUTTON_SIZE() : POPUP_BUTTON_SIZE();
    // START and CANCEL are resized as well, in both directions: on the desktop from 192 to 128
    // when the third button appears and back to 192 when it goes.
    for (engine::Button* b : {popup_start_button, popup_cancel_button, popup_watch_best_button})
        b->set_custom_minimum_size(MenuLayout::target_size(size));
    // The gap belongs to the row and not to the buttons, so it is reached through the parent. If
    // that is not a Row, the gap is left as it was.
    if (auto* row = dynamic_cast<engine::Row*>(popup_start_button->parent()))
        row->set_separation(shown ? POPUP_THREE_BUTTON_GAP() : POPUP_BUTTON_GAP());
}

void MapMenu::_on_watch_best_pressed() {
    // Asks the store again instead of keeping the replay from when the button was updated. If it
    // is no longer there, the press does nothing.
    std::optional<Replay> best = ReplayStore::best_for(popup_location_id, map_difficulty());
    if (!best) return;
    // The replay is moved into the session, so best must not be used after this line. A result
    // here is the reason for a refusal, and an empty one means that the session accepted the
    // replay.
    if (auto refused = ReplaySession::watch(std::move(*best))) {
        engine::log_warning(*refused);
        // After a refusal the map stays open, and the button is worked out afresh from what the
        // store holds now.
        _update_watch_best_button();
        return;
    }
    // Set once the session has accepted the replay and before the scene changes, so that leaving
    // the replay leads back to the map.
    ReplayControls::set_exit_scene("MapMenu");
    // A node outside a tree has none to ask, and then the scene is not changed.
    if (engine::SceneTree* t = tree()) t->change_scene("Main");
}

}  // namespace skyrend
