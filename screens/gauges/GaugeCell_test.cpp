/*
 * Checks the cell by painting it for real and reading back what reached the collaborators. A fake
 * field source records the mode and position of each draw, a fixture image cache tells which panel
 * kinds were produced, and a recording canvas keeps the frame rectangles. The registry, image
 * cache, frame services and skin are reached through process-wide pointers, so they have to be
 * installed before a paint that relies on them. Expected coordinates are built up from the cell's
 * place at 10, 20 and the margins of the fixture frames.
 */
#include "screens/gauges/GaugeCell.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/testing/Printers.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/testing/FakeFont.h"
#include "graphics/testing/FakeSkin.h"
#include "screens/gauges/GaugeField.h"
#include "screens/gauges/GaugePanel.h"
#include "screens/gauges/GaugeRegistry.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/core/WidgetFrames.h"
#include "ui/menus/MenuDlg.h"
#include "ui/menus/MenuGrid.h"
#include "ui/testing/Gestures.h"
#include "ui/testing/NinePatchBuilder.h"
#include "ui/testing/RecordingCanvas.h"

namespace screens {
namespace {

namespace img = graphics::img;
using os::testing::toUtf8;
using ui::testing::NinePatchBuilder;

// Remembers the cell size mode it was drawn in and where the value went.
class CellModeField final : public GaugeField {
public:
    void draw(graphics::Canvas&, std::int32_t mode, std::int32_t x, std::int32_t y, std::int32_t,
              std::int32_t, const os::UnitPreferences&, std::int32_t) override {
        // Draws are appended, so two paints leave two entries in paint order, and a test that
        // compares one paint at a time has to clear the list between them.
        modes.push_back(mode);
        at.push_back({x, y});
    }
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences&) override {
        value = os::String(u"7");
        unit = os::String();
    }
    std::vector<std::int32_t> modes;
    std::vector<ui::Point> at;
};

// Every panel frame 20 x 10 with margins of 2 all round.
std::unique_ptr<ui::testing::FixtureImageCache> cellFrameImages() {
    auto cache = std::make_unique<ui::testing::FixtureImageCache>();
    // The numbers are start and length: content columns 2 + 16 leave 2 of the 20 at the right, and
    // content rows 2 + 6 leave 2 of the 10 at the bottom. The stretch bands sit in the middle, 8 +
    // 4 + 8 and 4 + 2 + 4.
    const auto frame = NinePatchBuilder(20, 10)
                           .stretchColumns(8, 4)
                           .stretchRows(4, 2)
                           .contentColumns(2, 16)
                           .contentRows(2, 6)
                           .build();
    // All kinds share one frame, so the geometry stays the same whatever look is drawn and a kind
    // is told apart by its image id alone.
    for (std::int32_t kind = 0; kind < GaugePanel::kKindCount; ++kind) {
        cache->add(GaugePanel::headerImage(kind)->named.id, frame);
        cache->add(GaugePanel::bodyImage(kind)->named.id, frame);
    }
    return cache;
}

// The cache with the frame services over it, both current while it lives.
class CellFrames {
public:
    CellFrames() : cache_(cellFrameImages()), frames_(*cache_) {
        ui::Toolkit::setImageCache(cache_.get());
        graphics::FrameServices::setCurrent(&frames_);
    }
    ~CellFrames() {
        // The global pointers are cleared in the destructor body, which runs before the members
        // they point to are destroyed.
        graphics::FrameServices::setCurrent(nullptr);
        ui::Toolkit::setImageCache(nullptr);
    }
    const ui::testing::FixtureImageCache& cache() const { return *cache_; }

private:
    // Must stay declared before frames_, which is constructed from *cache_ and destroyed first.
    std::unique_ptr<ui::testing::FixtureImageCache> cache_;
    ui::WidgetFrames frames_;
};

// The panel kinds whose header the cache produced.
std::vector<std::int32_t> kindsDrawn(const ui::testing::FixtureImageCache& cache) {
    std::vector<std::int32_t> kinds;
    // Kinds come out in ascending order and once each, however often a header was produced. A body
    // drawn without its header would not show up here.
    for (std::int32_t kind = 0; kind < GaugePanel::kKindCount; ++kind)
        if (cache.producedCount(GaugePanel::headerImage(kind)->named.id) > 0) kinds.push_back(kind);
    return kinds;
}

class GaugeCellTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The panel draws nothing while the installed registry's gauges are not drawable, so
        // without this the paint tests would find no frames.
        registry_.setGaugesDrawable(true);
        GaugeRegistry::install(&registry_);
        auto source = std::make_unique<CellModeField>();
        // The raw pointer is taken before the move, since source is null afterwards; it stays
        // valid as long as field_ owns the object.
        source_ = source.get();
        field_ = std::make_unique<GaugeKind>(std::move(source), GaugeRegistry::kTrip1,
                                             os::String(u"odometer"), os::String(u"Odometer"), os::String(),
                                             true, false, GaugeRegistry::kDashboard);
        cell_ = std::make_unique<GaugeCell>(nullptr);
        cell_->setPosition({10, 20});
        // The cell covers x 10 to 210 and y 20 to 100, so the point 50, 50 used for presses lies
        // inside it.
        cell_->setSize({200, 80});
    }
    // Runs before the fixture's members are destroyed, so the global pointer is gone before
    // registry_ is.
    void TearDown() override { GaugeRegistry::install(nullptr); }
    // The cell painted into a fresh image cache: the kinds drawn.
    std::vector<std::int32_t> paintKinds() {
        // A new cache for each call starts its counts at zero, so the result holds the kinds of
        // this one paint. It has to be alive while the cell paints.
        const CellFrames frames;
        ui::testing::RecordingCanvas canvas;
        cell_->paint(canvas);
        return kindsDrawn(frames.cache());
    }

    GaugeRegistry registry_;
    CellModeField* source_ = nullptr;
    std::unique_ptr<GaugeKind> field_;
    // Declared after field_ and so destroyed before it: the cell never holds a dangling field.
    std::unique_ptr<GaugeCell> cell_;
};

