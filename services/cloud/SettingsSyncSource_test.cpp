// The settings kind over a real settings store with profiles: what travels,
// in which order, and what the server's settings change.
#include "services/cloud/SettingsSyncSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/collections/List.h"
#include "base/collections/Vector.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/settingsfile/SettingsStorage.h"
#include "base/system/Exception.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "proto/cloud/Cloud.pb.h"
#include "services/cloud/CloudSyncControl.h"
#include "settings/Settings.h"
#include "settings/SilentInvocation.h"
#include "settings/SyncAllowList.h"

namespace services {
namespace {

using os::testing::toUtf8;

// A CloudSyncControl that syncs nothing: it keeps the kinds passed to requestSync, in order, and
// leaves the other calls without effect. The tests read requests to learn whether, and how often,
// the source asked for an upload.
class RecordingEngine final : public CloudSyncControl {
public:
    bool requestSync(std::int32_t kind) override {
        requests.push_back(kind);
        return true;
    }
    void syncNow() override {}
    std::int32_t statusText(os::String&) override { return 0; }
    bool refreshEnabled() override { return false; }
    std::int32_t turnOn() override { return 0; }
    bool turnOff() override { return false; }

    std::vector<std::int32_t> requests;
};

// Notes one key for each setting told, in the order of telling, so a setting told twice shows up
// twice and a comparison with heard checks the number of calls too. The tests keep it as a local,
// which the registry outlives, so it has to be taken out of the registry before the test ends.
class CountingListener final : public os::SettingListener {
public:
    void settingsChanged(const os::List<os::Setting*>& settings) override {
        for (os::Setting* s : settings) heard.push_back(toUtf8(s->key()));
    }
    std::vector<std::string> heard;
};

// One item of the settings message in plain strings. An absent profile and an empty one both read
// as "", so hasProfile keeps them apart; the _ActualProfile item is sent without a profile.
struct Entry {
    std::string profile;
    std::string key;
    std::string value;
    bool hasProfile;
};

// Keeps the order of the message, because the tests look items up by position.
std::vector<Entry> entriesOf(const proto::cloud::Settings& settings) {
    std::vector<Entry> out;
    for (const proto::cloud::Setting& s : settings.items())
        out.push_back({toUtf8(s.profile()), toUtf8(s.key()), toUtf8(s.value()), s.has_profile()});
    return out;
}

class SettingsSyncSourceTest : public ::testing::Test {
protected:
    // The number used for a request that is out. It must not be negative, as -1 stands for no
    // request.
    static constexpr std::int32_t kTransaction = 4;

    // Every test starts with one stored profile, "By car", in use. The last step delivers the
    // notifications of these changes, so that none of them reaches a source or listener made
    // later.
    void SetUp() override {
        root_.makeFolder("Settings");
        settings_ = std::make_unique<settings::Settings>(registry_);
        settings_->openStore();
        settings_->CurrentProfile.set(os::String(u"By car"));
        registry_.saveProfile(os::String(u"By car"));
        // A text that is easy to search for: the payload test looks for it in each value that
        // would be uploaded.
        settings_->FriendsToken.set(os::String(u"token-0123456789"));
        application_.deliver();
    }
    // The source was given references to the settings, and the settings were built on the
    // registry, so they go in that order while the registry still exists.
    void TearDown() override {
        source_.reset();
        settings_.reset();
    }

