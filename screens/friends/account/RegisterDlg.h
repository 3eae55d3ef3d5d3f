// The "Register" dialog: creates a new friends account or registers this
// device in an existing one.  It shows the mode ("Register new account",
// "Register new device"), login, password, its repetition, sex, e-mail and
// the device name; "Verify", "Sex" and "Email" only while a new account is
// chosen, and neither the mode nor login and password when the device is
// registered with a token the caller holds.  "Register" (or Ok) checks what
// was typed, sends it through the registration client and waits, ignoring
// Cancel, for the answer: success tells the user, stops offering
// registration on the login dialog and closes with Ok; any other answer is
// shown and the dialog stays open for another try.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "base/text/String.h"
#include "screens/friends/account/RegisterClient.h"
#include "services/account/AccountSession.h"
#include "services/transport/AuthClient.h"
#include "ui/controls/TitleBar.h"
#include "ui/dialogs/StdDlg.h"

namespace ui {
class ChoiceButton;
class ImageButton;
class OptionList;
class ScrollView;
class TextLabel;
}  // namespace ui

namespace screens {

class FriendsUi;

// A captioned row that holds a choice in place of a text field: the caption
// box sized and drawn as a TitleBar's, the choice button over the place of
// a field height pixels high.
class RegisterChoiceRow final : public ui::TitleBar {
public:
    RegisterChoiceRow(const os::TrText& caption, std::int32_t height);

    void layout() override;
    // Taps anywhere on the row go to the choice.
    void handleEvent(ui::UIEvent& event) override;

    ui::ChoiceButton* choice() const { return choice_; }

private:
    ui::ChoiceButton* choice_;
};

class RegisterDlg final : public ui::OkCancelDlg, public services::RegistrationResultListener {
public:
    // The options of the mode list.
    static constexpr std::int32_t kNewAccount = 0;
    static constexpr std::int32_t kNewDevice = 1;
    // The values of the sex choice.
    static constexpr std::int32_t kMale = 1;
    static constexpr std::int32_t kFemale = 0;
    static constexpr std::int32_t kSuccess = 50;

    static constexpr std::int32_t kTextFont = 6;
    static constexpr std::int32_t kTextColour = 2;   // "TextColor"
    static constexpr std::int32_t kButtonFont = 53;  // "PopupMenuButtonFont"
    // The text entry kind of the fields.
    static constexpr std::int32_t kEntryKind = 4;

    // newDevice chooses "Register new device"; with valid credentials of a
    // kind other than password and token it registers with those alone.
    // clients makes the registration client at the first request.
    RegisterDlg(const services::AccountCredentials& credentials, bool newDevice, RegistrationClients clients);
    ~RegisterDlg() override;

    // The text the user is shown for a result: the server's when it has
    // one, else the code's own.
    static os::String resultText(std::int32_t code, const os::String& serverText);

    // --- The dialog ------------------------------------------------------------
    // The captions of the six rows take one width: the widest caption, but
    // no more than half the screen less where the rows begin.
    void setScreenSize(std::int32_t width, std::int32_t height) override;
    void resume() override;
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;
    // "Register": the checks, then the request; nothing while busy.
    void accept() override;
    // Cancel and Back: nothing while busy.
    void reject() override;

    void onRegistrationResult(std::int32_t code, const os::String& text) override;

    // --- What it holds -----------------------------------------------------------
    // Shows the retype, sex and e-mail rows only for a new account.
    void setMode(std::int32_t mode);
    std::int32_t mode() const;
    bool tokenMode() const { return tokenMode_; }
    bool busy() const { return busy_; }
    const services::AccountCredentials& credentials() const { return credentials_; }
    os::String login() const;
    os::String password() const;

    ui::TextLabel* infoText() const { return info_; }
    ui::OptionList* modeList() const { return modes_; }
    ui::TitleBar* loginBar() const { return login_; }
    ui::TitleBar* passwordBar() const { return password_; }
    ui::TitleBar* verifyBar() const { return verify_; }
    RegisterChoiceRow* sexRow() const { return sex_; }
    ui::TitleBar* emailBar() const { return email_; }
    ui::TitleBar* deviceBar() const { return device_; }
    ui::ImageButton* registerButton() const { return register_; }
    ui::Widget* body() const { return body_; }

private:
    // The first failed check's message, shown; false then.
    bool check();
    void send();
    void setBusy(bool busy);
    void fitCaptions(std::int32_t screenWidth);
    void relayout();
    void recolourInfo();

    services::AccountCredentials credentials_;
    bool tokenMode_;
    bool busy_ = false;
    RegistrationClients clients_;
    std::unique_ptr<RegistrationClient> client_;

    ui::ScrollView* scroll_ = nullptr;
    ui::Widget* body_ = nullptr;
    ui::TextLabel* info_ = nullptr;
    ui::OptionList* modes_ = nullptr;
    ui::TitleBar* login_ = nullptr;
    ui::TitleBar* password_ = nullptr;
    ui::TitleBar* verify_ = nullptr;
    RegisterChoiceRow* sex_ = nullptr;
    ui::TitleBar* email_ = nullptr;
    ui::TitleBar* device_ = nullptr;
    ui::ImageButton* register_ = nullptr;
};

// While it lives, "Register" on the login dialog runs the register dialog
// through the friends screens' registerAccount.  The one built last is the
// one the login dialog reaches, until it goes.
class FriendsRegistration final {
public:
    explicit FriendsRegistration(FriendsUi& friends);
    ~FriendsRegistration();
    FriendsRegistration(const FriendsRegistration&) = delete;
    FriendsRegistration& operator=(const FriendsRegistration&) = delete;

private:
    static bool run(const services::AccountCredentials& credentials, os::String& login, os::String& password,
                    bool newDevice);

    FriendsUi& friends_;
};

}  // namespace screens
