/*
 * Checks the save queue, which takes saves from the calling thread, writes them on another and
 * lets readers see the queued texts at once. Most checks therefore compare two views:
 * read_text_file shows what the game believes is saved, on_disk what has really landed.
 * wait_for_saves joins the two, and also reports failures and tries held saves again. Open groups,
 * refused writes, an unfinished journal and switched-off saves each pull the views apart in their
 * own way. The switches and hooks are global to the engine, so each test has to put back what it
 * changed.
 */
#include "engine/files/save_queue.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <iterator>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/files/damaged_files.h"
#include "engine/files/file_io.h"
#include "engine/files/ini.h"
#include "engine/files/paths.h"
#include "engine/files/save_journal.h"
#include "tests/engine/files/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class SaveQueueTest : public ::testing::Test {
protected:
    void SetUp() override { engine::set_save_dir(save.path()); }
    void TearDown() override {
        engine::wait_for_saves();
        engine::set_save_completed_hook(nullptr);
        engine::set_save_dir({});
    }
    std::string on_disk(const std::string& name) const {
        // Goes past the engine on purpose: read_text_file would answer with a queued text even if
        // nothing was written. A missing file reads as empty here.
        std::ifstream in(save.path() / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::vector<std::string> names_in_folder() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(save.path())) names.push_back(entry.path().filename().string());
        // A folder is listed in no set order, so the names are sorted to compare with a fixed
        // list. Everything in the folder counts, so a leftover journal or temporary file makes
        // such a comparison fail.
        std::sort(names.begin(), names.end());
        return names;
    }

    skyrend_test::TempDir save;
    engine::LogCapture log;
};

TEST_F(SaveQueueTest, HelloASaveLandsOffTheCallerAndReadersSeeItAtOnce) {
    engine::IniFile scores;
    scores.set("locations", "harbor", std::int64_t{1700});
    // True means the save was accepted, not that it is on the disk; a refusal by the disk is known
    // only later.
    ASSERT_TRUE(engine::queue_ini_save("save://scores.cfg", scores, "Could not save scores."));
    // Holds whether or not the writer has finished by now, as the queued text and the landed one
    // are the same.
    EXPECT_EQ(engine::read_text_file("save://scores.cfg"), "[locations]\nharbor=1700\n");
    EXPECT_TRUE(engine::file_exists("save://scores.cfg"));
    engine::wait_for_saves();
    EXPECT_FALSE(engine::saves_in_flight());
    EXPECT_EQ(on_disk("scores.cfg"), "[locations]\nharbor=1700\n");
    EXPECT_EQ(names_in_folder(), std::vector<std::string>{"scores.cfg"});
    EXPECT_EQ(log.warning_count(), 0u);
}

TEST_F(SaveQueueTest, AGroupLandsAsOneAndIsSeenByReadersBeforeItIsWritten) {
    std::ofstream(save.path() / "campaign.cfg") << "old";
    {
        // The saves below join this group, which stays open until the inner block ends. The wait
        // must come after that brace, since nothing is written before it.
        engine::SaveGroup victory;
        engine::queue_save("save://scores.cfg", "new best");
        engine::queue_json_save("save://pending_scores.json", nlohmann::json::array({1}), "");
        engine::queue_save("save://campaign.cfg", "first");
        engine::queue_save("save://campaign.cfg", "freed");  // the later text of a file in a group wins
        // Nothing reaches the disk while the group is open, yet readers see the group.
        EXPECT_EQ(engine::read_text_file("save://campaign.cfg"), "freed");
        EXPECT_EQ(engine::read_text_file("save://pending_scores.json"), "[1]\n");
        EXPECT_EQ(on_disk("campaign.cfg"), "old");
        EXPECT_FALSE(fs::exists(save.path() / "scores.cfg"));
    }
    engine::wait_for_saves();
    EXPECT_EQ(on_disk("scores.cfg"), "new best");
    EXPECT_EQ(on_disk("pending_scores.json"), "[1]\n");
    EXPECT_EQ(on_disk("campaign.cfg"), "freed");
    EXPECT_EQ(names_in_folder(), (std::vector<std::string>{"campaign.cfg", "pending_scores.json", "scores.cfg"}));
}

