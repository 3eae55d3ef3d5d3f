// Each kind of message box drawn with the default skin at 800 x 480 and
// saved as a PNG to be looked at (msgbox_<kind>_look.png in the look
// folder).  The test checks that the header, the message panel and every
// button were drawn and that the box sits in the middle, not the pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/LookPng.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/controls/ImageButtons.h"
#include "ui/dialogs/msgbox/MsgBox.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"

namespace skin {
namespace {

namespace img = graphics::img;

constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 480;

class MsgBoxLook : public testing::DefaultSkinLook {
protected:
    MsgBoxLook() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kWidth, kHeight) {}
};

ui::ButtonsMsgBox::Button button(const char16_t* text, const graphics::ImageSpec& icon,
                                 const graphics::ImageSpec& pressed) {
    return {os::String(text), icon, pressed};
}

TEST_F(MsgBoxLook, EveryKindShowsItsHeaderMessageAndButtons) {
    const os::String caption(u"Orvalis Navigator");
    // One row for each kind of box. The box is made by a function and not stored, so it is built
    // when its turn in the loop comes and destroyed before the next one.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<ui::MsgBox>()> make;
        // The widgets do not exist until make() has run, so the row holds functions that fetch
        // them from the finished box. Plain function pointers are enough because the lambdas below
        // capture nothing.
        std::vector<ui::Widget* (*)(ui::MsgBox&)> buttons;
    };
    // The static_cast in these accessors is unchecked, so a case must list only accessors that fit
    // the type its make() returns. The error and key capture cases use first and second too, and
    // so depend on their boxes being QuestionMsgBox objects.
    auto first = [](ui::MsgBox& b) -> ui::Widget* {
        return static_cast<ui::QuestionMsgBox&>(b).firstButton();
    };
    auto second = [](ui::MsgBox& b) -> ui::Widget* {
        return static_cast<ui::QuestionMsgBox&>(b).secondButton();
    };
    auto stacked0 = [](ui::MsgBox& b) -> ui::Widget* { return static_cast<ui::ButtonsMsgBox&>(b).button(0); };
    auto stacked1 = [](ui::MsgBox& b) -> ui::Widget* { return static_cast<ui::ButtonsMsgBox&>(b).button(1); };
    auto stacked2 = [](ui::MsgBox& b) -> ui::Widget* { return static_cast<ui::ButtonsMsgBox&>(b).button(2); };
    auto action = [](ui::MsgBox& b) -> ui::Widget* {
        return static_cast<ui::PromptActionMsgBox&>(b).actionButton();
    };
    auto cancel = [](ui::MsgBox& b) -> ui::Widget* {
        return static_cast<ui::PromptActionMsgBox&>(b).cancelButton();
    };
    // The make functions capture caption by reference, which holds because caption is declared
    // earlier in the test and outlives the table.
    const Case cases[] = {
        {"msgbox_question_look",
         [&] {
             return std::make_unique<ui::QuestionMsgBox>(u"Are you sure you want to exit?", caption,
                                                         u"QuitPromptMsgBox", ui::MsgBox::kQuestion, 0);
         },
         {first, second}},
        {"msgbox_error_look",
         [&] {
             // This box is checked for its first button alone, and the key capture box below for
             // its second alone.
             return std::make_unique<ui::OkMsgBox>(u"The route could not be calculated.", caption,
                                                   u"ErrorMsgBox", ui::MsgBox::kError, 0, u"OK");
         },
         {first}},
        {"msgbox_keycapture_look",
         [&] {
             return std::make_unique<ui::KeyCaptureMsgBox>(u"Choose a key", u"Press the set key",
                                                           u"showKeyEnterDialog", ui::MsgBox::kInformation,
                                                           0);
         },
         {second}},
        {"msgbox_buttons_look",
         [&] {
             return std::make_unique<ui::ButtonsMsgBox>(
                 u"Avoid this country?", caption, u"AvoidMsgBox",
                 button(u"Avoid always", img::kPmConfirmDoubleD, img::kPmConfirmDoubleP),
                 button(u"Avoid now", img::kPmConfirmD, img::kPmConfirmP),
                 button(u"Cancel", img::kPmCloseMenu, img::kPmCloseMenuP), 0, 0, 3);
         },
         {stacked0, stacked1, stacked2}},
        {"msgbox_two_buttons_look",
         [&] {
             // Uses the same type as the case above with two real buttons, so stacked2 is left out
             // of its list.
             return std::make_unique<ui::ButtonsMsgBox>(u"You are not registered.", caption,
                                                        u"friendsErrorMsgBox",
                                                        button(u"Register", img::kPmFriendsRegistration,
                                                               img::kPmFriendsRegistrationP),
                                                        button(u"OK", img::kPmOk, img::kPmOkP), 0, 0, 0);
         },
         {stacked0, stacked1}},
        {"msgbox_prompt_look",
         [&] {
             return std::make_unique<ui::PromptActionMsgBox>(u"Delete the conflicting maps?", caption,
                                                             u"Delete", os::String(), 0);
         },
         {action, cancel}},
    };
    for (const Case& c : cases) {
        // Adds the name of the case to every failure reported in this pass, since all kinds share
        // the checks below.
        SCOPED_TRACE(c.name);
        std::unique_ptr<ui::MsgBox> box = c.make();
        box->create();
        box->setScreenSize(kWidth, kHeight);
        const graphics::Color blank = 0xFF00FF00u;
        // A new page for each box, so nothing drawn by an earlier box can satisfy the pixel
        // counts.
        graphics::Painter page(graphics::Argb32, kWidth, kHeight);
        page.fillRect(graphics::Rect(0, 0, kWidth, kHeight), blank);
        box->paint(page);
        graphics::testing::saveForLooking(page, c.name);

        const ui::Rect header = box->header()->bounds();
        const ui::Rect body = box->body()->bounds();
        // A failed ASSERT leaves the whole test function, so the kinds after this one are then
        // neither drawn nor saved.
        ASSERT_GT(header.height(), 0);
        // The header must end exactly where the body begins. The centring check below needs this,
        // as it treats the two as one box from header.y0 to body.y1.
        EXPECT_EQ(header.y1, body.y0);
        // In the middle of the screen.
        EXPECT_LE(std::abs((header.x0 + header.x1) - kWidth), 2);
        // The sum of two opposite edges is twice the centre, which avoids rounding from a
        // division. Edges at 120 and 360 add up to 480 exactly; a box one pixel lower gives 482
        // and still passes, two pixels lower gives 484 and fails.
        EXPECT_LE(std::abs((header.y0 + body.y1) - kHeight), 2);
        EXPECT_GT(pixelsOtherThan(page, header, blank), header.width() * header.height() / 2);
        const ui::Rect panel = box->panel()->bounds();
        ASSERT_GT(panel.height(), 0);
        EXPECT_GT(pixelsOtherThan(page, panel, blank), panel.width() * panel.height() / 2);
        // The message has to lie wholly inside the body, so a text laid out too tall or too wide
        // fails here even when its pixels were drawn.
        EXPECT_TRUE(body.containsRect(box->messageLabel()->bounds()));
        for (auto* of : c.buttons) {
            const ui::Widget* b = of(*box);
            // Checked before bounds() is read, because an accessor may find no such button in the
            // box.
            ASSERT_NE(b, nullptr);
            const ui::Rect r = b->bounds();
            ASSERT_GT(r.width(), 0);
            ASSERT_GT(r.height(), 0);
            EXPECT_TRUE(body.containsRect(r));
            // More than half of the button must be painted: for 200 by 50 that is over 5000
            // pixels.
            EXPECT_GT(pixelsOtherThan(page, r, blank), r.width() * r.height() / 2);
        }
    }
}

}  // namespace
}  // namespace skin
