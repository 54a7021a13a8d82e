/*
 * Turns balance cells into a 1600 by 900 picture with two plots side by side, win rate on the left
 * and final score on the right. draw_balance_chart works out the location range and a rounded
 * score axis, stores them in two Plot values and draws through a ChartPainter. Plot does the
 * arithmetic from data to pixels, while the painter handles text, axes and shapes. Later drawing
 * covers earlier drawing, so the background, panels and grid come before the data. The result is
 * false without a renderer or cells, or when the screenshot fails.
 */
#include "app/balance/balance_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "engine/render/canvas.h"
#include "engine/render/font.h"
#include "engine/render/renderer.h"

namespace {

using engine::Color;
using engine::Rect2;
using engine::Vec2;

constexpr int WIDTH = 1600;
constexpr int HEIGHT = 900;
const Color BACKGROUND = Color::from_bytes(0x1b, 0x1e, 0x2b);
const Color PANEL = Color::from_bytes(0x24, 0x28, 0x3a);
const Color GRID = Color::from_bytes(0x3f, 0x44, 0x5c);
const Color INK = Color::from_bytes(0xe8, 0xe6, 0xd9);
const Color DIM = Color::from_bytes(0x9a, 0x9c, 0xae);

// The map is built once, on the first call. A strategy it does not list gets INK, so a new one
// still shows up.
Color strategy_color(const std::string& strategy) {
    static const std::map<std::string, Color> colors = {
        {"novice", Color::from_bytes(0x99, 0xe5, 0x50)}, {"average", Color::from_bytes(0xfb, 0xf2, 0x36)},
        {"expert", Color::from_bytes(0xf0, 0x5e, 0x5e)}, {"idle", Color::from_bytes(0x8a, 0x8a, 0x9a)},
        {"sweep", Color::from_bytes(0x5f, 0xcd, 0xe4)},
    };
    const auto it = colors.find(strategy);
    return it != colors.end() ? it->second : INK;
}

struct Plot {
    Rect2 area;          // the drawing area inside the axes
    int first = 1, last = 10;
    double top = 100.0;  // the value at the top edge

    double x_of(double location) const {
        // One location has no range to divide by, so it goes in the middle. Otherwise, with first
        // 1 and last 10, location 4 lies three ninths of the way across.
        if (last == first) return area.position.x + area.size.x / 2.0;
        return area.position.x + area.size.x * (location - first) / (last - first);
    }
    // Pixel y grows downwards, hence the flip: in an area from y 170 with height 600 and top 100,
    // the value 50 lands at 470 and 0 at 770.
    double y_of(double value) const { return area.position.y + area.size.y * (1.0 - value / top); }
};

class ChartPainter {
public:
    ChartPainter(engine::Canvas& canvas, engine::FontRef font) : canvas_(canvas), font_(std::move(font)) {}

    // align shifts the text left by that share of its measured width: 0 starts at the point, 0.5
    // centres on it, 1 ends there. Vertically the text is centred on the point.
    void text(const std::string& s, Vec2 at, int size, Color color, double align = 0.0) {
        const engine::TextStyle style{.font = font_, .size = size, .color = color};
        const Vec2 box = engine::measure_text(s, style);
        canvas_.draw_text(s, {at.x - box.x * align, at.y - box.y / 2.0}, style);
    }

    void axes(const Plot& plot, const std::string& title, int y_step, const char* y_format) {
        canvas_.draw_rect({plot.area.position - Vec2{70, 60}, plot.area.size + Vec2{100, 120}}, PANEL);
        text(title, {plot.area.position.x, plot.area.position.y - 34}, 30, INK);
        // The small margin keeps the top grid line when plot.top carries a rounding error. v is an
        // int, so y_format needs an int conversion such as %d.
        for (int v = 0; v <= plot.top + 1e-9; v += y_step) {
            const double y = plot.y_of(v);
            const Vec2 line[] = {{plot.area.position.x, y}, {plot.area.position.x + plot.area.size.x, y}};
            canvas_.draw_polyline(line, GRID, 1.0);
            char label[32];
            std::snprintf(label, sizeof label, y_format, v);
            text(label, {plot.area.position.x - 12, y}, 20, DIM, 1.0);
        }
        for (int l = plot.first; l <= plot.last; ++l)
            text(std::to_string(l), {plot.x_of(l), plot.area.position.y + plot.area.size.y + 18}, 20, DIM, 0.5);
        text("location", {plot.area.position.x + plot.area.size.x, plot.area.position.y + plot.area.size.y + 42}, 20,
             DIM, 1.0);
    }

