// The soak: the real game, headless, session after session on menus and battles, fed random
// input through SDL's own event queue (keys, text, mouse moves, clicks and wheels, touches,
// gamepad buttons and sticks, window events, the odd quit) for a bounded time. Built with the
// sanitizers it turns any memory error or undefined behaviour into a report and a failed run;
// a frame that takes too long is reported as a hang.
//
//   skyrend_soak [--seconds 150] [--seed N]     exit 0: no finding; anything else: a finding
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "engine/app/application.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/files/json_file.h"
#include "game/game_setup.h"
#include "game/ui/main_menu.h"
#include "tests/engine/files/temp_dir.h"
#include "tests/support/short_battle_pack.h"

namespace {

using Clock = std::chrono::steady_clock;

// A frame this slow (wall time, sanitizers included) is a hang.
constexpr int HANG_SECONDS = 30;

// pick() draws evenly over the entries, so a repeated entry is a weight: space is 3 of 24 here and
// 3 of 8 in CALM_KEYS.
constexpr SDL_Keycode KEYS[] = {
    SDLK_LEFT, SDLK_RIGHT, SDLK_UP,  SDLK_DOWN, SDLK_a,      SDLK_d,      SDLK_w,   SDLK_s,  SDLK_r,
    SDLK_SPACE, SDLK_SPACE, SDLK_SPACE, SDLK_RETURN, SDLK_ESCAPE, SDLK_BACKSPACE, SDLK_DELETE, SDLK_TAB,
    SDLK_HOME, SDLK_END,   SDLK_F1,  SDLK_F3,   SDLK_F11,    SDLK_x,      SDLK_KP_ENTER,
};
// A calm session plays: aims, fires, restarts, so that battles are won and their saves made.
constexpr SDL_Keycode CALM_KEYS[] = {SDLK_LEFT, SDLK_RIGHT, SDLK_a, SDLK_d, SDLK_SPACE, SDLK_SPACE, SDLK_SPACE, SDLK_r};
// Besides plain letters: multi-byte UTF-8, blanks only, characters with a meaning in ini files,
// bytes that are not valid UTF-8, and a text of 20 characters for length limits.
constexpr const char* TEXTS[] = {"a", "Ada", "\xc3\xb6", "\xf0\x9f\x9b\xa9", "  ", "=[;#", "\xff\xfe", "0123456789abcdefghij"};
// Repeats are weights again: three sessions in seven start in Main and two in MainMenu.
constexpr const char* SCENES[] = {"MainMenu", "MainMenu", "MapMenu", "Main", "Main", "Main", "CampaignCompleteMenu"};
constexpr Uint8 WINDOW_EVENTS[] = {
    SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_RESIZED, SDL_WINDOWEVENT_SIZE_CHANGED,
    SDL_WINDOWEVENT_MINIMIZED,  SDL_WINDOWEVENT_MAXIMIZED,    SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_ENTER,
    SDL_WINDOWEVENT_LEAVE,      SDL_WINDOWEVENT_EXPOSED,      SDL_WINDOWEVENT_SHOWN,    SDL_WINDOWEVENT_HIDDEN,
};

// Sums over all sessions, touched only by the main thread, so plain longs suffice. Logged warnings
// and errors are reported at the end but do not change the exit code.
struct Totals {
    long sessions = 0;
    long frames = 0;
    long events = 0;
    long warnings = 0;
    long errors = 0;
};

// All draws come from one generator in a fixed order, so the seed and the calm flag determine the
// whole sequence of events. Adding, removing or reordering a draw changes what an old seed
// replays.
class RandomInput {
public:
    RandomInput(std::uint64_t seed, bool calm) : rng_(seed), calm_(calm) {}

    // One frame's worth of events, pushed where SDL's own would be: the next frame polls them.
    int push_frame() {
        int pushed = 0;
        // Calm input is sparse and returns before the wild draws: a key in about one frame of 20,
        // a click in about three of 1000, and never a quit event.
        if (calm_) {
            if (chance(0.05)) pushed += push_key();
            if (chance(0.003)) pushed += push_click();
            return pushed;
        }
        // Each kind is drawn on its own, so a frame may carry several events or none. The chances
        // add up to about 0.54 events a frame, with a click counted as nearly two for its release.
        if (chance(0.25)) pushed += push_key();
        if (chance(0.02)) pushed += push_text();
        if (chance(0.10)) pushed += push_mouse_move();
        if (chance(0.04)) pushed += push_click();
        if (chance(0.01)) pushed += push_wheel();
        if (chance(0.05)) pushed += push_touch();
        if (chance(0.02)) pushed += push_gamepad();
        if (chance(0.01)) pushed += push_window_event();
        // One frame in 5000 on average, so even a wild session of 3000 frames has a better than
        // even chance of not being quit this way.
        if (chance(0.0002)) pushed += push(SDL_Event{.type = SDL_QUIT});
        return pushed;
    }

private:
    bool chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < p; }
    // Both ends are included, which is why pick() passes N - 1.
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    template <typename T, std::size_t N>
    T pick(const T (&items)[N]) {
        return items[static_cast<std::size_t>(between(0, static_cast<int>(N) - 1))];
    }
    // SDL copies the event into its queue, so passing a local is enough. It returns 1 when the
    // event was queued, 0 when a filter dropped it and a negative number on failure, and only
    // queued events are counted.
    static int push(SDL_Event e) { return SDL_PushEvent(&e) == 1 ? 1 : 0; }

