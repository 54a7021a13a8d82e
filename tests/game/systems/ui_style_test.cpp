// The shared look: styles, the UI font and its path rule, button looks and the hover sound,
// backgrounds, the animated title, the flag, the barrel, the version label, panel fitting, and
// how a styled panel and the title screen come out on an offscreen renderer.
#include "game/systems/ui_style.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "engine/audio/audio_server.h"
#include "engine/render/draw_tree.h"
#include "engine/render/font.h"
#include "engine/render/pixel_image.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/ui/containers.h"
#include "engine/ui/gui.h"
#include "engine/ui/panel.h"
#include "engine/ui/picture.h"
#include "game/systems/options_manager.h"
#include "game/systems/ui_style_background.h"
#include "game/systems/ui_style_buttons.h"
#include "game/systems/ui_style_decor.h"
#include "tests/game/systems/store_fixture.h"

namespace {

using skyrend::UiScreen;
using skyrend::UiStyle;

// The macro has to expand to a string literal, because the path is joined to it at compile time.
constexpr const char* FONT_FIXTURE = SKYREND_FIXTURES_DIR "/render/silkscreen.woff";

// Gives each test a scene tree with one full-screen root control and empty asset caches. A test
// usually writes its own game ini first, then builds widgets under `scene` and checks them,
// sometimes after stepping the tree or laying out the UI. The pack folder, the log and the ini
// writer come from StoreTest.
class UiStyleTest : public skyrend_test::StoreTest {
protected:
    void SetUp() override {
        // The base fixture is set up first and torn down last, so the steps of this class run
        // while the base is in place.
        StoreTest::SetUp();
        engine::clear_texture_cache();
        engine::clear_font_cache();
        // The tree takes ownership of the root; `scene` only points at it. The cast brings back
        // the Control type that set_current_scene does not return.
        scene = dynamic_cast<engine::Control*>(&tree.set_current_scene(std::make_unique<engine::Control>("Menu"), "Menu"));
        scene->set_anchors_and_offsets_preset(engine::LayoutPreset::full_rect);  // a screen's root
    }
    void TearDown() override {
        engine::clear_texture_cache();
        engine::clear_font_cache();
        StoreTest::TearDown();
    }

    /// A PNG of one colour in the pack at `name`; returns its pack:// path.
    std::string write_png(const std::string& name, int width, int height, engine::Rgba8 colour = {255, 255, 255, 255}) {
        // The pixel buffer starts empty and grows by four bytes per pixel, so it ends at width *
        // height * 4 bytes, which is what the two sizes promise.
        engine::PixelImage image{width, height, {}};
        for (int i = 0; i < width * height; ++i) image.rgba.insert(image.rgba.end(), {colour.r, colour.g, colour.b, colour.a});
        const auto file = pack_.path() / name;
        // A name may hold folders, as "menu/bg.png" does, and these must exist before the image is
        // saved.
        std::filesystem::create_directories(file.parent_path());
        // EXPECT rather than ASSERT, because the fatal macros of GoogleTest return without a value
        // and cannot be used in a function that returns a string.
        EXPECT_TRUE(engine::save_png(image, file.string()));
        return "pack://" + name;
    }
    // Advances the whole tree by `frames` ticks of `dt` seconds each, so animations see separate
    // frames and not one long jump.
    void step(int frames, double dt) {
        for (int i = 0; i < frames; ++i) tree.step(dt);
    }

