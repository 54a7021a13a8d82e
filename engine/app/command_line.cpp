/*
 * Turns the program's arguments into an AppOptions, or into a CommandLineError whose message is
 * meant for the user. One pass walks the arguments from left to right; an option that takes a
 * value consumes the next argument too, and numbers must parse in full before they are stored. The
 * first bad argument ends the parse, so no half-filled options come back. Rules that involve two
 * options wait until the pass is over. The help text is a separate string that the parser does not
 * consult, so a change to an option has to be made in both places.
 */
#include "engine/app/command_line.h"

#include <charconv>
#include <cmath>

namespace engine {

namespace {
// Succeeds only when the number fills the whole string: for "12x" from_chars stops at the x, ptr
// differs from end and the value is refused. Empty text, a leading space or plus sign, and a
// number too large for T fail as well, as does a minus sign when T is unsigned.
template <class T>
bool parse_value(const std::string& s, T& out) {
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && ptr == end;
}
}  // namespace

std::variant<AppOptions, CommandLineError> parse_command_line(const std::vector<std::string>& args) {
    AppOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Advances the loop's own index, so the value is not read again as an option. It takes
        // whatever comes next, even text starting with dashes: "--scene --headless" gives a scene
        // named "--headless".
        auto next = [&](std::string& out) -> bool {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        // Flags may repeat and the last one wins, as with --windowed followed by --fullscreen.
        // Help and version do not end the pass, so a later bad argument still gives an error.
        if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--version") o.version = true;
        else if (a == "--headless") o.headless = true;
        else if (a == "--no-draw") o.no_draw = true;
        else if (a == "--windowed") o.fullscreen = false;
        else if (a == "--fullscreen") o.fullscreen = true;
        else if (a == "--frames") {
            std::uint64_t n = 0;
            if (!next(v) || !parse_value(v, n) || n == 0)
                return CommandLineError{"--frames needs a whole number of frames from 1"};
            o.frames = n;
        } else if (a == "--fixed-dt") {
            double dt = 0;
            // from_chars also accepts "nan" and "inf". Writing the test as !(dt > 0.0) catches
            // NaN, for which every ordered comparison is false.
            if (!next(v) || !parse_value(v, dt) || !(dt > 0.0) || !std::isfinite(dt) || dt > 1.0)
                return CommandLineError{"--fixed-dt needs seconds per frame, above 0 and at most 1"};
            o.fixed_dt = dt;
        } else if (a == "--draw-threads") {
            int n = -1;
            if (!next(v) || !parse_value(v, n) || n < 0 || n > 64)
                return CommandLineError{"--draw-threads needs a whole number of threads from 0 to 64"};
            o.draw_threads = n;
        } else if (a == "--seed") {
            std::uint64_t n = 0;
            if (!next(v) || !parse_value(v, n)) return CommandLineError{"--seed needs a whole number"};
            o.seed = n;
        } else if (a == "--scene") {
            // An empty name is refused because Application::start takes an empty scene to mean the
            // default one.
            if (!next(o.scene) || o.scene.empty()) return CommandLineError{"--scene needs a scene name"};
        } else if (a == "--pack-dir") {
            if (!next(o.pack_dir) || o.pack_dir.empty()) return CommandLineError{"--pack-dir needs a folder"};
        } else if (a == "--save-dir") {
            if (!next(o.save_dir) || o.save_dir.empty()) return CommandLineError{"--save-dir needs a folder"};
        } else if (a == "--screenshot") {
            if (!next(o.screenshot) || o.screenshot.empty())
                return CommandLineError{"--screenshot needs a PNG file name"};
        } else if (a == "--input-script") {
            if (!next(o.input_script) || o.input_script.empty())
                return CommandLineError{"--input-script needs a file"};
        } else {
            return CommandLineError{"unknown option '" + a + "' (see --help)"};
        }
    }
    // Nobody would see a window that is never drawn.
    if (o.no_draw && !o.headless) return CommandLineError{"--no-draw needs --headless"};
    // Checked after the loop so that the order of the two options does not matter. An explicit 0
    // counts as given too, and needs --headless.
    if (o.draw_threads && !o.headless) return CommandLineError{"--draw-threads needs --headless"};
    return o;
}

std::string command_line_help(const std::string& program) {
    return "Korvania: Skyrend — air defence arcade game\n"
           "\n"
           "Usage: " + program + " [options]\n"
           "\n"
           "  --version             print the game's version (from game.ini) and stop\n"
           "  --headless            no window and no sound card: offscreen drawing, null audio,\n"
           "                        1/60 s frames unless --fixed-dt says otherwise\n"
           "  --no-draw             with --headless: draw no frame (only the last one when\n"
           "                        --screenshot asks for it); for tools and benchmarks\n"
           "  --draw-threads N      with --headless: helper threads for the big offscreen draws\n"
           "                        (0: none; by default from the CPUs the game may use)\n"
           "  --frames N            stop after N frames\n"
           "  --fixed-dt S          every frame lasts S seconds of game time\n"
           "  --scene NAME          start on scene NAME (MainMenu, MapMenu, Main, ...)\n"
           "  --seed N              seed every random generator with N (reproducible runs)\n"
           "  --pack-dir DIR        read the game's assets and game.ini from DIR\n"
           "  --save-dir DIR        keep progress, scores and options in DIR\n"
           "  --screenshot FILE     save the last frame as a PNG\n"
           "  --windowed            open in a window\n"
           "  --fullscreen          open full screen\n"
           "  --input-script FILE   play scripted input (lines: FRAME press|release|tap KEY,\n"
           "                        FRAME text TEXT, FRAME click|move X Y,\n"
           "                        FRAME touch|drag|lift FINGER X Y)\n"
           "  --help                show this text\n";
}

}  // namespace engine
