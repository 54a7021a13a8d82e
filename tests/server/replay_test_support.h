#pragma once
// Battles the real game fought with the autopilot, for the service's replay checks: the replay
// file it kept and what its battle report claims.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "server/replay_verifier.h"
#include "tests/engine/files/temp_dir.h"

namespace skyrend_test {

namespace fs = std::filesystem;
using skyrend::server::ReplayClaim;

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Recorded {
    std::string bytes;
    ReplayClaim claim;
    bool won = false;
};

/// A battle the real game played with the autopilot (`battle`: "--location N" or "--daily
/// YYYY-MM-DD"), its replay and what its report claims; `extra` goes on the game's command line.
inline Recorded record_battle(const skyrend_test::TempDir& dir, const std::string& name, const std::string& skill,
                              const std::string& battle, int seed, const std::string& extra = "") {
    const fs::path save = dir.path() / name;
    fs::create_directories(save);
    const fs::path report = dir.path() / (name + ".ini");
    const std::string command = std::string("'") + SKYREND_GAME_BIN + "' --headless --no-draw --autoplay " + skill +
                                " " + battle + " --seed " + std::to_string(seed) +
                                " --save-dir '" + save.string() + "' --battle-report '" + report.string() + "' " +
                                extra + " > /dev/null 2>&1";
    Recorded r;
    if (std::system(command.c_str()) != 0) return r;
    r.bytes = read_file(save / "replays" / "recent-0.skyreplay");
    std::istringstream text(read_file(report));
    std::string line;
    while (std::getline(text, line)) {
        if (line.rfind("final_score=", 0) == 0) r.claim.score = std::stoll(line.substr(12));
        if (line.rfind("location=", 0) == 0) r.claim.location = std::stoi(line.substr(9));
        if (line == "won=true") r.won = true;
    }
    return r;
}

/// A battle of location `location` the real game played with the autopilot.
inline Recorded record(const skyrend_test::TempDir& dir, const std::string& name, const std::string& skill, int location,
                       int seed, const std::string& extra = "") {
    return record_battle(dir, name, skill, "--location " + std::to_string(location), seed, extra);
}

/// A new game's first battle: it opens on HOW TO PLAY, which the player reads until
/// `dismissed_at` (a frame) and sends away with Space; then the autopilot fights it.
inline Recorded record_first_battle(const skyrend_test::TempDir& dir, const std::string& name, int seed,
                                    int dismissed_at) {
    const fs::path save = dir.path() / name;
    fs::create_directories(save);
    // A campaign just begun, as the main menu's NEW GAME leaves it: its rules are due.
    std::ofstream(save / "campaign.cfg") << "[seen]\nhow_to_play = false\n";
    const fs::path script = dir.path() / (name + "-hand.txt");
    std::ofstream(script) << dismissed_at << " press space\n" << dismissed_at + 8 << " release space\n";
    return record(dir, name, "expert", 1, seed, "--input-script '" + script.string() + "'");
}

/// Whether the campaign in `name`'s save folder has its rules marked read.
inline bool rules_marked_read(const skyrend_test::TempDir& dir, const std::string& name) {
    return read_file(dir.path() / name / "campaign.cfg").find("how_to_play=true") != std::string::npos;
}

}  // namespace skyrend_test
