#pragma once
// The campaign map, scene `MapMenu`: between the main menu and the battles. Over the map picture
// one numbered marker per location shows whether it is locked, open or freed; the side panels
// show the player's own best scores and the online leaderboard's. Pressing an open or freed
// marker opens a pop-up with the location's name and a preview of its battlefield, whose
// "START" begins the battle there.
//
// When it opens, the map fetches the online table, sends the scores still waiting in the
// offline queue, and pulses the marker of the location just freed and of those just unlocked.
//
//   tree.change_scene("MapMenu");                   // built when entered, never rebuilt
//   auto* map = tree.current_scene_as<MapMenu>();
//   map->_show_location_popup(1);                   // the screenshot tool opens the pop-up so
//
// The screen is split over two files: map_menu.cpp (building: header, panels, markers, pop-up)
// and map_menu_activity.cpp (what happens after the build: leaderboard, queue, highlights,
// pop-up and scene changes).
//
// Contents: constants · location states and marker looks · the screen
#include <array>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/weak_ref.h"
#include "engine/math/color.h"
#include "engine/math/rect.h"
#include "engine/math/vec2.h"
#include "engine/render/texture.h"
#include "engine/ui/box_style.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/control.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "engine/ui/picture.h"
#include "engine/ui/scroll_area.h"
#include "game/systems/ui_style.h"
#include "game/ui/map_difficulty.h"

