// Fonts, measurement, outlined and shadowed text, the default font and the text cache.
#include "engine/render/text.h"

#include <string>

#include <gtest/gtest.h>

#include <vector>

#include <iterator>

#include <fstream>

#include <filesystem>

#include "engine/core/log.h"
#include "engine/render/canvas.h"
#include "engine/render/font.h"
#include "engine/render/renderer.h"

namespace engine {
namespace {

const std::string FIXTURES = std::string(SKYREND_FIXTURES_DIR) + "/render/";
const std::string FONT = FIXTURES + "silkscreen.woff";

// The background draw() clears to, so a pixel that differs from it has been drawn on.
constexpr Rgba8 BLACK{0, 0, 0, 255};

// Counts pixels equal to the colour exactly: each comparison adds 0 or 1. Pixels blended at a
// glyph's edge do not match, so the tests ask for a minimum of pure pixels, not a full area.
std::size_t count_exact(const PixelImage& image, Rgba8 colour) {
    std::size_t n = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) n += image.pixel(x, y) == colour;
    return n;
}

// Fonts, rendered texts, the default font path and the cache capacity are state shared by the
// whole process, so the fixture resets them on both sides of each test. The renderer belongs to
// the fixture and is made anew for each test.
class TextTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_default_font_path("");
        clear_font_cache();
        clear_text_cache();
        // Put back explicitly because one test lowers the capacity to 3, and clearing the cache is
        // a separate call from setting its size.
        set_text_cache_capacity(512);
        renderer = Renderer::create_offscreen(320, 120);
        // A fatal failure in SetUp keeps the test body from running, so the bodies use the
        // renderer without checking it again.
        ASSERT_NE(renderer, nullptr);
        renderer->clear(Color::black());
    }
    // Runs even when a fatal assertion ended the body early, so a failed test leaves no default
    // font or small cache to the next. The caches are emptied while the renderer still exists,
    // since the member is destroyed only after this.
    void TearDown() override {
        set_default_font_path("");
        clear_font_cache();
        clear_text_cache();
        set_text_cache_capacity(512);
    }
    // Each call starts from a black frame, so two images from one test can be compared without
    // traces of the earlier text. When the pixels cannot be read, the result is a default-made
    // image.
    PixelImage draw(std::string_view text, Vec2 at, const TextStyle& style) {
        renderer->clear(Color::black());
        Canvas canvas(*renderer);
        canvas.draw_text(text, at, style);
        // The canvas is still in scope when the pixels are read below, so its drawing has to be
        // flushed to the renderer first.
        canvas.flush();
        return renderer->read_pixels().value_or(PixelImage{});
    }
    std::unique_ptr<Renderer> renderer;
};

// Hello: load a font, measure a word, draw it outlined with a shadow.
TEST_F(TextTest, OutlinedShadowedTextShowsAllThreeColours) {
    FontRef font = FontFace::load(FONT);
    ASSERT_NE(font, nullptr);
    TextStyle style{.font = font, .size = 24, .color = Color(1, 1, 0), .outline_size = 3,
                    .outline_color = Color(0, 0, 1), .shadow_color = Color(1, 0, 0),
                    .shadow_offset = {6, 6}};
    const PixelImage image = draw("SKY", {20, 20}, style);
    EXPECT_GT(count_exact(image, Rgba8{255, 255, 0, 255}), 20u);
    EXPECT_GT(count_exact(image, Rgba8{0, 0, 255, 255}), 20u);
    // The bar is lower for the shadow, as it shows only where the letters and their outline do not
    // cover it.
    EXPECT_GT(count_exact(image, Rgba8{255, 0, 0, 255}), 5u);

    // Everything lies around the measured box: the outline and the shadow reach past it by
    // their own sizes only.
    const Vec2 box = measure_text("SKY", style);
    ASSERT_GT(box.x, 0.0);
    ASSERT_GT(box.y, 0.0);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (image.pixel(x, y) == BLACK) continue;
            // The left and top limits are 17, for the outline alone: the shadow moves by (6, 6),
            // away from these sides. The right and bottom limits add both, 3 + 6, and one pixel
            // for a box that ends on a fraction.
            EXPECT_GE(x, 20 - 3);
            EXPECT_GE(y, 20 - 3);
            EXPECT_LT(x, 20 + box.x + 3 + 6 + 1);
            EXPECT_LT(y, 20 + box.y + 3 + 6 + 1);
        }
    }
}

