#include "engine/render/software_blit.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "engine/platform/platform.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define SKYREND_SOFT_AVX2 1
#endif

namespace engine::soft {

namespace {

// Exact for every product of two bytes: floor(x / 255) and x / 255 rounded to nearest.
inline std::uint32_t div255_floor(std::uint32_t x) { return (x + 1 + ((x + 1) >> 8)) >> 8; }
inline std::uint32_t div255_round(std::uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

struct Channels {
    std::uint32_t b, g, r, a;
};

inline Channels split(std::uint32_t p) { return {p & 255u, (p >> 8) & 255u, (p >> 16) & 255u, p >> 24}; }
inline std::uint32_t join(std::uint32_t b, std::uint32_t g, std::uint32_t r, std::uint32_t a) {
    return b | (g << 8) | (r << 16) | (a << 24);
}

inline Channels tinted(std::uint32_t p, Tint t) {
    const Channels c = split(p);
    return {div255_floor(c.b * t.b), div255_floor(c.g * t.g), div255_floor(c.r * t.r), div255_floor(c.a * t.a)};
}

// One pixel of SDL_BLENDMODE_BLEND: colour = s·a + d·(1 − a), alpha = a + d_a·(1 − a). The vector
// loop below computes the very same numbers, so a pixel does not depend on where a run starts.
inline std::uint32_t blend_pixel(std::uint32_t s, std::uint32_t d, Tint t, bool plain) {
    const Channels c = plain ? split(s) : tinted(s, t);
    if (c.a == 0) return d;
    if (c.a == 255) return join(c.b, c.g, c.r, 255);
    const Channels under = split(d);
    const std::uint32_t ia = 255 - c.a;
    return join(div255_round(c.b * c.a + under.b * ia), div255_round(c.g * c.a + under.g * ia),
                div255_round(c.r * c.a + under.r * ia), div255_round(255 * c.a + under.a * ia));
}

void blend_row(std::uint32_t* d, const std::uint32_t* s, int n, Tint t) {
    const bool plain = t.plain();
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i c255 = _mm_set1_epi16(255);
    const __m128i c128 = _mm_set1_epi16(128);
    const __m128i one = _mm_set1_epi16(1);
    const __m128i colour_lanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    const __m128i alpha_full = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    const __m128i mod = _mm_set_epi16(t.a, t.r, t.g, t.b, t.a, t.r, t.g, t.b);
    const __m128i alpha_bits = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const auto half = [&](__m128i s16, __m128i d16) {
        if (!plain) {
            __m128i x = _mm_add_epi16(_mm_mullo_epi16(s16, mod), one);
            s16 = _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
        }
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xFF), 0xFF);
        s16 = _mm_or_si128(_mm_and_si128(s16, colour_lanes), alpha_full);
        __m128i x = _mm_add_epi16(_mm_mullo_epi16(s16, a), _mm_mullo_epi16(d16, _mm_sub_epi16(c255, a)));
        x = _mm_add_epi16(x, c128);
        return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
    };
    for (; i + 4 <= n; i += 4) {
        const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i sa = _mm_and_si128(sp, alpha_bits);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(sa, zero)) == 0xFFFF) continue;  // all four clear
        if (plain && _mm_movemask_epi8(_mm_cmpeq_epi32(sa, alpha_bits)) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), sp);
            continue;
        }
        const __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i lo = half(_mm_unpacklo_epi8(sp, zero), _mm_unpacklo_epi8(dp, zero));
        const __m128i hi = half(_mm_unpackhi_epi8(sp, zero), _mm_unpackhi_epi8(dp, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i) d[i] = blend_pixel(s[i], d[i], t, plain);
}

#if defined(SKYREND_SOFT_AVX2)
// With AVX2, pictures whose colour is not tinted blend eight pixels at a time through byte
// multiply-adds: the opacity goes to 7 bits (w = a / 2 of 127), so a pixel lands within 1.5 of
// 255 of the exact blend, fully clear and fully opaque pixels exactly. The same sum serves the
// pixels left over at a run's end, so a pixel never depends on where its run starts.
inline std::uint32_t blend_pixel_7bit(std::uint32_t s, std::uint32_t d, std::uint32_t a) {
    const std::uint32_t w = a >> 1;
    if (w == 0) return d;
    const auto mix = [&](int shift, std::uint32_t top) {
        const std::uint32_t x = ((d >> shift) & 255u) * (127 - w) + top * w + 63;
        return ((x * 516u) >> 16) << shift;
    };
    return mix(0, s & 255u) | mix(8, (s >> 8) & 255u) | mix(16, (s >> 16) & 255u) | mix(24, 255u);
}

