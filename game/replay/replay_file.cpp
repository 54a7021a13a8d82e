/*
 * Writes a replay to a compact byte string and reads it back, checking it on the way. A file is a
 * magic word, the format version, the header, the inputs, the checksums, the battle's end, and a
 * hash of all the bytes before it. The Writer and Reader methods mirror each other, and
 * `encode_replay` and `decode_replay` must visit the same fields in the same order, with fields of
 * later formats behind the same version tests. Reader failures stick, so decoding can read on and
 * judge at the end. The quantize functions give a value as it will come back from a file.
 */
#include "game/replay/replay_file.h"

#include <cmath>
#include <cstring>
#include <optional>

namespace skyrend {

namespace {
constexpr std::string_view MAGIC = "SKYRPLY";
// Eighths of a pixel. A power of two, so dividing a stored whole number by it is exact in a
// double.
constexpr double POSITION_SCALE = 8.0;
constexpr double AIM_SCALE = 32767.0;
/// Far more than any battle (an hour at 60 frames a second is 216,000 frames): a bound on what
/// a damaged or hostile file can make the reader allocate.
constexpr std::uint64_t MAX_ITEMS = 4'000'000;
constexpr std::uint64_t MAX_TEXT = 4096;
// The highest value the low nibble can hold, marking an aim entry instead of an event; the input
// event types must stay below it.
constexpr std::uint8_t AIM_KIND = 15;
constexpr std::uint8_t GAMEPAD_BIT = 0x40;  ///< a key event's head: a gamepad made it (format 2 on)
constexpr std::uint8_t OPENED_WITH_RULES = 0x01;  ///< the opening byte (format 4 on): HOW TO PLAY first

class Writer {
public:
    void byte(std::uint8_t b) { out_.push_back(static_cast<char>(b)); }
    // Seven bits per byte, lowest first, with the high bit set while more follow: 300 becomes 0xAC
    // 0x02, and values below 128 take one byte.
    void u(std::uint64_t v) {
        while (v >= 0x80) {
            byte(static_cast<std::uint8_t>(v | 0x80));
            v >>= 7;
        }
        byte(static_cast<std::uint8_t>(v));
    }
    // Folds the sign into the lowest bit so small negative numbers stay short as well: 0, -1, 1,
    // -2 become 0, 1, 2, 3.
    void s(std::int64_t v) { u((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63)); }
    void text(std::string_view t) {
        u(t.size());
        out_.append(t);
    }
    void fixed64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void position(engine::Vec2 p) {
        s(std::llround(p.x * POSITION_SCALE));
        s(std::llround(p.y * POSITION_SCALE));
    }
    std::string& out() { return out_; }

private:
    std::string out_;
};

// Reads what Writer wrote. Once `ok_` is false nothing sets it back, so a caller may read several
// fields and test once. Reading past the end yields zeros, and `at_` does not pass the end of the
// input.
class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}
    bool ok() const { return ok_; }
    std::uint8_t byte() {
        if (at_ >= in_.size()) {
            ok_ = false;
            return 0;
        }
        return static_cast<std::uint8_t>(in_[at_++]);
    }
    std::uint64_t u() {
        std::uint64_t v = 0;
        // Ten bytes at most, at shifts 0 to 63. If the tenth still announces another byte, the
        // number is refused.
        for (int shift = 0; shift < 64; shift += 7) {
            const std::uint8_t b = byte();
            if (!ok_) return 0;
            v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return v;
        }
        ok_ = false;
        return 0;
    }
    std::int64_t s() {
        const std::uint64_t v = u();
        // Undoes the sign folding of `Writer::s`: 3 gives 1 ^ -1, which is -2.
        return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
    }
    std::string text() {
        const std::uint64_t n = u();
        // The length is compared with what is left, not added to `at_`, so a huge length cannot
        // overflow the sum.
        if (!ok_ || n > MAX_TEXT || n > in_.size() - at_) {
            ok_ = false;
            return {};
        }
        std::string t(in_.substr(at_, n));
        at_ += n;
        return t;
    }
    std::uint64_t fixed64() {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(byte()) << (8 * i);
        return v;
    }
    engine::Vec2 position() {
        const double x = static_cast<double>(s()) / POSITION_SCALE;
        const double y = static_cast<double>(s()) / POSITION_SCALE;
        return {x, y};
    }
    // Gives 0 after any earlier failure too, so the caller then reserves nothing and its loop does
    // not run.
    std::uint64_t count() {
        const std::uint64_t n = u();
        // Every item takes at least a byte: a count beyond what is left is damage.
        if (n > MAX_ITEMS || n > in_.size() - at_) ok_ = false;
        return ok_ ? n : 0;
    }
    std::size_t at() const { return at_; }
    void fail() { ok_ = false; }

private:
    std::string_view in_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

using engine::InputEventType;

// Writes one entry without its frame, which `encode_replay` puts in front. The version matters
// only for the gamepad mark, which older formats leave out.
void write_input(Writer& w, const ReplayInput& in, std::uint32_t version) {
    if (in.aim) {
        w.byte(AIM_KIND);
        w.s(std::llround(in.aim_axis * AIM_SCALE));
        return;
    }
    const auto& e = in.event;
    // The kind in the low nibble; pressed and echo in the high bits.
    w.byte(static_cast<std::uint8_t>(static_cast<std::uint8_t>(e.type) | (e.pressed ? 0x10 : 0) | (e.echo ? 0x20 : 0) |
                                     (version >= REPLAY_FORMAT_WITH_BINDINGS && e.type == InputEventType::key && e.from_gamepad ? GAMEPAD_BIT : 0)));
    switch (e.type) {
        case InputEventType::key: w.byte(static_cast<std::uint8_t>(e.key)); break;
        case InputEventType::text: w.text(e.text); break;
        case InputEventType::pointer_motion: w.position(e.position); break;
        case InputEventType::pointer_button:
            // A negative number goes in as 0; cast directly it would become a huge value that
            // `read_input` refuses.
            w.u(static_cast<std::uint64_t>(e.button < 0 ? 0 : e.button));
            w.position(e.position);
            break;
        case InputEventType::pointer_wheel:
            w.position(e.wheel);
            w.position(e.position);
            break;
        case InputEventType::touch:
        case InputEventType::touch_drag:
            w.u(static_cast<std::uint64_t>(e.finger < 0 ? 0 : e.finger));
            w.position(e.position);
            break;
        case InputEventType::window_hidden: break;
    }
}

// Mirror of `write_input`. False means a value out of range or an entry cut short, and `in` may
// then be half filled.
bool read_input(Reader& r, ReplayInput& in, std::uint64_t version) {
    const std::uint8_t head = r.byte();
    const std::uint8_t kind = head & 0x0F;
    if (kind == AIM_KIND) {
        in.aim = true;
        const std::int64_t raw = r.s();
        // The range a quantized axis can reach, -1.0 to 1.0 times 32767.
        if (raw < -32767 || raw > 32767) return false;
        in.aim_axis = static_cast<double>(raw) / AIM_SCALE;
        return r.ok();
    }
    // The gamepad bit is allowed on key events from the format with bindings on. Everywhere else
    // both top bits must be clear, so `from_gamepad` below can simply read the bit.
    const bool gamepad_mark = version >= REPLAY_FORMAT_WITH_BINDINGS && kind == static_cast<std::uint8_t>(InputEventType::key);
    if (kind > static_cast<std::uint8_t>(InputEventType::window_hidden) || (head & (gamepad_mark ? 0x80 : 0xC0)))
        return false;
    auto& e = in.event;
    e.type = static_cast<InputEventType>(kind);
    e.pressed = head & 0x10;
    e.echo = head & 0x20;
    e.from_gamepad = head & GAMEPAD_BIT;
    switch (e.type) {
        case InputEventType::key: {
            const std::uint8_t k = r.byte();
            // Checked before the cast, so no value outside the enum reaches `e.key`.
            if (k >= static_cast<std::uint8_t>(engine::Key::count)) return false;
            e.key = static_cast<engine::Key>(k);
            break;
        }
        case InputEventType::text: e.text = r.text(); break;
        case InputEventType::pointer_motion: e.position = r.position(); break;
        case InputEventType::pointer_button: {
            const std::uint64_t b = r.u();
            // Limits are tested on the full 64-bit number, before it is narrowed to an int.
            if (b > 16) return false;
            e.button = static_cast<int>(b);
            e.position = r.position();
            break;
        }
        case InputEventType::pointer_wheel:
            e.wheel = r.position();
            e.position = r.position();
            break;
        case InputEventType::touch:
        case InputEventType::touch_drag: {
            const std::uint64_t f = r.u();
            if (f > 64) return false;
            e.finger = static_cast<int>(f);
            e.position = r.position();
            break;
        }
        case InputEventType::window_hidden: break;
    }
    // Fields missing from a cut entry were read as zeros and may have passed the checks above;
    // this catches them.
    return r.ok();
}
}  // namespace

