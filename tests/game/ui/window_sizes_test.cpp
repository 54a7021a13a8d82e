// The game in a real window at the sizes players have, clicked through the X server like a
// player's mouse: every main-menu button and the map pop-up's START must do what they say,
// whatever the window size, full screen or windowed, with bars on either axis. Each case starts
// its own Xvfb (on a display it picks) with openbox, and fails when it cannot: a machine
// without them is a broken set-up, never a pass.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define SKYREND_LEAK_CHECKS_OFF() __lsan_disable()
#define SKYREND_LEAK_CHECKS_ON() __lsan_enable()
#else
#define SKYREND_LEAK_CHECKS_OFF() (void)0
#define SKYREND_LEAK_CHECKS_ON() (void)0
#endif

#include "engine/ui/button.h"
#include "engine/ui/gui.h"
#include "game/ui/main_menu.h"
#include "game/ui/map_menu.h"
#include "tests/support/game_app.h"
#include "tests/support/x_display.h"

namespace {

using engine::Vec2;

struct WindowCase {
    const char* label;
    int screen_w, screen_h;  ///< the X screen
    int window_w, window_h;  ///< the game's window on it
    bool fullscreen;
};
void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.label; }

class WindowSizes : public ::testing::TestWithParam<WindowCase> {
protected:
    static constexpr double DT = 1.0 / 60.0;

    void SetUp() override {
        const WindowCase& c = GetParam();
        // The system's X11, GL and D-Bus libraries keep (and the sanitizer counts as leaked)
        // buffers they never free; what they allocate for these tests is not the game's.
        SKYREND_LEAK_CHECKS_OFF();
        std::string why;
        display_ = skyrend_test::XDisplay::start(c.screen_w, c.screen_h, why);
        ASSERT_TRUE(display_) << "no X display for the window tests: " << why;
        setenv("DISPLAY", display_->name().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);

        // A campaign already saved, so "MAP" is enabled and "NEW GAME" asks first.
        game_ = std::make_unique<skyrend_test::GameApp>();
        skyrend::CampaignState::new_game("TESTER");

        engine::AppOptions options;
        options.fixed_dt = DT;
        options.fullscreen = c.fullscreen;
        ASSERT_TRUE(game_->start(options, "MainMenu"));
        app_ = game_->app.get();
        ASSERT_NE(app_->window(), nullptr);
        if (!c.fullscreen) SDL_SetWindowSize(app_->window(), c.window_w, c.window_h);
        ASSERT_TRUE(run_until([&] {
            int w = 0, h = 0;
            SDL_GetWindowSize(app_->window(), &w, &h);
            return w == c.window_w && h == c.window_h &&
                   (SDL_GetWindowFlags(app_->window()) & SDL_WINDOW_SHOWN) != 0;
        })) << "the window never reached " << c.window_w << "x" << c.window_h;
        frames(10);  // the window manager settles the window's place
    }
    void TearDown() override {
        game_.reset();
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("SDL_AUDIODRIVER");
        SKYREND_LEAK_CHECKS_ON();
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) app_->run_frame(DT);
    }
    /// Runs frames until `done` holds (true) or two seconds of frames have gone (false).
    bool run_until(const std::function<bool()>& done) {
        for (int i = 0; i < 600; ++i) {
            if (done()) return true;
            app_->run_frame(DT);
            SDL_Delay(3);
        }
        return done();
    }

    /// The window pixel showing a logical point, worked out from the letterbox alone.
    Vec2 window_point(Vec2 logical) const {
        int w = 0, h = 0;
        SDL_GetWindowSize(app_->window(), &w, &h);
        const double scale = std::min(w / 1280.0, h / 720.0);
        const Vec2 bars{(w - 1280.0 * scale) * 0.5, (h - 720.0 * scale) * 0.5};
        return {bars.x + logical.x * scale, bars.y + logical.y * scale};
    }

    /// A real click of the X server's pointer on a logical point.
    void click(Vec2 logical) {
        const Vec2 p = window_point(logical);
        int wx = 0, wy = 0;
        SDL_GetWindowPosition(app_->window(), &wx, &wy);
        char command[160];
        std::snprintf(command, sizeof command, "xdotool mousemove %d %d sleep 0.05 click 1",
                      static_cast<int>(wx + p.x), static_cast<int>(wy + p.y));
        ASSERT_TRUE(display_->run(command)) << command;
    }
    void click(const engine::Control& control) { click(control.global_rect().center()); }

    /// A finger tapped on a logical point, as SDL hands it: 0..1 of the window, through SDL's
    /// own event watches.
    void tap(Vec2 logical) {
        const Vec2 p = window_point(logical);
        int w = 0, h = 0;
        SDL_GetWindowSize(app_->window(), &w, &h);
        for (const Uint32 type : {SDL_FINGERDOWN, SDL_FINGERUP}) {
            SDL_Event e{};
            e.type = type;
            e.tfinger.touchId = 1;
            e.tfinger.fingerId = 7;
            e.tfinger.x = static_cast<float>(p.x / w);
            e.tfinger.y = static_cast<float>(p.y / h);
            e.tfinger.windowID = SDL_GetWindowID(app_->window());
            SDL_PushEvent(&e);
        }
    }

    skyrend::MainMenu* main_menu() { return app_->tree().current_scene_as<skyrend::MainMenu>(); }
    engine::Button& menu_button(int index) {
        auto* button = dynamic_cast<engine::Button*>(main_menu()->menu->children()[static_cast<std::size_t>(index)].get());
        EXPECT_NE(button, nullptr);
        return *button;
    }
    static engine::Button& last_button(engine::Node& column) {
        return *dynamic_cast<engine::Button*>(column.children().back().get());
    }

    std::unique_ptr<skyrend_test::XDisplay> display_;  // declared first: outlives the game's window
    std::unique_ptr<skyrend_test::GameApp> game_;
    engine::Application* app_ = nullptr;
};

