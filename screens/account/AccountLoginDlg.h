// The login dialog of the friends and cloud services: login, masked password
// and "Remember password", "Register" (hidden while the settings say so or
// once a registration succeeded), then "Ok" and "Cancel".  Opened because
// the server said the device is not registered, it starts the registration
// of a new device at once.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "services/account/AccountSession.h"
#include "services/account/AccountSessionUi.h"
#include "ui/dialogs/MessageBoxDlg.h"

namespace ui {
class CheckButton;
class CompoundButton;
class GridLayout;
class ImageButton;
class TitleBar;
}  // namespace ui

namespace screens {

class AccountLoginDlg final : public ui::MessageBoxDlg {
public:
    static constexpr std::int32_t kKind = 5;
    static constexpr std::int32_t kButtonFont = 53;  // "PopupMenuButtonFont"
    static constexpr std::int32_t kCheckFont = 2;
    static constexpr std::int32_t kCaptionColour = 2;  // "TextColor"
    // The text entry kind of both fields.
    static constexpr std::int32_t kEntryKind = 4;

    // session, when given, is told of a registration that did not succeed.
    AccountLoginDlg(const services::AccountLoginForm& form, services::AccountSession* session);
    ~AccountLoginDlg() override;

    static os::String name() { return os::String(u"Orvalis_Friends_Cloud"); }

    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;
    // Refuses an empty login or password with an error box.
    void accept() override;
    void resume() override;
    void killTimers() override;
    void invoke(std::int32_t timerId, std::intptr_t value) override;
    void paint(graphics::Painter& painter) override;

    // Runs the registration through the installed entry point.
    void registerAccount();

    os::String login() const;
    os::String password() const;
    bool remember() const;
    // The dialog's copy of the credentials.
    const services::AccountCredentials& credentials() const { return credentials_; }
    bool newDevice() const { return newDevice_; }

    ui::TitleBar* loginBar() const { return login_; }
    ui::TitleBar* passwordBar() const { return password_; }
    ui::CheckButton* rememberCheck() const { return remember_; }
    ui::ImageButton* registerButton() const { return register_; }
    ui::CompoundButton* okButton() const { return ok_; }
    ui::CompoundButton* cancelButton() const { return cancel_; }

private:
    // Lays the content out again for the skin and screen of now.
    void relayout();
    void recolourCaptions();

    services::AccountCredentials credentials_;
    services::AccountSession* session_;
    bool newDevice_;
    bool relayoutPending_ = false;
    bool registrationStarted_ = false;
    std::int32_t registrationTimer_ = -1;
    ui::GridLayout* grid_ = nullptr;
    ui::TitleBar* login_ = nullptr;
    ui::TitleBar* password_ = nullptr;
    ui::CheckButton* remember_ = nullptr;
    ui::ImageButton* register_ = nullptr;
    ui::CompoundButton* ok_ = nullptr;
    ui::CompoundButton* cancel_ = nullptr;
};

// The session's user interface on the program's screens.
class AccountSessionScreens final : public services::AccountSessionUi {
public:
    bool askRegisterDevice() override;
    bool runLoginDialog(services::AccountSession& session, services::AccountLoginForm& form) override;

    static AccountSessionScreens& instance();
};

}  // namespace screens
