// Ear clipping and polyline bands.
#include "engine/render/geometry.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace engine {
namespace {

double area_of(const std::vector<Vec2>& p) {
    double a = 0.0;
    for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) a += p[j].cross(p[i]);
    return std::abs(a) * 0.5;
}

struct PolygonCase {
    const char* name;
    std::vector<Vec2> points;
};

// The triangles of a simple polygon cover exactly its area and none of them is turned over.
TEST(Triangulate, TrianglesCoverThePolygonExactly) {
    const PolygonCase cases[] = {
        {"triangle", {{0, 0}, {10, 0}, {0, 10}}},
        {"square, other winding", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}},
        {"U shape", {{0, 0}, {60, 0}, {60, 60}, {40, 60}, {40, 20}, {20, 20}, {20, 60}, {0, 60}}},
        {"star", {{0, -50}, {12, -15}, {48, -15}, {19, 6}, {29, 40}, {0, 20}, {-29, 40}, {-19, 6},
                  {-48, -15}, {-12, -15}}},
        {"collinear points on an edge", {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"muzzle flame", {{-7, 0}, {-3, -14}, {0, -28}, {4, -13}, {8, 0}, {0, 6}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> indices = {99, 98, 97};  // appended to, never replaced
        ASSERT_TRUE(triangulate_polygon(c.points, indices));
        ASSERT_EQ(indices.size(), 3 + 3 * (c.points.size() - 2));
        double total = 0.0;
        double orientation = 0.0;
        for (std::size_t i = 3; i < indices.size(); i += 3) {
            const Vec2 a = c.points[indices[i]], b = c.points[indices[i + 1]],
                       d = c.points[indices[i + 2]];
            const double twice = (b - a).cross(d - a);
            if (orientation == 0.0 && twice != 0.0) orientation = twice;
            EXPECT_GE(twice * orientation, 0.0) << "a triangle is turned over";
            total += std::abs(twice) * 0.5;
        }
        EXPECT_NEAR(total, area_of(c.points), 1e-9);
    }
}

TEST(Triangulate, RefusesShapesWithoutArea) {
    std::vector<int> indices;
    EXPECT_FALSE(triangulate_polygon(std::vector<Vec2>{{0, 0}, {1, 1}}, indices));
    EXPECT_FALSE(triangulate_polygon(std::vector<Vec2>{{0, 0}, {1, 1}, {2, 2}}, indices));
    EXPECT_TRUE(indices.empty());
}

TEST(Triangulate, SelfCrossingOutlineStillEnds) {
    std::vector<int> indices;
    // A bow tie: no ear test can succeed everywhere; the loop must still finish.
    triangulate_polygon(std::vector<Vec2>{{0, 0}, {10, 10}, {10, 0}, {0, 10}}, indices);
    EXPECT_LE(indices.size(), 6u);
}

TEST(StrokePolyline, SkipsRepeatedPointsAndLimitsNeedleMitres) {
    std::vector<Vec2> vertices;
    std::vector<int> indices;
    ASSERT_TRUE(stroke_polyline(std::vector<Vec2>{{0, 0}, {0, 0}, {10, 0}, {10, 0}}, 2.0, false,
                                vertices, indices));
    EXPECT_EQ(vertices.size(), 4u);  // two distinct points, two band edges each
    EXPECT_EQ(indices.size(), 6u);

    vertices.clear();
    indices.clear();
    // Out and almost straight back: the joint would be a spike hundreds of pixels long.
    ASSERT_TRUE(stroke_polyline(std::vector<Vec2>{{0, 0}, {100, 0}, {0, 1}}, 2.0, false, vertices, indices));
    for (const Vec2 v : vertices) EXPECT_LT(v.x, 100.0 + 4.0 + 1e-9);

    vertices.clear();
    EXPECT_FALSE(stroke_polyline(std::vector<Vec2>{{3, 3}, {3, 3}}, 2.0, true, vertices, indices));
    EXPECT_FALSE(stroke_polyline(std::vector<Vec2>{{0, 0}, {5, 0}}, 0.0, false, vertices, indices));
}

}  // namespace
}  // namespace engine
