/*
 * Turns keys and title button clicks into an answer, and ends the modal run by setting closed. A
 * key goes to BaseDlg first, and only one left over reaches accept, reject or back; a button click
 * arrives as a command in onWidgetCommand. Each of these ways also sets result to 0.
 */
#include "ui/dialogs/StdDlg.h"

#include "ui/core/UIEvent.h"
#include "ui/dialogs/DialogHooks.h"

namespace ui {

namespace {

// Title button kinds.
constexpr std::int32_t kLeftBack = 1;
constexpr std::int32_t kLeftCancel = 2;
constexpr std::int32_t kRightMap = 1;
constexpr std::int32_t kRightOk = 2;

}  // namespace

StdDlg::StdDlg(const os::TrText& caption, bool showTitle, bool withDialogBackground, bool withSideMargins,
               bool withScreenBackground)
    : BaseDlg(os::tr(caption), os::String(caption.text ? caption.text : u""), showTitle, withDialogBackground,
              withSideMargins, withScreenBackground) {}

bool StdDlg::keyUp(std::uint16_t key) {
    const std::uint8_t code = static_cast<std::uint8_t>(key >> 8);
    // The code is the key's high byte, so 0x0301 gives 3. It must match the key pressed in this
    // window, or the release belongs to a press made elsewhere.
    if (code != pressedKey()) return false;
    if (BaseDlg::keyUp(key)) return true;
    switch (code) {
    case kAcceptKey:
    case kAcceptKey2:
        accept();
        return true;
    case kRejectKey:
        reject();
        return true;
    case kBackKey:
        back();
        return true;
    default:
        return false;
    }
}

void StdDlg::accept() {
    answer = kAccepted;
    closed = true;
    result = 0;
}

void StdDlg::reject() {
    answer = kRejected;
    closed = true;
    result = 0;
}

void StdDlg::back() { reject(); }

OkCancelDlg::OkCancelDlg(const os::TrText& caption, bool showTitle, bool okCancelButtons,
                         bool withSideMargins)
    : StdDlg(caption, showTitle, true, withSideMargins, false), okCancel(okCancelButtons ? 1 : 0) {
    setButtonBar(false, false);
    leftButton = addLeftButton(okCancel ? kLeftCancel : kLeftBack, os::String());
    rightButton = addRightButton(okCancel ? kRightOk : kRightMap, os::String());
    // Called from a constructor, this runs the version here even when a derived class overrides
    // it.
    addButtonsToFocusOrder(0);
    setFocus(rightButton);
}

std::int32_t OkCancelDlg::addButtonsToFocusOrder(std::int32_t position) {
    setFocusOrder(leftButton, position);
    setFocusOrder(rightButton, position + 1);
    return position + 2;
}

void OkCancelDlg::onWidgetCommand(Widget* widget, Command& command) {
    BaseDlg::onWidgetCommand(widget, command);
    if (command.id != ClickableImage::kClickCommand || !widget) return;
    if (widget == leftButton) {
        reject();
    } else if (widget == rightButton) {
        if (okCancel) {
            accept();
        } else {
            // All three are set before the hook runs, because the hook may replace result, as the
            // cascade that closes every dialog does.
            answer = kToMap;
            closed = true;
            result = 0;
            MapWindowHooks::showOnTop();
        }
    }
}

}  // namespace ui