TEST_P(WindowSizes, EveryMainMenuButtonAndTheMapPopupsStartAnswerTheClick) {
    ASSERT_NE(main_menu(), nullptr);
    struct Opens {
        int button;
        const char* name;
        engine::Node* column;
    } columns[] = {
        {3, "OPTIONS", main_menu()->options_menu},
        {4, "CREDITS", main_menu()->credits_menu},
        {0, "NEW GAME", main_menu()->new_game_confirm_menu},
    };
    for (const Opens& o : columns) {
        ASSERT_EQ(menu_button(o.button).text(), o.name);
        click(menu_button(o.button));
        auto* column = dynamic_cast<engine::Control*>(o.column);
        ASSERT_TRUE(run_until([&] { return column->is_visible_in_tree(); })) << o.name << " did not open its column";
        // Its last button ("BACK" or "CANCEL") goes back to the main buttons.
        click(last_button(*o.column));
        ASSERT_TRUE(run_until([&] { return main_menu() && main_menu()->menu->is_visible_in_tree(); }))
            << "the way back from " << o.name << " missed";
    }

    ASSERT_EQ(menu_button(1).text(), "MAP");
    click(menu_button(1));
    ASSERT_TRUE(run_until([&] { return app_->tree().current_scene_name() == "MapMenu"; })) << "MAP missed";
    frames(2);
    auto* map = app_->tree().current_scene_as<skyrend::MapMenu>();
    ASSERT_NE(map, nullptr);
    click(*map->marker_buttons.at(1));
    ASSERT_TRUE(run_until([&] { return map->location_popup->is_visible_in_tree(); })) << "marker 1 missed";
    frames(2);
    click(*map->popup_start_button);
    EXPECT_TRUE(run_until([&] { return app_->tree().current_scene_name() == "Main"; })) << "START missed";

    app_->tree().change_scene("MainMenu");
    frames(3);
    ASSERT_NE(main_menu(), nullptr);
    ASSERT_EQ(menu_button(2).text(), "DAILY");
    click(menu_button(2));
    EXPECT_TRUE(run_until([&] { return app_->tree().current_scene_name() == "DailyBattle"; })) << "DAILY missed";

    app_->tree().change_scene("MainMenu");
    frames(3);
    ASSERT_NE(main_menu(), nullptr);
    ASSERT_EQ(menu_button(6).text(), "EXIT");
    click(menu_button(6));
    EXPECT_TRUE(run_until([&] { return app_->tree().quit_requested(); })) << "EXIT missed";
}

/// Remembers where the fingers it hears came down.
class TouchRecorder : public engine::Node {
public:
    TouchRecorder() : engine::Node("TouchRecorder") {}
    void _input(engine::InputEvent& e) override {
        if (e.type == engine::InputEventType::touch && e.pressed) at.push_back(e.position);
    }
    std::vector<Vec2> at;
};

TEST_P(WindowSizes, AFingerLandsWhereItTouches) {
    ASSERT_NE(main_menu(), nullptr);
    auto& recorder = app_->tree().root().add_child(std::make_unique<TouchRecorder>());
    // Corners show a letterbox counted twice (or not at all) at once.
    const Vec2 points[] = {{40, 30}, {1240, 690}, {640, 360}};
    for (const Vec2 p : points) tap(p);
    ASSERT_TRUE(run_until([&] { return recorder.at.size() == 3; }));
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(recorder.at[i].x, points[i].x, 2.0) << i;
        EXPECT_NEAR(recorder.at[i].y, points[i].y, 2.0) << i;
    }
    // And a tap on a button presses it.
    tap(menu_button(2).global_rect().center());
    EXPECT_TRUE(run_until([&] { return main_menu()->options_menu->is_visible_in_tree(); }));
}

TEST_P(WindowSizes, ThePointerHoversTheButtonUnderIt) {
    ASSERT_NE(main_menu(), nullptr);
    const Vec2 p = window_point(menu_button(2).global_rect().center());
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(app_->window(), &wx, &wy);
    ASSERT_TRUE(display_->run("xdotool mousemove " + std::to_string(static_cast<int>(wx + p.x)) + " " +
                              std::to_string(static_cast<int>(wy + p.y))));
    EXPECT_TRUE(run_until([&] { return engine::Gui::of(&app_->tree())->hovered() == &menu_button(2); }))
        << "pointing at OPTIONS must light OPTIONS up";
}

INSTANTIATE_TEST_SUITE_P(
    RealWindows, WindowSizes,
    ::testing::Values(WindowCase{"FullScreen1920x1080", 1920, 1080, 1920, 1080, true},
                      WindowCase{"FullScreen2560x1440", 2560, 1440, 2560, 1440, true},
                      WindowCase{"Window1600x900", 1920, 1080, 1600, 900, false},
                      WindowCase{"Window1000x800", 1920, 1080, 1000, 800, false}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.label); });

}  // namespace
