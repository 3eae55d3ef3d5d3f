/*
 * Shows the countdown and leads both a click and the end of the time into finish(). A
 * ShutdownCountdown keeps the time and is given the callbacks; the dialog asks it on each tick of
 * its timer whether time is left, and tells it which button was clicked. Both ways set closed,
 * after which further ticks are ignored and the count cannot make a second choice.
 */
#include "screens/device/ShutdownCountdownDlg.h"

#include <utility>

#include "app/base/ApplicationBase.h"
#include "graphics/skin/ImageSpec.h"
#include "graphics/skin/NamedImages.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/TextLabel.h"

namespace screens {

namespace {

namespace img = graphics::img;

// Takes only the id from the named image and asks for a vector image of the computed size.
graphics::ImageSpec buttonImage(const graphics::ImageSpec& named,
                                device::ShutdownCountdown::ButtonSize size) {
    return graphics::ImageSpec::vectorImageOfSize(static_cast<std::int16_t>(named.named.id),
                                                  graphics::Point{size.width, size.height});
}

}  // namespace

ShutdownCountdownDlg::ShutdownCountdownDlg(device::ShutdownCountdown::Callback sleepCallback,
                                           device::ShutdownCountdown::Callback powerOffCallback)
    : ui::BaseDlg(os::String(), os::String(), false, true, false, false),
      countdown_(std::move(sleepCallback), std::move(powerOffCallback)) {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    // Without an application the sizes fall back to ScreenSize's defaults and no timer is started,
    // so timer_ stays -1.
    const app::ScreenSize screen = application != nullptr ? application->screenSize() : app::ScreenSize{};
    const device::ShutdownCountdown::ButtonSize size =
        device::ShutdownCountdown::buttonSize(screen.width, screen.height);

    auto* grid = new ui::GridLayout(contentWidget(), screen.width / 20, screen.height / 5, 0);
    text_ = new ui::TextLabel(nullptr, countdown_.text(), 0, ui::Widget::kFillWidth, kTextFont, kTextColour,
                              true);
    text_->autoHeight = 1;
    grid->addWidget(text_, 0, 0, 2, 1);
    sleepButton_ = new ui::ClickableImage(nullptr, buttonImage(img::kDialogButtonSleepVgpb, size));
    grid->addWidget(sleepButton_, 0, 1);
    powerOffButton_ = new ui::ClickableImage(nullptr, buttonImage(img::kDialogButtonPowerOffVgpb, size));
    grid->addWidget(powerOffButton_, 1, 1);
    root()->layout();
    setFocus(powerOffButton_);

    if (application != nullptr) timer_ = application->startTimer(kTickMs, this);
}

ShutdownCountdownDlg::~ShutdownCountdownDlg() { killTimers(); }

void ShutdownCountdownDlg::killTimers() {
    // The lookup can give null, and then nothing is stopped here. The id is reset either way, so a
    // second call, such as the destructor's, finds -1.
    if (app::ApplicationBase* application = app::ApplicationBase::instance()) application->killTimer(timer_);
    timer_ = -1;
    ui::BaseDlg::killTimers();
}

void ShutdownCountdownDlg::invoke(std::int32_t timerId, std::intptr_t value) {
    ui::BaseDlg::invoke(timerId, value);
    // A tick of another timer, or one that arrives after closing, must not move the count.
    if (timerId != timer_ || closed) return;
    if (countdown_.tick()) {
        text_->setText(countdown_.text());
        ui::DialogServices::requestUpdate();
        return;
    }
    // No time is left; the countdown has then run the power-off callback itself, so only the
    // closing remains.
    finish();
}

void ShutdownCountdownDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    if (command.id == ui::ClickableImage::kClickCommand && widget != nullptr &&
        (widget == sleepButton_ || widget == powerOffButton_)) {
        countdown_.choose(widget == sleepButton_ ? device::ShutdownCountdown::kSleep
                                                 : device::ShutdownCountdown::kPowerOff);
        finish();
        return;
    }
    ui::BaseDlg::onWidgetCommand(widget, command);
}

void ShutdownCountdownDlg::finish() {
    closed = true;
    result = 0;
}

}  // namespace screens
