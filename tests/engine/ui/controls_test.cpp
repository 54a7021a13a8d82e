// The controls' own behaviour: slider steps, the text field's editing and length limit, check
// boxes, label wrapping and rich text links.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/texture.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/slider.h"
#include "engine/ui/text_field.h"
#include "ui_test_support.h"

namespace engine {
namespace {

using namespace ui_test;

class ControlsTest : public UiTest {
protected:
    ControlsTest() {
        font = test_font();
        screen->set_theme(std::make_shared<Theme>(Theme{.font = font, .font_size = 16}));
    }
    FontRef font;
};

// --- slider -------------------------------------------------------------------------------

TEST_F(ControlsTest, SliderValuesLandOnTheStep) {
    auto& s = screen->create_child<Slider>("Music", 0.0, 100.0, 5.0);
    struct Case {
        double asked, shown;
    };
    for (const Case c : {Case{37, 35}, {38, 40}, {42.5, 45}, {-5, 0}, {103, 100}, {100, 100}}) {
        s.set_value(c.asked);
        EXPECT_DOUBLE_EQ(s.value(), c.shown) << "asked " << c.asked;
    }
    // A step that does not divide the range stops at its last step below the maximum.
    s.set_range(0, 10, 3);
    s.set_value(11);
    EXPECT_DOUBLE_EQ(s.value(), 9);
}

TEST_F(ControlsTest, DraggingTheSliderSnapsAndReportsEachNewValue) {
    auto& s = screen->create_child<Slider>("Music", 0.0, 100.0, 5.0);
    s.set_rect({100, 100, 280, 24});
    gui.layout();
    std::vector<double> seen;
    s.value_changed.connect(*screen, [&](double v) { seen.push_back(v); });
    // The grabber's centre travels from 8 to 272: 37% of the way lies at x = 8 + 0.37 × 264.
    const double y = 112;
    push(motion({110, y}));
    push(button({100 + 8 + 0.37 * 264, y}, true));
    EXPECT_TRUE(s.value() == 35 || s.value() == 40);
    push(motion({100 + 8 + 0.36 * 264, y}));  // still the same step: no report
    push(motion({500, y}));                    // past the end, still dragging
    push(button({500, y}, false));
    EXPECT_EQ(seen, (std::vector<double>{35, 100}));
    // Arrow keys move a focused slider by one step.
    EXPECT_TRUE(s.has_focus());
    push(key(Key::left));
    EXPECT_DOUBLE_EQ(s.value(), 95);
}

// --- text field ---------------------------------------------------------------------------

TEST_F(ControlsTest, TextFieldRefusesCharactersPastItsLimit) {
    auto& name = screen->create_child<TextField>("PlayerName");
    name.set_max_length(24);
    name.set_placeholder("PLAYER");
    name.set_rect({500, 300, 280, 50});
    gui.layout();
    int changes = 0;
    name.text_changed.connect(*screen, [&](const std::string&) { ++changes; });

    EXPECT_FALSE(push(typed("x")));  // not focused: not typed into it
    name.grab_focus();
    const std::string thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";
    for (char c : thirty) push(typed(std::string(1, c)));
    EXPECT_EQ(name.text(), thirty.substr(0, 24));
    EXPECT_EQ(changes, 24);  // the refused ones change nothing

    // A paste that does not fit is cut to the room left; an accented letter is one character.
    name.set_text("ABCDEFGHIJKLMNOPQRSTUV");
    name.insert_text("\xC3\xA9" "xyz");
    EXPECT_EQ(name.text(), "ABCDEFGHIJKLMNOPQRSTUV\xC3\xA9x");
    name.set_text(std::string(40, 'Q'));
    EXPECT_EQ(name.text(), std::string(24, 'Q'));
}

TEST_F(ControlsTest, TextFieldEditsAtTheCaretAndSubmitsOnEnter) {
    auto& field = screen->create_child<TextField>("Field");
    field.set_rect({0, 0, 280, 50});
    gui.layout();
    std::vector<std::string> submitted;
    field.text_submitted.connect(*screen, [&](const std::string& t) { submitted.push_back(t); });
    field.grab_focus();

    push(typed("ACE"));
    push(key(Key::left));
    push(typed("\xC3\x9F"));  // ß before the E
    EXPECT_EQ(field.text(), "AC\xC3\x9F" "E");
    push(key(Key::backspace));
    EXPECT_EQ(field.text(), "ACE");
    push(key(Key::home));
    push(key(Key::del));
    EXPECT_EQ(field.text(), "CE");
    push(key(Key::end));
    push(typed("\tD\n"));  // control characters are dropped
    EXPECT_EQ(field.text(), "CED");
    push(key(Key::backspace, true, /*echo=*/true));  // held keys repeat
    EXPECT_EQ(field.caret(), 2u);

    EXPECT_TRUE(push(key(Key::enter)));
    EXPECT_EQ(submitted, (std::vector<std::string>{"CE"}));
    // Keys that type letters do not reach the game while the field has the focus.
    EXPECT_TRUE(push(key(Key::a)));
    EXPECT_FALSE(push(key(Key::escape)));
}

TEST_F(ControlsTest, TextFieldAsksForTheOnScreenKeyboardWhileFocused) {
    std::vector<bool> calls;
    gui.set_text_input_hook([&](bool on) { calls.push_back(on); });
    auto& field = screen->create_child<TextField>("Field");
    field.set_rect({0, 0, 280, 50});
    gui.layout();
    click({10, 10});
    field.hide();
    gui.layout();
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
}

// --- check box ----------------------------------------------------------------------------

TEST_F(ControlsTest, CheckBoxTogglesAndShowsItsPicture) {
    std::vector<std::uint8_t> px(28 * 28 * 4, 255);
    const TextureRef on = Texture::from_rgba(28, 28, px), off = Texture::from_rgba(28, 28, px);
    auto& box = screen->create_child<CheckBox>("FullScreen");
    box.set_checked_icon(on);
    box.set_unchecked_icon(off);
    box.set_rect({0, 0, 42, 42});
    gui.layout();
    EXPECT_EQ(box.combined_minimum_size(), Vec2(28, 28));
    std::vector<bool> toggles;
    box.toggled.connect(*screen, [&](bool v) { toggles.push_back(v); });
    click({20, 20});
    click({20, 20});
    box.set_checked(true, /*notify=*/false);
    EXPECT_EQ(toggles, (std::vector<bool>{true, false}));
    EXPECT_TRUE(box.checked());
}

// --- label --------------------------------------------------------------------------------

TEST_F(ControlsTest, LabelWrapsAtWordsAndGrowsDownward) {
    ASSERT_NE(font, nullptr);
    auto& text = screen->create_child<Label>("Confirm", "DELETE PREVIOUS\nPROGRESS AND SCORES?");
    const double line = text.line_height();
    ASSERT_GT(line, 0);
    EXPECT_EQ(text.lines().size(), 2u);  // the written break, no wrapping
    const double widest = text.combined_minimum_size().x;

    text.set_autowrap(true);
    text.set_rect({0, 0, widest * 0.6, 10});
    gui.layout();
    ASSERT_GT(text.lines().size(), 2u);
    for (const auto& l : text.lines()) {
        EXPECT_FALSE(l.empty());
        EXPECT_NE(l.front(), ' ');
    }
    EXPECT_EQ(text.combined_minimum_size().x, 0);  // wrapping text never widens its box
    EXPECT_EQ(text.size().y, line * static_cast<double>(text.lines().size()));

    // Clipped text asks for no width either; an empty label keeps one line's height.
    auto& cell = screen->create_child<Label>("Cell", "A VERY LONG PLAYER NAME INDEED");
    cell.set_clip_text(true);
    EXPECT_EQ(cell.combined_minimum_size(), Vec2(0, line));
    EXPECT_EQ(screen->create_child<Label>("Empty").combined_minimum_size(), Vec2(0, line));
}

// --- rich text ----------------------------------------------------------------------------

TEST_F(ControlsTest, RichTextLinksReportTheirAddressWhenClicked) {
    ASSERT_NE(font, nullptr);
    auto& credits = screen->create_child<RichText>(
        "Credits", "[url=https://example.org/font]FONT[/url] by someone");
    credits.set_rect({0, 0, 560, 100});
    gui.layout();
    std::vector<std::string> clicked;
    credits.link_clicked.connect(*screen, [&](const std::string& url) { clicked.push_back(url); });

    const double link_w = font->measure("FONT", 16).x;
    click({link_w / 2, 5});
    click({link_w + 40, 5});  // plain text: nothing
    push(button({link_w / 2, 5}, true));
    push(motion({link_w + 40, 5}));
    push(button({link_w + 40, 5}, false));  // pressed on the link, released off it: nothing
    EXPECT_EQ(clicked, (std::vector<std::string>{"https://example.org/font"}));
}

TEST_F(ControlsTest, RichTextWrapsAndGrowsWithItsContent) {
    ASSERT_NE(font, nullptr);
    auto& text = screen->create_child<RichText>("Credits", "[center]one two three four five six[/center]\n\nlast");
    text.set_fit_content(true);
    text.set_custom_minimum_size({0, 10});
    const double line = font->line_height(16);
    const double whole = font->measure("one two three four five six", 16).x;
    text.set_rect({0, 0, whole + 1, 0});
    gui.layout();
    EXPECT_EQ(text.line_count(), 3u);  // the paragraph, the empty one, "last"
    EXPECT_EQ(text.size().y, 3 * line);
    text.set_rect({0, 0, whole * 0.55, 0});
    gui.layout();
    EXPECT_EQ(text.line_count(), 4u);
    EXPECT_EQ(text.size().y, 4 * line);
    EXPECT_EQ(text.plain_text(), "one two three four five six\n\nlast");
}

}  // namespace
}  // namespace engine
