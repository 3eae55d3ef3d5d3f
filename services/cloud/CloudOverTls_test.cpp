// The whole client stack against the transport peer over real TLS on
// 127.0.0.1: the net message transport over a verified connection, the
// login through the account session with a user interface that types the
// account, and the cloud synchronisation with the program's own sources
// over a waypoint store and a search history in a device root of the
// client's own.  Each client is a device of its own: the settings object is
// process-wide, so one client is gone before the next is made.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "app/content/ContentFolders.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/MonitorTimers.h"
#include "base/collections/Vector.h"
#include "base/datetime/DateTime.h"
#include "base/log/Log.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/settingsfile/SettingsStorage.h"
#include "base/streams/ProtobufStreams.h"
#include "base/system/Clock.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/TempDeviceRoot.h"
#include "net/socket/TcpEndpoint.h"
#include "net/testing/FakeLookup.h"
#include "net/testing/TestCertificates.h"
#include "net/tls/TlsConnection.h"
#include "proto/cloud/FindHistory.pb.h"
#include "proto/cloud/Waypoints.pb.h"
#include "search/history/SearchHistory.h"
#include "services/account/AccountSessionUi.h"
#include "services/account/SettingsAccountSession.h"
#include "services/cloud/CloudSync.h"
#include "services/cloud/StandardSyncSources.h"
#include "services/testing/TransportPeer.h"
#include "services/transport/AuthClient.h"
#include "services/transport/NetMessageTransport.h"
#include "services/transport/testing/TransportHarness.h"
#include "settings/Settings.h"
#include "settings/SyncAllowList.h"
#include "tracks/waypoints/Waypoint.h"
#include "tracks/waypoints/WaypointStore.h"

namespace services {
namespace {

using testing::pumpUntil;
using testing::utf8;

constexpr char kLogin[] = "anna";
constexpr char16_t kLogin16[] = u"anna";
constexpr char kPassword[] = "typed-pa55-Qx7";
constexpr char16_t kPassword16[] = u"typed-pa55-Qx7";
// What the peer answers a login with: the account's token.
constexpr char kToken[] = "tok-9f31c07e55aa";

// "Types" the account into the login dialog, as often as it is shown.
class TypingUi final : public AccountSessionUi {
public:
    bool askRegisterDevice() override {
        ++registerBoxes;
        return false;
    }
    bool runLoginDialog(AccountSession&, AccountLoginForm& form) override {
        ++dialogs;
        form.login = os::String(kLogin16);
        form.password = os::String(kPassword16);
        form.remember = remember;
        return true;
    }

