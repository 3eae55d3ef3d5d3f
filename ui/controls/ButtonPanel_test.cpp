// Button panels: one or two columns by the screen's orientation and the
// buttons' widths, the spanning last button, and the command of a tap.
#include "ui/controls/ButtonPanel.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/testing/HostFakes.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeSkin.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/core/WidgetFrames.h"
#include "ui/testing/NinePatchBuilder.h"

namespace ui {
namespace {

namespace img = graphics::img;
using testing::FixtureImageCache;
using testing::NinePatchBuilder;

// A button whose measured size is given: wide ones measure wider than asked.
class SizedButton : public ImageButton {
public:
    SizedButton(std::int32_t width, std::int32_t height)
        : ImageButton(nullptr, u"", img::kSmMenuButton, &img::kSmMenuButtonP, 11),
          width_(width),
          height_(height) {}
    // Stands in for the real measuring, so a test picks the width that decides between one and two
    // columns. Each requested width is recorded in call order, which lets a test check what the
    // panel asked for first.
    Size invoke(bool fit, std::int32_t minWidth) override {
        EXPECT_TRUE(fit);
        asked.push_back(minWidth);
        return Size{width_ > 0 ? width_ : minWidth, height_};
    }
    std::vector<std::int32_t> asked;

private:
    // These hide the widget's own width_ and height_: they hold the measured size, while width()
    // and height() report what the panel assigned.
    std::int32_t width_;
    std::int32_t height_;
};

class ButtonPanelTest : public ::testing::Test {
protected:
    ButtonPanelTest() : frames_(cache_) {
        graphics::FrameServices::setCurrent(&frames_);
        Toolkit::setImageCache(&cache_);
        // Both faces a button names are put in the cache under their ids, 12 pixels high like the
        // buttons that fill() makes.
        for (const graphics::ImageSpec* named : {&img::kSmMenuButton, &img::kSmMenuButtonP})
            cache_.add(named->named.id,
                       NinePatchBuilder(20, 12).stretchColumns(5, 10).stretchRows(4, 4).build());
    }
    // The globals point at members of this fixture, so they are cleared here, before those members
    // are destroyed.
    ~ButtonPanelTest() override {
        Toolkit::setImageCache(nullptr);
        graphics::FrameServices::setCurrent(nullptr);
    }

    // A panel of buttons of those widths (0: as wide as asked), as high as
    // their face (12),
    // laid out 400 wide at (5, 7).
    std::vector<SizedButton*> fill(ButtonPanel& panel, const std::vector<std::int32_t>& widths) {
        std::vector<SizedButton*> buttons;
        // Ids count up from 100 in list order, so the button at index 1 reports 101.
        std::uint16_t id = 100;
        for (std::int32_t w : widths) {
            auto* b = new SizedButton(w, 12);
            panel.addButton(b, id++);
            buttons.push_back(b);
        }
        panel.setPosition(Point{5, 7});
        // The width must be set before layout(), which derives the columns from it. The height of
        // 0 is replaced by the rows' total.
        panel.setSize(Size{400, 0});
        panel.layout();
        return buttons;
    }