    // A stored profile that differs from the current one in the values
    // given; the current one is in use again afterwards.
    void makeProfile(const char16_t* name, const std::map<std::u16string, std::u16string>& values) {
        // The name is taken before CurrentProfile changes below, as it is needed to load the first
        // profile back.
        const os::String current = settings_->CurrentProfile.get();
        // The steps below overwrite the values in use, so those are stored first; otherwise the
        // load at the end would bring back an older state of the current profile.
        registry_.saveProfile(current);
        settings_->CurrentProfile.set(os::String(name));
        // The keys must be those of registered settings, since the result of findSetting is used
        // without a check. The values are given as texts and parsed by the setting, such as "7"
        // for HideButtonsTime.
        for (const auto& [key, value] : values)
            registry_.findSetting(os::String(key.c_str()))->fromText(os::String(value.c_str()));
        ASSERT_TRUE(registry_.saveProfile(os::String(name)));
        ASSERT_TRUE(registry_.loadProfile(current));
        application_.deliver();
    }
    // May be called again in one test, in which case the new source is built before the old one is
    // destroyed. Notifications are delivered before the requests are cleared, so whatever the
    // source asks for while it starts does not count in the test.
    void makeSource() {
        source_ = std::make_unique<SettingsSyncSource>(*settings_, engine_);
        application_.deliver();
        engine_.requests.clear();
    }
    // Asks the source directly, with no engine or transaction involved, and returns the items in
    // upload order.
    std::vector<Entry> payload() {
        proto::cloud::SyncData data;
        source_->fillSyncData(data);
        EXPECT_TRUE(data.has_settings());
        return entriesOf(data.settings());
    }
    // The payload as the server would send it back, with changes.
    proto::cloud::SyncData received(const std::vector<Entry>& entries) {
        // The strings are widened byte by byte, which is right for ASCII only, so the names and
        // values in these tests must stay within it.
        proto::cloud::SyncData data;
        for (const Entry& e : entries) {
            proto::cloud::Setting* s = data.mutable_settings()->add_items();
            s->set_key(os::String(std::u16string(e.key.begin(), e.key.end()).c_str()));
            s->set_value(os::String(std::u16string(e.value.begin(), e.value.end()).c_str()));
            // The field is left unset rather than set to an empty text, so that an entry without a
            // profile arrives the way the source itself sends it.
            if (e.hasProfile)
                s->set_profile(os::String(std::u16string(e.profile.begin(), e.profile.end()).c_str()));
        }
        return data;
    }
    // Plays the engine's part around an answer: the transaction is marked as out before the data
    // is handed over and cleared afterwards. Without the first step the source would refuse the
    // settings, as the last test shows.
    bool apply(const std::vector<Entry>& entries) {
        source_->setInFlightTransaction(kTransaction);
        const bool applied = source_->applyServerData(received(entries), kTransaction);
        source_->setInFlightTransaction(-1);
        return applied;
    }
    // Asks the storage rather than the source, so a profile that was wrongly kept, deleted or
    // created shows in the list.
    std::vector<std::string> profiles() {
        os::Vector<os::String> names;
        registry_.storage()->listProfiles(names);
        std::vector<std::string> out;
        for (const os::String& n : names) out.push_back(toUtf8(n));
        return out;
    }
    // A setting's text in a stored profile, read by loading it; the current
    // profile is loaded back.
    std::string valueIn(const char16_t* profile, const char16_t* key) {
        // Loading a profile replaces the values in use, so the current ones are stored first and
        // loaded back at the end. A change made to them just before the call is therefore kept.
        const os::String current = settings_->CurrentProfile.get();
        registry_.saveProfile(current);
        EXPECT_TRUE(registry_.loadProfile(os::String(profile)));
        os::String text;
        registry_.findSetting(os::String(key))->toText(text);
        EXPECT_TRUE(registry_.loadProfile(current));
        return toUtf8(text);
    }
    // Reads the value in use and leaves the stored profiles alone, unlike valueIn.
    std::string value(const char16_t* key) {
        os::String text;
        registry_.findSetting(os::String(key))->toText(text);
        return toUtf8(text);
    }
    // Works on a copy, so the caller's list stays as it was. An entry is changed only when both
    // profile and key match; with no match the list comes back unchanged and nothing is added.
    static std::vector<Entry> withValue(std::vector<Entry> entries, const std::string& profile,
                                        const std::string& key, const std::string& v) {
        for (Entry& e : entries) {
            if (e.profile == profile && e.key == key) e.value = v;
        }
        return entries;
    }