TEST_F(SaveQueueTest, SavesAndRemovalsLandInTheOrderQueued) {
    for (int n = 0; n < 50; ++n) engine::queue_save("save://options.cfg", "volume " + std::to_string(n));
    // Readers have to see the removal as soon as it is queued, even while some of the 50 saves may
    // still be on their way.
    engine::queue_removal("save://options.cfg");
    EXPECT_FALSE(engine::file_exists("save://options.cfg"));
    EXPECT_FALSE(engine::read_text_file("save://options.cfg").has_value());
    engine::queue_save("save://scores.cfg", "1");
    engine::queue_removal("save://scores.cfg");
    // Save, remove, save: only the queued order ends with "2". Were the removal to land last, the
    // file would be missing.
    engine::queue_save("save://scores.cfg", "2");
    engine::wait_for_saves();
    EXPECT_EQ(names_in_folder(), std::vector<std::string>{"scores.cfg"});
    EXPECT_EQ(on_disk("scores.cfg"), "2");
}

TEST_F(SaveQueueTest, FailuresAreLoggedOnTheMainThreadOnceTheDiskHasAnswered) {
    fs::create_directories(save.path() / "scores.cfg" / "inside");  // a folder cannot be replaced
    // Accepted, because the path itself is usable; only the write finds the folder in the way. The
    // message is then logged by the time wait_for_saves returns.
    ASSERT_TRUE(engine::queue_save("save://scores.cfg", "x", "Could not save scores."));
    engine::wait_for_saves();
    EXPECT_EQ(log.count_containing("Could not save scores."), 1u);
    EXPECT_TRUE(fs::is_directory(save.path() / "scores.cfg" / "inside"));
    // The path climbs out of the save folder, so this is refused in the call itself: false comes
    // back and the message is logged with no wait.
    EXPECT_FALSE(engine::queue_save("save://../outside.cfg", "x", "Could not save outside."));
    EXPECT_EQ(log.count_containing("Could not save outside."), 1u) << "an unusable path is known at once";
}

TEST_F(SaveQueueTest, TheCompletionHookRunsOnTheMainThreadWithTheFilesThatLanded) {
    const auto main_thread = std::this_thread::get_id();
    std::vector<std::string> landed;
    // The lambda refers to locals of this test, so every save must be waited for before the body
    // ends. The hook gets a list because a group reports its files together.
    engine::set_save_completed_hook([&](const std::vector<fs::path>& files) {
        EXPECT_EQ(std::this_thread::get_id(), main_thread);
        for (const auto& file : files) landed.push_back(file.filename().string());
    });
    {
        engine::SaveGroup group;
        engine::queue_save("save://a.cfg", "a");
        engine::queue_save("save://b.cfg", "b");
    }
    engine::queue_save("save://c.cfg", "c");
    engine::wait_for_saves();
    EXPECT_EQ(landed, (std::vector<std::string>{"a.cfg", "b.cfg", "c.cfg"}));
}

TEST_F(SaveQueueTest, SynchronousSavesAreOnTheDiskWhenTheCallReturns) {
    engine::set_synchronous_saves(true);
    engine::queue_save("save://scores.cfg", "now");
    EXPECT_EQ(on_disk("scores.cfg"), "now");
    EXPECT_FALSE(engine::saves_in_flight());
    fs::create_directories(save.path() / "taken" / "inside");
    engine::queue_save("save://taken", "x", "Could not save taken.");
    EXPECT_EQ(log.count_containing("Could not save taken."), 1u) << "reported at once, as the save is done";
    // TearDown does not reset this switch. Left on, it would make later tests in the same process
    // save synchronously and stop testing the queue.
    engine::set_synchronous_saves(false);
}

