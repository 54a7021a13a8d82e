/*
 * Keeps the best score of each recent day and the current streak in one ini file, held in memory.
 * The first access through file() loads it, and all reads and changes go to that copy; record
 * queues it for saving when something changed.
 */
#include "game/daily/daily_store.h"

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/files/damaged_files.h"
#include "engine/files/ini.h"
#include "engine/files/save_queue.h"

namespace skyrend {

namespace {
constexpr const char* BEST = "best";
constexpr const char* STREAK = "streak";

struct DailyData {
    bool loaded = false;
    engine::IniFile file;
};

DailyData& data() {
    static DailyData d;
    return d;
}

engine::IniFile& file() {
    DailyData& d = data();
    if (!d.loaded) {
        // Set before the load, so a missing or damaged file is tried once and an empty record is
        // used from then on.
        d.loaded = true;
        engine::IniLoadResult loaded = engine::load_ini_file(DailyStore::SAVE_PATH);
        if (loaded) {
            d.file = std::move(*loaded.file);
        } else if (loaded.status != engine::IniLoadStatus::missing) {
            engine::log_warning(std::string("Could not load the daily challenge record from ") + DailyStore::SAVE_PATH +
                                ".");
            engine::note_damaged_file(DailyStore::SAVE_PATH);  // kept aside before the next save replaces it
        }
    }
    return d.file;
}

std::optional<DailyDate> streak_last_day() {
    const engine::IniValue* v = file().find(STREAK, "last_day");
    return v ? parse_daily_date(engine::ini_to_text(*v)) : std::nullopt;
}

int streak_length() {
    const engine::IniValue* v = file().find(STREAK, "length");
    return v ? static_cast<int>(std::max<std::int64_t>(0, engine::ini_to_int(*v, 0))) : 0;
}

/// Drops the bests of days more than KEPT_DAYS before `day`.
void forget_old_days(DailyDate day) {
    engine::IniFile& f = file();
    const engine::IniSection* best = f.section(BEST);
    if (!best) return;
    // Collected first, because erasing would change the entries while they are being walked.
    std::vector<std::string> old;
    for (const auto& [key, value] : best->entries()) {
        const auto d = parse_daily_date(key);
        // If KEPT_DAYS were 30, day 400 would keep days 371 to 400 and drop 370 and older. Keys
        // that are no date go too.
        if (!d || d->day <= day.day - DailyStore::KEPT_DAYS) old.push_back(key);
    }
    for (const auto& key : old) f.erase(BEST, key);
}
}  // namespace

std::optional<std::int64_t> DailyStore::best_for(DailyDate day) {
    const engine::IniValue* v = file().find(BEST, day.text());
    if (!v) return std::nullopt;
    return engine::ini_to_int(*v, 0);
}

int DailyStore::streak(DailyDate today) {
    const auto last = streak_last_day();
    // With day 100 as the last one played, the streak still shows on days 100 and 101, since today
    // may yet be played; on day 102 it is 0.
    if (!last || last->day < today.day - 1 || last->day > today.day) return 0;
    return streak_length();
}

bool DailyStore::record(DailyDate day, std::int64_t score) {
    engine::IniFile& f = file();
    bool changed = false;
    const auto last = streak_last_day();
    // Only a later day moves the streak, so further battles on the same day leave it alone. After
    // day 100 with length 4, day 101 gives 5 and day 103 starts again at 1.
    if (!last || day > *last) {
        const int length = last && last->next() == day ? streak_length() + 1 : 1;
        f.set(STREAK, "last_day", engine::IniValue(day.text()));
        f.set(STREAK, "length", engine::IniValue(static_cast<std::int64_t>(length)));
        changed = true;
    }
    const auto best = best_for(day);
    // An equal score is no new best, so the caller does not send it again.
    const bool new_best = !best || score > *best;
    if (new_best) {
        f.set(BEST, day.text(), engine::IniValue(score));
        changed = true;
    }
    if (changed) {
        // Runs before the save is queued, so the old days are already gone from what is handed
        // over.
        forget_old_days(day);
        (void)engine::queue_ini_save(SAVE_PATH, f,
                                     std::string("Could not save the daily challenge record to ") + SAVE_PATH + ".");
    }
    return new_best;
}

// Also clears `loaded`, so the next access reads the file again.
void DailyStore::reset() { data() = {}; }

}  // namespace skyrend
