// The warning at start-up that the driver alone answers for driving
// safely: two texts beside the warning picture, a "Don't show" box that
// keeps it away from later starts, and Ok.  Back stays disabled: the
// warning is confirmed, not declined, and the hardware back key that still
// closes it counts as a confirmation for the start-up.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "ui/dialogs/StdDlg.h"

namespace ui {
class CheckButton;
class ImageButton;
class TextLabel;
}  // namespace ui

namespace screens {

class SafetyWarningDlg final : public ui::StdDlg {
public:
    // The skin fonts of the heading and of the warning texts, and the
    // skin's text colour the warning texts take.
    static constexpr std::int32_t kHeadingFont = 5;
    static constexpr std::int32_t kTextFont = 6;
    static constexpr std::int32_t kTextColour = 2;  // "TextColor"
    // The title buttons' kinds: Back and Ok.
    static constexpr std::int32_t kLeftKind = 1;
    static constexpr std::int32_t kRightKind = 2;

    SafetyWarningDlg();
    ~SafetyWarningDlg() override;

    // Builds the warning, runs it modally and destroys it.  True in every
    // case: the start goes on however the warning was closed.  Without an
    // application nothing is shown.
    static bool run();

    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;
    // The texts take the skin's colour again, for a day or night skin
    // chosen while another window was on top.
    void resume() override;
    void onSkinChanged() override;

    // Stores "Don't show" when ticked and closes as accepted.
    void confirm();

    ui::TextLabel* heading() const { return heading_; }
    ui::TextLabel* responsibilityText() const { return responsibility_; }
    ui::TextLabel* controlsText() const { return controls_; }
    ui::Widget* picture() const { return picture_; }
    ui::CheckButton* dontShow() const { return dontShow_; }
    ui::ImageButton* leftButton() const { return leftButton_; }
    ui::ImageButton* rightButton() const { return rightButton_; }

private:
    void recolour();

    ui::TextLabel* heading_ = nullptr;
    ui::TextLabel* responsibility_ = nullptr;
    ui::TextLabel* controls_ = nullptr;
    ui::Widget* picture_ = nullptr;
    ui::CheckButton* dontShow_ = nullptr;
    ui::ImageButton* leftButton_ = nullptr;
    ui::ImageButton* rightButton_ = nullptr;
};

}  // namespace screens