    engine::SceneTree tree;
    // Not owned: valid only as long as the tree keeps this scene.
    engine::Control* scene = nullptr;
};

// --- styles -------------------------------------------------------------------------------------

TEST_F(UiStyleTest, HelloPanelsAndButtonsShareOneFlatLook) {
    const engine::BoxStyle panel = UiStyle::panel_stylebox();
    // Compared exactly, so the style must hold these very quotients and not rounded decimals. The
    // border channels below are six-digit decimals of 229/255 and 106/255 and need a tolerance.
    EXPECT_EQ(panel.bg_color, (engine::Color{30 / 255.0, 24 / 255.0, 52 / 255.0, 0.82}));
    EXPECT_NEAR(panel.border_color.g, 0.898039, 1e-6);  // #ffe56a
    EXPECT_NEAR(panel.border_color.b, 0.415686, 1e-6);
    EXPECT_EQ(panel.border_color.a, 0.85);
    EXPECT_EQ(panel.border_width, engine::BoxSides::all(3));
    EXPECT_EQ(panel.corner_radius, engine::BoxCorners::all(0));
    EXPECT_EQ(panel.content_margin, engine::BoxSides::all(0));

    const engine::BoxStyle button = UiStyle::_make_button_style(UiStyle::COLOR_PANEL_HOVER, UiStyle::COLOR_WHITE);
    EXPECT_EQ(button.bg_color, UiStyle::COLOR_PANEL_HOVER);
    EXPECT_EQ(button.border_color, engine::Color::white());
    EXPECT_EQ(button.border_width, engine::BoxSides::all(4));
    EXPECT_EQ(button.content_margin, (engine::BoxSides{14, 8, 14, 8}));
    // The minimum is the margins alone: 14 + 14 wide and 8 + 8 high. The 4-pixel border adds
    // nothing to it.
    EXPECT_EQ(button.minimum_size(), (engine::Vec2{28, 16}));
}

TEST_F(UiStyleTest, TextStylesDifferInSizeAndOutline) {
    write_game_ini("[ui]\nfont_file = \"" + std::string(FONT_FIXTURE) + "\"\n");
    // The small style appears twice, with its default size of 16 and with 24 passed in. The
    // outline stays 3 both times, so it does not grow with the size.
    const struct {
        engine::LabelStyle style;
        int size, outline;
    } cases[] = {{UiStyle::_make_title_label_settings(), 96, 8},
                 {UiStyle::_make_map_title_label_settings(), 48, 8},
                 {UiStyle::_make_medium_label_settings(), 32, 5},
                 {UiStyle::_make_small_label_settings(), 16, 3},
                 {UiStyle::_make_small_label_settings(24), 24, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_NE(c.style.font, nullptr);
        EXPECT_EQ(c.style.size, c.size);
        EXPECT_EQ(c.style.outline_size, c.outline);
        EXPECT_EQ(c.style.color, UiStyle::COLOR_GOLD);
        EXPECT_EQ(c.style.outline_color, UiStyle::COLOR_INK);
    }
}

// --- the UI font --------------------------------------------------------------------------------

TEST_F(UiStyleTest, TheFontPathRule) {
    // A name that already has a scheme wins over the directory. Otherwise the two are joined, and
    // an empty file name gives an empty path rather than the bare directory.
    const struct {
        const char* file;
        const char* directory;
        const char* path;
    } cases[] = {{"pack://fonts/a.ttf", "pack://elsewhere", "pack://fonts/a.ttf"},
                 {"save://mine.ttf", "pack://elsewhere", "save://mine.ttf"},
                 {"a.ttf", "pack://fonts/", "pack://fonts/a.ttf"},  // one "/" between
                 {"a.ttf", "pack://fonts", "pack://fonts/a.ttf"},
                 {"a.ttf", "", "a.ttf"},                            // an empty directory: the name alone
                 {"", "pack://fonts", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + std::string(" in ") + c.directory);
        // The ini is rewritten for each case, so the path has to follow the current settings and
        // not those of the case before.
        write_game_ini(std::string("[ui]\nfont_file = \"") + c.file + "\"\nfont_directory = \"" + c.directory + "\"\n");
        EXPECT_EQ(UiStyle::_get_ui_font_path(), c.path);
    }
}

TEST_F(UiStyleTest, AFontThatDoesNotLoadWarnsOnEveryCallButOnTheCampaignCompleteScreen) {
    write_game_ini("[ui]\nfont_file = \"\"\n");
    EXPECT_EQ(UiStyle::_load_ui_font(UiScreen::main_menu), nullptr);
    EXPECT_EQ(UiStyle::_load_ui_font(UiScreen::battle), nullptr);
    // Two calls, two warnings: a repeated failure is reported again, and the empty path leaves
    // nothing after the colon.
    EXPECT_EQ(log.count_containing("Could not load UI font: "), 2u);  // the empty path filled in
    EXPECT_EQ(UiStyle::_load_ui_font(UiScreen::campaign_complete), nullptr);
    EXPECT_EQ(UiStyle::_load_ui_font_quietly(), nullptr);
    // Still two, so neither the campaign complete call nor the quiet one added a line.
    EXPECT_EQ(log.count_containing("Could not load UI font"), 2u);

    // No such file is ever written to the pack. The full path in the expected text keeps this
    // count apart from the two earlier warnings.
    write_game_ini("[ui]\nfont_file = \"broken.ttf\"\nfont_directory = \"pack://fonts\"\n");
    EXPECT_EQ(UiStyle::_load_ui_font(), nullptr);
    EXPECT_EQ(log.count_containing("Could not load UI font: pack://fonts/broken.ttf"), 1u);

    write_game_ini("[ui]\nfont_file = \"" + std::string(FONT_FIXTURE) + "\"\nfont_size = 24\n");
    EXPECT_NE(UiStyle::_load_ui_font(), nullptr);
    // The theme takes both its font and its size from the ini.
    const engine::ThemeRef theme = UiStyle::_make_ui_theme();
    EXPECT_NE(theme->font, nullptr);
    EXPECT_EQ(theme->font_size, 24);
}

TEST_F(UiStyleTest, TheThemeSizeDefaultsToTwenty) {
    write_game_ini("[ui]\nfont_file = \"\"\n");
    // A missing font does not stop the theme from being made: it carries a null font and the
    // default size. Asking for the campaign complete screen keeps the failed load out of the log.
    EXPECT_EQ(UiStyle::_make_ui_theme(UiScreen::campaign_complete)->font_size, 20);
    EXPECT_EQ(UiStyle::_make_ui_theme(UiScreen::campaign_complete)->font, nullptr);
}

// --- buttons and the hover sound ----------------------------------------------------------------

TEST_F(UiStyleTest, MenuButtonsCarryTheirScreensLooks) {
    write_game_ini("[ui]\nfont_file = \"" + std::string(FONT_FIXTURE) + "\"\n");
    int pressed = 0;
    // The callback captures the counter by reference, so the press emitted further down can be
    // seen here in the test.
    auto button = skyrend::_make_menu_button("NEW GAME", [&] { ++pressed; });
    // The node name is built from the label: words capitalised, spaces dropped, "Button" added.
    // Changing the text therefore changes the name by which the node is found.
    EXPECT_EQ(button->name(), "NewGameButton");
    EXPECT_EQ(button->text(), "NEW GAME");
    EXPECT_EQ(button->custom_minimum_size(), (engine::Vec2{280, 50}));
    EXPECT_EQ(button->text_style().size, 32);
    EXPECT_NE(button->text_style().font, nullptr);
    using engine::ButtonState;
    const struct {
        ButtonState state;
        engine::Color fill, border;
    } looks[] = {{ButtonState::normal, UiStyle::COLOR_PANEL_SOLID, UiStyle::COLOR_GOLD},
                 {ButtonState::hover, UiStyle::COLOR_PANEL_HOVER, UiStyle::COLOR_WHITE},
                 {ButtonState::pressed, UiStyle::COLOR_PRESSED, UiStyle::COLOR_ORANGE},
                 {ButtonState::disabled, UiStyle::COLOR_DISABLED, UiStyle::COLOR_DISABLED_BORDER}};
    for (const auto& look : looks) {
        // Fatal on null, because the next two lines dereference the style.
        ASSERT_NE(button->style(look.state), nullptr);
        EXPECT_EQ(button->style(look.state)->bg_color, look.fill);
        EXPECT_EQ(button->style(look.state)->border_color, look.border);
    }
    // Emitting the signal directly checks the wiring alone, with no pointer input or layout
    // involved.
    button->pressed.emit();
    EXPECT_EQ(pressed, 1);

    // The campaign complete screen and the battle have no disabled look.
    auto complete = skyrend::_make_menu_button("EXIT", nullptr, {172, 50}, UiScreen::campaign_complete);
    EXPECT_EQ(complete->style(ButtonState::disabled), nullptr);
    EXPECT_EQ(complete->custom_minimum_size(), (engine::Vec2{172, 50}));
    engine::Button restart("RestartButton", "RESTART");
    restart.set_size({200, 60});
    skyrend::_apply_button_theme(restart);
    EXPECT_EQ(restart.style(ButtonState::disabled), nullptr);
    EXPECT_NE(restart.style(ButtonState::pressed), nullptr);
    EXPECT_EQ(restart.size(), (engine::Vec2{200, 60}));  // left alone
    engine::Button back("BackButton", "BACK");
    // Unlike _apply_button_theme above, this one sets the minimum size and includes the disabled
    // look.
    skyrend::_apply_menu_button_theme(back, {280, 50}, 32);
    EXPECT_NE(back.style(ButtonState::disabled), nullptr);
    EXPECT_EQ(back.custom_minimum_size(), (engine::Vec2{280, 50}));
}

TEST_F(UiStyleTest, TheMapButtonNeedsACampaignSave) {
    write_game_ini("[campaign]\nlocation_count = 3\n");
    // With no campaign saved yet, MAP starts disabled on the default screen, while the campaign
    // complete screen leaves it enabled in the same state.
    EXPECT_TRUE(skyrend::_make_menu_button("MAP", nullptr)->disabled());
    EXPECT_FALSE(skyrend::_make_menu_button("MAP", nullptr, skyrend::MENU_BUTTON_SIZE, UiScreen::campaign_complete)->disabled());
    // Starting a campaign creates the save. The check that follows builds a new button, so it
    // shows the state being read when a button is made, not an old button being updated.
    skyrend::CampaignState::new_game("Ada");
    EXPECT_FALSE(skyrend::_make_menu_button("MAP", nullptr)->disabled());
}

TEST_F(UiStyleTest, AttachingTheHoverSoundTwicePlaysOneSoundPerEntry) {
    // No time is stepped between the two entries below, so a cooldown above zero could swallow the
    // second sound.
    write_game_ini("[audio]\nbutton_hover_sfx_cooldown = 0.0\n");
    engine::AudioServer audio({.use_device = false});
    skyrend::OptionsManager& options = skyrend::install_options_manager(tree);
    // Counts the sounds started so far by the players found under the options node. The tree is
    // not stepped between the counts, so each new sound raises the total by one.
    const auto sounds = [&options] {
        std::size_t n = 0;
        for (const auto& child : options.children()) n += child->name() == "SfxPlayer";
        return n;
    };
    auto& button = scene->add_child(skyrend::_make_menu_button("OPTIONS", nullptr));
    skyrend::_connect_button_hover_sfx(button);
    skyrend::_connect_button_hover_sfx(button);
    // Connecting has to be idempotent. A second connection would play two sounds for each entry.
    EXPECT_EQ(button.pointer_entered.connection_count(), 1u);

    // The pointer really entering it, through the UI.
    engine::Gui& gui = engine::Gui::install(tree);
    // The root is a plain control that does not arrange its children, so the button is placed by
    // hand. The layout then has to run before any pointer event is tested against the new
    // rectangle.
    button.set_rect({100, 100, 280, 50});
    gui.layout();
    // Sends a motion event through the tree, the route by which the Gui installed on it gets its
    // input.
    const auto pointer_at = [this](engine::Vec2 where) {
        engine::InputEvent motion;
        motion.type = engine::InputEventType::pointer_motion;
        motion.position = where;
        tree.push_input(motion);
    };
    pointer_at({200, 120});
    EXPECT_EQ(sounds(), 1u);
    pointer_at({210, 125});  // moving on it is no new entry
    EXPECT_EQ(sounds(), 1u);
    // Leaving for a point outside the button re-arms it, so coming back counts as a second entry.
    pointer_at({10, 10});
    pointer_at({200, 120});
    EXPECT_EQ(sounds(), 2u);

    // Without the service nothing plays and nothing breaks.
    options.queue_free();
    // queue_free is deferred, so the service is gone only after this step. From here on `options`
    // dangles, and `sounds` must not be called again.
    tree.step(0.01);
    pointer_at({10, 10});
    pointer_at({200, 120});
    EXPECT_EQ(skyrend::OptionsManager::instance(), nullptr);
}

// --- backgrounds --------------------------------------------------------------------------------

TEST_F(UiStyleTest, BackgroundsCoverTheScreenOrFallBackToTheBackdrop) {
    write_png("menu/bg.png", 640, 480);
    // One directory ends in a slash and the other does not; both expected paths have exactly one.
    // Only bg.png exists, so the map screen is the one that must fall back.
    write_game_ini("[ui]\nmain_menu_background_image = \"bg.png\"\nmain_menu_background_directory = \"pack://menu/\"\n"
                   "map_menu_background_image = \"missing.png\"\nmap_menu_background_directory = \"pack://menu\"\n");
    EXPECT_EQ(skyrend::_get_configured_background_path(UiScreen::main_menu), "pack://menu/bg.png");
    // The returned type tells the two outcomes apart: a Picture when the image loaded, a ColorBox
    // when it did not.
    auto* cover = dynamic_cast<engine::Picture*>(&skyrend::_add_background(*scene, UiScreen::main_menu));
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->name(), "Background");
    EXPECT_EQ(cover->stretch(), engine::PictureStretch::cover);
    // The background fills the screen, so it has to let the pointer through to the controls that
    // share the screen with it.
    EXPECT_EQ(cover->pointer_filter(), engine::PointerFilter::ignore);
    EXPECT_EQ(cover->anchors(), (engine::Anchors{0, 0, 1, 1}));

    auto* backdrop = dynamic_cast<engine::ColorBox*>(&skyrend::_add_background(*scene, UiScreen::map));
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->color(), UiStyle::COLOR_BACKDROP);
    EXPECT_EQ(log.count_containing("Could not load map menu background: pack://menu/missing.png"), 1u);