    // Members are built in this order and destroyed in reverse: frames_ takes cache_ in its
    // constructor, so cache_ has to stay above it.
    app::testing::TestApplication application_;
    FixtureImageCache cache_;
    WidgetFrames frames_;
    graphics::testing::ScopedSkin skin_;
};

struct Cell {
    std::int32_t x, y, width, height;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// Reads back the geometry the panel assigned, not the measured sizes, so a whole layout can be
// compared in one expectation.
std::vector<Cell> cellsOf(const std::vector<SizedButton*>& buttons) {
    std::vector<Cell> out;
    for (const SizedButton* b : buttons) out.push_back({b->x(), b->y(), b->width(), b->height()});
    return out;
}

TEST_F(ButtonPanelTest, APortraitScreenAlwaysStacksTheButtons) {
    application_.host().setScreenSize({480, 800}, true);
    ButtonPanel panel(nullptr, Widget::kFillWidth, true, 11);
    const std::vector<SizedButton*> buttons = fill(panel, {0, 0, 0});
    EXPECT_EQ(panel.columns(), 1);
    // Three rows of 12 starting at y 7 give 7, 19 and 31, and a panel height of 36.
    EXPECT_EQ(cellsOf(buttons), (std::vector<Cell>{{5, 7, 400, 12}, {5, 19, 400, 12}, {5, 31, 400, 12}}));
    EXPECT_EQ(panel.size(), (Size{400, 36}));
    EXPECT_EQ(buttons[0]->getFlags(), Widget::kFillWidth);
}

TEST_F(ButtonPanelTest, ALandscapeScreenUsesTwoColumnsAndTheLoneLastButtonSpansThem) {
    application_.host().setScreenSize({800, 480}, true);
    ButtonPanel panel(nullptr, Widget::kFillWidth, true, 11);
    const std::vector<SizedButton*> buttons = fill(panel, {0, 150, 0});
    EXPECT_EQ(panel.columns(), 2);
    // The first request is the trial at half of 400. The button answers 150, which fits, and still
    // receives the full cell of 200.
    EXPECT_EQ(buttons[1]->asked.front(), 200);
    EXPECT_EQ(cellsOf(buttons), (std::vector<Cell>{{5, 7, 200, 12}, {205, 7, 200, 12}, {5, 19, 400, 12}}));
    EXPECT_EQ(panel.size(), (Size{400, 24}));
}

TEST_F(ButtonPanelTest, WithoutSpanningTheLoneLastButtonKeepsItsColumn) {
    application_.host().setScreenSize({800, 480}, true);
    ButtonPanel panel(nullptr, Widget::kFillWidth, false, 11);
    std::vector<SizedButton*> buttons = fill(panel, {0, 0, 0, 0});
    // Four buttons fill two rows. Hiding the last leaves the third alone in row 1, and with
    // spanLast off it stays 200 wide instead of 400.
    buttons[3]->setHidden(true);
    panel.layout();
    EXPECT_EQ(cellsOf({buttons[0], buttons[1], buttons[2]}),
              (std::vector<Cell>{{5, 7, 200, 12}, {205, 7, 200, 12}, {5, 19, 200, 12}}));
    EXPECT_EQ(panel.size(), (Size{400, 24}));
}

TEST_F(ButtonPanelTest, OneButtonWiderThanHalfTheWidthGivesUpTwoColumns) {
    application_.host().setScreenSize({800, 480}, true);
    ButtonPanel panel(nullptr, Widget::kFillWidth, true, 11);
    // Half the width is 200, so 201 is the smallest width that forces one column. There it is
    // below the 400 of the column, and both cells stay 400 wide.
    const std::vector<SizedButton*> buttons = fill(panel, {0, 201});
    EXPECT_EQ(panel.columns(), 1);
    EXPECT_EQ(cellsOf(buttons), (std::vector<Cell>{{5, 7, 400, 12}, {5, 19, 400, 12}}));

    // A single visible button never makes two columns either.
    ButtonPanel single(nullptr, Widget::kFillWidth, true, 11);
    fill(single, {0});
    EXPECT_EQ(single.columns(), 1);
}

TEST_F(ButtonPanelTest, ATappedButtonIsReportedWithItsId) {
    application_.host().setScreenSize({800, 480}, true);
    ButtonPanel panel(nullptr, Widget::kFillWidth, true, 11);
    const std::vector<SizedButton*> buttons = fill(panel, {0, 0});
    // Button 1 sits at (205, 7), so this point is (208, 10), inside the right-hand cell.
    const Point inside{buttons[1]->x() + 3, buttons[1]->y() + 3};
    UIEvent click(UIEvent::kClick, inside);
    Widget::offerEvent(&panel, click);
    // The button's own click command comes first and the panel's is appended after it, since the
    // panel reacts to the last command it finds.
    ASSERT_EQ(click.commands.size(), 2u);
    EXPECT_EQ(click.commands[0]->id, ImageButton::kClickCommand);
    const auto* reported = dynamic_cast<const ButtonPanelCommand*>(click.commands[1]);
    ASSERT_NE(reported, nullptr);
    EXPECT_EQ(reported->id, 25);
    EXPECT_EQ(reported->value, reinterpret_cast<std::intptr_t>(static_cast<Widget*>(&panel)));
    EXPECT_EQ(reported->buttonId, 101);

    // A tap on nothing posts nothing.
    UIEvent outside(UIEvent::kClick, Point{600, 400});
    // The panel covers 400 by 12 pixels from (5, 7), so this point misses it and its buttons.
    Widget::offerEvent(&panel, outside);
    EXPECT_EQ(outside.commands.size(), 0u);
}

}  // namespace
}  // namespace ui
