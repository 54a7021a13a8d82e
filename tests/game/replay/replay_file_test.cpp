/*
 * Checks the replay file format by encoding replays in memory, decoding them and comparing field
 * by field, then by spoiling the bytes and expecting a refusal with a fitting reason. The tests
 * start from one hand-built replay, changing a header field or the encoded bytes as needed. The
 * last 8 bytes of a file are a hash of what precedes them, so a test that means to reach the
 * parser must strip them, edit the body and seal it again; an edit without that is caught by the
 * hash. Byte 7 holds the format number, which several tests read directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "game/replay/replay_file.h"

namespace {

using skyrend::Replay;
using skyrend::ReplayError;
using skyrend::ReplayInput;

// Builds a replay with an input of several kinds: keys, touch, pointer, wheel, text, window and
// aim. Frames never go backwards through the list, and values the file stores in steps are already
// on a step, so decoding can be compared for exact equality.
Replay sample() {
    Replay r;
    r.header.game_version = "0.1.0";
    r.header.config_digest = 0x0123456789abcdefULL;
    r.header.seed = 0xfedcba9876543210ULL;
    r.header.location = 7;
    r.header.player_name = "Ada Ž";
    r.header.start_time = 1'780'000'000;
    r.header.touch_controls = true;
    // A thirtieth has no exact binary form, so the equality check on it passes only if the file
    // keeps the double bit for bit.
    r.header.step_seconds = 1.0 / 30.0;
    // Takes the event by value, so moving from it leaves the caller's variable intact; `key` and
    // `touch` are altered and recorded again below.
    auto event = [&r](std::uint32_t frame, engine::InputEvent e) {
        ReplayInput in;
        in.frame = frame;
        in.event = std::move(e);
        r.inputs.push_back(std::move(in));
    };
    engine::InputEvent key;
    key.type = engine::InputEventType::key;
    key.key = engine::Key::space;
    key.pressed = true;
    event(1, key);
    key.pressed = false;
    event(1, key);  // a tap within one frame
    key.key = engine::Key::pad_fire;
    key.pressed = true;
    key.echo = true;
    // The gap from frame 1 is 299, more than a single byte can hold, while the two events before
    // it share a frame and have a gap of 0.
    event(300, key);
    engine::InputEvent touch;
    touch.type = engine::InputEventType::touch;
    touch.finger = 2;
    touch.pressed = true;
    // Whole eighths of a unit, which survive the rounding of positions unchanged; the drag below
    // adds a negative one.
    touch.position = {100.125, 650.5};
    event(301, touch);
    touch.type = engine::InputEventType::touch_drag;
    touch.position = {-3.875, 719.0};
    event(302, touch);
    engine::InputEvent click;
    click.type = engine::InputEventType::pointer_button;
    click.button = 1;
    click.pressed = true;
    click.position = {640, 360};
    event(400, click);
    engine::InputEvent wheel;
    wheel.type = engine::InputEventType::pointer_wheel;
    wheel.wheel = {0, -2};
    wheel.position = {10, 20};
    event(401, wheel);
    engine::InputEvent text;
    text.type = engine::InputEventType::text;
    text.text = "Ω ok";
    event(402, text);
    engine::InputEvent hidden;
    hidden.type = engine::InputEventType::window_hidden;
    event(500, hidden);
    ReplayInput aim;
    aim.frame = 501;
    aim.aim = true;
    // Rounded before it is stored, because the file keeps the aim in steps: the raw -0.4321 need
    // not compare equal after decoding.
    aim.aim_axis = skyrend::quantize_replay_aim(-0.4321);
    r.inputs.push_back(aim);
    r.checks = {{120, 0x1111}, {240, 0xdeadbeefcafef00dULL}};
    r.end = {skyrend::ReplayOutcome::won, 1551, 7474, 0x42};
    return r;
}

// Compares with exact equality, doubles included. `format_version` is left out, so tests that care
// about it look at byte 7 themselves. A failed ASSERT here returns from this function only; the
// calling test goes on, though it is marked as failed.
void expect_same(const Replay& a, const Replay& b) {
    EXPECT_EQ(a.header.game_version, b.header.game_version);
    EXPECT_EQ(a.header.config_digest, b.header.config_digest);
    EXPECT_EQ(a.header.seed, b.header.seed);
    EXPECT_EQ(a.header.location, b.header.location);
    EXPECT_EQ(a.header.player_name, b.header.player_name);
    EXPECT_EQ(a.header.start_time, b.header.start_time);
    EXPECT_EQ(a.header.touch_controls, b.header.touch_controls);
    EXPECT_EQ(a.header.step_seconds, b.header.step_seconds);
    EXPECT_EQ(a.header.difficulty, b.header.difficulty);
    EXPECT_EQ(a.header.opened_with_rules, b.header.opened_with_rules);
    EXPECT_EQ(a.header.screen_shake_percent, b.header.screen_shake_percent);
    // Must stop here on a mismatch, since the loop indexes both lists by the length of the first.
    ASSERT_EQ(a.inputs.size(), b.inputs.size());
    for (std::size_t i = 0; i < a.inputs.size(); ++i) {
        const auto &x = a.inputs[i], &y = b.inputs[i];
        SCOPED_TRACE("input " + std::to_string(i));
        EXPECT_EQ(x.frame, y.frame);
        EXPECT_EQ(x.aim, y.aim);
        EXPECT_EQ(x.aim_axis, y.aim_axis);
        // An aim input carries no event, so what its `event` member holds has no meaning to
        // compare.
        if (x.aim) continue;
        EXPECT_EQ(x.event.type, y.event.type);
        EXPECT_EQ(x.event.key, y.event.key);
        EXPECT_EQ(x.event.pressed, y.event.pressed);
        EXPECT_EQ(x.event.echo, y.event.echo);
        EXPECT_EQ(x.event.button, y.event.button);
        EXPECT_EQ(x.event.finger, y.event.finger);
        EXPECT_EQ(x.event.position, y.event.position);
        EXPECT_EQ(x.event.wheel, y.event.wheel);
        EXPECT_EQ(x.event.text, y.event.text);
    }
    ASSERT_EQ(a.checks.size(), b.checks.size());
    for (std::size_t i = 0; i < a.checks.size(); ++i) {
        EXPECT_EQ(a.checks[i].frame, b.checks[i].frame);
        EXPECT_EQ(a.checks[i].checksum, b.checks[i].checksum);
    }
    EXPECT_EQ(a.end.outcome, b.end.outcome);
    EXPECT_EQ(a.end.score, b.end.score);
    EXPECT_EQ(a.end.frames, b.end.frames);
    EXPECT_EQ(a.end.checksum, b.end.checksum);
}

TEST(ReplayFile, EverythingRecordedReadsBackAsItWas) {
    const Replay original = sample();
    const std::string bytes = skyrend::encode_replay(original);
    auto read = skyrend::decode_replay(bytes);
    // The message after `<<` is evaluated only when the assertion fails; on success
    // `std::get<ReplayError>` would throw, as the variant then holds a Replay.
    ASSERT_TRUE(std::holds_alternative<Replay>(read)) << std::get<ReplayError>(read).reason;
    expect_same(original, std::get<Replay>(read));
    // Compact: frames as small deltas, a key press in three bytes.
    EXPECT_LT(bytes.size(), 210u);
}

TEST(ReplayFile, PositionsAndAimAreKeptToTheirStepsExactly) {
    // Rounding goes to the nearest step on both sides of zero. In eighths, 100.1 is 800.8 and
    // becomes 801, or 100.125; -3.9 is -31.2 and becomes -31, or -3.875. Cutting off the fraction
    // would fail the first, rounding down would fail the second.
    EXPECT_EQ(skyrend::quantize_replay_position({100.1, -3.9}), (engine::Vec2{100.125, -3.875}));
    const double aim = skyrend::quantize_replay_aim(0.123456789);
    // Rounding a rounded aim must change nothing, or a replay decoded and encoded again would
    // drift from the first.
    EXPECT_EQ(skyrend::quantize_replay_aim(aim), aim);
    EXPECT_NEAR(aim, 0.123456789, 1.0 / 32767);
    // An aim beyond the range is held at its end instead of wrapping round.
    EXPECT_EQ(skyrend::quantize_replay_aim(3.0), 1.0);
}

// One way to ruin a file: `spoil` gets a good encoded replay and returns the bytes to decode. It
// is a plain function pointer, so the lambdas given for it cannot capture. `name` also becomes
// part of the test's name, where gtest allows no spaces or punctuation.
struct Damage {
    const char* name;
    std::string (*spoil)(std::string);
    const char* reason_part;
};

class DamagedReplay : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedReplay, IsRefusedWithItsReason) {
    const auto& d = GetParam();
    const std::string spoiled = d.spoil(skyrend::encode_replay(sample()));
    auto read = skyrend::decode_replay(spoiled);
    ASSERT_TRUE(std::holds_alternative<ReplayError>(read)) << d.name;
    EXPECT_NE(std::get<ReplayError>(read).reason.find(d.reason_part), std::string::npos)
        << d.name << ": " << std::get<ReplayError>(read).reason;
}

// Re-seals a changed body with a good check, as a forger (or a newer game) would.
std::string reseal(std::string body) {
    const std::uint64_t h = skyrend::fnv1a64(body);
    // Appends the hash lowest byte first, as the cast keeps just the low 8 bits of each shift:
    // 0x0102030405060708 is written as 08, 07 and so on down to 01.
    for (int i = 0; i < 8; ++i) body.push_back(static_cast<char>(h >> (8 * i)));
    return body;
}

// The cases fall into stages. Content that does not start like a replay is turned away as such; a
// cut or a flipped bit without a new seal fails the hash; the resealed cases pass the hash and
// must be caught by the parser. In the last, dropping 20 bytes takes the 8 of the hash and 12 of
// the body.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedReplay,
    ::testing::Values(
        Damage{"empty", [](std::string) { return std::string(); }, "not a replay"},
        Damage{"otherFile", [](std::string) { return std::string("[campaign]\nx = 1\n"); }, "not a replay"},
        Damage{"cutShort", [](std::string b) { return b.substr(0, b.size() / 2); }, "damaged or cut short"},
        Damage{"lastByteGone", [](std::string b) { return b.substr(0, b.size() - 1); }, "damaged or cut short"},
        Damage{"oneBitFlipped", [](std::string b) { b[b.size() / 2] ^= 0x04; return b; }, "damaged or cut short"},
        Damage{"newerFormat",
               [](std::string b) {
                   std::string body = b.substr(0, b.size() - 8);
                   body[7] = 9;  // the format byte after the magic
                   return reseal(body);
               },
               "format 9"},
        Damage{"trailingBytes",
               [](std::string b) { return reseal(b.substr(0, b.size() - 8) + "xx"); }, "bytes after its end"},
        Damage{"resealedButCut",
               [](std::string b) { return reseal(b.substr(0, b.size() - 20)); }, "damaged or cut short"}),
    [](const auto& info) { return std::string(info.param.name); });

// The difficulty is named in the file and read back; a file of the first format, which had none,
// reads as NORMAL with the default bindings.
TEST(ReplayFile, TheDifficultyIsKeptAndAFirstFormatFileReadsAsNormal) {
    Replay normal = sample();
    const std::string normal_bytes = skyrend::encode_replay(normal);
    EXPECT_EQ(static_cast<unsigned char>(normal_bytes[7]), skyrend::REPLAY_FORMAT_VERSION);

    Replay relaxed = sample();
    relaxed.header.difficulty = skyrend::Difficulty::relaxed;
    const std::string relaxed_bytes = skyrend::encode_replay(relaxed);
    // Both names are written out, so the files differ by 7 - 6 = 1 byte; the length before the
    // name takes one byte in either.
    EXPECT_EQ(relaxed_bytes.size(), normal_bytes.size() + std::string("relaxed").size() - std::string("normal").size());
    for (const Replay* r : {&normal, &relaxed}) {
        auto read = skyrend::decode_replay(skyrend::encode_replay(*r));
        ASSERT_TRUE(std::holds_alternative<Replay>(read)) << std::get<ReplayError>(read).reason;
        expect_same(*r, std::get<Replay>(read));
        EXPECT_EQ(std::get<Replay>(read).header.difficulty, r->header.difficulty);
    }

    Replay first = sample();
    // The encoder takes the wanted format from the header, which lets the test produce an old file
    // without keeping one on disk.
    first.header.format_version = skyrend::REPLAY_FORMAT_FIRST_READ;
    const std::string first_bytes = skyrend::encode_replay(first);
    EXPECT_EQ(static_cast<unsigned char>(first_bytes[7]), skyrend::REPLAY_FORMAT_FIRST_READ);
    auto read = skyrend::decode_replay(first_bytes);
    ASSERT_TRUE(std::holds_alternative<Replay>(read)) << std::get<ReplayError>(read).reason;
    EXPECT_EQ(std::get<Replay>(read).header.difficulty, skyrend::Difficulty::normal);

    // A RELAXED battle cannot be told in an older format: it is written in the current one.
    relaxed.header.format_version = skyrend::REPLAY_FORMAT_FIRST_READ;
    EXPECT_EQ(static_cast<unsigned char>(skyrend::encode_replay(relaxed)[7]), skyrend::REPLAY_FORMAT_VERSION);
}

TEST(ReplayFile, ADifficultyThisGameHasNotIsRefused) {
    Replay relaxed = sample();
    relaxed.header.difficulty = skyrend::Difficulty::relaxed;
    std::string body = skyrend::encode_replay(relaxed);
    // Drops the hash, so that `reseal` can add one that fits the changed body.
    body.resize(body.size() - 8);
    for (const char* other : {"nightmare", "hard", ""}) {
        std::string changed = body;
        const auto at = changed.find("relaxed");
        ASSERT_NE(at, std::string::npos);
        // The name is stored behind one byte with its length, so 8 bytes are replaced from `at -
        // 1`: that byte and the 7 letters of "relaxed". "hard" goes in behind a 4, "nightmare"
        // behind a 9. With the length right, the rest of the file still lines up and the refusal
        // is about the name itself.
        changed.replace(at - 1, 8, std::string(1, static_cast<char>(std::string(other).size())) + other);
        auto read = skyrend::decode_replay(reseal(changed));
        ASSERT_TRUE(std::holds_alternative<ReplayError>(read)) << other;
        EXPECT_NE(std::get<ReplayError>(read).reason.find("difficulty this game has not"), std::string::npos)
            << std::get<ReplayError>(read).reason;
    }
}

// A battle that opened on HOW TO PLAY is written in the fourth format, which names the difficulty
// (NORMAL too), then its opening and its shake; a bit of the opening no game writes is damage.
TEST(ReplayFile, ABattleThatOpenedOnTheRulesOrWithLessShakeSaysSoInTheFourthFormat) {
    for (const auto difficulty : {skyrend::Difficulty::normal, skyrend::Difficulty::relaxed}) {
        Replay first = sample();
        first.header.difficulty = difficulty;
        first.header.opened_with_rules = true;
        const std::string bytes = skyrend::encode_replay(first);
        EXPECT_EQ(static_cast<unsigned char>(bytes[7]), skyrend::REPLAY_FORMAT_WITH_OPENING);
        auto read = skyrend::decode_replay(bytes);
        ASSERT_TRUE(std::holds_alternative<Replay>(read)) << std::get<ReplayError>(read).reason;
        expect_same(first, std::get<Replay>(read));
    }
    // Begun with less than the full shake, a battle is written in it too; a shake the option
    // never has is damage.
    for (const int shake : {0, 50}) {
        Replay calm = sample();
        calm.header.screen_shake_percent = shake;
        const std::string bytes = skyrend::encode_replay(calm);
        EXPECT_EQ(static_cast<unsigned char>(bytes[7]), skyrend::REPLAY_FORMAT_WITH_OPENING);
        auto read = skyrend::decode_replay(bytes);
        ASSERT_TRUE(std::holds_alternative<Replay>(read)) << std::get<ReplayError>(read).reason;
        expect_same(calm, std::get<Replay>(read));
    }
    Replay odd = sample();
    // The encoder writes the odd value without complaint; it is the decoder that turns it down.
    odd.header.screen_shake_percent = 37;
    EXPECT_TRUE(std::holds_alternative<ReplayError>(skyrend::decode_replay(skyrend::encode_replay(odd))));

    Replay first = sample();
    first.header.opened_with_rules = true;
    std::string body = skyrend::encode_replay(first);
    body.resize(body.size() - 8);
    // The byte of opening flags comes straight after the difficulty's name. The assertion below
    // confirms the spot before the byte is overwritten.
    const auto opening = body.find("normal") + std::string("normal").size();
    ASSERT_EQ(body[opening], '\x01');
    body[opening] = '\x03';  // the rules, and a bit of nothing
    auto read = skyrend::decode_replay(reseal(body));
    ASSERT_TRUE(std::holds_alternative<ReplayError>(read));
    EXPECT_NE(std::get<ReplayError>(read).reason.find("damaged or cut short"), std::string::npos)
        << std::get<ReplayError>(read).reason;
}

TEST(ReplayFile, AHugeCountInAResealedFileIsRefusedWithoutAllocatingIt) {
    Replay r = sample();
    // With both lists empty their counts are zeros, and no recorded events stand between the
    // header and the end.
    r.inputs.clear();
    r.checks.clear();
    std::string body = skyrend::encode_replay(r);
    body.resize(body.size() - 8);
    // Find the input count (0) after the header and make it claim billions of inputs.
    const std::string header_end = std::string(1, '\x01');  // touch_controls
    const auto at = body.find(header_end, 20);
    ASSERT_NE(at, std::string::npos);
    // Read seven bits to a byte, lowest first, these five bytes give 4 x 7 + 4 = 32 set bits, or
    // 4294967295. Four more bytes go in than come out, which is harmless to the search as `at` is
    // not used again.
    body.replace(at + 1 + 8, 1, "\xff\xff\xff\xff\x0f");  // after the step's 8 bytes
    // Sealed again so that the hash fits and the refusal has to come from reading the body.
    auto read = skyrend::decode_replay(reseal(body));
    EXPECT_TRUE(std::holds_alternative<ReplayError>(read));
}

}  // namespace
