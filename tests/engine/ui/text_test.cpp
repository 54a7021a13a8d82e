// Text helpers of the UI: UTF-8 characters, line breaking and the rich text markup.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/rich_text_markup.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/utf8.h"

namespace engine {
namespace {

TEST(Utf8, CountsAndCutsByCharacters) {
    // The literal is split before "b" because b is a hex digit: in one piece, \xA9b would be read
    // as a single, too large escape.
    const std::string text = "a\xC3\xA9" "b\xE2\x82\xAC";  // a é b €
    EXPECT_EQ(utf8_length(text), 4u);
    // Offsets are in bytes: two characters take 1 + 2 = 3 bytes. A count past the end, such as 99
    // below, gives the full size instead of running over.
    EXPECT_EQ(utf8_offset(text, 2), 3u);
    EXPECT_EQ(utf8_prefix(text, 3), "a\xC3\xA9" "b");
    EXPECT_EQ(utf8_offset(text, 99), text.size());
    // A broken sequence counts byte by byte instead of swallowing its neighbours.
    EXPECT_EQ(utf8_length("\xC3" "a"), 2u);
    EXPECT_EQ(utf8_strip_controls("a\tb\nc\x7F"), "abc");
}

TEST(BreakLines, WrapsAtSpacesToFitTheWidth) {
    // Width is counted per byte, which equals per character here because every case is plain
    // ASCII.
    const MeasureWidth ten_per_char = [](std::string_view s) { return 10.0 * static_cast<double>(s.size()); };
    struct Case {
        const char* text;
        double width;
        std::vector<std::string> lines;
    };
    // Width 0 turns wrapping off, so only the newline breaks. The limit is inclusive: "one two"
    // measures exactly 70 and stays whole.
    const Case cases[] = {
        {"DELETE PREVIOUS\nPROGRESS AND SCORES?", 0, {"DELETE PREVIOUS", "PROGRESS AND SCORES?"}},
        {"one two three", 70, {"one two", "three"}},
        {"one  two", 50, {"one", "two"}},             // spaces at a break vanish
        {"  lead in", 200, {"  lead in"}},            // spaces inside a line stay
        {"unbreakable word", 50, {"unbreakable", "word"}},  // too long: alone on its line
        {"", 50, {""}},
        {"a\n\nb", 50, {"a", "", "b"}},
    };
    // Shared by all cases, so break_lines has to replace what the previous case left rather than
    // append to it.
    std::vector<std::string> out;
    for (const Case& c : cases) {
        break_lines(c.text, c.width, ten_per_char, out);
        EXPECT_EQ(out, c.lines) << "\"" << c.text << "\" at " << c.width;
    }
}

TEST(RichMarkup, SplitsTextIntoRunsAndParagraphs) {
    const auto paras = parse_rich_text(
        "Art by [url=https://a.example]Ann[/url], [color=#ff8000]hot[/color] [b]bold[/b]\n"
        "[center]middle[/center]after");
    // One newline gives only two paragraphs; the third comes from text following [/center], which
    // starts its own.
    ASSERT_EQ(paras.size(), 3u);
    const auto& runs = paras[0].runs;
    ASSERT_EQ(runs.size(), 6u);
    EXPECT_EQ(runs[0], (RichRun{"Art by ", {}, "", false}));
    EXPECT_EQ(runs[1], (RichRun{"Ann", {}, "https://a.example", false}));
    EXPECT_EQ(runs[2].text, ", ");
    EXPECT_EQ(runs[3].color, Color::from_hex("#ff8000"));
    EXPECT_EQ(runs[4].text, " ");
    EXPECT_TRUE(runs[5].bold);
    EXPECT_EQ(paras[1].align, HAlign::center);
    EXPECT_EQ(paras[1].runs[0].text, "middle");
    // The alignment ends with its tag, leaving this paragraph without one of its own.
    EXPECT_FALSE(paras[2].align.has_value());
    EXPECT_EQ(paras[2].runs[0].text, "after");
}

TEST(RichMarkup, UnknownOrUnmatchedTagsStayAsText) {
    struct Case {
        const char* markup;
        const char* plain;
    };
    // Brackets made by [lb] and [rb] are not parsed again, so "[b]" comes out as text. In the last
    // case only the first bracket is literal; the tag after it still works.
    const Case cases[] = {
        {"[i]x[/i]", "[i]x[/i]"},
        {"a[/b]", "a[/b]"},
        {"[color=nope]x", "[color=nope]x"},
        {"[lb]b[rb]", "[b]"},
        {"1 [ 2", "1 [ 2"},
        {"[[b]x[/b]", "[x"},
    };
    for (const Case& c : cases) EXPECT_EQ(rich_plain_text(parse_rich_text(c.markup)), c.plain) << c.markup;
}

TEST(RichMarkup, ALinkWithoutAnAddressLinksToItsText) {
    const auto paras = parse_rich_text("see [url]https://b.example[/url] now");
    // The runs are "see ", the link and " now"; the empty addresses on either side show that the
    // link covers only its own text.
    ASSERT_EQ(paras[0].runs.size(), 3u);
    EXPECT_EQ(paras[0].runs[0].url, "");
    EXPECT_EQ(paras[0].runs[1].url, "https://b.example");
    EXPECT_EQ(paras[0].runs[2].url, "");
}

}  // namespace
}  // namespace engine
