// The draw pass: layer, z and tree order, inherited tint, visibility, screen layers against the
// battlefield's camera and shake, and clipping.
#include "engine/render/draw_tree.h"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/node2d.h"
#include "engine/core/scene_tree.h"
#include "engine/render/camera.h"
#include "engine/render/canvas.h"
#include "engine/render/color_rect.h"
#include "engine/render/renderer.h"

namespace engine {
namespace {

constexpr Rgba8 RED{255, 0, 0, 255};
constexpr Rgba8 GREEN{0, 255, 0, 255};
constexpr Rgba8 BLUE{0, 0, 255, 255};
constexpr Rgba8 BLACK{0, 0, 0, 255};

ColorRect& add_rect(Node& parent, const char* name, Rect2 r, Color c, int z = 0) {
    auto& rect = parent.create_child<ColorRect>(name);
    rect.set_position(r.position);
    rect.set_size(r.size);
    rect.set_color(c);
    rect.set_z_index(z);
    return rect;
}

class DrawTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        renderer = Renderer::create_offscreen(200, 100);
        ASSERT_NE(renderer, nullptr);
        scene = &tree.set_current_scene(std::make_unique<Node2D>("Main"), "Main");
    }
    PixelImage frame() {
        renderer->clear(Color::black());
        draw_tree(tree, *renderer);
        return renderer->read_pixels().value_or(PixelImage{});
    }
    Node2D& main() { return static_cast<Node2D&>(*scene); }

    SceneTree tree;
    Node* scene = nullptr;
    std::unique_ptr<Renderer> renderer;
};

// Hello: nodes drawn where they stand, later siblings on top.
TEST_F(DrawTreeTest, SiblingsDrawInTreeOrder) {
    add_rect(*scene, "Under", {10, 10, 40, 40}, Color(1, 0, 0));
    add_rect(*scene, "Over", {30, 30, 40, 40}, Color(0, 1, 0));
    const PixelImage image = frame();
    EXPECT_EQ(image.pixel(15, 15), RED);
    EXPECT_EQ(image.pixel(40, 40), GREEN);
    EXPECT_EQ(image.pixel(65, 65), GREEN);
    EXPECT_EQ(image.pixel(80, 80), BLACK);
}

TEST_F(DrawTreeTest, HigherZDrawsOnTopAndRelativeZAddsUp) {
    add_rect(*scene, "High", {0, 0, 40, 40}, Color(1, 0, 0), 3);
    add_rect(*scene, "Low", {0, 0, 40, 40}, Color(0, 1, 0), 1);
    // A parent at z 5 with a child at -3 gives the child 2: above Low, below High.
    auto& parent = scene->create_child<Node2D>("Parent");
    parent.set_z_index(5);
    add_rect(parent, "Middle", {20, 20, 40, 40}, Color(0, 0, 1), -3);
    // An absolute z ignores the parent's.
    auto& absolute = add_rect(parent, "Absolute", {100, 0, 40, 40}, Color(0, 0, 1), 0);
    absolute.set_z_as_relative(false);
    add_rect(*scene, "OverAbsolute", {100, 0, 40, 40}, Color(0, 1, 0), 1);

    const PixelImage image = frame();
    EXPECT_EQ(image.pixel(10, 10), RED);
    EXPECT_EQ(image.pixel(30, 30), RED);
    EXPECT_EQ(image.pixel(50, 50), BLUE);
    EXPECT_EQ(image.pixel(110, 10), GREEN);
}

TEST_F(DrawTreeTest, TintMultipliesDownTheTreeAndHiddenNodesHideTheirSubtree) {
    auto& group = scene->create_child<Node2D>("Group");
    group.set_modulate(Color(0, 1, 1));
    auto& tinted = add_rect(group, "White", {0, 0, 40, 40}, Color(1, 1, 1));
    add_rect(tinted, "Child", {50, 0, 40, 40}, Color(1, 1, 1));  // child of a rect, at its offset
    tinted.set_self_modulate(Color(1, 0, 1));                     // the rect alone: green gone
    auto& hidden = scene->create_child<Node2D>("Hidden");
    hidden.hide();
    add_rect(hidden, "Inside", {100, 50, 40, 40}, Color(1, 0, 0));

    const PixelImage image = frame();
    EXPECT_EQ(image.pixel(20, 20), BLUE);                     // white × (0,1,1) × (1,0,1)
    EXPECT_EQ(image.pixel(70, 20), (Rgba8{0, 255, 255, 255}));  // white × (0,1,1) only
    EXPECT_EQ(image.pixel(120, 70), BLACK);
}

