/*
 * Judges a save folder by putting it through the start-up preparation and then comparing its files
 * with one another. inspect() does the work: it prepares the folder, looks for remains, loads the
 * files that exist and matches best scores and freed locations against the queued records. It
 * collects complaints instead of stopping at the first, and joined() turns them into text for a
 * failure message. Because the preparation works on the folder itself, leftovers() has to be
 * called beforehand by whoever wants to see the state before it.
 */
#pragma once
// What a start finds in a save folder after a saving process was killed: the folder prepared as
// the game prepares it, then every file read and checked against the others. Shared by the
// crash-safety suite (Linux) and the Windows kill loop (tests/windows/save_kill_check.cpp).
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/files/file_io.h"
#include "engine/files/ini.h"
#include "engine/files/json_file.h"
#include "engine/files/save_journal.h"
#include "engine/files/save_queue.h"

namespace skyrend_test {

struct Leftovers {
    bool journal = false;
    int temporaries = 0;
};

// Looks at the folder's direct entries only. The marker may stand anywhere in a name.
inline Leftovers leftovers(const std::filesystem::path& folder) {
    Leftovers left;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name == engine::JOURNAL_FILE_NAME) left.journal = true;
        if (name.find(engine::TEMP_FILE_MARKER) != std::string::npos) ++left.temporaries;
    }
    return left;
}

inline std::optional<engine::IniFile> load_ini(const std::filesystem::path& file) {
    auto loaded = engine::load_ini_file(file.string());
    if (!loaded) return std::nullopt;
    return std::move(*loaded.file);
}

// What a start finds: the folder prepared as the game prepares it, then every file read.
struct Findings {
    // Empty when everything agrees.
    std::vector<std::string> problems;
    // Stays an empty array when the queue is missing or unreadable, so the searches below still
    // run and report each best score as unrecorded.
    nlohmann::json queue = nlohmann::json::array();
    std::optional<engine::IniFile> scores, campaign, options;
};

inline Findings inspect(const std::filesystem::path& folder) {
    Findings found;
    {
        engine::LogCapture quiet;
        engine::prepare_save_folder(folder);
    }
    // Taken after the preparation, so whatever is found here outlived the clean-up.
    const Leftovers left = leftovers(folder);
    if (left.journal || left.temporaries > 0) found.problems.push_back("temporary files left after the start-up clean-up");
    const auto read = [&](const char* name, std::optional<engine::IniFile>& into) {
        // An absent file is no problem, since the kill may have come before its first save; its
        // optional stays empty and its checks are skipped.
        if (!std::filesystem::exists(folder / name)) return;
        into = load_ini(folder / name);
        if (!into) found.problems.push_back(std::string(name) + " does not read");
    };
    read("scores.cfg", found.scores);
    read("campaign.cfg", found.campaign);
    read("options.cfg", found.options);
    if (std::filesystem::exists(folder / "pending_scores.json")) {
        const auto queue = engine::read_json_file((folder / "pending_scores.json").string());
        if (!queue || !queue->is_array()) found.problems.push_back("pending_scores.json does not read");
        else found.queue = *queue;
    }
    // No best score without its queued record; no freed location without one.
    if (found.scores) {
        if (const auto* locations = found.scores->section("locations")) {
            for (const auto& [id, value] : locations->entries()) {
                const std::int64_t best = engine::ini_to_int(value, -1);
                const bool recorded = std::any_of(found.queue.begin(), found.queue.end(), [&](const nlohmann::json& r) {
                    // The fallbacks differ, -1 for the best and -2 for the record, so two
                    // unreadable scores cannot pass as a match.
                    return r.value("level_id", "") == id && r.value("score", std::int64_t{-2}) == best;
                });
                if (!recorded) found.problems.push_back("best score " + std::to_string(best) + " at " + id + " has no queued record");
            }
        }
    }
    if (found.campaign) {
        if (const auto* freed = found.campaign->section("freed")) {
            for (const auto& [id, value] : freed->entries()) {
                // An entry set to false, or not readable as a boolean, does not count as freed.
                if (!engine::ini_to_bool(value, false)) continue;
                // Any record of the location will do, whatever its score.
                const bool recorded = std::any_of(found.queue.begin(), found.queue.end(),
                                                  [&](const nlohmann::json& r) { return r.value("level_id", "") == id; });
                if (!recorded) found.problems.push_back(id + " is freed but no battle there is queued");
            }
        }
    }
    std::set<std::string> ids;
    for (const nlohmann::json& record : found.queue)
        if (!ids.insert(record.value("submission_id", "")).second) found.problems.push_back("a record is queued twice");
    return found;
}

// Each problem starts on a new line, ready to follow a message; no problems give an empty string.
inline std::string joined(const std::vector<std::string>& problems) {
    std::string text;
    for (const std::string& p : problems) text += "\n  " + p;
    return text;
}

}  // namespace skyrend_test
