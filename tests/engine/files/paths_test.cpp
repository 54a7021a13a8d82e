#include "engine/files/paths.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "tests/engine/files/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class PathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::set_pack_dir(pack.path());
        engine::set_save_dir(save.path());
    }
    void TearDown() override {
        engine::set_pack_dir({});
        engine::set_save_dir({});
    }
    // Two separate folders, so a path resolved against the wrong root fails the comparison.
    skyrend_test::TempDir pack;
    skyrend_test::TempDir save;
};

TEST_F(PathsTest, PackAndSavePathsNameTheirFolders) {
    struct Case {
        const char* text;
        const char* root;  // "pack", "save" or "" for a plain path
        const char* rest;
    };
    // A leading assets folder is dropped from pack paths, but only as a whole component, so
    // assetsextra keeps its name.
    const Case cases[] = {
        {"pack://game.ini", "pack", "game.ini"},
        {"pack://assets/sprites/turret.png", "pack", "sprites/turret.png"},  // the defaults' form
        {"pack://assets", "pack", ""},
        {"pack://assetsextra/x.png", "pack", "assetsextra/x.png"},
        {"pack://sprites/../fonts/ui.ttf", "pack", "fonts/ui.ttf"},
        {"save://campaign.cfg", "save", "campaign.cfg"},
        {"save://nested/./scores.cfg", "save", "nested/scores.cfg"},
        {"some/plain/file.txt", "", "some/plain/file.txt"},
        {"/abs/plain/../file.txt", "", "/abs/plain/../file.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto resolved = engine::resolve_path(c.text);
        ASSERT_TRUE(resolved.has_value());
        const std::string root = c.root;
        const fs::path folder = root == "pack" ? pack.path() : save.path();
        // A plain path is compared as written. An empty rest needs the bare folder, because
        // joining an empty path would add a trailing slash that normalising keeps.
        const fs::path expected = root.empty() ? fs::path(c.rest) : *c.rest ? folder / c.rest : folder;
        EXPECT_EQ(resolved->lexically_normal(), expected.lexically_normal());
    }
}

TEST_F(PathsTest, EscapesFromTheFoldersAreRefusedWithAWarning) {
    const char* attempts[] = {
        "save://../outside.cfg",         "pack://../../etc/passwd", "pack://sprites/../../x",
        "pack://assets/../x",            "pack:///etc/passwd",      "save://..\\outside.cfg",
        "save://a/b/../../../outside",   "save://C:/windows",
    };
    for (const char* text : attempts) {
        SCOPED_TRACE(text);
        // A fresh capture for each text, so the expected count of one warning is per path.
        engine::LogCapture capture;
        EXPECT_FALSE(engine::resolve_path(text).has_value());
        EXPECT_EQ(capture.count_containing("Refusing path outside its folder"), 1u);
    }
    engine::LogCapture capture;
    // The length 10 keeps the NUL inside the string: seven characters of prefix, then a, NUL and
    // b.
    EXPECT_FALSE(engine::resolve_path(std::string("save://a\0b", 10)).has_value());
    EXPECT_FALSE(engine::resolve_path("").has_value());
}

TEST_F(PathsTest, SaveFolderIsCreatedWhenMissing) {
    const fs::path nested = save.path() / "deeper" / "still";
    engine::set_save_dir(nested);
    ASSERT_FALSE(fs::exists(nested));
    // Setting the folder did not create it, as the check above shows; resolving a save path does,
    // including the parent folder deeper.
    EXPECT_EQ(engine::resolve_path("save://x.cfg"), nested / "x.cfg");
    EXPECT_TRUE(fs::is_directory(nested));
}

TEST(ResourcePathRule, JoinsDirectoryAndName) {
    struct Case {
        const char* directory;
        const char* name;
        const char* expected;
    };
    // A name with its own prefix replaces the directory entirely, and an empty name gives an empty
    // result rather than the directory, so an unset resource stays unset.
    const Case cases[] = {
        {"pack://assets/sfx/", "boom.wav", "pack://assets/sfx/boom.wav"},
        {"pack://assets/sfx", "boom.wav", "pack://assets/sfx/boom.wav"},
        {"dir//", "boom.wav", "dir//boom.wav"},  // only one trailing "/" is dropped
        {"", "boom.wav", "boom.wav"},
        {"pack://assets/sfx/", "pack://other/boom.wav", "pack://other/boom.wav"},
        {"pack://assets/sfx/", "save://mine.wav", "save://mine.wav"},
        {"pack://assets/sfx/", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.directory) + " + " + c.name);
        EXPECT_EQ(engine::join_resource_path(c.directory, c.name), c.expected);
    }
}

}  // namespace
