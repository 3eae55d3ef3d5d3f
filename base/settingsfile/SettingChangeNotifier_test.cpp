/*
 * Checks how a change to a setting travels to its listeners: set records the change and posts one
 * message, and the listeners are called when the test lets the fake application deliver it. The
 * tests compare posts, calls and lists with what was set, for bursts, removals in mid-delivery,
 * changes made by a listener, worker threads and the silent step. The last three tests do without
 * the fixture and look at lifetimes of registry and application. Listeners live on the test's
 * stack, so they are unsubscribed before they go out of scope.
 */
#include "base/settingsfile/SettingChangeNotifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/settingsfile/Setting.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/Functor.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/TempDeviceRoot.h"

namespace os {
namespace {

const Path kFolder(u"\\cfg");

// Keeps every list it is told, and what it does when told.
struct Recorder : SettingListener {
    std::vector<std::vector<Setting*>> calls;
    std::function<void()> onCall;
    void settingsChanged(const List<Setting*>& settings) override {
        // The list is stored before onCall runs, so a callback that looks at calls.size() sees 1
        // during the first call, not 0.
        calls.emplace_back(settings.begin(), settings.end());
        if (onCall) onCall();
    }
};

std::vector<Setting*> sortedUnique(std::vector<Setting*> settings) {
    // std::less gives pointers to unrelated objects one total order, which a plain < does not
    // promise. Sorting also puts equal pointers side by side, as std::unique needs.
    std::sort(settings.begin(), settings.end(), std::less<Setting*>());
    settings.erase(std::unique(settings.begin(), settings.end()), settings.end());
    return settings;
}

// A registry opened on a temporary folder with a fake application whose
// messages the test delivers, and five settings.
class ChangeNotices : public ::testing::Test {
protected:
    // The settings are registered before the open, so its load reaches them; the new folder holds
    // no file, so they start on their defaults.
    ChangeNotices() {
        root.makeFolder("cfg");
        for (int i = 0; i < 5; ++i) {
            settings.push_back(std::make_unique<EnumSetting>(registry, keys[i]));
        }
        registry.open(kFolder, 8);
    }

    std::size_t postsOfNotifier() {
        std::size_t n = 0;
        // The profile list notifier posts through the same application, so posts are told apart by
        // message id.
        for (std::int32_t id : app.postedIds()) n += id == registry.changeNotifier()->messageId() ? 1 : 0;
        return n;
    }
    EnumSetting& at(int i) { return *settings[static_cast<std::size_t>(i)]; }

