#pragma once
// How a screenshot looks to a player with colour blindness, and whether two parts of it can
// still be told apart: the standard simulation of Machado, Oliveira and Fernandes (2009) at full
// severity for protanopia, deuteranopia and tritanopia, applied to linear RGB, then the relative
// luminance (Rec. 709) of what that player sees.
//
//   const auto a = skyrend_test::luminance_block(shot, rect_a, ColourVision::deuteranopia);
//   const auto b = skyrend_test::luminance_block(shot, rect_b, ColourVision::deuteranopia);
//   EXPECT_TRUE(skyrend_test::tell_apart(a, b)) << skyrend_test::describe(a, b);
//
// Two blocks are told apart when one is clearly lighter than the other (their mean luminances
// at a contrast ratio of 1.5 or more), or when they show different shapes: each block's light
// and dark pixels (split halfway between its darkest and lightest, where those stand at 3:1 or
// more; a block with less is one flat shape) differ in at least MIN_SHAPE_PIXELS places.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/math/rect.h"
#include "engine/render/pixel_image.h"

namespace skyrend_test {

enum class ColourVision { normal, protanopia, deuteranopia, tritanopia };

inline constexpr std::array<ColourVision, 3> COLOUR_BLINDNESS = {ColourVision::protanopia, ColourVision::deuteranopia,
                                                                 ColourVision::tritanopia};

inline const char* colour_vision_name(ColourVision v) {
    switch (v) {
        case ColourVision::protanopia: return "protanopia";
        case ColourVision::deuteranopia: return "deuteranopia";
        case ColourVision::tritanopia: return "tritanopia";
        case ColourVision::normal: break;
    }
    return "normal";
}

inline double srgb_to_linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

/// The relative luminance (0 to 1) of an sRGB pixel as `vision` sees it.
inline double simulated_luminance(engine::Rgba8 p, ColourVision vision) {
    using Matrix = std::array<std::array<double, 3>, 3>;
    static constexpr Matrix IDENTITY = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    static constexpr Matrix PROTANOPIA = {{{0.152286, 1.052583, -0.204868},
                                           {0.114503, 0.786281, 0.099216},
                                           {-0.003882, -0.048116, 1.051998}}};
    static constexpr Matrix DEUTERANOPIA = {{{0.367322, 0.860646, -0.227968},
                                             {0.280085, 0.672501, 0.047413},
                                             {-0.011820, 0.042940, 0.968881}}};
    static constexpr Matrix TRITANOPIA = {{{1.255528, -0.076749, -0.178779},
                                           {-0.078411, 0.930809, 0.147602},
                                           {0.004733, 0.691367, 0.303900}}};
    const Matrix& m = vision == ColourVision::protanopia     ? PROTANOPIA
                      : vision == ColourVision::deuteranopia ? DEUTERANOPIA
                      : vision == ColourVision::tritanopia   ? TRITANOPIA
                                                             : IDENTITY;
    const std::array<double, 3> rgb = {srgb_to_linear(p.r / 255.0), srgb_to_linear(p.g / 255.0),
                                       srgb_to_linear(p.b / 255.0)};
    std::array<double, 3> seen{};
    for (int i = 0; i < 3; ++i)
        seen[static_cast<std::size_t>(i)] = std::clamp(m[i][0] * rgb[0] + m[i][1] * rgb[1] + m[i][2] * rgb[2], 0.0, 1.0);
    return 0.2126 * seen[0] + 0.7152 * seen[1] + 0.0722 * seen[2];
}

/// (lighter + 0.05) / (darker + 0.05), as WCAG measures contrast.
inline double contrast_ratio(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

struct LuminanceBlock {
    int width = 0, height = 0;
    std::vector<double> luminance;  ///< row by row
    double mean() const {
        double sum = 0.0;
        for (double l : luminance) sum += l;
        return luminance.empty() ? 0.0 : sum / static_cast<double>(luminance.size());
    }
    /// Light (true) and dark pixels, or all light for a block without a shape in it.
    std::vector<bool> shape() const {
        const auto [lo, hi] = std::minmax_element(luminance.begin(), luminance.end());
        std::vector<bool> light(luminance.size(), true);
        if (luminance.empty() || contrast_ratio(*lo, *hi) < 3.0) return light;
        const double middle = (*lo + *hi) / 2.0;
        for (std::size_t i = 0; i < luminance.size(); ++i) light[i] = luminance[i] >= middle;
        return light;
    }
};

/// The pixels of `rect` (whole pixels, cut to the image) as `vision` sees their luminance.
inline LuminanceBlock luminance_block(const engine::PixelImage& image, engine::Rect2 rect, ColourVision vision) {
    LuminanceBlock block;
    const int x0 = static_cast<int>(std::round(rect.position.x)), y0 = static_cast<int>(std::round(rect.position.y));
    block.width = static_cast<int>(std::round(rect.size.x));
    block.height = static_cast<int>(std::round(rect.size.y));
    for (int y = 0; y < block.height; ++y)
        for (int x = 0; x < block.width; ++x) block.luminance.push_back(simulated_luminance(image.pixel(x0 + x, y0 + y), vision));
    return block;
}

inline constexpr int MIN_SHAPE_PIXELS = 4;

inline int shape_difference(const LuminanceBlock& a, const LuminanceBlock& b) {
    const auto sa = a.shape(), sb = b.shape();
    int differing = 0;
    for (std::size_t i = 0; i < std::min(sa.size(), sb.size()); ++i) differing += sa[i] != sb[i];
    return differing;
}

/// Whether a player could tell the two blocks apart by lightness or by shape.
inline bool tell_apart(const LuminanceBlock& a, const LuminanceBlock& b) {
    return contrast_ratio(a.mean(), b.mean()) >= 1.5 || shape_difference(a, b) >= MIN_SHAPE_PIXELS;
}

inline std::string describe(const LuminanceBlock& a, const LuminanceBlock& b) {
    char text[160];
    std::snprintf(text, sizeof text, "mean luminance %.3f against %.3f (contrast %.2f), shapes differ in %d pixels",
                  a.mean(), b.mean(), contrast_ratio(a.mean(), b.mean()), shape_difference(a, b));
    return text;
}

}  // namespace skyrend_test