    auto& complete = skyrend::_add_background(*scene, UiScreen::campaign_complete);
    EXPECT_EQ(complete.z_index(), skyrend::CAMPAIGN_COMPLETE_BACKGROUND_Z);
    EXPECT_NE(dynamic_cast<engine::Picture*>(&complete), nullptr);  // the main menu's picture
}

TEST_F(UiStyleTest, ABareBackgroundNameWithNoDirectoryLoadsUnchanged) {
    write_png("bare.png", 32, 32);
    const std::string bare = (pack_.path() / "bare.png").generic_string();  // a plain file path (no INI escapes)
    // The directory is set to empty on purpose: nothing may be put in front of a name that is
    // already a full path.
    write_game_ini("[ui]\nmain_menu_background_image = \"" + bare + "\"\nmain_menu_background_directory = \"\"\n"
                   "map_menu_background_image = \"\"\n");
    EXPECT_EQ(skyrend::_get_configured_background_path(UiScreen::main_menu), bare);
    EXPECT_NE(skyrend::_load_configured_background_texture(UiScreen::main_menu), nullptr);
    EXPECT_EQ(skyrend::_load_configured_background_texture(UiScreen::map), nullptr);  // empty: none, silently
    // The campaign complete screen uses the main menu's image key, but says nothing when the file
    // is missing. The count below is zero for the whole test, which covers this call and the empty
    // map name above.
    write_game_ini("[ui]\nmain_menu_background_image = \"gone.png\"\n");
    EXPECT_EQ(skyrend::_load_configured_background_texture(UiScreen::campaign_complete), nullptr);
    EXPECT_EQ(log.count_containing("Could not load"), 0u);
}