/// Eight opacities (one a 32-bit lane, 0..255) to the 7-bit weights w = floor(floor(a · opacity
/// / 255) / 2), exactly: x / 255 is (x · 0x8081) >> 23 for every product of two bytes.
__attribute__((target("avx2"))) inline __m256i weights_avx2(__m256i a, std::uint8_t opacity) {
    if (opacity == 255) return _mm256_srli_epi32(a, 1);
    const __m256i product = _mm256_mullo_epi16(a, _mm256_set1_epi32(opacity));
    return _mm256_srli_epi32(_mm256_mulhi_epu16(product, _mm256_set1_epi32(0x8081)), 8);
}

/// Eight pixels `under` mixed with eight `top` ones by their weights `w` (0..127):
/// (under · (127 − w) + top · w) / 127, a channel at a time through byte multiply-adds.
__attribute__((target("avx2"))) inline __m256i mix_avx2(__m256i under, __m256i top, __m256i w) {
    // Each pixel's weight pair (127 − w, w) copied to its four channels, for the low and the
    // high pair of pixels of each 128-bit lane.
    const __m256i spread_lo = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5,
                                               0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5);
    const __m256i spread_hi = _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13,
                                               8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13);
    const __m256i c63 = _mm256_set1_epi16(63), c516 = _mm256_set1_epi16(516);
    const __m256i pair = _mm256_or_si256(_mm256_sub_epi32(_mm256_set1_epi32(127), w), _mm256_slli_epi32(w, 8));
    const __m256i lo = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(under, top), _mm256_shuffle_epi8(pair, spread_lo));
    const __m256i hi = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(under, top), _mm256_shuffle_epi8(pair, spread_hi));
    const __m256i out_lo = _mm256_mulhi_epu16(_mm256_add_epi16(lo, c63), c516);  // / 127, rounded
    const __m256i out_hi = _mm256_mulhi_epu16(_mm256_add_epi16(hi, c63), c516);
    return _mm256_packus_epi16(out_lo, out_hi);
}

__attribute__((target("avx2"))) void blend_row_avx2(std::uint32_t* d, const std::uint32_t* s, int n,
                                                    std::uint8_t opacity) {
    const __m256i alpha_bits = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i sp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i sa = _mm256_and_si256(sp, alpha_bits);
        if (_mm256_testz_si256(sa, sa)) continue;  // all eight clear
        if (opacity == 255 && _mm256_movemask_epi8(_mm256_cmpeq_epi32(sa, alpha_bits)) == -1) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), sp);
            continue;
        }
        const __m256i w = weights_avx2(_mm256_srli_epi32(sp, 24), opacity);
        if (_mm256_testz_si256(w, w)) continue;
        const __m256i dp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        const __m256i top = _mm256_or_si256(sp, alpha_bits);  // the result's alpha: a + d_a·(1 − a)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), mix_avx2(dp, top, w));
    }
    for (; i < n; ++i) {
        const std::uint32_t a = div255_floor((s[i] >> 24) * opacity);
        d[i] = blend_pixel_7bit(s[i], d[i], a);
    }
}

// The same blend for a picture of one colour, its opacity read from a byte a pixel.
__attribute__((target("avx2"))) void overlay_row_avx2(std::uint32_t* d, const std::uint8_t* alpha, int n,
                                                      std::uint32_t colour, std::uint8_t opacity) {
    const __m256i top = _mm256_set1_epi32(static_cast<int>(colour | 0xFF000000u));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i a = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(alpha + i)));
        if (_mm256_testz_si256(a, a)) continue;
        const __m256i w = weights_avx2(a, opacity);
        if (_mm256_testz_si256(w, w)) continue;
        const __m256i dp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), mix_avx2(dp, top, w));
    }
    for (; i < n; ++i) d[i] = blend_pixel_7bit(colour, d[i], div255_floor(std::uint32_t{alpha[i]} * opacity));
}

const bool t_has_avx2 = __builtin_cpu_supports("avx2");
#endif

