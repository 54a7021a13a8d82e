/*
 * Checks parse_command_line() through the variant it returns: AppOptions when the arguments are
 * accepted, CommandLineError when they are refused. Accepted cases then read single fields,
 * including optional ones where "not given" must stay distinct from a value.
 */
#include "engine/app/command_line.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(CommandLine, ReadsEveryDeveloperOption) {
    const auto parsed = parse_command_line({"--headless", "--frames", "60", "--fixed-dt", "0.02",
                                            "--scene", "Main", "--seed", "7", "--pack-dir", "/p",
                                            "--save-dir", "/s", "--screenshot", "out.png",
                                            "--fullscreen", "--input-script", "fight.txt"});
    // Stops the test here on a refusal; std::get below would throw on the wrong alternative.
    ASSERT_TRUE(std::holds_alternative<AppOptions>(parsed));
    const auto& o = std::get<AppOptions>(parsed);
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 60u);
    // An explicit step wins over the 1/60 that --headless alone gives.
    EXPECT_DOUBLE_EQ(*o.frame_dt(), 0.02);
    EXPECT_EQ(o.scene, "Main");
    EXPECT_EQ(o.seed, 7u);
    EXPECT_EQ(o.pack_dir, "/p");
    EXPECT_EQ(o.save_dir, "/s");
    EXPECT_EQ(o.screenshot, "out.png");
    EXPECT_EQ(o.fullscreen, true);
    EXPECT_EQ(o.input_script, "fight.txt");
}

TEST(CommandLine, HeadlessDefaultsToSixtyFramesASecondAndWindowedToTheRealClock) {
    const auto headless = std::get<AppOptions>(parse_command_line({"--headless"}));
    EXPECT_DOUBLE_EQ(*headless.frame_dt(), 1.0 / 60.0);
    const auto windowed = std::get<AppOptions>(parse_command_line({"--windowed"}));
    EXPECT_FALSE(windowed.frame_dt().has_value());
    EXPECT_EQ(windowed.fullscreen, false);
}

TEST(CommandLine, RejectsBadValues) {
    // Each inner list is a whole command line. "nan" needs its own case because it can parse as a
    // number, and every ordered comparison with it is false, so a plain "not positive" test would
    // let it through.
    const std::vector<std::vector<std::string>> bad = {
        {"--frames"}, {"--frames", "0"}, {"--frames", "ten"}, {"--fixed-dt", "-1"},
        {"--fixed-dt", "nan"}, {"--seed", "x"}, {"--scene"}, {"--bogus"}, {"--screenshot"},
        {"--no-draw"},  // a window that is never drawn shows nothing
        {"--headless", "--draw-threads"}, {"--headless", "--draw-threads", "-1"},
        {"--headless", "--draw-threads", "two"}, {"--headless", "--draw-threads", "65"},
        {"--draw-threads", "2"},  // a window's drawing is SDL's own
    };
    // The longest list has three arguments, so the message shows the failing command line in full.
    for (const auto& args : bad)
        EXPECT_TRUE(std::holds_alternative<CommandLineError>(parse_command_line(args)))
            << args[0] << (args.size() > 1 ? " " + args[1] : std::string()) << (args.size() > 2 ? " " + args[2] : std::string());
}

TEST(CommandLine, NoDrawGoesWithHeadless) {
    // --no-draw comes first on purpose: whether it is allowed depends on an argument that follows
    // it.
    const auto parsed = parse_command_line({"--no-draw", "--headless"});
    ASSERT_TRUE(std::holds_alternative<AppOptions>(parsed));
    EXPECT_TRUE(std::get<AppOptions>(parsed).no_draw);
    EXPECT_FALSE(std::get<AppOptions>(parse_command_line({"--headless"})).no_draw);
}

TEST(CommandLine, DrawThreadsAreReadAndOtherwiseLeftToTheCpus) {
    // 0 and 64 are the accepted ends of the range; -1 and 65 are refused in RejectsBadValues.
    for (const int threads : {0, 3, 64}) {
        const auto parsed = parse_command_line({"--headless", "--draw-threads", std::to_string(threads)});
        ASSERT_TRUE(std::holds_alternative<AppOptions>(parsed)) << threads;
        EXPECT_EQ(std::get<AppOptions>(parsed).draw_threads, threads);
    }
    // Without the option the field stays empty, which differs from an explicit 0.
    EXPECT_FALSE(std::get<AppOptions>(parse_command_line({"--headless"})).draw_threads.has_value());
}