namespace skyrend {

// ---------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------

namespace map_menu {
inline constexpr double VIEWPORT_WIDTH = 1280.0;
inline constexpr int TITLE_FONT_SIZE = 48;           ///< "SELECT LOCATION"
inline constexpr int PANEL_TITLE_FONT_SIZE = 32;     ///< panel titles, pop-up title
inline constexpr int TABLE_FONT_SIZE = 24;           ///< table cells
inline constexpr int POPUP_NAME_FONT_SIZE = 32;      ///< pop-up location name
inline constexpr int POPUP_EMPTY_FONT_SIZE = 16;     ///< "BACKGROUND NOT FOUND"
inline constexpr int BUTTON_FONT_SIZE = 32;
inline constexpr int MARKER_FONT_SIZE = 32;          ///< marker numbers
inline constexpr int PROGRESS_FONT_SIZE = 22;        ///< "%d / %d DEFENDED"
inline constexpr int UNLOCK_HIGHLIGHT_LOOPS = 4;     ///< pulses of a newly unlocked marker
inline constexpr int FREED_HIGHLIGHT_LOOPS = 3;      ///< pulses of the marker just freed
inline constexpr double PANEL_MARGIN = 24.0;         ///< side panels from the screen edges, pixels
inline constexpr double PANEL_WIDTH = 330.0;
inline constexpr double PANEL_HEIGHT = 548.0;
inline constexpr double PANEL_INSET = 12.0;          ///< a side panel's contents from its edges
inline constexpr double SCORE_TABLE_WIDTH = 286.0;   ///< every table row
inline constexpr double SUMMARY_SCORE_WIDTH = 58.0;
inline constexpr double SUMMARY_SEPARATION = 4.0;
inline constexpr double SUMMARY_NAME_WIDTH = SCORE_TABLE_WIDTH - SUMMARY_SCORE_WIDTH - SUMMARY_SEPARATION;
/// Column widths of both tables: number, location, status or player, best.
inline constexpr std::array<double, 4> CAMPAIGN_TABLE_COLUMNS{20.0, 112.0, 72.0, 70.0};
inline constexpr std::array<double, 4> LEADERBOARD_TABLE_COLUMNS{20.0, 112.0, 72.0, 70.0};
inline constexpr double CAMPAIGN_TABLE_SEPARATION = 4.0;
inline constexpr double LEADERBOARD_TABLE_SEPARATION = 4.0;
inline constexpr double TABLE_ROW_HEIGHT = 28.0;
inline constexpr double TABLE_ROW_SEPARATION = 8.0;
/// Side of a marker button, pixels.
inline constexpr double MARKER_SIZE = 36.0;
/// Draw layer a highlighted marker moves to (and keeps).
inline constexpr int HIGHLIGHT_Z = 20;
/// Draw layer of the location pop-up.
inline constexpr int POPUP_Z = 200;
/// Fill of a freed location's marker: green, so freed and open markers differ at a glance.
inline constexpr engine::Color COLOR_FREED_FILL = palette_detail::rgb(0x1f6b40, 0.96);
/// What the empty online panel says when the leaderboard is switched off, or did not answer.
inline constexpr const char* LEADERBOARD_OFF_TEXT = "ONLINE SCORES OFF";
/// The right-hand panel's title with online scores off: the player's own records.
inline constexpr const char* OWN_RECORDS_TITLE = "YOUR BEST BATTLES";
inline constexpr const char* LEADERBOARD_OFFLINE_TEXT = "OFFLINE";
/// The flash of a newly unlocked marker (#ffe56a).
inline constexpr engine::Color COLOR_UNLOCK_FLASH = UiStyle::COLOR_GOLD;
/// Width of the mark beside an online best the service verified: it fits between the table's
/// last column and the scroll bar.
inline constexpr double VERIFIED_MARK_WIDTH = 12.0;
/// What the map says while an online best's replay is on its way, and when it cannot be played.
inline constexpr const char* FETCHING_REPLAY_TEXT = "FETCHING THE REPLAY...";
inline constexpr int WATCH_MESSAGE_FONT_SIZE = 22;
inline constexpr const char* DAMAGED_REPLAY_TEXT = "THE SERVICE'S REPLAY IS DAMAGED";
/// Seconds a message about an online replay stays.
inline constexpr double WATCH_MESSAGE_SECONDS = 4.0;
}  // namespace map_menu

// ---------------------------------------------------------------------------------------------
// Location states and marker looks
// ---------------------------------------------------------------------------------------------

/// "FREED", "OPEN" or "LOCKED": freed is tested first, so a location freed but never unlocked
/// reads "FREED".
std::string _get_location_state_text(int location_id);
/// The marker fill of a location's state; unlocked is tested first, so a location freed but not
/// unlocked has the locked fill.
engine::Color _get_location_color(int location_id);
/// The marker border of a location's state, tested like the fill.
engine::Color _get_location_border_color(int location_id);

/// The marker style: a flat box with `fill`, a 3-pixel `border` on all sides, square corners and
/// no content margins.
engine::BoxStyle _make_marker_style(engine::Color fill, engine::Color border);
/// Each of red, green and blue moved toward 1 by `amount` (c + (1 − c) × amount); alpha stays.
engine::Color lightened(engine::Color color, double amount);
/// Each of red, green and blue scaled by (1 − `amount`); alpha stays.
engine::Color darkened(engine::Color color, double amount);

/// The preview picture of a location: `[location_N] background_image`, else `[campaign]
/// default_background_image`, joined to `[campaign] background_directory` unless it begins with
/// pack:// or save://; empty when neither names a file.
std::string _get_location_background_path(int location_id);

/// A location number as the tables and the pop-up show it: two digits ("03").
std::string _format_location_number(int location_id);

/// The map's sizes that differ between the desktop and a phone (MenuLayout). On a phone the
/// markers are finger-sized and the two tables take turns over the map, each the screen's
/// width, opened by the CAMPAIGN and SCORES buttons beside BACK.
struct MapSizes {
    engine::Rect2 campaign_panel;     ///< the CAMPAIGN table's panel
    engine::Rect2 leaderboard_panel;  ///< the other table's panel
    // Inside a table's panel, from its top-left corner:
    engine::Rect2 panel_title_box;
    engine::Vec2 summary_at;
    double summary_height;
    engine::Rect2 divider_box;
    engine::Vec2 table_header_at;
    double table_header_height;
    engine::Rect2 table_scroll_box;
    std::array<double, 4> table_columns;  ///< both tables: number, location, third, best
    double summary_score_width;
    double table_row_height;
    double table_row_separation;
    double marker_size;
    engine::Rect2 progress_box;       ///< "%d / %d DEFENDED"
    engine::Rect2 back_button_box;
    /// A phone's: one table at a time, over the map, opened by these buttons.
    bool tables_take_turns;
    engine::Rect2 campaign_button_box;
    engine::Rect2 scores_button_box;