void copy_row(std::uint32_t* d, const std::uint32_t* s, int n, Tint t) {
    if (t.plain()) {
        std::memcpy(d, s, static_cast<std::size_t>(n) * sizeof(std::uint32_t));
        return;
    }
    for (int i = 0; i < n; ++i) {
        const Channels c = tinted(s[i], t);
        d[i] = join(c.b, c.g, c.r, c.a);
    }
}

void add_row(std::uint32_t* d, const std::uint32_t* s, int n, Tint t) {
    for (int i = 0; i < n; ++i) {
        const Channels c = tinted(s[i], t);
        if (c.a == 0) continue;
        const Channels under = split(d[i]);
        d[i] = join(std::min(255u, under.b + div255_floor(c.b * c.a)), std::min(255u, under.g + div255_floor(c.g * c.a)),
                    std::min(255u, under.r + div255_floor(c.r * c.a)), under.a);
    }
}

void run_row(Blend blend, std::uint32_t* d, const std::uint32_t* s, int n, Tint t) {
    switch (blend) {
        case Blend::none: copy_row(d, s, n, t); break;
        case Blend::blend:
#if defined(SKYREND_SOFT_AVX2)
            if (t_has_avx2 && (t.r & t.g & t.b) == 255) {
                blend_row_avx2(d, s, n, t.a);
                break;
            }
#endif
            blend_row(d, s, n, t);
            break;
        case Blend::add: add_row(d, s, n, t); break;
    }
}

IntRect intersect(IntRect a, IntRect b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

/// Source column (or row) for each of `count` destination pixels from `first` on, as SDL's
/// nearest scaling picks it: a 16.16 step from half a step in.
void sample_indices(std::vector<int>& out, int first, int count, int source_start, int source_size, int dest_size,
                    bool flip, int limit) {
    out.resize(static_cast<std::size_t>(count));
    const std::uint64_t step = (static_cast<std::uint64_t>(source_size) << 16) / static_cast<std::uint64_t>(dest_size);
    for (int k = 0; k < count; ++k) {
        const int i = first + k;
        const int j = flip ? dest_size - 1 - i : i;
        const auto at = static_cast<int>((step / 2 + static_cast<std::uint64_t>(j) * step) >> 16);
        out[static_cast<std::size_t>(k)] = std::clamp(source_start + at, 0, limit - 1);
    }
}

thread_local std::vector<int> t_columns;
thread_local std::vector<int> t_rows;
thread_local std::vector<std::uint32_t> t_row;

/// `out[i] = from[n − 1 − i]`: a mirrored row.
void reverse_row_plain(std::uint32_t* out, const std::uint32_t* from, int n) {
    for (int i = 0; i < n; ++i) out[i] = from[n - 1 - i];
}
#if defined(SKYREND_SOFT_AVX2)
__attribute__((target("avx2"))) void reverse_row_avx2(std::uint32_t* out, const std::uint32_t* from, int n) {
    const __m256i backwards = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + n - 8 - i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permutevar8x32_epi32(v, backwards));
    }
    for (; i < n; ++i) out[i] = from[n - 1 - i];
}
#endif
void reverse_row(std::uint32_t* out, const std::uint32_t* from, int n) {
#if defined(SKYREND_SOFT_AVX2)
    if (t_has_avx2) {
        reverse_row_avx2(out, from, n);
        return;
    }
#endif
    reverse_row_plain(out, from, n);
}

/// A draw_rect worked out once, then drawn row by row (on one thread or several).
struct RectPlan {
    const Target* target;
    const Source* source;
    IntRect area, source_rect, dest;
    bool straight;       ///< 1:1 columns: rows are read straight from the source
    bool reversed;       ///< 1:1 columns mirrored: rows are read backwards
    const int* columns;  ///< source column per area column, when not straight
    const int* rows;     ///< source row per area row
    Blend blend;
    Tint tint;
};

