#pragma once
// The application: brings up SDL, the window or the offscreen renderer, the audio server and
// then runs the scene tree frame after frame.
//
//   Application app(options);
//   if (!app.start("MainMenu", install_services)) return app.exit_code();  // services before the scene
//   return app.run();
//
// Each display frame: SDL events (through the event filter), then for every step due (in a window
// the game moves in fixed 1/60 s steps, however fast the display): scripted and source input →
// tree.step(dt) (HTTP requests are polled by the tree
// itself) → audio update → draw → present (and the screenshot on the last frame). With
// --no-draw only a last frame that --screenshot asks for is drawn. A window's frames keep the
// display's pace when vsync does not (FramePacer), and are not drawn while it is minimised or
// hidden; the rest of the frame goes on.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/app/command_line.h"
#include "engine/audio/audio_server.h"
#include "engine/core/scene_tree.h"
#include "engine/input/gamepad.h"
#include "engine/input/input_script.h"
#include "engine/input/sdl_input.h"
#include "engine/render/renderer.h"
#include "engine/render/sdl_handles.h"

namespace engine {

class Application {
public:
    explicit Application(AppOptions options);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    /// Brings everything up and opens `default_scene` (or --scene). False, with the reason
    /// printed, when the game cannot start (no display without --headless, a bad script).
    bool start(const std::string& default_scene,
               const std::function<void(SceneTree&)>& install_services = nullptr);
    /// Runs frames until quit, the window closes or --frames is reached; the exit code.
    int run();
    /// Runs exactly one frame of dt seconds (tests and tools).
    void run_frame(double dt);
    int exit_code() const { return exit_code_; }
    /// True once the system asked the game to stop: the window closed, or SIGTERM or SIGINT
    /// (which SDL turns into a quit request).
    bool stop_requested() const { return window_closed_; }
    /// Frames run (by run() or run_frame) and frames run() drew and presented.
    std::uint64_t frames_run() const { return frames_run_; }
    std::uint64_t frames_drawn() const { return frames_drawn_; }
    /// A further source of input, asked once a frame (with the frame's dt in seconds) after the
    /// window's and the script's events, before the frame runs; it pushes its events into the
    /// tree (an autopilot).
    void set_input_source(std::function<void(SceneTree&, double)> source) { input_source_ = std::move(source); }
    /// Sees every event from the window (keys, pointer, touch, gamepads, the window going away)
    /// before the tree does; returning true keeps it from the tree. A replay being watched takes
    /// the player's keys for its own controls this way, so only the recorded input reaches the
    /// battle.
    void set_event_filter(std::function<bool(InputEvent&)> filter) { event_filter_ = std::move(filter); }
    /// Game steps per display frame (1; 2 or 4 for a replay played fast; 0 holds the game still
    /// while the window keeps drawing and hearing events).
    void set_steps_per_frame(int steps) { steps_per_frame_ = steps < 0 ? 0 : steps; }
    int steps_per_frame() const { return steps_per_frame_; }
    /// The game's step in a window, s: the game always advances by this, whatever the display.
    static constexpr double FIXED_STEP = 1.0 / 60.0;
    /// The steps due after a display frame of `elapsed` real seconds; `clock` carries the time
    /// not yet stepped from one frame to the next. A frame within 2 ms of the step is one step; a
    /// stall counts for at most 0.1 s.
    static int due_fixed_steps(double& clock, double elapsed);

    const AppOptions& options() const { return options_; }
    SceneTree& tree() { return *tree_; }
    Renderer& renderer() { return *renderer_; }
    AudioServer& audio() { return *audio_; }
    /// The gamepads open now (plugged in before or during the run).
    GamepadInput& gamepads() { return gamepads_; }
    /// The game's window; null when headless. Owned by the application.
    SDL_Window* window() const { return window_.get(); }

    /// The window is on screen: not minimised or hidden (always true headless).
    bool window_visible() const { return _window_visible(); }

    /// The running application, or null.
    static Application* current();

private:
    bool _init_display();
    void _poll_events();
    void _step(double dt);
    void _draw();
    void _save_screenshot();
    int _display_refresh_hz() const;  ///< as SDL reports the window's display; 0 when unknown
    bool _window_visible() const;     ///< not minimised, not hidden (always, headless)

    AppOptions options_;
    int exit_code_ = 0;
    bool sdl_started_ = false;
    bool saves_switched_off_ = false;  // another running copy owns the save folder
    WindowPtr window_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<AudioServer> audio_;
    std::unique_ptr<SceneTree> tree_;
    SdlInputTranslator translator_;
    GamepadInput gamepads_;
    std::optional<InputScriptPlayer> script_;
    std::function<void(SceneTree&, double)> input_source_;
    std::function<bool(InputEvent&)> event_filter_;
    int steps_per_frame_ = 1;
    double step_clock_ = 0.0;  ///< real time not yet turned into steps, s
    std::uint64_t frames_run_ = 0;
    std::uint64_t frames_drawn_ = 0;
    bool window_closed_ = false;
    bool display_changed_ = false;  ///< the window moved to another display since the last frame
    Application* previous_ = nullptr;
};

}  // namespace engine
