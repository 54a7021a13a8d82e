#include "engine/app/application.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <variant>

#include <SDL.h>

#include "engine/app/frame_pacer.h"
#include "engine/app/window_mode_backend.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/files/file_io.h"
#include "engine/files/paths.h"
#include "engine/files/save_queue.h"
#include "engine/files/save_storage.h"
#include "engine/files/utf8_path.h"
#include "engine/platform/frame_loop.h"
#include "engine/platform/platform.h"
#include "engine/render/draw_tree.h"
#include "engine/render/software_blit.h"
#include "engine/ui/gui.h"

namespace engine {

namespace {
Application* g_current = nullptr;
constexpr double MAX_FRAME_DT = 0.1;  // a long stall (a dragged window) must not jump the game
constexpr double STEP_SNAP = 0.002;   // s: a frame time this close to the step is the step

std::unique_ptr<WindowModeBackend> g_window_mode;
}  // namespace

Application* Application::current() { return g_current; }

Application::Application(AppOptions options) : options_(std::move(options)), previous_(g_current) {
    g_current = this;
}

Application::~Application() {
    tree_.reset();  // scenes first: their sounds and requests refer to the servers
    wait_for_saves();  // what the scenes saved on their way out too
    if (saves_switched_off_) {
        forget_failed_saves();  // never written: they were this copy's alone
        set_saves_enabled(true);
    } else if (sdl_started_) {
        unlock_save_folder();
    }
    audio_.reset();
    set_rumble_fallback(nullptr);
    if (g_window_mode) {
        unregister_window_mode_backend(g_window_mode.get());
        g_window_mode.reset();
    }
    renderer_.reset();
    window_.reset();
    if (sdl_started_) {
        // SDL's ALSA back end keeps a thread that naps 100 ms at a time between looks for new
        // sound cards, and quitting SDL's audio waits out that nap and one more look (up to a
        // tenth of a second at every quit). No device is open any more by now, so the rest of
        // SDL is shut down and that thread is left to end with the process.
        const Uint32 running = SDL_WasInit(SDL_INIT_EVERYTHING);
        if (running & SDL_INIT_AUDIO) SDL_QuitSubSystem(running & ~SDL_INIT_AUDIO);
        else SDL_Quit();
    }
    g_current = previous_;
}

bool Application::_init_display() {
    if (options_.headless) {
        if (options_.draw_threads) soft::set_draw_helpers(*options_.draw_threads);
        renderer_ = Renderer::create_offscreen();
        if (!renderer_) {
            std::fprintf(stderr, "skyrend: cannot create the offscreen renderer\n");
            return false;
        }
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "skyrend: no display available (%s); run with --headless to play without one\n",
                     SDL_GetError());
        return false;
    }
    // SDL falls back to its offscreen or dummy driver when there is no display; a player would
    // see nothing, so that counts as no display unless asked for by name (SDL_VIDEODRIVER).
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
        std::fprintf(stderr, "skyrend: no display available; run with --headless to play without one\n");
        return false;
    }
    WindowSettings ws;
    ws.fullscreen = options_.fullscreen.value_or(false);
    window_ = create_window(ws);
    if (!window_) {
        std::fprintf(stderr, "skyrend: cannot open a window (%s)\n", SDL_GetError());
        return false;
    }
    renderer_ = Renderer::create_for_window(window_.get());
    if (!renderer_) {
        std::fprintf(stderr, "skyrend: cannot create a renderer (%s)\n", SDL_GetError());
        return false;
    }
    g_window_mode = make_window_mode_backend(window_.get());
    // With --windowed or --fullscreen the window takes that mode once, after the services are
    // in (see start); the saved option would otherwise switch it first, and on X11 each switch
    // waits for the window manager.
    if (!options_.fullscreen) register_window_mode_backend(g_window_mode.get());
    return true;
}

