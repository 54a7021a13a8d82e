/*
 * Turns a line-based script into input events sorted by frame, then hands them out as frames
 * advance. The parser cuts each line at '#', splits it into words and appends one event, or two
 * for a tap and three for a click. It stops at the first bad line and returns that line's number,
 * counted from 1, with a message. The player keeps a cursor into the sorted list, so its one
 * forward pass depends on the sort that ends the parse.
 */
#include "engine/input/input_script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

#include "engine/input/sdl_input.h"

namespace engine {

namespace {

// Bounds that keep every scripted number meaningful: a frame a run can reach (and one more for
// a tap's release), a finger index that fits the event, a position near the 1280 × 720 view.
constexpr std::uint64_t MAX_FRAME = 1'000'000'000'000ULL;
constexpr double MAX_FINGER = 99.0;
constexpr double MAX_COORDINATE = 100000.0;

// from_chars accepts a valid prefix, so the ptr == end test is what rejects text such as "12px".
bool parse_number(const std::string& s, double& out) {
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && ptr == end;
}
bool parse_coordinate(const std::string& s, double& out) {
    // from_chars also reads "inf" and "nan" as doubles, so finiteness is tested as well as the
    // range.
    return parse_number(s, out) && std::isfinite(out) && std::abs(out) <= MAX_COORDINATE;
}
bool parse_finger(const std::string& s, int& out) {
    double value = 0.0;
    // The range test is negated so that NaN fails it too, and it runs before the cast to int.
    // "2.0" passes as finger 2, while "1.5" fails the floor test.
    if (!parse_number(s, value) || !(value >= 0.0 && value <= MAX_FINGER) || value != std::floor(value)) return false;
    out = static_cast<int>(value);
    return true;
}
bool parse_frame(const std::string& s, std::uint64_t& out) {
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && ptr == end && out > 0 && out <= MAX_FRAME;
}
}  // namespace

std::variant<std::vector<ScriptedEvent>, InputScriptError> parse_input_script(std::string_view text) {
    std::vector<ScriptedEvent> out;
    std::istringstream in{std::string(text)};
    std::string line;
    int line_no = 0;
    while (std::getline(in, line)) {
        ++line_no;
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string frame_text, action;
        if (!(words >> frame_text)) continue;  // blank or comment
        auto fail = [&](std::string msg) { return InputScriptError{line_no, std::move(msg)}; };
        std::uint64_t frame = 0;
        if (!parse_frame(frame_text, frame)) return fail("expected a frame number from 1 to " + std::to_string(MAX_FRAME) + ", got '" + frame_text + "'");
        if (!(words >> action)) return fail("missing action");

        ScriptedEvent ev{frame, {}};
        if (action == "press" || action == "release" || action == "tap") {
            std::string name;
            if (!(words >> name)) return fail("missing key");
            auto key = key_from_name(name);
            if (!key) return fail("unknown key '" + name + "'");
            ev.event.type = InputEventType::key;
            ev.event.key = *key;
            // A tap starts as a press here; its release is added below.
            ev.event.pressed = action != "release";
            out.push_back(ev);
            if (action == "tap") {
                ScriptedEvent up = ev;
                // "75 tap escape" gives a press at 75 and a release at 76. The release may be
                // appended ahead of a later line's event for frame 75, which the final sort puts
                // right.
                up.frame = frame + 1;
                up.event.pressed = false;
                out.push_back(up);
            }
        } else if (action == "text") {
            std::string rest;
            // std::ws drops the blanks before the text, and getline then keeps inner and trailing
            // spaces. With nothing left on the line, rest stays empty and the next check reports
            // it.
            std::getline(words >> std::ws, rest);
            if (rest.empty()) return fail("missing text");
            ev.event.type = InputEventType::text;
            ev.event.text = rest;
            out.push_back(ev);
        } else if (action == "click" || action == "move") {
            std::string xs, ys;
            double x = 0, y = 0;
            if (!(words >> xs >> ys) || !parse_coordinate(xs, x) || !parse_coordinate(ys, y))
                return fail("expected x and y (finite numbers within 100000)");
            ev.event.position = {x, y};
            if (action == "move") {
                ev.event.type = InputEventType::pointer_motion;
                out.push_back(ev);
            } else {
                // The pointer is moved to the point before the button goes down. The three events
                // share a frame and must stay in the order motion, down, up.
                ScriptedEvent motion = ev;
                motion.event.type = InputEventType::pointer_motion;
                out.push_back(motion);
                ev.event.type = InputEventType::pointer_button;
                ev.event.button = 1;
                ev.event.pressed = true;
                out.push_back(ev);
                ev.event.pressed = false;
                out.push_back(ev);
            }
        } else if (action == "touch" || action == "drag" || action == "lift") {
            std::string fs, xs, ys;
            int finger = 0;
            double x = 0, y = 0;
            if (!(words >> fs >> xs >> ys) || !parse_finger(fs, finger) || !parse_coordinate(xs, x) ||
                !parse_coordinate(ys, y))
                return fail("expected finger (a whole number from 0 to 99), x and y (finite numbers within 100000)");
            // "touch" and "lift" share one event type and differ only in pressed; a drag counts as
            // pressed.
            ev.event.type = action == "drag" ? InputEventType::touch_drag : InputEventType::touch;
            ev.event.pressed = action != "lift";
            ev.event.finger = finger;
            ev.event.position = {x, y};
            out.push_back(ev);
        } else {
            return fail("unknown action '" + action + "'");
        }
    }
    // The sort must be stable: events of the same frame keep script order, which a click relies
    // on.
    std::stable_sort(out.begin(), out.end(),
                     [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.frame < b.frame; });
    return out;
}

// Comparing with <= means a skipped frame loses nothing: take(50) followed by take(100) returns
// the events of frames 51 to 100. Asking for an earlier frame again returns none, as the cursor
// never moves back.
std::vector<InputEvent> InputScriptPlayer::take(std::uint64_t frame) {
    std::vector<InputEvent> out;
    while (next_ < events_.size() && events_[next_].frame <= frame) out.push_back(events_[next_++].event);
    return out;
}

}  // namespace engine
