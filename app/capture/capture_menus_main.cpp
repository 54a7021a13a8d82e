// capture_menus: saves a screenshot of every menu, the map and the battle's screens under
// pack://screenshots/menus.
#include "app/capture/capture_session.h"
#include "app/capture/menu_capture.h"

int main(int argc, char** argv) {
    constexpr const char* PROGRAM = "capture_menus";
    int exit_code = 0;
    auto options = skyrend::capture::parse_tool_command_line(PROGRAM, argc, argv, exit_code);
    if (!options) return exit_code;
    skyrend::capture::CaptureSession session(std::move(*options), PROGRAM);
    if (!session.start()) return session.exit_code();
    return skyrend::capture::run_menu_capture(session);
}