// --- the animated title -------------------------------------------------------------------------

TEST_F(UiStyleTest, WithoutAFontEachLetterIsHalfTheSizeWideAndTheRowIsCentred) {
    write_game_ini("[ui]\nfont_file = \"\"\n");
    skyrend::TitleLetters& title = skyrend::_build_title(*scene, skyrend::GAME_TITLE, 44.0, UiScreen::main_menu);
    EXPECT_EQ(title.name(), "TitleLetters");
    EXPECT_EQ(title.pointer_filter(), engine::PointerFilter::ignore);
    ASSERT_EQ(title.letters().size(), 17u);
    // At size 96 each letter is 48 wide, so the row is 17 * 48 = 816. It starts at 640 - 408 =
    // 232, and the last letter sits at 232 + 16 * 48 = 1000.
    const double start = 640.0 - 17 * 48.0 / 2.0;
    for (std::size_t i = 0; i < 17; ++i) {
        EXPECT_DOUBLE_EQ(title.letters()[i]->position().x, start + 48.0 * static_cast<double>(i));
        EXPECT_DOUBLE_EQ(title.letters()[i]->position().y, 44.0);
    }
    EXPECT_EQ(title.letters()[9]->text(), " ");
    EXPECT_EQ(title.letters()[10]->text(), "S");
    EXPECT_EQ(title.letters()[0]->style().size, 96);
    // One warning for the whole title, not one per letter.
    EXPECT_EQ(log.count_containing("Could not load UI font: "), 1u);
}

TEST_F(UiStyleTest, WithTheFontLettersTakeTheirAdvanceWidths) {
    write_game_ini("[ui]\nfont_file = \"" + std::string(FONT_FIXTURE) + "\"\n");
    skyrend::TitleLetters& title = skyrend::_build_title(*scene, "Wi!", 44.0, UiScreen::main_menu);
    const engine::FontRef font = engine::FontFace::load(FONT_FIXTURE);
    const double w = font->glyph_advance(U'W', 96), i = font->glyph_advance(U'i', 96), b = font->glyph_advance(U'!', 96);
    // If W and i were equally wide, the positions below could not tell real advances from a fixed
    // letter width.
    ASSERT_GT(w, i);
    // Half of the summed advances lies left of the centre at 640. Each further letter starts where
    // the advance of the one before it ends.
    EXPECT_DOUBLE_EQ(title.letters()[0]->position().x, 640.0 - (w + i + b) / 2.0);
    EXPECT_DOUBLE_EQ(title.letters()[1]->position().x, 640.0 - (w + i + b) / 2.0 + w);
    EXPECT_DOUBLE_EQ(title.letters()[2]->position().x, 640.0 - (w + i + b) / 2.0 + w + i);
}

TEST_F(UiStyleTest, TheLettersBobInAWaveFromLeftToRight) {
    // The expected height is 44 + 10 * sin(2t - 0.5i). After one second letter 0 is at 44 + 10 *
    // sin(2) = 53.09 and letter 2 at 44 + 10 * sin(1) = 52.41, so each letter trails the one to
    // its left.
    write_game_ini("[ui]\nfont_file = \"\"\ntitle_bob_amplitude = 10.0\ntitle_bob_speed = 2.0\ntitle_bob_phase_gap = 0.5\n");
    skyrend::TitleLetters& title = skyrend::_build_title(*scene, "ABC", 44.0, UiScreen::main_menu);
    // 0.125 is exact in binary, so eight steps add up to one second with no rounding error, as the
    // tight 1e-9 tolerance needs.
    step(8, 0.125);  // one second
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(title.letters()[i]->position().y, 44.0 + std::sin(2.0 - 0.5 * static_cast<double>(i)) * 10.0, 1e-9);
    EXPECT_DOUBLE_EQ(title.letters()[2]->position().x, 640.0 - 72.0 + 96.0);  // x never moves
}

