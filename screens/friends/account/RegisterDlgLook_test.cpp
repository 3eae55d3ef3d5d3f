// The register dialog drawn with the default skin at 800 x 480 and saved for
// looking (friends_register.png): a new account being typed, the
// information text wrapped over several lines above the mode list, the six
// rows with their captions in one column and their fields lined up beside
// them, and "Register" under them.  With the skin's fonts too: the caption
// width the rows share, and a tap on a mode laying the rows out again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "graphics/raster/core/Painter.h"
#include "screens/friends/account/RegisterDlg.h"
#include "screens/friends/testing/FriendsScreensLook.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/OptionList.h"
#include "ui/controls/RadioGroup.h"
#include "ui/controls/TextFields.h"
#include "ui/layouts/TextLabel.h"
#include "ui/lists/ListAdapter.h"
#include "ui/testing/Gestures.h"

namespace screens {
namespace {

using testing::kLookBlank;
using testing::kLookHeight;
using testing::kLookWidth;

class RegisterDlgLook : public testing::FriendsScreensLook {
protected:
    // Where a finger takes an option: on the knob's track beside it.
    static ui::Point onTrack(const RegisterDlg& dialog, ui::Widget* option) {
        const ui::Rect b = option->bounds();
        return {dialog.modeList()->group()->knobX() + 1, (b.y0 + b.y1) / 2};
    }
};

TEST_F(RegisterDlgLook, ANewAccountShowsEveryRowWithItsCaptionBesideItsField) {
    RegisterDlg dialog({u"anna", u"secret", 0}, false, {});
    dialog.verifyBar()->field()->setText(u"secret");
    dialog.emailBar()->field()->setText(u"anna@example.org");
    dialog.deviceBar()->field()->setText(u"Car");
    dialog.setScreenSize(kLookWidth, kLookHeight);
    dialog.create();
    dialog.resume();
    const std::unique_ptr<graphics::Painter> picture = draw(dialog, "friends_register");

    const ui::Rect info = dialog.infoText()->bounds();
    EXPECT_GT(info.height(), 2 * ui::skinFontHeight(RegisterDlg::kTextFont)) << "the text wraps";
    EXPECT_GT(pixelsOtherThan(*picture, info, kLookBlank), 0);
    EXPECT_GE(dialog.modeList()->bounds().y0, info.y1);

    ui::TitleBar* const rows[] = {dialog.loginBar(), dialog.passwordBar(), dialog.verifyBar(),
                                  dialog.sexRow(),   dialog.emailBar(),    dialog.deviceBar()};
    std::int32_t above = dialog.modeList()->bounds().y1;
    for (ui::TitleBar* row : rows) {
        const ui::Rect bounds = row->bounds();
        EXPECT_GE(bounds.y0, above) << "top to bottom";
        above = bounds.y1;
        EXPECT_EQ(row->captionRect().x1, rows[0]->captionRect().x1) << "one caption column";
        EXPECT_EQ(row->captionWidth(), rows[0]->captionWidth());
        EXPECT_GE(row->caption()->height(), ui::skinFontHeight(ui::TitleBar::kCaptionFont))
            << "a whole caption line shows";
    }
    const ui::Rect button = dialog.registerButton()->bounds();
    EXPECT_GE(button.y0, above);
    EXPECT_GT(button.height(), 0);
}

TEST_F(RegisterDlgLook, ATapOnTheOtherModeShowsOrHidesTheAccountRows) {
    RegisterDlg dialog({u"anna", u"pw", 0}, false, {});
    dialog.setScreenSize(kLookWidth, kLookHeight);
    dialog.create();
    dialog.resume();
    ui::Widget* device = dialog.modeList()->optionAt(RegisterDlg::kNewDevice);
    ui::Widget* account = dialog.modeList()->optionAt(RegisterDlg::kNewAccount);
    const std::int32_t tallWithEmail = dialog.body()->height();

    ui::testing::tap(dialog, onTrack(dialog, device));
    EXPECT_EQ(dialog.mode(), RegisterDlg::kNewDevice);
    EXPECT_TRUE(dialog.verifyBar()->isHidden());
    EXPECT_TRUE(dialog.sexRow()->isHidden());
    EXPECT_TRUE(dialog.emailBar()->isHidden());
    EXPECT_LT(dialog.body()->height(), tallWithEmail) << "laid out again without the hidden rows";

    ui::testing::tap(dialog, onTrack(dialog, account));
    EXPECT_EQ(dialog.mode(), RegisterDlg::kNewAccount);
    EXPECT_FALSE(dialog.verifyBar()->isHidden());
    EXPECT_FALSE(dialog.sexRow()->isHidden());
    EXPECT_FALSE(dialog.emailBar()->isHidden());
    EXPECT_EQ(dialog.body()->height(), tallWithEmail);
}

TEST_F(RegisterDlgLook, TheCaptionsShareTheWidestWidthUpToHalfTheScreen) {
    RegisterDlg dialog({u"", u"", -1}, false, {});
    ui::TitleBar* const rows[] = {dialog.loginBar(), dialog.passwordBar(), dialog.verifyBar(),
                                  dialog.sexRow(),   dialog.emailBar(),    dialog.deviceBar()};
    dialog.setScreenSize(kLookWidth, kLookHeight);
    const std::int32_t shared = rows[0]->captionWidth();
    std::int32_t widest = 0;
    for (ui::TitleBar* row : rows) {
        EXPECT_EQ(row->captionWidth(), shared);
        EXPECT_EQ(row->field()->position().x, rows[0]->field()->position().x);
        row->setCaptionWidth(0);
        widest = std::max(widest, row->captionWidth());
    }
    EXPECT_EQ(shared, widest) << "on a wide screen the widest caption";
    EXPECT_GT(shared, rows[5]->captionWidth()) << "\"Device\" is not the widest";

    // A screen so narrow that half of it is less than the widest caption.
    const std::int32_t narrow = 2 * (widest - 1 + dialog.loginBar()->position().x);
    dialog.setScreenSize(narrow, kLookHeight);
    const std::int32_t limit = narrow / 2 - dialog.loginBar()->position().x;
    for (ui::TitleBar* row : rows) EXPECT_EQ(row->captionWidth(), limit);
}

}  // namespace
}  // namespace screens