void draw_plan_rows(void* context, int first, int end) {
    const RectPlan& p = *static_cast<const RectPlan*>(context);
    const IntRect& area = p.area;
    if (!p.straight || p.reversed) t_row.resize(static_cast<std::size_t>(area.w));
    for (int k = first; k < end; ++k) {
        const int source_y = p.rows[k];
        const std::uint32_t* source_row = p.source->pixels + static_cast<std::ptrdiff_t>(source_y) * p.source->pitch;
        std::uint32_t* row = p.target->pixels + static_cast<std::ptrdiff_t>(area.y + k) * p.target->pitch + area.x;
        if (p.reversed) {
            // The last column drawn reads from here, the first from `area.w − 1` further on.
            const std::uint32_t* back = source_row + p.source_rect.x + (p.dest.x + p.dest.w - (area.x + area.w));
            reverse_row(t_row.data(), back, area.w);
            run_row(p.blend, row, t_row.data(), area.w, p.tint);
            continue;
        }
        if (!p.straight) {
            for (int i = 0; i < area.w; ++i) t_row[static_cast<std::size_t>(i)] = source_row[p.columns[i]];
            run_row(p.blend, row, t_row.data(), area.w, p.tint);
            continue;
        }
        const std::uint32_t* from = source_row + p.source_rect.x + (area.x - p.dest.x);
        // The row is drawn around its clear run [clear0, clear1), which would blend to no change
        // (a copy still writes it); without one, the run is empty at the row's end.
        int clear0 = area.w, clear1 = area.w;
        if (p.source->clear_rows && p.blend != Blend::none) {
            const ClearSpan span = p.source->clear_rows[source_y];
            clear0 = std::clamp(p.dest.x + span.x0 - p.source_rect.x - area.x, 0, area.w);
            clear1 = std::clamp(p.dest.x + span.x1 - p.source_rect.x - area.x, clear0, area.w);
        }
#if defined(SKYREND_SOFT_AVX2)
        if (p.source->alpha && p.blend == Blend::blend && t_has_avx2 && (p.tint.r & p.tint.g & p.tint.b) == 255) {
            // One colour in many opacities: the opacity bytes alone.
            const std::uint8_t* alpha = p.source->alpha + static_cast<std::ptrdiff_t>(source_y) * p.source->width +
                                        p.source_rect.x + (area.x - p.dest.x);
            overlay_row_avx2(row, alpha, clear0, p.source->colour, p.tint.a);
            overlay_row_avx2(row + clear1, alpha + clear1, area.w - clear1, p.source->colour, p.tint.a);
            continue;
        }
#endif
        run_row(p.blend, row, from, clear0, p.tint);
        run_row(p.blend, row + clear1, from + clear1, area.w - clear1, p.tint);
    }
}

/// The smallest whole number at least `x` (|x| ≤ 1e9), without a call into the maths library.
inline int ceil_int(double x) {
    const int whole = static_cast<int>(x);
    return whole + (x > static_cast<double>(whole));
}

/// A turned frame of a sheet up to this size is copied out before it is drawn.
constexpr long long COMPACT_FRAME_PIXELS = 128 * 128;

/// Drawing of at least this many pixels is shared out among the helpers; less is drawn on the
/// calling thread. Waking a sleeping helper takes tens of microseconds of wall time (more on a
/// busy machine) and a few of CPU each: below about four full 1280x720 screens of pixels (a
/// millisecond of drawing on one core) the help comes too late to pay for itself. A headless
/// battle frame, menus and the HUD all draw less than that; screenshots of scaled-up pictures,
/// the capture tools' big boards and the stress scenes draw more. Measured by the offscreen rows
/// of `speed_summary` (bench/).
constexpr long long PARALLEL_MIN_PIXELS = 4LL * 1280 * 720;

/// At most this many helpers: past it the memory bus, not the cores, sets the pace.
constexpr int MAX_HELPERS = 5;

std::atomic<int> g_helpers_asked{-1};  // set_draw_helpers; -1: from the CPUs

// A few threads that take parts of a big draw. They sleep between draws (they never spin
// waiting for one), and the calling thread starts on the parts at once: a helper the system has
// not woken yet only means the caller draws more of it, so a shared draw never takes longer
// than drawing it alone by more than the wake-up call.
class RowWorkers {
public:
    explicit RowWorkers(int helpers) {
#if !defined(__EMSCRIPTEN__)
        try {
            for (int i = 0; i < helpers; ++i) threads_.emplace_back([this, i] { _loop(i + 1); });
        } catch (const std::system_error&) {
            // No more threads to be had: the ones started serve.
        }
#else
        (void)helpers;
#endif
    }
    ~RowWorkers() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
            generation_.fetch_add(1, std::memory_order_release);
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    RowWorkers(const RowWorkers&) = delete;
    RowWorkers& operator=(const RowWorkers&) = delete;