    /// Every row's width: the columns and the gaps between them.
    double table_width() const;
};

/// The map's sizes for the layout in use.
const MapSizes& map_sizes();

/// A map marker: a square button of the layout's marker size whatever its text needs.
class MapMarker : public engine::Button {
public:
    MapMarker(std::string name, std::string text) : engine::Button(std::move(name), std::move(text)) {}
    engine::Vec2 _get_minimum_size() const override { return {map_sizes().marker_size, map_sizes().marker_size}; }
};

/// The mark beside an online best whose battle the service played back and found as claimed:
/// a light green disc with a dark tick, drawn (the shipped font has no tick glyph).
class VerifiedMark : public engine::Control {
public:
    VerifiedMark();
    void _draw(engine::Canvas& canvas) override;
};

/// An online best whose replay the service holds: the score, as a button with a "play" triangle
/// before it; pressing it fetches the replay and watches it.
class WatchOnlineButton : public engine::Button {
public:
    WatchOnlineButton(std::int64_t submission_id, const std::string& score_text, engine::Vec2 size);
    std::int64_t submission_id() const { return _submission_id; }
    void _draw(engine::Canvas& canvas) override;

private:
    std::int64_t _submission_id;
};

// ---------------------------------------------------------------------------------------------
// The screen
// ---------------------------------------------------------------------------------------------

/// The campaign map. Its root control builds everything when it enters the tree; every pointer
/// below is to a child it owns and lives as long as the screen.
class MapMenu : public engine::Control {
public:
    MapMenu();
    ~MapMenu() override;

    /// Builds the screen once and schedules the leaderboard fetch, the queue flush and the
    /// highlights for the end of this frame.
    void _ready() override;
    /// Escape (or the gamepad's B) closes the pop-up, else goes back to the main menu.
    void _unhandled_input(engine::InputEvent& event) override;

    // --- the screen's parts (owned by the screen) ----------------------------------------
    /// Each marker's centre by location number, read once on entry, pixels.
    std::map<int, engine::Vec2> markers;
    /// The marker buttons by location number.
    std::map<int, MapMarker*> marker_buttons;
    engine::Label* progress_label = nullptr;                  ///< "%d / %d DEFENDED"
    engine::Label* campaign_summary_player_label = nullptr;   ///< the player's name
    engine::Label* campaign_summary_score_label = nullptr;    ///< the campaign total
    engine::Column* campaign_rows = nullptr;                  ///< one row per location
    engine::ScrollArea* campaign_scroll = nullptr;
    engine::Label* leaderboard_summary_player_label = nullptr;  ///< empty until the table arrives
    engine::Label* leaderboard_summary_score_label = nullptr;   ///< empty until the table arrives
    engine::Column* leaderboard_rows = nullptr;               ///< one row per location
    engine::ScrollArea* leaderboard_scroll = nullptr;
    engine::Button* back_button = nullptr;                    ///< "BACK": to MainMenu
    engine::Panel* campaign_panel = nullptr;                  ///< the CAMPAIGN table
    engine::Panel* leaderboard_panel = nullptr;               ///< the online (or own records) table
    /// On a phone, the buttons that open one table at a time; null on the desktop.
    engine::Button* campaign_table_button = nullptr;
    engine::Button* scores_table_button = nullptr;

    engine::Control* location_popup = nullptr;                ///< draw layer 200, hidden at start
    engine::Label* location_popup_title = nullptr;            ///< "LOCATION %02d"
    engine::Label* location_popup_name = nullptr;
    engine::Picture* location_popup_preview = nullptr;        ///< the location's battlefield
    engine::Label* location_popup_empty_preview = nullptr;    ///< "BACKGROUND NOT FOUND"
    engine::Button* popup_start_button = nullptr;
    engine::Button* popup_cancel_button = nullptr;
    /// "WATCH BEST": the location's best won battle played back; shown when one is kept.
    engine::Button* popup_watch_best_button = nullptr;
    /// The location the pop-up shows and "START" starts (1-based).
    int popup_location_id = 1;
    /// A short message about an online replay (fetching, offline, gone, another version); hidden
    /// WATCH_MESSAGE_SECONDS after it was last set.
    engine::Label* watch_message_label = nullptr;

    // --- operations -----------------------------------------------------------------------
    /// Opens the pop-up for a location (clamped to 1 … location count): its number, name and
    /// preview, or "BACKGROUND NOT FOUND" when the picture does not load; "START" has the focus.
    void _show_location_popup(int location_id);
    /// "CANCEL": hides the pop-up; the focus goes back to its marker.
    void _hide_location_popup();
    /// "WATCH BEST": plays the location's best won battle back, coming back to the map.
    void _on_watch_best_pressed();
    /// Shows WATCH BEST when the pop-up's location has a best won battle kept.
    void _update_watch_best_button();
    /// "START": hands the pop-up's location to the battle and changes to `Main`.
    void _on_start_pressed();
    /// "BACK": closes the table shown on a phone, else changes to `MainMenu`.
    void _on_back_pressed();
    /// On a phone: shows `table` over the map (hiding the other), or hides it when it shows
    /// already; null hides both. Nothing on the desktop, where both always show.
    void _toggle_table(engine::Panel* table);
    /// True while a phone shows one of its tables.
    bool _table_shown() const;

