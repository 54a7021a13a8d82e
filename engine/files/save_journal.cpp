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

bool apply(const std::filesystem::path& folder, const JournalEntry& entry) {
    const std::string file = (folder / entry.name).string();
    return entry.text ? write_text_file(file, *entry.text) : remove_file(file);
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

std::vector<std::string> write_files_together(const std::filesystem::path& folder,
                                              const std::vector<JournalEntry>& entries) {
    std::vector<std::string> failed;
    const std::string journal = (folder / JOURNAL_FILE_NAME).string();
    if (!write_text_file(journal, format_journal(entries))) {
        for (const JournalEntry& entry : entries) failed.push_back(entry.name);
        return failed;
    }
    for (const JournalEntry& entry : entries)
        if (!apply(folder, entry)) failed.push_back(entry.name);
    // Kept when a file failed, the journal would bring it back at every start: the failure is
    // reported instead, as for a single save.
    (void)remove_file(journal);
    flush_folder(folder);
    return failed;
}

JournalRecovery complete_interrupted_journal(const std::filesystem::path& folder) {
    const std::string journal = (folder / JOURNAL_FILE_NAME).string();
    const auto text = read_text_file(journal);
    if (!text) return JournalRecovery::none;
    const auto entries = parse_journal(*text);
    if (entries) {
        for (const JournalEntry& entry : *entries) (void)apply(folder, entry);
    }
    (void)remove_file(journal);
    flush_folder(folder);
    return entries ? JournalRecovery::completed : JournalRecovery::discarded;
}

}  // namespace engine