    const char16_t* keys[5] = {u"E", u"C", u"A", u"D", u"B"};
    testing::TempDeviceRoot root;
    // Members are built in this order and destroyed in reverse: the application exists when the
    // registry opens and still exists when the notifiers free their ids, and the settings go
    // before the registry they belong to.
    testing::FakeApplication app;
    SettingsRegistry registry;
    std::vector<std::unique_ptr<EnumSetting>> settings;
};

TEST_F(ChangeNotices, ABurstReachesEachListenerOnceSortedAndWithoutRepeats) {
    struct Case {
        const char* name;
        std::vector<int> changed;  // setting indexes, in order of change
    };
    const Case cases[] = {
        {"three settings", {0, 1, 2}},
        {"one setting five times", {3, 3, 3, 3, 3}},
        {"repeats in any order", {4, 0, 4, 2, 0, 1}},
    };
    // Keeps rising over all cases, 1 to 14 for the 3 + 5 + 6 sets, so that each set is a real
    // change; a setting given its cached value again would tell nobody.
    std::int32_t value = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder listener;
        for (int i = 0; i < 5; ++i) registry.addListener(&listener, at(i));
        // Taken after the previous case was delivered, so no message is on its way and the first
        // set of this case has to post one.
        const std::size_t postsBefore = postsOfNotifier();
        std::vector<Setting*> expected;
        for (int i : c.changed) {
            at(i).set(++value);
            expected.push_back(&at(i));
        }
        // In the second case five sets give one post: the first set posts, and the other four find
        // that message on its way.
        EXPECT_EQ(postsOfNotifier(), postsBefore + 1);
        EXPECT_TRUE(listener.calls.empty());  // nothing before the message arrives
        app.deliver();
        ASSERT_EQ(listener.calls.size(), 1u);
        // In the third case six sets touch settings 4, 0, 2 and 1, so the list has four entries.
        // Their order follows the addresses of the settings, not the order of change.
        EXPECT_EQ(listener.calls[0], sortedUnique(expected));
        registry.removeListenerFromAll(&listener);
    }
}

TEST_F(ChangeNotices, ListenersHearOnlyTheSettingsTheyListenTo) {
    Recorder first, second;
    registry.addListener(&first, at(0));
    registry.addListener(&first, at(1));
    registry.addListener(&second, at(1));
    registry.addListener(&second, at(2));
    at(0).set(1);
    at(2).set(1);
    at(3).set(1);  // nobody listens
    app.deliver();
    ASSERT_EQ(first.calls.size(), 1u);
    // The first listener also subscribed to setting 1, which did not change, so its list holds
    // setting 0 alone.
    EXPECT_EQ(first.calls[0], std::vector<Setting*>{&at(0)});
    ASSERT_EQ(second.calls.size(), 1u);
    EXPECT_EQ(second.calls[0], std::vector<Setting*>{&at(2)});

    // Repeated subscriptions are told once and undone one at a time.
    registry.addListener(&first, at(0));
    at(0).set(2);
    app.deliver();
    ASSERT_EQ(first.calls.size(), 2u);
    EXPECT_EQ(first.calls[1], std::vector<Setting*>{&at(0)});
    // One of two subscriptions to setting 0 is undone, so the change to 3 must still be told.
    registry.removeListener(&first, at(0));
    at(0).set(3);
    app.deliver();
    EXPECT_EQ(first.calls.size(), 3u);
    registry.removeListener(&first, at(0));
    registry.removeListener(&first, at(3));  // never subscribed: nothing happens
    // Both subscriptions to setting 0 are gone by now while the one to setting 1 remains, so the
    // fourth call must name setting 1 alone.
    at(0).set(4);
    at(1).set(4);
    app.deliver();
    ASSERT_EQ(first.calls.size(), 4u);
    EXPECT_EQ(first.calls[3], std::vector<Setting*>{&at(1)});
    registry.removeListenerFromAll(&first);
    registry.removeListenerFromAll(&second);
}

TEST_F(ChangeNotices, AListenerRemovedDuringADeliveryIsNotCalledInIt) {
    // Two listeners of one setting; whichever is called first removes the
    // other, which must then not be called (nor its list touched).
    const std::function<void(SettingsRegistry&, SettingListener*, Setting&)> removals[] = {
        [](SettingsRegistry& r, SettingListener* l, Setting& s) { r.removeListener(l, s); },
        [](SettingsRegistry& r, SettingListener* l, Setting&) { r.removeListenerFromAll(l); },
    };
    // Each listener holds a single subscription, so removeListener ends its last one and must have
    // the same effect here as removeListenerFromAll.
    for (const auto& remove : removals) {
        Recorder a, b;
        registry.addListener(&a, at(0));
        registry.addListener(&b, at(0));
        // The notifier keeps its listeners in an unordered map, so the test cannot know which is
        // called first. Each callback removes the other listener, and the calls add up to 1 in
        // either order.
        a.onCall = [&] { remove(registry, &b, at(0)); };
        b.onCall = [&] { remove(registry, &a, at(0)); };
        // One more than the present value is a change in both rounds; a fixed number would already
        // be cached in the second round, and nobody would be called.
        at(0).set(at(0).get() + 1);
        app.deliver();
        EXPECT_EQ(a.calls.size() + b.calls.size(), 1u);
        registry.removeListenerFromAll(&a);
        registry.removeListenerFromAll(&b);
    }
}

TEST_F(ChangeNotices, ChangesMadeByAListenerAreToldAfterwards) {
    Recorder changer, watcher;
    registry.addListener(&changer, at(0));
    registry.addListener(&changer, at(1));
    registry.addListener(&watcher, at(1));
    changer.onCall = [&] {
        if (changer.calls.size() == 1) at(1).set(7);
    };
    // Setting 0 reaches the changer alone. Its callback changes setting 1 after the lists of that
    // delivery were collected, so a second message is needed, and that one calls both changer and
    // watcher with setting 1.
    at(0).set(1);
    app.deliver();  // delivers what the listener's change posted too
    ASSERT_EQ(watcher.calls.size(), 1u);
    EXPECT_EQ(watcher.calls[0], std::vector<Setting*>{&at(1)});
    // The changer listens to that setting too and hears of its own change
    // in the next delivery instead of losing it.
    ASSERT_EQ(changer.calls.size(), 2u);
    EXPECT_EQ(changer.calls[1], std::vector<Setting*>{&at(1)});
    registry.removeListenerFromAll(&changer);
    registry.removeListenerFromAll(&watcher);
}

TEST_F(ChangeNotices, ConcurrentChangesAreNeitherLostNorRepeated) {
    // Each setting changes once at most, so a single lost notice shows.
    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    std::vector<std::unique_ptr<EnumSetting>> own;
    std::vector<std::u16string> names;
    for (int i = 0; i < kThreads * kPerThread; ++i) {
        // The three letters count in base 26, which keeps the keys distinct: index 0 gives Taaa,
        // and the last index, 799, gives Tbet from the digits 1, 4 and 19.
        names.push_back(u"T" + std::u16string(1, char16_t(u'a' + i / 26 / 26)) +
                        char16_t(u'a' + i / 26 % 26) + char16_t(u'a' + i % 26));
    }
    // A growing vector may move its strings and, with short ones, their characters too, so the key
    // pointers are taken only once names is complete.
    for (const std::u16string& name : names)
        own.push_back(std::make_unique<EnumSetting>(registry, name.c_str()));

    // Each checks every call it gets and gathers the settings it was told of.
    struct Checker : SettingListener {
        testing::FakeApplication* app = nullptr;
        std::set<Setting*> told;
        bool repeatsOrDisorder = false;
        bool offThread = false;
        // Deliveries are expected on the test's own thread, so told has no lock. Breaches are kept
        // as flags and checked after the worker threads are joined.
        void settingsChanged(const List<Setting*>& settings) override {
            std::vector<Setting*> list(settings.begin(), settings.end());
            if (list != sortedUnique(list)) repeatsOrDisorder = true;
            if (!app->isApplicationThread()) offThread = true;
            told.insert(list.begin(), list.end());
        }
    };
    Checker all, even, firstTwoThreads;
    std::set<Setting*> wantAll, wantEven, wantFirstTwo;
    for (int i = 0; i < kThreads * kPerThread; ++i) {
        Setting& s = *own[static_cast<std::size_t>(i)];
        // Multiples of 7 are left alone, 115 of the 800, so all expects 685 settings, and even and
        // firstTwoThreads expect 342 of their 400 each. A notice for an untouched setting would
        // show as an extra entry.
        const bool changed = i % 7 != 0;  // some stay as they are
        registry.addListener(&all, s);
        if (changed) wantAll.insert(&s);
        if (i % 2 == 0) {
            registry.addListener(&even, s);
            if (changed) wantEven.insert(&s);
        }
        if (i < 2 * kPerThread) {
            registry.addListener(&firstTwoThreads, s);
            if (changed) wantFirstTwo.insert(&s);
        }
    }
    for (Checker* c : {&all, &even, &firstTwoThreads}) c->app = &app;

    registry.beginUpdate();  // the file is not written for every change
    std::vector<std::thread> threads;
    std::atomic<int> running{kThreads};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = t * kPerThread; i < (t + 1) * kPerThread; ++i) {
                if (i % 7 != 0) own[static_cast<std::size_t>(i)]->set(1);
            }
            // Counted down after the thread's last set, so once the delivering loop reads 0 all
            // changes have been made, though perhaps not yet delivered.
            running.fetch_sub(1);
        });
    }
    while (running.load() > 0) app.deliver();
    for (std::thread& thread : threads) thread.join();
    // Picks up changes recorded after the loop's last delivery; without it they would be missing
    // from the gathered sets.
    app.deliver();
    registry.endUpdate();

    EXPECT_EQ(all.told, wantAll);
    EXPECT_EQ(even.told, wantEven);
    EXPECT_EQ(firstTwoThreads.told, wantFirstTwo);
    for (Checker* c : {&all, &even, &firstTwoThreads}) {
        EXPECT_FALSE(c->repeatsOrDisorder);
        EXPECT_FALSE(c->offThread);
        registry.removeListenerFromAll(c);
    }
}