    int count() const { return static_cast<int>(threads_.size()); }

    void run(int rows, void (*job)(void*, int, int), void* context) {
        std::unique_lock<std::mutex> busy(run_mutex_, std::try_to_lock);
        if (!busy || threads_.empty() || rows < 2) {
            job(context, 0, rows);
            return;
        }
        const int parts = std::min(rows, PARTS);
        const Job next{job, context, rows, parts};
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // A helper that woke for the last draw after it was done may still be looking at its
            // parts: the marks are cleared only once it has left, so it never takes a new one.
            done_.wait(lock, [this] { return active_ == 0; });
            job_ = next;
            for (int part = 0; part < parts; ++part) claimed_[part].store(false, std::memory_order_relaxed);
            done_parts_.store(0, std::memory_order_relaxed);
            generation_.fetch_add(1, std::memory_order_release);
        }
        wake_.notify_all();
        _take_parts(next, 0);
        // What is left is at most one part per helper, being drawn now: a short watch, then sleep.
        for (int spins = 0; spins < 2048 && done_parts_.load(std::memory_order_acquire) < parts; ++spins) _pause();
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return done_parts_.load(std::memory_order_acquire) >= parts; });
    }

private:
    static constexpr int PARTS = 30;

    struct Job {
        void (*fn)(void*, int, int) = nullptr;
        void* context = nullptr;
        int rows = 0;
        int parts = 0;
    };

    static int _part_start(const Job& job, int part) {
        return static_cast<int>(static_cast<long long>(job.rows) * part / job.parts);
    }
    // Each thread first draws the parts that are its own (the same rows every time, so what one
    // draw leaves in that core's cache the next one finds), then any part nobody has taken yet.
    void _take_parts(const Job& job, int thread) {
        const int threads = count() + 1;
        const auto take = [&](int part) {
            if (claimed_[part].exchange(true, std::memory_order_relaxed)) return;
            job.fn(job.context, _part_start(job, part), _part_start(job, part + 1));
            if (done_parts_.fetch_add(1, std::memory_order_acq_rel) + 1 == job.parts && thread != 0) {
                std::lock_guard<std::mutex> lock(mutex_);  // the caller may be asleep on it
                done_.notify_all();
            }
        };
        for (int part = thread; part < job.parts; part += threads) take(part);
        for (int part = 0; part < job.parts; ++part) take(part);
    }
    static void _pause() {
#if defined(__SSE2__)
        _mm_pause();
#else
        std::this_thread::yield();
#endif
    }

    void _loop(int thread) {
        std::uint64_t seen = 0;
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return generation_.load(std::memory_order_acquire) != seen; });
                seen = generation_.load(std::memory_order_acquire);
                if (stop_) return;
                job = job_;
                ++active_;
            }
            _take_parts(job, thread);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                --active_;
            }
            done_.notify_all();
        }
    }

    std::vector<std::thread> threads_;
    std::mutex run_mutex_;  ///< one big draw at a time; another thread's draws run alone
    std::mutex mutex_;
    std::condition_variable wake_;  ///< a new draw (or the end)
    std::condition_variable done_;  ///< the last part drawn, or a helper left its parts
    std::atomic<std::uint64_t> generation_{0};
    std::atomic<bool> claimed_[PARTS] = {};
    std::atomic<int> done_parts_{0};
    int active_ = 0;  ///< helpers between reading a job and leaving its parts (under mutex_)
    Job job_;
    bool stop_ = false;
};

/// The source pixels along one row of a turned picture, in 16.16 fixed point, clamped into the
/// picture's rectangle.
struct TurnedRow {
    const std::uint32_t* pixels;
    int pitch;
    int first_u, last_u, first_v, last_v;