TEST_F(UiStyleTest, TheGlowSkipsTheSpaceAndTheNextLetterFlashesTwoStepsLater) {
    write_game_ini("[ui]\nfont_file = \"\"\n");
    skyrend::TitleLetters& title = skyrend::_build_title(*scene, skyrend::GAME_TITLE, 44.0, UiScreen::main_menu);
    // Starts the sweep by hand, so the test need not wait for the countdown.
    title._play_title_glow();
    // When each letter starts to brighten, to the nearest 1/1000 s.
    std::vector<double> start(17, -1.0);
    // 1.2 seconds is long enough for the last letter, which starts at 0.04 * 16 = 0.64 s, to
    // brighten and fade back to white.
    for (int frame = 1; frame <= 1200; ++frame) {
        tree.step(0.001);
        for (std::size_t i = 0; i < 17; ++i)
            if (start[i] < 0.0 && title.letters()[i]->modulate().r > 1.0) start[i] = frame * 0.001;
    }
    EXPECT_EQ(start[9], -1.0);  // the space never glows
    EXPECT_EQ(title.letters()[9]->modulate(), engine::Color::white());
    for (std::size_t i = 0; i < 17; ++i) {
        if (i == 9) continue;
        SCOPED_TRACE(i);
        // The delay follows the letter's index, space included, so the space keeps its slot in the
        // timing. Brightening first shows on a frame after the start, hence a tolerance of a
        // little over one 1 ms frame.
        EXPECT_NEAR(start[i], 0.04 * static_cast<double>(i), 0.0015);
        EXPECT_EQ(title.letters()[i]->modulate(), engine::Color::white());  // back to normal at the end
    }
    EXPECT_NEAR(start[10] - start[8], 0.08, 0.0015);
}

TEST_F(UiStyleTest, TheGlowPeaksAtTheTintAndEasesBySine) {
    write_game_ini("[ui]\nfont_file = \"\"\n");
    skyrend::TitleLetters& menu = skyrend::_build_title(*scene, "A", 44.0, UiScreen::main_menu);
    skyrend::TitleLetters& complete = skyrend::_build_title(*scene, "A", 44.0, UiScreen::campaign_complete);
    menu._play_title_glow();
    complete._play_title_glow();
    // The rise takes 0.12 s, so three steps of 0.02 s reach its middle.
    step(3, 0.02);  // halfway up
    // Red climbs from 1.0 to 2.2, so the linear midpoint is 1.6. Sine-out easing is further along
    // by then: 1 + 1.2 * 0.7071 = 1.85.
    const double half = 1.0 + 1.2 * 0.5;
    EXPECT_NEAR(complete.letters()[0]->modulate().r, half, 1e-9);                           // linear
    EXPECT_NEAR(menu.letters()[0]->modulate().r, 1.0 + 1.2 * std::sin(0.5 * std::numbers::pi / 2.0), 1e-9);  // sine out
    step(3, 0.02);  // at the top
    EXPECT_NEAR(menu.letters()[0]->modulate().r, 2.2, 1e-9);
    EXPECT_NEAR(menu.letters()[0]->modulate().b, 1.8, 1e-9);
    EXPECT_NEAR(menu.letters()[0]->modulate().a, 1.0, 1e-9);
}

TEST_F(UiStyleTest, GlowSweepsComeAfterTheFirstCountdownAndThenWithinTheConfiguredRange) {
    // With equal minimum and maximum the pause between sweeps is fixed at 4 seconds, which makes
    // the later times predictable.
    write_game_ini("[ui]\nfont_file = \"\"\ntitle_glow_min_seconds = 4.0\ntitle_glow_max_seconds = 4.0\n");
    skyrend::TitleLetters& menu = skyrend::_build_title(*scene, "AB", 44.0, UiScreen::main_menu);
    skyrend::TitleLetters& complete = skyrend::_build_title(*scene, "AB", 44.0, UiScreen::campaign_complete);
    // The first countdown depends on the screen and ignores the configured range, which applies
    // from the second sweep on.
    EXPECT_DOUBLE_EQ(menu.glow_countdown(), 12.0);
    EXPECT_DOUBLE_EQ(complete.glow_countdown(), 10.0);
    EXPECT_EQ(complete.z_index(), 20);
    // Sweeps start when the countdown runs out: count the frames in which letter A starts to brighten.
    bool bright = false;
    const auto sweeps_in = [&](skyrend::TitleLetters& title, double seconds) {
        int sweeps = 0;
        // Adding 0.5 rounds to the nearest frame count. A product such as 11.9 * 100 that fell
        // just under the whole number would otherwise lose a frame.
        for (int frame = 0; frame < static_cast<int>(seconds * 100.0 + 0.5); ++frame) {
            tree.step(0.01);
            const bool now = title.letters()[0]->modulate().r > 1.0;
            // Counts only the change from normal to bright, so a sweep lasting many frames is one
            // sweep.
            sweeps += now && !bright;
            bright = now;
        }
        return sweeps;
    };
    EXPECT_EQ(sweeps_in(menu, 11.9), 0);
    EXPECT_EQ(sweeps_in(menu, 0.2), 1);     // at 12 s
    // The countdown was reset to 4 at 12 s and has run for 0.1 s since. The tolerance allows for
    // one 0.01 s frame.
    EXPECT_NEAR(menu.glow_countdown(), 4.0 - 0.1, 0.011);  // a fixed period when min = max
    EXPECT_EQ(sweeps_in(menu, 3.8), 0);
    EXPECT_EQ(sweeps_in(menu, 0.2), 1);     // at 16 s
}

// --- flag and barrel ----------------------------------------------------------------------------

TEST_F(UiStyleTest, AFlagSheetOfOneHundredPixelsInSevenColumnsGivesSevenFramesFourteenWide) {
    // 100 / 7 is 14 with 2 left over. The width is rounded down, so the last two pixel columns
    // belong to no frame.
    const engine::TextureRef sheet = engine::load_texture(write_png("flag.png", 100, 20));
    const std::vector<engine::TextureRef> frames = skyrend::cut_sheet_columns(sheet, 7);
    ASSERT_EQ(frames.size(), 7u);
    for (const auto& frame : frames) {
        EXPECT_EQ(frame->width(), 14);
        EXPECT_EQ(frame->height(), 20);
    }
    EXPECT_EQ(skyrend::cut_sheet_columns(sheet, 0).size(), 1u);  // the whole sheet as one frame
    EXPECT_EQ(skyrend::cut_sheet_columns(sheet, 0).front()->width(), 100);
    EXPECT_EQ(skyrend::cut_sheet_columns(sheet, -3).size(), 1u);
    // A null sheet gives no frames at all, while a column count of zero or less gives one frame
    // with the whole sheet.
    EXPECT_TRUE(skyrend::cut_sheet_columns(nullptr, 7).empty());
}

