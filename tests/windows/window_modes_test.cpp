// The game's window on Windows' own video driver, as a player meets it: a resized window keeps
// its picture letterboxed and a click lands on the button under the pointer (the pointer moved
// and pressed through the system's input queue, SetCursorPos and SendInput); full screen fills
// the screen and gives the window back as it was, asked for by the game or by F11 on the
// keyboard. tests/windows/windows_test.sh runs it under Wine with an X server of its own (Xvfb,
// 1920 x 1080, and openbox); without a display it fails, as a broken set-up must.
#include <gtest/gtest.h>

#include <windows.h>

#include <SDL.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <fstream>
#include <optional>
#include <string>

#include "engine/files/save_queue.h"
#include "engine/platform/platform.h"
#include "engine/ui/button.h"
#include "engine/ui/gui.h"
#include "game/ui/main_menu.h"
#include "tests/support/game_app.h"

namespace {

using engine::Vec2;

constexpr double DT = 1.0 / 60.0;

class GameWindow {
public:
    /// `fullscreen` as --fullscreen or --windowed would ask; none: the saved option, `saved_options`.
    explicit GameWindow(std::optional<bool> fullscreen, const std::string& saved_options = "") {
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        game_ = std::make_unique<skyrend_test::GameApp>();
        if (!saved_options.empty()) std::ofstream(game_->save.path() / "options.cfg", std::ios::binary) << saved_options;
        engine::AppOptions options;
        options.fixed_dt = DT;
        options.fullscreen = fullscreen;
        started_ = game_->start(options, "MainMenu") && game_->app->window() != nullptr;
    }
    bool started() const { return started_; }
    engine::Application& app() { return *game_->app; }
    const std::filesystem::path& save_dir() const { return game_->save.path(); }
    SDL_Window* window() { return game_->app->window(); }

    /// A key pressed and let go on the system's keyboard (the game's window has the focus).
    bool press_key(WORD key) {
        INPUT presses[2] = {};
        presses[0].type = presses[1].type = INPUT_KEYBOARD;
        presses[0].ki.wVk = presses[1].ki.wVk = key;
        // With its scan code, as a keyboard sends it (SDL reads the key from that).
        presses[0].ki.wScan = presses[1].ki.wScan = static_cast<WORD>(::MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
        presses[1].ki.dwFlags = KEYEVENTF_KEYUP;
        return ::SendInput(2, presses, sizeof(INPUT)) == 2;
    }

    /// Runs frames until `done` holds (true) or five seconds have gone (false).
    bool run_until(const std::function<bool()>& done) {
        for (int i = 0; i < 1000; ++i) {
            if (done()) return true;
            app().run_frame(DT);
            SDL_Delay(5);
        }
        return done();
    }
    bool has_size(int w, int h) {
        int now_w = 0, now_h = 0;
        SDL_GetWindowSize(window(), &now_w, &now_h);
        return now_w == w && now_h == h && (SDL_GetWindowFlags(window()) & SDL_WINDOW_SHOWN) != 0;
    }

    skyrend::MainMenu* main_menu() { return app().tree().current_scene_as<skyrend::MainMenu>(); }
    /// The point of the screen that shows a logical point, from the window's place and the
    /// letterbox alone.
    POINT screen_point(Vec2 logical) {
        int w = 0, h = 0, x = 0, y = 0;
        SDL_GetWindowSize(window(), &w, &h);
        SDL_GetWindowPosition(window(), &x, &y);
        const double scale = std::min(w / 1280.0, h / 720.0);
        const Vec2 bars{(w - 1280.0 * scale) * 0.5, (h - 720.0 * scale) * 0.5};
        return {static_cast<LONG>(x + bars.x + logical.x * scale), static_cast<LONG>(y + bars.y + logical.y * scale)};
    }
    /// A click of the system's mouse on a logical point: the pointer moves there first, and the
    /// game sees it move before the button goes down.
    bool click(Vec2 logical) {
        const POINT p = screen_point(logical);
        if (!::SetCursorPos(p.x, p.y)) return false;
        for (int i = 0; i < 6; ++i) app().run_frame(DT);
        INPUT presses[2] = {};
        presses[0].type = presses[1].type = INPUT_MOUSE;
        presses[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        presses[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        return ::SendInput(2, presses, sizeof(INPUT)) == 2;
    }

private:
    std::unique_ptr<skyrend_test::GameApp> game_;
    bool started_ = false;
};

struct WindowCase {
    const char* label;
    bool fullscreen;
    int w, h;  ///< the window asked for (full screen: the X screen's)
};
void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.label; }

class WindowSizes : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowSizes, TheButtonUnderThePointerAnswersTheClick) {
    const WindowCase& c = GetParam();
    GameWindow game(c.fullscreen);
    ASSERT_TRUE(game.started()) << "no window: " << SDL_GetError();
    if (!c.fullscreen) SDL_SetWindowSize(game.window(), c.w, c.h);
    ASSERT_TRUE(game.run_until([&] { return game.has_size(c.w, c.h); })) << "the window never reached " << c.w << "x" << c.h;
    for (int i = 0; i < 20; ++i) game.app().run_frame(DT);  // the window manager settles its place
    ASSERT_NE(game.main_menu(), nullptr);