    bool remember = true;
    int dialogs = 0;
    int registerBoxes = 0;
};

// The debug output of the log, kept while a client lives.
std::mutex debugLock;
std::string& debugLines() {
    static std::string lines;
    return lines;
}
void keepDebugLine(const char16_t* text) {
    std::lock_guard<std::mutex> guard(debugLock);
    debugLines() += utf8(os::String(text));
}

CloudSync* liveSync = nullptr;
// The search history's notice of a change, as the program installs it.
void tellSync(std::int32_t kind) {
    if (liveSync != nullptr) liveSync->requestSync(kind);
}

// Sorted, as the places compared are a set.
std::vector<std::string> historyNames() {
    search::HistoryList history;
    search::SearchHistory::load(&history, nullptr);
    std::vector<std::string> out;
    for (const auto& item : history) out.push_back(utf8(item->name.text()));
    std::sort(out.begin(), out.end());
    return out;
}

// Per profile, the text of every setting that may travel, and the profile
// in use under "".
using ProfileValues = std::map<std::string, std::map<std::string, std::string>>;

// One device: its own device root, settings, stores, account session,
// transport and cloud synchronisation, connected to the peer at port.
class CloudDevice {
public:
    CloudDevice(os::testing::FakeApplication& application, std::uint16_t port, std::uint8_t identityByte,
                bool trustPeersCa, bool remember)
        : application_(application) {
        root_.makeFolder("Settings");
        app::testing::dropSettings();
        os::Log::resetForTests();
        settings().openStore();
        application_.deliver();
        EXPECT_TRUE(net::testing::writeCaFile(root_.hostOf("ca.pem"), !trustPeersCa));
        settings().TrustedCAFile.set(os::Path(u"\\ca.pem"));
        settings().CloudServiceEnabled.set(true);
        ui_.remember = remember;

        tracks::WaypointStoreEnvironment environment;
        environment.folder = app::ContentFolders::root();
        environment.showError = [](const os::String&) {};
        store_ = std::make_unique<tracks::WaypointStore>(environment);
        store_->loadAtStartup();

        identity_.info.clientId[0] = identityByte;
        session_ = std::make_unique<SettingsAccountSession>(settings(), &ui_);
        NetTransportSetup setup;
        setup.connection = std::make_unique<net::TlsConnection>(
            std::make_unique<net::TCPSocket>(os::String(u"localhost"), port), nullptr);
        setup.timers = &timers_;
        setup.identity = &identity_;
        setup.account = session_.get();
        transport_ = std::make_unique<NetMessageTransport>(std::move(setup));
        previousDebug_ = os::Log::setDebugOutput(&keepDebugLine);
    }
    ~CloudDevice() {
        search::SearchHistory::setCloudNotice(nullptr);
        liveSync = nullptr;
        if (sync_) sync_->turnOff();
        sync_.reset();
        transport_.reset();
        session_.reset();
        store_.reset();
        app::testing::dropSettings();
        os::Log::setDebugOutput(previousDebug_);
    }

    settings::Settings& settings() { return settings::Settings::instance(); }
    tracks::WaypointStore& store() { return *store_; }
    CloudSync& sync() { return *sync_; }
    TypingUi& ui() { return ui_; }
    const os::testing::TempDeviceRoot& root() const { return root_; }

    // The engine over the program's sources, turned on.
    void startSync() {
        sync_ = std::make_unique<CloudSync>(*transport_, settings(), app::ContentFolders::root(),
                                            standardSyncSources(settings(), *store_));
        liveSync = sync_.get();
        search::SearchHistory::setCloudNotice(&tellSync);
        sync_->turnOn();
    }
    std::int32_t status(std::string& text) {
        os::String status;
        const std::int32_t code = sync_->statusText(status);
        text = utf8(status);
        return code;
    }

    void addWaypoint(const char16_t* name, os::Point at) {
        const os::String text(name);
        store_->create(at, os::DateTime::fromUnixTime(1700000000), 0, false, &text, nullptr, true);
    }
    // Sorted: the store keeps the newest first.
    std::vector<std::string> waypointNames() const {
        std::vector<std::string> out;
        for (const tracks::Waypoint* w = store_->head(); w; w = w->next)
            if (!w->isRemoved()) out.push_back(utf8(w->name));
        std::sort(out.begin(), out.end());
        return out;
    }

    // A stored profile besides the current one, with the values given.
    void makeProfile(const char16_t* name, const std::map<std::u16string, std::u16string>& values) {
        os::SettingsRegistry& registry = settings().registry();
        const os::String current = settings().CurrentProfile.get();
        ASSERT_TRUE(registry.saveProfile(current));
        settings().CurrentProfile.set(os::String(name));
        for (const auto& [key, value] : values)
            registry.findSetting(os::String(key.c_str()))->fromText(os::String(value.c_str()));
        ASSERT_TRUE(registry.saveProfile(os::String(name)));
        ASSERT_TRUE(registry.loadProfile(current));
        application_.deliver();
    }
    ProfileValues profileValues() {
        os::SettingsRegistry& registry = settings().registry();
        const os::String current = settings().CurrentProfile.get();
        ProfileValues out;
        out[""]["CurrentProfile"] = utf8(current);
        EXPECT_TRUE(registry.saveProfile(current));
        os::Vector<os::String> names;
        registry.storage()->listProfiles(names);
        for (const os::String& name : names) {
            EXPECT_TRUE(registry.loadProfile(name));
            for (std::u16string_view key : settings::syncedKeys()) {
                os::Setting* setting = registry.findSetting(os::String(std::u16string(key).c_str()));
                if (setting == nullptr) continue;
                os::String text;
                setting->toText(text);
                out[utf8(name)][utf8(os::String(std::u16string(key).c_str()))] = utf8(text);
            }
        }
        EXPECT_TRUE(registry.loadProfile(current));
        application_.deliver();
        return out;
    }