TEST_F(SaveQueueTest, ADamagedFileIsKeptAsideOnceBeforeItIsReplacedAndOnlyTheNewestFewStay) {
    // The byte \xff never occurs in valid UTF-8. The text is compared whole at the end, so the
    // kept copy must hold the damage unchanged.
    const std::string damaged = "[locations]\nharbor = 1700\nbroken\xff line\n";
    std::ofstream(save.path() / "scores.cfg", std::ios::binary) << damaged;
    for (int n = 1; n <= 5; ++n) std::ofstream(save.path() / ("scores.cfg.damaged-" + std::to_string(n))) << n;
    // Marks the file as damaged; the copy is made when the next save is about to replace it. The
    // second save finds the mark used up, so the log holds one "Kept" line.
    engine::note_damaged_file("save://scores.cfg");
    engine::queue_save("save://scores.cfg", "harbor = 10\n");
    engine::queue_save("save://scores.cfg", "harbor = 20\n");  // not kept again: it is ours now
    engine::wait_for_saves();

    std::vector<std::string> kept;
    for (const std::string& name : names_in_folder())
        if (name.starts_with("scores.cfg.damaged-")) kept.push_back(name);
    ASSERT_EQ(kept.size(), static_cast<std::size_t>(engine::MAX_KEPT_DAMAGED_FILES));
    const std::string newest = kept.front();  // the unix time sorts before the old small numbers
    // Guards the choice of front(): a surviving "scores.cfg.damaged-1" would also sort first, but
    // it has 20 characters like the "-5" name, while a unix time makes the name longer.
    EXPECT_GT(newest.size(), std::string("scores.cfg.damaged-5").size());
    EXPECT_EQ(on_disk(newest), damaged);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), "scores.cfg.damaged-5"), 1);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), "scores.cfg.damaged-4"), 1);
    EXPECT_EQ(on_disk("scores.cfg"), "harbor = 20\n");
    EXPECT_EQ(log.count_containing("Kept the damaged file " + (save.path() / "scores.cfg").string() + " as " +
                                   (save.path() / newest).string() + "."),
              1u);
}

// ---------------------------------------------------------------------------------------------
// A full disk: nothing the game still runs with is lost
// ---------------------------------------------------------------------------------------------

/// Fails the writes of the named files as a full disk would, for as long as it lives.
class FullDiskFor {
public:
    explicit FullDiskFor(std::vector<std::string> names) {
        // Saves queued earlier land first, so the fault hits only those made during this object's
        // life.
        engine::wait_for_saves();
        engine::set_write_fault_hook([names = std::move(names)](const fs::path& target, engine::WriteStep step) {
            return step == engine::WriteStep::write &&
                   std::find(names.begin(), names.end(), target.filename().string()) != names.end();
        });
    }
    ~FullDiskFor() {
        // Waits while the disk still counts as full, so that a save queued in the block cannot
        // slip through after the hook is cleared. Saves that failed stay held and land at a later
        // wait.
        engine::wait_for_saves();
        engine::set_write_fault_hook(nullptr);
    }
};

TEST_F(SaveQueueTest, AFailedSaveIsStillSeenAndTriedAgainBeforeTheNextUntilItLands) {
    std::ofstream(save.path() / "scores.cfg") << "best 900";
    {
        FullDiskFor full({"scores.cfg"});
        engine::queue_save("save://scores.cfg", "best 1700", "Could not save scores.");
        engine::wait_for_saves();
        EXPECT_EQ(log.count_containing("Could not save scores."), 1u);
        EXPECT_EQ(on_disk("scores.cfg"), "best 900");
        EXPECT_EQ(engine::read_text_file("save://scores.cfg"), "best 1700") << "readers still see it";
        // The failed text is held in memory, which is why the reader above gets "best 1700" while
        // the disk still has "best 900".
        EXPECT_EQ(engine::failed_saves_held(), 1u);
        // Tried again before a later save, and failing again says nothing more.
        engine::queue_save("save://options.cfg", "volume 80");
        engine::wait_for_saves();
        EXPECT_EQ(on_disk("options.cfg"), "volume 80");
        EXPECT_EQ(on_disk("scores.cfg"), "best 900");
        // Still 1: the held save was tried again and refused again, but its message is not
        // repeated.
        EXPECT_EQ(log.count_containing("Could not save scores."), 1u);
    }
    // Room again: the next save (here the quit's wait) lands it.
    engine::wait_for_saves();
    EXPECT_EQ(on_disk("scores.cfg"), "best 1700");
    EXPECT_EQ(engine::failed_saves_held(), 0u);
    EXPECT_EQ(names_in_folder(), (std::vector<std::string>{"options.cfg", "scores.cfg"}));
}

