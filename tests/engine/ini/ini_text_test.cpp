/*
 * These tests pin down the INI reader and writer as a pair. Most of them either parse a text and
 * look values up by section and key, or fill an IniFile, format it and parse the result again. A
 * value carries its type, so the comparisons check both type and content. Parsing has two modes:
 * the typed one, used by default, and one that keeps every value as text. The result holds the
 * file on success, or an error with its line, and values left out along the way are listed in
 * skipped.
 */
#include "engine/ini/ini_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using engine::IniValue;

// A decimal point makes a real and bare digits make an integer, so 180.0 and 5 must come back as
// different alternatives. The text also mixes spaced and unspaced equals signs, whole-line
// comments, and trailing comments started by both ";" and "#".
TEST(Ini, ReadsATypedFile) {
    const auto parsed = engine::parse_ini(
        "; tuning for the turret\n"
        "[turret]\n"
        "rotation_speed_degrees = 180.0\n"
        "max_health=5\n"
        "# names\n"
        "\n"
        "name = \"Old Gate\"   ; trailing comment\n"
        "enabled = true\n"
        "[difficulty]\n"
        "spawn_scale = -0.35 # another\n");
    // The file may only be dereferenced after a successful parse, so this has to stop the test;
    // the reported line and message then say what went wrong.
    ASSERT_TRUE(parsed) << parsed.error.line << ": " << parsed.error.message;
    const engine::IniFile& file = *parsed.file;
    EXPECT_EQ(*file.find("turret", "rotation_speed_degrees"), IniValue(180.0));
    EXPECT_EQ(*file.find("turret", "max_health"), IniValue(std::int64_t{5}));
    EXPECT_EQ(*file.find("turret", "name"), IniValue(std::string("Old Gate")));
    EXPECT_EQ(*file.find("turret", "enabled"), IniValue(true));
    EXPECT_EQ(*file.find("difficulty", "spawn_scale"), IniValue(-0.35));
    // Lookups stay within the named section: spawn_scale exists only under difficulty and
    // max_health only under turret, so finding either here would mean that sections leak into each
    // other.
    EXPECT_FALSE(file.has("turret", "spawn_scale"));
    EXPECT_FALSE(file.has("absent", "max_health"));
}

TEST(Ini, ValuesRoundTripWithTheirTypes) {
    // Each entry is a case a careless writer would lose: text with quotes, backslashes or line
    // ends, text that looks like another type, both ends of the 64-bit range, whole reals such as
    // 180.0 that must not return as integers, 0.1 + 0.2, which needs 17 significant digits, and
    // the smallest positive double.
    const IniValue values[] = {
        std::string("plain"),
        std::string("Say \"hi\""),
        std::string("back\\slash\\"),
        std::string("two\nlines\r\nand\ttab"),
        std::string(""),
        std::string("true"),  // a text that looks like a boolean stays a text
        std::string("12"),
        std::string("; not a comment # nor this"),
        std::string("Zoë – ünïcode"),
        std::int64_t{0},
        std::int64_t{34},
        std::int64_t{-13},
        std::numeric_limits<std::int64_t>::max(),
        std::numeric_limits<std::int64_t>::min(),
        0.35,
        -80.0,
        180.0,
        0.1 + 0.2,
        1e300,
        5e-324,
        -0.0,
        true,
        false,
    };
    engine::IniFile file;
    // Each value gets its own key, k0, k1 and so on, so the loop below can pair it with its
    // original by index.
    for (std::size_t i = 0; i < std::size(values); ++i) file.set("values", "k" + std::to_string(i), values[i]);
    const std::string text = engine::format_ini(file);
    const auto parsed = engine::parse_ini(text);
    ASSERT_TRUE(parsed) << parsed.error.line << ": " << parsed.error.message << "\n" << text;
    for (std::size_t i = 0; i < std::size(values); ++i) {
        SCOPED_TRACE(engine::ini_value_literal(values[i]));
        const IniValue* back = parsed.file->find("values", "k" + std::to_string(i));
        ASSERT_NE(back, nullptr);
        // Checking the alternative separately makes a change of type show up as such: 180.0 read
        // back as the integer 180 would fail here.
        EXPECT_EQ(back->index(), values[i].index());
        EXPECT_EQ(*back, values[i]);
        // Negative zero compares equal to positive zero, so the equality above cannot notice a
        // lost sign; only the sign bit tells them apart.
        if (const double* real = std::get_if<double>(&values[i])) {
            EXPECT_EQ(std::signbit(*real), std::signbit(std::get<double>(*back)));
        }
    }
}

