/*
 * Checks that a group of file changes lands whole or not at all, working on real files in a fresh
 * temporary folder. write_files_together records the group in a journal file before the targets
 * change, and the journal goes once the group is done or given up. A journal found at start-up is
 * parsed again and its group finished, which the tests imitate by writing one by hand. Failures
 * come from a folder standing in a target's place or from the write fault hook, which must be
 * cleared before a write is expected to succeed again.
 */
#include "engine/files/save_journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "engine/core/log.h"
#include "engine/files/file_io.h"
#include "engine/files/save_queue.h"
#include "tests/engine/files/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& file) {
    // Binary, so the bytes compare as they are on every platform. A file that is missing reads as
    // an empty text, so absence needs fs::exists instead.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

TEST(SaveJournal, HelloSeveralFilesReplacedTogether) {
    skyrend_test::TempDir folder;
    write(folder.path() / "old.cfg", "to go");
    // An entry without a text asks for a removal, so old.cfg goes in the same call that creates
    // the other two. The result names the files that did not land.
    const auto failed = engine::write_files_together(
        folder.path(), {{"scores.cfg", "best = 1700\n"}, {"queue.json", "[1]\n"}, {"old.cfg", std::nullopt}});
    EXPECT_TRUE(failed.empty());
    EXPECT_EQ(contents(folder.path() / "scores.cfg"), "best = 1700\n");
    EXPECT_EQ(contents(folder.path() / "queue.json"), "[1]\n");
    EXPECT_FALSE(fs::exists(folder.path() / "old.cfg"));
    EXPECT_FALSE(fs::exists(folder.path() / engine::JOURNAL_FILE_NAME)) << "the journal goes once all landed";
}

TEST(SaveJournal, TextsOfAnyBytesRoundTripAndNamesStayInTheFolder) {
    // The length is given because the text holds a zero byte: without it the string would end
    // after the 6 bytes of "a\nend\n". The 14 bytes also hold line breaks and a piece shaped like
    // a journal line, so a parser that searched for line ends instead of counting bytes would cut
    // it wrongly.
    const std::string odd("a\nend\n\0w 3 4\n\xff", 14);
    const std::vector<engine::JournalEntry> entries = {{"a.cfg", odd}, {"b.json", ""}, {"c.cfg", std::nullopt}};
    const auto parsed = engine::parse_journal(engine::format_journal(entries));
    ASSERT_TRUE(parsed.has_value());
    ASSERT_EQ(parsed->size(), 3u);
    EXPECT_EQ((*parsed)[0].text, odd);
    // Compared with a string, not just tested for emptiness: an optional without a value is
    // unequal to an empty string, so this tells a file saved empty (b.json) from a file to remove
    // (c.cfg).
    EXPECT_EQ((*parsed)[1].text, std::string());
    EXPECT_FALSE((*parsed)[2].text.has_value());

    const std::string whole = engine::format_journal(entries);
    // Three texts are cut short, down to one missing byte, and three are well formed but name
    // something outside the folder or below it. format_journal writes such names without
    // complaint, so it is parse_journal that has to refuse them.
    for (const std::string& bad : {whole.substr(0, whole.size() - 1), whole.substr(0, whole.size() / 2), std::string(),
                                   engine::format_journal({{"../escape", "x"}}),
                                   engine::format_journal({{"sub/file", "x"}}), engine::format_journal({{"..", "x"}})}) {
        EXPECT_FALSE(engine::parse_journal(bad).has_value()) << bad;
    }
}

TEST(SaveJournal, StartUpCompletesAGroupAKillCutShort) {
    skyrend_test::TempDir folder;
    write(folder.path() / "scores.cfg", "old scores");
    write(folder.path() / "campaign.cfg", "old campaign");
    // Killed after the journal landed and the first file was written, before the second.
    write(folder.path() / engine::JOURNAL_FILE_NAME,
          engine::format_journal({{"scores.cfg", "new scores"}, {"campaign.cfg", "new campaign"}}));
    write(folder.path() / "scores.cfg", "new scores");
    // The half-written temporary file the kill would leave behind. It must be cleared away, not
    // taken for the new text.
    write(folder.path() / "campaign.cfg.tmp-00ff00ff00ff00ff", "new camp");

    engine::LogCapture log;
    engine::prepare_save_folder(folder.path());
    EXPECT_EQ(contents(folder.path() / "scores.cfg"), "new scores");
    EXPECT_EQ(contents(folder.path() / "campaign.cfg"), "new campaign");
    // Only scores.cfg and campaign.cfg remain: both the journal and the temporary file are gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2);
    EXPECT_EQ(log.count_containing("Completed the saves interrupted in"), 1u);
    EXPECT_EQ(log.count_containing("Removed 1 temporary files"), 1u);

    // A journal that does not read changes nothing and goes.
    write(folder.path() / engine::JOURNAL_FILE_NAME, "skyrend save journal 1\nw 10 3\nscores.cfg");
    // The text stops right after the name, before any file text, so the whole journal is dropped
    // and no part of it is applied.
    engine::prepare_save_folder(folder.path());
    EXPECT_EQ(contents(folder.path() / "scores.cfg"), "new scores");
    EXPECT_FALSE(fs::exists(folder.path() / engine::JOURNAL_FILE_NAME));
    EXPECT_EQ(log.count_containing("Discarded an unreadable save journal"), 1u);
}