TEST_F(SaveQueueTest, ALaterSaveOfTheSameFileReplacesTheFailedOne) {
    {
        FullDiskFor full({"campaign.cfg"});
        engine::queue_save("save://campaign.cfg", "freed 1");
        engine::queue_save("save://campaign.cfg", "freed 1 2");
        engine::wait_for_saves();
        // Both saves failed, yet one is held: the newer text takes the place of the older for the
        // same file, so "freed 1" can never come back.
        EXPECT_EQ(engine::failed_saves_held(), 1u);
        EXPECT_EQ(engine::read_text_file("save://campaign.cfg"), "freed 1 2");
    }
    engine::wait_for_saves();
    EXPECT_EQ(on_disk("campaign.cfg"), "freed 1 2");
    EXPECT_EQ(engine::read_text_file("save://campaign.cfg"), "freed 1 2");
}

// The failure is known only after a later save of the same file was queued: tried again, the
// older text must not land over the newer one.
TEST_F(SaveQueueTest, AFailedSaveTriedAgainNeverPutsBackAnOlderText) {
    std::mutex mutex;
    std::condition_variable changed;
    bool writing = false, released = false;
    int attempts = 0;
    // Runs on the writing thread and stops the first write halfway, so the test can queue a second
    // save at a known moment. The flags and the counter are shared with that thread and guarded by
    // the mutex. This relies on saves not being synchronous: queue_save would then wait for the
    // hook, and the hook for a release that only comes after queue_save returns.
    engine::set_write_fault_hook([&](const fs::path& target, engine::WriteStep step) {
        if (step != engine::WriteStep::write || target.filename() != "campaign.cfg") return false;
        std::unique_lock lock(mutex);
        if (++attempts > 1) return false;  // only the first attempt fails, once the next save is queued
        writing = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
        return true;
    });
    engine::queue_save("save://campaign.cfg", "freed 1");
    {
        std::unique_lock lock(mutex);
        // Until the hook has set the flag, the first save may not have started, and the second
        // could then be queued too early to show the case. The condition is checked under the
        // lock, so a notification sent before this wait is not lost.
        changed.wait(lock, [&] { return writing; });
    }
    engine::queue_save("save://campaign.cfg", "freed 1 2");  // queued while the first is on its way
    {
        std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    engine::wait_for_saves();  // the second lands; then the first is tried again
    engine::wait_for_saves();
    // The hook refers to the mutex and flags of this body, so it is cleared before they go out of
    // scope; TearDown would be too late.
    engine::set_write_fault_hook(nullptr);
    EXPECT_EQ(on_disk("campaign.cfg"), "freed 1 2");
    EXPECT_EQ(engine::read_text_file("save://campaign.cfg"), "freed 1 2");
    EXPECT_EQ(engine::failed_saves_held(), 0u);
}

TEST_F(SaveQueueTest, AGroupTheDiskRefusesInPartIsHeldWholeAndLandsWhole) {
    std::ofstream(save.path() / "scores.cfg") << "old scores";
    std::ofstream(save.path() / "campaign.cfg") << "old campaign";
    {
        FullDiskFor full({"campaign.cfg"});
        {
            engine::SaveGroup victory;
            engine::queue_save("save://scores.cfg", "new scores", "Could not save scores.");
            engine::queue_save("save://pending_scores.json", "[1]\n", "Could not save the queue.");
            engine::queue_save("save://campaign.cfg", "freed", "Could not save the campaign.");
        }
        engine::wait_for_saves();
        // The refused campaign.cfg was queued last, so the two files before it must be held back,
        // although the disk had room for them.
        EXPECT_EQ(on_disk("scores.cfg"), "old scores") << "none of the group landed";
        EXPECT_EQ(on_disk("campaign.cfg"), "old campaign");
        EXPECT_FALSE(fs::exists(save.path() / "pending_scores.json"));
        EXPECT_EQ(engine::read_text_file("save://scores.cfg"), "new scores");
        EXPECT_EQ(engine::read_text_file("save://pending_scores.json"), "[1]\n");
        // One line for each file with its own message, as the shared beginning matches all three.
        // The two files that could have been written are reported too, since they did not land
        // either.
        EXPECT_EQ(log.count_containing("Could not save"), 3u);
    }
    engine::wait_for_saves();
    EXPECT_EQ(on_disk("scores.cfg"), "new scores");
    EXPECT_EQ(on_disk("pending_scores.json"), "[1]\n");
    EXPECT_EQ(on_disk("campaign.cfg"), "freed");
    EXPECT_EQ(names_in_folder(), (std::vector<std::string>{"campaign.cfg", "pending_scores.json", "scores.cfg"}));
}

TEST_F(SaveQueueTest, AGroupLeftInPartByARefusedRenameIsCompletedBeforeAnythingElseLands) {
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "completed by the next start" : "completed in the same run");
        // The second pass starts from an empty folder, without the files that the first one left.
        for (const std::string& name : names_in_folder()) fs::remove(save.path() / name);
        std::ofstream(save.path() / "scores.cfg") << "old scores";
        std::ofstream(save.path() / "campaign.cfg") << "old campaign";
        engine::wait_for_saves();
        // Fails the replace step, not the write step: every new text fits on the disk, so the
        // group gets past the point where it could still be given up. scores.cfg is replaced, then
        // campaign.cfg is refused, which leaves the group half done.
        engine::set_write_fault_hook([](const fs::path& target, engine::WriteStep step) {
            return step == engine::WriteStep::replace && target.filename() == "campaign.cfg";
        });
        {
            engine::SaveGroup victory;
            engine::queue_save("save://scores.cfg", "new scores");
            engine::queue_save("save://campaign.cfg", "freed");
        }
        // Outside the group and untouched by the fault, yet it must wait: the unfinished journal
        // has to be completed first.
        engine::queue_save("save://options.cfg", "volume 80");
        engine::wait_for_saves();
        EXPECT_EQ(on_disk("scores.cfg"), "new scores");
        EXPECT_EQ(on_disk("campaign.cfg"), "old campaign");
        EXPECT_TRUE(fs::exists(save.path() / engine::JOURNAL_FILE_NAME)) << "kept, to complete the group";
        EXPECT_FALSE(fs::exists(save.path() / "options.cfg")) << "nothing lands past the journal";
        EXPECT_EQ(engine::read_text_file("save://campaign.cfg"), "freed");
        engine::set_write_fault_hook(nullptr);
        if (restart) {
            // Drops the texts held in memory, so the journal alone must bring back "freed". The
            // waiting options.cfg was never in the journal, so it is lost here and missing from
            // the list below.
            engine::forget_failed_saves();  // the run ended there
            engine::prepare_save_folder(save.path());
            EXPECT_EQ(on_disk("campaign.cfg"), "freed");
            EXPECT_EQ(names_in_folder(), (std::vector<std::string>{"campaign.cfg", "scores.cfg"}));
        } else {
            engine::wait_for_saves();
            // In the same run nothing was dropped: one wait completes the group, then writes the
            // options.cfg that was held behind it.
            EXPECT_EQ(on_disk("campaign.cfg"), "freed");
            EXPECT_EQ(on_disk("options.cfg"), "volume 80");
            EXPECT_EQ(names_in_folder(), (std::vector<std::string>{"campaign.cfg", "options.cfg", "scores.cfg"}));
        }
        EXPECT_EQ(on_disk("scores.cfg"), "new scores");
    }
}