bool Application::start(const std::string& default_scene,
                        const std::function<void(SceneTree&)>& install_services) {
    if (options_.seed) Rng::set_global_seed(*options_.seed);
    if (!options_.pack_dir.empty()) set_pack_dir(path_from_utf8(options_.pack_dir));
    if (!options_.save_dir.empty()) set_save_dir(path_from_utf8(options_.save_dir));

    if (!options_.input_script.empty()) {
        auto text = read_text_file(options_.input_script);
        if (!text) {
            std::fprintf(stderr, "skyrend: cannot read input script %s\n", options_.input_script.c_str());
            exit_code_ = 2;
            return false;
        }
        auto parsed = parse_input_script(*text);
        if (auto* err = std::get_if<InputScriptError>(&parsed)) {
            std::fprintf(stderr, "skyrend: %s:%d: %s\n", options_.input_script.c_str(), err->line,
                         err->message.c_str());
            exit_code_ = 2;
            return false;
        }
        script_.emplace(std::move(std::get<std::vector<ScriptedEvent>>(parsed)));
    }

    // Headless runs need no SDL subsystem at all: the renderer draws in software on a surface.
    if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        std::fprintf(stderr, "skyrend: cannot start SDL (%s)\n", SDL_GetError());
        exit_code_ = 1;
        return false;
    }
    sdl_started_ = true;
    // One running copy owns the save folder. A second one runs, but saves nothing: writing over
    // the first one's files would lose its progress, and refusing to start would stop a game
    // that can still be played. It says why, in the log and (with a window) in a message.
    const std::filesystem::path saves = save_dir();
    if (lock_save_folder(saves) == SaveFolderLock::held_elsewhere) {
        saves_switched_off_ = true;
        set_saves_enabled(false);
        log_warning("The game is already running with the save folder " + saves.string() +
                    "; this copy runs without saving.");
        if (!options_.headless)
            (void)SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, "Already running",
                                           "The game is already running. This copy will not save your progress.",
                                           nullptr);
    } else {
        // Before anything reads a save: finish a group of saves a kill cut short, drop orphan
        // temporaries. (Never in a folder another copy is writing.)
        prepare_save_folder(saves);
    }
    if (!_init_display()) {
        exit_code_ = 1;
        return false;
    }
    if (!options_.headless) {
        // Gamepads: SDL's own mappings plus the player's save://gamecontrollerdb.txt.
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC) == 0) {
            const auto mappings = resolve_path("save://gamecontrollerdb.txt");
            gamepads_.start(mappings ? mappings->string() : std::string());
        }
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            log_warning(std::string("No audio device; playing silently: ") + SDL_GetError());
    }
    AudioServerSettings audio_settings;
    audio_settings.use_device = !options_.headless && SDL_WasInit(SDL_INIT_AUDIO) != 0;
    audio_settings.wait_for_gesture = sound_waits_for_user_gesture();
    audio_ = std::make_unique<AudioServer>(audio_settings);
    tree_ = std::make_unique<SceneTree>();
    // Without a handheld's vibration, the game's vibration requests rumble the gamepads.
    set_rumble_fallback([this](int ms, double strength) { gamepads_.rumble(strength, ms); });
    // Typed text only while a text field has the focus (the on-screen keyboard follows it).
    SDL_StopTextInput();
    Gui::install(*tree_).set_text_input_hook([](bool on) {
        if (on) SDL_StartTextInput();
        else SDL_StopTextInput();
        show_screen_keyboard(on);
    });
    if (install_services) install_services(*tree_);
    // --windowed / --fullscreen win over the saved option for this run.
    if (options_.fullscreen && g_window_mode) {
        register_window_mode_backend(g_window_mode.get());
        set_window_mode(*options_.fullscreen ? WindowMode::fullscreen : WindowMode::windowed);
    }

    const std::string first = options_.scene.empty() ? default_scene : options_.scene;
    if (!SceneTree::has_scene(first)) {
        std::fprintf(stderr, "skyrend: unknown scene '%s'\n", first.c_str());
        exit_code_ = 2;
        return false;
    }
    tree_->set_current_scene(SceneTree::instantiate(first), first);
    return true;
}

void Application::_poll_events() {
    // The page's own controls (the full-screen button, F11) count as the gesture sound waits for.
    if (take_page_gesture()) audio_->user_gesture();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) {
            window_closed_ = true;
            continue;
        }
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) display_changed_ = true;
        if (e.type == SDL_WINDOWEVENT &&
            (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED ||
             e.window.event == SDL_WINDOWEVENT_HIDDEN)) {
            // Keys held when the window went away would stay held; the game hears of it (a
            // battle in play pauses). A browser tab that is no longer shown (another tab, a
            // phone switching apps) comes as a hidden window. A replay being watched takes it
            // for its controls, and the battle's recorded keys stay as they were.
            InputEvent hidden;
            hidden.type = InputEventType::window_hidden;
            if (event_filter_ && event_filter_(hidden)) continue;
            tree_->input().release_all();
            tree_->push_input(hidden);
            continue;
        }
        if (e.type == SDL_KEYDOWN || e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_FINGERDOWN ||
            e.type == SDL_CONTROLLERBUTTONDOWN) audio_->user_gesture();
        auto deliver = [this](InputEvent& ev) {
            if (event_filter_ && event_filter_(ev)) return;
            tree_->push_input(ev);
        };
        if (gamepads_.handle(e, tree_->input(), [&deliver](InputEvent ev) { deliver(ev); })) continue;
        if (auto ev = translator_.translate(e)) deliver(*ev);
    }
}

