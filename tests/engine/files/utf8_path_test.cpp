// Paths named by UTF-8 texts: every name reaches the disk as itself and comes back the same, on
// Linux (bytes) and on Windows (UTF-16, where a narrow path would go through the ANSI code page
// and turn such names into question marks or another file).
#include "engine/files/utf8_path.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <ostream>
#include <string>

#include "engine/files/file_io.h"
#include "engine/files/paths.h"
#include "tests/engine/files/temp_dir.h"

namespace {

struct Name {
    const char* what;
    const char* utf8;
};

// Names of players' folders: Latin-1, beyond Latin-1, other scripts, beyond the 16-bit plane.
const Name NAMES[] = {
    {"ascii", "Player"},
    {"latin-1", "J\xC3\xBCrgen"},                             // Jürgen
    {"central european", "\xC5\x81ukasz"},                    // Łukasz
    {"cyrillic", "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD"},         // Иван
    {"japanese", "\xE6\x9D\xB1\xE4\xBA\xAC"},                 // 東京
    {"outside the 16-bit plane", "pilot \xF0\x9F\x9A\x80"},   // pilot 🚀
};

void PrintTo(const Name& name, std::ostream* out) { *out << name.what; }

class Utf8PathTest : public ::testing::TestWithParam<Name> {
protected:
    void TearDown() override { engine::set_save_dir({}); }
    skyrend_test::TempDir root;
};

TEST_P(Utf8PathTest, ANameRoundTripsThroughAPath) {
    const std::string name = GetParam().utf8;
    EXPECT_EQ(engine::path_to_utf8(engine::path_from_utf8(name)), name);
    const auto joined = root.path() / engine::path_from_utf8(name);
    EXPECT_EQ(engine::path_to_utf8(joined.filename()), name);
}

TEST_P(Utf8PathTest, ASaveFolderSoNamedHoldsItsFilesUnderThatName) {
    const std::string name = GetParam().utf8;
    const auto folder = root.path() / engine::path_from_utf8(name);
    engine::set_save_dir(folder);
    ASSERT_TRUE(engine::write_text_file("save://scores.cfg", "best = 1\n"));
    EXPECT_EQ(engine::read_text_file("save://scores.cfg"), "best = 1\n");
    // One folder below the root, whose name read back from the disk is the player's.
    int folders = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root.path())) {
        ++folders;
        EXPECT_EQ(engine::path_to_utf8(entry.path().filename()), name);
        EXPECT_TRUE(std::filesystem::is_regular_file(entry.path() / "scores.cfg"));
    }
    EXPECT_EQ(folders, 1);
}

TEST_P(Utf8PathTest, APlainPathTextNamesTheSameFile) {
    const std::string name = GetParam().utf8;
    const auto file = root.path() / engine::path_from_utf8(name + ".txt");
    { std::ofstream(file) << "written"; }
    const std::string text = engine::path_to_utf8(file);  // as a path travels in game.ini or --save-dir
    EXPECT_EQ(engine::read_text_file(text), "written");
    EXPECT_TRUE(engine::file_exists(text));
}

INSTANTIATE_TEST_SUITE_P(Names, Utf8PathTest, ::testing::ValuesIn(NAMES),
                         [](const ::testing::TestParamInfo<Name>& info) {
                             std::string id;
                             for (const char* c = info.param.what; *c; ++c) id += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return id;
                         });

TEST(Utf8Path, AnEmptyTextIsAnEmptyPath) {
    EXPECT_TRUE(engine::path_from_utf8("").empty());
    EXPECT_EQ(engine::path_to_utf8({}), "");
}

}  // namespace
