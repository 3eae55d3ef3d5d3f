/*
 * Drives the settings registry through its public calls, against real files in a temporary device
 * root and a fake application that holds posted messages until deliver() is called. A typical case
 * registers settings, opens the registry on \cfg with version 8, changes values and compares file
 * bytes, save counts and listener calls. Order matters: the store and the notifiers are there to
 * use only after open(), and announcements are checked only after deliver(). The cases cover
 * batched saves, sorted lookup with late and duplicate keys, use from several threads, profiles,
 * reset and the end of the process-wide instance.
 */
#include "base/settingsfile/SettingsRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/settingsfile/Setting.h"
#include "base/settingsfile/SettingChangeNotifier.h"
#include "base/settingsfile/SettingsStorage.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/TempDeviceRoot.h"

namespace os {
namespace {

const Path kFolder(u"\\cfg");

// A setting whose reset sets its default like any other change.
struct Recorder : SettingListener {
    // One inner vector per call, so a test can tell one announcement of two settings from two
    // announcements of one each.
    std::vector<std::vector<Setting*>> calls;
    void settingsChanged(const List<Setting*>& settings) override {
        calls.emplace_back(settings.begin(), settings.end());
    }
};

struct ProfileCounter : ProfileListListener {
    int calls = 0;
    void profileListChanged() override { ++calls; }
};

class Registry : public ::testing::Test {
protected:
    Registry() { root.makeFolder("cfg"); }

    std::string file(const std::string& name) const { return root.readFile("cfg/" + name); }
    void put(const std::string& name, const std::string& bytes) const {
        root.writeFile("cfg/" + name, bytes);
    }

