#include "engine/files/file_io.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/files/paths.h"
#include "tests/engine/files/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class FileIoTest : public ::testing::Test {
protected:
    // The save folder is a process-wide setting, so TearDown has to reset it; otherwise later
    // tests would point at a folder that is gone. The member save still exists at that time,
    // because it is destroyed after TearDown.
    void SetUp() override { engine::set_save_dir(save.path()); }
    void TearDown() override { engine::set_save_dir({}); }

    // Reads with a plain stream, so the checks on written files do not lean on the engine's own
    // reader. A missing file gives an empty string.
    static std::string contents(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Counts files and folders directly inside the save folder, without going deeper, which
    // exposes leftover temporaries.
    std::size_t entries_in_save_dir() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(save.path()), fs::directory_iterator()));
    }

    skyrend_test::TempDir save;
};

TEST_F(FileIoTest, WritesAndReadsWholeFiles) {
    // The length 31 is spelled out because a string built from the bare literal would end at the
    // NUL after 17 characters. The final \r\n shows that line ends are not translated.
    const std::string text("line one\nline two\0 with a NUL\r\n", 31);
    ASSERT_TRUE(engine::write_text_file("save://notes.txt", text));
    EXPECT_EQ(engine::read_text_file("save://notes.txt"), text);
    const auto bytes = engine::read_binary_file("save://notes.txt");
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), text);
    EXPECT_TRUE(engine::file_exists("save://notes.txt"));
    EXPECT_EQ(entries_in_save_dir(), 1u);  // no temporary file left behind

    // A shorter text must replace the whole file, with no tail of the old one left behind.
    ASSERT_TRUE(engine::write_text_file("save://notes.txt", "shorter"));
    EXPECT_EQ(engine::read_text_file("save://notes.txt"), "shorter");
}

TEST_F(FileIoTest, MissingFilesAndFoldersReadAsNothing) {
    EXPECT_FALSE(engine::read_text_file("save://absent.txt").has_value());
    EXPECT_FALSE(engine::read_binary_file("save://absent.txt").has_value());
    EXPECT_FALSE(engine::file_exists("save://absent.txt"));
    fs::create_directory(save.path() / "folder");
    // A folder does exist at this path, so existence alone must not count as readable.
    EXPECT_FALSE(engine::read_text_file("save://folder").has_value());
}

TEST_F(FileIoTest, WriteCreatesMissingParentFolders) {
    ASSERT_TRUE(engine::write_text_file("save://a/b/c.txt", "deep"));
    EXPECT_EQ(contents(save.path() / "a" / "b" / "c.txt"), "deep");
}

TEST_F(FileIoTest, AWriteInterruptedBeforeTheRenameLeavesTheOldFileWhole) {
    ASSERT_TRUE(engine::write_text_file("save://campaign.cfg", "old contents\n"));
    {
        auto staged = engine::StagedFile::stage("save://campaign.cfg", "new contents, much longer than before\n");
        ASSERT_TRUE(staged.has_value());
        // The new text sits whole in its own file in the same folder; the target is untouched.
        EXPECT_NE(staged->temp_path(), staged->target_path());
        // A rename can replace a file in one step only within one file system, and staying in the
        // same folder ensures that.
        EXPECT_EQ(staged->temp_path().parent_path(), staged->target_path().parent_path());
        EXPECT_EQ(contents(staged->temp_path()), "new contents, much longer than before\n");
        EXPECT_EQ(contents(save.path() / "campaign.cfg"), "old contents\n");
    }  // never committed
    EXPECT_EQ(contents(save.path() / "campaign.cfg"), "old contents\n");
    // Leaving the block destroyed the uncommitted stage, and its temporary file went with it.
    EXPECT_EQ(entries_in_save_dir(), 1u);

    auto staged = engine::StagedFile::stage("save://campaign.cfg", "committed\n");
    ASSERT_TRUE(staged.has_value());
    ASSERT_TRUE(staged->commit());
    EXPECT_EQ(contents(save.path() / "campaign.cfg"), "committed\n");
    EXPECT_EQ(entries_in_save_dir(), 1u);
}

TEST_F(FileIoTest, AFailedWriteLeavesWhatWasThere) {
    fs::create_directory(save.path() / "taken");
    fs::create_directory(save.path() / "taken" / "child");
    // A file cannot be renamed over a folder that has something in it, so the write fails late,
    // and the folder must survive.
    EXPECT_FALSE(engine::write_text_file("save://taken", "text"));
    EXPECT_TRUE(fs::is_directory(save.path() / "taken" / "child"));
    EXPECT_FALSE(engine::write_text_file("save://../escape.txt", "text"));
    EXPECT_FALSE(fs::exists(save.path().parent_path() / "escape.txt"));
}