    // Every file under the device root but the credentials store, as
    // "path: contents".
    std::map<std::string, std::string> filesOutsideTheCredentialsStore() const {
        std::map<std::string, std::string> out;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root_.hostPath())) {
            if (!entry.is_regular_file() || entry.path().filename() == "credentials.ini") continue;
            std::ifstream file(entry.path(), std::ios::binary);
            out[entry.path().string()] = std::string(std::istreambuf_iterator<char>(file), {});
        }
        return out;
    }

private:
    os::testing::FakeApplication& application_;
    os::testing::TempDeviceRoot root_;
    // The sockets measure their waits on the tick count, which runs; the
    // transport's timers run on this clock, which the test never moves.
    os::ManualTickSource clock_{100000};
    app::testing::ClockTimers timers_{clock_};
    testing::FakeIdentity identity_;
    TypingUi ui_;
    std::unique_ptr<tracks::WaypointStore> store_;
    std::unique_ptr<SettingsAccountSession> session_;
    std::unique_ptr<NetMessageTransport> transport_;
    std::unique_ptr<CloudSync> sync_;
    os::Log::DebugOutput previousDebug_ = nullptr;
};

// Sorted: the store keeps the newest first.
std::vector<std::string> storedWaypoints(const testing::CloudStore& cloud) {
    proto::cloud::Waypoints waypoints;
    const std::string& data = cloud.data(testing::CloudKind::kWaypoints);
    EXPECT_TRUE(os::protobuf::parseFromData(waypoints, data.data(), data.size()));
    std::vector<std::string> out;
    for (const proto::cloud::Waypoint& w : waypoints.waypoints()) out.push_back(utf8(w.name()));
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> storedHistory(const testing::CloudStore& cloud) {
    proto::cloud::FindHistoryItems history;
    const std::string& data = cloud.data(testing::CloudKind::kFindHistory);
    EXPECT_TRUE(os::protobuf::parseFromData(history, data.data(), data.size()));
    std::vector<std::string> out;
    for (const proto::cloud::HistoryItem& item : history.history().items())
        out.push_back(utf8(item.single().name()));
    std::sort(out.begin(), out.end());
    return out;
}

class CloudOverTlsTest : public ::testing::Test {
protected:
    CloudOverTlsTest() {
        AuthenticationCounter::resetForTests();
        lookup.answer("localhost", {{127, 0, 0, 1}});
        peer.addAccount(testing::PeerAccount{kLogin, kPassword, kToken, true, {}, ""});
        port = peer.listen();
        std::lock_guard<std::mutex> guard(debugLock);
        debugLines().clear();
    }
    ~CloudOverTlsTest() override { peer.stop(); }

    std::unique_ptr<CloudDevice> device(std::uint8_t identity, bool trusted = true, bool remember = true) {
        return std::make_unique<CloudDevice>(application, port, identity, trusted, remember);
    }
    // Synchronised, with every kind the device holds committed at the peer.
    bool synchronised(CloudDevice& client) {
        return pumpUntil(application, [&] {
            std::string text;
            const testing::CloudStore cloud = peer.cloud();
            return client.status(text) == CloudSyncControl::kStatusSynchronized &&
                   !client.sync().isResyncPending() && cloud.commit(testing::CloudKind::kWaypoints) > 0 &&
                   cloud.commit(testing::CloudKind::kFindHistory) > 0 &&
                   cloud.commit(testing::CloudKind::kSettings) > 0;
        });
    }

    os::testing::FakeApplication application;
    net::testing::FakeLookup lookup;
    net::testing::ScopedResolver scoped{lookup};
    testing::TransportPeer peer;
    std::uint16_t port = 0;
};

TEST_F(CloudOverTlsTest, WhatOneDeviceMakesReachesThePeerAndASecondDeviceWithEmptyStores) {
    ProfileValues first;
    std::vector<std::string> firstHistory;
    {
        std::unique_ptr<CloudDevice> a = device(0xA1);
        a->settings().CurrentProfile.set(os::String(u"By car"));
        a->settings().ShowScrollBar.set(false);
        a->settings().SmoothZoom.set(!a->settings().SmoothZoom.get());
        ASSERT_TRUE(a->settings().registry().saveProfile(os::String(u"By car")));
        a->makeProfile(u"Walking", {{u"HideMenuTime", u"20"}, {u"ShowScrollBar", u"1"}});
        a->addWaypoint(u"Harbour", {100, 200});
        a->addWaypoint(u"Old mill", {300, 400});
        search::SearchHistory::addPlace(os::String(u"Station"), os::String(), {5, 6}, 3, 1, 0);
        first = a->profileValues();
        ASSERT_EQ(first.size(), 3u) << "two profiles and the current one's name";
        ASSERT_NE(first["By car"], first["Walking"]);

        a->startSync();
        ASSERT_TRUE(synchronised(*a));
        EXPECT_EQ(a->ui().dialogs, 1) << "asked once, for the transport's login";
        testing::CloudStore cloud = peer.cloud();
        EXPECT_EQ(storedWaypoints(cloud), (std::vector<std::string>{"Harbour", "Old mill"}));
        EXPECT_EQ(storedHistory(cloud), std::vector<std::string>{"Station"});

        // A change made while connected goes through the history's notice.
        const std::uint32_t before = cloud.commit(testing::CloudKind::kFindHistory);
        search::SearchHistory::addPlace(os::String(u"Museum"), os::String(), {9, 9}, 3, 1, 0);
        ASSERT_TRUE(pumpUntil(application, [&] {
            return peer.cloud().commit(testing::CloudKind::kFindHistory) > before && synchronised(*a);
        }));
        firstHistory = historyNames();
        EXPECT_EQ(storedHistory(peer.cloud()), firstHistory);
        ASSERT_EQ(firstHistory.size(), 2u);

        // What the peer keeps of the settings is what the device has, the
        // changed values among them.
        std::map<std::string, std::map<std::string, std::string>> stored;
        for (const testing::CloudStore::Setting& s : peer.cloud().settings())
            if (s.hasProfile) stored[s.profile][s.key] = s.value;
        ASSERT_EQ(stored.size(), 2u);
        for (const auto& [profile, values] : stored) {
            for (const auto& [key, value] : values)
                EXPECT_EQ(first[profile][key], value) << profile << " " << key;
        }
        EXPECT_EQ(stored["Walking"]["HideMenuTime"], "20");
        EXPECT_EQ(stored["By car"]["ShowScrollBar"], "0");
        EXPECT_EQ(stored["Walking"]["ShowScrollBar"], "1");
    }
    EXPECT_EQ(peer.openConnections(), 0) << "the first device has gone";

    std::unique_ptr<CloudDevice> b = device(0xB2);
    ASSERT_TRUE(b->waypointNames().empty());
    ASSERT_TRUE(historyNames().empty());
    b->startSync();
    ASSERT_TRUE(pumpUntil(application, [&] {
        std::string text;
        return b->status(text) == CloudSyncControl::kStatusSynchronized && !b->sync().isResyncPending() &&
               b->waypointNames().size() == 2 && historyNames().size() == 2;
    }));
    EXPECT_EQ(b->waypointNames(), (std::vector<std::string>{"Harbour", "Old mill"}));
    EXPECT_EQ(historyNames(), firstHistory);
    EXPECT_EQ(b->profileValues(), first);
    // The second device's empty stores took the peer's data and stored
    // nothing of their own over it.
    EXPECT_EQ(storedWaypoints(peer.cloud()), (std::vector<std::string>{"Harbour", "Old mill"}));
    EXPECT_TRUE(peer.violations().empty()) << peer.violations().front();
}

TEST_F(CloudOverTlsTest, APeerOfAnUnknownCaIsRefusedWithTheConnectionsTextAndGetsNothing) {
    std::unique_ptr<CloudDevice> client = device(0xC3, /*trusted=*/false);
    client->addWaypoint(u"Harbour", {100, 200});
    client->startSync();
    std::string text;
    ASSERT_TRUE(pumpUntil(application, [&] { return client->sync().status().connectionState() == 2; }));
    EXPECT_EQ(client->status(text), CloudSyncControl::kStatusError);
    EXPECT_EQ(text.rfind("Connection failed", 0), 0u) << text;
    EXPECT_TRUE(pumpUntil(application, [&] { return peer.listener()->failedHandshakes() >= 1; }));
    EXPECT_EQ(peer.listener()->handshakes(), 0);
    // Whatever the login dialog was given never left: not a frame arrived.
    EXPECT_TRUE(peer.received().empty());
    EXPECT_EQ(peer.cloud().commit(testing::CloudKind::kWaypoints), 0u);
}

TEST_F(CloudOverTlsTest, NoTokenOrPasswordIsKeptOrSentOutsideTheCredentialsStore) {
    struct Case {
        const char* name;
        bool remember;
    };
    const Case cases[] = {{"remember password", true}, {"do not remember", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::unique_ptr<CloudDevice> client = device(0xD4, true, c.remember);
            client->addWaypoint(u"Harbour", {100, 200});
            client->startSync();
            ASSERT_TRUE(synchronised(*client));
            EXPECT_EQ(client->settings().FriendsRT.get(), c.remember);
            // The profile store as well as the settings file.
            ASSERT_TRUE(client->settings().registry().saveProfile(os::String(u"Default")));
            ASSERT_TRUE(client->settings().registry().saveProfile(client->settings().CurrentProfile.get()));

            const std::string credentials = client->root().readFile("Settings/credentials.ini");
            EXPECT_EQ(credentials.find(kToken) != std::string::npos, c.remember)
                << "the token is remembered only in the credentials store, and only when asked";
            EXPECT_EQ(credentials.find(kPassword), std::string::npos);
            const auto files = client->filesOutsideTheCredentialsStore();
            EXPECT_TRUE(std::any_of(files.begin(), files.end(), [](const auto& f) {
                return f.first.find("settings.") != std::string::npos;
            }));
            for (const auto& [path, contents] : files) {
                EXPECT_EQ(contents.find(kToken), std::string::npos) << path;
                EXPECT_EQ(contents.find(kPassword), std::string::npos) << path;
            }
        }
        {
            std::lock_guard<std::mutex> guard(debugLock);
            EXPECT_EQ(debugLines().find(kToken), std::string::npos);
            EXPECT_EQ(debugLines().find(kPassword), std::string::npos);
        }
        // The login itself carried the password, inside the channel; no
        // cloud payload carries either secret.
        EXPECT_FALSE(peer.received(8, 0).empty());
        const auto payloads = peer.received(CloudSync::kServiceId, CloudSync::kPostClientState);
        ASSERT_FALSE(payloads.empty());
        for (const testing::ReceivedFrame& frame : payloads) {
            EXPECT_EQ(frame.body.find(kToken), std::string::npos);
            EXPECT_EQ(frame.body.find(kPassword), std::string::npos);
            EXPECT_EQ(frame.body.find("FriendsToken"), std::string::npos);
            EXPECT_EQ(frame.body.find("TCPSessionID"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace services
