#include "engine/files/save_storage.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "tests/engine/files/temp_dir.h"

namespace {

// True when another open of the folder's lock file could take the lock now (as a second copy's
// would: two opens of one file do not share a lock, even in one process).
bool free_for_another_copy(const std::filesystem::path& folder) {
    const int fd = ::open((folder / engine::SAVE_FOLDER_LOCK_NAME).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

TEST(SaveFolderLock, HelloOneCopyHoldsTheFolderUntilItLetsGo) {
    skyrend_test::TempDir folder;
    ASSERT_EQ(engine::lock_save_folder(folder.path()), engine::SaveFolderLock::taken);
    EXPECT_EQ(engine::lock_save_folder(folder.path()), engine::SaveFolderLock::taken) << "already ours";
    EXPECT_FALSE(free_for_another_copy(folder.path()));
    engine::unlock_save_folder();
    EXPECT_TRUE(free_for_another_copy(folder.path()));
}

TEST(SaveFolderLock, AFolderAnotherCopyHoldsIsRefusedAndMovingToAnotherFolderLetsTheFirstGo) {
    skyrend_test::TempDir first, second;
    const int other = ::open((first.path() / engine::SAVE_FOLDER_LOCK_NAME).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);  // the other copy
    EXPECT_EQ(engine::lock_save_folder(first.path()), engine::SaveFolderLock::held_elsewhere);
    ::close(other);
    EXPECT_EQ(engine::lock_save_folder(first.path()), engine::SaveFolderLock::taken);
    EXPECT_EQ(engine::lock_save_folder(second.path()), engine::SaveFolderLock::taken);
    EXPECT_TRUE(free_for_another_copy(first.path()));
    EXPECT_FALSE(free_for_another_copy(second.path()));
    engine::unlock_save_folder();
    EXPECT_EQ(engine::lock_save_folder(first.path() / "missing"), engine::SaveFolderLock::unavailable);
}

}  // namespace
