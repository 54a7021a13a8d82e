// A real window on a private Xvfb (with openbox): drawn every frame while it shows, not drawn
// at all while minimised or hidden, while the scene goes on running. Fails when no X display
// can be started: a machine without Xvfb is a broken set-up, never a pass.
#include "engine/app/application.h"
#include "engine/core/node.h"
#include "engine/core/scene_tree.h"
#include "tests/engine/files/temp_dir.h"
#include "tests/support/x_display.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define SKYREND_LEAK_CHECKS_OFF() __lsan_disable()
#else
#define SKYREND_LEAK_CHECKS_OFF() (void)0
#endif

namespace engine {
namespace {

constexpr std::uint64_t FRAMES = 40;

int g_processed = 0;  // frames the scene ran

class CountingScene : public Node {
public:
    CountingScene() : Node("CountingScene") {}
    void _process(double) override { ++g_processed; }
};

enum class Shown { visible, minimised, hidden };
struct ShownCase {
    const char* name;
    Shown shown;
};
void PrintTo(const ShownCase& c, std::ostream* out) { *out << c.name; }

class WindowDrawing : public ::testing::TestWithParam<ShownCase> {};

TEST_P(WindowDrawing, OnlyAWindowThatShowsIsDrawnAndTheSceneRunsEitherWay) {
    SKYREND_LEAK_CHECKS_OFF();  // the system's X11 and GL libraries keep buffers they never free
    std::string why;
    const auto display = skyrend_test::XDisplay::start(1280, 800, why);
    ASSERT_TRUE(display) << "no X display for the window tests: " << why;
    setenv("DISPLAY", display->name().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SceneTree::register_scene("CountingScene", [] { return std::make_unique<CountingScene>(); });

    skyrend_test::TempDir save;
    AppOptions options;
    options.fullscreen = false;
    options.fixed_dt = 1.0 / 60.0;
    options.save_dir = save.path().string();
    options.frames = FRAMES;
    Application app(options);
    ASSERT_TRUE(app.start("CountingScene"));
    ASSERT_NE(app.window(), nullptr);

    // The window manager has the window first; then it is minimised or hidden, and the frames of
    // that wait are not run() frames.
    const auto wait_for = [&](Uint32 flag) {
        for (int i = 0; i < 600 && (SDL_GetWindowFlags(app.window()) & flag) == 0; ++i) {
            app.run_frame(1.0 / 60.0);
            SDL_Delay(5);
        }
        return (SDL_GetWindowFlags(app.window()) & flag) != 0;
    };
    ASSERT_TRUE(wait_for(SDL_WINDOW_SHOWN)) << "the window never showed";
    switch (GetParam().shown) {
        case Shown::visible: break;
        case Shown::minimised:
            SDL_MinimizeWindow(app.window());
            ASSERT_TRUE(wait_for(SDL_WINDOW_MINIMIZED)) << "the window manager never minimised the window";
            break;
        case Shown::hidden:
            SDL_HideWindow(app.window());
            ASSERT_TRUE(wait_for(SDL_WINDOW_HIDDEN)) << "the window never hid";
            break;
    }
    const std::uint64_t before = app.frames_run();
    ASSERT_LT(before, FRAMES) << "the window manager took all the frames";
    g_processed = 0;

    EXPECT_EQ(app.run(), 0);
    const std::uint64_t ran = app.frames_run() - before;
    EXPECT_EQ(ran, FRAMES - before);
    EXPECT_EQ(static_cast<std::uint64_t>(g_processed), ran) << "the scene must run on, shown or not";
    EXPECT_EQ(app.frames_drawn(), GetParam().shown == Shown::visible ? ran : 0u);
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowDrawing,
                         ::testing::Values(ShownCase{"visible", Shown::visible},
                                           ShownCase{"minimised", Shown::minimised},
                                           ShownCase{"hidden", Shown::hidden}),
                         [](const ::testing::TestParamInfo<ShownCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine
