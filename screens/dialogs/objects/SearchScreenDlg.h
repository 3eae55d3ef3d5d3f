// The base of the search screens (the address search with its levels, the
// contacts search and the like): the caption as composed for the screen,
// the pick and step-back keys, Ok as the screen's accept and the back key as
// its step back, and the button bar that a screen hides while it needs the
// room.
//
// Built by its caller, run modally, destroyed by the caller.  Application
// thread only.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "base/text/Translate.h"
#include "ui/dialogs/StdDlg.h"

namespace ui {
class Widget;
}  // namespace ui

namespace screens {

// How a screen's parts hide or show the dialog's button bar.
class ButtonBarControl {
public:
    virtual ~ButtonBarControl() = default;
    // extra is handed on with the flag; the dialog is laid out again only
    // when the bar's state changed.
    virtual void setButtonBarHidden(bool hidden, std::int32_t extra) = 0;
};

class SearchScreenDlg : public ui::StdDlg, public ButtonBarControl {
public:
    // Key codes (the high byte of a key word).
    static constexpr std::uint8_t kPickKey = 128;
    static constexpr std::uint8_t kStepBackKey = 129;
    // The longest caption kept, in characters.
    static constexpr std::uint32_t kCaptionLimit = 1024;

    // showTitle is the caller's dialog option.
    SearchScreenDlg(const os::TrText& caption, bool showTitle);
    ~SearchScreenDlg() override;

    // A key that is not the one pressed last is not handled; the pick and
    // step-back keys run onPick and onStepBack; other keys go to the
    // dialog's own handling.  Each key that passed asks for a redraw.
    bool keyUp(std::uint16_t key) override;
    // The right action.
    void accept() override;
    // The third key action.
    void back() override;

    // Hides or shows the bar of dialog buttons (nothing before the dialog
    // has one).
    void setButtonBarHidden(bool hidden, std::int32_t extra) override;

    // --- what each screen implements (the base calls only the middle three) ------------
    // The screen's list shown now; null for none.
    virtual ui::Widget* currentList() = 0;
    virtual void onPick() = 0;
    virtual void onAccept() = 0;
    virtual void onStepBack() = 0;
    // The screen's state, as the screen counts them.
    virtual std::int32_t screenState() = 0;

    const os::String& keptCaption() const { return keptCaption_; }
    // Leaves the shown caption as it is.
    void setKeptCaption(const os::String& text) { keptCaption_ = text; }

private:
    os::String keptCaption_;
};

}  // namespace screens
