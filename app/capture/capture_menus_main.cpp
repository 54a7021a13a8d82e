// capture_menus: saves a screenshot of every menu, the map and the battle's screens under
// pack://screenshots/menus.
#include "app/capture/capture_session.h"
#include "app/capture/menu_capture.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "game/systems/menu_layout.h"

int main(int argc, char** argv) {
    constexpr const char* PROGRAM = "capture_menus";
    int exit_code = 0;
    // --menu-layout phone: the screens as a phone lays them out (the rest is the engine's).
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--menu-layout") != 0) {
            rest.push_back(argv[i]);
            continue;
        }
        const auto layout = i + 1 < argc ? skyrend::MenuLayout::parse(argv[i + 1]) : std::nullopt;
        if (!layout) {
            std::fprintf(stderr, "%s: --menu-layout needs a layout: desktop or phone\n", PROGRAM);
            return 2;
        }
        skyrend::MenuLayout::set(*layout);
        ++i;
    }
    argc = static_cast<int>(rest.size());
    argv = rest.data();
    auto options = skyrend::capture::parse_tool_command_line(PROGRAM, argc, argv, exit_code);
    if (!options) return exit_code;
    skyrend::capture::CaptureSession session(std::move(*options), PROGRAM);
    if (!session.start()) return session.exit_code();
    return skyrend::capture::run_menu_capture(session);
}
