// capture_victory_preview: saves pack://screenshots/new_best_badge_preview.png, the result
// screen of a staged victory with a new best score.
#include "app/capture/capture_session.h"
#include "app/capture/victory_preview.h"

int main(int argc, char** argv) {
    constexpr const char* PROGRAM = "capture_victory_preview";
    int exit_code = 0;
    auto options = skyrend::capture::parse_tool_command_line(PROGRAM, argc, argv, exit_code);
    if (!options) return exit_code;
    skyrend::capture::CaptureSession session(std::move(*options), PROGRAM);
    if (!session.start()) return session.exit_code();
    return skyrend::capture::run_victory_preview(session);
}
