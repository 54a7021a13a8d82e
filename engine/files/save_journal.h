#pragma once
// Several files replaced together: the new texts go first into one journal file beside them
// (written atomically), then each new text is written beside its file, then every file is
// replaced (renames and removals only), then the journal goes. A kill before the journal lands
// leaves every old file; a kill after it is completed from the journal at the next start; a disk
// that fills before every new text is written replaces nothing. So either all of the files hold
// their new texts or none does.
//
//   engine::write_files_together(folder, {{"scores.cfg", scores}, {"campaign.cfg", campaign}});
//   engine::complete_interrupted_journal(folder);   // at start-up, before anything reads
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

inline constexpr std::string_view JOURNAL_FILE_NAME = "saves.journal";

/// One file of a group: a plain name in the group's folder and its new text (nothing: delete it).
struct JournalEntry {
    std::string name;
    std::optional<std::string> text;
};

/// The names of the entries that could not be written (empty: all landed). When the journal or
/// any new text cannot be written nothing changes and every name is returned. Only when a file
/// cannot be replaced after all were written (a rename refused) does a part land: the journal
/// then stays, and the next call for the folder or `complete_interrupted_journal` finishes it.
std::vector<std::string> write_files_together(const std::filesystem::path& folder,
                                              const std::vector<JournalEntry>& entries);

enum class JournalRecovery { none, completed, discarded, incomplete };

/// Completes the group a kill interrupted, if the folder holds its journal; `discarded` when the
/// journal does not read (it is then removed, and the files stay as they are); `incomplete` when
/// its files cannot all be written now (a full disk: nothing was replaced and the journal stays).
JournalRecovery complete_interrupted_journal(const std::filesystem::path& folder);

/// The entries of the folder's journal, if it holds one that reads.
[[nodiscard]] std::optional<std::vector<JournalEntry>> read_journal(const std::filesystem::path& folder);

/// The journal text of a group, and back; nothing when the text is no whole journal or names
/// a file outside its folder.
std::string format_journal(const std::vector<JournalEntry>& entries);
[[nodiscard]] std::optional<std::vector<JournalEntry>> parse_journal(std::string_view text);

}  // namespace engine
