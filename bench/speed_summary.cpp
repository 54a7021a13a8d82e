// The game's speed figures in one run, each as a ratio measured against something in the same
// run, printed as one table with its goals (what `make bench` ends with).
//
//   speed_summary [--game PATH] [--bare PATH] [--quick] [--only SECTION]
//
// --only logic|allocations|draw|offscreen|scaling|startup measures one section alone (for a profiler).
//
// Contents:
//   [SECTION] counting allocator     operator new counted on the game thread while asked
//   [SECTION] logic                  180 s of a battle, no drawing: the real-time factor
//   [SECTION] allocations            heap allocations per frame, quiet frames apart
//   [SECTION] the draw               a busy frame and a low-health one against one opaque blit
//   [SECTION] offscreen helpers      a headless battle's CPU and wall time on 2, 4 and all CPUs, with
//                                    the drawing helpers and without; big draws shared and alone
//   [SECTION] scaling                logic cost with 10 … 2,000 aircraft and shells in flight
//   [SECTION] start-up               the game's first frame against a bare SDL program's; the first
//                                    network use on the main thread, libcurl loaded ahead or not
//   [SECTION] the table
#include <SDL.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/battle_harness.h"
#include "engine/net/http_client.h"
#include "engine/render/software_blit.h"
#include "engine/ui/label.h"
#include "game/enemies/aircraft.h"
#include "game/projectiles/bullet.h"

// [SECTION] counting allocator -----------------------------------------------------------------

