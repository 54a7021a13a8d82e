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
    for (const char* bad : {"", "{", "{\"a\": }", "[1, 2", "nul", "{} trailing"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(engine::parse_json(bad).has_value());
    }
}

TEST(JsonFile, FilesRoundTripAndFailuresAreNothing) {
    skyrend_test::TempDir save;
    engine::set_save_dir(save.path());
    const nlohmann::json queue = nlohmann::json::array({{{"player", "A \"B\""}, {"score", 7}}});
    ASSERT_TRUE(engine::write_json_file("save://pending.json", queue));
    EXPECT_EQ(engine::read_json_file("save://pending.json"), queue);

    EXPECT_FALSE(engine::read_json_file("save://absent.json").has_value());
    ASSERT_TRUE(engine::write_text_file("save://torn.json", "[{\"player\": \"A"));
    EXPECT_FALSE(engine::read_json_file("save://torn.json").has_value());
    engine::set_save_dir({});
}

TEST(JsonFile, InvalidUtf8IsWrittenNotThrown) {
    const nlohmann::json value = {{"name", std::string("bad \xff byte")}};
    const std::string text = engine::to_json_text(value);
    const auto back = engine::parse_json(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE((*back)["name"].is_string());
}

}  // namespace
