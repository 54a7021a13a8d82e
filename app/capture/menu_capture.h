#pragma once
// The menu capture: a screenshot of each of the game's screens in a chosen state — the main
// menu and its columns and version overlays, the campaign map and its pop-up, and the battle's
// HUD, pause menu, defeat and victory — written to MENU_CAPTURE_DIR as "NN_name.png".
//
//   CaptureSession session(options, "capture_menus");
//   if (!session.start()) return session.exit_code();
//   return run_menu_capture(session);
//
// Each shot switches to its screen, settles 10 frames, applies its action through the screen's
// own operations, settles 4 frames and saves.
#include <span>
#include <string>
#include <string_view>

#include "app/capture/capture_session.h"

namespace engine {
class Node;
}

namespace skyrend::capture {

/// Where the menu shots are written (created with its parents when missing).
inline constexpr std::string_view MENU_CAPTURE_DIR = "pack://screenshots/menus";

/// The screen a shot is taken of.
enum class ShotScreen { main_menu, map_menu, battle };

/// The registered scene of a screen: "MainMenu", "MapMenu" or "Main".
std::string_view shot_scene_name(ShotScreen screen);

/// One shot of the menu capture.
struct MenuShot {
    ShotScreen screen;
    std::string_view file_name;  ///< without the folder and ".png"
    /// Puts the freshly settled screen (of the shot's kind) into the shot's state; may settle
    /// frames itself. Null: the screen as it opens.
    void (*action)(engine::Node& scene, CaptureSession& session) = nullptr;
    /// Saved as a full screen of 1920 × 1080 shows it, instead of at 1280 × 720.
    bool full_hd = false;
};

/// The fifteen shots, in the order they are taken: thirteen at 1280 × 720, then the main menu
/// and the map's pop-up with the keyboard focus showing, as a 1920 × 1080 full screen shows them.
std::span<const MenuShot> menu_shots();

/// The file a shot is written to: "%s/%s.png" of MENU_CAPTURE_DIR and the file name.
std::string menu_shot_path(const MenuShot& shot);

/// What taking one shot came to.
enum class ShotResult { saved, not_saved, scene_failed };

/// Takes one shot on a started session, logging the tool's error when it fails.
ShotResult take_menu_shot(CaptureSession& session, const MenuShot& shot);

/// Takes every shot in order. The tool's exit code: 1 at once when a screen cannot be loaded;
/// a picture that cannot be written is reported and the run goes on, ending with 1.
int run_menu_capture(CaptureSession& session);

}  // namespace skyrend::capture