TEST_F(GaugeCellTest, StartsEmptyWithItsDefaultLook) {
    EXPECT_EQ(cell_->field(), nullptr);
    EXPECT_FALSE(cell_->pressed());
    // The defaults are written as plain numbers instead of the class constants, so changing a
    // constant fails here too.
    EXPECT_EQ(cell_->painterFlag1, 1);
    EXPECT_EQ(cell_->painterFlag2, 0);
    EXPECT_EQ(cell_->style, 1);
    EXPECT_EQ(cell_->labelHeightWide, 62);
    EXPECT_EQ(cell_->labelHeightNarrow, 61);
    EXPECT_EQ(cell_->layoutKind, 1);
    for (std::int32_t word : cell_->lookWords) EXPECT_EQ(word, 0);
    // Kind 48: the cell fills what its parent gives it.
    ui::Widget parent(nullptr, 0);
    parent.setSize({300, 120});
    auto* placed = new GaugeCell(&parent);
    parent.placeChild(placed, nullptr);
    EXPECT_EQ(placed->size(), (ui::Size{300, 120}));
}

TEST_F(GaugeCellTest, WithoutAFieldItDrawsNothingButStillTakesPressAndRelease) {
    const CellFrames frames;
    ui::testing::RecordingCanvas canvas;
    cell_->paint(canvas);
    EXPECT_TRUE(canvas.calls().empty());
    EXPECT_TRUE(kindsDrawn(frames.cache()).empty());

    // The handlers set handled without looking at the field, so an empty cell still consumes the
    // event.
    EXPECT_TRUE(ui::testing::send(*cell_, ui::UIEvent::kPress, {50, 50}));
    EXPECT_TRUE(cell_->pressed());
    // The same canvas is painted again while pressed; it must still be empty, as the missing field
    // outranks the look.
    cell_->paint(canvas);
    EXPECT_TRUE(canvas.calls().empty());
    EXPECT_TRUE(ui::testing::send(*cell_, ui::UIEvent::kRelease, {50, 50}));
    EXPECT_FALSE(cell_->pressed());

    // Offered from the root as a dialog offers it, the press is the cell's:
    // its owner finds the cell as the event's target.
    ui::Widget root(nullptr, 0);
    root.setSize({400, 300});
    auto* placed = new GaugeCell(&root);
    placed->setPosition({100, 100});
    placed->setSize({50, 40});
    // 120, 110 falls inside the placed cell, which spans 100 to 150 by 100 to 140; the later 20,
    // 10 is inside the root but outside the cell.
    ui::UIEvent press(ui::UIEvent::kPress, ui::Point{120, 110});
    ui::Widget::offerEvent(&root, press);
    EXPECT_TRUE(press.handled);
    EXPECT_EQ(press.target, placed);
    EXPECT_TRUE(placed->pressed());
    ui::UIEvent elsewhere(ui::UIEvent::kPress, ui::Point{20, 10});
    ui::Widget::offerEvent(&root, elsewhere);
    EXPECT_NE(elsewhere.target, placed);
}

