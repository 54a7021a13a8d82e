/*
 * Turns a tool's arguments into engine options, runs the game in fixed steps under the tool's
 * control and writes its picture to PNG files. The constructor settles the options and the save
 * folder, and start must succeed before scenes are switched, frames run or shots saved. settle
 * leaves its last drawn frame unpresented, and save reads that frame back before showing it. The
 * flag frame_unpresented_ carries this state between the two.
 */
#include "app/capture/capture_session.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include <SDL.h>

#include "engine/core/log.h"
#include "engine/files/paths.h"
#include "engine/files/save_queue.h"
#include "engine/math/color.h"
#include "engine/net/http_request.h"
#include "engine/platform/platform.h"
#include "engine/render/draw_tree.h"
#include "engine/render/renderer.h"
#include "game/game_setup.h"

namespace skyrend::capture {

namespace {
// The empty scene a session starts on; every shot then switches to the screen it shows.
constexpr const char* START_SCENE = "CaptureStart";
constexpr double DEFAULT_FRAME_SECONDS = 1.0 / 60.0;
}  // namespace

// [SECTION] command line

std::optional<engine::AppOptions> parse_tool_command_line(std::string_view program, int argc, char** argv,
                                                          int& exit_code) {
    // A string_view need not end in a null character, which the %s in the messages below relies
    // on.
    const std::string name(program);
    std::vector<std::string> args(argv + 1, argv + argc);
    auto parsed = engine::parse_command_line(args);
    if (auto* err = std::get_if<engine::CommandLineError>(&parsed)) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), err->message.c_str());
        exit_code = 2;
        return std::nullopt;
    }
    auto& options = std::get<engine::AppOptions>(parsed);
    if (options.help) {
        std::printf("%s: saves screenshots of the game's screens under pack://screenshots.\n"
                    "Takes the game's developer options except --scene, --frames, --screenshot and\n"
                    "--fullscreen. Without --save-dir it plays in a fresh temporary save folder.\n\n",
                    name.c_str());
        std::fputs(engine::command_line_help(name).c_str(), stdout);
        exit_code = 0;
        return std::nullopt;
    }
    // The first match in this order is the one reported. A fullscreen option explicitly set to
    // false passes, since the session runs windowed anyway.
    const char* refused = nullptr;
    if (!options.scene.empty()) refused = "--scene";
    else if (options.frames) refused = "--frames";
    else if (!options.screenshot.empty()) refused = "--screenshot";
    else if (options.fullscreen.value_or(false)) refused = "--fullscreen";
    if (refused) {
        std::fprintf(stderr, "%s: %s has no meaning for this tool\n", name.c_str(), refused);
        exit_code = 2;
        return std::nullopt;
    }
    // `options` is a reference into the variant, so without the move the return value would be
    // built by copying.
    return std::move(options);
}

// The search for "%d" starts behind the inserted name, so a "%d" inside the name stays as it is.
// With "Could not load scene %s: %d" and the name "Main", "%s" is found at 21 and the search goes
// on from 25. A pattern lacking either mark is left unchanged there.
std::string error_line(std::string_view pattern, std::string_view name, CaptureError error) {
    std::string line(pattern);
    const auto s = line.find("%s");
    std::size_t from = 0;
    if (s != std::string::npos) {
        line.replace(s, 2, name);
        from = s + name.size();
    }
    const auto d = line.find("%d", from);
    if (d != std::string::npos) line.replace(d, 2, std::to_string(error_code(error)));
    return line;
}

// [SECTION] temporary save folder

