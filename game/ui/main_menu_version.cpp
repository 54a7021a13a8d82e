// The main menu's version policy check: the request at the end of the first frame, the answer,
// the blocking and notice overlays and the campaign reset. The rules are in version_check.cpp.
#include <string>
#include <utility>

#include "engine/core/scene_tree.h"
#include "engine/net/http_request.h"
#include "engine/platform/platform.h"
#include "engine/ui/gui.h"
#include "engine/ui/text_field.h"
#include "engine/ui/panel.h"
#include "game/systems/campaign_state.h"
#include "game/systems/leaderboard_client.h"
#include "game/systems/score_store.h"
#include "game/systems/ui_style.h"
#include "game/systems/ui_style_buttons.h"
#include "game/ui/main_menu.h"

namespace skyrend {

namespace {

using engine::Vec2;

// The blocking overlay must stay above the notice, because it has to cover whatever else is on the
// screen.
constexpr int BLOCKING_OVERLAY_Z = 300;
constexpr int NOTICE_OVERLAY_Z = 250;
constexpr double BLOCKING_DIM_ALPHA = 0.62;
constexpr double NOTICE_DIM_ALPHA = 0.48;
// The panel is 52 larger than the column below in both directions, a margin of 26 on each side.
// _fit_version_overlay keeps that difference when the panel grows.
constexpr Vec2 OVERLAY_PANEL_SIZE{572.0, 274.0};
constexpr double OVERLAY_PANEL_ALPHA = 0.97;
// The height is the sum of the parts: 40 for the title, 100 for the message, 50 for the buttons
// and two gaps of 16 make 222. Change one and this must follow, and the panel with it.
constexpr Vec2 OVERLAY_COLUMN_SIZE{520.0, 222.0};
constexpr double OVERLAY_COLUMN_GAP = 16.0;
constexpr Vec2 OVERLAY_TITLE_SIZE{520.0, 40.0};
constexpr Vec2 OVERLAY_MESSAGE_SIZE{520.0, 100.0};
constexpr Vec2 OVERLAY_BUTTONS_SIZE{520.0, 50.0};
constexpr double OVERLAY_BUTTONS_GAP = 20.0;
// Two buttons and the gap fill the row exactly: 250 + 20 + 250 = 520.
constexpr Vec2 OVERLAY_BUTTON_SIZE{250.0, 50.0};
constexpr int OVERLAY_TITLE_FONT_SIZE = 48;
constexpr int OVERLAY_MESSAGE_FONT_SIZE = 32;

// Cuts spaces and control characters, every byte up to 0x20, from both ends and leaves the middle
// alone. Text of nothing but blanks gives an empty string, which the callers treat as no address.
std::string trimmed(const std::string& text) {
    // Without the cast, bytes from 0x80 up could be negative as a char and would be cut off as
    // blanks.
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    std::size_t begin = 0, end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Places `control` at `size`, centred on its parent.
void centre(engine::Control& control, Vec2 size) {
    // All four anchors sit on the parent's middle and the offsets reach half the size each way:
    // 572 × 274 gives -286, -137, 286 and 137. Anchors and offsets are both replaced, so calling
    // it again simply resizes the control.
    control.set_anchors({0.5, 0.5, 0.5, 0.5});
    control.set_offsets({-size.x * 0.5, -size.y * 0.5, size.x * 0.5, size.y * 0.5});
}

// The parts of one overlay, as built.
struct OverlayParts {
    // The pointers only refer to nodes the overlay's parent owns; the struct itself is dropped
    // once the screen has copied them into its members.
    engine::Control* root = nullptr;
    engine::Label* title = nullptr;
    engine::Label* message = nullptr;
    engine::Row* buttons = nullptr;
};

// A full-screen layer that takes every pointer event while shown: the dim, a centred panel and
// a column of the title, the message and a row for the two buttons. Hidden at start.
OverlayParts build_overlay(engine::Node& parent, const char* name, int z_index, double dim_alpha,
                           const std::string& initial_title) {
    OverlayParts parts;
    auto& root = parent.create_child<engine::Control>(name);
    root.set_anchors_and_offsets_preset(engine::LayoutPreset::full_rect);
    root.set_z_index(z_index);
    root.set_pointer_filter(engine::PointerFilter::stop);
    parts.root = &root;

    auto& dim = root.create_child<engine::ColorBox>("Dim", UiStyle::COLOR_INK.with_alpha(dim_alpha));
    dim.set_anchors_and_offsets_preset(engine::LayoutPreset::full_rect);
    dim.set_pointer_filter(engine::PointerFilter::stop);

    // Nearly opaque: the menu's buttons must not show through the message.
    engine::BoxStyle look = UiStyle::panel_stylebox();
    look.bg_color = look.bg_color.with_alpha(OVERLAY_PANEL_ALPHA);
    // _fit_version_overlay finds this node and "Content" by name and returns without a word when
    // one is missing, so a renamed node would leave the overlay at its first size. The two are
    // siblings, which is why both have to be resized.
    auto& panel = root.create_child<engine::Panel>("Panel", look);
    centre(panel, OVERLAY_PANEL_SIZE);

    auto& column = root.create_child<engine::Column>("Content");
    centre(column, OVERLAY_COLUMN_SIZE);
    column.set_separation(OVERLAY_COLUMN_GAP);
    column.set_pointer_filter(engine::PointerFilter::ignore);

    auto& title = column.create_child<engine::Label>("Title", initial_title);
    title.set_style({.size = OVERLAY_TITLE_FONT_SIZE, .color = UiStyle::COLOR_GOLD});
    title.set_align(engine::HAlign::center, engine::VAlign::center);
    title.set_custom_minimum_size(OVERLAY_TITLE_SIZE);
    title.set_pointer_filter(engine::PointerFilter::ignore);
    parts.title = &title;

    auto& message = column.create_child<engine::Label>("Message");
    message.set_style({.size = OVERLAY_MESSAGE_FONT_SIZE, .color = UiStyle::COLOR_GOLD});
    message.set_align(engine::HAlign::center, engine::VAlign::center);
    // The message wraps at the column's width, so its height depends on the text; that is why the
    // overlay is fitted each time it is shown.
    message.set_autowrap(true);
    message.set_custom_minimum_size(OVERLAY_MESSAGE_SIZE);
    message.set_pointer_filter(engine::PointerFilter::ignore);
    parts.message = &message;

    auto& buttons = column.create_child<engine::Row>("Buttons");
    buttons.set_custom_minimum_size(OVERLAY_BUTTONS_SIZE);
    buttons.set_separation(OVERLAY_BUTTONS_GAP);
    buttons.set_alignment(engine::BoxAlign::center);
    buttons.set_pointer_filter(engine::PointerFilter::ignore);
    parts.buttons = &buttons;

    root.hide();
    return parts;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// building the overlays
// ---------------------------------------------------------------------------------------------

void MainMenu::_build_version_overlays() {
    // The title given here is a placeholder until the overlay is shown, when the decision's own
    // title replaces it. The same goes for the notice.
    const OverlayParts blocking =
        build_overlay(*this, "VersionBlockingOverlay", BLOCKING_OVERLAY_Z, BLOCKING_DIM_ALPHA, "UPDATE REQUIRED");
    version_blocking_overlay = blocking.root;
    version_blocking_title_label = blocking.title;
    version_blocking_message_label = blocking.message;
    // One button serves both actions: the handler reads version_blocking_action when pressed, and
    // showing the overlay changes the text to match.
    version_blocking_download_button = &blocking.buttons->add_child(
        _make_menu_button("DOWNLOAD", [this] { _on_version_download_pressed(); }, OVERLAY_BUTTON_SIZE));
    auto& exit_button =
        blocking.buttons->add_child(_make_menu_button("EXIT", [this] { _on_exit_pressed(); }, OVERLAY_BUTTON_SIZE));
    // A browser tab cannot close itself: there DOWNLOAD (or a reload of the page) is the way on.
    if (!engine::can_quit()) exit_button.hide();

    const OverlayParts notice =
        build_overlay(*this, "VersionNoticeOverlay", NOTICE_OVERLAY_Z, NOTICE_DIM_ALPHA, "UPDATE AVAILABLE");
    version_notice_overlay = notice.root;
    version_notice_title_label = notice.title;
    version_notice_message_label = notice.message;
    version_notice_download_button = &notice.buttons->add_child(
        _make_menu_button("DOWNLOAD", [this] { _on_version_notice_download_pressed(); }, OVERLAY_BUTTON_SIZE));
    notice.buttons->add_child(
        _make_menu_button("CONTINUE", [this] { _hide_version_notice_overlay(); }, OVERLAY_BUTTON_SIZE));
}

// ---------------------------------------------------------------------------------------------
// the check
// ---------------------------------------------------------------------------------------------

void MainMenu::_check_version_policy() {
    // The reference is set only after a request was sent and is cleared by its answer, so it is
    // empty again when a new check may start.
    if (version_policy_request) return;  // one check at a time
    const std::string url = _version_policy_url();
    if (url.empty()) return;
    // Kept from before sending, so the answer is judged against the same build and device the
    // check was made for.
    _policy_context = current_version_policy_context();

    // The request is a child of the menu, so it belongs to this screen and not to the scene that
    // follows.
    auto& request = create_child<engine::HttpRequest>("VersionPolicyRequest");
    request.set_timeout(version_policy_timeout_seconds);
    // Connected before the request is sent, so no answer can come before someone listens.
    request.request_completed.connect(*this, [this](engine::HttpResultKind kind, int status, const std::string& body) {
        _on_version_policy_completed(kind, status, body);
    });
    if (request.request(url) != engine::HttpError::none) {
        request.queue_free();  // not sent: nothing to wait for, nothing shown
        return;
    }
    // A weak reference, because the request is freed on its own schedule; once it is gone this
    // reads as null instead of dangling.
    version_policy_request = request.weak_ref<engine::HttpRequest>();
}

void MainMenu::_on_version_policy_completed(engine::HttpResultKind kind, int status, const std::string& body) {
    // Freed later, not at once: this runs inside the request's own signal, and deleting it here
    // would pull the object from under its caller.
    if (engine::HttpRequest* request = version_policy_request.get()) request->queue_free();
    version_policy_request.reset();
    const VersionPolicyContext context = _policy_context.value_or(current_version_policy_context());
    // An answer that does not parse into a policy ends here: no overlay appears, no version is
    // recorded, and the menu works as if there had been no check.
    if (auto policy = parse_version_policy(kind, status, body, context)) _apply_version_policy(*policy);
}

// Leaves the comparison to decide_version_policy and turns its outcome into one of three things: a
// block with a download, a block with a reset, or a recorded version with or without a notice.
void MainMenu::_apply_version_policy(const VersionPolicy& policy) {
    const VersionPolicyContext context = _policy_context.value_or(current_version_policy_context());
    const VersionDecision decision = decide_version_policy(policy, context);
    switch (decision.outcome) {
        // Both cases need another build, so they share the default action, the download. The
        // service's version is not recorded for them.
        case VersionOutcome::build_too_old:
        case VersionOutcome::campaign_too_new:
            _show_version_blocking_overlay(decision.title, decision.message, decision.download_url);
            break;
        case VersionOutcome::campaign_changed:
            // Stored now because the reset happens only when the player presses the button, long
            // after this decision is gone.
            version_reset_campaign_data_version = decision.service_version;
            _show_version_blocking_overlay(decision.title, decision.message, decision.download_url,
                                           VERSION_ACTION_RESET, "RESET");
            break;
        case VersionOutcome::up_to_date:
        case VersionOutcome::update_available:
            // Only these two outcomes record the service's version straight away; after
            // campaign_changed it is recorded by the reset instead.
            LeaderboardClient::set_client_campaign_data_version(decision.service_version);
            if (decision.outcome == VersionOutcome::update_available) {
                _show_version_notice_overlay(decision.title, decision.message, decision.download_url);
            }
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// the overlays
// ---------------------------------------------------------------------------------------------

void MainMenu::_show_version_blocking_overlay(const std::string& title, const std::string& message,
                                              const std::string& download_url, std::string_view action,
                                              const std::string& primary_text) {
    // Set first, and nothing in these functions clears it. From here on a notice is refused, even
    // one that arrives later.
    version_blocking_active = true;
    version_blocking_download_url = download_url;
    // Copied into a string of the screen's own, since a view is only good as long as the text it
    // points to.
    version_blocking_action = std::string(action);

    // The columns and the panel may still be null here, but the overlay's own parts are used
    // unchecked: _build_version_overlays must have run before.
    for (engine::Column* column : {menu, options_menu, credits_menu, player_name_menu, new_game_confirm_menu}) {
        if (column != nullptr) column->hide();
    }
    // The empty backing panel would only show round the edges of the overlay's own.
    if (main_panel != nullptr) main_panel->hide();
    // A notice already on the screen gives way, so the two are never up together.
    if (version_notice_overlay != nullptr) version_notice_overlay->hide();

    version_blocking_title_label->set_text(title);
    version_blocking_message_label->set_text(message);
    version_blocking_download_button->set_text(primary_text);
    // A reset needs no address, so its button stays enabled even when download_url is empty.
    const bool resets = version_blocking_action == VERSION_ACTION_RESET;
    // An address the game refuses to open (empty, javascript:, file: …) leaves nothing to press.
    version_blocking_download_button->set_disabled(!resets && !engine::is_openable_address(trimmed(download_url)));
    version_blocking_overlay->show();
    _fit_version_overlay(*version_blocking_overlay);
    version_blocking_download_button->grab_focus();
}

void MainMenu::_show_version_notice_overlay(const std::string& title, const std::string& message,
                                            const std::string& download_url) {
    // The block wins: without this a later notice would show its overlay and take the keyboard
    // focus from the blocking one.
    if (version_blocking_active) return;
    version_notice_download_url = download_url;
    version_notice_title_label->set_text(title);
    version_notice_message_label->set_text(message);
    // Trimmed for the test just as it is before opening, so blanks around a good address do not
    // disable the button.
    version_notice_download_button->set_disabled(!engine::is_openable_address(trimmed(download_url)));
    version_notice_overlay->show();
    _fit_version_overlay(*version_notice_overlay);
    // A notice that arrives while a name is being typed leaves the keys with the name field, so
    // Enter still submits the name instead of opening the download page.
    if (!_text_field_focused()) version_notice_download_button->grab_focus();
}

// Expects the message to be set already, since the height comes from it. It measures anew each
// time, so a short message after a long one brings the panel back to its usual size.
void MainMenu::_fit_version_overlay(engine::Control& overlay) {
    auto* panel = overlay.get_node_as<engine::Panel>("Panel");
    auto* column = overlay.get_node_as<engine::Column>("Content");
    if (panel == nullptr || column == nullptr) return;
    // A message of more lines than the usual three makes the panel taller, so the buttons stay
    // inside its border; the message's lines are those of its width, so lay out first.
    if (engine::Gui* gui = engine::Gui::of(tree())) gui->layout();
    // Never below the usual 222. If the message needs 140 instead of 100, the column becomes 262.
    const double height = std::max(OVERLAY_COLUMN_SIZE.y, column->combined_minimum_size().y);
    centre(*column, {OVERLAY_COLUMN_SIZE.x, height});
    // Adds the 274 - 222 = 52 of margin back: a column of 262 gets a panel of 314.
    centre(*panel, {OVERLAY_PANEL_SIZE.x, height + OVERLAY_PANEL_SIZE.y - OVERLAY_COLUMN_SIZE.y});
}

bool MainMenu::_text_field_focused() const {
    // A missing gui, nothing focused and a focused control of another type all end as a null
    // field, and so as false.
    const engine::Gui* gui = engine::Gui::of(tree());
    const auto* field = gui ? dynamic_cast<const engine::TextField*>(gui->focused()) : nullptr;
    // A field in a hidden column does not count, even if it still holds the focus.
    return field != nullptr && field->is_visible_in_tree();
}

void MainMenu::_hide_version_notice_overlay() { version_notice_overlay->hide(); }

void MainMenu::_on_version_download_pressed() {
    // Decided by the stored action, not by the button's text, so the wording can change freely.
    if (version_blocking_action == VERSION_ACTION_RESET) {
        _reset_campaign_data_from_policy();
        return;
    }
    _open_address_if_set(version_blocking_download_url);  // the overlay stays
}

void MainMenu::_on_version_notice_download_pressed() { _open_address_if_set(version_notice_download_url); }

void MainMenu::_open_address_if_set(const std::string& url) {
    const std::string address = trimmed(url);
    // open_address is replaceable and may be empty, and calling an empty std::function throws. The
    // address goes out trimmed, and the result is not used.
    if (!address.empty() && open_address) open_address(address);
}

void MainMenu::_reset_campaign_data_from_policy() {
    // A version of 0 or less means the service's was never stored, so the build's own is recorded:
    // 7 stays 7, 0 becomes the build's.
    const int version = version_reset_campaign_data_version > 0 ? version_reset_campaign_data_version
                                                                : CampaignState::get_campaign_data_version();
    // Read before anything is reset, because the new game below starts under this name.
    const std::string player_name = CampaignState::get_saved_player_name("PLAYER");
    ScoreStore::reset_scores();
    CampaignState::new_game(player_name);
    // After the new game, which records the build's version first.
    LeaderboardClient::set_client_campaign_data_version(version);
    // Last, because it leaves this screen: the version must be recorded before the map opens. A
    // menu outside the tree has no scene to change, but its data is still reset.
    if (engine::SceneTree* t = tree()) t->change_scene("MapMenu");
}

}  // namespace skyrend
