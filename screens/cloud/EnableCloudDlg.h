// The offer of the cloud synchronisation made on the program's first start:
// the kinds to keep in step, and "Synchronize" or "Do not synchronize".  On
// a screen at least as wide as high the two buttons stand side by side as
// large image buttons; otherwise they are plain buttons, one under the
// other.  A rotation swaps the forms and keeps the captions.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "ui/dialogs/msgbox/MsgBox.h"

namespace ui {
class LabeledRow;
}  // namespace ui

namespace screens {

class CloudSyncOptionsList;

class EnableCloudDlg final : public ui::QuestionMsgBox {
public:
    EnableCloudDlg();

    // Hides the start-up splash, runs the dialog modally and answers whether
    // "Synchronize" was pressed.  A run nobody sees asks its question hook.
    static bool ask();

    // The captions of the two buttons; the buttons are made again in the
    // form of the orientation and the dialog is laid out again.
    void setButtonCaptions(const os::String& first, const os::String& second);

    void setScreenSize(std::int32_t width, std::int32_t height) override;
    ui::Size layoutButtons() override;

    bool landscape() const { return landscape_; }
    CloudSyncOptionsList* optionsList() const { return options_; }
    ui::LabeledRow* optionsRow() const { return optionsRow_; }

private:
    void createButtons() override;
    // The two buttons of the current orientation, with the captions.
    void makeButtons();

    bool landscape_;
    os::String firstCaption_;
    os::String secondCaption_;
    CloudSyncOptionsList* options_ = nullptr;
    ui::LabeledRow* optionsRow_ = nullptr;
    // Each orientation's pair, made when first needed and kept: the box
    // keeps its buttons across layouts.
    ui::Widget* pairs_[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}};
};

// The first start's question: once, marked by "EnableOrvalisCloud", and only
// while "CloudServiceEnabled" is off; "Synchronize" switches the service on
// in one update batch.  True when it was switched on.
bool offerCloudOnFirstStart();

}  // namespace screens