    void gather_plain(std::uint32_t* out, int n, std::int64_t u, std::int64_t v, std::int64_t step_u,
                      std::int64_t step_v) const {
        for (int k = 0; k < n; ++k) {
            const int iu = std::clamp(static_cast<int>(u >> 16), first_u, last_u);
            const int iv = std::clamp(static_cast<int>(v >> 16), first_v, last_v);
            out[k] = pixels[static_cast<std::ptrdiff_t>(iv) * pitch + iu];
            u += step_u;
            v += step_v;
        }
    }
#if defined(SKYREND_SOFT_AVX2)
    // Eight pixels a step, fetched with one gather. The coordinates stay within 32 bits: a
    // picture is at most 8192 pixels a side and the row's span keeps them near it.
    __attribute__((target("avx2"))) void gather_avx2(std::uint32_t* out, int n, std::int64_t u, std::int64_t v,
                                                     std::int64_t step_u, std::int64_t step_v) const {
        const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        __m256i us = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(u)),
                                      _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(step_u))));
        __m256i vs = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(v)),
                                      _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(step_v))));
        const __m256i step8_u = _mm256_set1_epi32(static_cast<int>(step_u * 8)), step8_v = _mm256_set1_epi32(static_cast<int>(step_v * 8));
        const __m256i lo_u = _mm256_set1_epi32(first_u), hi_u = _mm256_set1_epi32(last_u);
        const __m256i lo_v = _mm256_set1_epi32(first_v), hi_v = _mm256_set1_epi32(last_v);
        const __m256i row_pitch = _mm256_set1_epi32(pitch);
        int k = 0;
        for (; k + 8 <= n; k += 8) {
            const __m256i iu = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(us, 16), lo_u), hi_u);
            const __m256i iv = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(vs, 16), lo_v), hi_v);
            const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(iv, row_pitch), iu);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k),
                                _mm256_i32gather_epi32(reinterpret_cast<const int*>(pixels), at, 4));
            us = _mm256_add_epi32(us, step8_u);
            vs = _mm256_add_epi32(vs, step8_v);
        }
        gather_plain(out + k, n - k, u + step_u * k, v + step_v * k, step_u, step_v);
    }
#endif
    void gather(std::uint32_t* out, int n, std::int64_t u, std::int64_t v, std::int64_t step_u,
                std::int64_t step_v) const {
#if defined(SKYREND_SOFT_AVX2)
        // 32-bit lanes: only when every coordinate of the row fits (always, for real pictures).
        const std::int64_t reach_u = step_u * n, reach_v = step_v * n;
        const auto fits = [](std::int64_t x) { return x > -(std::int64_t{1} << 30) && x < (std::int64_t{1} << 30); };
        if (t_has_avx2 && fits(u) && fits(v) && fits(u + reach_u) && fits(v + reach_v) && fits(step_u * 8) &&
            fits(step_v * 8)) {
            gather_avx2(out, n, u, v, step_u, step_v);
            return;
        }
#endif
        gather_plain(out, n, u, v, step_u, step_v);
    }
};

RowWorkers& row_workers() {
    static RowWorkers workers(draw_helpers());
    return workers;
}

}  // namespace

void set_draw_helpers(int helpers) { g_helpers_asked = helpers < 0 ? -1 : std::min(helpers, MAX_HELPERS); }

int draw_helpers() {
#if defined(__EMSCRIPTEN__)
    return 0;
#else
    const int asked = g_helpers_asked;
    return asked >= 0 ? asked : std::min(MAX_HELPERS, usable_cpu_count() - 1);
#endif
}

void parallel_rows(int rows, void (*job)(void*, int, int), void* context) {
    if (rows <= 0) return;
    row_workers().run(rows, job, context);
}

namespace {
thread_local bool t_in_band = false;  ///< drawing one band of draw_commands: no further sharing out
}  // namespace

void draw_rect(const Target& target, IntRect clip, const Source& source, IntRect source_rect, IntRect dest,
               bool flip_h, bool flip_v, Blend blend, Tint tint) {
    if (!target.pixels || !source.pixels || source_rect.w <= 0 || source_rect.h <= 0 || dest.w <= 0 || dest.h <= 0)
        return;
    const IntRect area = intersect(intersect(dest, clip), {0, 0, target.width, target.height});
    if (area.w <= 0 || area.h <= 0) return;
    // A 1:1 copy reads its rows straight from the source; anything else gathers its row first.
    const bool one_to_one = source_rect.w == dest.w && source_rect.x >= 0 && source_rect.x + source_rect.w <= source.width;
    const bool straight = one_to_one && !flip_h, reversed = one_to_one && flip_h;
    if (!straight && !reversed)
        sample_indices(t_columns, area.x - dest.x, area.w, source_rect.x, source_rect.w, dest.w, flip_h, source.width);
    sample_indices(t_rows, area.y - dest.y, area.h, source_rect.y, source_rect.h, dest.h, flip_v, source.height);
    RectPlan plan{&target, &source, area, source_rect, dest, straight, reversed, t_columns.data(), t_rows.data(), blend, tint};
    if (!t_in_band && static_cast<long long>(area.w) * area.h >= PARALLEL_MIN_PIXELS) {
        parallel_rows(area.h, draw_plan_rows, &plan);
    } else {
        draw_plan_rows(&plan, 0, area.h);
    }
}

