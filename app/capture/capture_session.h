#pragma once
// A capture session: the game brought up as a developer tool that drives its own scenes frame by
// frame and saves what the screen shows. Both capture tools run on one.
//
//   CaptureSession session(options, "capture_menus");
//   if (!session.start()) return session.exit_code();
//   auto loaded = session.switch_to<MainMenu>("MainMenu");   // now, not at the end of a frame
//   session.settle(10);                                      // ten frames run and drawn
//   loaded.scene->_on_options_pressed();
//   session.settle(4);
//   session.save("pack://screenshots/menus/02_options_menu.png");
//
// The window (when there is one) is windowed at 1280 × 720 and the screen is the game's own
// 1280 × 720 view; frames last the run's fixed step (1/60 s unless --fixed-dt). Unless the run
// names a --save-dir, the session keeps progress, scores and options in a fresh temporary
// folder that it deletes at the end, so a capture never changes the player's own campaign.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <string_view>

#include "engine/app/application.h"
#include "engine/app/command_line.h"
#include "engine/core/scene_tree.h"

namespace skyrend::capture {

/// The codes the tools print after "Could not load …" and "Could not save …".
enum class CaptureError : int {
    none = 0,
    unknown_scene = 1,   ///< no scene is registered under the name
    wrong_scene = 2,     ///< the scene built nothing, or not the screen the tool drives
    bad_path = 3,        ///< the path names no file of the pack, or its folder cannot be made
    write_failed = 4,    ///< the PNG could not be written
};

/// The code as the tools print it.
constexpr int error_code(CaptureError error) { return static_cast<int>(error); }

/// The game's download page as the version overlays' shots show it.
inline constexpr std::string_view DOWNLOAD_PAGE_URL = "https://korvania-skyrend.example/#downloads";

/// Reads a tool's command line: the game's developer options, of which --scene, --frames,
/// --screenshot and --fullscreen have no meaning for a tool and are refused. Nothing (with the
/// reason on stderr, or the help on stdout when `exit_code` is 0) when the tool should end
/// with `exit_code` at once.
[[nodiscard]] std::optional<engine::AppOptions> parse_tool_command_line(std::string_view program, int argc,
                                                                        char** argv, int& exit_code);

/// A scene made current by `CaptureSession::switch_to`.
template <class T>
struct LoadedScene {
    T* scene = nullptr;                        ///< non-owning; null on failure; lives until the next switch
    CaptureError error = CaptureError::none;
    explicit operator bool() const { return scene != nullptr; }
};

/// The game brought up for one tool run. One per process at a time (it owns the Application).
class CaptureSession {
public:
    /// `program` names the tool in start-up messages.
    CaptureSession(engine::AppOptions options, std::string program);
    ~CaptureSession();
    CaptureSession(const CaptureSession&) = delete;
    CaptureSession& operator=(const CaptureSession&) = delete;

    /// Registers the game's scenes, brings up the renderer, audio and the game's services on an
    /// empty first scene and makes the window a 1280 × 720 window. False (reason printed) when
    /// the game cannot start.
    [[nodiscard]] bool start();
    /// The code the tool ends with when `start` failed.
    int exit_code() const;

    /// Builds the registered scene `name` and makes it current at once, discarding the old one.
    /// Null with the reason when none is registered or it is not a T.
    template <class T>
    LoadedScene<T> switch_to(const std::string& name) {
        LoadedScene<T> loaded;
        loaded.error = _switch_to(name);
        if (loaded.error != CaptureError::none) return loaded;
        loaded.scene = tree().current_scene_as<T>();
        if (!loaded.scene) loaded.error = CaptureError::wrong_scene;
        return loaded;
    }

    /// Runs and draws `frames` more frames of the fixed step.
    void settle(int frames);
    /// Writes the last drawn frame as a PNG at a game path, creating its folder with its parents.
    [[nodiscard]] CaptureError save(std::string_view path);
    /// Draws the current frame again as a full screen of width × height shows it (the 1280 × 720
    /// picture scaled and letterboxed) and writes that PNG at a game path.
    [[nodiscard]] CaptureError save_full_screen(std::string_view path, int width, int height);

    /// The running tree; valid after a successful `start`.
    engine::SceneTree& tree() { return app_->tree(); }

private:
    CaptureError _switch_to(const std::string& name);
    void _present_pending();

    class TemporarySaveDir;
    std::string program_;
    std::unique_ptr<TemporarySaveDir> temporary_save_;  // declared before app_: outlives it
    std::unique_ptr<engine::Application> app_;
    std::unique_ptr<engine::Renderer> full_screen_;  // made on the first full-screen shot
    std::pair<int, int> full_screen_size_{0, 0};
    double frame_seconds_ = 1.0 / 60.0;  // game time per frame
    bool frame_unpresented_ = false;  // the last drawn frame waits for a save before it is shown
};

/// An error line of the tools: the first "%s" of `pattern` replaced by `name` and the first "%d"
/// after it by the code ("Could not load scene %s: %d" → "Could not load scene MainMenu: 1").
std::string error_line(std::string_view pattern, std::string_view name, CaptureError error);

}  // namespace skyrend::capture
