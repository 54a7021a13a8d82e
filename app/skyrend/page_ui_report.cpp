// In a browser, the page (and its test) can ask what the game's screen shows: every control a
// finger presses and every text, measured in the game's 1280 × 720 pixels (engine/ui/ui_report.h).
// Elsewhere this file is empty.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <string>

#include "engine/app/application.h"
#include "engine/ui/ui_report.h"

/// The current screen as JSON; valid until the next call. "{}" before the game has started.
extern "C" EMSCRIPTEN_KEEPALIVE const char* skyrend_ui_report() {
    static std::string report;
    engine::Application* app = engine::Application::current();
    report = app != nullptr ? engine::ui_report_json(app->tree()) : std::string("{}");
    return report.c_str();
}
#endif