TEST_F(FileIoTest, ModificationTimeIsInWholeSeconds) {
    ASSERT_TRUE(engine::write_text_file("save://timed.txt", "x"));
    const auto when = std::chrono::sys_seconds(std::chrono::seconds(1700000000)) + std::chrono::milliseconds(999);
    fs::last_write_time(save.path() / "timed.txt", std::chrono::file_clock::from_sys(when));
    // The time is 999 milliseconds past the second and must be cut down to 1700000000, not rounded
    // up.
    EXPECT_EQ(engine::modification_time("save://timed.txt"), 1700000000);
    EXPECT_FALSE(engine::modification_time("save://absent.txt").has_value());
}

TEST_F(FileIoTest, RemoveLeavesNoFile) {
    ASSERT_TRUE(engine::write_text_file("save://gone.txt", "x"));
    EXPECT_TRUE(engine::remove_file("save://gone.txt"));
    EXPECT_FALSE(engine::file_exists("save://gone.txt"));
    EXPECT_TRUE(engine::remove_file("save://gone.txt"));  // nothing there is not a failure
    fs::create_directories(save.path() / "full" / "inner");
    EXPECT_FALSE(engine::remove_file("save://full"));     // a non-empty folder stays
}

// A PID namespace gives every start the same process id: a name made from the id alone is
// then taken by the temporary file an earlier, killed start left, and the save was lost.
TEST_F(FileIoTest, ATemporaryFileAKilledRunLeftNeverBlocksASave) {
    const std::string pid = std::to_string(getpid());
    // Occupies 200 names made from this process id and a counter, as an earlier run with the same
    // id could have left them.
    for (int n = 0; n < 200; ++n) {
        std::ofstream(save.path() / ("scores.cfg.tmp-" + pid + "-" + std::to_string(n))) << "orphan";
    }
    ASSERT_TRUE(engine::write_text_file("save://scores.cfg", "best = 1700\n"));
    EXPECT_EQ(contents(save.path() / "scores.cfg"), "best = 1700\n");
    // The 200 orphans plus the saved file: an ordinary save neither trips over old temporaries nor
    // removes them.
    EXPECT_EQ(entries_in_save_dir(), 201u);
}

TEST_F(FileIoTest, StartUpCleanUpRemovesOrphanTemporariesAndSparesALiveWrite) {
    // The two forms to be cleaned up: the marker followed by two numbers, or by 16 hexadecimal
    // digits.
    for (const char* orphan : {"scores.cfg.tmp-4242-7", "campaign.cfg.tmp-0123456789abcdef"}) {
        std::ofstream(save.path() / orphan) << "half a save";
    }
    // These look similar but must stay: one has a word after the marker, one has no marker, and
    // one has no file name in front of it.
    for (const char* kept : {"notes.tmp-backup", "scores.cfg", ".tmp-1"}) {
        std::ofstream(save.path() / kept) << "not a temporary file of ours";
    }
    // Held open across the clean-up to stand for a save in progress; deleting its temporary would
    // make the commit below fail.
    auto live = engine::StagedFile::stage("save://options.cfg", "being written");
    ASSERT_TRUE(live.has_value());

    EXPECT_EQ(engine::remove_stale_temp_files(save.path()), 2);
    EXPECT_FALSE(fs::exists(save.path() / "scores.cfg.tmp-4242-7"));
    EXPECT_FALSE(fs::exists(save.path() / "campaign.cfg.tmp-0123456789abcdef"));
    EXPECT_TRUE(fs::exists(save.path() / "notes.tmp-backup"));
    EXPECT_TRUE(fs::exists(save.path() / ".tmp-1"));
    EXPECT_TRUE(fs::exists(live->temp_path())) << "a writer still holds it";
    ASSERT_TRUE(live->commit());
    EXPECT_EQ(contents(save.path() / "options.cfg"), "being written");
    // The commit turned the last temporary into options.cfg, so nothing is left to remove.
    EXPECT_EQ(engine::remove_stale_temp_files(save.path()), 0);
}

TEST_F(FileIoTest, TemporaryNamesDifferAtEveryWrite) {
    auto first = engine::StagedFile::stage("save://a.cfg", "1");
    // Both stages aim at the same target and are alive together, so a shared name would let one
    // overwrite the other's text.
    auto second = engine::StagedFile::stage("save://a.cfg", "2");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->temp_path(), second->temp_path());
    EXPECT_NE(first->temp_path().filename().string().find(engine::TEMP_FILE_MARKER), std::string::npos);
}

}  // namespace
