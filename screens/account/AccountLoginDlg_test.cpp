// The login dialog: what it shows of the credentials it is given (the
// password only when it is one, masked), "Register" hidden by the setting,
// the empty-field errors that keep it open, and the registration it starts:
// at once for an unregistered device, through the installed entry point,
// and when none is installed the message that registration is not
// available, taken as a registration that failed.
#include "screens/account/AccountLoginDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/testing/Printers.h"
#include "screens/account/AccountRegistration.h"
#include "screens/testing/PageFixture.h"
#include "screens/testing/SettingsPageLook.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/ImageListItems.h"
#include "ui/controls/TextFields.h"
#include "ui/controls/TitleBar.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/layouts/TextLabel.h"

namespace screens {
namespace {

using os::testing::toUtf8;

// Shared by the message hook, the registration runners and the session, so one list shows the
// order of events across them. It is a global because the hook and the runners are plain functions
// that cannot capture a fixture.
std::vector<std::string> journal;

// Gives login/secret/kind, so a typed password reads "anna/pw/0" and wiped credentials read
// "anna//-1".
std::string describe(const services::AccountCredentials& c) {
    return toUtf8(c.login) + "/" + toUtf8(c.secret) + "/" + std::to_string(c.kind);
}

// Takes the place of the message box on screen: the text goes to the journal, and the test carries
// on without anyone having to close a box.
bool tellBox(const os::String&, const os::String& text) {
    journal.push_back("box " + toUtf8(text));
    return true;
}

// A runner that succeeds. The names it returns differ from those in the test forms, so a field
// showing "newname" can only have been filled from here.
bool registered(const services::AccountCredentials& credentials, os::String& login, os::String& password,
                bool newDevice) {
    journal.push_back("register " + describe(credentials) + (newDevice ? " new device" : ""));
    login = os::String(u"newname");
    password = os::String(u"newpass");
    return true;
}

// A runner that fails and leaves both output strings alone. It records its call in the same form
// as registered, so the journals differ only in what the dialog does afterwards.
bool notRegistered(const services::AccountCredentials& credentials, os::String&, os::String&,
                   bool newDevice) {
    journal.push_back("register " + describe(credentials) + (newDevice ? " new device" : ""));
    return false;
}

// Records only rejections, the one call the dialog makes on its session. The other overrides are
// there because the interface demands them.
class RecordingSession final : public services::AccountSession {
public:
    void requestCredentials(services::AccountSessionClient*, std::int32_t) override {}
    void rejectCredentials(const services::AccountCredentials& credentials) override {
        journal.push_back("reject " + describe(credentials));
    }
    void removeClient(services::AccountSessionClient*) override {}
    bool hasRememberedCredentials() override { return false; }
    bool hasRememberedPassword() override { return false; }
    void storeSecret(const os::String&, std::int32_t) override {}
    void forget() override {}
};

// Settings, the message hook and the registration runner are global to the program. The
// constructor sets up what each test starts from, and the destructor puts them back so that
// nothing leaks into the next test.
class AccountLoginDlgTest : public testing::PageFixture {
protected:
    AccountLoginDlgTest() {
        app::testing::freshSettings();
        journal.clear();
        ui::setUnseenMessages(&tellBox);
    }
    ~AccountLoginDlgTest() override {
        ui::setUnseenMessages(nullptr);
        installAccountRegistration(nullptr);
        app::testing::freshSettings();
    }

    // A reason of 0 stands for an ordinary login, and 1 for a device that is not registered. The
    // remember flag keeps the form's own default unless a test sets it.
    static services::AccountLoginForm form(const char16_t* login, const char16_t* secret, std::int32_t kind,
                                           std::int32_t reason = 0) {
        services::AccountLoginForm f;
        f.credentials = {os::String(login), os::String(secret), kind};
        f.reason = reason;
        return f;
    }