TEST_F(TextTest, OutlineGrowsTheGlyphsAndTextOpacityApplies) {
    FontRef font = FontFace::load(FONT);
    ASSERT_NE(font, nullptr);
    const PixelImage plain = draw("SCORE 10", {10, 10}, {.font = font, .size = 20});
    const PixelImage outlined =
        draw("SCORE 10", {10, 10}, {.font = font, .size = 20, .outline_size = 4,
                                    .outline_color = Color(0.5, 0.5, 0.5)});
    EXPECT_GT(plain.count_differing(BLACK), 50u);
    // Multiplying before dividing keeps the integer limit close to one and a half times: 101 plain
    // pixels give 303 / 2 = 151.
    EXPECT_GT(outlined.count_differing(BLACK), plain.count_differing(BLACK) * 3 / 2);

    const PixelImage faded = draw("SCORE 10", {10, 10},
                                  {.font = font, .size = 20, .color = Color(1, 1, 1, 0.5)});
    // Half-transparent white over black is grey, so no pixel stays pure white. The next check is
    // the other half: the same number of pixels is touched, so opacity changes their strength and
    // not the shape.
    EXPECT_EQ(count_exact(faded, Rgba8{255, 255, 255, 255}), 0u);
    EXPECT_EQ(faded.count_differing(BLACK), plain.count_differing(BLACK));
}

TEST_F(TextTest, MeasuresAdvancesAndLines) {
    FontRef font = FontFace::load(FONT);
    ASSERT_NE(font, nullptr);
    const double k96 = font->glyph_advance(U'K', 96);
    EXPECT_GT(k96, 0.0);
    // Glyph advances may be rounded at each size, so half the size doubled only has to come within
    // two pixels.
    EXPECT_NEAR(font->glyph_advance(U'K', 48) * 2.0, k96, 2.0);
    const Vec2 two = font->measure("KK", 96);
    EXPECT_NEAR(two.x, 2.0 * k96, 2.0);
    EXPECT_GT(two.y, 0.0);
    const Vec2 lines = font->measure("KK\nK", 96);
    // The widest line sets the width, so the shorter second line adds nothing to it. The height
    // grows by exactly one line_height, the same step that drawing uses between lines.
    EXPECT_NEAR(lines.x, two.x, 1e-9);
    EXPECT_NEAR(lines.y, two.y + font->line_height(96), 1e-9);
    EXPECT_EQ(font->measure("", 20), Vec2());
}

// Measurements are remembered per size and text: asking again, at another size, or for a text
// that shares the first one's bytes never hands back another entry's box.
TEST_F(TextTest, RememberedMeasurementsBelongToTheirSizeAndText) {
    FontRef font = FontFace::load(FONT);
    ASSERT_NE(font, nullptr);
    const Vec2 small = font->measure("SCORE 120", 20);
    const Vec2 large = font->measure("SCORE 120", 40);
    // Twice the size should give about twice the width; 1.5 leaves room for rounding and still
    // tells the two entries apart.
    EXPECT_GT(large.x, small.x * 1.5);
    EXPECT_EQ(font->measure("SCORE 120", 20), small);
    std::string text = "SCORE 120";
    const Vec2 same = font->measure(text, 20);
    text = "SCORE 1200";  // the caller's buffer changes; the remembered entry must not
    EXPECT_EQ(same, small);
    EXPECT_GT(font->measure(text, 20).x, small.x);
    EXPECT_EQ(font->measure("SCORE 120", 20), small);
    // This view holds the nine bytes "SCORE 120", but a "0" follows them in memory instead of a
    // terminator. Measuring or looking up by anything other than the view's length would give the
    // box of "SCORE 1200".
    EXPECT_EQ(font->measure(std::string_view("SCORE 1200").substr(0, 9), 20), small);
}