    // Each member comes after those it depends on: settings_ uses registry_, and source_ uses
    // settings_ and engine_. Destruction runs the other way round.
    os::testing::FakeApplication application_;
    os::testing::TempDeviceRoot root_;
    os::SettingsRegistry registry_;
    std::unique_ptr<settings::Settings> settings_;
    RecordingEngine engine_;
    std::unique_ptr<SettingsSyncSource> source_;
};

// The fixed list has 153 keys and 122 of them end up registered here, so 31 names in the list have
// no part in the upload. A change to the list or to the allowed settings has to change these
// numbers, and the item counts in the other tests with them.
TEST_F(SettingsSyncSourceTest, OnlyTheAllowedKeysTravelInTheFixedOrder) {
    makeSource();
    EXPECT_EQ(SettingsSyncSource::orderedKeys().size(), 153u);
    const std::vector<os::Setting*>& registered = source_->registered();
    EXPECT_EQ(registered.size(), 122u);
    std::vector<std::string> keys;
    for (os::Setting* s : registered) {
        EXPECT_TRUE(settings::maySync(*s)) << toUtf8(s->key());
        keys.push_back(toUtf8(s->key()));
    }
    // The fixed order is kept.
    std::vector<std::string> ordered;
    // The expected order is the fixed list cut down to the registered keys. A registered key
    // missing from the fixed list would leave ordered shorter than keys, so the comparison catches
    // that as well as a wrong order.
    for (std::u16string_view k : SettingsSyncSource::orderedKeys()) {
        const std::string key = toUtf8(k);
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) ordered.push_back(key);
    }
    EXPECT_EQ(keys, ordered);
    EXPECT_EQ(keys.front(), "ShowScrollBar");
    EXPECT_EQ(keys.back(), "ShowWeatherOnMap");
    // The loop above asks maySync itself and would not notice if that became too generous. These
    // keys are therefore named one by one.
    for (const char* local : {"InetPermission", "InetTrafficInbound", "InetTrafficOutbound", "FriendsToken",
                              "TCPSessionID", "CurrentProfile", "CloudServiceEnabled", "KeepPowerOn"}) {
        EXPECT_EQ(std::find(keys.begin(), keys.end(), local), keys.end()) << local;
    }
}

TEST_F(SettingsSyncSourceTest, ThePayloadHoldsEveryProfileCurrentFirstAndTheActualProfileLast) {
    struct Case {
        const char* name;
        bool secondProfile;
        std::size_t entries;
    };
    // Each profile contributes all 122 settings and the name of the current one adds a single
    // item: 123 items for one profile, 245 for two.
    const Case cases[] = {{"one profile", false, 122 + 1}, {"two profiles", true, 2 * 122 + 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases run on the same fixture, so the second adds Walking to the "By car" that is
        // already there and builds a new source over both.
        if (c.secondProfile) makeProfile(u"Walking", {{u"HideButtonsTime", u"7"}});
        makeSource();
        const std::vector<Entry> sent = payload();
        ASSERT_EQ(sent.size(), c.entries);
        for (std::size_t i = 0; i < 122; ++i) {
            EXPECT_EQ(sent[i].profile, "By car");
            EXPECT_EQ(sent[i].key, toUtf8(source_->registered()[i]->key()));
            EXPECT_TRUE(sent[i].hasProfile);
        }
        // HideButtonsTime is third in the fixed order, hence index 2 in the first profile and 122
        // + 2 = 124 in the second. Other tests rely on the same positions.
        EXPECT_EQ(sent[2].key, "HideButtonsTime");
        EXPECT_EQ(sent[2].value, "0");
        if (c.secondProfile) {
            EXPECT_EQ(sent[122].profile, "Walking");
            EXPECT_EQ(sent[122 + 2].key, "HideButtonsTime");
            EXPECT_EQ(sent[122 + 2].value, "7");
            // The export left the current profile's values in use.
            EXPECT_EQ(value(u"HideButtonsTime"), "0");
            EXPECT_EQ(toUtf8(settings_->CurrentProfile.get()), "By car");
        }
        const Entry& last = sent.back();
        EXPECT_EQ(last.key, "_ActualProfile");
        EXPECT_EQ(last.value, "By car");
        EXPECT_FALSE(last.hasProfile);
        // The token is searched for in the values and not by its key, so it would be found under
        // whatever key it travelled.
        for (const Entry& e : sent) {
            EXPECT_EQ(e.value.find("token-0123456789"), std::string::npos);
            EXPECT_NE(e.key, "InetPermission");
        }
    }
}

TEST_F(SettingsSyncSourceTest, LocalChangesAndProfileSwitchesAskForASettingsSync) {
    makeProfile(u"Walking", {{u"HideButtonsTime", u"7"}});
    makeSource();

    // A device-local setting is no business of the cloud.
    settings_->InetPermission.set(1);
    application_.deliver();
    EXPECT_TRUE(engine_.requests.empty());

    // Exactly one request is expected, and the payload must already hold the new value without the
    // source being built again.
    settings_->HideButtonsTime.set(5);
    application_.deliver();
    EXPECT_EQ(engine_.requests, std::vector<std::int32_t>{CloudSyncControl::kSettings});
    EXPECT_EQ(payload()[2].value, "5");

    // The switch: the values of the other profile, and its name.
    engine_.requests.clear();
    // Stores the 5 set above before Walking's values replace it.
    registry_.saveProfile(os::String(u"By car"));
    ASSERT_TRUE(registry_.loadProfile(os::String(u"Walking")));
    // The load brings a changed value, 7 for 5, and this line the new name. Both are delivered
    // together and must lead to one request, not one each.
    settings_->CurrentProfile.set(os::String(u"Walking"));
    application_.deliver();
    EXPECT_EQ(engine_.requests, std::vector<std::int32_t>{CloudSyncControl::kSettings});
    EXPECT_EQ(payload().back().value, "Walking");

    // A profile made elsewhere: the cache is built again with it.
    engine_.requests.clear();
    // No setting changes here, only the set of stored profiles, and that alone has to cause a
    // request. The payload grows to 3 * 122 + 1 = 367 items.
    registry_.saveProfile(os::String(u"Cycling"));
    application_.deliver();
    EXPECT_EQ(engine_.requests, std::vector<std::int32_t>{CloudSyncControl::kSettings});
    EXPECT_EQ(payload().size(), 3u * 122 + 1);
}

TEST_F(SettingsSyncSourceTest, ValuesEqualToTheCacheAreNotApplied) {
    makeProfile(u"Walking", {{u"HideButtonsTime", u"7"}});
    makeSource();
    const std::vector<Entry> same = payload();
    // Walking changes behind the cache's back (the cache follows only the
    // profile in use): a value the server sends equal to the cached one
    // must leave it alone.
    class ChangeWalking final : public settings::SettingsWork {
    public:
        explicit ChangeWalking(os::SettingsRegistry& registry) : registry_(registry) {}
        std::int32_t invoke() override {
            // The same order as in makeProfile: store the current values, load the other profile,
            // change and store it, then load the first one back.
            registry_.saveProfile(os::String(u"By car"));
            registry_.loadProfile(os::String(u"Walking"));
            registry_.findSetting(os::String(u"HideButtonsTime"))->fromText(os::String(u"5"));
            registry_.saveProfile(os::String(u"Walking"));
            registry_.loadProfile(os::String(u"By car"));
            return 0;
        }

    private:
        os::SettingsRegistry& registry_;
    } change(registry_);
    // Run silently, so the source is not told: its cache still holds 7 for Walking while the
    // stored profile now holds 5. The rest of the test depends on this difference.
    settings::invokeSilently(registry_, change);
    application_.deliver();

    CountingListener listener;
    registry_.addListener(&listener, settings_->HideButtonsTime);
    // The server's 7 equals the cached 7, so the stored 5 must survive. A comparison with the
    // stored profile instead of the cache would write 7 over it.
    EXPECT_TRUE(apply(same));
    application_.deliver();
    EXPECT_EQ(valueIn(u"Walking", u"HideButtonsTime"), "5");
    EXPECT_EQ(value(u"HideButtonsTime"), "0");
    EXPECT_EQ(profiles(), (std::vector<std::string>{"By car", "Walking"}));
    EXPECT_TRUE(listener.heard.empty());
    EXPECT_TRUE(engine_.requests.empty());

    // A value that differs from the cache does apply there, and the cache
    // takes it: the next upload must not carry the old value back.
    EXPECT_TRUE(apply(withValue(same, "Walking", "HideButtonsTime", "6")));
    // The 6 differs from the cached 7, so this time the stored 5 is replaced.
    EXPECT_EQ(valueIn(u"Walking", u"HideButtonsTime"), "6");
    const std::vector<Entry> next = payload();
    EXPECT_EQ(next[122 + 2].profile, "Walking");
    EXPECT_EQ(next[122 + 2].value, "6");
    registry_.removeListenerFromAll(&listener);
}

TEST_F(SettingsSyncSourceTest, TheServersSettingsChangeTheProfilesAsTheApplierSays) {
    makeProfile(u"Walking", {{u"HideButtonsTime", u"7"}});
    makeProfile(u"Trucking", {{u"HideButtonsTime", u"9"}});
    // Set to something other than the "1" the server sends for Cycling below, so that the check at
    // the end can tell the device's value from the server's.
    settings_->InetPermission.set(2);
    makeSource();
    CountingListener listener;
    registry_.addListener(&listener, settings_->HideButtonsTime);
    registry_.addListener(&listener, settings_->SmoothZoom);

    std::vector<Entry> sent = payload();
    std::vector<Entry> server;
    // The rest of the payload is sent back as it was, so only the differences made below can have
    // an effect.
    for (const Entry& e : sent) {
        // The server no longer has Trucking.
        if (e.profile == "Trucking") continue;
        server.push_back(e);
    }
    server = withValue(server, "By car", "HideButtonsTime", "4");
    // Not a value of a boolean: skipped, the others still apply.
    server = withValue(server, "By car", "SmoothZoom", "maybe");
    server = withValue(server, "Walking", "HideButtonsTime", "8");
    // A profile only the server has, with a key that must not apply and one
    // no setting has.
    server.insert(server.begin(), {"Cycling", "HideButtonsTime", "2", true});
    server.insert(server.begin(), {"Cycling", "InetPermission", "1", true});
    // After the three insertions the list begins with NoSuchKey, then InetPermission, then
    // HideButtonsTime. The two entries to be skipped come before the good one, so skipping must
    // not end the work on that profile.
    server.insert(server.begin(), {"Cycling", "NoSuchKey", "1", true});
    // Names that must never become files.
    server.push_back({"../evil", "HideButtonsTime", "1", true});
    // One name climbs out of the folder with a slash and the other holds a backslash, so both
    // kinds of separator are covered.
    server.push_back({"a\\b", "HideButtonsTime", "1", true});

    const std::string smoothBefore = value(u"SmoothZoom");
    ASSERT_TRUE(apply(server));
    application_.deliver();

    // Trucking is gone because the server's list lacks it, Cycling is new, and neither of the two
    // names with separators has become a profile.
    EXPECT_EQ(profiles(), (std::vector<std::string>{"By car", "Cycling", "Walking"}));
    EXPECT_EQ(toUtf8(settings_->CurrentProfile.get()), "By car");
    EXPECT_EQ(value(u"HideButtonsTime"), "4");
    EXPECT_EQ(value(u"SmoothZoom"), smoothBefore);
    // Only the current profile's change was told; the rest ran quietly.
    EXPECT_EQ(listener.heard, std::vector<std::string>{"HideButtonsTime"});
    // The cache was built again with what was applied: nothing new to send.
    EXPECT_TRUE(engine_.requests.empty());

    EXPECT_EQ(valueIn(u"Walking", u"HideButtonsTime"), "8");
    EXPECT_EQ(valueIn(u"Cycling", u"HideButtonsTime"), "2");
    // The new profile starts from the device's own permission.
    EXPECT_EQ(valueIn(u"Cycling", u"InetPermission"), "2");

    // The next upload carries what was applied, for every profile.
    const std::vector<Entry> next = payload();
    EXPECT_EQ(next.size(), 3u * 122 + 1);
    // Returns a marker when there is no such item, since an empty text could also be a value.
    auto find = [&next](const std::string& profile, const std::string& key) {
        for (const Entry& e : next) {
            if (e.profile == profile && e.key == key) return e.value;
        }
        return std::string("<none>");
    };
    EXPECT_EQ(find("By car", "HideButtonsTime"), "4");
    EXPECT_EQ(find("Walking", "HideButtonsTime"), "8");
    EXPECT_EQ(find("Cycling", "HideButtonsTime"), "2");
    // Cycling has a stored InetPermission, but the key may not sync, so it is missing from the
    // upload.
    EXPECT_EQ(find("Cycling", "InetPermission"), "<none>");
    EXPECT_EQ(find("Trucking", "HideButtonsTime"), "<none>");
    registry_.removeListenerFromAll(&listener);
}

TEST_F(SettingsSyncSourceTest, TheCurrentProfileIsNeverDeletedAndTheServersActualProfileBecomesCurrent) {
    makeProfile(u"Walking", {{u"HideButtonsTime", u"7"}});
    makeSource();
    std::vector<Entry> server;
    // Only Walking's items are kept. That drops the items of "By car", which for a profile not in
    // use would mean deletion, and also the payload's own _ActualProfile, whose profile is empty;
    // a new one naming Walking follows.
    for (const Entry& e : payload()) {
        if (e.profile == "Walking") server.push_back(e);
    }
    server.push_back({"", "_ActualProfile", "Walking", false});
    ASSERT_TRUE(apply(server));
    application_.deliver();
    EXPECT_EQ(profiles(), (std::vector<std::string>{"By car", "Walking"}));
    EXPECT_EQ(toUtf8(settings_->CurrentProfile.get()), "Walking");
    // The values were switched along with the name: 7 is Walking's, while "By car" has 0.
    EXPECT_EQ(value(u"HideButtonsTime"), "7");
}

TEST_F(SettingsSyncSourceTest, AnAnswerToARequestNoLongerOutChangesNothing) {
    makeSource();
    std::vector<Entry> server = withValue(payload(), "By car", "HideButtonsTime", "6");
    server.insert(server.begin(), {"Cycling", "HideButtonsTime", "2", true});
    // The answer carries number 4 while no request is out, so it must be refused as a whole, both
    // the changed value and the new profile.
    source_->setInFlightTransaction(-1);
    EXPECT_FALSE(source_->applyServerData(received(server), kTransaction));
    application_.deliver();
    EXPECT_EQ(value(u"HideButtonsTime"), "0");
    EXPECT_EQ(profiles(), std::vector<std::string>{"By car"});
    // Data without the settings field is a success that changes nothing.
    EXPECT_TRUE(source_->applyServerData(proto::cloud::SyncData(), kTransaction));
}

}  // namespace
}  // namespace services
