/*
 * Computes trigonometric, exponential, logarithmic and power functions from basic arithmetic and
 * exact library operations, so that results do not depend on the platform's own maths library.
 * Each core routine reduces its argument to a small range, evaluates a polynomial there and then
 * undoes the reduction. sin and cos go through sincos, atan2 through atan, and pow through log and
 * exp. The grouping of the terms is part of the result: reordering an expression, or letting the
 * compiler fuse or regroup it, can change the last bits.
 */
#include "engine/math/steady_math.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace engine::steady {

namespace {
// The classic minimax polynomials of Sun's freely distributable maths library, evaluated in a
// fixed order. std::nearbyint, std::ldexp, std::frexp, std::sqrt and std::fabs are exact
// operations in IEEE 754 and give the same result everywhere.
constexpr double PIO2_1 = 1.57079632673412561417e+00;   // first 33 bits of π/2
constexpr double PIO2_1T = 6.07710050650619224932e-11;  // π/2 − PIO2_1
constexpr double INV_PIO2 = 6.36619772367581382433e-01;

constexpr double S1 = -1.66666666666666324348e-01, S2 = 8.33333333332248946124e-03,
                 S3 = -1.98412698298579493134e-04, S4 = 2.75573137070700676789e-06,
                 S5 = -2.50507602534068634195e-08, S6 = 1.58969099521155010221e-10;
constexpr double C1 = 4.16666666666666019037e-02, C2 = -1.38888888888741095749e-03,
                 C3 = 2.48015872894767294178e-05, C4 = -2.75573143513906633035e-07,
                 C5 = 2.08757232129817482790e-09, C6 = -1.13596475577881948265e-11;

// Valid for |x| up to about π/4. x is added last, so the small correction loses little to
// rounding.
double kernel_sin(double x) {
    const double z = x * x;
    const double v = z * x;
    const double r = S2 + z * (S3 + z * (S4 + z * (S5 + z * S6)));
    return x + v * (S1 + z * r);
}

// w is 1 − z/2 rounded; (1.0 - w) - hz recovers what that rounding lost and is added back with the
// higher terms.
double kernel_cos(double x) {
    const double z = x * x;
    const double r = z * (C1 + z * (C2 + z * (C3 + z * (C4 + z * (C5 + z * C6)))));
    const double hz = 0.5 * z;
    const double w = 1.0 - hz;
    return w + (((1.0 - w) - hz) + z * r);
}

/// x = k·π/2 + r with |r| ≤ π/4 (a little more for huge x); returns k mod 4.
int reduce(double x, double& r) {
    // For x = 2, x·2/π is about 1.27, so k = 1 and r is about 0.429.
    const double k = std::nearbyint(x * INV_PIO2);
    // π/2 is subtracted in two parts. The first has 33 significant bits, so its product with k is
    // exact while k fits in 20 bits; the second restores the rest.
    r = (x - k * PIO2_1) - k * PIO2_1T;
    // The remainder is taken as a double because a large k would not fit in an int.
    const double q = std::fmod(k, 4.0);  // exact
    int quadrant = static_cast<int>(q);
    // fmod keeps the sign of k, so k = -1 gives -1 and becomes quadrant 3.
    if (quadrant < 0) quadrant += 4;
    return quadrant;
}

// The angles whose tangents are 0.5, 1, 1.5 and infinity, indexed by id in atan. ATAN_LO holds
// what rounding took from each.
constexpr double ATAN_HI[] = {4.63647609000806093515e-01, 7.85398163397448278999e-01,
                              9.82793723247329054082e-01, 1.57079632679489655800e+00};
constexpr double ATAN_LO[] = {2.26987774529616870924e-17, 3.06161699786838301793e-17,
                              1.39033110312309984516e-17, 6.12323399573676603587e-17};
constexpr double AT[] = {3.33333333333329318027e-01,  -1.99999999998764832476e-01, 1.42857142725034663711e-01,
                         -1.11111104054623557880e-01, 9.09088713343650656196e-02,  -7.69187620504482999495e-02,
                         6.66107313738753120669e-02,  -5.83357013379057348645e-02, 4.97687799461593236017e-02,
                         -3.65315727442169155270e-02, 1.62858201153657823623e-02};
constexpr double PI = 3.1415926535897931160E+00;
constexpr double PI_LO = 1.2246467991473531772E-16;

// ln 2 is split so that k * LN2_HI is exact for the exponents that occur here; LN2_LO carries the
// remainder.
constexpr double LN2_HI = 6.93147180369123816490e-01, LN2_LO = 1.90821492927058770002e-10;
constexpr double INV_LN2 = 1.44269504088896338700e+00;
constexpr double P1 = 1.66666666666666019037e-01, P2 = -2.77777777770155933842e-03,
                 P3 = 6.61375632143793436117e-05, P4 = -1.65339022054652515390e-06,
                 P5 = 4.13813679705723846039e-08;
constexpr double EXP_OVERFLOW = 7.09782712893383973096e+02;
constexpr double EXP_UNDERFLOW = -7.45133219101941108420e+02;

constexpr double LG1 = 6.666666666666735130e-01, LG2 = 3.999999999940941908e-01, LG3 = 2.857142874366239149e-01,
                 LG4 = 2.222219843214978396e-01, LG5 = 1.818357216161805012e-01, LG6 = 1.531383769920937332e-01,
                 LG7 = 1.479819860511658591e-01;
constexpr double SQRT_HALF = 7.07106781186547524401e-01;
}  // namespace

