// The account session over settings kept in real files, on a fake
// application, with a scripted user interface: one dialog for every client
// that waits, a remembered token used without asking, what storeSecret keeps
// and where, the dropping of an unremembered secret when both services are
// off, the unregistered-device box, and no token or password in the
// settings file or a profile.
#include "services/account/SettingsAccountSession.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/settingsfile/SettingsRegistry.h"
#include "base/settingsfile/SettingsStorage.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "services/account/AccountSessionUi.h"
#include "settings/Settings.h"

namespace services {
namespace {

using os::testing::toUtf8;

std::string describe(const AccountCredentials& c) {
    return toUtf8(c.login) + "/" + toUtf8(c.secret) + "/" + std::to_string(c.kind);
}

class RecordingClient final : public AccountSessionClient {
public:
    RecordingClient(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
    void login(const AccountCredentials& credentials) override {
        log_.push_back(name_ + " login " + describe(credentials));
        if (onCall) onCall();
    }
    void cancelled() override {
        log_.push_back(name_ + " cancelled");
        if (onCall) onCall();
    }
    std::function<void()> onCall;

private:
    std::vector<std::string>& log_;
    std::string name_;
};

// Answers as the test scripts it and writes down what it was shown.
class ScriptedUi final : public AccountSessionUi {
public:
    explicit ScriptedUi(std::vector<std::string>& log) : log_(log) {}

    bool askRegisterDevice() override {
        log_.push_back("box");
        return chooseRegister;
    }
    bool runLoginDialog(AccountSession& session, AccountLoginForm& form) override {
        log_.push_back("dialog reason " + std::to_string(form.reason) + " remember " +
                       std::to_string(form.remember) + " " + describe(form.credentials));
        if (during) during(session);
        if (!confirm) return false;
        form.login = os::String(login);
        form.password = os::String(password);
        form.remember = remember;
        return true;
    }

    bool chooseRegister = false;
    bool confirm = true;
    const char16_t* login = u"anna";
    const char16_t* password = u"pa55word";
    bool remember = true;
    std::function<void(AccountSession&)> during;

private:
    std::vector<std::string>& log_;
};

class AccountSessionTest : public ::testing::Test {
protected:
    AccountSessionTest() {
        root_.makeFolder("Settings");
        settings_ = std::make_unique<settings::Settings>(registry_);
        settings_->openStore();
    }
    ~AccountSessionTest() override {
        session_.reset();
        settings_.reset();
    }

    settings::Settings& s() { return *settings_; }
    SettingsAccountSession& session() {
        if (!session_) session_ = std::make_unique<SettingsAccountSession>(s(), &ui_);
        return *session_;
    }
    void remember(const char16_t* login, const char16_t* token) {
        s().FriendsUserName.set(os::String(login));
        s().FriendsToken.set(os::String(token));
        s().FriendsTokenType.set(1);
    }
    std::string settingsFiles() {
        std::string all;
        for (const auto& entry : std::filesystem::directory_iterator(root_.hostOf("Settings"))) {
            const std::string name = entry.path().filename().string();
            if (name != "credentials.ini") all += name + ":\n" + root_.readFile("Settings/" + name) + "\n";
        }
        return all;
    }

