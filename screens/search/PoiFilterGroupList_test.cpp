// The "POI filter" list over a filter of its own: its rows, what a row's
// switch and its edit button do, the way out to the map, the main menu's
// command that runs it, and the list drawn with the default skin
// (poi_filter_list.png in the look folder).
#include "screens/search/PoiFilterGroupList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/testing/QuietMapWindow.h"
#include "app/window/Window.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/skin/NamedImages.h"
#include "screens/mapscreen/menus/MainMenu.h"
#include "screens/search/PoiFilterDlg.h"
#include "screens/settings/SettingsPageRegistry.h"
#include "screens/testing/PoiFilterFixture.h"
#include "ui/core/Toolkit.h"
#include "ui/lists/ListView.h"

namespace screens {
namespace {

namespace img = graphics::img;
using search::PoiFilterCategories;
using search::PoiFilterState;
using Adapter = PoiFilterGroupAdapter;

// Stands in for the map window and counts flushMapView calls, so a test can compare the count
// before and after the page is opened instead of looking at a drawn map.
class FlushCountingMapWindow final : public app::testing::QuietMapWindow {
public:
    void flushMapView() override { ++flushes; }
    std::int32_t flushes = 0;
};

// The helpers address rows by category value, not by row number, because opening a group shifts
// each row below it. With only the top level showing, category 42 is row 3; once kFood is open it
// is row 8.
class PoiFilterGroupListTest : public testing::PoiFilterFixture {
protected:
    // Lists the rows showing now, top to bottom. The loop has no row count to go by and stops at
    // the first row for which nodeAt gives null, so the children of a closed group are absent from
    // the result.
    static std::vector<std::int32_t> rowCategories(Adapter& adapter) {
        std::vector<std::int32_t> out;
        for (std::int32_t row = 0; adapter.nodeAt(row) != nullptr; ++row)
            out.push_back(adapter.categoryAt(row));
        return out;
    }
    // Gives -1 for a category without a row, such as a child of a closed group. expand and lookOf
    // hand the result to setCurrent untested, so open the parent group before asking for a child.
    static std::int32_t rowOf(Adapter& adapter, std::int32_t category) {
        for (std::int32_t row = 0; adapter.nodeAt(row) != nullptr; ++row)
            if (adapter.categoryAt(row) == category) return row;
        return -1;
    }
    // toggleExpanded takes no argument and works on the row made current just before; endIteration
    // then ends that access. The row is looked up at each call, since earlier expansions may have
    // moved it.
    static void expand(Adapter& adapter, std::int32_t category) {
        adapter.setCurrent(rowOf(adapter, category));
        adapter.toggleExpanded();
        adapter.endIteration();
    }
    // The list's row commands, as the list posts them: the row for a value.
    static void rowCommand(PoiFilterGroupList& list, std::int32_t command, std::int32_t category) {
        const std::int32_t row = rowOf(list.adapter(), category);
        // A failed ASSERT returns from this helper alone: the command is not posted, but the
        // calling test carries on.
        ASSERT_GE(row, 0) << category;
        ui::Command posted(command, static_cast<std::intptr_t>(row));
        // The first argument is the row number cast to a pointer, the same value the command
        // carries, and not the address of a widget. Code that dereferenced it would crash.
        list.onWidgetCommand(reinterpret_cast<ui::Widget*>(posted.value), posted);
    }
    // The pictures of one row; null in a field means that the row has none in that place.
    struct RowLook {
        const graphics::ImageSpec* leading;
        const graphics::ImageSpec* fold;
        const graphics::ImageSpec* frame;
        const graphics::ImageSpec* icon;
        const graphics::ImageSpec* edit;
        const graphics::ImageSpec* state;
    };
    // The pointers are read while the row is current but used after endIteration, so the specs
    // they point to must outlive the iteration.
    static RowLook lookOf(Adapter& adapter, std::int32_t category) {
        adapter.setCurrent(rowOf(adapter, category));
        const RowLook look{adapter.leadingImage(), adapter.checkImage(false), adapter.rowFrame(false),
                           adapter.icon(),         adapter.trailingImage(),   adapter.innerFrame()};
        adapter.endIteration();
        return look;
    }
    // Compares pictures by id and not by address, so a spec built inside a test can match one held
    // by the adapter. Null becomes -1, which makes two absent pictures equal.
    static std::int32_t idOf(const graphics::ImageSpec* image) {
        return image != nullptr ? image->named.id : -1;
    }
};

TEST_F(PoiFilterGroupListTest, RowsAreTheCategoryTreeUnderAllTypes) {
    PoiFilterGroupList list(*filter_);
    EXPECT_EQ(text(list.caption()), "POI filter");
    ASSERT_NE(list.listView(), nullptr);
    auto* view = dynamic_cast<ui::SimpleListView*>(list.listView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->arrayAdapter(), &list.adapter());
    EXPECT_EQ(list.leftButton()->image().named.id, ui::BaseDlg::leftButtonLook(1, {}).image->named.id);
    EXPECT_EQ(list.rightButton()->image().named.id, ui::BaseDlg::rightButtonLook(1, {}).image->named.id);
    Adapter& adapter = list.adapter();
    // "All types" and the top-level groups, in table order, with the one
    // top-level category ("Hotels/Lodgings").
    EXPECT_EQ(rowCategories(adapter),
              (std::vector<std::int32_t>{0, 1, 19, 42, 68, 90, 262, 265, 269, 296, 322, 337, 346, 357, 368}));
    // A group opens to its categories; rows 21 to 23 belong to "Dining/Fast
    // foods" and make no row of their own.
    expand(adapter, kFood);
    // The 15 rows from before are still there, and the five categories 20, 24, 25, 39 and 40 now
    // stand between 19 and 42.
    EXPECT_EQ(rowCategories(adapter),
              (std::vector<std::int32_t>{0,  1,   19,  20,  24,  25,  39,  40,  42,  68,
                                         90, 262, 265, 269, 296, 322, 337, 346, 357, 368}));
    expand(adapter, 1);
    const std::vector<std::int32_t> auto_ = rowCategories(adapter);
    ASSERT_GE(auto_.size(), 5u);
    // The size check above keeps these iterators in range. Index 0 is "All types", so the
    // half-open range from 1 to 5 takes the group itself and its first three children.
    EXPECT_EQ(std::vector<std::int32_t>(auto_.begin() + 1, auto_.begin() + 5),
              (std::vector<std::int32_t>{1, 2, 7, 8}))
        << "the filling stations group, then the washes";

    // The reference is kept across the later lookOf calls, so the picture has to stay in place
    // while other rows become current.
    const graphics::ImageSpec& foodPicture = *lookOf(adapter, kFood).icon;
    // A group picture's id is the first id of the block plus the distance of its key from 15000;
    // key 15037 therefore gives the first id plus 37.
    EXPECT_EQ(foodPicture.named.id,
              graphics::skinImageBlockFirst(graphics::SkinImageBlock::PoiGroup) + 15037 - 15000);
    // "Shopping" carries key 15000, the first picture.
    const graphics::ImageSpec shoppingPicture(
        nullptr, graphics::skinImageBlockFirst(graphics::SkinImageBlock::PoiGroup), 0, 0, 0, 1, nullptr);
    // kFood was opened above and expects the Unfold picture, while 42 was left closed and expects
    // Fold. A null icon means that the row must have none, except for category 0: its picture is
    // tested by kind and content id, in a branch that has to come before the null test.
    const struct {
        std::int32_t category;
        RowLook look;
    } cases[] = {
        {0,
         {nullptr, &img::kPoiGroupTreeUnfold, &img::kPoiFilterBgCut, nullptr, &img::kPoiGroupEdit,
          &img::kPoiGroupSelectCutOn}},
        {kFood,
         {nullptr, &img::kPoiGroupTreeUnfold, &img::kPoiFilterBgCut, &foodPicture, &img::kPoiGroupEdit,
          &img::kPoiGroupSelectCutOn}},
        {42,
         {nullptr, &img::kPoiGroupTreeFold, &img::kPoiFilterBgCut, &shoppingPicture, &img::kPoiGroupEdit,
          &img::kPoiGroupSelectCutOn}},
        {kCafes,
         {&img::kPoiGroupSpace1, nullptr, &img::kPoiFilterBgRound, nullptr, &img::kPoiGroupEdit,
          &img::kPoiGroupSelectRoundOn}},
        // "Hotels/Lodgings", a top-level category, stands where the groups' names do.
        {265,
         {&img::kPoiGroupSpace1, nullptr, &img::kPoiFilterBgRound, nullptr, &img::kPoiGroupEdit,
          &img::kPoiGroupSelectRoundOn}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.category);
        const RowLook look = lookOf(adapter, c.category);
        EXPECT_EQ(idOf(look.leading), idOf(c.look.leading));
        EXPECT_EQ(idOf(look.fold), idOf(c.look.fold));
        EXPECT_EQ(idOf(look.frame), idOf(c.look.frame));
        EXPECT_EQ(idOf(look.edit), idOf(c.look.edit));
        EXPECT_EQ(idOf(look.state), idOf(c.look.state));
        if (c.category == 0) {
            // The vector picture of all types, as large as the groups' pictures.
            ASSERT_NE(look.icon, nullptr);
            EXPECT_EQ(look.icon->kind, 12);
            EXPECT_EQ(look.icon->vector.contentId, img::kPoiGroupAllVgpb.named.id);
            EXPECT_GT(look.icon->vector.width, 1);
        } else if (c.look.icon == nullptr) {
            EXPECT_EQ(look.icon, nullptr);
        } else {
            EXPECT_EQ(idOf(look.icon), idOf(c.look.icon));
        }
    }
}

// Sends the activate command to rows and checks three places after each one: the states the
// adapter reports, the list's modified flag and the stored setting.
TEST_F(PoiFilterGroupListTest, ASwitchTurnsAPartlyOnGroupOnAndAFullyOnGroupOff) {
    PoiFilterGroupList list(*filter_);
    Adapter& adapter = list.adapter();
    expand(adapter, kFood);
    // A default state applied with kApplyEnabled switches the cafes off, as the kHidden check
    // below confirms. The change goes through the filter after the list was built, so the list has
    // to follow it.
    ASSERT_TRUE(filter_->setValues(kCafes, PoiFilterState{}, PoiFilterCategories::kApplyEnabled));
    EXPECT_EQ(adapter.stateAt(rowOf(adapter, kFood)), Adapter::kPartly)
        << "the filter's change reached the list";
    EXPECT_EQ(adapter.stateAt(rowOf(adapter, kCafes)), Adapter::kHidden);
    EXPECT_EQ(adapter.stateAt(rowOf(adapter, 0)), Adapter::kPartly);
    EXPECT_EQ(idOf(lookOf(adapter, kFood).state), idOf(&img::kPoiGroupSelectCutPart));
    // A change made directly on the filter does not count as the list's own; the flag is expected
    // only after a row command.
    EXPECT_FALSE(list.modified());

    // The cases form one sequence over the same filter, each starting from the states the one
    // before left. The third, for instance, finds the whole group off, so switching on the cafes
    // alone makes the group partly on. Changing the order changes the expected values.
    const struct {
        std::int32_t category;
        std::int32_t food, cafes, all;
        bool cafesStored;
    } cases[] = {
        {kFood, Adapter::kShown, Adapter::kShown, Adapter::kShown, true},      // partly on: all on
        {kFood, Adapter::kHidden, Adapter::kHidden, Adapter::kPartly, false},  // fully on: all off
        {kCafes, Adapter::kPartly, Adapter::kShown, Adapter::kPartly, true},   // one category of it
        {0, Adapter::kShown, Adapter::kShown, Adapter::kShown, true},          // partly on: everything on
        {0, Adapter::kHidden, Adapter::kHidden, Adapter::kHidden, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.category);
        rowCommand(list, ui::ListView::kActivateCommand, c.category);
        EXPECT_TRUE(list.modified());
        EXPECT_FALSE(list.closed);
        EXPECT_EQ(adapter.stateAt(rowOf(adapter, kFood)), c.food);
        EXPECT_EQ(adapter.stateAt(rowOf(adapter, kCafes)), c.cafes);
        EXPECT_EQ(adapter.stateAt(rowOf(adapter, 0)), c.all);
        EXPECT_EQ(storedEnabled(firstPosition(kCafes)), c.cafesStored);
    }
    // Category 368 lies outside kFood, so this shows that switching off "All types" reached the
    // other groups as well.
    EXPECT_FALSE(storedEnabled(firstPosition(368)));
}

// Separates what is stored from what counts as modified: both cases press the on/off button, and
// they differ only in the button that closes the dialog.
TEST_F(PoiFilterGroupListTest, OnlyTheFilterClosedWithOkMarksTheListModified) {
    const struct {
        const char* what;
        bool ok;
        bool modified;
    } cases[] = {{"Back after storing with the on/off button", false, false}, {"Ok", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case from fresh settings, once the list before is gone.
        if (&c != cases) restartFilter();
        PoiFilterGroupList list(*filter_);
        // The start value is no category, so the check after the command fails if the dialog never
        // opened.
        std::int32_t opened = -1;
        // The callback is handed over before the command is sent, because the dialog has to be
        // operated while it is the top window. It captures locals by reference, and these stay
        // alive until the end of the loop body.
        runInside([&] {
            auto* dialog = dynamic_cast<POIFilterDlg*>(app_.topWindow());
            ASSERT_NE(dialog, nullptr);
            opened = dialog->category();
            click(*dialog, dialog->onOffButton());
            click(*dialog, c.ok ? dialog->rightButton() : dialog->leftButton());
        });
        rowCommand(list, ui::ListView::kRowActionCommand, kFood);
        EXPECT_EQ(opened, kFood);
        EXPECT_EQ(list.modified(), c.modified);
        EXPECT_FALSE(list.closed);
        // The on/off button stored at once either way, and the list shows it.
        EXPECT_EQ(filter_->shown(kFood), PoiFilterCategories::Shown::None);
        EXPECT_EQ(list.adapter().stateAt(rowOf(list.adapter(), kFood)), Adapter::kHidden);
    }
}

// Opens the list through the page registry, as the menu command does, and leaves it once by each
// button. Either way one flush of the map view is expected; only the right button makes open
// answer true.
TEST_F(PoiFilterGroupListTest, TheMenuCommandRunsTheListAndTheMapIsDrawnAnew) {
    FlushCountingMapWindow map;
    app_.setMapWindow(&map);
    SettingsPageRegistry pages;
    addPoiFilterPage(pages);
    ASSERT_TRUE(pages.has(MainMenu::kPoiFilter));
    const struct {
        bool right;
        bool completed;
        std::int32_t result;
    } cases[] = {{true, true, app::Window::kCloseWithParent}, {false, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.right ? "Map" : "Back");
        // Both start with values that neither case expects, so a callback that did not run cannot
        // pass for a result.
        std::int32_t answer = -1, result = 99;
        runInside([&] {
            auto* list = dynamic_cast<PoiFilterGroupList*>(app_.topWindow());
            ASSERT_NE(list, nullptr);
            click(*list, c.right ? list->rightButton() : list->leftButton());
            // Copied inside the callback because the list is created within pages.open and the
            // test holds no pointer to it afterwards.
            answer = list->answer;
            result = list->result;
        });
        // Taken anew for each case, so the check below counts the flushes of this opening alone.
        const std::int32_t flushes = map.flushes;
        EXPECT_EQ(pages.open(MainMenu::kPoiFilter), c.completed);
        EXPECT_EQ(answer, c.right ? ui::StdDlg::kAccepted : ui::StdDlg::kRejected);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(map.flushes, flushes + 1);
    }
    // The application was given a pointer to a local object, so it is cleared before that object
    // goes out of scope.
    app_.setMapWindow(nullptr);
}

TEST_F(PoiFilterGroupListTest, TheListIsDrawnWithItsStates) {
    ASSERT_TRUE(filter_->setValues(kCafes, PoiFilterState{}, PoiFilterCategories::kApplyEnabled));
    PoiFilterState off;
    // With one cafe category off and the whole of group 42 off, a single picture contains rows
    // that are on, partly on and off.
    ASSERT_TRUE(filter_->setValues(42, off, PoiFilterCategories::kApplyEnabled));
    PoiFilterGroupList list(*filter_);
    expand(list.adapter(), kFood);
    list.setScreenSize(kWidth, kHeight);
    // The row heights read below depend on the size set before, so the size and the layout come
    // ahead of the drawing and the measuring.
    list.listView()->layout();
    const graphics::Painter picture = draw(list, "poi_filter_list");
    ui::ListView& view = *list.listView();
    EXPECT_GT(drawnIn(picture, &view), 0);
    // Each visible row is drawn, down to the bottom of the list.
    std::int32_t y = view.y();
    std::int32_t rows = 0;
    for (std::int32_t row = 0; row < static_cast<std::int32_t>(view.heightsBelow().size()); ++row) {
        const std::int32_t h = view.heightsBelow()[static_cast<std::uint32_t>(row)];
        // Stops at the first row that would cross the lower edge, so a row cut off there is not
        // tested. In a list 100 high with rows of 30, the rows at 0, 30 and 60 are tested; the
        // next would end at 120.
        if (y + h > view.y() + view.height()) break;
        EXPECT_GT(pixelsOtherThan(picture, graphics::Rect(view.x(), y, view.x() + view.width(), y + h),
                                  kBlank),
                  0)
            << row;
        y += h;
        ++rows;
    }
    // Keeps the loop from passing without having tested anything, as it would if the list had no
    // rows or no height.
    EXPECT_GE(rows, 5);
    // The default skin holds a picture for every group row shown.
    graphics::ImageCache* cache = ui::Toolkit::imageCache();
    ASSERT_NE(cache, nullptr);
    // Category 265 is left out because it is a row without an icon, and 0 because its picture is a
    // vector one, tested elsewhere.
    for (std::int32_t category : {1, kFood, 42, 68, 90, 262, 269, 296, 322, 337, 346, 357, 368}) {
        const graphics::ImageSpec* picture = lookOf(list.adapter(), category).icon;
        ASSERT_NE(picture, nullptr) << category;
        // A width above 1 tells a real picture from the placeholder, which the last check of this
        // test expects to be no wider than 1.
        EXPECT_GT(cache->imageSize(*picture).x, 1) << category;
    }
    // Key 15001 names no group, and the skin has no picture for it.
    const graphics::ImageSpec none(nullptr,
                                   graphics::skinImageBlockFirst(graphics::SkinImageBlock::PoiGroup) + 1, 0,
                                   0, 0, 1, nullptr);
    EXPECT_LE(cache->imageSize(none).x, 1) << "a missing picture is a placeholder";
}

}  // namespace
}  // namespace screens