TEST_F(TextTest, LinesStackOneLineHeightApartWithTheirOutlines) {
    FontRef font = FontFace::load(FONT);
    ASSERT_NE(font, nullptr);
    const TextStyle style{.font = font, .size = 16, .color = Color(1, 1, 0), .outline_size = 2,
                          .outline_color = Color(0, 0, 1)};
    const PixelImage block = draw("SKY 1\nAB", {20, 20}, style);

    // draw() clears the frame on every call, so the two lines are drawn by hand here to end up in
    // one picture.
    renderer->clear(Color::black());
    {
        // No flush is called on this canvas: the end of the inner scope has to bring its drawing
        // out before the pixels are read.
        Canvas canvas(*renderer);
        canvas.draw_text("SKY 1", {20, 20}, style);
        canvas.draw_text("AB", {20, 20 + font->line_height(16)}, style);
    }
    const PixelImage separate = renderer->read_pixels().value_or(PixelImage{});
    // Two blank images would also be equal, so this makes sure there is something to compare
    // before the byte-for-byte check.
    ASSERT_GT(block.count_differing(BLACK), 100u);
    EXPECT_EQ(block.rgba, separate.rgba);
}

TEST_F(TextTest, MissingFontsGiveNothingAndTheDefaultFillsIn) {
    LogCapture log;
    EXPECT_EQ(FontFace::load(FIXTURES + "no_such_font.ttf"), nullptr);
    EXPECT_EQ(FontFace::load(FIXTURES + "not_a_picture.png"), nullptr);
    EXPECT_EQ(FontFace::load(""), nullptr);
    EXPECT_EQ(log.warning_count(), 0u);  // callers warn with their own texts

    // No default set: text without a font draws nothing and measures nothing, without crashing.
    EXPECT_EQ(draw("HELLO", {10, 10}, {}).count_differing(BLACK), 0u);
    EXPECT_EQ(measure_text("HELLO", {}), Vec2());
    // The built-in face exists even now, yet the text above drew nothing: it stands in only for a
    // default path that was set and failed, not for a path left empty.
    ASSERT_NE(builtin_font(), nullptr);

    // A default that does not load warns once and the built-in face stands in: text never goes blank.
    set_default_font_path(FIXTURES + "no_such_font.ttf");
    EXPECT_EQ(default_font(), builtin_font());
    // Asked a second time on purpose: the failed load is remembered, so the count below stays at
    // one warning for two lookups.
    EXPECT_EQ(default_font(), builtin_font());
    EXPECT_EQ(log.count_containing("Could not load default font: " + FIXTURES + "no_such_font.ttf"), 1u);
    EXPECT_GT(draw("HELLO", {10, 10}, {.size = 20}).count_differing(BLACK), 50u);

    // Setting a new path after a failure must be enough to try again, without clearing any cache.
    set_default_font_path(FONT);
    ASSERT_NE(default_font(), nullptr);
    EXPECT_GT(draw("HELLO", {10, 10}, {.size = 20}).count_differing(BLACK), 50u);
    EXPECT_GT(measure_text("HELLO", {.size = 20}).x, 0.0);
}