namespace {
thread_local bool t_counting = false;
thread_local long t_allocations = 0;

void* counted_alloc(std::size_t size) {
    if (t_counting) ++t_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* counted_aligned_alloc(std::size_t size, std::align_val_t align) {
    if (t_counting) ++t_allocations;
    const auto a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (std::max<std::size_t>(size, 1) + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return counted_alloc(size); }
void* operator new[](std::size_t size) { return counted_alloc(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return counted_alloc(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(std::size_t size, std::align_val_t align) { return counted_aligned_alloc(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return counted_aligned_alloc(size, align); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

using Clock = std::chrono::steady_clock;
using skyrend_bench::Battle;
using skyrend_bench::FRAME_DT;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

struct Settings {
    std::string game = SKYREND_GAME_PATH;
    std::string bare = SKYREND_BARE_SDL_PATH;
    bool quick = false;  ///< shorter runs, for a look while working
    std::string only;    ///< one section's name, or empty for all
    bool wants(std::string_view section) const { return only.empty() || only == section; }
};

struct Row {
    std::string figure;
    std::string measured;
    std::string goal;
    std::optional<bool> met;  ///< none: not measured here (said why in `measured`)
};

std::string format(const char* pattern, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// [SECTION] logic ------------------------------------------------------------------------------

/// Seconds of logic per frame over `seconds` of play at a location's pace (after the warm-up).
double logic_seconds_per_frame(int location, double seconds) {
    Battle battle({.location = location});
    const int frames = static_cast<int>(seconds / FRAME_DT);
    const auto start = Clock::now();
    for (int i = 0; i < frames; ++i) battle.frame();
    return seconds_since(start) / frames;
}

void measure_logic(const Settings& settings, std::vector<Row>& rows) {
    // Busy and calm alternated, three rounds each, medians.
    const double seconds = settings.quick ? 30.0 : 180.0;
    std::vector<double> busy, calm;
    for (int round = 0; round < 3; ++round) {
        busy.push_back(logic_seconds_per_frame(10, seconds));
        calm.push_back(logic_seconds_per_frame(1, seconds));
    }
    const double busy_factor = FRAME_DT / median(busy), calm_factor = FRAME_DT / median(calm);
    rows.push_back({"logic only, real-time factor, busy (location 10)",
                    format("%.0fx (%.1f us/frame)", busy_factor, median(busy) * 1e6), ">= 360x (<= 46 us/frame)",
                    busy_factor >= 360.0});
    rows.push_back({"logic only, real-time factor, location 1", format("%.0fx (%.1f us/frame)", calm_factor, median(calm) * 1e6),
                    "(for reference)", std::nullopt});
}

// [SECTION] allocations ------------------------------------------------------------------------

/// What can be seen changing between two frames: the nodes in the tree and every label's text.
std::size_t tree_signature(const engine::Node& node) {
    std::size_t h = std::hash<const void*>{}(&node);
    if (const auto* label = dynamic_cast<const engine::Label*>(&node))
        h ^= std::hash<std::string_view>{}(label->text()) * 31;
    for (const auto& child : node.children()) h = h * 1099511628211ULL ^ tree_signature(*child);
    return h;
}

void measure_allocations(std::vector<Row>& rows) {
    // Frames 600 to 1200 of a busy battle, counted on this thread during logic and audio.
    Battle battle({.location = 10, .warm_up_seconds = 600 * FRAME_DT});
    std::vector<long> all, quiet;
    std::size_t before = tree_signature(battle.tree().root());
    for (int i = 0; i < 600; ++i) {
        t_allocations = 0;
        t_counting = true;
        battle.frame();
        t_counting = false;
        const long made = t_allocations;
        const std::size_t after = tree_signature(battle.tree().root());
        all.push_back(made);
        if (after == before) quiet.push_back(made);  // nothing spawned, freed or re-worded
        before = after;
    }
    double mean = 0.0;
    for (const long n : all) mean += static_cast<double>(n);
    mean /= static_cast<double>(all.size());
    const long fewest = *std::min_element(all.begin(), all.end());
    const long quiet_most = quiet.empty() ? -1 : *std::max_element(quiet.begin(), quiet.end());
    const auto free_frames = std::count(all.begin(), all.end(), 0L);
    rows.push_back({"heap allocations per frame, busy battle (frames 600-1200)",
                    format("mean %.2f, min %ld, %ld of 600 frames free of them", mean, fewest, static_cast<long>(free_frames)),
                    "mean <= 5", mean <= 5.0});
    rows.push_back({"heap allocations in a frame where nothing spawns and no text changes",
                    quiet.empty() ? std::string("no such frame in the run")
                                  : format("at most %ld (%zu such frames)", quiet_most, quiet.size()),
                    "0", quiet.empty() ? std::optional<bool>() : std::optional<bool>(quiet_most == 0)});
}

// [SECTION] the draw ---------------------------------------------------------------------------

double time_call(const std::function<void()>& call) {
    const auto start = Clock::now();
    call();
    return seconds_since(start);
}

void measure_draw(const Settings& settings, std::vector<Row>& rows) {
    // The hull is set by hand here, one frame full and the next a tenth.
    Battle battle({.location = 10, .invulnerable = false});
    engine::Renderer& renderer = battle.renderer();
    SDL_Renderer* sdl = renderer.sdl();
    // One opaque full-screen picture, copied without blending: the floor of any frame.
    SDL_Texture* opaque = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                            engine::LOGICAL_WIDTH, engine::LOGICAL_HEIGHT);
    std::vector<Uint32> pixels(static_cast<std::size_t>(engine::LOGICAL_WIDTH) * engine::LOGICAL_HEIGHT, 0xFF336699u);
    SDL_UpdateTexture(opaque, nullptr, pixels.data(), engine::LOGICAL_WIDTH * 4);
    SDL_SetTextureBlendMode(opaque, SDL_BLENDMODE_NONE);
    const auto blit = [&] {
        SDL_RenderCopy(sdl, opaque, nullptr, nullptr);
        SDL_RenderFlush(sdl);
    };
    // Normal and low-health frames alternate (a tenth of the hull left pulses the vignette).
    std::vector<double> normal, low, blits;
    const int pairs = settings.quick ? 60 : 240;
    for (int i = 0; i < pairs; ++i) {
        for (const bool low_health : {false, true}) {
            if (skyrend::Turret* turret = battle.turret()) turret->health = turret->max_health * (low_health ? 0.1 : 1.0);
            battle.frame();
            (low_health ? low : normal).push_back(time_call([&] { battle.draw(); }));
            blits.push_back(time_call(blit));
        }
    }
    SDL_DestroyTexture(opaque);
    const double blit_ms = median(blits) * 1e3, normal_ms = median(normal) * 1e3, low_ms = median(low) * 1e3;
    rows.push_back({"draw of a busy frame, software 1280x720, vs one opaque full-screen blit",
                    format("%.2fx (%.2f ms vs %.2f ms)", normal_ms / blit_ms, normal_ms, blit_ms), "<= 2.5x",
                    normal_ms / blit_ms <= 2.5});
    rows.push_back({"draw at low health vs a normal frame", format("%.2fx (%.2f ms)", low_ms / normal_ms, low_ms),
                    "<= 1.3x", low_ms / normal_ms <= 1.3});
}

// [SECTION] offscreen helpers ------------------------------------------------------------------

struct Usage {
    double wall = 0.0;
    double cpu = 0.0;  ///< user and system, every thread
};

/// Runs a program on the given CPUs only (as `taskset` would) and measures it; none on failure.
std::optional<Usage> run_pinned(const std::vector<std::string>& args, const cpu_set_t& cpus) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (sched_setaffinity(0, sizeof cpus, &cpus) != 0) _exit(126);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return std::nullopt;
    const double wall = seconds_since(start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return Usage{wall, seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

/// A headless autopilot battle (the balance tool's and the service's kind of run) on 2, 4 and
/// every CPU, with the offscreen drawing helpers the game picks and with none.
void measure_headless_battle(const Settings& settings, std::vector<Row>& rows) {
    cpu_set_t mine;
    if (sched_getaffinity(0, sizeof mine, &mine) != 0) {
        rows.push_back({"headless battle: CPU / wall", "no affinity mask to read", "<= 1.3x", std::nullopt});
        return;
    }
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &mine)) cpus.push_back(cpu);
    const std::string save_dir =
        (std::filesystem::temp_directory_path() / ("skyrend-battle-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(save_dir);
    const std::vector<std::string> game = {settings.game, "--headless", "--autoplay", "expert", "--seed", "7",
                                           "--location", "1", "--save-dir", save_dir, "--pack-dir",
                                           SKYREND_SOURCE_PACK_DIR};
    std::vector<std::string> alone = game;
    alone.insert(alone.end(), {"--draw-threads", "0"});
    const int runs = settings.quick ? 3 : 7;
    std::vector<std::size_t> counts = {2, 4, cpus.size()};
    std::erase_if(counts, [&](std::size_t n) { return n > cpus.size(); });
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    for (const std::size_t count : counts) {
        cpu_set_t some;
        CPU_ZERO(&some);
        for (std::size_t i = 0; i < count; ++i) CPU_SET(cpus[i], &some);
        std::vector<double> wall, cpu, wall_alone;
        bool failed = false;
        for (int i = 0; i < runs + 1 && !failed; ++i) {  // the first pair warms the file cache and is dropped
            // Taken in turns, so that what the rest of the machine does falls on both alike.
            const auto with = run_pinned(game, some), without = run_pinned(alone, some);
            failed = !with || !without;
            if (failed || i == 0) continue;
            wall.push_back(with->wall);
            cpu.push_back(with->cpu);
            wall_alone.push_back(without->wall);
        }
        const std::string cores = format("%zu CPUs", count);
        if (failed) {
            rows.push_back({"headless battle, " + cores + ": CPU / wall", "the battle did not run", "<= 1.3x", false});
            continue;
        }
        const double cpu_ratio = median(cpu) / median(wall), wall_ratio = median(wall) / median(wall_alone);
        rows.push_back({"headless battle, " + cores + ": CPU time / wall time",
                        format("%.2fx (%.2f s vs %.2f s)", cpu_ratio, median(cpu), median(wall)), "<= 1.3x",
                        cpu_ratio <= 1.3});
        // Within a twentieth: the medians of runs taken in turns still move that much on a shared machine.
        rows.push_back({"headless battle, " + cores + ": wall, helpers vs none",
                        format("%.2fx (%.2f s vs %.2f s)", wall_ratio, median(wall), median(wall_alone)),
                        "<= 1.05x", wall_ratio <= 1.05});
    }
    std::filesystem::remove_all(save_dir);
}

/// `layers` full 1280x720 pictures blended over each other, drawn on this thread alone or shared
/// out among the helpers: where sharing starts to pay.
void measure_shared_draws(const Settings& settings, std::vector<Row>& rows) {
    namespace soft = engine::soft;
    constexpr int W = engine::LOGICAL_WIDTH, H = engine::LOGICAL_HEIGHT;
    std::vector<std::uint32_t> picture(static_cast<std::size_t>(W) * H), target(picture.size(), 0xFF000000u);
    std::mt19937 random(7);
    for (auto& p : picture) p = (0x60u + random() % 0x80u) << 24 | (random() & 0xFFFFFFu);  // part see-through
    const soft::Source source{picture.data(), W, W, H};
    const soft::Target into{target.data(), W, W, H};
    struct Job {
        const soft::Target* into;
        const soft::Source* source;
        int layers;
    };
    const auto draw_rows = [](void* context, int first, int end) {
        const Job& job = *static_cast<const Job*>(context);
        for (int layer = 0; layer < job.layers; ++layer)
            soft::draw_rect(*job.into, {0, first, W, end - first}, *job.source, {0, 0, W, H}, {layer, 0, W, H}, false,
                            false, soft::Blend::blend, soft::Tint{});
    };
    const int helpers = soft::draw_helpers();
    const int reps = settings.quick ? 15 : 61;
    for (const int layers : {1, 2, 4, 8}) {
        Job job{&into, &source, layers};
        std::vector<double> alone, shared;
        // A battle frame's logic (about a tenth of a millisecond) between draws, as in play: the
        // helpers have gone to sleep by the next draw.
        const auto logic = [] {
            const auto until = Clock::now() + std::chrono::microseconds(100);
            while (Clock::now() < until) {
            }
        };
        for (int i = 0; i < reps; ++i) {
            logic();
            alone.push_back(time_call([&] { draw_rows(&job, 0, H); }));
            logic();
            shared.push_back(time_call([&] { soft::parallel_rows(H, draw_rows, &job); }));
        }
        const double ratio = median(shared) / median(alone);
        // From four screens on, the game shares its draws out: there it must pay; below, it need not.
        const bool shared_in_game = layers >= 4;
        rows.push_back({format("offscreen draw of %d screen%s, shared (%d helpers) vs alone", layers,
                               layers == 1 ? "" : "s", helpers),
                        format("%.2fx (%.2f ms vs %.2f ms)", ratio, median(shared) * 1e3, median(alone) * 1e3),
                        shared_in_game ? "<= 0.8x (shared)" : "- (drawn alone)",
                        shared_in_game && helpers > 0 ? std::optional<bool>(ratio <= 0.8) : std::nullopt});
    }
}

// [SECTION] scaling ----------------------------------------------------------------------------

/// Logic seconds per frame with `count` aircraft and `count` shells in flight: aircraft in the
/// sky across the whole width, shells in the turret's column below them, as a long burst leaves
/// them. The battle's own spawning goes on too.
double logic_with_crowd(int count, int frames) {
    Battle battle({.location = 10, .warm_up_seconds = 2.0});
    engine::Node* scene = battle.tree().current_scene();
    engine::Node* aircraft_container = scene ? scene->get_node("AircraftContainer") : nullptr;
    if (!scene || !aircraft_container) return 0.0;
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const char* types[] = {"aircraft_helicopter", "aircraft_bomber", "aircraft_drone"};
    for (int i = 0; i < count; ++i) {
        auto node = engine::SceneTree::instantiate(skyrend::Aircraft::SCENE_NAME);
        auto& aircraft = aircraft_container->add_child(
            std::unique_ptr<skyrend::Aircraft>(static_cast<skyrend::Aircraft*>(node.release())));
        // Hovering, so none leaves; far from dropping anything in the measured frames.
        aircraft.setup({unit(rng) * 1280.0, 40.0 + unit(rng) * 200.0}, {}, 100.0, 1e6, nullptr, nullptr,
                       types[i % 3], 618.0, {}, {}, {});
        auto shell_node = engine::SceneTree::instantiate("scenes/projectiles/Bullet");
        auto& shell = scene->add_child(std::unique_ptr<skyrend::Bullet>(static_cast<skyrend::Bullet*>(shell_node.release())));
        shell.setup({620.0 + unit(rng) * 40.0, 300.0 + unit(rng) * 360.0}, {0.0, -1.0});
        shell.speed = 0.0;      // held in place for the measurement
        shell.lifetime = 1e6;
    }
    for (int i = 0; i < 5; ++i) battle.frame();
    // Five runs of `frames` frames; the median run, against the machine's other load.
    std::vector<double> runs;
    for (int run = 0; run < 5; ++run) {
        const auto start = Clock::now();
        for (int i = 0; i < frames; ++i) battle.frame();
        runs.push_back(seconds_since(start) / frames);
    }
    return median(runs);
}

void measure_scaling(const Settings& settings, std::vector<Row>& rows) {
    // The small crowds cost a few hundredths of a millisecond a frame, so their difference is
    // measured over more frames (up to 600 a run, which keeps five runs inside the harness's
    // one-minute battle); the large ones over 30.
    const int base = settings.quick ? 10 : 30;
    const int counts[] = {10, 100, 1000, 2000};
    std::vector<double> per_frame;
    for (const int n : counts) per_frame.push_back(logic_with_crowd(n, std::clamp(base * 1000 / n, base, 600)));
    std::string series;
    for (std::size_t i = 0; i < per_frame.size(); ++i)
        series += format("%s%d: %.2f ms", i ? ", " : "", counts[i], per_frame[i] * 1e3);
    // Linear: the cost of each added aircraft and shell stays the same from 100 to 2,000.
    const double early = (per_frame[1] - per_frame[0]) / (counts[1] - counts[0]);
    const double late = (per_frame[3] - per_frame[2]) / (counts[3] - counts[2]);
    const double growth = early > 0.0 ? late / early : 0.0;
    rows.push_back({"logic vs aircraft and shells in flight", series, "(series)", std::nullopt});
    rows.push_back({"  cost of one more (1000-2000) vs (10-100)", format("%.2fx", growth), "<= 1.5x (linear)",
                    growth <= 1.5});
}

// [SECTION] start-up ---------------------------------------------------------------------------

/// Wall seconds for a program to start, show its first frame and exit; negative on failure.
double run_seconds(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1.0;
    const double seconds = seconds_since(start);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1.0;
}

void measure_startup(const Settings& settings, bool windowed, std::vector<Row>& rows) {
    const std::string save_dir = (std::filesystem::temp_directory_path() / ("skyrend-startup-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(save_dir);
    std::vector<std::string> game = {settings.game, "--frames", "1", "--save-dir", save_dir,
                                     "--pack-dir", SKYREND_SOURCE_PACK_DIR};
    std::vector<std::string> bare = {settings.bare};
    if (windowed) {
        game.push_back("--windowed");
        bare.push_back("--windowed");
    } else {
        game.push_back("--headless");
    }
    const char* name = windowed ? "start-up to first frame, windowed, vs bare SDL" : "start-up to first frame, headless, vs bare SDL";
    const char* goal = windowed ? "<= 1.5x" : "<= 3x";
    const double limit = windowed ? 1.5 : 3.0;
    std::vector<double> game_runs, bare_runs;
    // 21 pairs: on a busy machine the medians of 9 still moved the ratio by a tenth between runs.
    const int runs = settings.quick ? 3 : 21;
    for (int i = 0; i < runs + 1; ++i) {  // the first pair warms the file cache and is dropped
        const double g = run_seconds(game), b = run_seconds(bare);
        if (g < 0.0 || b < 0.0) {
            rows.push_back({name, g < 0.0 ? "the game did not start" : "the bare program did not start", goal, false});
            std::filesystem::remove_all(save_dir);
            return;
        }
        if (i == 0) continue;
        game_runs.push_back(g);
        bare_runs.push_back(b);
    }
    std::filesystem::remove_all(save_dir);
    const double ratio = median(game_runs) / median(bare_runs);
    rows.push_back({name, format("%.2fx (%.0f ms vs %.0f ms)", ratio, median(game_runs) * 1e3, median(bare_runs) * 1e3),
                    goal, ratio <= limit});
}

/// In a process of its own (libcurl loads once per process): the milliseconds the main thread
/// spends making its first HTTP client, with the library loaded on a thread of its own at
/// start-up ("ahead") or on the spot ("cold"). Printed on stdout.
int network_child(std::string_view mode) {
    if (mode == "ahead") {
        engine::preload_http_library();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the first screen is built meanwhile
    } else if (mode != "cold") {
        return 2;
    }
    const auto start = Clock::now();
    const engine::HttpClient client;
    std::printf("%.4f\n", seconds_since(start) * 1e3);
    return 0;
}

/// One child's figure, or a negative number when it failed.
double network_child_ms(const char* mode) {
    const std::string command = "/proc/" + std::to_string(getpid()) + "/exe --network-child " + mode;
    FILE* child = popen(command.c_str(), "r");
    if (!child) return -1.0;
    double ms = -1.0;
    if (std::fscanf(child, "%lf", &ms) != 1) ms = -1.0;
    return pclose(child) == 0 ? ms : -1.0;
}

void measure_first_network_use(const Settings& settings, std::vector<Row>& rows) {
    std::vector<double> ahead, cold;
    const int runs = settings.quick ? 5 : 15;
    for (int i = 0; i < runs; ++i) {
        const double a = network_child_ms("ahead"), c = network_child_ms("cold");
        if (a < 0.0 || c < 0.0) {
            rows.push_back({"first HTTP client on the main thread, libcurl loaded at start-up", "could not measure",
                            "<= 0.5 ms", false});
            return;
        }
        ahead.push_back(a);
        cold.push_back(c);
    }
    rows.push_back({"first HTTP client on the main thread, libcurl loaded at start-up",
                    format("%.3f ms (loaded on the spot: %.2f ms)", median(ahead), median(cold)), "<= 0.5 ms",
                    median(ahead) <= 0.5});
}

// [SECTION] the table --------------------------------------------------------------------------

void print_table(const std::vector<Row>& rows) {
    std::size_t w0 = 6, w1 = 8, w2 = 4;
    for (const Row& r : rows) {
        w0 = std::max(w0, r.figure.size());
        w1 = std::max(w1, r.measured.size());
        w2 = std::max(w2, r.goal.size());
    }
    const auto line = [&](const std::string& a, const std::string& b, const std::string& c, const std::string& d) {
        std::printf("| %-*s | %-*s | %-*s | %-4s |\n", static_cast<int>(w0), a.c_str(), static_cast<int>(w1), b.c_str(),
                    static_cast<int>(w2), c.c_str(), d.c_str());
    };
    std::printf("\nKorvania: Skyrend, speed against the goals (one run)\n\n");
    line("figure", "measured", "goal", "met");
    std::printf("|%s|%s|%s|------|\n", std::string(w0 + 2, '-').c_str(), std::string(w1 + 2, '-').c_str(),
                std::string(w2 + 2, '-').c_str());
    for (const Row& r : rows) line(r.figure, r.measured, r.goal, r.met ? (*r.met ? "yes" : "NO") : "-");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--quick") settings.quick = true;
        else if (arg == "--game" && i + 1 < argc) settings.game = argv[++i];
        else if (arg == "--bare" && i + 1 < argc) settings.bare = argv[++i];
        else if (arg == "--only" && i + 1 < argc) settings.only = argv[++i];
        else if (arg == "--network-child" && i + 1 < argc) return network_child(argv[i + 1]);
        else {
            std::fprintf(stderr, "usage: speed_summary [--game PATH] [--bare PATH] [--quick] [--only SECTION]\n");
            return 2;
        }
    }
    const std::string_view sections[] = {"logic", "allocations", "draw", "offscreen", "scaling", "startup"};
    if (!settings.only.empty() && std::find(std::begin(sections), std::end(sections), settings.only) == std::end(sections)) {
        std::fprintf(stderr, "speed_summary: no section called '%s'\n", settings.only.c_str());
        return 2;
    }
    std::vector<Row> rows;
    if (settings.wants("logic")) {
        std::fprintf(stderr, "speed_summary: logic...\n");
        measure_logic(settings, rows);
    }
    if (settings.wants("allocations")) {
        std::fprintf(stderr, "speed_summary: allocations...\n");
        measure_allocations(rows);
    }
    if (settings.wants("draw")) {
        std::fprintf(stderr, "speed_summary: the draw...\n");
        measure_draw(settings, rows);
    }
    if (settings.wants("offscreen")) {
        std::fprintf(stderr, "speed_summary: offscreen helpers...\n");
        measure_headless_battle(settings, rows);
        measure_shared_draws(settings, rows);
    }
    if (settings.wants("scaling")) {
        std::fprintf(stderr, "speed_summary: scaling...\n");
        measure_scaling(settings, rows);
    }
    if (settings.wants("startup")) {
        std::fprintf(stderr, "speed_summary: start-up...\n");
        measure_startup(settings, false, rows);
        measure_first_network_use(settings, rows);
        const char* display = std::getenv("DISPLAY");
        if (display && *display) {
            measure_startup(settings, true, rows);
        } else {
            std::fprintf(stderr, "speed_summary: no display (DISPLAY is not set): the windowed start-up is skipped\n");
            rows.push_back({"start-up to first frame, windowed, vs bare SDL", "skipped: no display", "<= 1.5x", std::nullopt});
        }
    }
    print_table(rows);
    return 0;
}