TEST(Ini, WritesReadableText) {
    engine::IniFile file;
    file.set("profile", "player_name", std::string("A \"B\"\n"));
    file.set("profile", "campaign_data_version", std::int64_t{2});
    file.set("turret", "speed", 180.0);
    file.set("turret", "big", 1e100);
    file.set("freed", "location_1", false);
    // The exact layout is fixed here: no spaces around the equals sign, and a blank line between
    // sections but none after the last. Whole reals keep a ".0", even ahead of an exponent as in
    // 1.0e+100, while the integer 2 stays bare, and quotes and line breaks inside a text are
    // escaped.
    EXPECT_EQ(engine::format_ini(file),
              "[profile]\n"
              "player_name=\"A \\\"B\\\"\\n\"\n"
              "campaign_data_version=2\n"
              "\n"
              "[turret]\n"
              "speed=180.0\n"
              "big=1.0e+100\n"
              "\n"
              "[freed]\n"
              "location_1=false\n");
    // Unlike the form written to a file, this one gives a text without surrounding quotes or
    // escapes, while a real still shows its ".0".
    EXPECT_EQ(engine::ini_value_text(IniValue(180.0)), "180.0");
    EXPECT_EQ(engine::ini_value_text(IniValue(std::string("x\"y"))), "x\"y");
}

TEST(Ini, AcceptsTheLooserSpellings) {
    // The first three bytes are a UTF-8 byte order mark, which must not become part of the first
    // line or hide its section header. Lines ending in CRLF and in LF are mixed in one text.
    const auto parsed = engine::parse_ini(
        "\xEF\xBB\xBF[s]\r\n"
        "a=1e3\r\n"
        "b = +5\r\n"
        "  c   =   \"padded\"   \r\n"
        "[ spaced ]\n"
        "d=.5\n");
    ASSERT_TRUE(parsed) << parsed.error.line << ": " << parsed.error.message;
    // An exponent alone is enough to make a real, so 1e3 is 1000.0, whereas a leading plus sign
    // still leaves 5 an integer.
    EXPECT_EQ(*parsed.file->find("s", "a"), IniValue(1000.0));
    EXPECT_EQ(*parsed.file->find("s", "b"), IniValue(std::int64_t{5}));
    EXPECT_EQ(*parsed.file->find("s", "c"), IniValue(std::string("padded")));
    EXPECT_EQ(*parsed.file->find("spaced", "d"), IniValue(0.5));
}