TEST_F(DrawTreeTest, ScreenLayersDrawAboveAndIgnoreTheBattlefieldShake) {
    // The battle root moves for a camera shake; its HUD layer must stay still.
    add_rect(*scene, "Turret", {20, 20, 20, 20}, Color(1, 0, 0), 100);
    auto& hud = scene->create_child<CanvasLayer>("Hud", 1);
    add_rect(hud, "Score", {60, 20, 20, 20}, Color(0, 1, 0), -100);
    auto& below = scene->create_child<CanvasLayer>("Backdrop", -1);
    add_rect(below, "Sky", {0, 0, 200, 100}, Color(0, 0, 1));
    add_rect(hud, "OverTurret", {30, 20, 5, 5}, Color(0, 1, 0), -100);

    PixelImage image = frame();
    EXPECT_EQ(image.pixel(25, 25), RED);
    EXPECT_EQ(image.pixel(32, 22), GREEN);   // the HUD draws over the battlefield whatever its z
    EXPECT_EQ(image.pixel(65, 25), GREEN);
    EXPECT_EQ(image.pixel(150, 80), BLUE);   // a negative layer draws below

    main().set_position({10, 5});            // shake
    image = frame();
    EXPECT_EQ(image.pixel(45, 40), RED);     // the turret moved with the battlefield
    EXPECT_EQ(image.pixel(22, 22), BLUE);    // and left its old place
    EXPECT_EQ(image.pixel(65, 25), GREEN);   // the HUD did not move
    EXPECT_EQ(image.pixel(85, 25), BLUE);

    hud.set_offset({100, 0});
    hud.set_visible(true);
    image = frame();
    EXPECT_EQ(image.pixel(165, 25), GREEN);
    below.set_visible(false);
    EXPECT_EQ(frame().pixel(150, 80), BLACK);
}

TEST_F(DrawTreeTest, CurrentCameraMovesOnlyTheBattlefield) {
    add_rect(*scene, "Plane", {100, 40, 20, 20}, Color(1, 0, 0));
    auto& hud = scene->create_child<CanvasLayer>("Hud");
    add_rect(hud, "Label", {0, 0, 10, 10}, Color(0, 1, 0));
    auto& camera = scene->create_child<Camera2D>("Camera");
    camera.set_position({50, 0});
    camera.set_offset({0, 20});

    PixelImage image = frame();
    EXPECT_EQ(image.pixel(55, 25), RED);  // seen 50 px to the left and 20 px up
    EXPECT_EQ(image.pixel(110, 50), BLACK);
    EXPECT_EQ(image.pixel(5, 5), GREEN);

    camera.set_current(false);
    image = frame();
    EXPECT_EQ(image.pixel(110, 50), RED);
}

// A scroll area's rows show only inside the area.
struct ClippingNode : Node2D, ClipsChildren {
    using Node2D::Node2D;
    std::optional<Rect2> clip;
    std::optional<Rect2> children_clip_rect() const override { return clip; }
};

TEST_F(DrawTreeTest, ClipsChildrenLimitsDescendantsOnly) {
    auto& area = scene->create_child<ClippingNode>("Scroll");
    area.set_position({20, 20});
    area.clip = Rect2{0, 0, 30, 30};
    add_rect(area, "Row", {-20, -20, 200, 200}, Color(1, 0, 0));
    add_rect(*scene, "Outside", {100, 60, 20, 20}, Color(0, 1, 0));

    PixelImage image = frame();
    EXPECT_EQ(image.pixel(30, 30), RED);
    EXPECT_EQ(image.pixel(10, 10), BLACK);
    EXPECT_EQ(image.pixel(60, 30), BLACK);
    EXPECT_EQ(image.pixel(110, 70), GREEN);

    area.clip.reset();
    image = frame();
    EXPECT_EQ(image.pixel(60, 30), RED);
}

// A node may draw another subtree (an icon) from its own _draw.
struct IconView : Node2D {
    using Node2D::Node2D;
    Node2D icon_root{"IconRoot"};
    TextureRef target;
    void _draw(Canvas& canvas) override {
        Renderer& renderer = canvas.renderer();
        renderer.begin_target(target);
        renderer.clear(Color::transparent());
        {
            Canvas icon_canvas(renderer);
            draw_subtree(icon_root, icon_canvas);
        }
        renderer.end_target();
        canvas.draw_texture_rect(target, {0, 0, 40, 40});
    }
};

TEST_F(DrawTreeTest, NodesCanDrawASubtreeIntoARenderTargetMidPass) {
    add_rect(*scene, "Before", {0, 0, 10, 10}, Color(0, 1, 0));
    auto& view = scene->create_child<IconView>("Icon");
    view.set_position({100, 20});
    view.target = renderer->create_render_target(8, 8);
    ASSERT_NE(view.target, nullptr);
    add_rect(view.icon_root, "Dot", {0, 0, 4, 8}, Color(1, 0, 0));
    add_rect(*scene, "After", {0, 50, 10, 10}, Color(0, 0, 1));

    const PixelImage image = frame();
    EXPECT_EQ(image.pixel(5, 5), GREEN);
    EXPECT_EQ(image.pixel(110, 40), RED);
    EXPECT_EQ(image.pixel(130, 40), BLACK);
    EXPECT_EQ(image.pixel(5, 55), BLUE);
}

}  // namespace
}  // namespace engine
