/*
 * Maps the service's states onto two looks of the dialog, usable or covered, and sends every way
 * of closing through closeWith. unavailable_ holds the look in force and changes together with
 * bar_ and the content's disabled flag, so the three agree after each state event. Listening spans
 * construction to destruction, but it is show that reads the state the service already has.
 */
#include "screens/friends/common/FriendsDlg.h"

#include "app/window/Window.h"
#include "screens/friends/common/FriendsWidgets.h"
#include "ui/core/Widget.h"

namespace screens {

FriendsDlg::FriendsDlg(services::FriendsService& service, const os::TrText& caption)
    : ui::StdDlg(caption, true, true, false, false), service_(service) {
    service_.addListener(this);
}

FriendsDlg::~FriendsDlg() { service_.removeListener(this); }

void FriendsDlg::show() {
    ui::StdDlg::show();
    onStateChanged(service_.state());
}

void FriendsDlg::onStateChanged(std::int32_t state) {
    const bool unavailable = state != services::FriendsService::kAuthorized;
    // Different states can mean the same look: going from kStarting to kTurnedOff keeps the
    // present bar instead of stacking a second one.
    if (unavailable == unavailable_) return;
    unavailable_ = unavailable;
    ui::Widget* content = contentWidget();
    if (unavailable) {
        bar_ = new ServiceUnavailableBar(content);
    } else if (bar_ != nullptr) {
        // The bar leaves the content before it is deleted, so the content is not left with a dead
        // child.
        content->removeChild(bar_);
        delete bar_;
        bar_ = nullptr;
    }
    content->setDisabled(unavailable);
    content->markDirty();
    root()->layout();
    root()->markDirty();
}

void FriendsDlg::accept() { closeWith(kAccepted, kCloseAccepted); }

void FriendsDlg::reject() { closeWith(kRejected, kCloseAccepted); }

void FriendsDlg::closeWith(std::int32_t answerValue, std::int32_t code) {
    answer = answerValue;
    closeCode_ = code;
    // Only the way back to the map concerns the windows beneath; an ordinary
    // close must not take the caller's window with it.
    result = code == kCloseToMap ? app::Window::kCloseAll : 0;
    closed = true;
}

bool FriendsDlg::followChild(std::int32_t childAnswer, std::int32_t childCode) {
    if (childAnswer != kAccepted || childCode != kCloseToMap) return false;
    closeWith(kAccepted, kCloseToMap);
    return true;
}

}  // namespace screens
