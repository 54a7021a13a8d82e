// The details that move in a backdrop: laid over the background picture from game.ini, looping,
// drifting and wrapping, laid anew on a reload, and skipped with a warning when broken.
#include "game/battle/backdrop_details.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/render/animated_sprite.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "tests/game/systems/store_fixture.h"

namespace {

// The tests step the tree by this fixed time, so 120 steps stand for exactly 2 s of play.
constexpr double DT = 1.0 / 60.0;
const std::string PACK = SKYREND_SOURCE_PACK_DIR;

class BackdropDetailsTest : public skyrend_test::StoreTest {
protected:
    // Builds a new current scene with one picture in it. The tree owns both, so the reference
    // holds only until the next scene is set.
    engine::Sprite& background() {
        auto& root = tree_.set_current_scene(std::make_unique<engine::Node>("Main"), "Main");
        auto& picture = root.create_child<engine::Sprite>("Background");
        picture.set_texture(engine::load_texture(PACK + "/backgrounds/bg_01_zelenka_fields.png"));
        return picture;
    }
    // Collects the direct children that are animated sprites, in child order. Those queued for
    // deletion are passed over, so sprites replaced by a reload don't count while they wait to be
    // freed.
    static std::vector<engine::AnimatedSprite*> details(const engine::Sprite& picture) {
        std::vector<engine::AnimatedSprite*> found;
        for (const auto& child : picture.children())
            if (auto* d = dynamic_cast<engine::AnimatedSprite*>(child.get()); d && !d->is_queued_for_deletion())
                found.push_back(d);
        return found;
    }
    void step(int frames) {
        for (int i = 0; i < frames; ++i) tree_.step(DT);
    }
    engine::SceneTree tree_;
};

std::string kinds() {
    return "[backdrop_sails]\nsheet = \"" + PACK + "/backdrops/windmill_sails.png\"\ncolumns = 8\nfps = 6.0\n"
           "origin_x = 35.0\norigin_y = 35.0\n"
           "[backdrop_birds]\nsheet = \"" + PACK + "/backdrops/birds.png\"\ncolumns = 4\nfps = 6.0\ndrift_x = 600.0\n"
           "[backdrop_ghost]\nsheet = \"" + PACK + "/backdrops/no_such_sheet.png\"\n";
}

TEST_F(BackdropDetailsTest, EachEntryIsALoopingSheetOverThePictureAtItsPoint) {
    // Two of the four entries are broken in different ways: "ghost 5 5" is well formed but its
    // sheet does not exist, and "sails 10" lacks its y.
    write_game_ini(kinds() + "[location_1]\nbackdrop_details = \"sails 1040 568, ghost 5 5, sails 10, birds 1200 300\"\n");
    engine::Sprite& picture = background();
    skyrend::add_backdrop_details(picture, 1, 7);
    EXPECT_EQ(log.count_containing("Could not load the backdrop detail \"ghost\""), 1u);
    EXPECT_EQ(log.count_containing("Ignored a backdrop detail that is not \"kind x y\": sails 10"), 1u);
    const auto found = details(picture);
    ASSERT_EQ(found.size(), 2u) << "the broken entries are left out";
    engine::AnimatedSprite& sails = *found[0];
    EXPECT_EQ(sails.position(), (engine::Vec2{1040, 568}));
    // The offset is minus the configured origin, so pixel (35, 35) of the 72 px frame lands on
    // (1040, 568).
    EXPECT_EQ(sails.offset(), (engine::Vec2{-35, -35})) << "the hub of the frame on the point";
    EXPECT_EQ(sails.frame_size(), (engine::Vec2{72, 72}));
    EXPECT_TRUE(sails.is_playing());

    // The sails turn through their eight frames and round again; the birds fly on to the right
    // and come back in at the left once past the picture's edge.
    std::vector<int> frames_seen;
    // At 6 fps two seconds bring about twelve changes of frame. Only changes are recorded, so
    // entry 8 is the ninth picture shown and must equal the first of an eight-frame sheet.
    for (int i = 0; i < 120; ++i) {
        step(1);
        if (frames_seen.empty() || frames_seen.back() != sails.frame()) frames_seen.push_back(sails.frame());
    }
    EXPECT_GE(frames_seen.size(), 9u) << "a loop and more in two seconds";
    EXPECT_EQ(frames_seen[8], frames_seen[0]) << "eight frames to a loop";
    // The drift runs to the right, so without wrapping x could only have grown beyond its start at
    // 1200.
    const double x = found[1]->position().x;
    EXPECT_LT(x, 1200.0) << "wrapped round to the left";
    EXPECT_GE(x, -52.0);

    // A paused battle stands still, its backdrop too.
    tree_.set_paused(true);
    // After a second at 6 fps running sails would be six frames further on, which is no whole loop
    // of eight, so an equal frame cannot come from chance.
    const int frame = sails.frame();
    step(60);
    EXPECT_EQ(sails.frame(), frame);
    EXPECT_EQ(found[1]->position().x, x);
}

TEST_F(BackdropDetailsTest, ALocationWithoutDetailsStaysStillAndAReloadLaysThemAnew) {
    write_game_ini(kinds() + "[location_1]\nbackdrop_details = \"sails 100 100, sails 300 100\"\n");
    engine::Sprite& picture = background();
    // Location 2 has no section in the file, so nothing is laid and nothing is logged.
    skyrend::add_backdrop_details(picture, 2, 7);
    EXPECT_TRUE(details(picture).empty());
    EXPECT_EQ(log.warning_count(), 0u) << "no details is no fault";
    skyrend::add_backdrop_details(picture, 1, 7);
    // The same call again stands for a reload: the two new sails must replace the old two, not
    // make four.
    skyrend::add_backdrop_details(picture, 1, 7);
    step(1);
    EXPECT_EQ(details(picture).size(), 2u) << "never twice over";
}

}  // namespace
