#include "engine/files/save_journal.h"

#include <charconv>
#include <system_error>

#include "engine/files/file_io.h"

namespace engine {

namespace {

constexpr std::string_view HEADER = "skyrend save journal 1\n";
constexpr std::string_view TRAILER = "end\n";

// A name that stays inside the folder: no separators, no "." or "..", no NUL.
bool is_plain_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name)
        if (c == '/' || c == '\\' || c == '\0') return false;
    return true;
}

bool read_number(std::string_view& text, std::size_t& value, char end) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr == text.data() + text.size() || *result.ptr != end) return false;
    text.remove_prefix(static_cast<std::size_t>(result.ptr - text.data()) + 1);
    return true;
}

bool take(std::string_view& text, std::size_t count, std::string& out) {
    if (text.size() < count) return false;
    out.assign(text.substr(0, count));
    text.remove_prefix(count);
    return true;
}

}  // namespace

// Layout: the header, then per file "w <name bytes> <text bytes>\n<name><text>\n" (or
// "r <name bytes>\n<name>\n" for a deletion), then the trailer. Lengths make any bytes safe.
std::string format_journal(const std::vector<JournalEntry>& entries) {
    std::string out(HEADER);
    for (const JournalEntry& entry : entries) {
        if (entry.text) {
            out += "w " + std::to_string(entry.name.size()) + " " + std::to_string(entry.text->size()) + "\n";
            out += entry.name;
            out += *entry.text;
        } else {
            out += "r " + std::to_string(entry.name.size()) + "\n";
            out += entry.name;
        }
        out += '\n';
    }
    out += TRAILER;
    return out;
}

std::optional<std::vector<JournalEntry>> parse_journal(std::string_view text) {
    if (!text.starts_with(HEADER)) return std::nullopt;
    text.remove_prefix(HEADER.size());
    std::vector<JournalEntry> entries;
    while (text != TRAILER) {
        if (text.size() < 2 || (text[0] != 'w' && text[0] != 'r') || text[1] != ' ') return std::nullopt;
        const bool write = text[0] == 'w';
        text.remove_prefix(2);
        std::size_t name_size = 0, text_size = 0;
        if (!read_number(text, name_size, write ? ' ' : '\n')) return std::nullopt;
        if (write && !read_number(text, text_size, '\n')) return std::nullopt;
        JournalEntry entry;
        if (!take(text, name_size, entry.name) || !is_plain_name(entry.name)) return std::nullopt;
        if (write) {
            std::string body;
            if (!take(text, text_size, body)) return std::nullopt;
            entry.text = std::move(body);
        }
        if (text.empty() || text.front() != '\n') return std::nullopt;
        text.remove_prefix(1);
        entries.push_back(std::move(entry));
    }
    return entries;
}

namespace {

// Every file of the group, all or none: each new text is staged (written and flushed beside its
// file) before any file is replaced, so a disk that fills between two files changes nothing.
// Then the renames and removals, which need no room. The names of the entries that did not land.
std::vector<std::string> replace_all(const std::filesystem::path& folder, const std::vector<JournalEntry>& entries,
                                     bool& staged_all) {
    std::vector<std::string> failed;
    std::vector<std::optional<StagedFile>> staged;
    staged.reserve(entries.size());
    staged_all = true;
    for (const JournalEntry& entry : entries) {
        if (!entry.text) {
            staged.emplace_back();
            continue;
        }
        staged.push_back(StagedFile::stage((folder / entry.name).string(), *entry.text));
        if (!staged.back()) {
            staged_all = false;
            break;
        }
    }
    if (!staged_all) {
        for (const JournalEntry& entry : entries) failed.push_back(entry.name);
        return failed;  // the staged files go with `staged`, every file is as it was
    }
    for (std::size_t n = 0; n < entries.size(); ++n) {
        const bool landed = entries[n].text ? staged[n]->commit() : remove_file((folder / entries[n].name).string());
        if (!landed) failed.push_back(entries[n].name);
    }
    return failed;
}

}  // namespace

std::vector<std::string> write_files_together(const std::filesystem::path& folder,
                                              const std::vector<JournalEntry>& entries) {
    const std::string journal = (folder / JOURNAL_FILE_NAME).string();
    // A journal already there is a group that did not land in full (this one, tried again): it
    // stays until this attempt completes it, whatever happens to the attempt.
    const bool earlier_journal = file_exists(journal);
    if (!write_text_file(journal, format_journal(entries))) {
        std::vector<std::string> failed;
        for (const JournalEntry& entry : entries) failed.push_back(entry.name);
        return failed;
    }
    bool staged_all = false;
    std::vector<std::string> failed = replace_all(folder, entries, staged_all);
    // Nothing replaced: the journal goes, the group simply did not happen. Replaced in part (a
    // rename refused): the journal stays, so the next attempt or the next start completes it.
    if (failed.empty() || (!staged_all && !earlier_journal)) (void)remove_file(journal);
    flush_folder(folder);
    return failed;
}

std::optional<std::vector<JournalEntry>> read_journal(const std::filesystem::path& folder) {
    const auto text = read_text_file((folder / JOURNAL_FILE_NAME).string());
    if (!text) return std::nullopt;
    return parse_journal(*text);
}

JournalRecovery complete_interrupted_journal(const std::filesystem::path& folder) {
    const std::string journal = (folder / JOURNAL_FILE_NAME).string();
    const auto text = read_text_file(journal);
    if (!text) return JournalRecovery::none;
    const auto entries = parse_journal(*text);
    if (!entries) {
        (void)remove_file(journal);
        flush_folder(folder);
        return JournalRecovery::discarded;
    }
    bool staged_all = false;
    const bool landed = replace_all(folder, *entries, staged_all).empty();
    if (!landed) return JournalRecovery::incomplete;  // the journal stays for the next attempt
    (void)remove_file(journal);
    flush_folder(folder);
    return JournalRecovery::completed;
}

}  // namespace engine