TEST(SaveJournal, AFileThatCannotBeWrittenLeavesTheWholeGroupAsItWasAndTheJournalGoes) {
    skyrend_test::TempDir folder;
    write(folder.path() / "scores.cfg", "old");
    // The folder has a child, so a file cannot be renamed over it. The failure is thus a real one
    // from the file system, with no fault hook involved.
    fs::create_directories(folder.path() / "taken" / "child");
    const auto failed =
        engine::write_files_together(folder.path(), {{"scores.cfg", "new"}, {"taken", "cannot replace a folder"}});
    // Both names come back although only "taken" is in the way, since a group fails as a whole.
    // The extra parentheses keep the macro from splitting its arguments at the comma in the
    // braces.
    EXPECT_EQ(failed, (std::vector<std::string>{"scores.cfg", "taken"}));
    EXPECT_EQ(contents(folder.path() / "scores.cfg"), "old") << "all of the group or none";
    EXPECT_TRUE(fs::is_directory(folder.path() / "taken" / "child"));
    EXPECT_FALSE(fs::exists(folder.path() / engine::JOURNAL_FILE_NAME));
}

/// Fails the writes of the named files as a full disk would, for as long as it lives.
class FullDiskFor {
public:
    explicit FullDiskFor(std::vector<std::string> names) {
        // The hook owns its copy of the names and sees the final target, not the temporary file's
        // name. Only the write step fails; replacing a file still works.
        engine::set_write_fault_hook([names = std::move(names)](const fs::path& target, engine::WriteStep step) {
            return step == engine::WriteStep::write &&
                   std::find(names.begin(), names.end(), target.filename().string()) != names.end();
        });
    }
    ~FullDiskFor() { engine::set_write_fault_hook(nullptr); }
};

TEST(SaveJournal, ADiskThatFillsBetweenTheFilesOfAGroupChangesNoneOfThem) {
    struct Case {
        const char* why;
        std::vector<std::string> full_at;
    };
    // The refused write moves through the group, so that files already prepared before it must be
    // undone as well. In the last case the journal is the file that does not fit.
    const Case cases[] = {
        {"the first file", {"scores.cfg"}},
        {"a middle file", {"pending_scores.json"}},
        {"the last file", {"campaign.cfg"}},
        {"the journal itself", {std::string(engine::JOURNAL_FILE_NAME)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        skyrend_test::TempDir folder;
        write(folder.path() / "scores.cfg", "old scores");
        write(folder.path() / "pending_scores.json", "[]");
        write(folder.path() / "campaign.cfg", "old campaign");
        write(folder.path() / "gone.cfg", "still here");
        // Declared outside the block so that the fault hook is gone before the results are
        // checked.
        std::vector<std::string> failed;
        {
            FullDiskFor full(c.full_at);
            failed = engine::write_files_together(folder.path(), {{"scores.cfg", "new scores"},
                                                                  {"pending_scores.json", "[{\"score\":9}]"},
                                                                  {"gone.cfg", std::nullopt},
                                                                  {"campaign.cfg", "freed"}});
        }
        // All four entries are reported, the removal of gone.cfg included, although a single write
        // was refused.
        EXPECT_EQ(failed.size(), 4u);
        EXPECT_EQ(contents(folder.path() / "scores.cfg"), "old scores");
        EXPECT_EQ(contents(folder.path() / "pending_scores.json"), "[]");
        EXPECT_EQ(contents(folder.path() / "campaign.cfg"), "old campaign");
        EXPECT_EQ(contents(folder.path() / "gone.cfg"), "still here");
        EXPECT_FALSE(fs::exists(folder.path() / engine::JOURNAL_FILE_NAME));
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 4)
            << "no temporary file is left";
    }
}

TEST(SaveJournal, AStartThatCannotCompleteTheGroupKeepsItsJournalAndChangesNothing) {
    skyrend_test::TempDir folder;
    write(folder.path() / "scores.cfg", "old scores");
    write(folder.path() / "campaign.cfg", "old campaign");
    const std::string journal =
        engine::format_journal({{"scores.cfg", "new scores"}, {"campaign.cfg", "new campaign"}});
    write(folder.path() / engine::JOURNAL_FILE_NAME, journal);
    {
        FullDiskFor full({"campaign.cfg"});
        // Called directly, not through prepare_save_folder, to see which outcome it returns. The
        // refusal hits the second file, yet the first must stay old too.
        EXPECT_EQ(engine::complete_interrupted_journal(folder.path()), engine::JournalRecovery::incomplete);
    }
    EXPECT_EQ(contents(folder.path() / "scores.cfg"), "old scores");
    EXPECT_EQ(contents(folder.path() / "campaign.cfg"), "old campaign");
    // Kept byte for byte, since it is now the only place on the disk that holds the new texts.
    EXPECT_EQ(contents(folder.path() / engine::JOURNAL_FILE_NAME), journal);
    // With room again, the next start completes it.
    EXPECT_EQ(engine::complete_interrupted_journal(folder.path()), engine::JournalRecovery::completed);
    EXPECT_EQ(contents(folder.path() / "scores.cfg"), "new scores");
    EXPECT_EQ(contents(folder.path() / "campaign.cfg"), "new campaign");
    EXPECT_FALSE(fs::exists(folder.path() / engine::JOURNAL_FILE_NAME));
}

}  // namespace