    int push_key() {
        SDL_Event e{};
        // Press and release are drawn without regard to earlier events, so keys stay held over
        // many frames and releases arrive for keys that were never pressed.
        e.type = chance(0.5) ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = calm_ ? pick(CALM_KEYS) : pick(KEYS);
        // Derived from the keycode, so code reading either field sees the same key.
        e.key.keysym.scancode = SDL_GetScancodeFromKey(e.key.keysym.sym);
        e.key.state = e.type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = chance(0.1) ? 1 : 0;
        return push(e);
    }
    int push_text() {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        // Cuts the text to the event's fixed array and always terminates it.
        SDL_strlcpy(e.text.text, pick(TEXTS), sizeof e.text.text);
        return push(e);
    }
    // Positions reach past the window's edges now and then.
    int x() { return between(-40, 1320); }
    int y() { return between(-40, 760); }
    int push_mouse_move() {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x();
        e.motion.y = y();
        e.motion.xrel = between(-30, 30);
        e.motion.yrel = between(-30, 30);
        return push(e);
    }
    int push_click() {
        SDL_Event e{};
        e.button.button = chance(0.9) ? SDL_BUTTON_LEFT : SDL_BUTTON_RIGHT;
        e.button.x = x();
        e.button.y = y();
        e.button.clicks = 1;
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.state = SDL_PRESSED;
        int pushed = push(e);
        // The same event is reused for the release, so its button and position match the press.
        // The return value is therefore 2, 1 or 0, depending on what was queued.
        if (chance(0.9)) {  // now and then a press is never released
            e.type = SDL_MOUSEBUTTONUP;
            e.button.state = SDL_RELEASED;
            pushed += push(e);
        }
        return pushed;
    }
    int push_wheel() {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = between(-3, 3);
        return push(e);
    }
    int push_touch() {
        static constexpr Uint32 TYPES[] = {SDL_FINGERDOWN, SDL_FINGERMOTION, SDL_FINGERUP};
        SDL_Event e{};
        // The type is independent of the finger's state, so motion and release also come for
        // fingers that never touched down. With ids 0 to 11, more than ten fingers can be down at
        // once.
        e.type = pick(TYPES);
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = between(0, 11);
        // SDL gives touch positions as fractions of the window; this range is -0.05 to 1.05, a
        // little past each edge.
        e.tfinger.x = static_cast<float>(between(-50, 1050)) / 1000.0f;
        e.tfinger.y = static_cast<float>(between(-50, 1050)) / 1000.0f;
        e.tfinger.pressure = 1.0f;
        return push(e);
    }
    int push_gamepad() {
        SDL_Event e{};
        if (chance(0.5)) {
            e.type = chance(0.5) ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
            e.cbutton.which = between(0, 2);
            // SDL_CONTROLLER_BUTTON_MAX is one past the last button and is included, so a number
            // that names no button turns up now and then. The axis below is drawn the same way.
            e.cbutton.button = static_cast<Uint8>(between(0, SDL_CONTROLLER_BUTTON_MAX));
            e.cbutton.state = e.type == SDL_CONTROLLERBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        } else {
            e.type = SDL_CONTROLLERAXISMOTION;
            e.caxis.which = between(0, 2);
            e.caxis.axis = static_cast<Uint8>(between(0, SDL_CONTROLLER_AXIS_MAX));
            e.caxis.value = static_cast<Sint16>(between(-32768, 32767));
        }
        return push(e);
    }
    int push_window_event() {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = pick(WINDOW_EVENTS);
        // For the two size events these are the width and height, zero included. The other kinds
        // carry them as well.
        e.window.data1 = between(0, 3000);
        e.window.data2 = between(0, 2000);
        return push(e);
    }

    std::mt19937_64 rng_;
    bool calm_ = false;
};