TEST_F(GaugeCellTest, APressedCellDrawsTheSelectedLookOfItsStyle) {
    cell_->setField(field_.get());
    const struct Case {
        std::int32_t style;
        bool pressed;
        std::int32_t look;
    } cases[] = {
        {8, true, 9},  {3, true, 10}, {0, true, 10},   {9, true, 10},
        {8, false, 8}, {3, false, 3}, {10, false, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("style " + std::to_string(c.style) + (c.pressed ? " pressed" : " released"));
        cell_->style = c.style;
        ui::testing::send(*cell_, c.pressed ? ui::UIEvent::kPress : ui::UIEvent::kRelease, {50, 50});
        EXPECT_EQ(cell_->currentLook(), c.look);
        // currentLook() could be right while paint passes something else, so the kind actually
        // drawn is checked as well.
        EXPECT_EQ(paintKinds(), std::vector<std::int32_t>{c.look});
    }
    // Released again, the cell draws its own style.
    cell_->style = 8;
    ui::testing::send(*cell_, ui::UIEvent::kPress, {50, 50});
    ui::testing::send(*cell_, ui::UIEvent::kRelease, {50, 50});
    EXPECT_EQ(paintKinds(), std::vector<std::int32_t>{8});
}

TEST_F(GaugeCellTest, TheLayoutPicksTheCaptionFontAndTheFieldsMode) {
    graphics::testing::FakeFont::Shape narrowShape;
    // Different line heights make the chosen font visible in the header's height.
    narrowShape.lineHeight = 20;
    graphics::testing::FakeFont::Shape wideShape;
    wideShape.lineHeight = 30;
    graphics::testing::FakeFont narrow(narrowShape);
    graphics::testing::FakeFont wide(wideShape);
    os::RefPtr<graphics::testing::FakeSkin> skin =
        os::RefPtr<graphics::testing::FakeSkin>::adopt(new graphics::testing::FakeSkin());
    skin->setFont(GaugeCell::kLabelFontNarrow, &narrow);
    skin->setFont(GaugeCell::kLabelFontWide, &wide);
    graphics::SkinServices::setCurrent(skin.get());
    cell_->setField(field_.get());
    const struct Case {
        std::int32_t layout;
        std::int32_t headerHeight;
    } cases[] = {{1, 24}, {0, 34}, {2, 34}};
    for (const Case& c : cases) {
        SCOPED_TRACE("layout " + std::to_string(c.layout));
        cell_->layoutKind = c.layout;
        // The source is shared by the cases; without clearing, the second one would see 1 and 0
        // instead of 0 alone.
        source_->modes.clear();
        ui::testing::RecordingCanvas canvas;
        {
            const CellFrames installed;
            cell_->paint(canvas);
        }
        const auto frames = canvas.callsOf("image");
        // Stops here on a wrong count, because both entries are indexed next: the header first,
        // then the body, which starts at 20 + 24 = 44 for layout 1.
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0].rect.y0, 20);
        EXPECT_EQ(frames[1].rect.y0, 20 + c.headerHeight);
        EXPECT_EQ(source_->modes, std::vector<std::int32_t>{c.layout});
    }
    graphics::SkinServices::setCurrent(nullptr);
}