    /// Fetches the online table when the leaderboard is enabled with a real key; the panel stays
    /// blank otherwise and on any failure.
    void _fetch_remote_leaderboard();
    /// Fills the leaderboard panel from the service's answer (see the leaderboard client).
    void _fill_leaderboard_panel(const nlohmann::json& data);
    /// An online best's WATCH: fetches the replay the service keeps with record `submission_id`
    /// and watches it, coming back to the map; a failure says why and the map stays as it is.
    /// Does nothing while a fetch is on its way.
    void _on_watch_online_pressed(std::int64_t submission_id);
    /// Plays a replay the service sent, or says why it cannot be played.
    void _watch_fetched_replay(const std::string& bytes);
    /// Shows `text` under the map for WATCH_MESSAGE_SECONDS.
    void _show_watch_message(const std::string& text);
    /// Sends the offline queue through a client that removes itself when done.
    void _flush_pending_leaderboard_scores();
    /// Pulses the marker of the location freed by the last victory, once.
    void _play_recent_freed_highlight();
    /// Pulses the markers of the locations unlocked by the last victory, once, all together.
    void _play_recent_unlock_highlights();

    /// The picture for the pop-up's preview; null (with a warning when a path was named) when
    /// there is none.
    static engine::TextureRef _load_location_preview(int location_id);
    /// What a table cell shows: its text, and for a number a shorter way to write it.
    struct CellText {
        CellText(std::string full = {}) : text(std::move(full)) {}  // NOLINT: plain texts convert
        CellText(const char* full) : text(full) {}                   // NOLINT
        /// A score: written out, or shortened early when the cell is narrow ("12.3K").
        static CellText number(std::int64_t value);
        std::string text;
        std::string shorter;  ///< empty: none
    };
    /// A best as the campaign table shows it ("R 1,720" for a RELAXED one).
    static CellText _best_cell(const MapBest& best);
    /// A table cell: a label in the small text style, exactly `size`, its text fitted to its
    /// width (`_set_cell_text`).
    static std::unique_ptr<engine::Label> _make_score_cell(const CellText& text, engine::Vec2 size,
                                                           engine::HAlign alignment,
                                                           int font_size = map_menu::TABLE_FONT_SIZE);
    /// Puts the text in a cell at the largest of `font_size`, 4 px less and 8 px less at which it
    /// fits the cell's width, then its shorter form the same way, else cut at a character boundary
    /// with "..." at the smallest: never half a glyph, never running into the next column.
    static void _set_cell_text(engine::Label& cell, const CellText& text, int font_size = map_menu::TABLE_FONT_SIZE);

    /// Puts the text in a cell at exactly `font_size`, cut at a character with "..." when it is
    /// too wide: the cells of one column share a size.
    static void _set_cell_text_at_size(engine::Label& cell, const std::string& text, int font_size);
    /// The one size every location name of the campaign fits its column at (the largest of the
    /// table's size, 4 px less and 8 px less that holds them all; else the smallest).
    static int _location_name_font_size();

    /// Adds a table row of four cells (number, location, status or player, best) to `parent`; the
    /// location at `location_font_size` when given (see `_location_name_font_size`).
    static engine::Row& _add_table_row(engine::Node& parent, const std::string& name, double height,
                                       const std::array<CellText, 4>& texts,
                                       const std::array<engine::HAlign, 4>& aligns, int location_font_size = 0);

private:
    void _build();
    void _add_header();
    void _add_score_panel();
    void _add_leaderboard_panel();
    void _add_marker(int location_id);
    void _add_back_button();
    void _add_table_buttons();
    void _add_watch_message();
    /// The control focused when the map opens: the first open location not yet freed.
    engine::Control* _first_focus() const;
    void _add_location_popup();
    void _on_first_frame_end();
    void _prepare_highlight(engine::Control& marker);

    bool _built = false;
    engine::WeakRef<engine::Node> _replay_fetch;  ///< the client fetching an online replay
    int _watch_message_serial = 0;                ///< so an older message's timer leaves a newer one
};

}  // namespace skyrend
