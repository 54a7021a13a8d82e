// Fitting text into a width: the cut at character boundaries with "..." after it, checked
// against the plain definition (drop characters from the end until it fits), for short texts
// of every kind and for names of megabytes; and the font's remembered measures, bounded in bytes.
#include "engine/render/text_fit.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/render/font.h"
#include "engine/render/text.h"

namespace engine {
namespace {

const std::string FONT = std::string(SKYREND_FIXTURES_DIR) + "/render/silkscreen.woff";

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The definition: the whole text when it fits; else, dropping one character at a time from the
// end, the first beginning (blanks before the cut dropped) that fits with the mark after it.
std::string fitted_by_definition(std::string_view text, const TextStyle& style, double max_width) {
    if (measure_text(text, style).x <= max_width) return std::string(text);
    std::size_t end = text.size();
    while (end > 0) {
        do --end;
        while (end > 0 && is_continuation(text[end]));
        std::size_t kept = end;
        while (kept > 0 && (text[kept - 1] == ' ' || text[kept - 1] == '\t')) --kept;
        if (kept == 0) break;
        const std::string candidate = std::string(text.substr(0, kept)) + std::string(ELLIPSIS);
        if (measure_text(candidate, style).x <= max_width) return candidate;
    }
    return std::string(ELLIPSIS);
}

class TextFitTest : public ::testing::Test {
protected:
    void SetUp() override {
        clear_font_cache();
        font = FontFace::load(FONT);
        ASSERT_NE(font, nullptr);
        style = TextStyle{.font = font, .size = 16};
    }
    void TearDown() override { clear_font_cache(); }
    FontRef font;
    TextStyle style;
};

TEST_F(TextFitTest, HelloALongLocationNameIsCutWithTheMark) {
    const std::string fitted = ellipsize_to_width("Kovengrad Works", style, 100.0);
    EXPECT_LT(fitted.size(), std::string("Kovengrad Works").size());
    EXPECT_EQ(fitted.substr(fitted.size() - 3), "...");
    EXPECT_LE(measure_text(fitted, style).x, 100.0);
    EXPECT_EQ(ellipsize_to_width("SKY", style, 100.0), "SKY");  // fits: as it is
}

// Every cut of many texts and widths agrees with the definition.
TEST_F(TextFitTest, AgreesWithTheDefinitionForEveryKindOfText) {
    const std::string texts[] = {
        "A",
        "Kovengrad Works",
        "Mirsk Refinery - The Marshes",
        "SKY ACE     AND     WINGMAN",                       // blanks before many cuts
        "     leading blanks",
        "\t\tTABS\tAND BLANKS\t",
        "\xc3\x89""cole \xc3\xa9t\xc3\xa9 \xc3\xa0 Brodno \xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",  // two-byte letters
        "\xf0\x9f\x9b\xa9\xf0\x9f\x9b\xa9\xf0\x9f\x9b\xa9 pilots \xf0\x9f\x9b\xa9\xf0\x9f\x9b\xa9",  // four-byte
        "\x80\x80\x80stray\x80\x80 bytes \xff\xfe end",
        std::string(300, 'W'),
        std::string(300, 'i') + "WWWW",
        "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM1",
    };
    for (const std::string& text : texts) {
        for (const double width : {0.0, 5.0, 20.0, 37.0, 60.0, 150.0, 333.0, 1000.0, 5000.0}) {
            EXPECT_EQ(ellipsize_to_width(text, style, width), fitted_by_definition(text, style, width))
                << "text \"" << text << "\" in " << width << " px";
        }
    }
}

// A name of megabytes (a service may send one) fits as its beginning does: the cut lies within
// its first kilobyte, where the definition can be asked directly.
TEST_F(TextFitTest, AHugeNameIsFittedLikeItsBeginning) {
    for (const std::size_t bytes : {std::size_t{100} << 10, std::size_t{5} << 20}) {
        std::string name;
        name.reserve(bytes);
        while (name.size() + 7 <= bytes) name += "Ace \xc3\x89z ";
        const std::string beginning = name.substr(0, 1024);
        ASSERT_GT(measure_text(beginning, style).x, 150.0);
        const std::string fitted = ellipsize_to_width(name, style, 150.0);
        EXPECT_EQ(fitted, fitted_by_definition(beginning, style, 150.0)) << bytes << " bytes";
        EXPECT_LE(measure_text(fitted, style).x, 150.0);
        EXPECT_GT(fitted.size(), ELLIPSIS.size());
    }
}

TEST_F(TextFitTest, CutToBytesEndsOnACharacterBoundary) {
    struct Case {
        std::string text;
        std::size_t max_bytes;
        std::string expected;
    };
    const Case cases[] = {
        {"Ace", 10, "Ace"},
        {"Ace", 3, "Ace"},
        {"Ace", 2, "Ac"},
        {"Ace", 0, ""},
        {"A\xc3\x89z", 2, "A"},                            // not half of the É
        {"A\xc3\x89z", 3, "A\xc3\x89"},
        {"\xf0\x9f\x9b\xa9\xf0\x9f\x9b\xa9", 7, "\xf0\x9f\x9b\xa9"},
        {"\xf0\x9f\x9b\xa9", 3, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(cut_to_bytes(c.text, c.max_bytes), c.expected) << c.text << " " << c.max_bytes;
}

// The font remembers measures within a byte budget, however many or long the texts.
TEST_F(TextFitTest, RememberedMeasuresStayWithinTheirBytes) {
    for (int i = 0; i < 4000; ++i) {
        const std::string text = std::to_string(i) + std::string(FontFace::MAX_REMEMBERED_TEXT_BYTES - 8, 'K');
        (void)font->measure(text, 16);
        ASSERT_LE(font->remembered_measure_bytes(), FontFace::MEASURE_CACHE_BYTES) << "after " << i + 1 << " texts";
    }
    EXPECT_GT(font->remembered_measure_bytes(), 0u);
    const std::size_t before = font->remembered_measure_bytes();
    const std::string huge(2u << 20, 'W');
    const Vec2 first = font->measure(huge, 16);
    EXPECT_EQ(font->remembered_measure_bytes(), before) << "a text past the limit is not kept";
    EXPECT_EQ(font->measure(huge, 16), first);
    EXPECT_GT(first.x, font->measure("WWWW", 16).x);
}

}  // namespace
}  // namespace engine
