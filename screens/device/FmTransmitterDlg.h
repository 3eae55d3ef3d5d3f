// The FM transmitter page: tunes FMFrequency, a whole number of the
// transmitter's steps, with a slider and plus and minus buttons.  While the
// page is open the transmitter stays on whenever FM output is enabled, so
// that the user hears the frequency being tuned.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "base/threads/EventHandlers.h"
#include "device/fm/FmTransmitter.h"
#include "ui/dialogs/StdDlg.h"
#include "ui/settings/SettingControls.h"

namespace ui {
class ClickableImage;
class TextLabel;
class TrackBarChanged;
}  // namespace ui

namespace screens {

// The slider of FMFrequency; it keeps the step to show the frequency.
class FmFrequencySlider final : public ui::SettingTrackBar {
public:
    // From (int)(minimum / step) to (int)(maximum / step).
    explicit FmFrequencySlider(const device::FmRange& range);
    // "FM Frequency (%.2f MHz)" of the value.
    os::String valueText() const;
    float step() const { return step_; }

private:
    float step_;
};

class FmTransmitterDlg final : public ui::OkCancelDlg {
public:
    // The transmitter is not owned.
    explicit FmTransmitterDlg(device::FmTransmitter& transmitter);
    ~FmTransmitterDlg() override;

    void create() override;
    void killTimers() override;
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;

    FmFrequencySlider* slider() const { return slider_; }
    ui::ClickableImage* plusButton() const { return plus_; }
    ui::ClickableImage* minusButton() const { return minus_; }
    ui::TextLabel* valueLabel() const { return value_; }
    ui::TextLabel* lowLabel() const { return low_; }
    ui::TextLabel* highLabel() const { return high_; }
    ui::TextLabel* hint() const { return hint_; }

private:
    static void sliderMoved(void* page, ui::TrackBarChanged&);
    void step(std::int32_t delta);
    void refreshText();

    device::FmTransmitter& transmitter_;
    FmFrequencySlider* slider_ = nullptr;
    ui::ClickableImage* plus_ = nullptr;
    ui::ClickableImage* minus_ = nullptr;
    ui::TextLabel* value_ = nullptr;
    ui::TextLabel* low_ = nullptr;
    ui::TextLabel* high_ = nullptr;
    ui::TextLabel* hint_ = nullptr;
    bool following_ = true;
    os::EventConnections subscriptions_{this};
};

}  // namespace screens