void draw_affine(const Target& target, IntRect clip, const Source& picture, IntRect source_rect,
                 const double to_source[6], IntRect bounds, Blend blend, Tint tint) {
    for (int i = 0; i < 6; ++i)
        if (!std::isfinite(to_source[i])) return;
    Source source = picture;
    if (!target.pixels || !source.pixels) return;
    source_rect = intersect(source_rect, {0, 0, source.width, source.height});
    if (source_rect.w <= 0 || source_rect.h <= 0) return;
    const IntRect area = intersect(intersect(bounds, clip), {0, 0, target.width, target.height});
    if (area.w <= 0 || area.h <= 0) return;
    // A frame of a wide sheet is copied out first: walking a turned picture down the sheet's long
    // rows would find few of them in the cache.
    thread_local std::vector<std::uint32_t> t_frame;
    const double shift_u = source_rect.x, shift_v = source_rect.y;
    double to_frame[6] = {to_source[0], to_source[1], to_source[2], to_source[3], to_source[4], to_source[5]};
    if (source.pitch != source_rect.w && static_cast<long long>(source_rect.w) * source_rect.h <= COMPACT_FRAME_PIXELS) {
        t_frame.resize(static_cast<std::size_t>(source_rect.w) * static_cast<std::size_t>(source_rect.h));
        for (int y = 0; y < source_rect.h; ++y)
            std::memcpy(t_frame.data() + static_cast<std::size_t>(y) * source_rect.w,
                        source.pixels + static_cast<std::ptrdiff_t>(source_rect.y + y) * source.pitch + source_rect.x,
                        static_cast<std::size_t>(source_rect.w) * sizeof(std::uint32_t));
        source = {t_frame.data(), source_rect.w, source_rect.w, source_rect.h, nullptr};
        source_rect = {0, 0, source_rect.w, source_rect.h};
        to_frame[4] -= shift_u;
        to_frame[5] -= shift_v;
        to_source = to_frame;
    }
    const double u0 = source_rect.x, v0 = source_rect.y;
    const double u1 = source_rect.x + source_rect.w, v1 = source_rect.y + source_rect.h;
    const int last_u = source_rect.x + source_rect.w - 1, last_v = source_rect.y + source_rect.h - 1;
    const double du = to_source[0], dv = to_source[1];
    t_row.resize(static_cast<std::size_t>(area.w));
    // The steps k along a row (from its first pixel) whose coordinate start + step·k lies in
    // [low, high): [first, end), clipped to the row.
    const double per_u = du != 0.0 ? 1.0 / du : 0.0, per_v = dv != 0.0 ? 1.0 / dv : 0.0;
    const auto steps_inside = [&](double start, double step, double per_step, double low, double high, int& first,
                                  int& end) {
        if (step == 0.0) {
            if (!(start >= low && start < high)) end = first;
            return;
        }
        double a = (low - start) * per_step, b = (high - start) * per_step;
        if (step < 0.0) std::swap(a, b);
        // k > a (or ≥ for a rising coordinate) and k < b; a pixel right on an edge may land
        // either side, and its source pixel is clamped into the picture below.
        first = std::max(first, ceil_int(std::clamp(a, -1e9, 1e9)));
        end = std::min(end, ceil_int(std::clamp(b, -1e9, 1e9)));
    };
    const auto fixed_16_16 = [](double x) {
        const double scaled = std::clamp(x, -1e9, 1e9) * 65536.0 + 0.5;
        const auto whole = static_cast<std::int64_t>(scaled);
        return whole - (scaled < static_cast<double>(whole));  // floor, without a call
    };
    const std::int64_t step_u = fixed_16_16(du), step_v = fixed_16_16(dv);
    const TurnedRow walk{source.pixels, source.pitch, source_rect.x, last_u, source_rect.y, last_v};
    for (int y = area.y; y < area.y + area.h; ++y) {
        const double cy = y + 0.5, cx = area.x + 0.5;
        const double u_start = to_source[0] * cx + to_source[2] * cy + to_source[4];
        const double v_start = to_source[1] * cx + to_source[3] * cy + to_source[5];
        // A picture shrunk to nearly nothing has a huge inverse; past the doubles, nothing shows.
        if (!std::isfinite(u_start) || !std::isfinite(v_start)) continue;
        int first = 0, end = area.w;
        steps_inside(u_start, du, per_u, u0, u1, first, end);
        steps_inside(v_start, dv, per_v, v0, v1, first, end);
        if (end <= first) continue;
        // In 16.16 fixed point along the row (the span keeps it inside the picture; the clamp
        // catches a pixel that rounding puts just past an edge).
        const std::int64_t u = fixed_16_16(u_start + du * first), v = fixed_16_16(v_start + dv * first);
        walk.gather(t_row.data(), end - first, u, v, step_u, step_v);
        run_row(blend, target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch + area.x + first, t_row.data(),
                end - first, tint);
    }
}