TEST(Ini, MalformedTextIsAFailureWithItsLine) {
    // Settings read as texts fail where typed files fail, but for values that are no typed literal.
    struct Case {
        const char* text;
        int line;
        // True where only the typed reading fails, because the line is well formed but its value
        // is no typed literal.
        bool typed_only;
    };
    const Case cases[] = {
        {"[unclosed\nk=1\n", 1, false},
        {"[server] ; a note\n", 1, false},
        {"[]\n", 1, false},
        {"k=1\n", 1, false},  // before any section
        {"[s]\n\nno_equals_sign\n", 3, false},
        {"[s]\n= 3\n", 2, false},
        {"[s]\nk=\n", 2, true},
        {"[s]\nk=\"unterminated\n", 2, false},
        {"[s]\nk=\"ends in a backslash\\\"\n", 2, false},
        {"[s]\nk=\"unknown \\q escape\"\n", 2, false},
        {"[s]\nk=\"text\" junk\n", 2, false},
        {"[s]\nk=bare words\n", 2, true},
        {"[s]\nk=True\n", 2, true},
        {"[s]\nk=1.2.3\n", 2, true},
        {"[s]\nk=0x10\n", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = engine::parse_ini(c.text);
        EXPECT_FALSE(parsed);
        EXPECT_EQ(parsed.error.line, c.line);
        EXPECT_FALSE(parsed.error.message.empty());
        const auto as_texts = engine::parse_ini(c.text, engine::IniValues::texts);
        // The text mode has to succeed exactly where the fault lies in the value's type; broken
        // headers, keys and quoting fail in both modes.
        EXPECT_EQ(static_cast<bool>(as_texts), c.typed_only);
        if (!c.typed_only) {
            EXPECT_EQ(as_texts.error.line, c.line);
        }
    }
}

// Without quotes, a comment mark counts only at the start of the value or after a blank: "a;b#c"
// stays whole, while the tab before "# per second" ends that value at 1.0. Inside quotes, marks
// and outer blanks are kept, and a quoted key may contain an equals sign.
TEST(Ini, SettingsWrittenByHandReadEveryValueAsText) {
    const auto parsed = engine::parse_ini("[server]\n"
                                          "listen = 127.0.0.1:8080\n"
                                          "database = sqlite:/var/lib/skyrend/scores.db   ; where the scores go\n"
                                          "download_url = https://korvania-skyrend.example/#downloads\n"
                                          "pattern = a;b#c\n"
                                          "allowed_origin =\n"
                                          "only_a_comment = ; nothing here\n"
                                          "threads = 16\n"
                                          "submit_rate = 1.0\t# per second\n"
                                          "trust_forwarded_for = yes\n"
                                          "quoted = \"  kept \\\"as\\\" written ; \"  ; a comment\n"
                                          "\"odd=key\" = x\n",
                                          engine::IniValues::texts);
    ASSERT_TRUE(parsed) << parsed.error.line << ": " << parsed.error.message;
    const std::pair<const char*, const char*> expected[] = {
        {"listen", "127.0.0.1:8080"},
        {"database", "sqlite:/var/lib/skyrend/scores.db"},
        {"download_url", "https://korvania-skyrend.example/#downloads"},
        {"pattern", "a;b#c"},
        {"allowed_origin", ""},
        {"only_a_comment", ""},
        {"threads", "16"},
        {"submit_rate", "1.0"},
        {"trust_forwarded_for", "yes"},
        {"quoted", "  kept \"as\" written ; "},
        {"odd=key", "x"},
    };
    for (const auto& [key, text] : expected) {
        SCOPED_TRACE(key);
        const IniValue* value = parsed.file->find("server", key);
        ASSERT_NE(value, nullptr);
        // The expected value is always a string, so 16 read as an integer would fail even though
        // its digits match.
        EXPECT_EQ(*value, IniValue(std::string(text)));
    }
    // Written back, every value is a quoted text, which reads the same either way.
    const std::string written = engine::format_ini(*parsed.file);
    for (const engine::IniValues values : {engine::IniValues::texts, engine::IniValues::typed}) {
        const auto again = engine::parse_ini(written, values);
        ASSERT_TRUE(again) << written;
        EXPECT_EQ(engine::format_ini(*again.file), written);
    }
}

TEST(Ini, KeepsFileOrder) {
    // Sections and keys are written in the order they were first added, not sorted, which is why b
    // comes before a and z before x.
    engine::IniFile file;
    file.set("b", "z", std::int64_t{1});
    file.set("a", "y", std::int64_t{2});
    file.set("b", "x", std::int64_t{3});
    file.set("b", "z", std::int64_t{4});  // an existing key keeps its place
    file.add_section("empty");
    // Erasing reports whether there was anything to remove, so the second call returns false.
    // Section a loses its only key here but keeps its place, and w is later written under it,
    // ahead of the empty section.
    ASSERT_TRUE(file.erase("a", "y"));
    EXPECT_FALSE(file.erase("a", "y"));
    file.set("a", "w", std::int64_t{5});
    const std::string text = engine::format_ini(file);
    EXPECT_EQ(text, "[b]\nz=4\nx=3\n\n[a]\nw=5\n\n[empty]\n");
    const auto parsed = engine::parse_ini(text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(engine::format_ini(*parsed.file), text);
}

TEST(Ini, AnyNameIsWrittenSoThatItReadsBackTheSame) {
    // Location ids and statistic names come from packs and answers: "=", a leading "[" or ";",
    // a carriage return or blanks must not make a save unwritable (or read back as another name).
    const std::pair<const char*, const char*> names[] = {
        {"s", "a=b"}, {"s", " lead"}, {"s", "trail "}, {"s", "line\nbreak"}, {"s", "cr\rinside"}, {"s", ""},
        {"s", "[k"},  {"s", ";k"},    {"s", "#k"},     {"s", "\"quoted\""}, {"s", "\"x=1"},     {"s", "back\\"},
        {"sec\nx", "k"}, {" s", "k"}, {"", "k"}, {"\"s\"", "k"}, {"a]b", "k"}, {"s", "Fort Kessel (east)"},
    };
    engine::IniFile file;
    // Every value spells out its own section and key, so an entry that came back under another
    // name would be noticed by its content too.
    for (const auto& [section, key] : names) file.set(section, key, std::string(section) + "/" + key);
    const std::string text = engine::format_ini(file);
    const auto parsed = engine::parse_ini(text);
    ASSERT_TRUE(parsed) << parsed.error.line << ": " << parsed.error.message << "\n" << text;
    for (const auto& [section, key] : names) {
        SCOPED_TRACE(std::string(section) + "/" + key);
        // The lookup uses the exact original name, so a key " lead" that came back as "lead" would
        // not be found.
        const IniValue* back = parsed.file->find(section, key);
        ASSERT_NE(back, nullptr) << text;
        EXPECT_EQ(*back, IniValue(std::string(section) + "/" + key));
    }
    EXPECT_EQ(engine::format_ini(*parsed.file), text);
    // Names that can stand bare are written as today's files have them.
    EXPECT_NE(text.find("\nFort Kessel (east)=\"s/Fort Kessel (east)\"\n"), std::string::npos) << text;
}

TEST(Ini, NumbersThatAreNotFiniteAreValuesThatDoNotParse) {
    // Each is left out with a warning naming its line, so its reader uses its default; the rest
    // of the file still reads.
    const char* const cases[] = {"nan", "-nan", "inf", "-inf", "infinity", "1e999", "-1e999", "99999999999999999999",
                                 "-9223372036854775809"};
    // Besides the non-finite words, the list has reals too large for a double and integers outside
    // 64 bits, the last being one below the minimum. Such integers are left out as well, not
    // turned into reals.
    for (const char* literal : cases) {
        SCOPED_TRACE(literal);
        const auto parsed = engine::parse_ini(std::string("[s]\nbefore=1\nk = ") + literal + "  ; note\nafter=2.5\n");
        ASSERT_TRUE(parsed) << parsed.error.message;
        EXPECT_FALSE(parsed.file->has("s", "k"));
        EXPECT_EQ(*parsed.file->find("s", "before"), IniValue(std::int64_t{1}));
        EXPECT_EQ(*parsed.file->find("s", "after"), IniValue(2.5));
        ASSERT_EQ(parsed.skipped.size(), 1u);
        EXPECT_EQ(parsed.skipped[0].line, 3);
    }
    // Quotes make it an ordinary text, so only the bare word is refused.
    EXPECT_EQ(*engine::parse_ini("[s]\nk=\"nan\"\n").file->find("s", "k"), IniValue(std::string("nan")));
    EXPECT_FALSE(engine::parse_ini_literal("inf").has_value());
}

TEST(Ini, ArbitraryBytesNeverCrashTheReader) {
    // The fixed seed makes every run try the same texts, so a failure can be repeated.
    std::mt19937 random(1234);
    const std::string seed_text = "[s]\nk=\"a\\\"b\"\nn=-12\nr=0.5\nb=true\n[t]\nx=1e3\n";
    const std::string alphabet = "[]=\"\\;#\n\r\t ab01.-+e";
    // Rounds divisible by four use arbitrary bytes, the other even ones draw from characters that
    // matter to the format, and odd ones replace one to four bytes of a valid text. The last kind
    // gets deeper into the parser than noise would. A random length of 0 also covers the empty
    // text.
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        if (round % 2 == 0) {
            const int length = static_cast<int>(random() % 200);
            for (int i = 0; i < length; ++i)
                text += round % 4 == 0 ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()];
        } else {
            text = seed_text;
            for (int edits = static_cast<int>(random() % 4) + 1; edits > 0; --edits)
                text[random() % text.size()] = alphabet[random() % alphabet.size()];
        }
        const auto parsed = engine::parse_ini(text);
        // A refusal is a fine outcome here as long as it names a real line; there is no file to
        // write back then.
        if (!parsed) {
            EXPECT_GE(parsed.error.line, 1);
            continue;
        }
        // Whatever reads, writes back to a text that reads back the same.
        const std::string written = engine::format_ini(*parsed.file);
        const auto again = engine::parse_ini(written);
        ASSERT_TRUE(again) << written;
        EXPECT_EQ(engine::format_ini(*again.file), written);
    }
}