TEST_F(UiStyleTest, TheFramesAreTheSheetsColumnsInOrder) {
    // A sheet whose columns are 0, 1, 2 … in red: each frame's first pixel tells its column.
    engine::PixelImage image{21, 2, {}};
    // Each of the seven frames is three pixels wide, so red is x / 3: 0 for x = 0 to 2, 1 for 3 to
    // 5, up to 6 for 18 to 20. Frame i starts at x = 3i, where red is i.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 21; ++x)
            image.rgba.insert(image.rgba.end(), {static_cast<std::uint8_t>(x / 3), 0, 0, 255});
    ASSERT_TRUE(engine::save_png(image, (pack_.path() / "cols.png").string()));
    const auto frames = skyrend::cut_sheet_columns(engine::load_texture("pack://cols.png"), 7);
    ASSERT_EQ(frames.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(frames[i]->pixels().pixel(0, 0).r, i);
}

TEST_F(UiStyleTest, TheFlagWavesWhereTheKeysPlaceIt) {
    write_png("flag.png", 100, 20);
    // Only the sheet and the speed are set, so the position, the scale and the seven columns
    // checked below are the defaults.
    write_game_ini("[ui]\nmain_menu_flag_sheet = \"pack://flag.png\"\nmain_menu_flag_fps = 10.0\n");
    engine::AnimatedSprite* flag = skyrend::_add_main_menu_flag(*scene, UiScreen::main_menu);
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->name(), "MainMenuFlag");
    EXPECT_EQ(flag->z_index(), 2);
    EXPECT_EQ(flag->position(), (engine::Vec2{750, 514}));
    EXPECT_EQ(flag->scale(), (engine::Vec2{0.34, 0.34}));
    EXPECT_TRUE(flag->is_playing());
    EXPECT_EQ(flag->animation(), "wave");
    EXPECT_EQ(flag->find_animation("wave")->frames.size(), 7u);
    EXPECT_TRUE(flag->find_animation("wave")->loop);
    // At 10 frames per second a frame lasts 0.1 s. Steps of 0.101 s go slightly over, so rounding
    // cannot leave the animation one frame behind. After seven steps, 0.707 s, it has wrapped back
    // to frame 0.
    step(3, 0.101);
    EXPECT_EQ(flag->frame(), 3);
    step(4, 0.101);
    EXPECT_EQ(flag->frame(), 0);  // looping

    engine::AnimatedSprite* other = skyrend::_add_main_menu_flag(*scene, UiScreen::campaign_complete);
    EXPECT_EQ(other->name(), "CampaignCompleteFlag");
    EXPECT_EQ(other->z_index(), 30);
}

TEST_F(UiStyleTest, AMissingFlagOrBarrelIsLeftOutWithTheMainMenusWarning) {
    write_game_ini("[ui]\nmain_menu_flag_sheet = \"pack://no_flag.png\"\nmain_menu_barrel_image = \"pack://no_barrel.png\"\n");
    EXPECT_EQ(skyrend::_add_main_menu_flag(*scene, UiScreen::main_menu), nullptr);
    EXPECT_EQ(skyrend::_add_main_menu_barrel(*scene, UiScreen::main_menu), nullptr);
    EXPECT_EQ(log.count_containing("Could not load main menu flag sheet: pack://no_flag.png"), 1u);
    EXPECT_EQ(log.count_containing("Could not load main menu barrel image: pack://no_barrel.png"), 1u);
    // Emptied so that the next count covers only the campaign complete calls, which have to stay
    // silent.
    log.clear();
    EXPECT_EQ(skyrend::_add_main_menu_flag(*scene, UiScreen::campaign_complete), nullptr);
    EXPECT_EQ(skyrend::_add_main_menu_barrel(*scene, UiScreen::campaign_complete), nullptr);
    EXPECT_EQ(log.count_containing("Could not load"), 0u);

    // An empty path means no decoration is wanted, so unlike a missing file it gives no warning
    // even on the main menu.
    write_game_ini("[ui]\nmain_menu_flag_sheet = \"\"\nmain_menu_barrel_image = \"\"\n");
    EXPECT_EQ(skyrend::_add_main_menu_flag(*scene, UiScreen::main_menu), nullptr);
    EXPECT_EQ(skyrend::_add_main_menu_barrel(*scene, UiScreen::main_menu), nullptr);
    EXPECT_EQ(log.count_containing("Could not load"), 0u);
    // None of the calls above may leave a half-built node behind in the scene.
    EXPECT_EQ(scene->child_count(), 0u);
}

TEST_F(UiStyleTest, TheBarrelsLayerComesFromItsKeyOnTheMainMenuOnly) {
    write_png("barrel.png", 60, 20);
    // The y key is left out, so the expected 566 is its default, while x, the scale and the layer
    // come from the ini.
    write_game_ini("[ui]\nmain_menu_barrel_image = \"pack://barrel.png\"\nmain_menu_barrel_z_index = 7\n"
                   "main_menu_barrel_scale = 2.0\nmain_menu_barrel_x = 10.0\n");
    engine::Sprite* barrel = skyrend::_add_main_menu_barrel(*scene, UiScreen::main_menu);
    ASSERT_NE(barrel, nullptr);
    EXPECT_EQ(barrel->name(), "MainMenuBarrel");
    EXPECT_EQ(barrel->z_index(), 7);
    EXPECT_EQ(barrel->position(), (engine::Vec2{10, 566}));
    EXPECT_EQ(barrel->scale(), (engine::Vec2{2, 2}));
    // The position is therefore the middle of the picture and not its top-left corner.
    EXPECT_TRUE(barrel->centered());
    engine::Sprite* other = skyrend::_add_main_menu_barrel(*scene, UiScreen::campaign_complete);
    EXPECT_EQ(other->name(), "CampaignCompleteBarrel");
    // The z key is ignored here: the barrel gets a fixed 31, one above this screen's flag at 30.
    EXPECT_EQ(other->z_index(), 31);
}