TEST_F(ChangeNotices, ChangesInTheSilentStepReachNobodyEver) {
    struct Action : SettingsTwoStepAction {
        std::function<void()> silent, loud;
        void silentStep() override { silent(); }
        void loudStep() override { loud(); }
    };
    Recorder listener;
    registry.addListener(&listener, at(0));
    registry.addListener(&listener, at(1));
    registry.addListener(&listener, at(2));
    std::vector<std::string> order;
    Action action;
    listener.onCall = [&] { order.push_back("told"); };
    action.silent = [&] {
        order.push_back("silent");
        // This change is dropped, not put off: setting 1 appears in none of the three lists
        // checked below, yet it keeps its new value.
        at(1).set(5);
    };
    action.loud = [&] {
        order.push_back("loud");
        at(2).set(5);
    };
    at(0).set(5);  // pending when the run starts: told first
    registry.runSilently(action);
    // There is no second "told" at this point: the change made in the loud step is recorded, but
    // waits for the next delivery.
    EXPECT_EQ(order, (std::vector<std::string>{"told", "silent", "loud"}));
    app.deliver();
    at(0).set(6);
    app.deliver();
    ASSERT_EQ(listener.calls.size(), 3u);
    EXPECT_EQ(listener.calls[0], std::vector<Setting*>{&at(0)});
    EXPECT_EQ(listener.calls[1], std::vector<Setting*>{&at(2)});
    EXPECT_EQ(listener.calls[2], std::vector<Setting*>{&at(0)});
    EXPECT_EQ(at(1).get(), 5);
    registry.removeListenerFromAll(&listener);
}