    // Dialogs keep a pointer to this session. They are locals of the test bodies, so they are gone
    // before the fixture is.
    RecordingSession session_;
};

TEST_F(AccountLoginDlgTest, TheFieldsShowTheLoginAndOnlyATypedPasswordMasked) {
    // All three cases carry the secret "pw" and only the kind differs, so an empty field shows
    // that the kind decided and not a missing secret.
    const struct Case {
        const char* what;
        std::int32_t kind;
        const char* password;
    } cases[] = {{"a typed password", 0, "pw"}, {"a server token", 1, ""}, {"none", -1, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool remember : {true, false}) {
            services::AccountLoginForm f = form(u"anna", u"pw", c.kind);
            f.remember = remember;
            AccountLoginDlg dialog(f, &session_);
            EXPECT_EQ(toUtf8(dialog.text()), "Orvalis.Friends/Cloud");
            EXPECT_EQ(toUtf8(AccountLoginDlg::name()), "Orvalis_Friends_Cloud");
            EXPECT_EQ(toUtf8(dialog.loginBar()->caption()->text()), "Login");
            EXPECT_EQ(toUtf8(dialog.passwordBar()->caption()->text()), "Password");
            EXPECT_EQ(toUtf8(dialog.loginBar()->field()->hint()), "Enter login");
            EXPECT_EQ(toUtf8(dialog.passwordBar()->field()->hint()), "Enter password");
            EXPECT_EQ(toUtf8(dialog.login()), "anna");
            EXPECT_EQ(toUtf8(dialog.password()), c.password);
            EXPECT_TRUE(dialog.passwordBar()->field()->password());
            // password() above gives the real text, while displayText() is what would be drawn;
            // only the second must hide "pw".
            EXPECT_EQ(toUtf8(dialog.passwordBar()->field()->displayText()).find("pw"), std::string::npos)
                << "never shown in clear";
            EXPECT_EQ(dialog.remember(), remember);
            EXPECT_EQ(toUtf8(dialog.rememberCheck()->text()), "Remember password");
            // The kind passed to the title bar reaches the field only as the input kind of a
            // DialogTextEdit, hence the cast. The 4 is AccountLoginDlg::kEntryKind.
            auto* login = dynamic_cast<ui::DialogTextEdit*>(dialog.loginBar()->field());
            ASSERT_NE(login, nullptr);
            EXPECT_EQ(login->inputKind(), 4);
        }
    }
}

TEST_F(AccountLoginDlgTest, RegisterIsHiddenWhileTheSettingIsOff) {
    for (const bool shown : {true, false}) {
        // Has to come before the dialog is built, because the constructor is where the setting is
        // read.
        settings::Settings::instance().FriendsShowRegisterButton.set(shown);
        AccountLoginDlg dialog(form(u"anna", u"", -1), &session_);
        EXPECT_EQ(!dialog.registerButton()->isHidden(), shown);
        EXPECT_EQ(toUtf8(dialog.registerButton()->text()), "Register");
    }
}

// Each row is one press of Ok. A row with a box text expects the dialog to stay open with answer
// 0, and the row with nullptr expects it to close with answer 1.
TEST_F(AccountLoginDlgTest, OkNeedsALoginAndAPassword) {
    const struct Case {
        const char16_t* login;
        const char16_t* password;
        const char* box;
    } cases[] = {
        {u"", u"pw", "box Please enter your login."},
        {u"", u"", "box Please enter your login."},
        {u"anna", u"", "box Please enter your password."},
        {u"anna", u"pw", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(os::String(c.login)) + "/" + toUtf8(os::String(c.password)));
        journal.clear();
        // The form is empty and the texts are set on the fields afterwards, so the checks are seen
        // to read the fields and not the credentials given at the start.
        AccountLoginDlg dialog(form(u"", u"", -1), &session_);
        dialog.loginBar()->field()->setText(os::String(c.login));
        dialog.passwordBar()->field()->setText(os::String(c.password));
        clickOn(dialog, dialog.okButton());
        EXPECT_EQ(journal, c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
        EXPECT_EQ(dialog.closed, c.box == nullptr);
        EXPECT_EQ(dialog.answer, c.box == nullptr ? 1 : 0);
    }
    // Cancel is tried with both fields filled, so a refusal for empty text cannot be what gives
    // the 0. As an open dialog has answer 0 too, closed is checked as well.
    AccountLoginDlg dialog(form(u"anna", u"pw", 0), &session_);
    clickOn(dialog, dialog.cancelButton());
    EXPECT_TRUE(dialog.closed);
    EXPECT_EQ(dialog.answer, 0);
}

// The journal column gives the exact order of calls, login and password are the fields afterwards,
// and copy is the dialog's own credentials. After a success the fields change and the copy stays
// "anna/pw/0"; after a failure it is the other way round, with the copy at "anna//-1".
TEST_F(AccountLoginDlgTest, ARegistrationThatSucceedsFillsTheFieldsAndOneThatFailsDropsTheSecret) {
    const struct Case {
        const char* what;
        AccountRegistrationRunner runner;
        std::vector<std::string> journal;
        const char* login;
        const char* password;
        const char* copy;
    } cases[] = {
        {"succeeded", &registered, {"register anna/pw/0"}, "newname", "newpass", "anna/pw/0"},
        {"failed", &notRegistered, {"register anna/pw/0", "reject anna/pw/0"}, "anna", "pw", "anna//-1"},
        {"not available",
         nullptr,
         {"box Registration is not available.", "reject anna/pw/0"},
         "anna",
         "pw",
         "anna//-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        journal.clear();
        // A null runner is the "not available" case: the message box takes the place of the
        // register entry, and the rejection follows as for any failure.
        installAccountRegistration(c.runner);
        AccountLoginDlg dialog(form(u"anna", u"pw", 0), &session_);
        clickOn(dialog, dialog.registerButton());
        // "reject anna/pw/0" still has its secret, which proves that the session is told before
        // the copy is wiped.
        EXPECT_EQ(journal, c.journal);
        EXPECT_EQ(toUtf8(dialog.login()), c.login);
        EXPECT_EQ(toUtf8(dialog.password()), c.password);
        EXPECT_EQ(describe(dialog.credentials()), c.copy);
        // Only a success hides the button. The other two cases rely on the fresh settings showing
        // it.
        EXPECT_EQ(dialog.registerButton()->isHidden(), c.runner == &registered);
        EXPECT_FALSE(dialog.closed);
    }
}

// With reason 0 nothing may happen until the button is tapped. With reason 1 exactly one
// registration runs by itself, marked as a new device.
TEST_F(AccountLoginDlgTest, AnUnregisteredDeviceStartsTheRegistrationOfANewDeviceAtOnce) {
    for (const std::int32_t reason : {0, 1}) {
        SCOPED_TRACE(reason);
        journal.clear();
        installAccountRegistration(&registered);
        AccountLoginDlg dialog(form(u"anna", u"tok", 1, reason), &session_);
        // The constructor starts nothing; the timer is started by resume and fires only when the
        // clock is moved. Advancing by 10 goes well past its delay of 1.
        dialog.resume();
        timers_.advance(10);
        EXPECT_EQ(journal, reason == 1 ? std::vector<std::string>{"register anna/tok/1 new device"}
                                       : std::vector<std::string>{});
        // Once only, whatever comes back over the dialog later.
        dialog.suspend();
        // The second resume would start a new timer if the dialog did not remember that
        // registration has already run. The journal is not cleared in between, so its size counts
        // both rounds.
        dialog.resume();
        timers_.advance(10);
        EXPECT_EQ(journal.size(), reason == 1 ? 1u : 0u);
        // A tap on "Register" tells whether the device is the new one.
        journal.clear();
        // With reason 1 a registration has already succeeded by now, yet the entry still reads
        // "anna/tok/1 new device": success changes neither the credentials copy nor the new device
        // mark.
        clickOn(dialog, dialog.registerButton());
        EXPECT_EQ(journal, std::vector<std::string>{reason == 1 ? "register anna/tok/1 new device"
                                                                : "register anna/tok/1"});
    }
}

// Steps posted into the modal run.
constexpr std::int32_t kLoginType = 1;
constexpr std::int32_t kLoginUntick = 2;
constexpr std::int32_t kLoginTapOk = 3;
constexpr std::int32_t kLoginTapCancel = 4;
constexpr std::int32_t kLoginCloseLeft = 5;

// Runs the dialog inside a real modal loop, where the test cannot call it directly. Steps are
// posted as messages, and onCommand carries each one out on the window that is on top when it is
// delivered.
class LoginDialogRun : public testing::SettingsPageRun {
protected:
    LoginDialogRun() {
        app_.onCommand = [this](std::int32_t id, std::intptr_t) { onCommand(id); };
    }
    void post(std::int32_t id) { app_.postMessage(id, 0); }
    void onCommand(std::int32_t id) {
        // Looked up anew for each step, since the dialog is created inside runLoginDialog and the
        // test holds no pointer to it. The cast gives null when another window, or none, is on
        // top.
        auto* dialog = dynamic_cast<AccountLoginDlg*>(app_.topWindow());
        // Handled before the null check, because after Ok or Cancel the dialog is normally gone by
        // the time this step arrives.
        if (id == kLoginCloseLeft) {
            closeLeftOpen(left_);
            return;
        }
        ASSERT_NE(dialog, nullptr);
        switch (id) {
        case kLoginType:
            dialog->loginBar()->field()->setText(os::String(u"bert"));
            dialog->passwordBar()->field()->setText(os::String(u"typed"));
            break;
        case kLoginUntick: {
            // On the check mark, at the right end of the row.
            const ui::Rect r = dialog->rememberCheck()->bounds();
            // Press and release at the same point make one tap, 8 in from the right edge and
            // halfway down the row.
            dialog->pointerDown(r.x1 - 8, (r.y0 + r.y1) / 2);
            dialog->pointerUp(r.x1 - 8, (r.y0 + r.y1) / 2);
            break;
        }
        case kLoginTapOk:
            tap(dialog->okButton());
            break;
        case kLoginTapCancel:
            tap(dialog->cancelButton());
            break;
        default:
            break;
        }
    }

    RecordingSession session_;
    std::vector<std::string> left_;
};

// The Ok row unticks the box, so its "remember 0" must come from the dialog. The Cancel row types
// as well, yet expects the empty login and password and the ticked default of an untouched form.
TEST_F(LoginDialogRun, TheScreensHandTheTypedLoginBackToTheSession) {
    const struct Case {
        const char* what;
        std::vector<std::int32_t> steps;
        bool confirmed;
        const char* typed;
    } cases[] = {
        {"Ok", {kLoginType, kLoginUntick, kLoginTapOk}, true, "bert/typed remember 0"},
        {"Cancel", {kLoginType, kLoginTapCancel}, false, "/ remember 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        left_.clear();
        // The steps are queued before the dialog exists, as runLoginDialog does not return until
        // it closes; its modal loop delivers them in this order. The closing step goes last, so a
        // dialog that ignored its button does not keep the test waiting.
        for (std::int32_t step : c.steps) post(step);
        post(kLoginCloseLeft);
        services::AccountLoginForm form;
        // Kind 1 is a token, so the password field starts empty and "typed" can only have come
        // from the posted step.
        form.credentials = {os::String(u"anna"), os::String(u"tok"), 1};
        EXPECT_EQ(AccountSessionScreens::instance().runLoginDialog(session_, form), c.confirmed);
        // Delivers the closing step still queued after the dialog ended, so that it cannot reach
        // the next case's dialog and left_ is settled before it is checked.
        app::testing::pumpAll(app_.host().pump());
        EXPECT_EQ(toUtf8(form.login) + "/" + toUtf8(form.password) + " remember " +
                      std::to_string(form.remember),
                  c.typed);
        EXPECT_TRUE(left_.empty());
    }
}

}  // namespace
}  // namespace screens