// `hash` is the state to go on from, so hashing two pieces in turn equals hashing them joined; the
// battle checksum is built on that. The bytes are taken as unsigned because a signed 0x80 would be
// widened with its sign and flip the upper bits as well.
std::uint64_t fnv1a64(std::string_view bytes, std::uint64_t hash) {
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// Same rounding as `Writer::position` followed by `Reader::position`: 10.3 becomes 82 eighths,
// thus 10.25. A second pass changes nothing.
engine::Vec2 quantize_replay_position(engine::Vec2 p) {
    return {static_cast<double>(std::llround(p.x * POSITION_SCALE)) / POSITION_SCALE,
            static_cast<double>(std::llround(p.y * POSITION_SCALE)) / POSITION_SCALE};
}

double quantize_replay_aim(double axis) {
    const double clamped = axis < -1.0 ? -1.0 : (axis > 1.0 ? 1.0 : axis);
    return static_cast<double>(std::llround(clamped * AIM_SCALE)) / AIM_SCALE;
}

const char* outcome_name(ReplayOutcome outcome) {
    switch (outcome) {
        case ReplayOutcome::won: return "won";
        case ReplayOutcome::lost: return "lost";
        // Leaves the switch for the return below, which also answers for values outside the enum.
        case ReplayOutcome::left: break;
    }
    return "left";
}

std::string encode_replay(const Replay& replay) {
    Writer w;
    w.out().append(MAGIC);
    const auto& h = replay.header;
    // An older format is written only when asked for (tests of old files), and never for a battle
    // it cannot describe.
    std::uint32_t version = h.format_version;
    // A version outside the known range becomes the current one.
    if (version < REPLAY_FORMAT_FIRST_READ || version > REPLAY_FORMAT_VERSION) version = REPLAY_FORMAT_VERSION;
    // Formats before the opening fields are read as no rules page and 100 percent shake, so only
    // other values need the newer format: format 3 asked for with a shake of 50 is raised.
    const bool opening_told = h.opened_with_rules || h.screen_shake_percent != 100;
    if ((h.difficulty != Difficulty::normal && version < REPLAY_FORMAT_WITH_DIFFICULTY) ||
        (opening_told && version < REPLAY_FORMAT_WITH_OPENING))
        version = REPLAY_FORMAT_VERSION;
    // Comes after the other choices and overrides them, because only this format has a place for
    // the date.
    if (!h.daily_date.empty()) version = REPLAY_FORMAT_WITH_DAILY;
    w.u(version);
    w.text(h.game_version);
    w.fixed64(h.config_digest);
    w.fixed64(h.seed);
    w.u(static_cast<std::uint64_t>(h.location < 0 ? 0 : h.location));
    w.text(h.player_name);
    w.s(h.start_time);
    w.byte(h.touch_controls ? 1 : 0);
    // The step is stored bit for bit, so playback uses the very same double as the recording.
    std::uint64_t step_bits = 0;
    std::memcpy(&step_bits, &h.step_seconds, sizeof step_bits);
    w.fixed64(step_bits);
    // One byte per slot, with no count and no names. The order and number of actions, devices and
    // slots are therefore part of the format, and changing them shifts every field behind.
    if (version >= REPLAY_FORMAT_WITH_BINDINGS)
        for (BattleAction a : BATTLE_ACTIONS)
            for (BindingDevice d : BINDING_DEVICES)
                for (engine::Key k : h.key_bindings.slots(a, d)) w.byte(static_cast<std::uint8_t>(k));
    // Stored by name, so reordering the difficulty enum leaves old files readable; renaming one
    // does not.
    if (version >= REPLAY_FORMAT_WITH_DIFFICULTY) w.text(difficulty_name(h.difficulty));
    if (version >= REPLAY_FORMAT_WITH_OPENING) {
        w.byte(h.opened_with_rules ? OPENED_WITH_RULES : 0);
        w.u(static_cast<std::uint64_t>(h.screen_shake_percent < 0 ? 0 : h.screen_shake_percent));
    }
    if (version >= REPLAY_FORMAT_WITH_DAILY) w.text(h.daily_date);

    // Frames are stored as gaps: 100, 100, 103 become 100, 0, 3. The inputs must be in frame
    // order, since the unsigned subtraction would wrap for an earlier frame.
    w.u(replay.inputs.size());
    std::uint32_t frame = 0;
    for (const auto& in : replay.inputs) {
        w.u(in.frame - frame);  // frames since the previous entry
        frame = in.frame;
        write_input(w, in, version);
    }
    w.u(replay.checks.size());
    // The checksums start their own chain of gaps from frame 0, and `decode_replay` resets its sum
    // in the same place.
    frame = 0;
    for (const auto& c : replay.checks) {
        w.u(c.frame - frame);
        frame = c.frame;
        w.fixed64(c.checksum);
    }
    w.byte(static_cast<std::uint8_t>(replay.end.outcome));
    w.s(replay.end.score);
    w.u(replay.end.frames);
    w.fixed64(replay.end.checksum);
    // The hash is taken before its own eight bytes are appended, so it covers everything from the
    // magic word to the end record.
    w.fixed64(fnv1a64(w.out()));
    // `out()` returns a reference, so without the move the whole string would be copied.
    return std::move(w.out());
}

std::variant<Replay, ReplayError> decode_replay(std::string_view bytes) {
    // The length test comes first and also keeps the subtractions of 8 below from wrapping: 7
    // bytes of magic and 8 of hash make 15 at least.
    if (bytes.size() < MAGIC.size() + 8 || bytes.substr(0, MAGIC.size()) != MAGIC)
        return ReplayError{"not a replay file"};
    const std::string_view body = bytes.substr(0, bytes.size() - 8);
    Reader tail(bytes.substr(bytes.size() - 8));
    // A damaged file is turned away before any field is read. A matching hash says nothing about
    // the values, so the fields still get their own range checks.
    if (tail.fixed64() != fnv1a64(body)) return ReplayError{"the replay is damaged or cut short"};

    // Starts behind the magic word and ends before the hash, so no field can read into it.
    Reader r(body.substr(MAGIC.size()));
    Replay replay;
    auto& h = replay.header;
    const std::uint64_t version = r.u();
    // The upper limit is the daily format, as that is what `encode_replay` writes for a battle
    // with a date.
    if (!r.ok() || version < REPLAY_FORMAT_FIRST_READ || version > REPLAY_FORMAT_WITH_DAILY)
        return ReplayError{"replay format " + std::to_string(version) + " is not this game's (" +
                           std::to_string(REPLAY_FORMAT_VERSION) + ")"};
    h.format_version = static_cast<std::uint32_t>(version);
    h.game_version = r.text();
    h.config_digest = r.fixed64();
    h.seed = r.fixed64();
    const std::uint64_t location = r.u();
    // `fail` only marks the reader; reading goes on, and the result is rejected further down.
    if (location > 1000) r.fail();
    h.location = static_cast<int>(location);
    h.player_name = r.text();
    h.start_time = r.s();
    h.touch_controls = r.byte() != 0;
    const std::uint64_t step_bits = r.fixed64();
    std::memcpy(&h.step_seconds, &step_bits, sizeof step_bits);
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(h.step_seconds > 0.0 && h.step_seconds <= 1.0)) r.fail();
    if (version >= REPLAY_FORMAT_WITH_BINDINGS) {
        for (BattleAction a : BATTLE_ACTIONS)
            for (BindingDevice d : BINDING_DEVICES)
                for (engine::Key& k : h.key_bindings.slots(a, d)) {
                    const std::uint8_t raw = r.byte();
                    k = static_cast<engine::Key>(raw);
                    // A slot may hold `unknown` whatever its device; any other key must belong to
                    // the device of its slot.
                    if (raw >= static_cast<std::uint8_t>(engine::Key::count) ||
                        (k != engine::Key::unknown && !is_key_of_device(k, d)))
                        return ReplayError{"the replay holds a key binding it cannot hold"};
                }
    }  // else format 1: fought with the default bindings
    if (version >= REPLAY_FORMAT_WITH_DIFFICULTY) {
        const std::string name = r.text();
        const auto difficulty = parse_difficulty(name);
        // Only a name that was read whole is called unknown. A failed read falls back to NORMAL
        // for the moment and gets the damage message later.
        if (r.ok() && !difficulty)
            return ReplayError{"the replay is of a difficulty this game has not (" + name.substr(0, 32) + ")"};
        h.difficulty = difficulty.value_or(Difficulty::normal);
    }  // else NORMAL
    if (version >= REPLAY_FORMAT_WITH_OPENING) {
        const std::uint8_t opening = r.byte();
        if (opening & ~OPENED_WITH_RULES) r.fail();  // bits no game has written
        h.opened_with_rules = opening & OPENED_WITH_RULES;
        const std::uint64_t shake = r.u();
        if (shake != 0 && shake != 50 && shake != 100) r.fail();  // the option has only these
        h.screen_shake_percent = static_cast<int>(shake);
    }  // else opened on its countdown, with the full shake
    if (version >= REPLAY_FORMAT_WITH_DAILY) {
        h.daily_date = r.text();
        if (h.daily_date.size() != 10) r.fail();  // "YYYY-MM-DD"
    }

    const std::uint64_t inputs = r.count();
    replay.inputs.reserve(inputs);
    // Summed in 64 bits and checked before narrowing: a gap of 1 after frame 4294967295 gives
    // 4294967296 and is refused.
    std::uint64_t frame = 0;
    for (std::uint64_t i = 0; i < inputs && r.ok(); ++i) {
        frame += r.u();
        if (frame > 0xFFFFFFFFu) return ReplayError{"the replay's frames run past its end"};
        ReplayInput in;
        in.frame = static_cast<std::uint32_t>(frame);
        if (!read_input(r, in, version)) return ReplayError{"the replay holds an input it cannot hold"};
        replay.inputs.push_back(std::move(in));
    }
    const std::uint64_t checks = r.count();
    replay.checks.reserve(checks);
    frame = 0;
    for (std::uint64_t i = 0; i < checks && r.ok(); ++i) {
        frame += r.u();
        if (frame > 0xFFFFFFFFu) return ReplayError{"the replay's frames run past its end"};
        replay.checks.push_back({static_cast<std::uint32_t>(frame), r.fixed64()});
    }
    const std::uint8_t outcome = r.byte();
    // Relies on `lost` being the last outcome in the enum.
    if (outcome > static_cast<std::uint8_t>(ReplayOutcome::lost)) r.fail();
    replay.end.outcome = static_cast<ReplayOutcome>(outcome);
    replay.end.score = r.s();
    const std::uint64_t frames = r.u();
    if (frames > 0xFFFFFFFFu) r.fail();
    replay.end.frames = static_cast<std::uint32_t>(frames);
    replay.end.checksum = r.fixed64();
    // Failures marked on the way that did not return at once end here, before anything is handed
    // out.
    if (!r.ok()) return ReplayError{"the replay is damaged or cut short"};
    // The end record must finish exactly where the hash begins; leftover bytes mean the fields
    // were not read as they were written.
    if (r.at() != body.size() - MAGIC.size()) return ReplayError{"the replay has bytes after its end"};
    // Inputs are written in frame order, so the last one stands for all. An input on the final
    // frame itself is accepted.
    if (!replay.inputs.empty() && replay.inputs.back().frame > replay.end.frames)
        return ReplayError{"the replay's input runs past its last frame"};
    return replay;
}

}  // namespace skyrend
