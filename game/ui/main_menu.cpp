/*
 * Builds the main menu and runs it: five columns (main buttons, options, credits, player name,
 * new-game confirmation) are laid over one shared panel, and showing one hides the other four.
 * `_ready` builds the whole tree once, then defers the version check and the sending of pending
 * scores. Button handlers either switch columns through `_show_column`, which also refits the
 * panel and places the focus, or leave for another scene. Starting a game runs through the
 * confirmation, when a save exists, and the name dialog, and erases nothing until the name is
 * accepted. The help and controls screens are created on first use and kept for later openings.
 * `version_blocking_active` is shared by the play handlers, each of which does nothing while it is
 * set.
 */
#include "game/ui/main_menu.h"

// Contents: layout constants · building the screen · columns · main buttons · new game

#include <algorithm>
#include <utility>

#include "engine/core/scene_tree.h"
#include "engine/net/http_request.h"
#include "engine/platform/platform.h"
#include "engine/ui/gui.h"
#include "game/daily/daily_challenge.h"
#include "game/systems/campaign_state.h"
#include "game/systems/how_to_play.h"
#include "game/systems/leaderboard_client.h"
#include "game/systems/menu_layout.h"
#include "game/systems/options_manager.h"
#include "game/systems/score_store.h"
#include "game/systems/ui_style.h"
#include "game/systems/ui_style_background.h"
#include "game/systems/ui_style_buttons.h"
#include "game/systems/ui_style_decor.h"