    os::testing::FakeApplication application_;
    os::testing::TempDeviceRoot root_;
    os::SettingsRegistry registry_;
    std::unique_ptr<settings::Settings> settings_;
    std::vector<std::string> log_;
    ScriptedUi ui_{log_};
    std::unique_ptr<SettingsAccountSession> session_;
};

TEST_F(AccountSessionTest, TwoClientsAskingTogetherGetOneDialogAndTheSameCredentials) {
    RecordingClient friends(log_, "friends"), cloud(log_, "cloud"), late(log_, "late");
    session();
    std::thread worker([&] { session().requestCredentials(&friends, AccountSession::kPlainRequest); });
    worker.join();
    session().requestCredentials(&cloud, AccountSession::kPlainRequest);
    session().requestCredentials(&friends, AccountSession::kPlainRequest);  // waits once only
    EXPECT_EQ(session().waitingCount(), 2u);
    // One that asks while the dialog is open joins the same answer.
    ui_.during = [&](AccountSession& asked) {
        asked.requestCredentials(&late, AccountSession::kPlainRequest);
    };
    application_.deliver();
    EXPECT_EQ(log_,
              (std::vector<std::string>{"dialog reason 0 remember 1 //-1", "friends login anna/pa55word/0",
                                        "cloud login anna/pa55word/0", "late login anna/pa55word/0"}));
    EXPECT_EQ(session().waitingCount(), 0u);
    // The name and the choice are kept; no secret is stored for a typed password.
    EXPECT_EQ(toUtf8(s().FriendsUserName.get()), "anna");
    EXPECT_TRUE(s().FriendsRT.get());
    EXPECT_TRUE(s().FriendsToken.get().isEmpty());
    EXPECT_EQ(s().FriendsTokenType.get(), -1);

    // Credentials held now are handed out without a dialog.
    log_.clear();
    session().requestCredentials(&cloud, AccountSession::kPlainRequest);
    application_.deliver();
    EXPECT_EQ(log_, std::vector<std::string>{"cloud login anna/pa55word/0"});
}

TEST_F(AccountSessionTest, ARememberedTokenAnswersAtOnceUnlessTheDeviceIsNotRegistered) {
    remember(u"anna", u"tok-1");
    RecordingClient cloud(log_, "cloud");
    EXPECT_TRUE(session().hasRememberedCredentials());
    EXPECT_TRUE(session().hasRememberedPassword());
    session().requestCredentials(&cloud, AccountSession::kPlainRequest);
    application_.deliver();
    EXPECT_EQ(log_, std::vector<std::string>{"cloud login anna/tok-1/1"});

    // "Remember password" off: the token still logs in, but counts as not
    // remembered.
    s().FriendsRT.set(false);
    EXPECT_FALSE(session().hasRememberedCredentials());
    EXPECT_FALSE(session().hasRememberedPassword());
}

TEST_F(AccountSessionTest, TheUnregisteredDeviceBoxForgetsTheTokenOnOkAndOpensRegistrationOtherwise) {
    const struct Case {
        const char* what;
        bool chooseRegister;
        const char* dialog;
        const char* tokenAfter;
    } cases[] = {
        {"OK: the token is forgotten, the plain dialog shown", false, "dialog reason 0 remember 1 anna//-1",
         ""},
        {"Register: the dialog opens registration", true, "dialog reason 1 remember 1 anna/tok-1/1", "tok-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log_.clear();
        session_.reset();
        remember(u"anna", u"tok-1");
        ui_.chooseRegister = c.chooseRegister;
        ui_.confirm = false;
        std::string tokenDuringDialog;
        ui_.during = [&](AccountSession&) { tokenDuringDialog = toUtf8(s().FriendsToken.get()); };
        RecordingClient friends(log_, "friends"), cloud(log_, "cloud");
        session().requestCredentials(&friends, AccountSession::kPlainRequest);
        // The first reason that is not plain holds for the cycle.
        session().requestCredentials(&cloud, AccountSession::kDeviceNotRegistered);
        EXPECT_EQ(session().pendingReason(), AccountSession::kDeviceNotRegistered);
        application_.deliver();
        EXPECT_EQ(log_, (std::vector<std::string>{"box", c.dialog, "friends cancelled", "cloud cancelled"}));
        EXPECT_EQ(tokenDuringDialog, c.tokenAfter);
        EXPECT_EQ(session().pendingReason(), AccountSession::kPlainRequest);
        EXPECT_EQ(toUtf8(s().FriendsUserName.get()), "anna") << "the login stays";
    }
}

TEST_F(AccountSessionTest, StoreSecretKeepsOnlyAServerTokenAndOnlyWhenRemembered) {
    const struct Case {
        const char* what;
        bool rememberOn;
        std::int32_t heldKind;  // of a valid secret held before; -1 none
        const char16_t* text;
        std::int32_t kind;
        const char* held;
        const char* token;
        std::int32_t tokenType;
    } cases[] = {
        {"a token, remembered", true, -1, u"tok-2", 1, "anna/tok-2/1", "tok-2", 1},
        {"a token, not remembered: memory only", false, -1, u"tok-2", 1, "anna/tok-2/1", "old", 1},
        {"a password is never stored", true, -1, u"pw", 0, "anna/pw/0", "", -1},
        {"another kind stays in memory", true, -1, u"sso", 3, "anna/sso/3", "old", 1},
        {"a token never replaces another kind", true, 2, u"tok-2", 1, "anna/x/2", "old", 1},
        {"a password replaces another kind", true, 2, u"pw", 0, "anna/pw/0", "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        session_.reset();
        s().FriendsRT.set(true);
        remember(u"anna", u"old");
        if (c.heldKind >= 0) session().storeSecret(os::String(u"x"), c.heldKind);
        s().FriendsRT.set(c.rememberOn);
        session().storeSecret(os::String(c.text), c.kind);
        EXPECT_EQ(describe(session().credentials()), c.held);
        EXPECT_EQ(toUtf8(s().FriendsToken.get()), c.token);
        EXPECT_EQ(s().FriendsTokenType.get(), c.tokenType);
    }
}

TEST_F(AccountSessionTest, RejectingForgetsOnlyTheCredentialsHeldAndKeepsTheLogin) {
    remember(u"anna", u"tok-1");
    session().rejectCredentials({os::String(u"anna"), os::String(u"tok-0"), 1});
    EXPECT_EQ(describe(session().credentials()), "anna/tok-1/1");
    EXPECT_EQ(toUtf8(s().FriendsToken.get()), "tok-1");
    session().rejectCredentials({os::String(u"anna"), os::String(u"tok-1"), 1});
    EXPECT_EQ(describe(session().credentials()), "anna//-1");
    EXPECT_TRUE(s().FriendsToken.get().isEmpty());
    EXPECT_EQ(s().FriendsTokenType.get(), -1);
    EXPECT_EQ(toUtf8(s().FriendsUserName.get()), "anna");

    // Another kind lives in memory: forgetting it leaves the settings alone.
    remember(u"anna", u"tok-3");
    session().storeSecret(os::String(u"sso"), 2);
    session().forget();
    EXPECT_EQ(describe(session().credentials()), "anna//-1");
    EXPECT_EQ(toUtf8(s().FriendsToken.get()), "tok-3");
}

TEST_F(AccountSessionTest, WithBothServicesOffASecretThatIsNotRememberedIsDropped) {
    const struct Case {
        const char* what;
        std::int32_t kind;
        bool rememberOn;
        bool kept;
    } cases[] = {
        {"a remembered token", 1, true, true},
        {"a typed password, remembered", 0, true, true},
        {"a token with remembering off", 1, false, false},
        {"another kind", 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        session_.reset();
        s().FriendsUserName.set(os::String(u"anna"));
        s().FriendsServiceEnabled.set(true);
        s().CloudServiceEnabled.set(true);
        s().FriendsRT.set(true);
        session().storeSecret(os::String(u"secret"), c.kind);
        s().FriendsRT.set(c.rememberOn);
        application_.deliver();
        // One service still on keeps it.
        s().FriendsServiceEnabled.set(false);
        application_.deliver();
        EXPECT_EQ(toUtf8(session().credentials().secret), "secret");
        s().CloudServiceEnabled.set(false);
        application_.deliver();
        EXPECT_EQ(describe(session().credentials()),
                  c.kept ? "anna/secret/" + std::to_string(c.kind) : std::string("anna//-1"));
    }
}

TEST_F(AccountSessionTest, ClientsThatLeaveAreNotCalledAndACancelledDialogCancelsEveryone) {
    RecordingClient first(log_, "first"), second(log_, "second"), gone(log_, "gone");
    ui_.confirm = false;
    session().requestCredentials(&first, AccountSession::kPlainRequest);
    session().requestCredentials(&gone, AccountSession::kPlainRequest);
    session().requestCredentials(&second, AccountSession::kPlainRequest);
    session().removeClient(&gone);
    // The first one's call makes the second leave before its turn.
    first.onCall = [&] { session().removeClient(&second); };
    application_.deliver();
    EXPECT_EQ(log_, (std::vector<std::string>{"dialog reason 0 remember 1 //-1", "first cancelled"}));

    // Asking again from the call starts a new cycle with a new dialog.
    log_.clear();
    ui_.confirm = true;
    first.onCall = [&] {
        first.onCall = nullptr;
        session().requestCredentials(&first, AccountSession::kPlainRequest);
    };
    session().rejectCredentials(session().credentials());
    session().requestCredentials(&first, AccountSession::kPlainRequest);
    application_.deliver();
    EXPECT_EQ(log_, (std::vector<std::string>{"dialog reason 0 remember 1 //-1",
                                              "first login anna/pa55word/0", "first login anna/pa55word/0"}));
}

TEST_F(AccountSessionTest, AClientCalledBackMayWaitForAServiceThreadThatUsesTheSession) {
    // The cloud client's login hands the token work to its transport thread
    // and waits for it, as a client holding its own lock would.
    RecordingClient cloud(log_, "cloud");
    remember(u"anna", u"tok-1");
    bool finished = false;
    cloud.onCall = [&] {
        std::promise<void> done;
        std::future<void> result = done.get_future();
        std::thread transport([&, promise = std::move(done)]() mutable {
            session().storeSecret(os::String(u"tok-2"), 1);
            promise.set_value();
        });
        finished = result.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
        if (finished)
            transport.join();
        else
            transport.detach();  // the test has failed; the thread stays blocked
    };
    session().requestCredentials(&cloud, AccountSession::kPlainRequest);
    application_.deliver();
    EXPECT_TRUE(finished) << "the session's lock was held while the client was called";
    EXPECT_EQ(describe(session().credentials()), "anna/tok-2/1");
}

TEST_F(AccountSessionTest, NoTokenOrPasswordReachesTheSettingsFileOrAProfile) {
    RecordingClient cloud(log_, "cloud");
    for (const bool rememberOn : {true, false}) {
        SCOPED_TRACE(rememberOn ? "remember on" : "remember off");
        ui_.remember = rememberOn;
        ui_.password = rememberOn ? u"typed-pw-1" : u"typed-pw-2";
        session().rejectCredentials(session().credentials());
        session().requestCredentials(&cloud, AccountSession::kPlainRequest);
        application_.deliver();
        // The server hands out a token after the login.
        session().storeSecret(os::String(rememberOn ? u"server-tok-1" : u"server-tok-2"), 1);
        ASSERT_TRUE(registry_.saveProfile(os::String(u"Walk")));
        ASSERT_TRUE(registry_.storage()->save());
        const std::string files = settingsFiles();
        EXPECT_NE(files.find("FriendsUserName"), std::string::npos) << files;
        for (const char* secret : {"typed-pw", "server-tok"})
            EXPECT_EQ(files.find(secret), std::string::npos) << files;
        // A remembered token is kept in the owner-only credentials file (gone
        // when it holds nothing); a typed password nowhere.
        const bool kept = root_.existsOnHost("Settings/credentials.ini");
        EXPECT_EQ(kept, rememberOn);
        if (!kept) continue;
        const std::string credentials = root_.readFile("Settings/credentials.ini");
        EXPECT_NE(credentials.find("server-tok-1"), std::string::npos);
        EXPECT_EQ(credentials.find("server-tok-2"), std::string::npos);
        EXPECT_EQ(credentials.find("typed-pw"), std::string::npos);
        struct stat info {};
        ASSERT_EQ(::stat(root_.hostOf("Settings/credentials.ini").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 077, 0u);
    }
}

}  // namespace
}  // namespace services