    testing::TempDeviceRoot root;
    testing::FakeApplication app;
};

// Replays a script of begin and end calls with the count each must return. Only an endUpdate that
// lands on zero saves: in the unbalanced case the count runs -1, -2, -1, 0, and the beginUpdate
// that reaches zero writes nothing, while the later step from 1 to 0 saves once.
TEST_F(Registry, TheStoreIsSavedOnlyWhenTheUpdateCountComesBackToZero) {
    struct Step {
        char op;  // 'b' beginUpdate, 'e' endUpdate
        std::int32_t count;
        std::uint32_t saves;  // saves since the case began
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"nested batches", {{'b', 1, 0}, {'b', 2, 0}, {'e', 1, 0}, {'e', 0, 1}}},
        {"unbalanced end", {{'e', -1, 0}, {'e', -2, 0}, {'b', -1, 0}, {'b', 0, 0}, {'b', 1, 0}, {'e', 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsRegistry registry;
        EnumSetting a(registry, u"A");
        registry.open(kFolder, 8);
        SettingsStorage& storage = *registry.storage();
        const std::uint32_t before = storage.saveCount();
        std::int32_t value = 0;
        for (const Step& step : c.steps) {
            EXPECT_EQ(step.op == 'b' ? registry.beginUpdate() : registry.endUpdate(), step.count);
            EXPECT_EQ(registry.updateCount(), step.count);
            // Inside a batch a change waits for its end.
            if (step.count > 0) a.set(++value);
            EXPECT_EQ(storage.saveCount() - before, step.saves) << step.op << step.count;
        }
        // The file holds the last value set. The nested script sets at counts 1, 2 and 1 again,
        // giving A = 3; the unbalanced one sets only at count 1, giving A = 1.
        EXPECT_EQ(file("settings.008.ini"), "A = " + std::to_string(value) + "\r\n");
    }
}

// Registration appends to the list and the next findSetting sorts it, so an index used with
// settingAt holds only until the next registration, removal or lookup.
TEST_F(Registry, LookupsFindLateRegistrationsAndRemovalTakesTheRightSettingOfAKey) {
    SettingsRegistry registry;
    EnumSetting b(registry, u"B");
    EnumSetting a(registry, u"A");
    registry.open(kFolder, 8);
    EXPECT_EQ(registry.findSetting(String(u"A")), &a);
    EXPECT_EQ(registry.settingAt(0), &a);  // the lookup sorted the list

    EnumSetting c(registry, u"AB");
    EXPECT_EQ(registry.settingAt(2), &c);  // appended until the next lookup
    // The absent keys probe the ends and a gap: 0 sorts before A, AA falls between A and AB, and Z
    // comes after B. These lookups also sort the late AB into place, from index 2 to 1.
    for (const char16_t* missing : {u"", u"0", u"AA", u"Z"})
        EXPECT_EQ(registry.findSetting(String(missing)), nullptr);
    EXPECT_EQ(registry.findSetting(String(u"AB")), &c);
    EXPECT_EQ(registry.settingAt(1), &c);

    // Two settings under one key: each leaves as itself.
    auto first = std::make_unique<EnumSetting>(registry, u"D");
    auto second = std::make_unique<EnumSetting>(registry, u"D");
    EXPECT_EQ(registry.settingCount(), 5u);
    // A removal that went by key alone could take out the other setting and leave a dangling
    // pointer in the list. Both orders are tried: first the later one leaves, then the earlier.
    second.reset();
    EXPECT_EQ(registry.settingCount(), 4u);
    EXPECT_EQ(registry.findSetting(String(u"D")), first.get());
    second = std::make_unique<EnumSetting>(registry, u"D");
    first.reset();
    EXPECT_EQ(registry.findSetting(String(u"D")), second.get());
    EXPECT_EQ(registry.settingAt(registry.settingCount()), nullptr);
}

TEST_F(Registry, ManyKeysSortByTheirUnitsAndEachLookupFindsItsOwn) {
    // Keys that share their first eight units or more, keys that are
    // prefixes of others, units above 0x7FFF, and keys past the first sizes
    // of the index.
    std::vector<std::u16string> keys = {u"SpeedCamWarnSound",
                                        u"SpeedCamWarnSoundX",
                                        u"SpeedCamWarn",
                                        u"SpeedCam",
                                        u"Speed",
                                        u"S",
                                        u"SpeedCamWarnSoune",
                                        u"Sp\u00E9ed",
                                        u"Sp\uFFFDed",
                                        u"Sp\u8000",
                                        u"SpeedCamWarnSounc",
                                        u"a",
                                        u"Z",
                                        u"ZZZZZZZZZ",
                                        u"ZZZZZZZZ"};
    for (int i = 0; i < 60; ++i)
        keys.push_back(u"Key" + std::u16string(1, char16_t(u'A' + i % 26)) + u"_" +
                       std::u16string(1, char16_t(u'0' + i / 26)));
    SettingsRegistry registry;
    std::vector<std::unique_ptr<EnumSetting>> settings;
    for (const std::u16string& key : keys)
        settings.push_back(std::make_unique<EnumSetting>(registry, key.c_str()));
    // A second setting under a key already taken: lookups find the first.
    EnumSetting again(registry, u"SpeedCam");

    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(registry.findSetting(String(keys[i].c_str())), settings[i].get()) << i;
    }
    // std::u16string compares units as unsigned values and puts a prefix before the longer key, so
    // it serves as the reference order. A signed comparison would wrongly place the keys with
    // 0x8000 and 0xFFFD before Speed.
    std::vector<std::u16string> sorted = keys;
    sorted.push_back(u"SpeedCam");
    std::stable_sort(sorted.begin(), sorted.end());
    ASSERT_EQ(registry.settingCount(), sorted.size());
    for (std::uint32_t i = 0; i < sorted.size(); ++i) {
        EXPECT_EQ(std::u16string(registry.settingAt(i)->key().c_str()), sorted[i]) << i;
    }
    // Near misses: keys one unit too short, one unit too long, or outside the generated series,
    // whose digits stop at 2. A lookup that compared only the first eight units would report hits
    // here.
    for (const char16_t* missing :
         {u"", u"Spee", u"SpeedCamWarnSoun", u"SpeedCamWarnSoundXY", u"ZZZZZZZ", u"KeyA_9"}) {
        EXPECT_EQ(registry.findSetting(String(missing)), nullptr) << std::u16string(missing).size();
    }
    // A key looked up in place, in the middle of a longer text.
    const char16_t line[] = u"xSpeedCamWarn = 1";
    {
        MutexLock lock(registry.lock());
        // The length ends the key, as the text has no terminator there: from line + 1, 12 units
        // spell SpeedCamWarn and 8 spell SpeedCam, while 9 units from line spell xSpeedCam, which
        // is not registered.
        EXPECT_EQ(registry.findSettingLocked(line + 1, 12), settings[2].get());
        EXPECT_EQ(registry.findSettingLocked(line + 1, 8), settings[3].get());
        EXPECT_EQ(registry.findSettingLocked(line, 9), nullptr);
    }
    // The first one gone, the other one under its key is found.
    settings[3].reset();
    EXPECT_EQ(registry.findSetting(String(u"SpeedCam")), &again);
}

TEST_F(Registry, SettingsComeAndGoWhileOtherThreadsLookKeysUp) {
    SettingsRegistry registry;
    std::vector<std::unique_ptr<EnumSetting>> fixed;
    const char16_t* keys[] = {u"F1", u"F2", u"F3", u"F4"};
    for (const char16_t* key : keys) fixed.push_back(std::make_unique<EnumSetting>(registry, key));

    std::atomic<bool> stop{false};
    std::atomic<int> misses{0};
    std::atomic<int> badWalks{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs. The
        // objects captured by reference outlive the threads, which are all joined before the test
        // ends.
        threads.emplace_back([&, t] {
            const char16_t* temporaries[] = {u"A", u"G", u"Z", u"F2x"};
            for (int i = 0; i < 5000; ++i) {
                EnumSetting temporary(registry, temporaries[(i + t) % 4]);
                // Both registering threads may hold a setting under the same key at once, and the
                // lookup may return either, so the check asks only that something is found.
                if (registry.findSetting(temporary.key()) == nullptr) misses.fetch_add(1);
            }
        });
        threads.emplace_back([&] {
            while (!stop.load()) {
                for (const char16_t* key : keys) {
                    if (registry.findSetting(String(key)) == nullptr) misses.fetch_add(1);
                }
                // A walk that holds the list's lock sees a list that does not change.
                MutexLock lock(registry.lock());
                const std::uint32_t n = registry.settingCount();
                for (std::uint32_t i = 0; i < n; ++i) {
                    if (registry.settingAt(i) == nullptr) badWalks.fetch_add(1);
                }
            }
        });
    }
    // The loop added the threads in pairs: 0 and 2 register, 1 and 3 look up. The first two end by
    // themselves after 5000 rounds; the others run until stop is set, so joining them before that
    // would wait for ever.
    threads[0].join();
    threads[2].join();
    stop.store(true);
    threads[1].join();
    threads[3].join();
    EXPECT_EQ(misses.load(), 0);
    EXPECT_EQ(badWalks.load(), 0);
    EXPECT_EQ(registry.settingCount(), 4u);
}

TEST_F(Registry, ProfileListChangesAreAnnouncedOncePerBurst) {
    SettingsRegistry registry;
    EnumSetting a(registry, u"A");
    registry.open(kFolder, 8);
    ProfileCounter listener;
    registry.addProfileListListener(&listener);
    registry.addProfileListListener(&listener);  // once is enough
    const std::int32_t id = registry.profileListNotifier()->messageId();
    // Counts only this notifier's message among all posted ids. The total runs over the whole
    // test, as deliver() does not lower it.
    auto posts = [&] {
        std::size_t n = 0;
        for (std::int32_t posted : app.postedIds()) n += posted == id ? 1 : 0;
        return n;
    };

    a.set(1);
    EXPECT_TRUE(registry.saveProfile(String(u"car")));
    EXPECT_TRUE(registry.saveProfile(String(u"home")));
    // The second save finds the first message still undelivered and posts no other.
    EXPECT_EQ(posts(), 1u);
    app.deliver();
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(file("car.008.opt"), "A = 1\r\n");

    // An existing name is replaced without a word.
    a.set(2);
    EXPECT_TRUE(registry.saveProfile(String(u"car")));
    EXPECT_EQ(file("car.008.opt"), "A = 2\r\n");
    EXPECT_EQ(posts(), 1u);

    EXPECT_TRUE(registry.renameProfile(String(u"car"), String(u"van")));
    EXPECT_TRUE(registry.deleteProfile(String(u"home")));
    EXPECT_EQ(posts(), 2u);
    app.deliver();
    EXPECT_EQ(listener.calls, 2);
    EXPECT_FALSE(root.existsOnHost("cfg/car.008.opt"));
    EXPECT_FALSE(root.existsOnHost("cfg/home.008.opt"));
    EXPECT_EQ(file("van.008.opt"), "A = 2\r\n");

    // Failures announce nothing.
    EXPECT_FALSE(registry.saveProfile(String(u"a/b")));
    EXPECT_FALSE(registry.renameProfile(String(u"van"), String(u"..")));
    EXPECT_FALSE(registry.deleteProfile(String(u"")));
    EXPECT_EQ(posts(), 2u);

    // One removal is enough, because the second addition above added nothing. The profile saved
    // next must leave the count at 2.
    registry.removeProfileListListener(&listener);
    EXPECT_TRUE(registry.saveProfile(String(u"bike")));
    app.deliver();
    EXPECT_EQ(listener.calls, 2);
}

TEST_F(Registry, LoadingAProfileSetsItsValuesAndDefaultsTheRestButKeepsSecrets) {
    SettingsRegistry registry;
    EnumSetting a(registry, u"A");
    EnumSetting b(registry, u"B");
    EnumSetting token(registry, u"Token");
    token.setSecret(true);
    registry.open(kFolder, 8);
    a.set(1);
    b.set(2);
    token.set(9);
    put("trip.008.opt", "A = 5\r\n");
    Recorder listener;
    registry.addListener(&listener, a);
    registry.addListener(&listener, b);
    // Delivers and drops whatever the setup posted, so that the calls checked later come from
    // loading the profile alone.
    app.deliver();
    listener.calls.clear();

    const std::uint32_t saves = registry.storage()->saveCount();
    EXPECT_TRUE(registry.loadProfile(String(u"trip")));
    // One save for the backup, one when the batch ends: the resets wrote nothing.
    EXPECT_EQ(registry.storage()->saveCount(), saves + 2);
    const std::string main = file("settings.008.ini");
    EXPECT_NE(main.find("A = 5\r\n"), std::string::npos) << main;
    // B is back at its default 0, and a value equal to its default gets no line in the file.
    EXPECT_EQ(main.find("B ="), std::string::npos) << main;
    EXPECT_EQ(a.get(), 5);
    EXPECT_EQ(b.get(), 0);
    EXPECT_EQ(token.get(), 9);
    EXPECT_EQ(registry.updateCount(), 0);
    app.deliver();
    ASSERT_EQ(listener.calls.size(), 1u);
    std::vector<Setting*> both{&a, &b};
    // The announcement lists its settings in address order. std::less gives a total order for
    // pointers to unrelated objects, which plain < does not promise.
    std::sort(both.begin(), both.end(), std::less<Setting*>());
    EXPECT_EQ(listener.calls[0], both);
    registry.removeListenerFromAll(&listener);
}

TEST_F(Registry, AProfileThatCannotBeLoadedChangesNothing) {
    struct Case {
        const char* name;
        const char16_t* profile;
        void (*prepare)(const testing::TempDeviceRoot& root);
    };
    const Case cases[] = {
        {"not stored", u"gone", [](const testing::TempDeviceRoot&) {}},
        {"not a plain name", u"../cfg/settings", [](const testing::TempDeviceRoot&) {}},
        {"listed but unreadable", u"broken",
         [](const testing::TempDeviceRoot& root) {
             // A dangling link: the folder lists the profile, but opening it fails because the
             // target does not exist. Its number 005 makes it older than version 8, which is what
             // the version check at the end of the loop needs.
             std::filesystem::create_symlink(root.hostOf("nowhere.opt"), root.hostOf("cfg/broken.005.opt"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDeviceRoot caseRoot;
        caseRoot.makeFolder("cfg");
        // The stored values differ from the defaults (A is 1 against 0, B is 2 against 4), so a
        // stray reset would show. No setting claims Old, and its line must survive too.
        caseRoot.writeFile("cfg/settings.008.ini", "A = 1\r\nB = 2\r\nOld = kept\r\n");
        SettingsRegistry registry;
        EnumSetting a(registry, u"A");
        EnumSetting b(registry, u"B", 4);
        registry.open(kFolder, 8);
        c.prepare(caseRoot);
        const std::string before = caseRoot.readFile("cfg/settings.008.ini");

        EXPECT_FALSE(registry.loadProfile(String(c.profile)));
        EXPECT_EQ(a.get(), 1);
        EXPECT_EQ(b.get(), 2);
        EXPECT_EQ(caseRoot.readFile("cfg/settings.008.ini"), before);
        EXPECT_EQ(registry.updateCount(), 0);
        // An older profile that never loaded must not leave its version
        // behind, or the next start would migrate a current store again.
        EXPECT_EQ(registry.storage()->version(), 8u);
    }
}

TEST_F(Registry, AMissingProfileResetsNothing) {
    SettingsRegistry registry;
    EnumSetting a(registry, u"A");
    registry.open(kFolder, 8);
    a.set(1);
    Recorder listener;
    // The listener joins after A was changed, and not even that earlier change may reach it.
    registry.addListener(&listener, a);
    const std::uint32_t saves = registry.storage()->saveCount();
    EXPECT_FALSE(registry.loadProfile(String(u"gone")));
    app.deliver();
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_EQ(registry.storage()->saveCount(), saves);
    registry.removeListenerFromAll(&listener);
}

// Unlike loading a profile, resetAll also resets the secret: Token goes from 9 to 0, while A
// returns to its own default 3.
TEST_F(Registry, ResetAllDefaultsEverySettingAndDeletesTheStore) {
    SettingsRegistry registry;
    EnumSetting a(registry, u"A", 3);
    EnumSetting token(registry, u"Token");
    token.setSecret(true);
    registry.open(kFolder, 8);
    a.set(1);
    token.set(9);
    // Without this, the last check would also pass for a store that was never written.
    ASSERT_TRUE(root.existsOnHost("cfg/settings.008.ini"));
    registry.resetAll();
    EXPECT_EQ(a.get(), 3);
    EXPECT_EQ(token.get(), 0);
    EXPECT_FALSE(root.existsOnHost("cfg/settings.008.ini"));
}

// In a child process: destroying the process-wide registry would leave the
// built-in base keys of this process without one.
TEST_F(Registry, DestroyingTheProcessRegistrySavesAndFreesItsMessages) {
    auto run = [this] {
        SettingsRegistry& registry = SettingsRegistry::instance();
        auto kept = std::make_unique<EnumSetting>(registry, u"Kept");
        registry.open(kFolder, 8);
        const std::int32_t ids[] = {registry.changeNotifier()->messageId(),
                                    registry.profileListNotifier()->messageId()};
        // The batch is still open when the instance is destroyed, so the value 4 can reach the
        // file only through the save that destroyInstance() makes.
        registry.beginUpdate();
        kept->set(4);
        SettingsRegistry::destroyInstance();
        EXPECT_EQ(file("settings.008.ini"), "Kept = 4\r\n");
        for (std::int32_t id : ids) EXPECT_FALSE(app.runRegisteredMessage(id, 0));
        // The setting outlives its registry, so the registry has to clear the back pointer;
        // otherwise the setting would go on pointing at a destroyed object.
        EXPECT_EQ(kept->registry(), nullptr);
        // The next one starts afresh: no notifiers before it is opened.
        EXPECT_EQ(SettingsRegistry::instance().changeNotifier(), nullptr);
        EXPECT_EQ(SettingsRegistry::instance().updateCount(), 0);
        // The parent sees only the exit code, so failed expectations become 1. _Exit runs no
        // destructors, so neither the new instance nor the locals are torn down.
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace os