TEST(Ini, ConversionsForReadersOfAnotherType) {
    const IniValue text_number = std::string(" 42 ");
    // The second argument is the fallback, and -1 differs from each successful result, so the two
    // cannot be confused. Reals are cut towards zero, 3.9 to 3 and -3.9 to -3, while 1e30 and NaN
    // fit no integer and give the fallback. Text is converted when it holds a number, even with
    // blanks around it.
    EXPECT_EQ(engine::ini_to_int(IniValue(3.9), -1), 3);
    EXPECT_EQ(engine::ini_to_int(IniValue(-3.9), -1), -3);
    EXPECT_EQ(engine::ini_to_int(IniValue(1e30), -1), -1);
    EXPECT_EQ(engine::ini_to_int(IniValue(std::nan("")), -1), -1);
    EXPECT_EQ(engine::ini_to_int(IniValue(true), -1), 1);
    EXPECT_EQ(engine::ini_to_int(text_number, -1), 42);
    EXPECT_EQ(engine::ini_to_int(IniValue(std::string("many")), -1), -1);
    EXPECT_EQ(engine::ini_to_real(IniValue(std::int64_t{7}), -1.0), 7.0);
    EXPECT_EQ(engine::ini_to_real(IniValue(std::string("2.5")), -1.0), 2.5);
    EXPECT_EQ(engine::ini_to_real(IniValue(std::string("")), -1.0), -1.0);
    EXPECT_EQ(engine::ini_to_text(IniValue(std::int64_t{-13})), "-13");
    EXPECT_EQ(engine::ini_to_text(IniValue(false)), "false");
    // The fallback is the opposite of the expected answer in this line and the next two, so each
    // result must come from the value itself: non-zero is true, zero is false, and the text "true"
    // is understood.
    EXPECT_TRUE(engine::ini_to_bool(IniValue(std::int64_t{2}), false));
    EXPECT_FALSE(engine::ini_to_bool(IniValue(0.0), true));
    EXPECT_TRUE(engine::ini_to_bool(IniValue(std::string("true")), false));
    EXPECT_TRUE(engine::ini_to_bool(IniValue(std::string("yes")), true));
}

}  // namespace