// One run of the game from a random scene for a random number of frames (or until it quits).
void run_session(const std::string& pack, const std::string& save, std::uint64_t seed, Totals& totals,
                 std::atomic<long>& heartbeat) {
    // Scene, length and calmness are all drawn from this generator, so the session's seed fixes
    // them together.
    std::mt19937_64 rng(seed);
    engine::AppOptions options;
    options.headless = true;
    options.pack_dir = pack;
    options.save_dir = save;
    options.seed = seed;
    options.scene = SCENES[std::uniform_int_distribution<std::size_t>(0, std::size(SCENES) - 1)(rng)];
    options.frames = std::uniform_int_distribution<std::uint64_t>(300, 3000)(rng);
    const bool calm = rng() % 2 == 0;
    std::printf("soak: session %ld, seed %llu, %s, %llu frames, %s\n", totals.sessions + 1,
                static_cast<unsigned long long>(seed), options.scene.c_str(),
                static_cast<unsigned long long>(*options.frames), calm ? "calm" : "wild");
    // Flushed before the game starts, so that if the session crashes or hangs, its seed is already
    // in the output.
    std::fflush(stdout);

    // Declared before the application, so it catches what is logged while starting and is
    // destroyed after it.
    engine::LogCapture log;
    engine::Application app(options);
    if (!app.start("MainMenu", skyrend::install_game_services)) {
        std::fprintf(stderr, "soak: the game did not start (exit code %d)\n", app.exit_code());
        std::exit(3);
    }
    // The seed is altered so that the input does not repeat the very draws that chose the scene
    // and length above.
    RandomInput input(seed ^ 0x5eedULL, calm);
    // Runs at the end of each frame, so the events pushed here are handled in the next one. It
    // holds references to this function's locals and must therefore not be called once run() has
    // returned. The menu is looked up each frame because the input can change the scene at any
    // time.
    app.tree().add_frame_hook(engine::FramePhase::end, [&](double) {
        // The soak never opens a browser: the menus' address opener only notes the address.
        if (auto* menu = dynamic_cast<skyrend::MainMenu*>(app.tree().current_scene()))
            menu->open_address = [](std::string_view) { return true; };
        totals.events += input.push_frame();
        ++totals.frames;
        // The sign of life the watchdog thread reads. It moves only here, so starting and closing
        // a session count towards the hang limit too.
        heartbeat.fetch_add(1);
        for (const engine::LogLine& line : log.lines()) {
            if (line.level == engine::LogLevel::warning) ++totals.warnings;
            if (line.level == engine::LogLevel::error) {
                ++totals.errors;
                std::fprintf(stderr, "soak: error logged: %s\n", line.text.c_str());
            }
        }
        // Without this, the same lines would be counted again in every later frame.
        log.clear();
    });
    (void)app.run();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // nothing of this session reaches the next
    ++totals.sessions;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 150.0;
    std::uint64_t seed = std::random_device{}();
    // Options come in pairs of name and value: with four arguments, n takes the values 1 and 3.
    for (int n = 1; n + 1 < argc; n += 2) {
        const std::string option = argv[n];
        if (option == "--seconds") seconds = std::atof(argv[n + 1]);
        else if (option == "--seed") seed = std::strtoull(argv[n + 1], nullptr, 10);
        else {
            std::fprintf(stderr, "usage: skyrend_soak [--seconds S] [--seed N]\n");
            return 2;
        }
    }
    std::printf("soak: %.0f s from seed %llu\n", seconds, static_cast<unsigned long long>(seed));
    // One save directory serves all sessions, so later ones start from what earlier ones saved. A
    // session's seed run alone therefore starts from a different state.
    skyrend_test::TempDir pack, save;
    // Shortens battles in the pack the sessions use, so that they can be won within a session's
    // 3000 frames at most.
    if (!skyrend_test::make_short_battle_pack(SKYREND_SOURCE_PACK_DIR, pack.path(), 8.0)) {
        std::fprintf(stderr, "soak: no location_duration_seconds in the pack's game.ini\n");
        return 3;
    }
    // Done once, before the first application is created, as the sessions start scenes by name.
    skyrend::register_game_scenes();

    std::atomic<long> heartbeat{0};
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
        // The counter is never negative, so the first look always differs from -1 and starts the
        // clock.
        long last = -1;
        auto since = Clock::now();
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const long now = heartbeat.load();
            if (now != last) {
                last = now;
                since = Clock::now();
            } else if (Clock::now() - since > std::chrono::seconds(HANG_SECONDS)) {
                std::fprintf(stderr, "soak: FINDING: no frame finished in %d s (a hang)\n", HANG_SECONDS);
                std::fflush(stderr);
                // The main thread is stuck and cannot be asked to return, so the whole process is
                // ended, with a failing status. The message is flushed first, as abort() need not
                // do it.
                std::abort();
            }
        }
    });

    Totals totals;
    // Hands each session its seed. How many sessions fit in the time varies between runs, but the
    // nth one gets the same seed for the same start value.
    std::mt19937_64 sessions(seed);
    // Looked at only between sessions, so the last one runs to its end and the total time can
    // exceed the limit.
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) run_session(pack.path().string(), save.path().string(), sessions(), totals, heartbeat);
    // Must come before the join, or the watchdog's loop would not end. It notices within about 200
    // ms.
    done = true;
    watchdog.join();

    // The score queue lies in the shared save directory, and its entries are taken as the battles
    // won. A missing file or one that holds no array counts as 0.
    const auto queue = engine::read_json_file((save.path() / "pending_scores.json").string());
    const std::size_t won = queue && queue->is_array() ? queue->size() : 0;
    std::printf("soak: %ld sessions, %ld frames, %ld input events, %zu battles won, %ld warnings, %ld errors "
                "logged; no sanitizer finding\n",
                totals.sessions, totals.frames, totals.events, won, totals.warnings, totals.errors);
    std::printf("soak: 1 passed, 0 failed\n");
    return 0;
}
