// The register dialog over a fake registration client: which rows each
// mode shows, what is preset from the caller's credentials, the checks of
// "Register" in their order, the request each mode sends, the waiting state
// that ignores Cancel and a second "Register", and how each answer ends:
// success told, registration no longer offered and the dialog accepted;
// anything else shown with the dialog left open for another try.
#include "screens/friends/account/RegisterDlg.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/testing/Printers.h"
#include "screens/account/AccountLoginDlg.h"
#include "screens/friends/people/FriendsUi.h"
#include "screens/friends/testing/FriendsScreensFixture.h"
#include "services/transport/NetService.h"
#include "settings/Settings.h"
#include "ui/controls/ChoiceButton.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/OptionList.h"
#include "ui/controls/TextFields.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/layouts/TextLabel.h"

namespace screens {
namespace {

using os::testing::toUtf8;
using services::AccountCredentials;

// Filled by recordBox(), which is passed as a plain function and cannot carry state of its own. It
// outlives a single test, so the fixture empties it before each one and the loops empty it again
// for each case.
std::vector<std::string> boxes;

// Drops the first argument, so the tests compare what a box says and not its title.
bool recordBox(const os::String&, const os::String& text) {
    boxes.push_back(toUtf8(text));
    return true;
}

// One request as plain values. The texts are UTF-8 copies, so they can be compared with literals
// and still hold after the dialog has changed its fields or is gone.
struct Sent {
    std::string login;
    std::string secret;
    std::int32_t kind = 0;
    std::string device;
    bool newAccount = false;
    bool male = false;
    std::string email;
};

// What the dialog sent, and the answer it gets: at once when one is set,
// else when the test gives it.
struct ClientLog {
    std::vector<Sent> sent;
    // Only grows, while alive falls again when a client is destroyed. Together they tell a client
    // kept for a second try (made stays 1) from one that outlives its dialog (alive stays above
    // 0).
    std::int32_t made = 0;
    std::int32_t alive = 0;
    bool answerAtOnce = false;
    std::int32_t code = 50;
    os::String text;
    // Set again by each send() and not cleared afterwards, so a test may call it only while the
    // dialog that sent the request still lives.
    services::RegistrationResultListener* listener = nullptr;
};

// Writes to a log it does not own: the dialog destroys its client, but the test reads the log
// afterwards. The log therefore has to outlive each dialog.
class FakeClient final : public RegistrationClient {
public:
    explicit FakeClient(ClientLog& log) : log_(log) {
        ++log_.made;
        ++log_.alive;
    }
    ~FakeClient() override { --log_.alive; }

    void send(const AccountCredentials& credentials, const os::String& deviceName, bool newAccount, bool male,
              const os::String& email, services::RegistrationResultListener& listener) override {
        // The request and the listener are recorded before any answer is given, since an answer
        // given at once may already close the dialog.
        log_.sent.push_back({toUtf8(credentials.login), toUtf8(credentials.secret), credentials.kind,
                             toUtf8(deviceName), newAccount, male, toUtf8(email)});
        log_.listener = &listener;
        // Here the answer arrives inside send(), before accept() has returned. A dialog that
        // marked itself busy only after send() would stay busy for good, which the busy() checks
        // after such answers would show.
        if (log_.answerAtOnce) listener.onRegistrationResult(log_.code, log_.text);
    }

private:
    ClientLog& log_;
};

// Each call of the returned maker builds a new client, so log.made also counts how often the
// dialog asked for one. The log is captured by reference.
RegistrationClients fakeClients(ClientLog& log) {
    return [&log] { return std::make_unique<FakeClient>(log); };
}

// The defaults make a complete new account that passes the checks, so a case names only the fields
// it spoils. The cases use designated initializers, which must follow the declaration order:
// moving a field here breaks them.
struct Form {
    std::int32_t mode = RegisterDlg::kNewAccount;
    const char16_t* login = u"anna";
    const char16_t* password = u"secret";
    const char16_t* verify = u"secret";
    std::int32_t sex = RegisterDlg::kMale;
    const char16_t* email = u"anna@example.org";
    const char16_t* device = u"Car";
};

// Writes every row, also those the chosen mode hides. That lets a test leave a wrong value in a
// hidden row and show that it does not matter, and it overwrites whatever the dialog had preset.
void fill(RegisterDlg& dialog, const Form& form) {
    dialog.setMode(form.mode);
    dialog.loginBar()->field()->setText(os::String(form.login));
    dialog.passwordBar()->field()->setText(os::String(form.password));
    dialog.verifyBar()->field()->setText(os::String(form.verify));
    dialog.sexRow()->choice()->selectValue(form.sex);
    dialog.emailBar()->field()->setText(os::String(form.email));
    dialog.deviceBar()->field()->setText(os::String(form.device));
}

class RegisterDlgTest : public testing::FriendsScreensFixture {
protected:
    RegisterDlgTest() {
        boxes.clear();
        // The hook is global, so the destructor takes it out again; otherwise boxes of later tests
        // in the same program would still end up in this record.
        ui::setUnseenMessages(&recordBox);
    }
    ~RegisterDlgTest() override { ui::setUnseenMessages(nullptr); }