// --- version label and panel fitting -------------------------------------------------------------

TEST_F(UiStyleTest, TheVersionLabelSitsInTheBottomRightCorner) {
    write_game_ini("[game]\ngame_version = \"1.4.2\"\n[ui]\nfont_file = \"" + std::string(FONT_FIXTURE) + "\"\n");
    engine::Gui& gui = engine::Gui::install(tree);
    engine::Label& label = skyrend::_add_version_label(*scene, UiScreen::main_menu);
    gui.layout();
    EXPECT_EQ(label.text(), "Ver. 1.4.2");
    // The right edge is at 1100 + 162 = 1262, 18 short of the screen's, and the bottom edge at 686
    // + 24 = 710, 10 short.
    EXPECT_EQ(label.global_rect(), (engine::Rect2{1280 - 180, 720 - 34, 162, 24}));
    EXPECT_EQ(label.h_align(), engine::HAlign::right);
    EXPECT_EQ(label.v_align(), engine::VAlign::bottom);
    EXPECT_EQ(label.style().size, 16);
    EXPECT_EQ(*label.style().color, UiStyle::COLOR_GOLD.with_alpha(0.82));
    EXPECT_EQ(label.style().shadow_color, UiStyle::COLOR_INK);
    EXPECT_EQ(label.style().shadow_offset, (engine::Vec2{2, 2}));
    EXPECT_EQ(skyrend::_add_version_label(*scene, UiScreen::campaign_complete).style().shadow_offset,
              (engine::Vec2{3, 3}));

    // With no version in the ini the label still shows a complete number.
    write_game_ini("[ui]\nfont_file = \"" + std::string(FONT_FIXTURE) + "\"\n");
    EXPECT_EQ(skyrend::_add_version_label(*scene, UiScreen::main_menu).text(), "Ver. 0.0.0");
}

TEST_F(UiStyleTest, AFittedPanelFramesItsColumnAroundTheScreenCentre) {
    engine::Gui& gui = engine::Gui::install(tree);
    auto& panel = scene->create_child<engine::Panel>("MainPanel", UiStyle::panel_stylebox());
    auto& column = scene->create_child<engine::Column>("Menu");
    // The width is fixed at 280, wider than the rows, while a height of 0 leaves the height to the
    // rows and their gaps.
    column.set_custom_minimum_size({280, 0});
    for (int i = 0; i < 3; ++i) column.create_child<engine::Control>("Row").set_custom_minimum_size({100, 50});
    column.set_separation(18);
    skyrend::_fit_panel_to(column, panel);
    gui.layout();
    // 150 for the rows plus 36 for the two gaps gives 186. The column is then at (500, 267), and
    // the panel, 26 larger on each side, at (474, 241) with a size of 332 by 238.
    const double h = 3 * 50 + 2 * 18;
    EXPECT_EQ(column.global_rect(), (engine::Rect2{640 - 140, 360 - h / 2, 280, h}));
    EXPECT_EQ(panel.global_rect(), (engine::Rect2{640 - 140 - 26, 360 - h / 2 - 26, 280 + 52, h + 52}));

    // The extra argument replaces only the bottom padding: the top stays at 241 and the height
    // becomes 186 + 26 + 8 = 220. Fitting the same pair again replaces the first fit and does not
    // add to it.
    skyrend::_fit_panel_to(column, panel, 8.0);  // the campaign complete screen's bottom edge
    gui.layout();
    EXPECT_EQ(panel.global_rect(), (engine::Rect2{640 - 166, 360 - h / 2 - 26, 332, h + 26 + 8}));
}

// --- how it looks ---------------------------------------------------------------------------------

/// The colour `over` makes when drawn with its alpha on an opaque `under`, 0–255.
engine::Rgba8 blended(engine::Color over, engine::Color under) {
    // Ordinary alpha blending per channel, with colour values not multiplied by alpha beforehand.
    // White at alpha 0.5 over black gives 0.5 * 255 = 127.5, rounded to 128.
    const auto mix = [&](double o, double u) {
        return static_cast<std::uint8_t>(std::lround((o * over.a + u * (1.0 - over.a)) * 255.0));
    };
    return {mix(over.r, under.r), mix(over.g, under.g), mix(over.b, under.b), 255};
}

// Compares red, green and blue separately and ignores alpha. The byte subtraction is done in int,
// so a negative difference does not wrap. The default tolerance absorbs rounding in the renderer's
// blending.
bool near(engine::Rgba8 a, engine::Rgba8 b, int tolerance = 2) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