void sincos(double x, double& sine, double& cosine) {
    if (!std::isfinite(x)) {
        sine = cosine = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    // Up to π/4 the kernels apply directly, so no reduction error enters.
    if (std::fabs(x) <= 7.85398163397448278999e-01) {
        sine = kernel_sin(x);
        cosine = kernel_cos(x);
        return;
    }
    double r = 0.0;
    const int q = reduce(x, r);
    const double s = kernel_sin(r), c = kernel_cos(r);
    // Each quarter turn swaps sine and cosine and changes a sign. For x = 2, q is 1, so the sine
    // is cos(0.429) ≈ 0.909 and the cosine is −sin(0.429) ≈ −0.416.
    switch (q) {
        case 0: sine = s; cosine = c; break;
        case 1: sine = c; cosine = -s; break;
        case 2: sine = -s; cosine = -c; break;
        default: sine = -c; cosine = s; break;
    }
}

double sin(double x) {
    double s = 0.0, c = 0.0;
    sincos(x, s, c);
    return s;
}

double cos(double x) {
    double s = 0.0, c = 0.0;
    sincos(x, s, c);
    return c;
}

// Works on |x| and restores the sign at the end. Larger arguments are reduced with atan a = atan c
// + atan((a − c) / (1 + a·c)), for c = 0.5, 1, 1.5 or infinity. For a = 2, c is 1.5, the reduced
// value is 0.125, and 0.9828 + 0.1244 gives 1.1071.
double atan(double x) {
    if (std::isnan(x)) return x;
    const bool negative = std::signbit(x);
    double a = std::fabs(x);
    if (a >= 7.3786976294838206464e19) return negative ? -ATAN_HI[3] - ATAN_LO[3] : ATAN_HI[3] + ATAN_LO[3];
    int id = -1;
    if (a < 0.4375) {
        if (a < 7.450580596923828125e-9) return x;  // atan x = x to double precision
    } else if (a < 1.1875) {
        if (a < 0.6875) {
            id = 0;
            // This is (a − 0.5) / (1 + 0.5·a) with both parts doubled.
            a = (2.0 * a - 1.0) / (2.0 + a);
        } else {
            id = 1;
            a = (a - 1.0) / (a + 1.0);
        }
    } else if (a < 2.4375) {
        id = 2;
        a = (a - 1.5) / (1.0 + 1.5 * a);
    } else {
        id = 3;
        a = -1.0 / a;
    }
    const double z = a * a;
    const double w = z * z;
    // The series is split into alternate coefficients, each half a polynomial in w. The two halves
    // must stay grouped this way for identical results.
    const double s1 = z * (AT[0] + w * (AT[2] + w * (AT[4] + w * (AT[6] + w * (AT[8] + w * AT[10])))));
    const double s2 = w * (AT[1] + w * (AT[3] + w * (AT[5] + w * (AT[7] + w * AT[9]))));
    if (id < 0) {
        const double r = a - a * (s1 + s2);
        return negative ? -r : r;
    }
    // The small terms are combined first and the large table angle comes in last, which keeps the
    // low bits that ATAN_LO supplies.
    const double r = ATAN_HI[id] - ((a * (s1 + s2) - ATAN_LO[id]) - a);
    return negative ? -r : r;
}

double atan2(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return x + y;
    const bool y_negative = std::signbit(y);
    auto signed_y = [y_negative](double v) { return y_negative ? -v : v; };
    if (y == 0.0) {
        // ±0 towards +x (or +0), ±π towards −x (or −0).
        return std::signbit(x) ? signed_y(PI) : y;
    }
    if (x == 0.0) return signed_y(ATAN_HI[3] + ATAN_LO[3]);
    if (std::isinf(x)) {
        if (std::isinf(y)) return signed_y(x > 0.0 ? 0.25 * PI : 0.75 * PI);
        return x > 0.0 ? signed_y(0.0) : signed_y(PI);
    }
    if (std::isinf(y)) return signed_y(ATAN_HI[3] + ATAN_LO[3]);
    // The angle is found in the first quadrant and then moved by the signs of x and y: for y = 1,
    // x = -1 it is π/4, and the last line returns 3π/4. The special cases above have already
    // removed zero and infinite arguments.
    const double z = atan(std::fabs(y / x));
    if (x > 0.0) return signed_y(z);
    return signed_y(PI - (z - PI_LO));
}

// Writes x as k·ln 2 + r with |r| at most about 0.35, finds e^r and scales it by 2^k. For x = 1, k
// = 1 and r ≈ 0.307, so y ≈ 1.359 and the result ≈ 2.718.
double exp(double x) {
    if (std::isnan(x)) return x;
    if (x > EXP_OVERFLOW) return std::numeric_limits<double>::infinity();
    if (x < EXP_UNDERFLOW) return 0.0;
    if (std::fabs(x) < 3.7252902984e-09) return 1.0 + x;
    const double k = std::nearbyint(x * INV_LN2);
    const double hi = x - k * LN2_HI;
    const double lo = k * LN2_LO;
    const double r = hi - lo;
    const double t = r * r;
    const double c = r - t * (P1 + t * (P2 + t * (P3 + t * (P4 + t * P5))));
    // Uses e^r = 1 + r + r·c / (2 − c), with r kept as hi − lo so that the rounding of the
    // reduction is corrected.
    const double y = 1.0 - ((lo - (r * c) / (2.0 - c)) - hi);
    return std::ldexp(y, static_cast<int>(k));
}

double log(double x) {
    if (std::isnan(x)) return x;
    if (x < 0.0) return std::numeric_limits<double>::quiet_NaN();
    if (x == 0.0) return -std::numeric_limits<double>::infinity();
    if (std::isinf(x)) return x;
    int e = 0;
    double m = std::frexp(x, &e);  // m in [0.5, 1), exact
    // Moves m into the range from √½ to √2, so that f lies around zero. For x = 10, frexp gives
    // 0.625 and 4, which become 1.25 and 3: 3·ln 2 + ln 1.25 ≈ 2.3026. It also gives k = 0 for x
    // near 1, so no large terms cancel.
    if (m < SQRT_HALF) {
        m *= 2.0;
        --e;
    }
    const double f = m - 1.0;
    const double k = static_cast<double>(e);
    // With this s, ln(1 + f) equals 2·atanh(s), whose series has only odd powers; hence the
    // polynomials in z.
    const double s = f / (2.0 + f);
    const double z = s * s;
    const double w = z * z;
    const double t1 = w * (LG2 + w * (LG4 + w * LG6));
    const double t2 = z * (LG1 + w * (LG3 + w * (LG5 + w * LG7)));
    const double r = t2 + t1;
    const double hfsq = 0.5 * f * f;
    return k * LN2_HI - ((hfsq - (s * (hfsq + r) + k * LN2_LO)) - f);
}

double pow(double x, double y) {
    // Tested before NaN, so that anything to the power 0 is 1.
    if (y == 0.0) return 1.0;
    if (std::isnan(x) || std::isnan(y)) return x + y;
    if (x == 1.0) return 1.0;
    if (x == 0.0) return y > 0.0 ? 0.0 : std::numeric_limits<double>::infinity();
    // Goes through the logarithm, so whole-number powers can carry rounding error too, and it
    // grows with |y·log x|.
    if (x > 0.0) return exp(y * log(x));
    if (std::nearbyint(y) != y) return std::numeric_limits<double>::quiet_NaN();
    const double magnitude = exp(y * log(-x));
    // fmod keeps the sign of y, hence the fabs: -3 counts as odd. pow(-2, 3) finds a magnitude of
    // about 8 and returns it negated.
    const bool odd = std::fabs(std::fmod(y, 2.0)) == 1.0;
    return odd ? -magnitude : magnitude;
}

double hypot(double x, double y) {
    x = std::fabs(x);
    y = std::fabs(y);
    // Tested before NaN, so an infinite side wins even when the other is NaN.
    if (std::isinf(x) || std::isinf(y)) return std::numeric_limits<double>::infinity();
    if (std::isnan(x) || std::isnan(y)) return x + y;
    const double big = x > y ? x : y;
    if (big == 0.0) return 0.0;
    // Squares of ordinary sizes stay well inside the range; only the extremes are scaled, by a
    // power of two (exact).
    if (big > 1e150 || big < 1e-150) {
        int e = 0;
        std::frexp(big, &e);
        // Brings the larger side into [0.5, 1) so that squaring can't overflow: sides of 3e200 and
        // 4e200 would otherwise have squares beyond the double range.
        const double sx = std::ldexp(x, -e), sy = std::ldexp(y, -e);
        return std::ldexp(std::sqrt(sx * sx + sy * sy), e);
    }
    return std::sqrt(x * x + y * y);
}

}  // namespace engine::steady