    // A click as the dialog's event handling reports it.
    static void clickOn(ui::BaseDlg& dialog, ui::Widget* widget) {
        // Goes straight to the dialog's handler without passing through the widget. A hidden or
        // disabled button does not stop such a click, so when nothing happens it is the dialog
        // that refused.
        ui::Command command(ui::ClickableImage::kClickCommand, widget);
        dialog.onWidgetCommand(widget, command);
    }

    // A fixture member, so it is destroyed after the dialogs in the test body, whose clients still
    // count themselves out of it.
    ClientLog log_;
};

// Token mode needs three things at once, and the cases take them away one by one: kind 2 with
// "key" for a new device gives it, the same credentials without a new device do not, and kind 3
// with an empty secret does not either. Kind 1 keeps the normal rows but leaves the password
// empty, so "tok" is not shown as if it had been typed.
TEST_F(RegisterDlgTest, TheModesShowTheirRowsAndOnlyATypedPasswordIsPreset) {
    const struct Case {
        const char* what;
        bool newDevice;
        AccountCredentials credentials;
        bool token;
        std::int32_t mode;
        const char* password;
    } cases[] = {
        {"a new account with a typed password", false, {u"anna", u"pw", 0}, false, 0, "pw"},
        {"a new device with a typed password", true, {u"anna", u"pw", 0}, false, 1, "pw"},
        {"a new device with the server's token", true, {u"anna", u"tok", 1}, false, 1, ""},
        {"a new device with another kind of credentials", true, {u"", u"key", 2}, true, 1, ""},
        {"another kind, but no new device", false, {u"", u"key", 2}, false, 0, ""},
        {"another kind without a secret", true, {u"", u"", 3}, false, 1, ""},
        {"nothing", false, {u"", u"", -1}, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegisterDlg dialog(c.credentials, c.newDevice, fakeClients(log_));
        dialog.setScreenSize(800, 480);
        EXPECT_EQ(toUtf8(dialog.caption()), "Register");
        EXPECT_EQ(dialog.tokenMode(), c.token);
        EXPECT_EQ(dialog.mode(), c.mode);
        EXPECT_EQ(dialog.modeList()->isHidden(), c.token);
        EXPECT_EQ(dialog.loginBar()->isHidden(), c.token);
        EXPECT_EQ(dialog.passwordBar()->isHidden(), c.token);
        // Verify, sex and e-mail follow the mode alone, and a token comes with the new device
        // mode, so they are hidden there too. The device name and the button are needed in each
        // case.
        const bool account = c.mode == RegisterDlg::kNewAccount;
        EXPECT_EQ(!dialog.verifyBar()->isHidden(), account);
        EXPECT_EQ(!dialog.sexRow()->isHidden(), account);
        EXPECT_EQ(!dialog.emailBar()->isHidden(), account);
        EXPECT_FALSE(dialog.deviceBar()->isHidden());
        EXPECT_FALSE(dialog.registerButton()->isHidden());
        EXPECT_EQ(toUtf8(dialog.login()), toUtf8(c.credentials.login));
        EXPECT_EQ(toUtf8(dialog.password()), c.password);
        EXPECT_TRUE(dialog.passwordBar()->field()->password());
        EXPECT_TRUE(dialog.verifyBar()->field()->password());
        EXPECT_FALSE(dialog.loginBar()->field()->password());
    }
    // The log is shared by all the cases above, so one count covers all the dialogs: building,
    // laying out and reading them must not call the maker.
    EXPECT_EQ(log_.made, 0) << "no client before the first request";
}

TEST_F(RegisterDlgTest, TheRowsCarryTheirCaptionsHintsAndChoices) {
    RegisterDlg dialog({u"", u"", -1}, false, fakeClients(log_));
    const struct Row {
        // The base type of all six rows, which lets one loop check bars with a text field and the
        // row with a choice.
        ui::TitleBar* bar;
        const char* caption;
        const char* hint;
    } rows[] = {{dialog.loginBar(), "Login", "Enter login"},
                {dialog.passwordBar(), "Password", "Enter password"},
                {dialog.verifyBar(), "Verify", "Retype password"},
                {dialog.sexRow(), "Sex", ""},
                {dialog.emailBar(), "Email", "Enter email"},
                {dialog.deviceBar(), "Device", ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.caption);
        EXPECT_EQ(toUtf8(row.bar->caption()->text()), row.caption);
        // The sex row holds a choice instead of a text field, so there is no hint to ask for.
        if (row.bar != dialog.sexRow()) {
            EXPECT_EQ(toUtf8(row.bar->field()->hint()), row.hint);
        }
    }
    ui::OptionList* modes = dialog.modeList();
    ASSERT_EQ(modes->optionCount(), 2u);
    ui::ChoiceButton* sex = dialog.sexRow()->choice();
    ASSERT_EQ(sex->choiceCount(), 2u);
    EXPECT_EQ(toUtf8(sex->choiceAt(0).text), "Male");
    // A choice's value is not its index: "Male" comes first at index 0 but has value 1, and
    // "Female" at index 1 has value 0. fill() selects by value, so changing the order would not
    // change what it picks.
    EXPECT_EQ(sex->choiceAt(0).value, 1);
    EXPECT_EQ(toUtf8(sex->choiceAt(1).text), "Female");
    EXPECT_EQ(sex->choiceAt(1).value, 0);
    EXPECT_EQ(toUtf8(dialog.registerButton()->text()), "Register");
    // rfind() with position 0 can match only at the very start, so a result of 0 means "begins
    // with". The rest of the text may change without breaking the test.
    EXPECT_EQ(
        toUtf8(dialog.infoText()->text()).rfind("You are going to register the device in ORVALIS system.", 0),
        0u);
}

// Cases with two faults fix the order of the checks, because only the first one may be reported:
// an empty login wins over an empty password, the "@" over an empty password, and an empty device
// name over an empty e-mail. "secreT" against "secret" shows that retyping is compared with regard
// to case.
TEST_F(RegisterDlgTest, RegisterChecksTheFieldsInOrderAndSendsWhatEachModeNeeds) {
    constexpr std::int32_t kDevice = RegisterDlg::kNewDevice;
    const struct Case {
        const char* what;
        Form form;
        const char* box;  // null: sent
    } cases[] = {
        {"no login", {.login = u"", .password = u""}, "Please enter your login."},
        {"an \"@\" in a new account's login",
         {.login = u"an@na", .password = u""},
         "You have specified a bad login: symbol '@' is restricted."},
        {"no password", {.password = u""}, "Please enter a password."},
        {"a new account's password retyped wrong", {.verify = u"secreT"}, "Please retype a password."},
        {"no device name", {.email = u"", .device = u""}, "Please enter a name for your device."},
        {"an e-mail without a dot", {.email = u"anna@example"}, "Please enter valid email."},
        {"an e-mail without an at", {.email = u"anna.example.org"}, "Please enter valid email."},
        {"no e-mail", {.email = u""}, "Please enter valid email."},
        {"a dot before the at will do", {.email = u"a.nna@example"}, nullptr},
        {"a new account", {}, nullptr},
        {"an \"@\" is a new device's login to give", {.mode = kDevice, .login = u"an@na"}, nullptr},
        {"a new device needs no retyping, sex or e-mail",
         {.mode = kDevice, .verify = u"x", .sex = RegisterDlg::kFemale, .email = u""},
         nullptr},
        {"a new device still needs a password",
         {.mode = kDevice, .password = u""},
         "Please enter a password."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        log_.sent.clear();
        // The presets differ from every form, so "old" or "oldpw" in a request would mean that the
        // dialog sent what it was given and not what was typed.
        RegisterDlg dialog({u"old", u"oldpw", 0}, false, fakeClients(log_));
        fill(dialog, c.form);
        dialog.accept();
        EXPECT_FALSE(dialog.closed);
        // A failed check shows exactly one box, sends nothing and does not start the wait, so the
        // user can correct the field at once.
        if (c.box != nullptr) {
            EXPECT_EQ(boxes, std::vector<std::string>{c.box});
            EXPECT_TRUE(log_.sent.empty());
            EXPECT_FALSE(dialog.busy());
            continue;
        }
        EXPECT_TRUE(boxes.empty());
        ASSERT_EQ(log_.sent.size(), 1u);
        // No answer is set in this test, so the request stays open and the dialog is destroyed at
        // the end of the round while still waiting.
        EXPECT_TRUE(dialog.busy());
        const Sent& sent = log_.sent[0];
        EXPECT_EQ(sent.login, toUtf8(os::String(c.form.login)));
        EXPECT_EQ(sent.secret, toUtf8(os::String(c.form.password)));
        EXPECT_EQ(sent.kind, AccountCredentials::kPassword);
        EXPECT_EQ(sent.device, "Car");
        const bool newAccount = c.form.mode == RegisterDlg::kNewAccount;
        EXPECT_EQ(sent.newAccount, newAccount);
        // The sex row counts only for a new account. In the "an@na" case the form still says
        // kMale, but the mode is a new device, so false has to be sent; the e-mail is emptied in
        // the same way.
        EXPECT_EQ(sent.male, newAccount && c.form.sex == RegisterDlg::kMale);
        EXPECT_EQ(sent.email, newAccount ? toUtf8(os::String(c.form.email)) : "");
        // After sending, credentials() gives the typed pair as kind 0, no longer the pair the
        // dialog was built with.
        EXPECT_EQ(dialog.credentials(),
                  (AccountCredentials{os::String(c.form.login), os::String(c.form.password), 0}));
    }
}

TEST_F(RegisterDlgTest, ATokenRegistersTheDeviceWithTheCredentialsItHolds) {
    const AccountCredentials token{u"", u"key", 2};
    RegisterDlg dialog(token, true, fakeClients(log_));
    dialog.accept();
    // The form has not been filled, so login and password are empty. In token mode those checks
    // are skipped and the device name is the first thing missed.
    EXPECT_EQ(boxes, std::vector<std::string>{"Please enter a name for your device."})
        << "neither login nor password asked for";

    boxes.clear();
    dialog.deviceBar()->field()->setText(u"Car");
    dialog.accept();
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(log_.sent.size(), 1u);
    // The token goes out as it came, with its own kind 2. Sending it as kind 0 would present the
    // key as a typed password.
    EXPECT_EQ(log_.sent[0].secret, "key");
    EXPECT_EQ(log_.sent[0].kind, 2);
    EXPECT_FALSE(log_.sent[0].newAccount);
    EXPECT_EQ(dialog.credentials(), token);
}

TEST_F(RegisterDlgTest, WhileWaitingRegisterAndCancelDoNothingAndAnAnswerEndsTheWait) {
    RegisterDlg dialog({u"", u"", -1}, false, fakeClients(log_));
    dialog.setScreenSize(800, 480);
    fill(dialog, Form{});
    // No answer is set, so the request stays open until the test calls the listener itself. That
    // makes the waiting state visible between the two steps.
    clickOn(dialog, dialog.registerButton());
    ASSERT_EQ(log_.sent.size(), 1u);
    EXPECT_TRUE(dialog.busy());
    EXPECT_TRUE(dialog.body()->isDisabled());
    // The list keeps each switch of the wait cursor, so it also shows that the cursor was turned
    // on once, and below that it was turned off once.
    EXPECT_EQ(platform_.waitCursor, std::vector<bool>{true});

    // Tries every way in and out during the wait: the button, accept(), Cancel, reject() and
    // back(). A second request or a closed dialog would leave the pending answer without its
    // proper receiver.
    clickOn(dialog, dialog.registerButton());
    dialog.accept();
    clickOn(dialog, dialog.leftButton);
    dialog.reject();
    dialog.back();
    EXPECT_EQ(log_.sent.size(), 1u);
    EXPECT_FALSE(dialog.closed);

    // A refusal with no server text, so the dialog's own text for code 51 is shown. The wait has
    // to end before another try is possible.
    log_.listener->onRegistrationResult(51, os::String());
    EXPECT_FALSE(dialog.busy());
    EXPECT_FALSE(dialog.body()->isDisabled());
    EXPECT_EQ(platform_.waitCursor, (std::vector<bool>{true, false}));
    EXPECT_EQ(boxes,
              std::vector<std::string>{
                  "Registration failed: you have entered a login which is already owned by someone else."});
    EXPECT_FALSE(dialog.closed) << "open for another try";
    EXPECT_TRUE(settings::Settings::instance().FriendsShowRegisterButton.get());

    // Another try goes through the same client.
    dialog.accept();
    EXPECT_EQ(log_.sent.size(), 2u);
    // The client made for the first request is kept and used again, so the maker is not called
    // twice.
    EXPECT_EQ(log_.made, 1);
    log_.listener->onRegistrationResult(50, os::String());
    EXPECT_TRUE(dialog.closed);
    EXPECT_EQ(dialog.answer, ui::StdDlg::kAccepted);

    // Once waiting is over, Cancel closes.
    RegisterDlg other({u"", u"", -1}, false, fakeClients(log_));
    clickOn(other, other.leftButton);
    EXPECT_TRUE(other.closed);
    EXPECT_EQ(other.answer, ui::StdDlg::kRejected);
}

// A server text wins over the dialog's own, for success ("Welcome aboard") as for failure ("Bad
// address"). With an empty one the code picks the text, and codes without one of their own, such
// as 55, 60 and -1, get the general sentence with the number put in.
TEST_F(RegisterDlgTest, EachAnswerShowsItsTextAndOnlySuccessCloses) {
    const struct Case {
        std::int32_t code;
        const char16_t* serverText;
        const char* box;
    } cases[] = {
        {50, u"", "Congratulations! Registration successfull."},
        {50, u"Welcome aboard", "Welcome aboard"},
        {53, u"",
         "Registration failed: login/password pair is invalid. If you do not have a Orvalis account yet, "
         "please use the \"Register new account\" mode."},
        {54, u"",
         "Registration failed: your device is already registered. If you have registered this device "
         "before, you should use the previous Orvalis account. If you want to register this device on a "
         "new account, you should make sure it is not registered on an existing account (refer to "
         "https://orvalis.invalid Private Area page). If this doesn't help, please contact technical "
         "support."},
        {55, u"", "Registration failed: unexpected error happened (code 55). Please try again later."},
        {50 + 9, u"", "Registration failed: registration server is unavailable. Please try again later."},
        {56, u"Bad address", "Bad address"},
        {60, u"", "Registration failed: unexpected error happened (code 60). Please try again later."},
        {-1, u"", "Registration failed: unexpected error happened (code -1). Please try again later."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        boxes.clear();
        // Settings is shared by the whole program and a success clears this flag. The first case
        // succeeds, so without the reset the failing cases after it would find false and could not
        // show that they leave it alone.
        settings::Settings::instance().FriendsShowRegisterButton.set(true);
        log_.answerAtOnce = true;
        log_.code = c.code;
        log_.text = os::String(c.serverText);
        RegisterDlg dialog({u"", u"", -1}, false, fakeClients(log_));
        fill(dialog, Form{});
        dialog.accept();
        EXPECT_EQ(boxes, std::vector<std::string>{c.box});
        const bool success = c.code == 50;
        EXPECT_EQ(dialog.closed, success);
        // A dialog still open also reads kRejected, so the answer alone does not tell a failure
        // from a cancel; closed has to be checked with it.
        EXPECT_EQ(dialog.answer, success ? ui::StdDlg::kAccepted : ui::StdDlg::kRejected);
        EXPECT_EQ(settings::Settings::instance().FriendsShowRegisterButton.get(), !success);
        EXPECT_FALSE(dialog.busy());
    }
}

TEST_F(RegisterDlgTest, WithoutAClientTheServerIsUnavailable) {
    const char* const unavailable =
        "Registration failed: registration server is unavailable. Please try again later.";
    for (const bool maker : {false, true}) {
        SCOPED_TRACE(maker ? "a maker that gives none" : "no maker");
        boxes.clear();
        // Left empty in the first round. Calling an empty std::function throws, so the dialog has
        // to test it before use; in the second round the maker exists but returns null, which must
        // end in the same text.
        RegistrationClients clients;
        if (maker) clients = [] { return std::unique_ptr<RegistrationClient>(); };
        RegisterDlg dialog({u"", u"", -1}, false, clients);
        fill(dialog, Form{});
        dialog.accept();
        EXPECT_EQ(boxes, std::vector<std::string>{unavailable});
        EXPECT_FALSE(dialog.busy());
        EXPECT_FALSE(dialog.closed);
    }
    boxes.clear();
    RegisterDlg dialog({u"", u"", -1}, false, [] { return transportRegistrationClient(nullptr); });
    fill(dialog, Form{});
    dialog.accept();
    EXPECT_EQ(boxes, std::vector<std::string>{unavailable}) << "the transport's client without a transport";
}

// A transport whose authentication client is missing (no account session).
class NoAuthTransport final : public services::NetService {
public:
    void registerClient(services::NetServiceClient&, std::int32_t) override {}
    void unregisterClient(services::NetServiceClient&) override {}
    std::int32_t connectionLevel() override { return 0; }
    void cancelTransaction(std::int32_t, std::int32_t) override {}
    // Counts the call although it gives no client, so that each acquire can be matched with a
    // release.
    services::AuthClient* acquireAuthClient() override {
        ++acquired;
        return nullptr;
    }
    void releaseAuthClient() override { ++released; }
    std::unique_ptr<services::RegistrationRequest> createRegistrationRequest() override {
        // The real request class over this transport, so the path from the dialog down to the
        // missing client runs for real and only the transport is fake.
        return std::make_unique<services::RegistrationRequest>(*this);
    }
    void restartAuthentication() override {}
    bool authenticationErrorText(os::String&) override { return false; }

    std::int32_t acquired = 0;
    std::int32_t released = 0;
};

TEST_F(RegisterDlgTest, TheTransportsClientHoldsARegistrationRequestWhileTheDialogLives) {
    NoAuthTransport transport;
    {
        RegisterDlg dialog({u"", u"", -1}, false, [&] { return transportRegistrationClient(&transport); });
        // Building the dialog must not touch the transport; the request is made with the first
        // accept().
        EXPECT_EQ(transport.acquired, 0);
        fill(dialog, Form{});
        dialog.accept();
        // The second try uses the request of the first: two boxes appear, but the client is
        // acquired once and not released in between.
        dialog.accept();
        EXPECT_EQ(transport.acquired, 1);
        EXPECT_EQ(transport.released, 0);
        EXPECT_EQ(boxes, (std::vector<std::string>{"Registration failed: No server connection",
                                                   "Registration failed: No server connection"}))
            << "the authentication client's own text wins";
        EXPECT_FALSE(dialog.closed);
    }
    // The release comes with the end of the inner block, when the dialog goes and takes its client
    // and the request along.
    EXPECT_EQ(transport.released, 1);
}

TEST_F(RegisterDlgTest, FriendsUiRunsTheDialogAndHandsBackWhatWasTyped) {
    FriendsUi friends(*service_, nullptr);
    friends.setRegistrationClients(fakeClients(log_));
    const struct Case {
        const char* what;
        std::int32_t code;
        bool cancel;
        bool registered;
    } cases[] = {{"registered", 50, false, true},
                 {"refused, then cancelled", 51, true, false},
                 {"cancelled at once", 0, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log_.answerAtOnce = true;
        log_.code = c.code;
        bool newDevice = false;
        // Plays the user while the dialog is run. It reads the mode before fill() sets one, since
        // afterwards newDevice would be true whatever registerAccount() had chosen.
        app_.script = [&](app::Window& window) {
            auto& dialog = dynamic_cast<RegisterDlg&>(window);
            newDevice = dialog.mode() == RegisterDlg::kNewDevice;
            Form form;
            form.mode = RegisterDlg::kNewDevice;
            form.login = u"bert";
            form.password = u"pw2";
            fill(dialog, form);
            // Code 0 stands for no request at all. With 51 the answer leaves the dialog open, so
            // the reject() below is what ends it; with 50 accept() closes it and nothing more is
            // needed.
            if (c.code != 0) dialog.accept();
            if (c.cancel) dialog.reject();
        };
        os::String login, password;
        EXPECT_EQ(friends.registerAccount({u"anna", u"tok", 1}, login, password, true), c.registered);
        EXPECT_TRUE(newDevice);
        // The typed texts come back in all three cases, also after a cancel, so only the return
        // value tells whether the registration took place.
        EXPECT_EQ(toUtf8(login), "bert");
        EXPECT_EQ(toUtf8(password), "pw2");
    }
    EXPECT_EQ(app_.runs, (std::vector<std::string>{"Register", "Register", "Register"}));
    EXPECT_EQ(log_.alive, 0) << "the client goes with its dialog";
}

TEST_F(RegisterDlgTest, TheLoginDialogsRegisterOpensTheDialogWhileTheEntryLives) {
    FriendsUi friends(*service_, nullptr);
    friends.setRegistrationClients(fakeClients(log_));
    log_.answerAtOnce = true;
    log_.code = 50;
    bool newDevice = false;
    app_.script = [&](app::Window& window) {
        auto& dialog = dynamic_cast<RegisterDlg&>(window);
        newDevice = dialog.mode() == RegisterDlg::kNewDevice;
        fill(dialog, {.login = u"bert", .password = u"pw2", .verify = u"pw2"});
        dialog.accept();
    };
    services::AccountLoginForm form;
    form.credentials = {u"anna", u"pw", 0};
    {
        // Makes registration available to the login dialog for as long as it lives; the block ends
        // it before the second login dialog is tried.
        FriendsRegistration entry(friends);
        AccountLoginDlg login(form, nullptr);
        clickOn(login, login.registerButton());
        EXPECT_EQ(app_.runs, std::vector<std::string>{"Register"});
        EXPECT_FALSE(newDevice);
        // What was typed in the register dialog replaces "anna" in the login form, and the button
        // that opened it goes away after the success.
        EXPECT_EQ(toUtf8(login.login()), "bert");
        EXPECT_EQ(toUtf8(login.password()), "pw2");
        EXPECT_TRUE(login.registerButton()->isHidden());
    }
    AccountLoginDlg login(form, nullptr);
    // The click reaches the handler whether or not the button is shown, so this tests the missing
    // entry itself: a box instead of a second run.
    clickOn(login, login.registerButton());
    EXPECT_EQ(app_.runs.size(), 1u) << "nothing runs once the entry is gone";
    EXPECT_EQ(boxes, (std::vector<std::string>{"Congratulations! Registration successfull.",
                                               "Registration is not available."}));
}

}  // namespace
}  // namespace screens
