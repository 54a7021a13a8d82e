// Containers: rows, columns and grids sized from their children's minimum sizes and size
// flags; centre and margin boxes; scroll areas.
#include "engine/ui/containers.h"

#include <gtest/gtest.h>

#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "engine/ui/scroll_area.h"
#include "ui_test_support.h"

namespace engine {
namespace {

using namespace ui_test;
using ContainersTest = UiTest;

// The parent owns the new box, and the reference returned lets a caller set one more thing in the
// same statement, such as hide(). With the default flags a box fills the room it is given but does
// not expand to claim spare room.
Control& add_box(Node& parent, const char* name, Vec2 min, SizeFlags h = SizeFlags::fill,
                 SizeFlags v = SizeFlags::fill) {
    auto& c = parent.create_child<Control>(name);
    c.set_custom_minimum_size(min);
    c.set_size_flags_horizontal(h);
    c.set_size_flags_vertical(v);
    return c;
}

// Hello: a column of buttons as the main menu builds it.
// A column that may wrap: too tall for its limit, its children go into the fewest columns side by
// side that each fit, as many in each (the last may hold fewer), each child at its own height.
TEST_F(ContainersTest, AWrappingColumnGoesIntoColumnsSideBySideOnlyWhenTooTall) {
    struct Case {
        int children;
        double limit;
        int lines;
        Vec2 minimum;
    };
    // Children 100 × 60 with 10 between them and 20 between the columns.
    const Case cases[] = {
        {3, 300.0, 1, {100, 200}},   // 200 fits 300: one column
        {5, 300.0, 2, {220, 200}},   // 3 + 2
        {7, 140.0, 4, {460, 130}},   // 2 + 2 + 2 + 1
        {3, 40.0, 3, {340, 60}},     // not even one fits: one a column
        {4, 0.0, 1, {100, 270}},     // no limit: never wraps
    };
    // The limit picks the number of columns, then the children are spread over them. Five children
    // stacked are 5 × 60 + 4 × 10 = 340, over 300, so two columns are needed, and they hold 3 + 2,
    // not the 4 + 1 that would also fit. For seven in 140, three columns would hold three each,
    // 200 high; four hold two each, 130 high, and are 4 × 100 + 3 × 20 = 460 wide.
    for (const Case& c : cases) {
        auto& column = screen->create_child<Column>("Wrapping");
        column.set_separation(10);
        column.set_wrap(c.limit, 20);
        for (int i = 0; i < c.children; ++i) add_box(column, "Box", {100, 60});
        // An empty rect lets the column grow to its minimum, so the boxes get no spare room and
        // keep their 100 × 60.
        column.set_rect({{0, 0}, {0, 0}});
        gui.layout();
        EXPECT_EQ(column.line_count(), c.lines) << c.children << " children, limit " << c.limit;
        EXPECT_EQ(column.combined_minimum_size(), c.minimum) << c.children << " children, limit " << c.limit;
        // Reading order runs down each column, then on to the next one's top.
        const std::size_t per_line = (static_cast<std::size_t>(c.children) + c.lines - 1) / c.lines;
        for (std::size_t i = 0; i < column.child_count(); ++i) {
            const auto& box = static_cast<Control&>(*column.child(i));
            // A step across is 100 + 20 and a step down is 60 + 10. With five children and three
            // to a column, child 3 is the first of the second column, at (120, 0).
            EXPECT_EQ(box.rect(), Rect2(static_cast<double>(i / per_line) * 120.0, static_cast<double>(i % per_line) * 70.0, 100, 60))
                << "child " << i << " of " << c.children;
        }
        // The cases share one screen, so each column goes before the next is built.
        screen->remove_child(column);
    }
}

TEST_F(ContainersTest, ColumnStacksChildrenAndStretchesThemAcross) {
    auto& menu = screen->create_child<Column>("Menu");
    menu.set_separation(18);
    for (const char* name : {"NewGame", "Map", "Options"}) add_box(menu, name, {280, 50});
    add_box(menu, "Narrow", {100, 20});
    // The widest child gives the width. The heights add up with a gap between neighbours only, so
    // four children have three gaps, 224 in all.
    EXPECT_EQ(menu.combined_minimum_size(), Vec2(280, 3 * 50 + 20 + 3 * 18));

    menu.set_rect({500, 100, 0, 0});  // grows to its minimum
    gui.layout();
    EXPECT_EQ(menu.size(), Vec2(280, 224));
    const auto& narrow = *menu.get_node_as<Control>("Narrow");
    // Child rects are relative to their container: the menu stands at (500, 100), yet this one
    // starts at x 0, and at y 50 + 18 = 68.
    EXPECT_EQ(menu.get_node_as<Control>("Map")->rect(), Rect2(0, 68, 280, 50));
    EXPECT_EQ(narrow.rect(), Rect2(0, 204, 280, 20));  // filled across to the column's width
}

TEST_F(ContainersTest, RowSharesFreeSpaceAmongExpandingChildren) {
    struct Case {
        const char* what;
        Vec2 b_min, c_min;
        double c_ratio;
        double b_width, c_width;
    };
    // A fixed 50 px child, then B and C expanding in a 300 px row without gaps.
    const Case cases[] = {
        {"equal shares", {0, 10}, {0, 10}, 1.0, 125, 125},
        {"shares ignore smaller minimums", {50, 10}, {100, 10}, 1.0, 125, 125},
        {"a minimum above its share is kept", {200, 10}, {0, 10}, 1.0, 200, 50},
        {"ratios weigh the shares", {0, 10}, {0, 10}, 4.0, 50, 200},
    };
    // A takes its 50 first, which leaves 250 for B and C. Equal ratios give 125 each, whatever
    // smaller minimums they have. A minimum of 200 is above that share, so B keeps it and C gets
    // the remaining 50. Ratios 1 and 4 split the 250 into 50 and 200.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& row = screen->create_child<Row>("Row");
        row.set_separation(0);
        add_box(row, "A", {50, 10});
        add_box(row, "B", c.b_min, SizeFlags::expand_fill);
        add_box(row, "C", c.c_min, SizeFlags::expand_fill).set_stretch_ratio(c.c_ratio);
        row.set_rect({0, 0, 300, 40});
        gui.layout();
        // The row is 40 high and A asks for 10: the default fill flag stretches it across the row,
        // while its width stays at the minimum because it does not expand.
        EXPECT_EQ(row.get_node_as<Control>("A")->rect(), Rect2(0, 0, 50, 40));
        EXPECT_DOUBLE_EQ(row.get_node_as<Control>("B")->size().x, c.b_width);
        EXPECT_DOUBLE_EQ(row.get_node_as<Control>("C")->position().x, 50 + c.b_width);
        EXPECT_DOUBLE_EQ(row.get_node_as<Control>("C")->size().x, c.c_width);
        // Dropping what remove_child returns ends the row here, so no case finds the row of the
        // one before.
        screen->remove_child(row).reset();
    }
}

TEST_F(ContainersTest, RowAlignsAGroupThatDoesNotExpandAndShrinksAcross) {
    auto& row = screen->create_child<Row>("Buttons");
    row.set_separation(16);
    // Alignment shows only because no child expands; an expanding one would take the 46 px that
    // are free.
    row.set_alignment(BoxAlign::center);
    add_box(row, "Ok", {132, 50});
    add_box(row, "Cancel", {132, 20}, SizeFlags::fill, SizeFlags::shrink_center);
    add_box(row, "Cell", {58, 30}, SizeFlags::fill, SizeFlags::shrink_end);
    row.set_rect({0, 0, 400, 50});
    gui.layout();
    // 132 + 16 + 132 + 16 + 58 = 354 of 400: 23 px free on each side.
    EXPECT_EQ(row.get_node_as<Control>("Ok")->rect(), Rect2(23, 0, 132, 50));
    // Across the row each child follows its own flag. Cancel is centred at (50 - 20) / 2 = 15, and
    // Cell sits at the end, at 50 - 30 = 20. Along the row Cancel starts at 23 + 132 + 16 = 171.
    EXPECT_EQ(row.get_node_as<Control>("Cancel")->rect(), Rect2(171, 15, 132, 20));
    EXPECT_EQ(row.get_node_as<Control>("Cell")->rect(), Rect2(319, 20, 58, 30));
}

TEST_F(ContainersTest, HiddenChildrenTakeNoRoom) {
    auto& column = screen->create_child<Column>("Col");
    column.set_separation(10);
    add_box(column, "A", {10, 10});
    add_box(column, "Hidden", {10, 100}).hide();
    add_box(column, "B", {10, 10});
    // A hidden child gives up its gap as well as its height: 10 + 10 + 10 = 30, with one gap
    // between the two that show.
    EXPECT_EQ(column.combined_minimum_size(), Vec2(10, 30));
    column.set_rect({0, 0, 10, 30});
    gui.layout();
    EXPECT_EQ(column.get_node_as<Control>("B")->position(), Vec2(0, 20));
}

TEST_F(ContainersTest, GridSizesColumnsAndRowsByTheirLargestCells) {
    // The result table: six columns without spacing; cells at least their column's width.
    auto& grid = screen->create_child<Grid>("Table", 3);
    grid.set_h_separation(4);
    grid.set_v_separation(2);
    // Cells fill the three columns from left to right in the order they are added, so the fourth
    // box starts the second row, whose last cell stays empty.
    add_box(grid, "A1", {100, 24});
    add_box(grid, "B1", {50, 30}, SizeFlags::shrink_end, SizeFlags::shrink_center);
    add_box(grid, "C1", {80, 10});
    add_box(grid, "A2", {120, 10});
    add_box(grid, "B2", {20, 20});
    // The first column is as wide as A2 (120) and the first row as high as B1 (30): one cell can
    // set the size for all the others in its line. Two gaps of 4 and one of 2 are added.
    EXPECT_EQ(grid.combined_minimum_size(), Vec2(120 + 50 + 80 + 8, 30 + 20 + 2));

    grid.set_rect({0, 0, 0, 0});
    gui.layout();
    EXPECT_EQ(grid.get_node_as<Control>("A1")->rect(), Rect2(0, 0, 120, 30));
    // B1 has shrink flags, but it is itself the largest cell of its column and row, so there is no
    // room left over to shrink in.
    EXPECT_EQ(grid.get_node_as<Control>("B1")->rect(), Rect2(124, 0, 50, 30));
    EXPECT_EQ(grid.get_node_as<Control>("C1")->rect(), Rect2(178, 0, 80, 30));
    EXPECT_EQ(grid.get_node_as<Control>("A2")->rect(), Rect2(0, 32, 120, 20));
    EXPECT_EQ(grid.get_node_as<Control>("B2")->rect(), Rect2(124, 32, 50, 20));

    // A column holding an expanding cell takes the extra width.
    grid.get_node_as<Control>("C1")->set_size_flags_horizontal(SizeFlags::expand_fill);
    // The minimum width is 258, so 100 px are spare. All of it goes to the third column, 80 + 100
    // = 180, and the columns before it keep their widths and places.
    grid.set_rect({0, 0, 358, 52});
    gui.layout();
    EXPECT_EQ(grid.get_node_as<Control>("C1")->rect(), Rect2(178, 0, 180, 30));
    EXPECT_EQ(grid.get_node_as<Control>("B1")->rect(), Rect2(124, 0, 50, 30));
}

TEST_F(ContainersTest, CenterAndMarginBoxesPlaceTheirChildren) {
    auto& center = screen->create_child<CenterBox>("Center");
    add_box(center, "Child", {40, 20});
    center.set_rect({0, 0, 100, 100});
    auto& margin = screen->create_child<MarginBox>("Margin", BoxSides{16, 12, 16, 8});
    add_box(margin, "Content", {248, 100});
    // The sides are given as left, top, right, bottom: 248 + 16 + 16 wide and 100 + 12 + 8 high.
    // In the larger rect below, the content gets what the margins leave, 300 - 32 by 150 - 20.
    EXPECT_EQ(margin.combined_minimum_size(), Vec2(280, 120));
    margin.set_rect({0, 0, 300, 150});
    gui.layout();
    // Half the free room goes on each side: (100 - 40) / 2 = 30 and (100 - 20) / 2 = 40. The child
    // keeps its minimum size instead of being stretched.
    EXPECT_EQ(center.get_node_as<Control>("Child")->rect(), Rect2(30, 40, 40, 20));
    EXPECT_EQ(margin.get_node_as<Control>("Content")->rect(), Rect2(16, 12, 268, 130));
}

TEST_F(ContainersTest, PanelBoxFitsContentInsideItsStyleMargins) {
    BoxStyle style;
    style.content_margin = {14, 8, 14, 8};
    auto& panel = screen->create_child<PanelBox>("Badge", style);
    auto& row = panel.create_child<Row>("Row");
    add_box(row, "Star", {34, 34});
    // The minimum passes up through both containers: the star's 34 × 34 becomes the row's, and the
    // panel adds 14 + 14 across and 8 + 8 down.
    EXPECT_EQ(panel.combined_minimum_size(), Vec2(62, 50));
    panel.set_rect({470, 100, 340, 40});
    gui.layout();
    EXPECT_EQ(panel.size(), Vec2(340, 50));  // never below its minimum
    // The row fills what is inside the margins, 340 - 28 = 312 wide, and takes its height from the
    // 50 the panel grew to, not from the 40 it was given.
    EXPECT_EQ(row.rect(), Rect2(14, 8, 312, 34));
}

TEST_F(ContainersTest, ScrollAreaScrollsOnlyWhenTheContentIsTaller) {
    // The map's score table: rows 28 high, 8 apart, in a 376 px area.
    const auto build = [&](int rows) -> ScrollArea& {
        auto& area = screen->create_child<ScrollArea>("Rows");
        area.set_rect({12, 154, 306, 376});
        auto& list = area.create_child<Column>("List");
        list.set_separation(8);
        for (int i = 0; i < rows; ++i) add_box(list, "Row", {286, 28});
        gui.layout();
        return area;
    };
    ScrollArea& ten = build(10);
    // Ten rows have nine gaps, 10 × 28 + 9 × 8 = 352, which fits in 376. An eleventh makes it 388,
    // so 12 px can be scrolled.
    EXPECT_EQ(ten.get_node_as<Control>("List")->combined_minimum_size().y, 352);
    EXPECT_EQ(ten.max_scroll(), 0);
    push(wheel({100, 300}, -1));
    EXPECT_EQ(ten.scroll(), 0);
    screen->remove_child(ten).reset();

    ScrollArea& eleven = build(11);
    EXPECT_EQ(eleven.max_scroll(), 388 - 376);
    EXPECT_EQ(eleven.get_node_as<Control>("List")->size(), Vec2(306, 388));
    push(motion({100, 300}));
    EXPECT_TRUE(push(wheel({100, 300}, -1)));  // towards the player, over a row: down the list
    EXPECT_EQ(eleven.scroll(), 12);  // clamped to the end
    // Scrolling moves the list itself, up by the scroll amount. Its height stays at 388.
    EXPECT_EQ(eleven.get_node_as<Control>("List")->position(), Vec2(0, -12));
    eleven.set_scroll(-50);
    EXPECT_EQ(eleven.scroll(), 0);
}

TEST_F(ContainersTest, ScrollAreaFollowsADrag) {
    auto& area = screen->create_child<ScrollArea>("Area");
    area.set_rect({0, 0, 200, 100});
    auto& list = area.create_child<Column>("List");
    add_box(list, "Tall", {200, 500});
    // The tall child covers the area, so the pointer is over the child when the button goes down;
    // with pass, the area can still follow the drag.
    list.get_node_as<Control>("Tall")->set_pointer_filter(PointerFilter::pass);
    gui.layout();
    push(motion({50, 80}));
    push(button({50, 80}, true));
    push(motion({50, 78}));  // under the drag threshold
    EXPECT_EQ(area.scroll(), 0);
    push(motion({50, 20}));
    EXPECT_TRUE(area.is_dragging());
    // The drag counts from where the button went down, 80 - 20 = 60, so the 2 px moved under the
    // threshold are not lost. The content is 400 px taller than the area, so no limit is involved.
    EXPECT_EQ(area.scroll(), 60);
    push(button({50, 20}, false));
    EXPECT_FALSE(area.is_dragging());
    push(motion({50, 90}));  // released: moving no longer scrolls
    EXPECT_EQ(area.scroll(), 60);
}

// A wrapping label knows its height only once it has a width, and the box under it depends on that
// height. One layout() call must settle both; otherwise Ok would overlap the text until the next
// pass.
TEST_F(ContainersTest, WrappedTextMakesRoomInTheSameLayoutPass) {
    screen->set_theme(std::make_shared<Theme>(Theme{.font = test_font(), .font_size = 16}));
    auto& column = screen->create_child<Column>("Dialog");
    column.set_separation(0);
    auto& text = column.create_child<Label>("Text", "DELETE PREVIOUS PROGRESS AND SCORES?");
    text.set_autowrap(true);
    add_box(column, "Ok", {10, 10});
    column.set_rect({0, 0, 120, 0});
    gui.layout();
    // If the text fitted on one line, the checks below would hold without any wrapping.
    ASSERT_GT(text.lines().size(), 1u);
    const double height = text.line_height() * static_cast<double>(text.lines().size());
    EXPECT_EQ(text.size().y, height);
    EXPECT_EQ(column.get_node_as<Control>("Ok")->position().y, height);
}

// The arguments are the minimums, the stretch ratios and the total length. With ratios of 0 the
// spare 70 is handed to nobody. The second call reuses the same vector and expects two values, so
// the output replaces what was there; the lengths then total 120, more than the 100 available.
TEST(DistributeLengths, NoExpandingItemsKeepTheirMinimums) {
    std::vector<double> out;
    distribute_lengths({10, 20}, {0, 0}, 100, out);
    EXPECT_EQ(out, (std::vector<double>{10, 20}));
    distribute_lengths({60, 60}, {1, 1}, 100, out);  // too little room: minimums win
    EXPECT_EQ(out, (std::vector<double>{60, 60}));
}

}  // namespace
}  // namespace engine
