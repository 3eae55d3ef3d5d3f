/*
 * Asks whether to turn the cloud on, with the kinds to synchronise shown inside the question box.
 * The orientation flag chooses between two pairs of buttons, each made when first needed; first_
 * and second_ point at the pair in use, and layoutButtons() places them under the options. So the
 * flag and the pair must be changed together before the box lays itself out. The kinds' rows write
 * their own flags, while the service flag is set by offerCloudOnFirstStart() after a yes.
 */
#include "screens/cloud/EnableCloudDlg.h"

#include <algorithm>

#include "app/base/ApplicationBase.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/text/Translate.h"
#include "graphics/skin/NamedImages.h"
#include "screens/cloud/CloudSettingsPage.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/LabeledRow.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/layouts/GridLayout.h"

namespace screens {

namespace {

namespace img = graphics::img;

// A square screen counts as landscape: 600 x 600 gives true, 480 x 800 false.
bool isLandscape(std::int32_t width, std::int32_t height) { return height <= width; }

}  // namespace

// The order matters: setButtonCaptions() makes the buttons and builds the layout, so the
// orientation must be known and the options row must exist before it is called.
EnableCloudDlg::EnableCloudDlg()
    : QuestionMsgBox(os::tr(u"Choose synchronization options:"), os::tr(u"Orvalis.Cloud"),
                     os::String(u"EnableCloudDlg"), MsgBox::kQuestion, 0) {
    ui::Size client;
    clientSize(client);
    landscape_ = isLandscape(client.width, client.height);
    options_ = new CloudSyncOptionsList(nullptr);
    optionsRow_ = ui::makeOptionFrame(nullptr, os::String(), options_, false);
    // The row is made once here and placed again by every layoutButtons(), so it has to survive
    // the layout being replaced.
    keepAcrossLayouts(optionsRow_);
    setButtonCaptions(os::tr(u"Synchronize"), os::tr(u"Do not synchronize"));
}

// Without an application nothing can be shown, and the answer counts as no.
bool EnableCloudDlg::ask() {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (application == nullptr) return false;
    application->hideSplash();
    // A hook may answer in place of the user: 1 means yes, 0 or any other positive number means
    // no, and a negative number means it has no answer, so the dialog is shown after all.
    if (ui::UnseenQuestionHook unseen = ui::unseenQuestions()) {
        const os::String name(u"EnableCloudDlg");
        const os::String text = os::tr(u"Choose synchronization options:");
        const os::String yes = os::tr(u"Synchronize");
        const os::String no = os::tr(u"Do not synchronize");
        const std::int32_t answer = unseen(ui::UnseenQuestion{name, text, yes, no});
        if (answer >= 0) return answer == 1;
    }
    EnableCloudDlg dialog;
    application->runModal(&dialog);
    return dialog.answer == 1;
}

void EnableCloudDlg::createButtons() { makeButtons(); }

// New captions make both orientations' buttons out of date, so both pairs are forgotten and
// makeButtons() builds the current one anew. With unchanged captions the existing buttons are
// reused and only the layout is rebuilt.
void EnableCloudDlg::setButtonCaptions(const os::String& first, const os::String& second) {
    if (first != firstCaption_ || second != secondCaption_) {
        // Buttons with the old captions are left to the box, which frees
        // the ones no layout holds.
        for (auto& pair : pairs_) pair[0] = pair[1] = nullptr;
        firstCaption_ = first;
        secondCaption_ = second;
    }
    makeButtons();
    buildLayout();
}

// Can be called repeatedly: a pair that exists is only selected again. The other orientation's
// pair is not made until the screen first turns.
void EnableCloudDlg::makeButtons() {
    ui::Widget** pair = pairs_[landscape_ ? 1 : 0];
    if (pair[0] == nullptr) {
        if (landscape_) {
            createFirstButton(firstCaption_);
            createSecondButton(secondCaption_);
            // The two create calls leave their buttons in first_ and second_, from where they are
            // stored for the next turn back to landscape.
            pair[0] = first_;
            pair[1] = second_;
        } else {
            constexpr std::int32_t kFont = MsgBox::kButtonFont;
            for (std::int32_t i = 0; i < 2; ++i) {
                auto* button = new ui::ImageButton(nullptr, i == 0 ? firstCaption_ : secondCaption_,
                                                   img::kSmDialogButton, &img::kSmDialogButtonP, kFont);
                // In portrait the buttons stand one above the other, each across both grid
                // columns, so they stretch to the width.
                button->setFlags(ui::Widget::kFillWidth);
                keepAcrossLayouts(button);
                pair[i] = button;
            }
        }
    }
    first_ = pair[0];
    second_ = pair[1];
}

void EnableCloudDlg::setScreenSize(std::int32_t width, std::int32_t height) {
    // A zero width or height tells nothing about orientation, so the current one is kept. The size
    // is still passed on to the box below.
    if (width != 0 && height != 0 && isLandscape(width, height) != landscape_) {
        landscape_ = !landscape_;
        // The box lays itself out again for the new screen below.
        makeButtons();
    }
    QuestionMsgBox::setScreenSize(width, height);
}

ui::Size EnableCloudDlg::layoutButtons() {
    ui::GridLayout* grid = buttonGrid();
    // The numbers are column, row, columns spanned and rows spanned: the options take row 1 across
    // both columns, with the buttons from row 2 down.
    grid->addWidget(optionsRow_, 0, 1, 2, 1);
    if (landscape_) {
        grid->addWidget(first_, 0, 2);
        grid->addWidget(second_, 1, 2);
    } else {
        grid->addWidget(first_, 0, 2, 2, 1);
        grid->addWidget(second_, 0, 3, 2, 1);
    }
    // The kinds come first in the focus order and the call returns the next free place; if that is
    // 3, the buttons get 3 and 4. The focus itself starts on the first button.
    std::int32_t position = options_->orderFocus(root(), 0);
    setFocusOrder(first_, position++);
    setFocusOrder(second_, position);
    setFocus(first_);
    const std::int32_t buttonsHeight =
        landscape_ ? std::max(first_->height(), second_->height()) : first_->height() + second_->height();
    const std::int32_t buttonsWidth =
        landscape_ ? first_->width() + second_->width() : std::max(first_->width(), second_->width());
    // With options of 400 x 150 and two buttons of 200 x 60, landscape gives 400 x 210 (buttons
    // side by side) and portrait 400 x 270 (stacked).
    return {std::max(optionsRow_->width(), buttonsWidth), optionsRow_->height() + buttonsHeight};
}

// True only when the user has just accepted; an offer already made, a service already on and a
// refusal all give false.
bool offerCloudOnFirstStart() {
    settings::Settings& s = settings::Settings::instance();
    if (s.EnableOrvalisCloud.get()) return false;
    // Set before asking, so the offer counts as made whatever the answer, and also when the
    // service is already on and no question appears.
    s.EnableOrvalisCloud.set(true);
    if (s.CloudServiceEnabled.get() || !EnableCloudDlg::ask()) return false;
    os::SettingsRegistry& registry = s.registry();
    registry.beginUpdate();
    const os::SettingsUpdateGuard batch(registry);
    s.CloudServiceEnabled.set(true);
    return true;
}

}  // namespace screens
