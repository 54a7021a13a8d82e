/*
 * Checks the JSON helpers on sound, damaged and hostile-looking text. Bad input must come back as
 * an empty result instead of an exception, and limits on size and depth apply to parsing. A
 * separate reader rescues what it can from a damaged array, and invalid UTF-8 is replaced both
 * there and when writing.
 */
#include "engine/files/json_file.h"

#include <gtest/gtest.h>

#include "engine/files/file_io.h"
#include "engine/files/paths.h"
#include "tests/engine/files/temp_dir.h"

namespace {

TEST(JsonFile, ParsesWithoutThrowing) {
    const auto value = engine::parse_json(R"({"score": 120, "stats": {"shots": [1, 2.5]}})");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ((*value)["score"], 120);
    EXPECT_EQ((*value)["stats"]["shots"][1], 2.5);
    // The last entry begins with a complete value; the text after it still makes the whole input
    // invalid.
    for (const char* bad : {"", "{", "{\"a\": }", "[1, 2", "nul", "{} trailing"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(engine::parse_json(bad).has_value());
    }
}

TEST(JsonFile, DepthAndSizeAreBounded) {
    // Builds balanced brackets: depth 3 with square ones gives [[[]]].
    const auto nested = [](int depth, char open, char close) {
        return std::string(static_cast<std::size_t>(depth), open) + std::string(static_cast<std::size_t>(depth), close);
    };
    // The default limit is inclusive: 64 levels pass and 65 do not.
    EXPECT_TRUE(engine::parse_json(nested(64, '[', ']')).has_value());
    EXPECT_FALSE(engine::parse_json(nested(65, '[', ']')).has_value());
    EXPECT_FALSE(engine::parse_json(nested(100000, '[', ']')).has_value());  // crashed the parser
    // Brackets inside texts are no nesting.
    EXPECT_TRUE(engine::parse_json("[\"" + nested(1000, '{', '[') + "\\\"\"]").has_value());
    EXPECT_FALSE(engine::parse_json("[1]", {.max_bytes = 2}).has_value());
    // Both limits are met exactly here, with 5 bytes and 2 levels. The next case has bytes to
    // spare and fails on its third level alone.
    EXPECT_TRUE(engine::parse_json("[[1]]", {.max_bytes = 5, .max_depth = 2}).has_value());
    EXPECT_FALSE(engine::parse_json("[[[1]]]", {.max_bytes = 100, .max_depth = 2}).has_value());
}

TEST(JsonFile, ADamagedArrayGivesTheElementsThatRead) {
    const auto read = [](std::string_view text) { return engine::read_json_array_elements(text); };
    // The bracket in "x]" and the comma in "y,z" are inside texts, so they must not end or split
    // an element.
    const auto intact = read(R"([1, {"a": [2, "x]"]}, "y,z"])");
    ASSERT_TRUE(intact);
    EXPECT_FALSE(intact->damaged);
    EXPECT_EQ(nlohmann::json(intact->elements), nlohmann::json::parse(R"([1, {"a": [2, "x]"]}, "y,z"])"));

    // Of five elements only the object with nope is lost. The stray byte after b becomes a
    // replacement character, and 5 is kept although the closing bracket is missing.
    const auto broken = read("[1, {\"a\": nope}, \"b\xc3\", [3, 4], 5");
    ASSERT_TRUE(broken);
    EXPECT_TRUE(broken->damaged);
    const std::string replaced = "\xEF\xBF\xBD";
    EXPECT_EQ(nlohmann::json(broken->elements), nlohmann::json::parse("[1, \"b" + replaced + "\", [3, 4], 5]"));

    for (const char* not_an_array : {"", "{}", "7", "\xff[1]", "nothing"}) {
        SCOPED_TRACE(not_an_array);
        EXPECT_FALSE(read(not_an_array).has_value());
    }
    // Overlong forms, surrogates, code points above U+10FFFF and a cut-off sequence: one
    // replacement per byte that starts no valid sequence.
    const std::string r = replaced;
    // The literal is split after some escapes because a following b, c or d would be read as
    // another hex digit. The bad runs are 2, 3, 4 and 2 bytes long, which gives as many
    // replacements.
    EXPECT_EQ(engine::replace_invalid_utf8("a\xc0\xaf" "b\xed\xa0\x80" "c\xf4\x90\x80\x80" "d\xe2\x82"),
              "a" + r + r + "b" + r + r + r + "c" + r + r + r + r + "d" + r + r);
    // Valid sequences of two, three and four bytes pass through unchanged.
    EXPECT_EQ(engine::replace_invalid_utf8("Zo\xc3\xab \xe2\x80\x93 \xf0\x9f\x9a\x80"), "Zo\xc3\xab \xe2\x80\x93 \xf0\x9f\x9a\x80");
}

TEST(JsonFile, FilesRoundTripAndFailuresAreNothing) {
    skyrend_test::TempDir save;
    engine::set_save_dir(save.path());
    const nlohmann::json queue = nlohmann::json::array({{{"player", "A \"B\""}, {"score", 7}}});
    ASSERT_TRUE(engine::write_json_file("save://pending.json", queue));
    EXPECT_EQ(engine::read_json_file("save://pending.json"), queue);

    EXPECT_FALSE(engine::read_json_file("save://absent.json").has_value());
    // A file cut off in mid-text reads as nothing, the same as an absent one.
    ASSERT_TRUE(engine::write_text_file("save://torn.json", "[{\"player\": \"A"));
    EXPECT_FALSE(engine::read_json_file("save://torn.json").has_value());
    engine::set_save_dir({});
}

TEST(JsonFile, InvalidUtf8IsWrittenNotThrown) {
    const nlohmann::json value = {{"name", std::string("bad \xff byte")}};
    // nlohmann's dump throws on invalid UTF-8 by default, so the helper has to ask for other
    // handling.
    const std::string text = engine::to_json_text(value);
    const auto back = engine::parse_json(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE((*back)["name"].is_string());
}

}  // namespace
