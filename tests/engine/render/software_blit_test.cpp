// Drawing pictures straight into pixels in memory: blend accuracy, nearest scaling as SDL picks
// its pixels, turned pictures, skipped clear runs, and big draws shared among worker threads.
#include "engine/render/software_blit.h"

#include "engine/platform/platform.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>
#endif

#include <thread>

namespace engine::soft {
namespace {

std::uint32_t argb(int a, int r, int g, int b) {
    return (static_cast<std::uint32_t>(a) << 24) | (static_cast<std::uint32_t>(r) << 16) |
           (static_cast<std::uint32_t>(g) << 8) | static_cast<std::uint32_t>(b);
}
int channel(std::uint32_t p, int shift) { return static_cast<int>((p >> shift) & 255u); }

struct Picture {
    int width, height;
    std::vector<std::uint32_t> pixels;
    Picture(int w, int h, std::uint32_t fill) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}
    Target target() { return {pixels.data(), width, width, height}; }
    Source source() const { return {pixels.data(), width, width, height, nullptr}; }
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// A picture with every kind of pixel: clear, opaque and part-transparent, colours all over.
Picture varied_picture(int w, int h) {
    Picture p(w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int a = (x * 37 + y * 11) % 5 == 0 ? 0 : (x * 7 + y * 13) % 4 == 0 ? 255 : (x * 29 + y * 3) % 256;
            p.pixels[static_cast<std::size_t>(y) * w + x] = argb(a, (x * 5) % 256, (y * 9) % 256, (x + y) % 256);
        }
    return p;
}

// Every opacity over several backgrounds, with and without an opacity multiplier, in one long
// row: each pixel within 2 of 255 of the exact blend, and the same whichever place in the row it
// has (the wide loop and the pixels left at a run's end compute the same sums).
TEST(SoftwareBlit, BlendsLandNearTheExactBlendWhereverAPixelSitsInItsRow) {
    const std::uint32_t unders[] = {argb(255, 0, 0, 0), argb(255, 255, 255, 255), argb(255, 51, 102, 153),
                                    argb(255, 200, 30, 90)};
    for (const std::uint8_t opacity : {std::uint8_t{255}, std::uint8_t{128}, std::uint8_t{46}, std::uint8_t{1}}) {
        for (const std::uint32_t under : unders) {
            SCOPED_TRACE(testing::Message() << "opacity " << int{opacity} << " under " << std::hex << under);
            Picture source(256, 1, 0);
            for (int a = 0; a < 256; ++a) source.pixels[static_cast<std::size_t>(a)] = argb(a, 224, 42, (a * 3) % 256);
            Picture row(256, 1, under);
            draw_rect(row.target(), {0, 0, 256, 1}, source.source(), {0, 0, 256, 1}, {0, 0, 256, 1}, false, false,
                      Blend::blend, Tint{255, 255, 255, opacity});
            int worst = 0;
            for (int a = 0; a < 256; ++a) {
                const double alpha = std::floor(a * opacity / 255.0) / 255.0;
                const std::uint32_t s = source.at(a, 0), got = row.at(a, 0);
                for (const int shift : {0, 8, 16}) {
                    const double exact = channel(s, shift) * alpha + channel(under, shift) * (1.0 - alpha);
                    worst = std::max(worst, static_cast<int>(std::ceil(std::abs(channel(got, shift) - exact) - 1e-9)));
                }
                EXPECT_EQ(channel(got, 24), 255) << "an opaque screen stays opaque";
                // The same pixel drawn alone, as the last of a short run.
                Picture one(3, 1, under);
                const Source single{&source.pixels[static_cast<std::size_t>(a)], 1, 1, 1, nullptr};
                draw_rect(one.target(), {0, 0, 3, 1}, single, {0, 0, 1, 1}, {2, 0, 1, 1}, false, false, Blend::blend,
                          Tint{255, 255, 255, opacity});
                EXPECT_EQ(one.at(2, 0), got) << "alpha " << a;
            }
            EXPECT_LE(worst, 2);
            EXPECT_EQ(row.at(0, 0), under) << "a clear pixel changes nothing";
            if (opacity == 255) {
                EXPECT_EQ(row.at(255, 0), source.at(255, 0)) << "an opaque pixel replaces";
            }
        }
    }
}

// A colour multiplier darkens as SDL's does (channel × tint / 255); copying and adding too.
TEST(SoftwareBlit, TintsCopiesAndAddsFollowSdlsEquations) {
    Picture source(1, 1, argb(200, 100, 200, 250));
    Picture blended(1, 1, argb(255, 0, 0, 0));
    draw_rect(blended.target(), {0, 0, 1, 1}, source.source(), {0, 0, 1, 1}, {0, 0, 1, 1}, false, false, Blend::blend,
              Tint{128, 255, 0, 255});
    EXPECT_NEAR(channel(blended.at(0, 0), 16), 100 * 128 / 255 * 200 / 255.0, 1.0);
    EXPECT_NEAR(channel(blended.at(0, 0), 8), 200 * 200 / 255.0, 1.0);
    EXPECT_EQ(channel(blended.at(0, 0), 0), 0);

    Picture copied(1, 1, argb(255, 9, 9, 9));
    draw_rect(copied.target(), {0, 0, 1, 1}, source.source(), {0, 0, 1, 1}, {0, 0, 1, 1}, false, false, Blend::none,
              Tint{255, 255, 255, 255});
    EXPECT_EQ(copied.at(0, 0), source.at(0, 0)) << "copied as it is, alpha too";

    Picture added(1, 1, argb(255, 100, 100, 100));
    draw_rect(added.target(), {0, 0, 1, 1}, source.source(), {0, 0, 1, 1}, {0, 0, 1, 1}, false, false, Blend::add,
              Tint{});
    EXPECT_EQ(added.at(0, 0), argb(255, 100 + 100 * 200 / 255, 255, 255)) << "green and blue clamped at 255";
}

// Scaled by SDL's nearest rule: destination pixel i takes source pixel (step / 2 + i · step) >> 16
// with step = (source << 16) / destination; a flip mirrors the result, and a destination that
// reaches past the target's edge keeps the same sampling as if it did not.
TEST(SoftwareBlit, ScalingPicksThePixelsSdlPicksAndFlipsMirrorThem) {
    Picture source(3, 1, 0);
    for (int x = 0; x < 3; ++x) source.pixels[static_cast<std::size_t>(x)] = argb(255, x, 0, 0);
    const auto drawn = [&](int dest_x, bool flip) {
        Picture out(7, 1, argb(255, 99, 0, 0));
        draw_rect(out.target(), {0, 0, 7, 1}, source.source(), {0, 0, 3, 1}, {dest_x, 0, 7, 1}, flip, false,
                  Blend::none, Tint{});
        std::vector<int> picked;
        for (int x = 0; x < 7; ++x) picked.push_back(channel(out.at(x, 0), 16));
        return picked;
    };
    const std::uint32_t step = (3u << 16) / 7u;
    std::vector<int> expected;
    for (std::uint32_t i = 0; i < 7; ++i) expected.push_back(static_cast<int>((step / 2 + i * step) >> 16));
    EXPECT_EQ(drawn(0, false), expected);
    std::vector<int> mirrored(expected.rbegin(), expected.rend());
    EXPECT_EQ(drawn(0, true), mirrored);
    std::vector<int> shifted(expected.begin() + 2, expected.end());
    shifted.insert(shifted.end(), {99, 99});
    EXPECT_EQ(drawn(-2, false), shifted);

    // At its own size a flip reads each row backwards, clipped on either side.
    const Picture wide = varied_picture(37, 3);
    for (const int x : {-5, 0, 9}) {
        Picture out(40, 3, argb(255, 1, 1, 1));
        draw_rect(out.target(), {0, 0, 40, 3}, wide.source(), {0, 0, 37, 3}, {x, 0, 37, 3}, true, false, Blend::none,
                  Tint{});
        for (int y = 0; y < 3; ++y)
            for (int px = 0; px < 40; ++px) {
                const int i = px - x;
                const std::uint32_t want = i >= 0 && i < 37 ? wide.at(36 - i, y) : argb(255, 1, 1, 1);
                ASSERT_EQ(out.at(px, y), want) << "at " << x << ": " << px << "," << y;
            }
    }
}

// Turned a quarter: the pixel whose centre is (x + 0.5, y + 0.5) shows the source pixel the
// inverse transform sends it to; pixels beyond the picture are left alone.
TEST(SoftwareBlit, ATurnedPictureShowsThePixelsItsInverseTransformFinds) {
    Picture source(4, 2, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) source.pixels[static_cast<std::size_t>(y * 4 + x)] = argb(255, x, y, 7);
    // Screen (sx, sy) ← source (sy, 1 − sx + 1) … a quarter turn with the picture at x ∈ [0, 2), y ∈ [0, 4).
    const double to_source[6] = {0.0, -1.0, 1.0, 0.0, 0.0, 2.0};
    Picture out(6, 6, argb(255, 50, 50, 50));
    draw_affine(out.target(), {0, 0, 6, 6}, source.source(), {0, 0, 4, 2}, to_source, {0, 0, 6, 6}, Blend::none, Tint{});
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const double u = y + 0.5, v = 2.0 - (x + 0.5);
            const bool inside = u >= 0 && u < 4 && v >= 0 && v < 2;
            const std::uint32_t want = inside ? source.at(static_cast<int>(u), static_cast<int>(v)) : argb(255, 50, 50, 50);
            EXPECT_EQ(out.at(x, y), want) << x << "," << y;
        }
}

// The clear run of each row is skipped, to the same pixels; a big draw shared out among the
// workers gives the pixels the same draw gives in pieces too small to share.
TEST(SoftwareBlit, SkippingClearRunsAndSharingRowsChangeNoPixel) {
    // Big enough to be shared out: more than four 1280x720 screens of pixels.
    constexpr int W = 2048, H = 1856;
    Picture source = varied_picture(W, H);
    std::vector<ClearSpan> spans(H);
    for (int y = 0; y < H; ++y) {
        spans[static_cast<std::size_t>(y)] = {W / 4 + y % 50, 3 * W / 4 - y % 30};  
        for (int x = spans[static_cast<std::size_t>(y)].x0; x < spans[static_cast<std::size_t>(y)].x1; ++x)
            source.pixels[static_cast<std::size_t>(y) * W + x] = 0;
    }
    Source with_spans = source.source();
    with_spans.clear_rows = spans.data();
    const Picture under = varied_picture(W + 40, H + 20);
    for (const std::uint8_t opacity : {std::uint8_t{255}, std::uint8_t{90}}) {
        Picture whole = under, pieces = under;
        draw_rect(whole.target(), {0, 0, W + 40, H + 20}, with_spans, {0, 0, W, H}, {13, 7, W, H}, false, false,
                  Blend::blend, Tint{255, 255, 255, opacity});
        for (int y = 0; y < H; y += 16)
            draw_rect(pieces.target(), {0, 0, W + 40, H + 20}, source.source(), {0, y, W, std::min(16, H - y)},
                      {13, 7 + y, W, std::min(16, H - y)}, false, false, Blend::blend, Tint{255, 255, 255, opacity});
        EXPECT_EQ(whole.pixels, pieces.pixels) << "opacity " << int{opacity};
    }
    Picture scaled_whole = under, scaled_pieces = under;
    draw_rect(scaled_whole.target(), {0, 0, W + 40, H + 20}, source.source(), {0, 0, W, H}, {-5, -3, W + 50, H + 26},
              true, false, Blend::blend, Tint{});
    for (int y = 0; y < H + 20; y += 8)
        draw_rect(scaled_pieces.target(), {0, y, W + 40, 8}, source.source(), {0, 0, W, H}, {-5, -3, W + 50, H + 26},
                  true, false, Blend::blend, Tint{});
    EXPECT_EQ(scaled_whole.pixels, scaled_pieces.pixels) << "scaled, mirrored and clipped";
}

// Thousands of shared draws back to back, of every height: each row is drawn once per draw and
// never by a worker still busy with the draw before (which would write through a stale plan).
TEST(SoftwareBlit, EveryRowOfASharedDrawIsDrawnOnceEvenWhenDrawsFollowEachOtherClosely) {
    struct Counts {
        std::vector<std::atomic<int>> rows;
        explicit Counts(int n) : rows(static_cast<std::size_t>(n)) {}
    };
    for (int round = 0; round < 3000; ++round) {
        const int rows = 1 + round % 97;
        Counts counts(rows);
        parallel_rows(
            rows,
            [](void* context, int first, int end) {
                auto& c = *static_cast<Counts*>(context);
                for (int r = first; r < end; ++r) c.rows[static_cast<std::size_t>(r)].fetch_add(1);
            },
            &counts);
        for (int r = 0; r < rows; ++r) ASSERT_EQ(counts.rows[static_cast<std::size_t>(r)].load(), 1) << "round " << round << " row " << r;
    }
}

#if defined(__linux__)  // affinity masks as Linux sets them (taskset, a container's CPU set)
// The helpers follow the CPUs the process may use (taskset, a container), not the machine's count.
TEST(SoftwareBlit, HelpersFollowTheAffinityMask) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) cpus.push_back(cpu);
    ASSERT_FALSE(cpus.empty());
    set_draw_helpers(-1);
    struct Case {
        std::size_t cpus;
        int helpers;
    };
    for (const Case c : {Case{1, 0}, Case{2, 1}, Case{4, 3}, Case{6, 5}, Case{8, 5}}) {
        if (c.cpus > cpus.size()) continue;  // a machine with fewer CPUs than the case
        int seen_cpus = -1, seen_helpers = -1;
        // Affinity is per thread: a thread of its own, so the test's others keep theirs.
        std::thread pinned([&] {
            cpu_set_t some;
            CPU_ZERO(&some);
            for (std::size_t i = 0; i < c.cpus; ++i) CPU_SET(cpus[i], &some);
            if (sched_setaffinity(0, sizeof some, &some) != 0) return;
            seen_cpus = usable_cpu_count();
            seen_helpers = draw_helpers();
        });
        pinned.join();
        EXPECT_EQ(seen_cpus, static_cast<int>(c.cpus));
        EXPECT_EQ(seen_helpers, c.helpers) << c.cpus << " CPUs";
    }
    // Asked for, the number stands whatever the CPUs (within the cap); -1 goes back to them.
    set_draw_helpers(0);
    EXPECT_EQ(draw_helpers(), 0);
    set_draw_helpers(3);
    EXPECT_EQ(draw_helpers(), 3);
    set_draw_helpers(40);
    EXPECT_EQ(draw_helpers(), 5);
    set_draw_helpers(-1);
    EXPECT_EQ(draw_helpers(), std::min(usable_cpu_count() - 1, 5));
}
#endif

TEST(SoftwareBlit, FillStaysInsideTheTargetAndScaledCopiesMatchTheScaledDraw) {
    Picture out(8, 4, argb(255, 1, 2, 3));
    fill(out.target(), {-3, 2, 5, 9}, argb(255, 9, 9, 9));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(out.at(x, y), x < 2 && y >= 2 ? argb(255, 9, 9, 9) : argb(255, 1, 2, 3)) << x << "," << y;

    const Picture source = varied_picture(33, 17);
    std::vector<std::uint32_t> copy;
    scale_into(copy, 50, 21, source.source(), {2, 1, 30, 15});
    Picture drawn(50, 21, 0);
    draw_rect(drawn.target(), {0, 0, 50, 21}, source.source(), {2, 1, 30, 15}, {0, 0, 50, 21}, false, false,
              Blend::none, Tint{});
    EXPECT_EQ(copy, drawn.pixels);
}

}  // namespace
}  // namespace engine::soft
