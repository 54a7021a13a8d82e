#pragma once
// The developer options every executable of the game understands.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace engine {

struct AppOptions {
    bool headless = false;                 ///< offscreen renderer, null audio, fixed frame time
    bool no_draw = false;                  ///< headless only: no frame is drawn but a --screenshot's last
    std::optional<std::uint64_t> frames;   ///< stop after this many frames
    std::optional<double> fixed_dt;        ///< seconds per frame instead of the real clock
    std::string scene;                     ///< the first scene instead of the game's own
    std::optional<std::uint64_t> seed;     ///< seeds every generator, for reproducible runs
    std::string pack_dir;                  ///< overrides pack://
    std::string save_dir;                  ///< overrides save://
    std::string screenshot;                ///< PNG of the last frame
    std::optional<bool> fullscreen;        ///< --fullscreen / --windowed; else the saved option
    std::string input_script;              ///< a file of scripted input (see input_script.h)
    std::optional<int> draw_threads;       ///< offscreen drawing helper threads; else from the CPUs
    bool help = false;
    bool version = false;                  ///< --version: print the game's version and stop

    /// Seconds per frame for this run: the fixed dt, or 1/60 when headless without one.
    std::optional<double> frame_dt() const {
        if (fixed_dt) return fixed_dt;
        if (headless) return 1.0 / 60.0;
        return std::nullopt;
    }
};

struct CommandLineError {
    std::string message;
};

/// The program's arguments (without the program name) as UTF-8 texts, as every path and text in
/// the engine is: argv itself on Linux; on Windows the wide command line, since main's argv
/// there is in the ANSI code page and loses any name outside it.
[[nodiscard]] std::vector<std::string> program_arguments(int argc, char** argv);

/// Reads argv (without the program name); the first bad option is an error.
[[nodiscard]] std::variant<AppOptions, CommandLineError> parse_command_line(
    const std::vector<std::string>& args);

/// The --help text for `program`.
std::string command_line_help(const std::string& program);

}  // namespace engine