namespace skyrend {

// ---------------------------------------------------------------------------------------------
// layout constants
// ---------------------------------------------------------------------------------------------

namespace {

using engine::Vec2;

constexpr double NARROW_COLUMN_WIDTH = 280.0;
constexpr double MAIN_BUTTONS_GAP = 10.0;  // seven buttons fit under the title
constexpr double NAME_DIALOG_GAP = 14.0;
constexpr double CONFIRM_GAP = 16.0;
constexpr double CONFIRM_TITLE_HEIGHT = 36.0;
constexpr Vec2 CONFIRM_TEXT_SIZE{280.0, 58.0};
constexpr Vec2 NAME_FIELD_SIZE{280.0, 50.0};
// Two of these and the gap between them fill the column: 132 + 16 + 132 = 280 pixels.
constexpr Vec2 NAME_DIALOG_BUTTON_SIZE{132.0, 50.0};
constexpr double NAME_DIALOG_BUTTON_GAP = 16.0;
constexpr int COLUMN_TITLE_FONT_SIZE = 32;

// Controls hint panel under the name dialog's buttons.
constexpr Vec2 HINT_PANEL_SIZE{280.0, 150.0};
// Left and top margin of the hint rows. The widths must add up with it: 16 + 248 + 16 gives the
// panel's 280, and within a row 74 + 8 + 166 gives the content's 248.
constexpr Vec2 HINT_CONTENT_AT{16.0, 12.0};
constexpr double HINT_CONTENT_WIDTH = 248.0;
constexpr double HINT_ROW_GAP = 6.0;
constexpr double HINT_ACTION_WIDTH = 74.0;
constexpr double HINT_INPUT_WIDTH = 166.0;
constexpr double HINT_LABEL_GAP = 8.0;
constexpr int HINT_FONT_SIZE = 24;
constexpr double HINT_INPUT_ALPHA = 0.92;

// One row of the hint panel. `action` is both the text shown and the start of the row's node name
// ("AIM" becomes "AIMRow"), so renaming AIM or FIRE also means changing the names
// `_refresh_controls_hints` looks up.
struct ControlsHint {
    const char* action;
    const char* input;
};
// AIM and FIRE name the keys bound now (filled in by `_refresh_controls_hints`).
constexpr ControlsHint CONTROLS_HINTS[] = {
    {"AIM", ""},
    {"FIRE", ""},
    {"PAUSE", "ESC"},
    {"MOBILE", "On-screen buttons"},
};

engine::LabelStyle gold_text(int size) { return {.size = size, .color = UiStyle::COLOR_GOLD}; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// building the screen
// ---------------------------------------------------------------------------------------------

MainMenu::MainMenu() : engine::Control("MainMenu"), open_address([](std::string_view url) { return engine::open_address(url); }) {
    set_pointer_filter(engine::PointerFilter::ignore);
}

MainMenu::~MainMenu() = default;

// `_built` keeps a second entry into the tree from adding every child again. The version check and
// the score flush are deferred, so they find a finished menu, overlays included.
void MainMenu::_ready() {
    if (_built) return;
    _built = true;
    _build();
    call_deferred([this] { _on_first_frame_end(); });
}

// The order matters. The panel is created before the columns that are fitted to it,
// `_fit_panel_to` runs once `menu` has its buttons to measure, and the daily card follows the
// panel only after that fit. The focus comes last, when the button to receive it exists.
void MainMenu::_build() {
    if (OptionsManager* options = OptionsManager::instance()) options->play_music_from_config("main_menu_music");
    set_anchors_and_offsets_preset(engine::LayoutPreset::full_rect);
    set_theme(UiStyle::_make_ui_theme(UiScreen::main_menu));

    _add_background(*this, UiScreen::main_menu);
    _add_main_menu_flag(*this, UiScreen::main_menu);
    _add_main_menu_barrel(*this, UiScreen::main_menu);
    title = &_build_title(*this, GAME_TITLE, TITLE_BASE_Y, UiScreen::main_menu);

    main_panel = &create_child<engine::Panel>("MainPanel", UiStyle::panel_stylebox());
    _build_main_buttons();
    daily_card = &add_daily_menu_card(*this);
    _add_version_label(*this, UiScreen::main_menu);
    _build_options_menu();
    _build_credits_menu();
    _build_player_name_menu();
    _build_new_game_confirm_menu();
    _build_version_overlays();
    _fit_panel_to(*menu, *main_panel);
    daily_card->follow(*main_panel);
    if (engine::Button* first = _first_main_button()) first->grab_focus();
}

void MainMenu::_on_first_frame_end() {
    _check_version_policy();
    _flush_pending_scores();
}

// The client is a child of the menu, so it cannot outlive the screen. What it is to be freed after
// is set before the flush starts.
void MainMenu::_flush_pending_scores() {
    auto& client = create_child<LeaderboardClient>("PendingScoresClient");
    client.free_when_done(LeaderboardJob::flush);
    client.flush_pending_scores();
}

// Adds an empty column to the menu, which owns it. The width is a minimum and the zero height
// leaves the height to the content. The column is not hidden here: a builder whose column should
// start hidden does that itself at its end.
engine::Column& MainMenu::_add_column(const char* name, double width, double separation) {
    auto& column = create_child<engine::Column>(name);
    column.set_custom_minimum_size({width, 0.0});
    column.set_separation(separation);
    column.set_anchors_preset(engine::LayoutPreset::center);
    MenuLayout::wrap_column(column);  // on a phone, a long column goes into two side by side
    return column;
}

// The zero width lets the column decide how wide the title is; only the height is reserved.
engine::Label& MainMenu::_add_column_title(engine::Column& column, const std::string& text, double height) {
    auto& label = column.create_child<engine::Label>("Title", text);
    label.set_style(gold_text(COLUMN_TITLE_FONT_SIZE));
    label.set_align(engine::HAlign::center, engine::VAlign::center);
    label.set_custom_minimum_size({0.0, height});
    label.set_pointer_filter(engine::PointerFilter::ignore);
    return label;
}

// ---------------------------------------------------------------------------------------------
// columns
// ---------------------------------------------------------------------------------------------

namespace {
/// The first control under `node` (tree order) that takes the focus and is not a disabled button.
engine::Control* first_focusable(engine::Node& node) {
    // Depth first, a control before its own children. A disabled button is passed over, but the
    // search still goes through whatever lies under it.
    for (const auto& child : node.children()) {
        if (auto* c = dynamic_cast<engine::Control*>(child.get())) {
            // Null for anything that is not a button, so the disabled test below applies to
            // buttons alone and a text field passes on its focus mode.
            const auto* b = dynamic_cast<const engine::Button*>(c);
            if (c->visible() && c->focus_mode() == engine::FocusMode::all && !(b && b->disabled())) return c;
        }
        if (engine::Control* inner = first_focusable(*child)) return inner;
    }
    return nullptr;
}
}  // namespace

// Switches the menu to `column`, which must be one of the five listed below; any other would leave
// them all hidden. The decorations and the daily card are set on each call, so going back to the
// main buttons restores what another column hid.
void MainMenu::_show_column(engine::Column& column) {
    // On a phone the options, credits and dialogs need the whole screen: the title, the flag
    // and the barrel make way.
    const bool decorated = !MenuLayout::is_phone() || &column == menu;
    if (title != nullptr) title->set_visible(decorated);
    for (const char* decoration : {"MainMenuFlag", "MainMenuBarrel"})
        if (auto* item = get_node_as<engine::Node2D>(decoration)) item->set_visible(decorated);
    _fit_panel_to(column, *main_panel);
    main_panel->show();
    // Columns not yet built are null and are skipped.
    for (engine::Column* other : {menu, options_menu, credits_menu, player_name_menu, new_game_confirm_menu}) {
        if (other != nullptr) other->set_visible(other == &column);
    }
    if (daily_card != nullptr) daily_card->set_visible(&column == menu);
    // Enter (or A) works at once on whatever column shows: the main buttons start on the way
    // back into a campaign, the confirmation on its harmless answer, the rest on their first control.
    engine::Control* first = nullptr;
    // Either choice may still be null; the search below then takes the first usable control of the
    // column.
    if (&column == menu) first = _first_main_button();
    else if (&column == new_game_confirm_menu) first = new_game_cancel_button;
    if (first == nullptr) first = first_focusable(column);
    // Callers that want the focus elsewhere must grab it after this call, as `_unhandled_input`
    // and `_show_player_name_dialog` do.
    if (first != nullptr) first->grab_focus();
}

// MAP when there is a save to go back to, otherwise NEW GAME. The condition is the whole
// `has_save() && map_button != nullptr`. The result is null if NEW GAME is chosen before the
// buttons are built, which is why callers test it.
engine::Button* MainMenu::_first_main_button() const {
    return CampaignState::has_save() && map_button != nullptr ? map_button : new_game_button;
}

void MainMenu::_show_main_buttons() { _show_column(*menu); }

// True when the main buttons are showing with no help or version overlay over them. A null pointer
// counts as not shown, so this can be asked before the overlays exist. Visibility is tested
// through the whole tree, because a control whose parent is hidden still has its own flag set.
bool MainMenu::_main_buttons_at_rest() const {
    const auto shown = [](const engine::Control* c) { return c != nullptr && c->is_visible_in_tree(); };
    return shown(menu) && !version_blocking_active && !(help != nullptr && help->is_open()) &&
           !shown(version_blocking_overlay) && !shown(version_notice_overlay);
}

void MainMenu::_on_options_pressed() {
    // Alt+Enter or F11 may have changed the window since the column was built.
    if (const OptionsManager* o = OptionsManager::instance(); o != nullptr && fullscreen_check_box != nullptr)
        fullscreen_check_box->set_checked(o->fullscreen_enabled, false);
    _show_column(*options_menu);
}

void MainMenu::_on_credits_pressed() { _show_column(*credits_menu); }

// Takes one step back per key press; held-key repeats are dropped so that one long press does not
// close several things. With the main buttons showing, nothing matches and the event stays
// unhandled for others.
void MainMenu::_unhandled_input(engine::InputEvent& e) {
    if (e.type != engine::InputEventType::key || !e.pressed || e.echo || !engine::is_back_key(e.key)) return;
    // The notice is tested first because it lies over the columns: the first press closes it and
    // leaves the column below as it was.
    if (version_notice_overlay != nullptr && version_notice_overlay->is_visible_in_tree()) {
        _hide_version_notice_overlay();
        e.set_handled();
        return;
    }
    // While the version block is active the columns cannot be left this way, and the event is not
    // marked as handled.
    if (version_blocking_active) return;
    // Each column with the main button that leads to it. Both new-game dialogs go back to NEW
    // GAME, since that is where the player entered them.
    const std::pair<engine::Column*, engine::Button*> ways_back[] = {
        {options_menu, options_button},
        {credits_menu, credits_button},
        {player_name_menu, new_game_button},
        {new_game_confirm_menu, new_game_button},
    };
    for (const auto& [column, button] : ways_back) {
        if (column == nullptr || !column->visible()) continue;
        // This puts the focus on the first main button, and the next line moves it. Leaving the
        // credits with a save present, the focus goes to MAP and then to CREDITS, so the second
        // grab must stay after this call.
        _show_main_buttons();
        if (button != nullptr) button->grab_focus();
        e.set_handled();
        return;
    }
}

// Opens the help on `page` and remembers the button that had the focus, to give it back on
// closing. The overlay is created once and its `closed` handler connected with it, so repeated
// openings do not pile up handlers.
void MainMenu::_open_help(HelpPage page) {
    if (help == nullptr) {
        help = &add_child(std::make_unique<HelpOverlay>());
        help->closed.connect(*this, [this] {
            if (engine::Button* back = _help_opened_from.get(); back != nullptr && back->is_visible_in_tree())
                back->grab_focus();
        });
    }
    // Read before `open`, while the focus is still on the menu. With no GUI or a focused control
    // that is not a button, the reference is left empty and closing the help moves no focus. It is
    // weak because the button may be gone by the time the help closes.
    const engine::Gui* gui = engine::Gui::of(tree());
    auto* from = gui != nullptr ? dynamic_cast<engine::Button*>(gui->focused()) : nullptr;
    _help_opened_from = from != nullptr ? from->weak_ref<engine::Button>() : engine::WeakRef<engine::Button>();
    help->open(page, tree() != nullptr ? tree()->input().last_device() : engine::InputDevice::keyboard);
}

// Like `_open_help`, creates its screen once and reuses it. Here the focus goes back to a fixed
// button, and only if that is on screen.
void MainMenu::_open_controls() {
    if (controls_screen == nullptr) {
        controls_screen = &add_child(std::make_unique<ControlsScreen>());
        controls_screen->closed.connect(*this, [this] {
            _refresh_controls_hints();  // the name dialog's keys, as bound now
            if (controls_button != nullptr && controls_button->is_visible_in_tree()) controls_button->grab_focus();
        });
    }
    controls_screen->open();
}

// Tested here as well as when the button is built, so a call from elsewhere does nothing on a
// platform that cannot quit.
void MainMenu::_on_exit_pressed() {
    if (!engine::can_quit()) return;
    if (engine::SceneTree* t = tree()) t->quit();
}

// ---------------------------------------------------------------------------------------------
// main buttons
// ---------------------------------------------------------------------------------------------

void MainMenu::_build_main_buttons() {
    menu = &_add_column("Menu", NARROW_COLUMN_WIDTH, MAIN_BUTTONS_GAP);
    // `_add_column` has already wrapped this column with the default setting; this second call
    // replaces that for the main buttons.
    MenuLayout::wrap_column(*menu, true);  // the title stays above them
    // The order of these calls is the order on screen. The pointers are kept for placing the focus
    // later; EXIT needs none and stays a local reference.
    new_game_button = &menu->add_child(_make_menu_button("NEW GAME", [this] { _on_new_game_pressed(); }));
    map_button = &menu->add_child(_make_menu_button("MAP", [this] { _on_map_pressed(); }));
    daily_button = &menu->add_child(_make_menu_button("DAILY", [this] { _on_daily_pressed(); }));
    options_button = &menu->add_child(_make_menu_button("OPTIONS", [this] { _on_options_pressed(); }));
    credits_button = &menu->add_child(_make_menu_button("CREDITS", [this] { _on_credits_pressed(); }));
    how_to_play_button =
        &menu->add_child(_make_menu_button("HOW TO PLAY", [this] { _open_help(HelpPage::how_to_play); }));
    auto& exit_button = menu->add_child(_make_menu_button("EXIT", [this] { _on_exit_pressed(); }));
    // A browser tab cannot be closed by its page: there the menu has no way out to offer.
    if (!engine::can_quit()) exit_button.hide();
}

// With a save the player must confirm first; without one there is nothing to lose and the name
// dialog opens at once.
void MainMenu::_on_new_game_pressed() {
    if (version_blocking_active) return;
    if (CampaignState::has_save()) {
        _show_column(*new_game_confirm_menu);
    } else {
        _show_player_name_dialog();
    }
}

// The campaign is loaded before the scene changes, so the map opens on the saved state.
void MainMenu::_on_map_pressed() {
    if (version_blocking_active) return;
    CampaignState::load_game();
    if (engine::SceneTree* t = tree()) t->change_scene("MapMenu");
}

// The daily challenge needs no campaign: without a save the load is skipped and the scene still
// opens.
void MainMenu::_on_daily_pressed() {
    if (version_blocking_active) return;
    if (CampaignState::has_save()) CampaignState::load_game();  // the player's name goes with the result
    if (engine::SceneTree* t = tree()) t->change_scene(DailyChallenge::SCENE_NAME);
}

// ---------------------------------------------------------------------------------------------
// new game
// ---------------------------------------------------------------------------------------------

void MainMenu::_build_new_game_confirm_menu() {
    // OK here only leads on to the name dialog. The old progress and scores are erased in
    // `_start_new_game`, so a player who cancels at the name still has them.
    new_game_confirm_menu = &_add_column("NewGameConfirmMenu", NARROW_COLUMN_WIDTH, CONFIRM_GAP);
    _add_column_title(*new_game_confirm_menu, "START NEW GAME", CONFIRM_TITLE_HEIGHT);
    auto& text = new_game_confirm_menu->create_child<engine::Label>("ConfirmText", "DELETE PREVIOUS\nPROGRESS AND SCORES?");
    text.set_style(gold_text(COLUMN_TITLE_FONT_SIZE));
    text.set_align(engine::HAlign::center, engine::VAlign::center);
    text.set_autowrap(true);
    text.set_custom_minimum_size(CONFIRM_TEXT_SIZE);
    text.set_pointer_filter(engine::PointerFilter::ignore);
    new_game_confirm_menu->add_child(_make_menu_button("OK", [this] { _show_player_name_dialog(); }));
    // Kept so that `_show_column` can start the focus on it: an accidental second Enter then
    // cancels rather than confirms.
    new_game_cancel_button =
        &new_game_confirm_menu->add_child(_make_menu_button("CANCEL", [this] { _show_main_buttons(); }));
    new_game_confirm_menu->hide();
}

// Builds the name dialog. `player_name_menu` is set first because the hint panel, filled while
// being built, looks its labels up from that column.
void MainMenu::_build_player_name_menu() {
    player_name_menu = &_add_column("PlayerNameMenu", NARROW_COLUMN_WIDTH, NAME_DIALOG_GAP);
    _add_column_title(*player_name_menu, "ENTER PLAYER NAME");

    auto& field = player_name_menu->create_child<engine::TextField>("PlayerNameInput");
    field.set_placeholder("PLAYER");
    field.set_placeholder_color(UiStyle::COLOR_MUTED);
    field.set_max_length(static_cast<std::size_t>(CampaignState::MAX_PLAYER_NAME_LENGTH));
    field.set_custom_minimum_size(MenuLayout::target_size(NAME_FIELD_SIZE));
    field.set_text_align(engine::HAlign::center);
    field.set_text_style(gold_text(COLUMN_TITLE_FONT_SIZE));
    field.set_style(UiStyle::_make_button_style(UiStyle::COLOR_PANEL_SOLID, UiStyle::COLOR_GOLD));
    field.set_focus_style(UiStyle::_make_button_style(UiStyle::COLOR_PANEL_HOVER, UiStyle::COLOR_WHITE));
    field.set_focus_mode(engine::FocusMode::all);
    // Enter in the field does the same as the OK button; the submitted text is ignored because
    // `_start_new_game` reads the field itself.
    field.text_submitted.connect(*this, [this](const std::string&) { _start_new_game(); });
    player_name_input = &field;

    auto& buttons = player_name_menu->create_child<engine::Row>("Buttons");
    buttons.set_separation(NAME_DIALOG_BUTTON_GAP);
    buttons.set_alignment(engine::BoxAlign::center);
    buttons.add_child(_make_menu_button("OK", [this] { _start_new_game(); }, NAME_DIALOG_BUTTON_SIZE));
    // Goes back by way of `_show_main_buttons`, so the focus lands on the first main button: MAP
    // with a save, NEW GAME without.
    buttons.add_child(_make_menu_button("CANCEL", [this] { _show_main_buttons(); }, NAME_DIALOG_BUTTON_SIZE));

    // A phone has no keys to list, and its soft keyboard covers the lower half of the screen:
    // there the dialog stays short, above it.
    if (!MenuLayout::is_phone()) _add_controls_hint_panel(*player_name_menu);
    player_name_menu->hide();
}

// The node names given here, "ControlsHintPanel", "Content", "AIMRow" and "Input", form the path
// `_refresh_controls_hints` uses to find the labels; change them together.
void MainMenu::_add_controls_hint_panel(engine::Column& column) {
    auto& panel = column.create_child<engine::Panel>("ControlsHintPanel", UiStyle::panel_stylebox());
    panel.set_custom_minimum_size(HINT_PANEL_SIZE);
    panel.set_pointer_filter(engine::PointerFilter::ignore);

    auto& content = panel.create_child<engine::Column>("Content");
    content.set_separation(HINT_ROW_GAP);
    content.set_position(HINT_CONTENT_AT);
    content.set_custom_minimum_size({HINT_CONTENT_WIDTH, 0.0});
    content.set_pointer_filter(engine::PointerFilter::ignore);

    // Adds one label with a fixed least width, so that the action and input columns line up from
    // row to row.
    const auto add_label = [](engine::Node& parent, const char* name, const std::string& text, engine::Color color,
                              double width, engine::HAlign align) -> engine::Label& {
        auto& label = parent.create_child<engine::Label>(name, text);
        label.set_style({.size = HINT_FONT_SIZE, .color = color});
        label.set_align(align, engine::VAlign::center);
        label.set_custom_minimum_size({width, 0.0});
        label.set_pointer_filter(engine::PointerFilter::ignore);
        return label;
    };
    add_label(content, "Title", "CONTROLS", UiStyle::COLOR_GOLD, HINT_CONTENT_WIDTH, engine::HAlign::center);
    for (const ControlsHint& hint : CONTROLS_HINTS) {
        auto& row = content.create_child<engine::Row>(std::string(hint.action) + "Row");
        row.set_separation(HINT_LABEL_GAP);
        row.set_pointer_filter(engine::PointerFilter::ignore);
        add_label(row, "Action", hint.action, UiStyle::COLOR_GOLD, HINT_ACTION_WIDTH, engine::HAlign::left);
        add_label(row, "Input", hint.input, UiStyle::COLOR_WHITE.with_alpha(HINT_INPUT_ALPHA), HINT_INPUT_WIDTH,
                  engine::HAlign::left);
    }
    // Must come before the measuring below, which should see the real key names and not the empty
    // texts of AIM and FIRE.
    _refresh_controls_hints();
    // A font with tall lines would push the last row out of the panel: the panel grows instead,
    // keeping the same margin below the rows as above them.
    const double needed = content.combined_minimum_size().y + 2.0 * HINT_CONTENT_AT.y;
    // Rows 120 pixels high need 120 + 24 = 144, so the panel stays at 150; rows 130 high need 154,
    // and it grows to that.
    panel.set_custom_minimum_size({HINT_PANEL_SIZE.x, std::max(HINT_PANEL_SIZE.y, needed)});
}

// Writes the current key names into the AIM and FIRE rows, once while the panel is built and again
// each time the controls screen closes. On a phone the panel does not exist, the lookups give null
// and nothing happens.
void MainMenu::_refresh_controls_hints() {
    if (player_name_menu == nullptr) return;
    const auto set = [this](const char* row, const std::string& text) {
        auto* label = player_name_menu->get_node_as<engine::Label>(std::string("ControlsHintPanel/Content/") + row + "Row/Input");
        if (label != nullptr) label->set_text(text);
    };
    const ControlBindingTable& keys = ControlBindings::in_force();
    // Stays empty when no slot has both turn keys, for instance left bound only in one slot and
    // right only in another. The row then shows all keys of each action, joined by a slash.
    std::string aim;
    for (int slot = 0; slot < BINDING_SLOTS; ++slot) {
        const auto name = [&](BattleAction a) { return key_label(keys.key({a, BindingDevice::keyboard, slot}), BindingDevice::keyboard); };
        const std::string left = name(BattleAction::turn_left), right = name(BattleAction::turn_right);
        // A slot with one key missing is left out, since half a pair such as "A/" would tell the
        // player nothing.
        if (left.empty() || right.empty()) continue;
        // With A and D in one slot and J and L in the next, the text becomes "A/D or J/L".
        aim += (aim.empty() ? "" : " or ") + left + "/" + right;
    }
    set("AIM", aim.empty() ? action_keys_text(BattleAction::turn_left, BindingDevice::keyboard) + "/" +
                                 action_keys_text(BattleAction::turn_right, BindingDevice::keyboard)
                           : aim);
    set("FIRE", action_keys_text(BattleAction::fire, BindingDevice::keyboard));
}

// The field is emptied on each opening, so a name typed and then cancelled does not come back.
// `player_name_input` is used without a null test: the dialog must have been built.
void MainMenu::_show_player_name_dialog() {
    player_name_input->set_text("");
    _show_column(*player_name_menu);
    player_name_input->grab_focus();
}

// The point of no return: scores are reset and a new campaign replaces the old. The version block
// is tested again because OK on the confirmation opens the name dialog without testing it. An
// empty field is passed on as an empty name. The reminder is marked after `new_game`, so it
// belongs to the new campaign, and all of it is done before the map scene opens.
void MainMenu::_start_new_game() {
    if (version_blocking_active) return;
    ScoreStore::reset_scores();
    CampaignState::new_game(player_name_input != nullptr ? player_name_input->text() : std::string());
    CampaignState::mark_due(HOW_TO_PLAY_SEEN_KEY);  // told before the new game's first battle
    if (engine::SceneTree* t = tree()) t->change_scene("MapMenu");
}

}  // namespace skyrend
