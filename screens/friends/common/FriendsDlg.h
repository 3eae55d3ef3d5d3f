// The base of every friends and groups screen.  It follows the friends
// service's connection state for its whole life: while the service is not
// authorized its content is disabled and covered by the service-unavailable
// bar, so a screen opened while the service is down shows that at once.
//
// A friends screen ends with an answer (1 accepted, 0 cancelled) and a close
// code: 0 accepted, -1 an ordinary close, -2 back to the map.  The window
// layer sees -2 as kCloseAll, so the whole chain of screens beneath closes
// down to the map; 0 and -1 close this screen alone.
//
// Application thread only (the state events arrive there).
#pragma once

#include <cstdint>

#include "base/text/Translate.h"
#include "services/friends/service/FriendsService.h"
#include "ui/dialogs/StdDlg.h"

namespace screens {

class ServiceUnavailableBar;

class FriendsDlg : public ui::StdDlg, public services::FriendsServiceListener {
public:
    static constexpr std::int32_t kCloseAccepted = 0;
    static constexpr std::int32_t kCloseOrdinary = -1;
    static constexpr std::int32_t kCloseToMap = -2;

    // Listens to the service until destroyed; the service outlives it.
    FriendsDlg(services::FriendsService& service, const os::TrText& caption);
    ~FriendsDlg() override;

    // Reads the service's state each time the dialog is shown.
    void show() override;
    // State 1 (authorized) makes the dialog usable; any other state covers
    // it with the bar.  A state that changes nothing does nothing.
    void onStateChanged(std::int32_t state) override;

    // Answer 1, code 0; answer 0, code 0.
    void accept() override;
    void reject() override;
    // Ends the modal run with the answer and the close code.
    void closeWith(std::int32_t answer, std::int32_t code);
    std::int32_t closeCode() const { return closeCode_; }
    // A child that went back to the map (answer 1, code -2) closes this
    // dialog the same way; true when it did.
    bool followChild(std::int32_t childAnswer, std::int32_t childCode);
    bool followChild(const FriendsDlg& child) { return followChild(child.answer, child.closeCode()); }

    bool isUnavailable() const { return unavailable_; }
    // Null while the service is usable.
    ServiceUnavailableBar* unavailableBar() const { return bar_; }
    services::FriendsService& friendsService() const { return service_; }

private:
    services::FriendsService& service_;
    ServiceUnavailableBar* bar_ = nullptr;
    bool unavailable_ = false;
    std::int32_t closeCode_ = kCloseAccepted;
};

}  // namespace screens