TEST_F(SaveQueueTest, AGroupAStartCannotCompleteGoesBeforeEverySaveAfterIt) {
    std::ofstream(save.path() / "scores.cfg") << "old scores";
    std::ofstream(save.path() / "campaign.cfg") << "old campaign";
    // Binary, as the game writes it: a text stream on Windows would turn each \n into \r\n.
    std::ofstream(save.path() / engine::JOURNAL_FILE_NAME, std::ios::binary)
        << engine::format_journal({{"scores.cfg", "new scores"}, {"campaign.cfg", "new campaign"}});
    {
        FullDiskFor full({"campaign.cfg"});
        engine::prepare_save_folder(save.path());
        EXPECT_EQ(log.count_containing("Could not complete the saves interrupted in"), 1u);
        // The texts of the journal that could not be completed are already what readers get,
        // although the disk still has the old ones.
        EXPECT_EQ(engine::read_text_file("save://campaign.cfg"), "new campaign");
        EXPECT_EQ(engine::read_text_file("save://scores.cfg"), "new scores");
        // A save written past the journal would be undone by the next start: it waits too.
        engine::queue_save("save://scores.cfg", "newer scores");
        engine::wait_for_saves();
        EXPECT_EQ(on_disk("scores.cfg"), "old scores");
        EXPECT_TRUE(fs::exists(save.path() / engine::JOURNAL_FILE_NAME));
        EXPECT_EQ(engine::read_text_file("save://scores.cfg"), "newer scores");
    }
    engine::wait_for_saves();
    EXPECT_EQ(on_disk("campaign.cfg"), "new campaign");
    // Shows the order: scores.cfg goes from "old scores" to the journal's "new scores" and then to
    // "newer scores". The other way round, the journal's older text would win.
    EXPECT_EQ(on_disk("scores.cfg"), "newer scores");
    EXPECT_EQ(names_in_folder(), (std::vector<std::string>{"campaign.cfg", "scores.cfg"}));
}