    void dot(Vec2 at, double radius, Color color) {
        canvas_.draw_rect({at - Vec2{radius, radius}, {radius * 2, radius * 2}}, color);
    }

    void line(std::span<const Vec2> points, Color color, double width) { canvas_.draw_polyline(points, color, width); }

private:
    engine::Canvas& canvas_;
    engine::FontRef font_;
};

}  // namespace

bool draw_balance_chart(const std::vector<BalanceCell>& cells, const std::vector<std::string>& strategies,
                        const std::string& title, const std::string& path) {
    auto renderer = engine::Renderer::create_offscreen(WIDTH, HEIGHT);
    if (!renderer || cells.empty()) return false;
    engine::Canvas canvas(*renderer);
    engine::FontRef font = engine::font_or_default(engine::FontFace::load("pack://assets/fonts/jersey_10.ttf"));
    ChartPainter paint(canvas, font);
    renderer->clear(BACKGROUND);

    int first = cells.front().location, last = first;
    double score_top = 1.0;
    for (const BalanceCell& c : cells) {
        first = std::min(first, c.location);
        last = std::max(last, c.location);
        // Mean plus deviation, not the mean alone, so the upper ends of the bars fit under the
        // top.
        score_top = std::max(score_top, c.score.mean + c.score.sd);
    }
    // A round top for the score axis: 1, 2 or 5 times a power of ten per step.
    const double raw_step = score_top / 5.0;
    // For a score_top of 12000 raw_step is 2400 and magnitude 1000; the ratio 2.4 is above 2, so
    // step becomes 5000 and the axis ends at 15000.
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw_step)));
    const double step = raw_step / magnitude <= 2.0 ? 2.0 * magnitude : raw_step / magnitude <= 5.0 ? 5.0 * magnitude
                                                                                                  : 10.0 * magnitude;
    score_top = std::ceil(score_top / step) * step;

    paint.text(title, {60, 40}, 40, INK);
    const Plot wins{.area = {{130, 170}, {620, 600}}, .first = first, .last = last, .top = 100.0};
    const Plot scores{.area = {{900, 170}, {620, 600}}, .first = first, .last = last, .top = score_top};
    paint.axes(wins, "Win rate", 20, "%d%%");
    paint.axes(scores, "Final score (mean +/- sd)", static_cast<int>(step), "%d");

    // Legend, one swatch per strategy.
    double legend_x = 700;
    for (const std::string& s : strategies) {
        paint.dot({legend_x, 42}, 8, strategy_color(s));
        paint.text(s, {legend_x + 16, 40}, 26, INK);
        legend_x += 150;
    }

    // Spreads the strategies over 36 pixels around the location: five of them stand 9 pixels
    // apart, from -18 to +18.
    const double spacing = strategies.size() > 1 ? 36.0 / static_cast<double>(strategies.size() - 1) : 0.0;
    for (std::size_t si = 0; si < strategies.size(); ++si) {
        const std::string& s = strategies[si];
        const Color color = strategy_color(s);
        std::vector<Vec2> points;
        for (const BalanceCell& c : cells) {
            if (c.strategy != s || c.runs == 0) continue;
            points.push_back({wins.x_of(c.location), wins.y_of(c.win_percent)});
            // Each strategy a little to the side of its neighbours, so the bars do not overlap.
            const double x = scores.x_of(c.location) - 18.0 + spacing * static_cast<double>(si);
            const Vec2 bar[] = {{x, scores.y_of(std::max(0.0, c.score.mean - c.score.sd))},
                                {x, scores.y_of(c.score.mean + c.score.sd)}};
            paint.line(bar, color, 3.0);
            paint.dot({x, scores.y_of(c.score.mean)}, 4.5, color);
        }
        // A line needs two points; the dots follow so that they sit on top of it.
        if (points.size() > 1) paint.line(points, color, 3.0);
        for (Vec2 p : points) paint.dot(p, 5.0, color);
    }
    // Pending drawing has to reach the renderer before the picture is taken.
    canvas.flush();
    return renderer->save_screenshot(path);
}
