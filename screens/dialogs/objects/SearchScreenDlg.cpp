/*
 * Routes key releases and the dialog's accept and back actions to the hooks a search screen
 * implements. A release counts only when its code equals pressedKey(), so the key's press has to
 * be seen first. Keys not taken here go on to StdDlg, which may in turn end in accept() or back()
 * and so reach the same hooks.
 */
#include "screens/dialogs/objects/SearchScreenDlg.h"

#include "ui/dialogs/DialogServices.h"
#include "ui/layouts/BoxLayout.h"

namespace screens {

SearchScreenDlg::SearchScreenDlg(const os::TrText& caption, bool showTitle)
    : ui::StdDlg(caption, showTitle, true, true, false) {
    os::String composed = os::String::format(os::tr(u"%ls").c_str(), os::tr(caption));
    // The caption is kept in a buffer of 1024 characters, its end included.
    if (composed.length() > kCaptionLimit - 1) composed = os::String(composed.c_str(), kCaptionLimit - 1);
    keptCaption_ = composed;
    setCaption(composed);
}

SearchScreenDlg::~SearchScreenDlg() = default;

bool SearchScreenDlg::keyUp(std::uint16_t key) {
    const std::uint8_t code = static_cast<std::uint8_t>(key >> 8);
    if (code != pressedKey()) return false;
    bool handled = true;
    if (code == kPickKey) {
        onPick();
    } else if (code == kStepBackKey) {
        onStepBack();
    } else {
        handled = ui::StdDlg::keyUp(key);
    }
    ui::DialogServices::requestUpdate();
    return handled;
}

void SearchScreenDlg::accept() { onAccept(); }

void SearchScreenDlg::back() { onStepBack(); }

void SearchScreenDlg::setButtonBarHidden(bool hidden, std::int32_t /*extra*/) {
    ui::Widget* bar = barBox();
    if (bar == nullptr) return;
    // setHidden returns true only when the state changed, which spares a needless layout.
    if (bar->setHidden(hidden) && mainBox() != nullptr) mainBox()->layout();
}

}  // namespace screens