void Application::_step(double dt) {
    if (script_)
        for (auto& ev : script_->take(frames_run_ + 1)) tree_->push_input(ev);
    if (input_source_) input_source_(*tree_, dt);
    tree_->step(dt);
    deliver_save_results();
    audio_->update(dt);
    ++frames_run_;
}

void Application::run_frame(double dt) {
    _poll_events();
    _step(dt);
}

int Application::due_fixed_steps(double& clock, double elapsed) {
    // The game moves in fixed steps of FIXED_STEP whatever the display's rate, so a battle runs
    // the same on every screen and replays exactly; a frame time within a hair of the step
    // (a 60 Hz display's vsync jitter) counts as one step, so it never stutters 0, 2, 0, 2.
    if (std::abs(elapsed - FIXED_STEP) < STEP_SNAP) elapsed = FIXED_STEP;
    clock += std::clamp(elapsed, 0.0, MAX_FRAME_DT);
    int steps = 0;
    while (clock >= FIXED_STEP - 1e-9) {
        clock -= FIXED_STEP;
        ++steps;
    }
    if (clock < 0.0) clock = 0.0;
    return steps;
}

void Application::_draw() {
    renderer_->clear(Color::black());
    draw_tree(*tree_, *renderer_);
}

void Application::_save_screenshot() {
    if (options_.screenshot.empty()) return;
    if (!renderer_->save_screenshot(options_.screenshot))
        log_error("Could not save screenshot: " + options_.screenshot);
}

int Application::_display_refresh_hz() const {
    SDL_DisplayMode mode{};
    const int display = window_ ? SDL_GetWindowDisplayIndex(window_.get()) : -1;
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
    return mode.refresh_rate;
}

bool Application::_window_visible() const {
    return !window_ || (SDL_GetWindowFlags(window_.get()) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
}

int Application::run() {
    const auto fixed = options_.frame_dt();
    std::uint64_t last = SDL_GetPerformanceCounter();
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    // A window's frames keep the display's pace and are not drawn while it is minimised or hidden.
    // Headless runs go as fast as they can; the browser calls each frame at the display's pace and
    // stops calling in a hidden tab.
    std::optional<FramePacer> pacer;
#if !defined(__EMSCRIPTEN__)
    if (window_) pacer.emplace(renderer_->has_vsync(), _display_refresh_hz());
#endif
    run_frame_loop([this, fixed, last, freq, pacer]() mutable {
        if (tree_->quit_requested() || window_closed_) return false;
        const std::uint64_t started = SDL_GetPerformanceCounter();
        const double elapsed = static_cast<double>(started - last) / freq;
        last = started;
        const double dt = fixed ? *fixed : FIXED_STEP;
        // A replay at 2x or 4x runs more steps per display frame, and none while it is paused.
        const int steps = (fixed ? 1 : due_fixed_steps(step_clock_, elapsed)) * steps_per_frame_;
        _poll_events();
        bool last_frame = false;
        for (int i = 0; i < steps && !last_frame; ++i) {
            if (tree_->quit_requested() || window_closed_) break;
            _step(dt);
            last_frame = options_.frames && frames_run_ >= *options_.frames;
        }
        // The last frame of a run (--frames, or the game quitting) is the screenshot.
        const bool final_frame = last_frame || tree_->quit_requested() || window_closed_;
        if (pacer) {
            if (display_changed_) pacer->set_refresh_hz(_display_refresh_hz());
            display_changed_ = false;
            pacer->set_window_visible(_window_visible());
        }
        const bool shown = !pacer || pacer->should_draw();
        if (options_.no_draw) {
            if (final_frame && !options_.screenshot.empty()) {
                _draw();
                _save_screenshot();
            }
        } else if (shown || (final_frame && !options_.screenshot.empty())) {
            _draw();
            if (final_frame) _save_screenshot();
            renderer_->present();
            ++frames_drawn_;
        }
        if (pacer && !last_frame) {
            const double took = static_cast<double>(SDL_GetPerformanceCounter() - started) / freq;
            if (const double wait = pacer->wait_after_frame(took); wait > 0.0)
                std::this_thread::sleep_for(std::chrono::duration<double>(wait));
        }
        return !last_frame;
    });
    wait_for_saves();  // quitting: everything saved is on the disk
    return exit_code_;
}

}  // namespace engine
