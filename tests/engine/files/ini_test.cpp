/*
 * Checks loading and saving INI files by path, and turning INI values into colours. A load reports
 * whether the file was missing, unreadable or malformed, while a single bad value is left out and
 * logged without failing the rest. Tests that touch files set the process-wide save folder to a
 * temporary one and reset it at their end.
 */
#include "engine/files/ini.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/files/file_io.h"
#include "engine/files/paths.h"
#include "tests/engine/files/temp_dir.h"

namespace {

using engine::IniValue;

TEST(Ini, LoadsAndSavesFilesByPathText) {
    skyrend_test::TempDir save;
    engine::set_save_dir(save.path());
    EXPECT_EQ(engine::load_ini_file("save://absent.cfg").status, engine::IniLoadStatus::missing);

    ASSERT_TRUE(engine::write_text_file("save://broken.cfg", "[s]\nk=1\nbroken line\n"));
    const auto broken = engine::load_ini_file("save://broken.cfg");
    EXPECT_EQ(broken.status, engine::IniLoadStatus::malformed);
    // Lines count from 1: the header is 1, k=1 is 2, and the line without an equals sign is 3. One
    // such line rejects the whole file.
    EXPECT_EQ(broken.error.line, 3);
    EXPECT_FALSE(broken.file.has_value());

    std::filesystem::create_directory(save.path() / "folder.cfg");
    // Something exists at this path, so the result must differ from missing.
    EXPECT_EQ(engine::load_ini_file("save://folder.cfg").status, engine::IniLoadStatus::unreadable);

    engine::IniFile file;
    // Backslash, quotes and a newline would upset a line-based format if written raw, so they must
    // survive the round trip.
    file.set("profile", "player_name", std::string("Ada \\ \"Lovelace\"\n"));
    ASSERT_TRUE(engine::save_ini_file("save://good.cfg", file));
    const auto loaded = engine::load_ini_file("save://good.cfg");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded.file->find("profile", "player_name"), IniValue(std::string("Ada \\ \"Lovelace\"\n")));
    engine::set_save_dir({});
}

TEST(Ini, ValuesLeftOutAreLoggedWithTheirLine) {
    skyrend_test::TempDir save;
    engine::set_save_dir(save.path());
    ASSERT_TRUE(engine::write_text_file("save://bad.cfg", "[s]\nspawn_interval = nan\n"));
    engine::LogCapture capture;
    const auto loaded = engine::load_ini_file("save://bad.cfg");
    ASSERT_TRUE(loaded);
    // The text nan gives no usable number, so the key is absent and a caller's default can apply.
    EXPECT_FALSE(loaded.file->has("s", "spawn_interval"));
    EXPECT_EQ(capture.count_containing("line 2"), 1u);
    engine::set_save_dir({});
}

TEST(Ini, ColoursFromText) {
    const engine::Color fallback{0.1, 0.2, 0.3, 1.0};
    EXPECT_EQ(engine::ini_to_color(IniValue(std::string("#ff0000")), fallback), engine::Color(1, 0, 0, 1));
    EXPECT_EQ(engine::ini_to_color(IniValue(std::string(" #00ff00 ")), fallback), engine::Color(0, 1, 0, 1));
    EXPECT_EQ(engine::ini_to_color(IniValue(std::string("red")), fallback), fallback);
    EXPECT_EQ(engine::ini_to_color(IniValue(std::string("")), fallback), fallback);
    // The number equals the hex value of red, but only text is taken as a colour.
    EXPECT_EQ(engine::ini_to_color(IniValue(std::int64_t{0xff0000}), fallback), fallback);
}

}  // namespace