TEST_F(SaveQueueTest, AGroupRefusesAFileOfAnotherFolderLoudly) {
    {
        engine::SaveGroup group;
        EXPECT_TRUE(engine::queue_save("save://scores.cfg", "in the folder"));
        // Only this file is refused. The group stays usable and its first file still lands.
        EXPECT_FALSE(engine::queue_save("save://backup/scores.cfg", "elsewhere", "Could not save the backup."));
        // The refused text must not be shown to readers either, or the game would take it for
        // saved.
        EXPECT_FALSE(engine::read_text_file("save://backup/scores.cfg").has_value());
    }
    engine::wait_for_saves();
    EXPECT_EQ(on_disk("scores.cfg"), "in the folder");
    EXPECT_FALSE(fs::exists(save.path() / "backup"));
    EXPECT_EQ(log.count_containing("A save group holds the files of one folder: " +
                                   (save.path() / "backup" / "scores.cfg").string()),
              1u);
    EXPECT_EQ(log.count_containing("Could not save the backup."), 1u);
    bool an_error = false;
    // The level is checked as well as the text: at least one captured line has to be an error, not
    // just a warning.
    for (const auto& line : log.lines()) an_error |= line.level == engine::LogLevel::error;
    EXPECT_TRUE(an_error);
}

TEST_F(SaveQueueTest, WithSavesOffNothingIsWrittenYetReadersSeeEverySave) {
    std::ofstream(save.path() / "scores.cfg") << "the other copy's";
    engine::set_saves_enabled(false);
    engine::queue_save("save://scores.cfg", "ours");
    engine::queue_removal("save://options.cfg");
    {
        engine::SaveGroup group;
        engine::queue_save("save://campaign.cfg", "freed");
        engine::queue_save("save://pending_scores.json", "[]");
    }
    engine::wait_for_saves();
    EXPECT_EQ(engine::read_text_file("save://scores.cfg"), "ours");
    EXPECT_EQ(engine::read_text_file("save://campaign.cfg"), "freed");
    // Neither the single save nor the group left a file, a journal or a temporary file behind.
    EXPECT_EQ(names_in_folder(), std::vector<std::string>{"scores.cfg"});
    EXPECT_EQ(on_disk("scores.cfg"), "the other copy's");
    EXPECT_EQ(log.warning_count(), 0u);
    // Readers were served from memory until here. Forgetting those texts before saves are switched
    // on again lets the next read show the disk, and TearDown does not restore the switch itself.
    engine::forget_failed_saves();
    engine::set_saves_enabled(true);
    EXPECT_EQ(engine::read_text_file("save://scores.cfg"), "the other copy's");
}

}  // namespace