TEST_F(UiStyleTest, AStyledPanelAndButtonDrawInThePalette) {
    write_game_ini("[ui]\nfont_file = \"" + std::string(FONT_FIXTURE) + "\"\nmain_menu_background_image = \"\"\n");
    auto renderer = engine::Renderer::create_offscreen();
    ASSERT_NE(renderer, nullptr);
    engine::Gui& gui = engine::Gui::install(tree);
    scene->set_theme(UiStyle::_make_ui_theme());
    // The nodes are added from back to front: backdrop, panel, then buttons. The blended colours
    // expected below assume that stacking.
    skyrend::_add_background(*scene, UiScreen::main_menu);
    auto& panel = scene->create_child<engine::Panel>("MainPanel", UiStyle::panel_stylebox());
    auto& column = scene->create_child<engine::Column>("Menu");
    column.set_separation(18);
    auto& play = column.add_child(skyrend::_make_menu_button("NEW GAME", nullptr));
    auto& map = column.add_child(skyrend::_make_menu_button("MAP", nullptr));  // no save: disabled
    skyrend::_fit_panel_to(column, panel);
    gui.layout();
    // Gives the half-transparent layers a known opaque base; the first sample below is the
    // backdrop blended over this black.
    renderer->clear(engine::Color::black());
    engine::draw_tree(tree, *renderer);
    const auto image = renderer->read_pixels();
    ASSERT_TRUE(image);
    ASSERT_TRUE(renderer->save_screenshot((save_dir() / "styled_panel.png").string()));

    const engine::Color backdrop = UiStyle::COLOR_BACKDROP;
    const engine::Rect2 p = panel.global_rect();
    EXPECT_TRUE(near(image->pixel(10, 10), blended(backdrop, engine::Color::black())));
    // One pixel in lies within the 3-pixel border. The border is expected to blend straight over
    // the backdrop, without the panel's fill underneath.
    EXPECT_TRUE(near(image->pixel(static_cast<int>(p.position.x) + 1, static_cast<int>(p.position.y) + 40),
                     blended(UiStyle::PANEL_BORDER, backdrop)));
    const engine::Color panel_fill = UiStyle::PANEL_BG;
    const engine::Rgba8 inside = blended(panel_fill, backdrop);
    // Ten pixels in is past the border but short of the buttons, which begin 26 pixels from the
    // panel's edge.
    EXPECT_TRUE(near(image->pixel(static_cast<int>(p.position.x) + 10, static_cast<int>(p.position.y) + 10), inside));

    // The button: a solid fill inside a gold border; the disabled one in its muted colours.
    const engine::Rect2 b = play.global_rect();
    // The button lies on the panel, which lies on the backdrop, so the panel's already blended
    // colour becomes the base for a second blend.
    const engine::Rgba8 button_fill =
        blended(UiStyle::COLOR_PANEL_SOLID, engine::Color::from_bytes(inside.r, inside.g, inside.b));
    EXPECT_TRUE(near(image->pixel(static_cast<int>(b.position.x) + 1, static_cast<int>(b.position.y) + 25),
                     {255, 229, 106, 255}));
    // Column 6 is past the 4-pixel border and row 4 is the first row below it, above the text. The
    // colour has been rounded twice by now, hence the wider tolerance.
    EXPECT_TRUE(near(image->pixel(static_cast<int>(b.position.x) + 6, static_cast<int>(b.position.y) + 4), button_fill, 3));
    const engine::Rect2 m = map.global_rect();
    EXPECT_TRUE(near(image->pixel(static_cast<int>(m.position.x) + 1, static_cast<int>(m.position.y) + 25),
                     {0x49, 0x47, 0x5c, 255}));
    // Gold text drawn on the normal button, muted text on the disabled one.
    std::size_t gold = 0, muted = 0;
    // The 6-pixel inset keeps the border out of the count. It has the same gold as the text and
    // would pass the check without any text drawn.
    for (int y = static_cast<int>(b.position.y) + 6; y < static_cast<int>(b.end().y) - 6; ++y)
        for (int x = static_cast<int>(b.position.x) + 6; x < static_cast<int>(b.end().x) - 6; ++x)
            gold += near(image->pixel(x, y), {255, 229, 106, 255}, 8);
    for (int y = static_cast<int>(m.position.y) + 6; y < static_cast<int>(m.end().y) - 6; ++y)
        for (int x = static_cast<int>(m.position.x) + 6; x < static_cast<int>(m.end().x) - 6; ++x)
            muted += near(image->pixel(x, y), {0x80, 0x81, 0x96, 255}, 8);
    // Low limits that only prove text was drawn, without depending on the exact shape of the
    // glyphs.
    EXPECT_GT(gold, 100u);
    EXPECT_GT(muted, 50u);
}

TEST_F(UiStyleTest, TheTitleScreenDrawsWithTheShippedArt) {
    engine::set_pack_dir(SKYREND_SOURCE_PACK_DIR);
    // Must follow the change of pack, so that the settings read from here on come from the shipped
    // pack and not from the one the fixture set up.
    skyrend::GameConfig::reset();
    auto renderer = engine::Renderer::create_offscreen();
    ASSERT_NE(renderer, nullptr);
    engine::Gui& gui = engine::Gui::install(tree);
    skyrend::_add_background(*scene, UiScreen::main_menu);
    engine::AnimatedSprite* flag = skyrend::_add_main_menu_flag(*scene, UiScreen::main_menu);
    engine::Sprite* barrel = skyrend::_add_main_menu_barrel(*scene, UiScreen::main_menu);
    ASSERT_NE(flag, nullptr);
    ASSERT_NE(barrel, nullptr);
    EXPECT_EQ(flag->find_animation("wave")->frames.size(), 7u);
    skyrend::TitleLetters& title = skyrend::_build_title(*scene, skyrend::GAME_TITLE, skyrend::TITLE_BASE_Y, UiScreen::main_menu);
    skyrend::_add_version_label(*scene, UiScreen::main_menu);
    // Half a second of frames gets the title and the flag moving, yet ends long before the first
    // glow, so the letters still have their plain gold.
    step(30, 1.0 / 60.0);
    gui.layout();
    renderer->clear(engine::Color::black());
    engine::draw_tree(tree, *renderer);
    const auto image = renderer->read_pixels();
    ASSERT_TRUE(image);
    ASSERT_TRUE(renderer->save_screenshot((save_dir() / "title.png").string()));

    // Title letters are gold over the backdrop.
    std::size_t gold = 0;
    const engine::Label& k = *title.letters()[0].get();
    // The label's rectangle is read after the steps and the layout, so it includes the bob and
    // matches where the letter was drawn in the image.
    for (int y = static_cast<int>(k.global_rect().position.y); y < static_cast<int>(k.global_rect().end().y); ++y)
        for (int x = static_cast<int>(k.global_rect().position.x); x < static_cast<int>(k.global_rect().end().x); ++x)
            gold += near(image->pixel(x, y), {255, 229, 106, 255}, 10);
    EXPECT_GT(gold, 200u);
}

}  // namespace
