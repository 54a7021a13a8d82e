// The Windows kill loop's check (tests/windows/windows_test.sh): after save_kill_child was killed
// mid-save, looks at the save folder as the next start finds it and says what is wrong.
//
//   save_kill_check SAVE_DIR LANDED SEEN_BEFORE
//
// LANDED is the last battle the killed run reported as on the disk, SEEN_BEFORE the number of
// battles the previous check found. Prints the number of battles found now; exits 1 with the
// problems on stderr when a file does not read, a temporary file or the journal is left, the
// queue lost or doubled a battle, or a battle already landed is gone.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/app/command_line.h"
#include "engine/files/utf8_path.h"
#include "tests/game/crash/save_findings.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args = engine::program_arguments(argc, argv);
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: save_kill_check SAVE_DIR LANDED SEEN_BEFORE\n");
        return 2;
    }
    const auto folder = engine::path_from_utf8(args[0]);
    const int landed = std::atoi(args[1].c_str());
    const int seen_before = std::atoi(args[2].c_str());
    skyrend_test::Findings found = skyrend_test::inspect(folder);

    std::vector<int> numbers;
    for (const nlohmann::json& record : found.queue) numbers.push_back(record["stats"].value("battle", 0));
    std::sort(numbers.begin(), numbers.end());
    for (std::size_t n = 0; n < numbers.size(); ++n) {
        if (numbers[n] != static_cast<int>(n) + 1) {
            found.problems.push_back("the queue lost or doubled a battle");
            break;
        }
    }
    const int battles = static_cast<int>(numbers.size());
    if (battles < seen_before) found.problems.push_back("battles already on the disk were lost");
    if (battles < landed) found.problems.push_back("a battle reported as landed was lost");
    const engine::IniValue* value = found.options ? found.options->find("test", "battle") : nullptr;
    const int saved = value ? static_cast<int>(engine::ini_to_int(*value, -1)) : 0;
    if (saved > battles || saved < landed) found.problems.push_back("options.cfg holds a battle out of step");

    std::printf("%d\n", battles);
    if (found.problems.empty()) return 0;
    std::fprintf(stderr, "save folder after the kill:%s\n", skyrend_test::joined(found.problems).c_str());
    return 1;
}
