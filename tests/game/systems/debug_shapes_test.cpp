/*
 * Checks the outlines drawn over collision shapes when debug drawing is on. A test writes
 * game.ini, hands an owner and one of its shapes to update_collision_shape, and then looks for the
 * outline as a named child of that owner. Whether drawing is on is shared by the whole program,
 * and its start value is read from game.ini once, so the file has to be written before the state
 * is first asked for. Width and colour follow the file at later updates too.
 */
#include "game/systems/debug_shapes.h"

#include <gtest/gtest.h>

#include "engine/core/node2d.h"
#include "engine/physics/collision_area.h"
#include "engine/physics/collision_shape.h"
#include "engine/render/polyline_node.h"
#include "tests/game/systems/store_fixture.h"

namespace {

using engine::CircleShape;
using engine::CollisionArea;
using engine::CollisionShape;
using engine::PolylineNode;
using engine::RectangleShape;
using engine::Vec2;
using skyrend::DebugShapes;

class DebugShapesTest : public skyrend_test::StoreTest {
protected:
    // The shared on/off state is cleared here and again in TearDown, so nothing leaks in from an
    // earlier test or out to a later one.
    void SetUp() override {
        StoreTest::SetUp();
        DebugShapes::reset();
    }
    void TearDown() override {
        DebugShapes::reset();
        StoreTest::TearDown();
    }
    // Gives null both when there is no such child and when the child is not a polyline.
    static PolylineNode* outline_of(const engine::Node& owner) {
        return dynamic_cast<PolylineNode*>(owner.find_child(DebugShapes::DEBUG_NODE_NAME));
    }
};

TEST_F(DebugShapesTest, F3TogglesFromTheConfiguredStart) {
    // There is no debug section here, which means off.
    write_game_ini("[game]\nname = \"x\"\n");
    EXPECT_FALSE(DebugShapes::is_enabled());
    EXPECT_TRUE(DebugShapes::toggle_enabled());
    EXPECT_TRUE(DebugShapes::is_enabled());
    EXPECT_FALSE(DebugShapes::toggle_enabled());

    // Forgets the toggled state and the cached start value alike, so the next question reads the
    // file again. Starting from on, the first toggle then turns drawing off.
    DebugShapes::reset();
    write_game_ini("[debug]\ndebug = true\n");
    EXPECT_TRUE(DebugShapes::is_enabled());
    EXPECT_FALSE(DebugShapes::toggle_enabled());
}

TEST_F(DebugShapesTest, StartValueIsReadOnceAndTheToggleDecidesAfterwards) {
    write_game_ini("[debug]\ndebug = false\n");
    EXPECT_FALSE(DebugShapes::is_enabled());
    write_game_ini("[debug]\ndebug = true\n");  // a reload does not change the cached start
    EXPECT_FALSE(DebugShapes::is_enabled());
    // Goes from the cached off to on. Had the file's true been read again, this would have
    // switched drawing off, and the last check would fail.
    DebugShapes::toggle_enabled();
    write_game_ini("[debug]\ndebug = false\n");
    EXPECT_TRUE(DebugShapes::is_enabled());
}

TEST_F(DebugShapesTest, RectangleOutlineInTheShapesFrame) {
    write_game_ini("[debug]\ndebug = true\nhitbox_width = 0.5\nhitbox_color = \"#102030\"\n");
    CollisionArea owner("Aircraft");
    auto& shape = owner.create_child<CollisionShape>("CollisionShape", RectangleShape{{76.0, 28.0}});
    // Position, rotation and an uneven scale all differ from their defaults, so one that is left
    // out or swapped shows up below.
    shape.set_position({10.0, -4.0});
    shape.set_rotation(0.25);
    shape.set_scale({2.0, 1.5});

    DebugShapes::update_collision_shape(&owner, &shape);
    PolylineNode* outline = outline_of(owner);
    ASSERT_NE(outline, nullptr);
    EXPECT_TRUE(outline->visible());
    EXPECT_TRUE(outline->closed());
    EXPECT_EQ(outline->z_index(), 1000);
    EXPECT_EQ(outline->width(), 1.0);  // 0.5 is widened to one pixel
    EXPECT_EQ(outline->color(), engine::Color::from_bytes(0x10, 0x20, 0x30));
    // Half of 76 by 28 on each side of the centre gives 38 and 14. The corners are unscaled,
    // because the scale sits on the outline node, and the first is not repeated, because a closed
    // line joins the last to it.
    const std::vector<Vec2> corners{{-38, -14}, {38, -14}, {38, 14}, {-38, 14}};
    EXPECT_EQ(outline->points(), corners);
    EXPECT_NEAR(outline->position().x, 10.0, 1e-9);
    EXPECT_NEAR(outline->position().y, -4.0, 1e-9);
    EXPECT_NEAR(outline->rotation(), 0.25, 1e-9);
    EXPECT_NEAR(outline->scale().x, 2.0, 1e-9);
    EXPECT_NEAR(outline->scale().y, 1.5, 1e-9);
}

TEST_F(DebugShapesTest, ShapeBelowAChildAreaIsPlacedRelativeToTheOwner) {
    write_game_ini("[debug]\ndebug = true\n");
    // The owner here is a plain node, and the shape lies two levels below it.
    engine::Node2D turret("Turret");
    auto& hitbox = turret.create_child<CollisionArea>("Hitbox");
    hitbox.set_position({0.0, -8.0});
    auto& shape = hitbox.create_child<CollisionShape>("CollisionShape", RectangleShape{{84.0, 52.0}});
    shape.set_position({3.0, 0.0});

    DebugShapes::update_collision_shape(&turret, &shape);
    ASSERT_NE(outline_of(turret), nullptr);
    // The hitbox's (0, -8) and the shape's (3, 0) add up to (3, -8) in the turret's frame.
    EXPECT_EQ(outline_of(turret)->position(), Vec2(3.0, -8.0));
    // The outline belongs to the owner passed in, not to the shape's direct parent.
    EXPECT_EQ(outline_of(hitbox), nullptr);
}

TEST_F(DebugShapesTest, CircleHas24PointsAndTheDefaultLook) {
    write_game_ini("[debug]\ndebug = true\nhitbox_color = \"pink\"\n");
    CollisionArea owner("EnemyBullet");
    auto& shape = owner.create_child<CollisionShape>("CollisionShape", CircleShape{4.0});
    DebugShapes::update_collision_shape(&owner, &shape);
    PolylineNode* outline = outline_of(owner);
    ASSERT_NE(outline, nullptr);
    ASSERT_EQ(outline->points().size(), 24u);
    for (std::size_t i = 0; i < 24; ++i) {
        // The points are 15 degrees apart, starting on the positive x axis: point 6 is a quarter
        // turn on, at about (0, 4).
        const double a = engine::TAU * static_cast<double>(i) / 24.0;
        EXPECT_NEAR(outline->points()[i].x, 4.0 * std::cos(a), 1e-12);
        EXPECT_NEAR(outline->points()[i].y, 4.0 * std::sin(a), 1e-12);
    }
    // The width when game.ini sets none.
    EXPECT_EQ(outline->width(), 2.0);
    const engine::Color pink = outline->color();  // an unreadable colour gives the same pink
    EXPECT_NEAR(pink.r, 1.0, 1e-5);
    EXPECT_NEAR(pink.g, 0.560784, 1e-5);
    EXPECT_NEAR(pink.b, 0.74902, 1e-5);
}

TEST_F(DebugShapesTest, NothingIsCreatedWhileOffAndTogglingHidesAndShows) {
    write_game_ini("[debug]\nhitbox_width = 3.0\n");
    CollisionArea owner("Paratrooper");
    auto& shape = owner.create_child<CollisionShape>("CollisionShape", RectangleShape{{20.0, 30.0}});

    DebugShapes::update_collision_shape(&owner, &shape);
    // An update while drawing is off must not add a node to the owner.
    EXPECT_EQ(outline_of(owner), nullptr);

    DebugShapes::toggle_enabled();
    DebugShapes::update_collision_shape(&owner, &shape);
    ASSERT_NE(outline_of(owner), nullptr);

    DebugShapes::toggle_enabled();
    DebugShapes::update_collision_shape(&owner, &shape);
    // Switching off keeps the node and hides it, and it takes an update to do so: the toggle
    // itself is given no owner.
    EXPECT_FALSE(outline_of(owner)->visible());

    // On again, with a grown hitbox and a changed width: the next update shows both.
    DebugShapes::toggle_enabled();
    shape.rectangle()->size = {40.0, 60.0};
    write_game_ini("[debug]\nhitbox_width = 5.0\n");
    DebugShapes::update_collision_shape(&owner, &shape);
    EXPECT_TRUE(outline_of(owner)->visible());
    // Point 2 is the corner with both signs positive, so a size of 40 by 60 puts it at (20, 30).
    EXPECT_EQ(outline_of(owner)->points()[2], Vec2(20.0, 30.0));
    EXPECT_EQ(outline_of(owner)->width(), 5.0);
    // The shape and its single outline: the hidden one was used again instead of a second being
    // added.
    EXPECT_EQ(owner.child_count(), 2u);  // still one outline
}

TEST_F(DebugShapesTest, MissingOwnerOrShapeOrShapelessNode) {
    write_game_ini("[debug]\ndebug = true\n");
    CollisionArea owner("Owner");
    auto& shape = owner.create_child<CollisionShape>("CollisionShape");
    // With either argument null the call must return quietly and create nothing.
    DebugShapes::update_collision_shape(nullptr, &shape);
    DebugShapes::update_collision_shape(&owner, nullptr);
    EXPECT_EQ(outline_of(owner), nullptr);
    DebugShapes::update_collision_shape(&owner, &shape);  // a node without a shape draws no points
    ASSERT_NE(outline_of(owner), nullptr);
    EXPECT_TRUE(outline_of(owner)->points().empty());
}

}  // namespace
