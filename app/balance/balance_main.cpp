// skyrend-balance: plays every location × strategy × seed headless with the autopilot, spread
// over the machine's cores, and prints, writes (CSV) and draws (PNG) the balance table.
//
//   build/skyrend-balance --runs 40 --skills novice,average,expert --out docs/balance
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "app/balance/balance_chart.h"
#include "app/balance/balance_runner.h"
#include "app/balance/balance_table.h"
#include "engine/files/file_io.h"
#include "engine/files/paths.h"
#include "engine/platform/platform.h"
#include "game/autopilot/autopilot_skills.h"
#include "game/systems/campaign_state.h"
#include "game/systems/difficulty.h"
#include "game/systems/text_lists.h"

namespace {

namespace fs = std::filesystem;

// The settings of one run, with the defaults that hold when an option is absent. parse_args
// overwrites them, and main fills the remaining gaps: an empty game_path or locations and a jobs
// of 0 are resolved there, because they depend on the machine or the campaign.
struct BalanceOptions {
    int runs = 40;
    std::vector<std::string> skills = {"novice", "average", "expert"};
    std::vector<std::string> fixed = {"idle", "sweep"};
    std::vector<int> locations;  // empty: every location of the campaign
    std::vector<int> fixed_locations = {1};  // where the fixed strategies play; empty: everywhere
    int jobs = 0;                // 0: one per CPU it may use (the affinity mask)
    std::uint64_t seed_base = 1;
    std::string out_dir = "balance";
    std::string pack_dir;
    std::string game_path;
    std::string difficulty = "normal";
    bool check = false;
    bool help = false;
};

const char* HELP =
    "skyrend-balance: plays every location x strategy x seed headless and tabulates the battles\n"
    "\n"
    "  --runs N             battles (seeds) per location and strategy (default 40)\n"
    "  --skills LIST        autopilot skills, comma-separated (default novice,average,expert)\n"
    "  --fixed LIST         fixed strategies beside them (default idle,sweep; \"none\" for none)\n"
    "  --locations LIST     locations, e.g. 1,2,5 or 3-7 (default every location)\n"
    "  --fixed-locations L  where the fixed strategies play (default 1, where they must lose;\n"
    "                       \"all\" for every location)\n"
    "  --jobs N             battles at once (default: one per CPU it may use)\n"
    "  --seed-base S        seeds S, S+1, ... (default 1)\n"
    "  --difficulty NAME    normal (default) or relaxed: the battles and the targets of that setting\n"
    "  --out DIR            where balance.txt, balance.csv, balance_runs.csv, balance.png go\n"
    "                       (default ./balance)\n"
    "  --pack-dir DIR       play with the game.ini and assets in DIR\n"
    "  --game PATH          the skyrend executable (default: beside this tool)\n"
    "  --check              exit with 1 when a pacing target is missed\n";

// Accepts the text only when the number uses up the whole of it: "12" passes, while "12x", " 12",
// "+12" and "" fail. A number too large for long long fails as well. out may have been written
// even when the result is false, as with "12x".
bool parse_int(const std::string& s, long long& out) {
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && ptr == s.data() + s.size();
}

// Appends to out rather than replacing it, so a repeated --locations adds to the earlier list.
// "1,3-5" gives 1, 3, 4, 5. On failure the items before the bad one are already in out, so the
// caller has to drop the list, as parse_args does by returning an error.
bool parse_locations(const std::string& text, std::vector<int>& out) {
    for (const std::string& item : skyrend::split_list(text, ',')) {
        // The first dash splits a range. A leading dash leaves an empty left side, which parse_int
        // refuses, so "-5" is an error and not a negative number.
        const auto dash = item.find('-');
        long long a = 0, b = 0;
        if (dash == std::string::npos) {
            if (!parse_int(item, a)) return false;
            b = a;
        } else if (!parse_int(item.substr(0, dash), a) || !parse_int(item.substr(dash + 1), b)) {
            return false;
        }
        // Refuses zero, backward ranges such as 7-3 and numbers above 1000. The upper limit keeps
        // the loop below short; whether the campaign has the location is checked in main.
        if (a < 1 || b < a || b > 1000) return false;
        for (long long l = a; l <= b; ++l) out.push_back(static_cast<int>(l));
    }
    return !out.empty();
}

// Fills o from the command line and returns the error text, or nullopt when everything parsed. An
// option with a value reads it from v and then moves i past it with the extra ++i; without that
// step the value would be taken for an option in the next round. --help does not stop the loop, so
// a bad argument after it is still reported.
std::optional<std::string> parse_args(int argc, char** argv, BalanceOptions& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        const std::string v = has_value ? argv[i + 1] : "";
        long long n = 0;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--check") {
            o.check = true;
        } else if (a == "--runs") {
            if (!has_value || !parse_int(v, n) || n < 1 || n > 100000) return "--runs needs a number from 1";
            o.runs = static_cast<int>(n), ++i;
        } else if (a == "--jobs") {
            if (!has_value || !parse_int(v, n) || n < 1 || n > 1024) return "--jobs needs a number from 1";
            o.jobs = static_cast<int>(n), ++i;
        } else if (a == "--seed-base") {
            if (!has_value || !parse_int(v, n) || n < 0) return "--seed-base needs a whole number";
            o.seed_base = static_cast<std::uint64_t>(n), ++i;
        } else if (a == "--skills" || a == "--fixed") {
            if (!has_value) return a + " needs a comma-separated list";
            std::vector<std::string> names = v == "none" ? std::vector<std::string>{} : skyrend::split_list(v, ',');
            for (std::string& name : names) {
                name = skyrend::trim(name);
                const auto* plan = skyrend::find_autopilot_plan(name);
                // A plan counts as fixed when its strategy is anything but skill. Naming a skill
                // under --fixed is an error, and so is the reverse; main relies on this split when
                // it decides by name where a strategy plays.
                const bool fixed = plan != nullptr && plan->strategy != skyrend::AutopilotStrategy::skill;
                if (plan == nullptr || fixed != (a == "--fixed"))
                    return "unknown " + std::string(a == "--fixed" ? "fixed strategy" : "skill") + " '" + name + "'";
            }
            (a == "--skills" ? o.skills : o.fixed) = names;
            ++i;
        } else if (a == "--locations") {
            if (!has_value || !parse_locations(v, o.locations)) return "--locations needs numbers such as 1,2 or 3-7";
            ++i;
        } else if (a == "--fixed-locations") {
            // The default of location 1 has to go first, since parse_locations appends. With "all"
            // the list stays empty, which plays_at reads as everywhere.
            o.fixed_locations.clear();
            if (!has_value || (v != "all" && !parse_locations(v, o.fixed_locations)))
                return "--fixed-locations needs numbers such as 1,2 or 3-7, or all";
            ++i;
        } else if (a == "--difficulty") {
            if (!has_value || !skyrend::parse_difficulty(v)) return "--difficulty needs normal or relaxed";
            o.difficulty = v;
            ++i;
        } else if (a == "--out" || a == "--pack-dir" || a == "--game") {
            if (!has_value || v.empty()) return a + " needs a path";
            (a == "--out" ? o.out_dir : a == "--pack-dir" ? o.pack_dir : o.game_path) = v;
            ++i;
        } else {
            return "unknown option '" + a + "' (see --help)";
        }
    }
    // Either list may be empty, but not both: that would leave no strategy to build jobs from. The
    // check waits for the end because the two options can come in either order.
    if (o.skills.empty() && o.fixed.empty()) return "nothing to play: no skill and no fixed strategy";
    return std::nullopt;
}