TEST_F(TextTest, AFontThatOpensButDrawsNothingIsNoFont) {
    // The shipped font cut to 20,000 bytes still opens and measures, and draws every glyph empty.
    const std::filesystem::path whole = std::filesystem::path(SKYREND_SOURCE_PACK_DIR) / "fonts" / "jersey_10.ttf";
    std::ifstream in(whole, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // resize() would pad a smaller file with zeros instead of cutting it, so the source has to be
    // longer than the cut.
    ASSERT_GT(bytes.size(), 20000u);
    bytes.resize(20000);
    const std::filesystem::path cut = std::filesystem::temp_directory_path() / "skyrend-truncated-font.ttf";
    // The stream is a temporary, closed at the end of this statement, so all the bytes are in the
    // file before the load opens it.
    std::ofstream(cut, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_EQ(FontFace::load(cut.string()), nullptr);
    std::filesystem::remove(cut);

    // As the default font it warns and the built-in face draws instead.
    LogCapture log;
    // The cut file is already gone, so another file that is no font takes the part of the bad
    // default.
    set_default_font_path((std::filesystem::path(SKYREND_FIXTURES_DIR) / "render" / "not_a_picture.png").string());
    EXPECT_GT(draw("HELLO", {10, 10}, {.size = 20}).count_differing(BLACK), 50u);
    EXPECT_EQ(log.count_containing("Could not load default font"), 1u);
}

TEST_F(TextTest, FacesAreCachedByPathAndSizedFontsBySizeAndOutline) {
    FontRef a = FontFace::load(FONT);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(FontFace::load(FONT), a);
    // The comparisons are of pointers: the same size and outline give back the very same sized
    // font, while size 21 or an outline of 2 gets one of its own.
    TTF_Font* s20 = a->sized(20);
    ASSERT_NE(s20, nullptr);
    EXPECT_EQ(a->sized(20), s20);
    EXPECT_NE(a->sized(20, 2), s20);
    EXPECT_NE(a->sized(21), s20);
    EXPECT_NE(a->sized(0), nullptr);  // clamped to a real size
}

TEST_F(TextTest, CacheKeysOnLookNotOpacityAndStaysBounded) {
    FontRef font = FontFace::load(FONT);
    ASSERT_NE(font, nullptr);
    const RenderedText first = render_text("10", *font, 20, Color(1, 0, 0), 2, Color::black());
    ASSERT_NE(first.texture, nullptr);
    // The picture is larger than the text by its outline, so it is placed 2 px up and left to keep
    // the letters where they would be without one.
    EXPECT_EQ(first.offset, Vec2(-2, -2));
    // Only the alpha differs from the first call. Fading text therefore reuses one texture, where
    // a key with opacity in it would add an entry for each step of the fade.
    EXPECT_EQ(render_text("10", *font, 20, Color(1, 0, 0, 0.3), 2, Color::black()).texture,
              first.texture);
    EXPECT_NE(render_text("10", *font, 20, Color(0, 1, 0), 2, Color::black()).texture, first.texture);
    EXPECT_NE(render_text("10", *font, 20, Color(1, 0, 0), 2, Color::white()).texture, first.texture);
    EXPECT_NE(render_text("10", *font, 20, Color(1, 0, 0), 0, Color::black()).texture, first.texture);
    EXPECT_NE(render_text("10", *font, 21, Color(1, 0, 0), 2, Color::black()).texture, first.texture);
    EXPECT_NE(render_text("11", *font, 20, Color(1, 0, 0), 2, Color::black()).texture, first.texture);
    EXPECT_EQ(render_text("", *font, 20, Color(1, 0, 0), 2, Color::black()).texture, nullptr);
    // The six are the first picture and the five that differ from it in text colour, outline
    // colour, outline size, font size or text. The faded request shared an entry and the empty
    // text made none.
    EXPECT_EQ(text_cache_size(), 6u);

    // A lower capacity takes effect at once, dropping entries down to 3 without waiting for the
    // next text.
    set_text_cache_capacity(3);
    EXPECT_EQ(text_cache_size(), 3u);
    for (int i = 0; i < 50; ++i) {
        (void)render_text(std::to_string(i), *font, 20, Color::white(), 0, Color::black());
    }
    EXPECT_EQ(text_cache_size(), 3u);
    // The most recently used survive: "49" is still the same picture.
    const RenderedText last = render_text("49", *font, 20, Color::white(), 0, Color::black());
    (void)render_text("x", *font, 20, Color::white(), 0, Color::black());
    // With room for three, "x" pushes out an older entry. "49" was used just before it, so it must
    // still give the same texture.
    EXPECT_EQ(render_text("49", *font, 20, Color::white(), 0, Color::black()).texture, last.texture);
}

}  // namespace
}  // namespace engine
