#pragma once
// The game's saves, written on a thread of their own so that no frame waits for the disk.
//
//   engine::queue_ini_save("save://scores.cfg", records, "Could not save scores to save://scores.cfg.");
//   {
//       engine::SaveGroup victory;          // the saves queued meanwhile land together, or none
//       engine::queue_save("save://a.cfg", a_text);
//       engine::queue_save("save://b.json", b_text);
//   }
//   engine::deliver_save_results();         // once a frame (the application does it)
//   engine::wait_for_saves();               // quit and tests: everything queued is on the disk
//
// One thread owns the files and writes them in the order queued, each through file_io.h's
// atomic write. A reader (read_text_file, file_exists) sees a queued save at once, while it is
// still in flight. A save followed at once by a later one of the same file is skipped. A group
// of several files is written through a journal beside them, so a kill at any moment leaves
// all of the group or none of it; `prepare_save_folder` completes such a group at start-up.
// Failures are known only once the disk has answered: their warnings are logged on the main
// thread by `deliver_save_results` or `wait_for_saves`.
//
// Contents: queueing · groups · results and waiting · failures · start-up · readers' view.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class IniFile;

// --- queueing (main thread) ------------------------------------------------------------------

/// Queues the replacement of the file with `text`; returns at once. `failure_warning` is logged
/// if the write fails. False (and the warning logged now) when the path names no file.
bool queue_save(std::string_view path, std::string text, std::string failure_warning = {});

/// Queues the file's deletion, in order with the saves; false when the path names no file.
bool queue_removal(std::string_view path, std::string failure_warning = {});

/// Formats and queues an INI file; false (and the warning logged) when the path names no file.
bool queue_ini_save(std::string_view path, const IniFile& file, std::string failure_warning);

/// Formats and queues a JSON value (as write_json_file writes it).
bool queue_json_save(std::string_view path, const nlohmann::json& value, std::string failure_warning);

// --- groups -----------------------------------------------------------------------------------

/// While one lives, queued saves collect instead of going to the thread; when the outermost
/// goes, they go as one: after a kill at any moment, or a disk that fills between two of its
/// files, either every file of the group holds its new text or none does. Every file of a group
/// is in one folder: a save to another folder is refused (an error logged, false returned).
/// Main thread only; groups nest (the outermost decides).
class SaveGroup {
public:
    SaveGroup();
    ~SaveGroup();
    SaveGroup(const SaveGroup&) = delete;
    SaveGroup& operator=(const SaveGroup&) = delete;
};

// --- results and waiting ----------------------------------------------------------------------

/// Logs the warnings of saves that failed since the last call and runs the completion hook for
/// the saves that landed. Main thread; never waits.
void deliver_save_results();

/// Blocks until every queued save has landed (or failed), then delivers the results. For
/// quitting and for tests; a frame never calls it.
void wait_for_saves();

/// True while a queued save has not yet landed.
bool saves_in_flight();

/// Runs on the main thread, from `deliver_save_results`, with the files of each save that
/// landed: the seam where a platform flushes its storage (the browser's IndexedDB).
using SaveCompletedHook = std::function<void(const std::vector<std::filesystem::path>& files)>;
void set_save_completed_hook(SaveCompletedHook hook);

/// With true, queued saves are written at once on the calling thread (a platform without
/// threads; the benchmark's "before"). Waits for the thread to be idle first.
void set_synchronous_saves(bool synchronous);

/// With false, saves are no longer written: they are kept in memory, where readers see them, for
/// as long as the program runs (a second copy of the game on the same save folder). Waits for the
/// thread to be idle first.
void set_saves_enabled(bool enabled);
bool saves_enabled();

// --- failures ----------------------------------------------------------------------------------
// A save that fails (a full disk) is not lost: readers go on seeing it as if it had landed, and it
// is tried again, in its order, before the next save is written and by `wait_for_saves`, until it
// lands or a later save of the same file replaces it. Its warning is logged once.

/// The failed saves (or groups) waiting for another attempt.
std::size_t failed_saves_held();

/// Drops the failed saves waiting for another attempt (the save folder changed).
void forget_failed_saves();

// --- start-up ----------------------------------------------------------------------------------

/// Makes the folder ready before anything reads it: completes a group of saves a kill
/// interrupted and removes the temporary files kills left. Synchronous; logs what it did. A
/// group that cannot be completed now (a full disk) is held as a failed save: readers see it and
/// it goes before any other.
void prepare_save_folder(const std::filesystem::path& folder);

// --- readers' view (file_io.cpp) ----------------------------------------------------------------

/// The latest queued state of a file not yet landed: its text, or nothing for a queued
/// deletion. `std::nullopt` outer: nothing queued for that file.
std::optional<std::optional<std::string>> queued_file_state(const std::filesystem::path& file);

}  // namespace engine