TEST_F(ChangeNotices, RunSilentlyFiresAPendingProfileListNoticeFirst) {
    struct Listener : ProfileListListener {
        int calls = 0;
        void profileListChanged() override { ++calls; }
    } profiles;
    struct Action : SettingsTwoStepAction {
        Listener& profiles;
        // Stays -1 if the silent step never runs, and would be 0 if that step ran before the
        // listener was told.
        int seen = -1;
        explicit Action(Listener& l) : profiles(l) {}
        void silentStep() override { seen = profiles.calls; }
        void loudStep() override {}
    } action(profiles);
    registry.addProfileListListener(&profiles);
    registry.notifyProfileListChanged();
    // Firing here takes the pending notice, but the message already posted stays with the
    // application, so its later arrival must not cause a second call.
    registry.runSilently(action);
    EXPECT_EQ(action.seen, 1);
    app.deliver();  // the message finds nothing left to tell
    EXPECT_EQ(profiles.calls, 1);
    registry.removeProfileListListener(&profiles);
}

TEST(ChangeNoticesWithoutApplication, TheRegistryOpensAndStoresButTellsNobody) {
    testing::TempDeviceRoot root;
    root.makeFolder("cfg");
    SettingsRegistry registry;
    EnumSetting a(registry, u"A");
    // No application exists at this moment, so the registry gets neither notifier; adding
    // listeners and setting values must work all the same.
    registry.open(kFolder, 8);
    EXPECT_EQ(registry.changeNotifier(), nullptr);
    EXPECT_EQ(registry.profileListNotifier(), nullptr);
    Recorder listener;
    registry.addListener(&listener, a);
    a.set(3);
    EXPECT_EQ(root.readFile("cfg/settings.008.ini"), "A = 3\r\n");

    // An application that appears later hears nothing of this registry.
    testing::FakeApplication app;
    a.set(4);
    EXPECT_EQ(app.deliver(), 0u);
    EXPECT_TRUE(listener.calls.empty());
    registry.removeListenerFromAll(&listener);
}

TEST(ChangeNoticesLifetime, TheNotifiersGiveTheirMessageIdsBack) {
    testing::TempDeviceRoot root;
    root.makeFolder("cfg");
    testing::FakeApplication app;
    std::int32_t ids[2] = {0, 0};
    {
        SettingsRegistry registry;
        registry.open(kFolder, 8);
        ids[0] = registry.changeNotifier()->messageId();
        ids[1] = registry.profileListNotifier()->messageId();
        EXPECT_NE(ids[0], ids[1]);
        // Nothing has changed, so no listener is involved; true shows that a handler is bound to
        // the id.
        for (std::int32_t id : ids) EXPECT_TRUE(app.runRegisteredMessage(id, 0));
    }
    // The registry went first and the application is still alive, so the notifiers have freed both
    // ids and no handler answers.
    for (std::int32_t id : ids) EXPECT_FALSE(app.runRegisteredMessage(id, 0));
}

TEST(ChangeNoticesLifetime, ARegistryOutlivingItsApplicationLeavesTheNextOnesIdsAlone) {
    struct Handler : Functor {
        int calls = 0;
        void invoke(std::int32_t, std::intptr_t) override { ++calls; }
    } handler;
    testing::TempDeviceRoot root;
    root.makeFolder("cfg");
    // Both applications in one place, as an allocator may well put them: the
    // registry must not take the second for the first by its address.
    std::optional<testing::FakeApplication> app;
    app.emplace();
    const ApplicationBaseSeam* const first = &*app;
    auto registry = std::make_unique<SettingsRegistry>();
    auto setting = std::make_unique<EnumSetting>(*registry, u"E");
    Recorder listener;
    registry->open(kFolder, 8);
    registry->addListener(&listener, *setting);
    const std::int32_t old = registry->changeNotifier()->messageId();
    // The registry and its notifiers outlive the application they were bound to, and the address
    // they remember will soon belong to the second one.
    app.reset();
    app.emplace();
    ASSERT_EQ(&*app, first);
    // The handler takes the number the old notifier still remembers. A notifier that compared
    // addresses alone would free this id when destroyed, and the run at the end would find no
    // handler.
    const std::int32_t id = app->registerMessage(&handler);
    EXPECT_EQ(id, old);  // the same number, bound to someone else now
    setting->set(1);
    EXPECT_TRUE(app->postedIds().empty()) << "a change is not posted to an application it never knew";
    registry->removeListenerFromAll(&listener);
    setting.reset();
    registry.reset();
    EXPECT_TRUE(app->runRegisteredMessage(id, 0));
    EXPECT_EQ(handler.calls, 1);
    EXPECT_TRUE(listener.calls.empty());
}

}  // namespace
}  // namespace os