// Rounds to the nearest second and splits into minutes and seconds: 125.6 becomes 126 and prints
// as 2:06. Minutes run on past 59, so an hour is 60:00.
std::string clock_text(double seconds) {
    const long s = static_cast<long>(seconds + 0.5);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    return buf;
}

std::string quoted_command(int argc, char** argv) {
    std::string out = "build/skyrend-balance";
    for (int i = 1; i < argc; ++i) out += std::string(" ") + argv[i];
    return out;
}

}  // namespace

// Works in one pass: read the options, resolve paths, build the job list, run it, then turn the
// outcomes into tables, target checks and a chart. The exit code is 2 for a command line or game
// path it cannot use, 1 when a battle failed, the work folder or an output could not be made or
// --check found a missed target, and 0 otherwise.
int main(int argc, char** argv) {
    BalanceOptions o;
    if (auto error = parse_args(argc, argv, o)) {
        std::fprintf(stderr, "skyrend-balance: %s\n", error->c_str());
        return 2;
    }
    if (o.help) {
        std::fputs(HELP, stdout);
        return 0;
    }
    std::error_code ec;
    // On Linux this link leads to the running executable. If it cannot be read, self stays empty
    // and the default becomes plain "skyrend" in the current directory.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (o.game_path.empty()) o.game_path = (self.parent_path() / "skyrend").string();
    if (!fs::exists(o.game_path)) {
        std::fprintf(stderr, "skyrend-balance: no game at %s (see --game)\n", o.game_path.c_str());
        return 2;
    }
    // Stays empty when not given: that selects the built-in pack folder below and keeps --pack-dir
    // off the battles' command lines.
    if (!o.pack_dir.empty()) o.pack_dir = fs::absolute(o.pack_dir).string();
    engine::set_pack_dir(o.pack_dir.empty() ? fs::path(SKYREND_SOURCE_PACK_DIR) : fs::path(o.pack_dir));

    const int location_count = skyrend::CampaignState::get_location_count();
    if (o.locations.empty())
        for (int l = 1; l <= location_count; ++l) o.locations.push_back(l);
    for (int l : o.locations)
        if (l > location_count) {
            std::fprintf(stderr, "skyrend-balance: there is no location %d (the campaign has %d)\n", l, location_count);
            return 2;
        }
    // names runs parallel to o.locations; gather_cells pairs the two by index.
    std::vector<std::string> names;
    for (int l : o.locations) names.push_back(skyrend::CampaignState::get_location_name(l));
    std::vector<std::string> strategies = o.skills;
    strategies.insert(strategies.end(), o.fixed.begin(), o.fixed.end());

    // Skills play at each chosen location, fixed strategies just where fixed_locations says, or
    // everywhere when that list is empty.
    auto plays_at = [&o](const std::string& strategy, int location) {
        const bool fixed = std::find(o.fixed.begin(), o.fixed.end(), strategy) != o.fixed.end();
        return !fixed || o.fixed_locations.empty() ||
               std::find(o.fixed_locations.begin(), o.fixed_locations.end(), location) != o.fixed_locations.end();
    };
    // Seeds start again at seed_base for each location and strategy, so the strategies face the
    // same seeds. Ten locations, three skills and 40 runs give 1200 jobs; two fixed strategies at
    // location 1 add 80.
    std::vector<BattleJob> jobs;
    for (int l : o.locations)
        for (const std::string& s : strategies)
            for (int r = 0; r < o.runs && plays_at(s, l); ++r)
                jobs.push_back({.location = l, .strategy = s, .seed = o.seed_base + static_cast<std::uint64_t>(r)});

    RunnerSettings settings;
    settings.game_path = o.game_path;
    settings.pack_dir = o.pack_dir;
    if (o.difficulty != "normal") settings.difficulty = o.difficulty;  // NORMAL's battles run as before
    settings.jobs = o.jobs > 0 ? o.jobs : engine::usable_cpu_count();  // taskset's CPUs, not the machine's
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char work_template[] = "/tmp/skyrend-balance-XXXXXX";
    if (mkdtemp(work_template) == nullptr) {
        std::fprintf(stderr, "skyrend-balance: cannot make a work folder in /tmp\n");
        return 1;
    }
    settings.work_dir = work_template;

    std::fprintf(stderr, "skyrend-balance: %zu battles (%zu locations, %zu strategies, %d seeds), %d at once\n",
                 jobs.size(), o.locations.size(), strategies.size(), o.runs, settings.jobs);
    const auto started = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
    double last_shown = -1.0;
    const bool live = isatty(STDERR_FILENO) != 0;
    const auto outcomes = run_battles(jobs, settings, [&](std::size_t done, std::size_t total) {
        const double t = elapsed();
        // Redraws at most five times a second on a terminal and once in ten seconds in a log. The
        // last call passes regardless, so the final count is shown.
        if (done < total && t - last_shown < (live ? 0.2 : 10.0)) return;
        last_shown = t;
        // Assumes that the rest goes at the pace so far: 25 of 100 battles in 10 s leaves about 30
        // s.
        const double left = done > 0 ? t * static_cast<double>(total - done) / static_cast<double>(done) : 0.0;
        std::fprintf(stderr, "%sbattles %zu/%zu (%.0f%%), %s elapsed, about %s left   %s", live ? "\r" : "", done,
                     total, 100.0 * static_cast<double>(done) / static_cast<double>(total), clock_text(t).c_str(),
                     clock_text(left).c_str(), live ? "" : "\n");
    });
    if (live) std::fputc('\n', stderr);
    // run_battles removes the folders of battles that ran; this takes the work folder itself and
    // those of battles that could not start.
    fs::remove_all(settings.work_dir, ec);
    const double runtime = elapsed();

    std::size_t failures = 0;
    std::string runs_csv = "location,strategy,seed,won,final_score,hull_percent,accuracy_percent,landings,"
                           "battle_seconds,clear_out_seconds,mean_threats,empty_sky_percent,best_streak,"
                           "streak_calls,error\n";
    for (const BattleOutcome& out : outcomes) {
        char line[512];
        if (out.report) {
            const skyrend::BattleReport& r = *out.report;
            std::snprintf(line, sizeof line, "%d,%s,%llu,%d,%lld,%.1f,%.1f,%d,%.2f,%.2f,%.2f,%.1f,%d,%d,\n", r.location,
                          out.job.strategy.c_str(), static_cast<unsigned long long>(out.job.seed), r.won ? 1 : 0,
                          r.final_score, r.hull_percent, r.accuracy_percent, r.landings, r.battle_seconds,
                          r.clear_out_seconds, r.mean_threats, r.empty_sky_percent, r.best_streak, r.streak_calls);
        } else {
            ++failures;
            std::fprintf(stderr, "skyrend-balance: location %d, %s, seed %llu: %s\n", out.job.location,
                         out.job.strategy.c_str(), static_cast<unsigned long long>(out.job.seed), out.error.c_str());
            // The error goes into the CSV without quotes, so its commas and line breaks would
            // split the row.
            std::string error = out.error;
            std::replace(error.begin(), error.end(), ',', ';');
            std::replace(error.begin(), error.end(), '\n', ' ');
            std::snprintf(line, sizeof line, "%d,%s,%llu,,,,,,,,,,,,%s\n", out.job.location, out.job.strategy.c_str(),
                          static_cast<unsigned long long>(out.job.seed), error.c_str());
        }
        runs_csv += line;
    }

    const auto cells = gather_cells(outcomes, o.locations, strategies, names);
    const auto checks = check_targets(cells, o.difficulty == "relaxed");
    std::string report = format_table(cells);
    report += "\nTargets\n";
    for (const TargetCheck& c : checks) report += std::string(c.met ? "  met     " : "  MISSED  ") + c.text + "\n";
    char footer[256];
    std::snprintf(footer, sizeof footer, "\n%zu battles in %.1f s on %d processes at once\n", jobs.size(), runtime,
                  settings.jobs);
    report += footer;
    std::fputs(report.c_str(), stdout);

    fs::create_directories(o.out_dir, ec);
    const fs::path out_dir(o.out_dir);
    const std::string text_file = "Made by: " + quoted_command(argc, argv) + "\n" + report;
    bool written = engine::write_text_file((out_dir / "balance.txt").string(), text_file) &&
                   engine::write_text_file((out_dir / "balance.csv").string(), format_csv(cells)) &&
                   engine::write_text_file((out_dir / "balance_runs.csv").string(), runs_csv);
    if (!written) std::fprintf(stderr, "skyrend-balance: could not write the tables to %s\n", o.out_dir.c_str());
    char title[128];
    std::snprintf(title, sizeof title, "Korvania: Skyrend balance%s, %d seeds per cell",
                  o.difficulty == "relaxed" ? " (RELAXED)" : "", o.runs);
    // Tried even when the tables failed. An empty cells list makes it return false, so a run
    // without battles ends with exit code 1.
    if (!draw_balance_chart(cells, strategies, title, (out_dir / "balance.png").string())) {
        std::fprintf(stderr, "skyrend-balance: could not draw %s\n", (out_dir / "balance.png").string().c_str());
        written = false;
    }
    if (!written || failures > 0) {
        if (failures > 0) std::fprintf(stderr, "skyrend-balance: %zu battles failed\n", failures);
        return 1;
    }
    // Missed targets are printed in either case and change the exit code only under --check.
    const bool all_met = std::all_of(checks.begin(), checks.end(), [](const TargetCheck& c) { return c.met; });
    return o.check && !all_met ? 1 : 0;
}
