// The small dialog of the device's shut-down: "Shut down in %u seconds",
// counting down, over a sleep and a power-off button.  A tap on either, or
// the end of the count, runs that choice's callback and closes the dialog
// with the result 0; the caller then ends the program.
//
// Built by its caller, run modally, destroyed by the caller.  Application
// thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "device/shutdown/ShutdownCountdown.h"
#include "ui/dialogs/BaseDlg.h"

namespace ui {
class ClickableImage;
class TextLabel;
}  // namespace ui

namespace screens {

class ShutdownCountdownDlg : public ui::BaseDlg {
public:
    // The countdown's timer period: the text changes once a second, and the
    // end comes at most this late.
    static constexpr std::uint32_t kTickMs = 250;
    // The skin font of the text, drawn in black on the dialog background.
    static constexpr std::int32_t kTextFont = 4;
    static constexpr std::uint32_t kTextColour = 0xFF000000u;

    ShutdownCountdownDlg(device::ShutdownCountdown::Callback sleepCallback,
                         device::ShutdownCountdown::Callback powerOffCallback);
    ~ShutdownCountdownDlg() override;

    // The dialog's own timer handling, then the countdown's tick.
    void invoke(std::int32_t timerId, std::intptr_t value) override;
    void killTimers() override;
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;

    const device::ShutdownCountdown& countdown() const { return countdown_; }
    ui::TextLabel* text() const { return text_; }
    ui::ClickableImage* sleepButton() const { return sleepButton_; }
    ui::ClickableImage* powerOffButton() const { return powerOffButton_; }
    std::int32_t countdownTimer() const { return timer_; }

private:
    void finish();

    device::ShutdownCountdown countdown_;
    ui::TextLabel* text_ = nullptr;
    ui::ClickableImage* sleepButton_ = nullptr;
    ui::ClickableImage* powerOffButton_ = nullptr;
    std::int32_t timer_ = -1;
};

}  // namespace screens