void fill(const Target& target, IntRect rect, std::uint32_t argb) {
    if (!target.pixels) return;
    const IntRect area = intersect(rect, {0, 0, target.width, target.height});
    for (int y = area.y; y < area.y + area.h; ++y)
        std::fill_n(target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch + area.x, area.w, argb);
}

void fill_blend(const Target& target, IntRect rect, std::uint32_t argb) {
    if ((argb >> 24) == 255) {
        fill(target, rect, argb);
        return;
    }
    if (!target.pixels || (argb >> 24) == 0) return;
    const IntRect area = intersect(rect, {0, 0, target.width, target.height});
    if (area.w <= 0 || area.h <= 0) return;
    // One row of the colour, blended like any picture's row.
    thread_local std::vector<std::uint32_t> colour_row;
    colour_row.assign(static_cast<std::size_t>(area.w), argb);
    for (int y = area.y; y < area.y + area.h; ++y)
        run_row(Blend::blend, target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch + area.x, colour_row.data(),
                area.w, Tint{});
}

namespace {
struct CommandBands {
    const Target* target;
    const std::vector<Command>* commands;
};

IntRect rows_of(const Command& c) {
    const IntRect& r = c.dest;
    return intersect({0, r.y, 1, r.h}, {0, c.clip.y, 1, c.clip.h});
}

void draw_command_band(void* context, int first, int end) {
    const CommandBands& bands = *static_cast<const CommandBands*>(context);
    t_in_band = true;
    const IntRect band{0, first, bands.target->width, end - first};
    for (const Command& c : *bands.commands) {
        const IntRect reach = rows_of(c);
        if (reach.y >= end || reach.y + reach.h <= first || reach.h <= 0) continue;
        const IntRect clip = intersect(c.clip, band);
        switch (c.kind) {
            case Command::Kind::rect:
                draw_rect(*bands.target, clip, c.source, c.source_rect, c.dest, c.flip_h, c.flip_v, c.blend, c.tint);
                break;
            case Command::Kind::affine:
                draw_affine(*bands.target, clip, c.source, c.source_rect, c.to_source, c.dest, c.blend, c.tint);
                break;
            case Command::Kind::fill: fill(*bands.target, intersect(c.dest, clip), c.argb); break;
            case Command::Kind::fill_blend: fill_blend(*bands.target, intersect(c.dest, clip), c.argb); break;
        }
    }
    t_in_band = false;
}
}  // namespace

void draw_commands(const Target& target, const std::vector<Command>& commands) {
    if (!target.pixels || commands.empty()) return;
    CommandBands bands{&target, &commands};
    long long pixels = 0;
    for (const Command& c : commands) pixels += static_cast<long long>(c.dest.w) * c.dest.h;
    if (pixels >= PARALLEL_MIN_PIXELS) {
        parallel_rows(target.height, draw_command_band, &bands);
    } else {
        draw_command_band(&bands, 0, target.height);
    }
}

void scale_into(std::vector<std::uint32_t>& out, int width, int height, const Source& source, IntRect source_rect) {
    out.assign(static_cast<std::size_t>(std::max(0, width)) * static_cast<std::size_t>(std::max(0, height)), 0u);
    if (out.empty() || !source.pixels) return;
    const Target into{out.data(), width, width, height};
    draw_rect(into, {0, 0, width, height}, source, source_rect, {0, 0, width, height}, false, false, Blend::none, Tint{});
}

}  // namespace engine::soft
