#pragma once
// Sines, arc tangents, exponentials and logarithms that give the same bits on every build.
//
// The C library's sin, cos, atan2, exp, log and pow are free to differ in their last bit from
// one library to the next (glibc, the browser build's musl, Windows' CRT), and a battle that
// turns the barrel or aims a bomber with them would drift apart when replayed elsewhere. These
// are written with +, −, ×, ÷ and sqrt only (each rounded exactly by IEEE 754), with the project
// built with -ffp-contract=off, so a replay recorded on one build plays the same on another.
// They are within a couple of units in the last place of the exact values.
//
//   const double s = engine::steady::sin(angle);
//   const double a = engine::steady::atan2(d.y, d.x);
//
// Gameplay uses these; drawing-only code may keep the C library's.
namespace engine::steady {

double sin(double x);
double cos(double x);
/// Both at once, from one range reduction.
void sincos(double x, double& sine, double& cosine);
double atan(double x);
/// The angle of (x, y) in (−π, π], as std::atan2 (signed zeros and infinities included).
double atan2(double y, double x);
double exp(double x);
/// The natural logarithm; NaN below 0, −∞ at 0.
double log(double x);
/// x to the power y for the cases the game meets: any y for x > 0, integer y for x < 0.
double pow(double x, double y);
/// The length of (x, y) (sqrt of the sum of squares, scaled so it neither overflows nor underflows).
double hypot(double x, double y);

}  // namespace engine::steady