    engine::Button* options = game.main_menu()->options_button;
    ASSERT_NE(options, nullptr);
    ASSERT_EQ(options->text(), "OPTIONS");
    ASSERT_TRUE(game.click(options->global_rect().center()));
    ASSERT_TRUE(game.run_until([&] { return game.main_menu()->options_menu->is_visible_in_tree(); }))
        << "OPTIONS missed";
    // Its last button, BACK, at the other end of the screen's height.
    auto* back = dynamic_cast<engine::Button*>(game.main_menu()->options_menu->children().back().get());
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(game.click(back->global_rect().center()));
    EXPECT_TRUE(game.run_until([&] { return game.main_menu()->menu->is_visible_in_tree(); })) << "BACK missed";
}

INSTANTIATE_TEST_SUITE_P(UnderWine, WindowSizes,
                         ::testing::Values(WindowCase{"Window1000x800", false, 1000, 800},
                                           WindowCase{"Window1600x700", false, 1600, 700},
                                           WindowCase{"FullScreen1920x1080", true, 1920, 1080}),
                         [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.label); });

TEST(WindowModes, FullScreenFillsTheScreenAndGivesTheWindowBackAsItWas) {
    GameWindow game(false);
    ASSERT_TRUE(game.started()) << "no window: " << SDL_GetError();
    SDL_SetWindowSize(game.window(), 1100, 650);
    ASSERT_TRUE(game.run_until([&] { return game.has_size(1100, 650); }));
    EXPECT_EQ(engine::window_mode(), engine::WindowMode::windowed);

    engine::set_window_mode(engine::WindowMode::fullscreen);
    EXPECT_TRUE(game.run_until([&] { return game.has_size(1920, 1080); })) << "full screen is not the screen's size";
    EXPECT_NE(SDL_GetWindowFlags(game.window()) & SDL_WINDOW_FULLSCREEN, 0u);
    EXPECT_EQ(engine::window_mode(), engine::WindowMode::fullscreen);

    engine::set_window_mode(engine::WindowMode::windowed);
    EXPECT_TRUE(game.run_until([&] { return game.has_size(1100, 650); })) << "the window did not come back as it was";
    EXPECT_EQ(SDL_GetWindowFlags(game.window()) & SDL_WINDOW_FULLSCREEN, 0u);
    EXPECT_EQ(engine::window_mode(), engine::WindowMode::windowed);

}

// The player's way, from a saved windowed option: F11 there and back, on the system's keyboard.
TEST(WindowModes, F11GoesFullScreenAndBackAndKeepsIt) {
    GameWindow game(std::nullopt, "[video]\nfullscreen_enabled=false\n");
    ASSERT_TRUE(game.started()) << "no window: " << SDL_GetError();
    ASSERT_TRUE(game.run_until([&] { return (SDL_GetWindowFlags(game.window()) & SDL_WINDOW_INPUT_FOCUS) != 0; }))
        << "the window never got the keyboard's focus";
    ASSERT_EQ(engine::window_mode(), engine::WindowMode::windowed) << "the saved option is a window";
    int w = 0, h = 0;
    SDL_GetWindowSize(game.window(), &w, &h);
    ASSERT_TRUE(game.press_key(VK_F11));
    EXPECT_TRUE(game.run_until([&] { return game.has_size(1920, 1080); })) << "F11 did not go full screen";
    EXPECT_EQ(engine::window_mode(), engine::WindowMode::fullscreen);
    ASSERT_TRUE(game.press_key(VK_F11));
    EXPECT_TRUE(game.run_until([&] { return game.has_size(w, h); })) << "F11 did not give the window back";
    EXPECT_EQ(engine::window_mode(), engine::WindowMode::windowed);
    engine::wait_for_saves();
    std::ifstream saved(game.save_dir() / "options.cfg", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(saved), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find("fullscreen_enabled=false"), std::string::npos) << "kept for next time: " << text;
}

}  // namespace
