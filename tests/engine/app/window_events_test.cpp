// The window's comings and goings as the game hears them: a window that loses the focus, is
// minimised or is hidden (in a browser: a tab no longer shown) reaches the scene as one
// `window_hidden` event, with every held key let go; its return says nothing.
#include "engine/app/application.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>

#include "engine/core/input.h"
#include "engine/core/scene_tree.h"

namespace {

using engine::InputEvent;
using engine::InputEventType;

/// Counts the hidden-window events that reach the scene.
class HiddenProbe : public engine::Node {
public:
    HiddenProbe() : Node("HiddenProbe") {}
    void _input(InputEvent& event) override {
        if (event.type == InputEventType::window_hidden) ++hidden;
    }
    int hidden = 0;
};

TEST(ApplicationWindowEvents, HidingTheWindowInAnyWayReachesTheGameAsOneHiddenEvent) {
    engine::SceneTree::register_scene("HiddenProbe", [] { return std::make_unique<HiddenProbe>(); });
    engine::AppOptions options;
    options.headless = true;
    options.no_draw = true;
    engine::Application app(options);
    ASSERT_TRUE(app.start("HiddenProbe"));
    auto* probe = app.tree().current_scene_as<HiddenProbe>();
    ASSERT_NE(probe, nullptr);

    struct Case {
        SDL_WindowEventID event;
        int hidden;
    };
    const Case cases[] = {
        {SDL_WINDOWEVENT_FOCUS_LOST, 1}, {SDL_WINDOWEVENT_MINIMIZED, 1}, {SDL_WINDOWEVENT_HIDDEN, 1},
        {SDL_WINDOWEVENT_SHOWN, 0},      {SDL_WINDOWEVENT_FOCUS_GAINED, 0}, {SDL_WINDOWEVENT_RESTORED, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.event));
        InputEvent space;
        space.type = InputEventType::key;
        space.key = engine::Key::space;
        space.pressed = true;
        app.tree().input().apply(space);
        probe->hidden = 0;
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = static_cast<Uint8>(c.event);
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        app.run_frame(1.0 / 60.0);
        EXPECT_EQ(probe->hidden, c.hidden);
        EXPECT_EQ(app.tree().input().is_pressed(engine::Key::space), c.hidden == 0) << "held keys let go";
    }
}

}  // namespace