TEST_F(GaugeCellTest, TheLookWordsAreTheValuesInsetsAndTheFlagsTheCaptionPlace) {
    cell_->setField(field_.get());
    // Left and top get different values so that a mix-up of the two would show; right and bottom
    // stay zero.
    cell_->lookWords[0] = 3;
    cell_->lookWords[1] = 5;
    ui::testing::RecordingCanvas onTop;
    ui::testing::RecordingCanvas atLeft;
    {
        const CellFrames installed;
        cell_->paint(onTop);
        // The first paint used the default, caption on top. Both settings are read at paint time,
        // so changing them between paints is enough.
        cell_->painterFlag1 = 0;
        cell_->painterFlag2 = 40;
        cell_->paint(atLeft);
    }
    const auto top = onTop.callsOf("image");
    const auto left = atLeft.callsOf("image");
    ASSERT_EQ(top.size(), 2u);
    ASSERT_EQ(left.size(), 2u);
    // With the caption on top, the body keeps the cell's left edge.
    EXPECT_EQ(top[1].rect.x0, 10);
    // At the left the header is the least caption width and its margins wide.
    EXPECT_EQ(left[1].rect.x0, 10 + 40 + 4);
    EXPECT_EQ(left[1].rect.y0, 20);
    // The inner body starts 2 in from each frame; the insets move the value on.
    const std::vector<ui::Point> values = {{10 + 2 + 3, 20 + 10 + 2 + 5}, {10 + 44 + 2 + 3, 20 + 2 + 5}};
    // In paint order the points are 15, 37 and 59, 27. The header on top takes 10 here, the height
    // of the frame image, as this test sets no skin font; at the left it takes 44 of the width and
    // nothing of the height.
    EXPECT_EQ(source_->at, values);
}

TEST_F(GaugeCellTest, TheMenuGreysOutResetUnlessTheCellShowsAResettableField) {
    GaugeKind fixedField(std::make_unique<CellModeField>(), GaugeRegistry::kNavigation, os::String(u"time"),
                         os::String(u"Time"), os::String(), false, false, GaugeRegistry::kDashboard);
    GaugeCell empty(nullptr);
    GaugeCell fixed(nullptr);
    fixed.setField(&fixedField);
    cell_->setField(field_.get());
    const struct Case {
        const char* name;
        const GaugeCell* cell;
        // The three false cases fail one condition each, in the order addGaugeMenuItems tests
        // them: cell, field, resettable.
        bool resettable;
    } cases[] = {{"no cell", nullptr, false},
                 {"no field", &empty, false},
                 {"kept field", &fixed, false},
                 {"resettable field", cell_.get(), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh menu for each case, since the entries are appended and a shared one would hold
        // eight after the second.
        ui::PopupMenuDlg menu(nullptr, {u"Gauges", nullptr}, std::uint16_t{0}, false);
        addGaugeMenuItems(c.cell, menu);
        ui::MenuGrid& grid = *menu.menu();
        // Items 0 to 3 are read below, so a wrong count has to end the test here.
        ASSERT_EQ(grid.itemCount(), 4u);
        const struct Expected {
            // The ids are spelled as numbers, which pins the command values themselves and not
            // just the use of the constants.
            std::uint16_t id;
            const char* text;
            const graphics::ImageSpec* image;
            const graphics::ImageSpec* pressed;
        } expected[] = {
            {1, "Select gauge", &img::kSmSelectGauge, &img::kSmSelectGaugeP},
            {2, "Reset gauge", c.resettable ? &img::kSmResetGauge : &img::kSmResetGaugeD,
             c.resettable ? &img::kSmResetGaugeP : &img::kSmResetGaugeD},
            {3, "Reset all gauges", &img::kSmResetGauges, &img::kSmResetGaugesP},
            {4, "Default gauges", &img::kSmRevertGaugesDefault, &img::kSmRevertGaugesDefaultP},
        };
        for (std::uint32_t i = 0; i < 4; ++i) {
            const ui::MenuItem& item = grid.item(i);
            const Expected& e = expected[i];
            EXPECT_EQ(item.commandId, e.id);
            EXPECT_EQ(toUtf8(item.caption), e.text);
            EXPECT_EQ(item.icon.named.id, e.image->named.id);
            EXPECT_EQ(item.pressedIcon.named.id, e.pressed->named.id);
            // The icon is the normal image; the greyed-out entry has only the disabled one.
            EXPECT_EQ(item.disabledIcon.named.id, e.image->named.id);
            // Just the entry at index 1 can be greyed out; the others must stay enabled even with
            // no cell.
            EXPECT_EQ(item.disabled, i == 1 && !c.resettable ? 1 : 0);
        }
        // The greyed-out entry's button cannot be pressed.
        std::unique_ptr<ui::ImageButton> reset(grid.createItemButton(grid.item(1)));
        ASSERT_NE(reset, nullptr);
        EXPECT_EQ(reset->isDisabled(), !c.resettable);
    }
}

}  // namespace
}  // namespace screens
