// The position picker other screens call: it opens "Select position" at the
// point it is given, and hands back the cursor's point only when the user
// confirmed it.
#include "screens/mapscreen/mapcontrol/SelectMapPosition.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "screens/mapscreen/mapcontrol/MapControl.h"
#include "screens/mapscreen/mapcontrol/MapPointDlg.h"
#include "screens/testing/BalloonFixture.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"

namespace screens::mapcontrol {
namespace {

std::string at(const os::Point& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// Runs the picker's dialog through the test's script instead of a loop.
class ScriptedMain final : public PointDialogMap {
public:
    // Answers with 0,0, so a picker that opened at the main view's centre instead of the given
    // point would show up in the recorded run.
    bool viewCenter(os::Point& out) override {
        out = {0, 0};
        return true;
    }
    void setPendingPoint(const app::RoutePlanPoint&, std::int32_t) override {}
    // Notes caption, cursor point and select mode before the script acts, so the entry shows how
    // the dialog opened. A failed assertion leaves only this function and skips the script.
    void runModal(ui::BaseDlg& dialog) override {
        dialog.create();
        auto& picker = static_cast<MapPointDlg&>(dialog);
        ASSERT_NE(picker.mapControl(), nullptr);
        runs.push_back(testing::utf8(picker.caption()) + " at " +
                       at(picker.mapControl()->cursorCard().point()) +
                       (picker.selectMode() ? " selecting" : ""));
        if (script) script(picker);
    }

    std::function<void(MapPointDlg&)> script;
    std::vector<std::string> runs;
};

void click(ui::BaseDlg& dialog, ui::Widget* widget) {
    ui::Command command(ui::ClickableImage::kClickCommand, widget);
    dialog.onWidgetCommand(widget, command);
}

class SelectMapPositionTest : public testing::BalloonFixture {
protected:
    SelectMapPositionTest() { PointDialogMap::install(&main_); }
    ~SelectMapPositionTest() override { PointDialogMap::install(nullptr); }

    ScriptedMain main_;
};

TEST_F(SelectMapPositionTest, OnlyAConfirmedPointComesBack) {
    // Set off from the fixture's centre, so the point recorded at opening can only be the one
    // handed in.
    const os::Point start{centre_.x + 10, centre_.y - 20};
    const os::Point moved{centre_.x - 300, centre_.y + 400};
    const struct Case {
        const char* what;
        bool confirm;
        bool chosen;
        os::Point after;
    } cases[] = {
        {"confirmed", true, true, moved},
        {"cancelled", false, false, start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        main_.runs.clear();
        main_.script = [&](MapPointDlg& dialog) {
            // The cursor is moved in both cases. Cancelling therefore has a changed point to
            // discard, and the caller must still hold start.
            dialog.mapControl()->showCard(moved, 0.0f, nullptr);
            click(dialog, c.confirm ? dialog.rightButton : dialog.leftButton);
            EXPECT_TRUE(dialog.closed);
        };
        os::Point point = start;
        EXPECT_EQ(selectMapPosition(point), c.chosen);
        EXPECT_EQ(main_.runs, std::vector<std::string>{"Select position at " + at(start) + " selecting"});
        EXPECT_EQ(at(point), at(c.after));
    }
}

}  // namespace
}  // namespace screens::mapcontrol