// A fresh folder under the system's temporary folder, deleted with everything in it at the end.
class CaptureSession::TemporarySaveDir {
public:
    static std::unique_ptr<TemporarySaveDir> create() {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec) return nullptr;
        std::string pattern = (base / "skyrend-capture-XXXXXX").string();
        // mkdtemp creates the folder and writes its real name over the six X's, so the pattern has
        // to be a writable string and is the final path afterwards.
        if (!mkdtemp(pattern.data())) return nullptr;
        // The constructor is private, which std::make_unique could not reach.
        return std::unique_ptr<TemporarySaveDir>(new TemporarySaveDir(pattern));
    }
    ~TemporarySaveDir() {
        engine::wait_for_saves();  // saves on their way land before the folder goes, not after
        std::error_code ec;
        // The error code overload keeps a failed removal from throwing out of the destructor; the
        // result is ignored.
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would delete the same folder a second time, possibly while the other object still
    // uses it.
    TemporarySaveDir(const TemporarySaveDir&) = delete;
    TemporarySaveDir& operator=(const TemporarySaveDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    explicit TemporarySaveDir(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

// [SECTION] session

CaptureSession::CaptureSession(engine::AppOptions options, std::string program) : program_(std::move(program)) {
    // A shot shows the screen the tool stages, never a live service's answer, and sends nothing,
    // whatever the pack's `[leaderboard]` says.
    engine::set_network_allowed(false);
    options.fullscreen = false;
    frame_seconds_ = options.frame_dt().value_or(DEFAULT_FRAME_SECONDS);
    if (options.save_dir.empty()) {
        // On failure save_dir stays empty, which start checks for and refuses to run with.
        temporary_save_ = TemporarySaveDir::create();
        if (temporary_save_) options.save_dir = temporary_save_->path().string();
    }
    app_ = std::make_unique<engine::Application>(std::move(options));
}

CaptureSession::~CaptureSession() {
    // The application goes first, while the temporary folder still exists and the network is still
    // off. The folder is removed later, when the members are destroyed.
    app_.reset();
    engine::set_network_allowed(true);
}

bool CaptureSession::start() {
    if (app_->options().save_dir.empty()) {
        std::fprintf(stderr, "%s: cannot create a temporary save folder; name one with --save-dir\n",
                     program_.c_str());
        return false;
    }
    register_game_scenes();
    engine::SceneTree::register_scene(START_SCENE, [] { return std::make_unique<engine::Node>(START_SCENE); });
    if (!app_->start(START_SCENE, [](engine::SceneTree& tree) { install_game_services(tree); })) return false;
    // The options service puts the window in the player's saved mode; shots are taken in a
    // 1280 × 720 window, so the picture is the game's view pixel for pixel.
    engine::set_window_mode(engine::WindowMode::windowed);
    // SDL returns null for a renderer that draws to no window, and then there is nothing to
    // resize.
    if (SDL_Window* window = SDL_RenderGetWindow(app_->renderer().sdl()))
        SDL_SetWindowSize(window, engine::LOGICAL_WIDTH, engine::LOGICAL_HEIGHT);
    return true;
}

// A failed start must not end the tool with success, so an application code of 0 becomes 1.
int CaptureSession::exit_code() const {
    const int code = app_->exit_code();
    return code != 0 ? code : 1;
}

// The new scene is built before the old one is replaced, so on either error the current scene
// stays in place.
CaptureError CaptureSession::_switch_to(const std::string& name) {
    if (!engine::SceneTree::has_scene(name)) return CaptureError::unknown_scene;
    std::unique_ptr<engine::Node> scene = engine::SceneTree::instantiate(name);
    if (!scene) return CaptureError::wrong_scene;
    tree().set_current_scene(std::move(scene), name);
    return CaptureError::none;
}

void CaptureSession::_present_pending() {
    if (!frame_unpresented_) return;
    app_->renderer().present();
    frame_unpresented_ = false;
}

// Each pass shows the previous frame before running and drawing the next. Starting with nothing
// pending, settle(3) presents two frames and holds back the third, because SDL does not keep the
// drawn picture readable after a present. Zero frames change nothing.
void CaptureSession::settle(int frames) {
    engine::Renderer& renderer = app_->renderer();
    for (int i = 0; i < frames; ++i) {
        _present_pending();
        app_->run_frame(frame_seconds_);
        renderer.clear(engine::Color::black());
        engine::draw_tree(tree(), renderer);
        frame_unpresented_ = true;
    }
}

// Redraws the tree into a separate offscreen renderer without running a frame, so game time stands
// still and the frame pending for the window is untouched.
CaptureError CaptureSession::save_full_screen(std::string_view path, int width, int height) {
    const auto file = engine::resolve_path(path);
    if (!file) return CaptureError::bad_path;
    std::error_code ec;
    if (file->has_parent_path()) std::filesystem::create_directories(file->parent_path(), ec);
    if (ec) return CaptureError::bad_path;
    // The renderer is kept for further shots of the same size. If creating it failed, the null
    // pointer makes the next call try again even though the size matches.
    if (!full_screen_ || full_screen_size_ != std::pair{width, height}) {
        full_screen_ = engine::Renderer::create_offscreen_scaled(width, height);
        full_screen_size_ = {width, height};
    }
    if (!full_screen_) return CaptureError::write_failed;
    full_screen_->clear(engine::Color::black());
    engine::draw_tree(tree(), *full_screen_);
    return full_screen_->save_screenshot(path) ? CaptureError::none : CaptureError::write_failed;
}

CaptureError CaptureSession::save(std::string_view path) {
    const auto file = engine::resolve_path(path);
    if (!file) return CaptureError::bad_path;
    std::error_code ec;
    if (file->has_parent_path()) std::filesystem::create_directories(file->parent_path(), ec);
    if (ec) return CaptureError::bad_path;
    // Nothing drawn yet: the frame on screen is the empty start.
    if (!frame_unpresented_) {
        // A second save without a settle in between also comes here, since the first one presented
        // its frame. The tree is drawn again with no game time passing.
        app_->renderer().clear(engine::Color::black());
        engine::draw_tree(tree(), app_->renderer());
        frame_unpresented_ = true;
    }
    // The pixels are read before the present, and the frame is then shown even if writing the file
    // failed.
    const bool saved = app_->renderer().save_screenshot(path);
    _present_pending();
    return saved ? CaptureError::none : CaptureError::write_failed;
}

}  // namespace skyrend::capture
