/*
 * Checks the hub by driving it from both ends: test sources report fixes, status texts and
 * satellites as receivers would, and recording listeners turn each callback into a line of text.
 * The fixture lists three such sources in a hub over a fake application, so a posted delivery
 * waits until the test calls application.deliver(). What arrives, and in which order, is then a
 * comparison of string vectors. Connecting itself calls the listeners ("started"), so tests that
 * expect exact lists either include that entry or clear the record first. Sources keep a record
 * too, which shows when the hub attached, started, stopped or searched them.
 */
#include "gps/source/GpsSourceHub.h"

#include <climits>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/datetime/DateTime.h"
#include "base/log/ComPortLog.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/Printers.h"
#include "base/threads/Progress.h"

namespace gps {
namespace {

using app::GpsFix;
using app::SatelliteInfo;

// A source of any kind name; it records what the hub asks of it.
class HubTestSource final : public FixSource {
public:
    // The name decides more than the display: the hub finds and picks sources by it. simulation is
    // independent of the name, so a test can give a simulation's name to a source that reports
    // itself as real.
    explicit HubTestSource(const char16_t* kindName, bool simulation = false)
        : name_(kindName), simulation_(simulation) {}

    os::String name() const override { return name_; }
    bool isSimulation() override { return simulation_; }
    bool attach() override {
        calls.push_back("attach");
        return true;
    }
    void detach() override { calls.push_back("detach"); }
    // The base class call after the note is what ties the source to the hub; without it the report
    // functions would have no hub to push to.
    void start(GpsSourceHub* hub) override {
        calls.push_back("start");
        FixSource::start(hub);
    }
    // The base class does the real stopping, which reports the loss of connection and clears
    // hub(). The note comes first, so calls.back() is "stop" once the hub has stopped the source.
    void stop() override {
        calls.push_back("stop");
        FixSource::stop();
    }
    // The hub adds these numbers up for the progress range and hands each source its own share
    // back as ownSteps.
    std::int32_t searchSteps() override { return steps; }
    // Fills in only ports, in result as well as in found. Kind and source name stay unset here, so
    // a test that finds them set knows that the hub added them. position is recorded as it came in
    // and not moved on, which shows that the hub advances it between sources.
    bool search(os::ProgressBase*, GpsSourceConfig& result, std::int32_t& position, std::int32_t ownSteps,
                GpsSourceConfigList& found, bool automatic) override {
        calls.push_back("search at " + std::to_string(position) + " of " + std::to_string(ownSteps) +
                        (automatic ? " automatic" : ""));
        // A failed search leaves result and found untouched.
        if (!finds) return false;
        result.port = 7;
        for (std::int32_t port : foundPorts) {
            GpsSourceConfig config;
            config.port = port;
            found.pushBack(config);
        }
        return true;
    }

    std::vector<std::string> calls;
    std::int32_t steps = 0;
    bool finds = false;
    std::vector<std::int32_t> foundPorts;

private:
    os::String name_;
    bool simulation_;
};

// Providers of one class are listed once, so every slot is its own class.
template <int Slot>
class HubTestProvider final : public GpsSourceProvider {
public:
    // made receives the source when createSource runs, not now; null means that the test does not
    // need the pointer.
    HubTestProvider(const char16_t* kindName, bool simulation, HubTestSource** made = nullptr)
        : kindName_(kindName), simulation_(simulation), made_(made) {}
    // The new source belongs to the provider that calls this. The copy stored through made_ is
    // only for looking at it and dangles once the provider is destroyed.
    FixSource* createSource() override {
        auto* source = new HubTestSource(kindName_, simulation_);
        if (made_ != nullptr) *made_ = source;
        return source;
    }

private:
    const char16_t* kindName_;
    bool simulation_;
    HubTestSource** made_;
};

// Everything the hub calls, as text.
class HubRecordingListener final : public app::GpsSourceListener {
public:
    void onGpsStopped(bool stopped) override { calls.push_back(stopped ? "stopped" : "started"); }
    void onStatusText(const os::String& text) override {
        calls.push_back("status " + os::testing::toUtf8(text));
    }
    // The text holds the longitude cut to a whole number, so tests tell fixes apart by whole
    // degrees. fixes keeps the complete value, empty fixes included, for checks of time or exact
    // position.
    void onFix(const GpsFix& fix) override {
        calls.push_back(fix.isEmpty() ? std::string("empty fix")
                                      : "fix " + std::to_string(int(fix.longitude)));
        fixes.push_back(fix);
    }
    // An empty report becomes the bare word "satellites", which is how tests recognise that the
    // satellites were cleared.
    void onSatellites(const SatelliteInfo* items, std::uint32_t count) override {
        std::string text = "satellites";
        for (std::uint32_t i = 0; i < count; ++i) text += " " + std::to_string(items[i].prn);
        calls.push_back(text);
    }

    std::vector<std::string> calls;
    std::vector<GpsFix> fixes;
};

// write records whatever it is given, even while recording is false. A line missing from lines
// therefore means that the source held it back, not that the log dropped it.
class HubRecordingLog final : public os::RawDataLog {
public:
    bool write(const os::String& text, std::int32_t) override {
        lines.push_back(os::testing::toUtf8(text));
        return true;
    }
    bool isEnabled(const os::String&, std::int32_t) override { return recording; }

    std::vector<std::string> lines;
    bool recording = false;
};

// Only the position is marked as present; a test that wants the time looked at must add FIX_TIME
// itself. The fixed default latitude makes two fixes with equal longitude the same position.
GpsFix hubFixAt(float longitude, float latitude = 50.0f) {
    GpsFix fix;
    fix.longitude = longitude;
    fix.latitude = latitude;
    fix.flags = GpsFix::FIX_POSITION;
    return fix;
}

// Member order matters: hub is built after application and destroyed before it, since it keeps a
// reference to it. The source pointers are set to null before the constructor body runs, so the
// values the providers store there are not overwritten.
class GpsSourceHubTest : public ::testing::Test {
protected:
    GpsSourceHubTest() {
        hub.addProvider(new HubTestProvider<0>(u"Operating system (GPS API)", false, &api));
        hub.addProvider(new HubTestProvider<1>(u"COM ports", false, &ports));
        hub.addProvider(new HubTestProvider<2>(u"Demo track", true, &demo));
        // Creates the sources, which fills api, ports and demo, and registers the message whose
        // number deliveriesPosted() looks for.
        hub.attachSources();
    }

    // Counts since the application was made, so callers compare two readings. It must not be used
    // after detachSources, when messageId() is 0.
    std::size_t deliveriesPosted() {
        std::size_t n = 0;
        for (std::int32_t id : application.postedIds()) n += id == hub.messageId() ? 1 : 0;
        return n;
    }

    os::testing::FakeApplication application;
    GpsSourceHub hub{application};
    HubTestSource* api = nullptr;
    HubTestSource* ports = nullptr;
    HubTestSource* demo = nullptr;
};

TEST(SourceKindTest, NamesAndNumbersOfTheKinds) {
    const struct {
        std::int32_t kind;
        const char* name;
    } cases[] = {
        {0, ""},
        {1, "COM ports"},
        {2, "Operating system (GPS API)"},
        {3, "Demo track"},
        {4, "Simulation by keyboard"},
        {5, "Remote API"},
        {6, "Simulation by reading Android log"},
        {7, "Linux COM Ports"},
        // Numbers from a settings file that name no kind.
        {-1, ""},
        {8, ""},
        {1000, ""},
        {INT_MIN, ""},
        {INT_MAX, ""},
    };
    // Numbers on either side of 1 to 7, the extremes of the type included, must give the empty
    // name rather than reach outside the name table.
    for (const auto& c : cases) EXPECT_EQ(os::testing::toUtf8(sourceKindName(c.kind)), c.name) << c.kind;

    // The way back from name to number takes only an exact match: different case or a trailing
    // blank gives 0, the number for no known kind.
    EXPECT_EQ(sourceKindOf(os::String(u"Linux COM Ports")), 7);
    EXPECT_EQ(sourceKindOf(os::String(u"Demo track")), 3);
    EXPECT_EQ(sourceKindOf(os::String(u"com ports")), 0);
    EXPECT_EQ(sourceKindOf(os::String(u"Demo track ")), 0);
    EXPECT_EQ(sourceKindOf(os::String()), 0);
    // Building a configuration from a name sets its kind by the same lookup.
    EXPECT_EQ(GpsSourceConfig(os::String(u"Remote API")).kind, 5);
}

TEST_F(GpsSourceHubTest, TenPushesBeforeTheDeliveryArriveInOrderOnOneMessage) {
    HubRecordingListener complete, everything;
    hub.addListener(&complete, os::String(), app::GpsSourceHub::kCompleteFixes, false);
    hub.addListener(&everything, os::String(), 0, false);
    hub.connect(api);
    complete.calls.clear();
    everything.calls.clear();
    // Read after connecting, so that the difference counts only messages caused by the pushes.
    const std::size_t before = deliveriesPosted();

    std::thread source([this] {
        for (int i = 1; i <= 10; ++i) api->reportFix(hubFixAt(float(i)), kCompleteFix);
    });
    // Joining first makes sure that all ten fixes are queued before the delivery runs.
    source.join();
    EXPECT_EQ(deliveriesPosted() - before, 1u);
    // Pushing only queues: listeners are called from the delivery on the application thread, not
    // on the source's thread.
    EXPECT_TRUE(complete.fixes.empty());

    application.deliver();
    std::vector<std::string> expected;
    for (int i = 1; i <= 10; ++i) expected.push_back("fix " + std::to_string(i));
    EXPECT_EQ(complete.calls, expected);
    EXPECT_EQ(everything.calls, expected);

    // The next report needs a message of its own.
    api->reportFix(hubFixAt(11), kCompleteFix);
    // Delivering ended the pending state, so push 11 posts again: two messages for eleven fixes.
    EXPECT_EQ(deliveriesPosted() - before, 2u);
}

TEST_F(GpsSourceHubTest, PushesDuringDeliveriesAreNeitherLostNorReordered) {
    HubRecordingListener listener;
    hub.addListener(&listener, os::String(), 0, false);
    hub.connect(api);
    constexpr int kPushes = 2000;
    std::thread source([this] {
        for (int i = 1; i <= kPushes; ++i)
            api->reportFix(hubFixAt(float(i)), i % 3 == 0 ? kCompleteFix : kPositionUpdate);
    });
    // Deliveries run while the source pushes: whatever is queued after one
    // delivery has a message of its own on the way.
    bool posted = true;
    // Each turn asks for one post more than the turn before and then delivers. A failed wait sets
    // posted to false and ends the loop, so a missing message shows up as a failed check instead
    // of an endless loop.
    for (std::size_t posts = 1; posted && listener.fixes.size() < std::size_t(kPushes); ++posts) {
        posted = application.waitForPosts(hub.messageId(), posts);
        application.deliver();
    }
    // The join must come before the ASSERT below: an ASSERT leaves the function at once, and
    // destroying a thread that is still joinable ends the program.
    source.join();
    EXPECT_TRUE(posted);
    ASSERT_EQ(listener.fixes.size(), std::size_t(kPushes));
    // Whole numbers up to 2000 are exact in a float, so equality is a fair test. Fix i carries
    // longitude i + 1; one lost or swapped fix breaks the match at its index.
    for (int i = 0; i < kPushes; ++i) ASSERT_EQ(listener.fixes[i].longitude, float(i + 1)) << i;
}

TEST_F(GpsSourceHubTest, FixesReachTheListenersWhoseMaskFitsTheirClass) {
    // An update at 1, the complete fix that repeats it, an update at 2, a
    // complete fix at 3, and a complete fix at 3 again after a complete one.
    const struct {
        float longitude;
        std::int32_t fixClass;
    } pushes[] = {
        {1, kPositionUpdate}, {1, kCompleteFix}, {2, kPositionUpdate}, {3, kCompleteFix}, {3, kCompleteFix}};
    // A fix passes when every bit of the mask is set in its class. Masks -1 and 2 shut out the
    // updates; mask 1 lets both classes through but skips a complete fix that repeats the update
    // just before it, so 1, 1, 2, 3, 3 arrives as 1, 2, 3, 3. Mask 0 skips nothing. The second
    // complete fix at 3 reaches mask 1 because its predecessor was not an update.
    const struct {
        std::int32_t mask;
        std::vector<std::string> fixes;
    } cases[] = {
        {-1, {"fix 1", "fix 3", "fix 3"}},
        {1, {"fix 1", "fix 2", "fix 3", "fix 3"}},
        {0, {"fix 1", "fix 1", "fix 2", "fix 3", "fix 3"}},
        {2, {"fix 1", "fix 3", "fix 3"}},
    };
    // Sized once and not grown afterwards: the hub holds pointers to the elements, which a
    // reallocation would leave dangling.
    std::vector<HubRecordingListener> listeners(std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        hub.addListener(&listeners[i], os::String(), cases[i].mask, false);
    hub.connect(api);
    for (HubRecordingListener& listener : listeners) listener.calls.clear();
    for (const auto& push : pushes) api->reportFix(hubFixAt(push.longitude), push.fixClass);
    application.deliver();
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(listeners[i].calls, cases[i].fixes) << "mask " << cases[i].mask;

    // Only the position counts as a repeat: a complete fix elsewhere after an
    // update reaches mask 1 too.
    HubRecordingListener& both = listeners[1];
    both.calls.clear();
    api->reportFix(hubFixAt(4), kPositionUpdate);
    // Same longitude as the update but latitude 51 instead of 50, so it is no repeat and "fix 4"
    // appears twice.
    api->reportFix(hubFixAt(4, 51.0f), kCompleteFix);
    application.deliver();
    EXPECT_EQ(both.calls, (std::vector<std::string>{"fix 4", "fix 4"}));
}

TEST_F(GpsSourceHubTest, AReportedStatusIsRepeatedAtEveryDelivery) {
    HubRecordingListener listener;
    hub.addListener(&listener, os::String(), app::GpsSourceHub::kCompleteFixes, false);
    hub.connect(api);
    api->reportFix(hubFixAt(1), kCompleteFix);
    application.deliver();
    // No status was reported yet, so this delivery carries none.
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"started", "fix 1"}));

    api->reportStatus(os::String(u"Connected (over GPS API)."));
    application.deliver();
    const SatelliteInfo satellites[2] = {{.prn = 5}, {.prn = 70}};
    // Reported before the fix, yet delivered after it: within one delivery the order is status,
    // fixes, satellites, whatever order they came in. Unlike the status, the satellites are handed
    // out once, so the delivery of fix 3 has none.
    api->reportSatellites(satellites, 2);
    api->reportFix(hubFixAt(2), kCompleteFix);
    application.deliver();
    api->reportFix(hubFixAt(3), kCompleteFix);
    application.deliver();
    EXPECT_EQ(listener.calls,
              (std::vector<std::string>{"started", "fix 1", "status Connected (over GPS API).",
                                        "status Connected (over GPS API).", "fix 2", "satellites 5 70",
                                        "status Connected (over GPS API).", "fix 3"}));
}

TEST_F(GpsSourceHubTest, TheWeekRolloverMovesOnlyLiveTimesAboutWholeEpochsEarly) {
    constexpr std::int64_t kEpoch = 619315200;  // 1024 weeks in seconds
    constexpr std::int64_t kWeek = 604800;
    // The oldest case lies two epochs less an hour before this, 1238626800 seconds, so the
    // reference must be at least that long after 1970 for the unsigned cast below to hold the
    // time.
    const std::int64_t reference = os::DateTime::gpsRolloverReference.toUnixTime();
    // The distance to the reference is rounded to whole epochs, and that many are added. 300 and
    // 511 weeks are under half of 1024 and round to none; 512 is exactly half and rounds up to
    // one, landing 512 weeks after the reference; 2048 weeks less an hour gives two. Times after
    // the reference and replayed fixes stay as they are.
    const struct {
        const char* what;
        std::int64_t time;
        std::uint32_t extraFlags;
        std::int64_t expected;
    } cases[] = {
        {"1024 weeks back", reference - kEpoch, 0, reference},
        {"1024 weeks and a day back", reference - kEpoch - 86400, 0, reference - 86400},
        {"2048 weeks back", reference - 2 * kEpoch + 3600, 0, reference + 3600},
        {"300 weeks back", reference - 300 * kWeek, 0, reference - 300 * kWeek},
        {"511 weeks back", reference - 511 * kWeek, 0, reference - 511 * kWeek},
        {"512 weeks back", reference - 512 * kWeek, 0, reference + 512 * kWeek},
        {"after the reference", reference + 86400, 0, reference + 86400},
        {"replayed", reference - kEpoch, GpsFix::FIX_REPLAYED, reference - kEpoch},
    };
    HubRecordingListener listener;
    hub.addListener(&listener, os::String(), 0, false);
    hub.connect(api);
    for (const auto& c : cases) {
        GpsFix fix = hubFixAt(1);
        fix.time = os::DateTime::fromUnixTime(static_cast<std::uint32_t>(c.time));
        fix.flags |= GpsFix::FIX_TIME | c.extraFlags;
        api->reportFix(fix, kCompleteFix);
    }
    // Without FIX_TIME the time field is not looked at.
    GpsFix timeless = hubFixAt(1);
    timeless.time = os::DateTime::fromUnixTime(static_cast<std::uint32_t>(reference - kEpoch));
    api->reportFix(timeless, kCompleteFix);
    application.deliver();

    // One more than the table, for the fix without FIX_TIME that was pushed last. Checking the
    // size first keeps the indexing below within range.
    ASSERT_EQ(listener.fixes.size(), std::size(cases) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(listener.fixes[i].time.toUnixTime(), cases[i].expected) << cases[i].what;
    EXPECT_EQ(listener.fixes.back().time.toUnixTime(), reference - kEpoch);
}

TEST_F(GpsSourceHubTest, SendCurrentGivesTheOldestQueuedFixElseTheLastCompleteOne) {
    hub.connect(api);
    HubRecordingListener first;
    // With sendCurrent the listener is called before addListener returns, without a delivery.
    // Nothing was reported yet, so it gets the text for no connection, an empty fix and no
    // satellites.
    hub.addListener(&first, os::String(), 0, true);
    EXPECT_EQ(first.calls,
              (std::vector<std::string>{"status No connection to GPS receiver.", "empty fix", "satellites"}));

    api->reportStatus(os::String(u"Fix"));
    const SatelliteInfo satellites[1] = {{.prn = 9}};
    api->reportSatellites(satellites, 1);
    api->reportFix(hubFixAt(1), kCompleteFix);
    api->reportFix(hubFixAt(2), kPositionUpdate);
    HubRecordingListener queued;
    // Two fixes wait in the queue; the new listener is shown the oldest, 1. The queue itself stays
    // for the delivery that follows.
    hub.addListener(&queued, os::String(), 0, true);
    EXPECT_EQ(queued.calls, (std::vector<std::string>{"status Fix", "fix 1", "satellites 9"}));

    application.deliver();
    HubRecordingListener late;
    // The queue is empty now, so the hub falls back on a remembered fix.
    hub.addListener(&late, os::String(), 0, true);
    // The last complete fix, not the update after it.
    EXPECT_EQ(late.calls, (std::vector<std::string>{"status Fix", "fix 1", "satellites 9"}));
}

TEST_F(GpsSourceHubTest, DisconnectDeliversTheLossOfTheSourcesAtOnce) {
    HubRecordingListener listener;
    hub.addListener(&listener, os::String(), app::GpsSourceHub::kCompleteFixes, false);
    hub.connect(api);
    const SatelliteInfo satellites[1] = {{.prn = 9}};
    api->reportSatellites(satellites, 1);
    application.deliver();
    listener.calls.clear();

    // The listener hears of the loss before disconnect returns: the checks follow without a call
    // of application.deliver().
    hub.disconnect();
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"stopped", "status No connection to GPS receiver.",
                                                        "empty fix", "satellites"}));
    EXPECT_EQ(api->calls.back(), "stop");
    EXPECT_EQ(api->hub(), nullptr);

    // Reports of a stopped source go nowhere; the status stays.
    listener.calls.clear();
    api->reportFix(hubFixAt(1), kCompleteFix);
    // Goes past the source straight to the hub, which must drop it as well; the line before tests
    // the source, which has no hub any more.
    hub.pushFix(api, hubFixAt(2), kCompleteFix);
    application.deliver();  // the message posted while the source stopped
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"status No connection to GPS receiver."}));
}

TEST_F(GpsSourceHubTest, EntriesFollowTheirSourcesThroughConnectAndRemoval) {
    HubRecordingListener byDefault, byName, stranger;
    hub.addListener(&byDefault, os::String(), 0, false);
    hub.addListener(&byName, os::String(u"COM ports"), 0, false);
    hub.addListener(&stranger, os::String(u"Remote API"), 0, false);
    // Registering before connect only makes the entries. The sources have been attached by the
    // fixture but not started.
    EXPECT_TRUE(api->calls.empty() || api->calls.back() != "start");

    hub.connect(api);
    EXPECT_EQ(hub.defaultSource(), api);
    EXPECT_EQ(api->calls.back(), "start");
    EXPECT_EQ(ports->calls.back(), "start");
    EXPECT_EQ(byDefault.calls, (std::vector<std::string>{"started"}));
    EXPECT_EQ(byName.calls, (std::vector<std::string>{"started"}));
    // No source has that name: its listener hears nothing.
    EXPECT_TRUE(stranger.calls.empty());
    // A second connect while connected is ignored, so the default source stays api.
    hub.connect(ports);
    EXPECT_EQ(hub.defaultSource(), api);

    api->reportFix(hubFixAt(1), kCompleteFix);
    ports->reportFix(hubFixAt(2), kCompleteFix);
    application.deliver();
    EXPECT_EQ(byDefault.calls.back(), "fix 1");
    EXPECT_EQ(byName.calls.back(), "fix 2");

    // Removed while connected: told of the loss; the last listener of an
    // entry stops its source.
    hub.removeListener(&byName);
    EXPECT_EQ(std::vector<std::string>(byName.calls.end() - 3, byName.calls.end()),
              (std::vector<std::string>{"status No connection to GPS receiver.", "empty fix", "satellites"}));
    EXPECT_EQ(ports->calls.back(), "stop");
    application.deliver();

    // A later registration while connected starts the source again.
    hub.addListener(&byName, os::String(u"COM ports"), 0, false);
    EXPECT_EQ(ports->calls.back(), "start");

    // Registering again moves a listener.
    hub.addListener(&byDefault, os::String(u"COM ports"), 0, false);
    EXPECT_EQ(api->calls.back(), "stop");
    byDefault.calls.clear();
    ports->reportFix(hubFixAt(3), kCompleteFix);
    // No entry uses api any longer, so this report is dropped and only fix 3 arrives.
    api->reportFix(hubFixAt(4), kCompleteFix);
    application.deliver();
    EXPECT_EQ(byDefault.calls, (std::vector<std::string>{"fix 3"}));
}

// A listener that leaves while it is told of a fix.
class HubLeavingListener final : public app::GpsSourceListener {
public:
    explicit HubLeavingListener(GpsSourceHub& hub) : hub_(hub) {}
    void onStatusText(const os::String&) override {}
    // removeListener calls this function again, with an empty fix, before it returns. Without the
    // check for it the listener would try to remove itself a second time from inside the first
    // removal.
    void onFix(const GpsFix& fix) override {
        if (fix.isEmpty()) return;  // the hub's farewell
        ++fixes;
        hub_.removeListener(this);
    }
    void onSatellites(const SatelliteInfo*, std::uint32_t) override {}
    int fixes = 0;

private:
    GpsSourceHub& hub_;
};

TEST_F(GpsSourceHubTest, AListenerMayLeaveWhileItIsCalled) {
    HubLeavingListener leaving(hub);
    HubRecordingListener staying;
    hub.addListener(&leaving, os::String(u"COM ports"), 0, false);
    hub.addListener(&staying, os::String(u"Operating system (GPS API)"), 0, false);
    hub.connect(api);
    ports->reportFix(hubFixAt(1), kCompleteFix);
    ports->reportFix(hubFixAt(2), kCompleteFix);
    api->reportFix(hubFixAt(3), kCompleteFix);
    application.deliver();
    // Two fixes were queued for this listener. It left during the first, and the second must not
    // reach it although the delivery was already under way.
    EXPECT_EQ(leaving.fixes, 1);
    EXPECT_EQ(ports->calls.back(), "stop");
    // The removal emptied the entry being delivered; the delivery must still go on to the other
    // entry.
    EXPECT_EQ(staying.calls.back(), "fix 3");
}

TEST_F(GpsSourceHubTest, TheSourceListIsFoundAndPickedByName) {
    EXPECT_EQ(hub.findSource(os::String(u"COM ports")), ports);
    EXPECT_EQ(hub.findSource(os::String(u"com ports")), nullptr);
    EXPECT_EQ(hub.findSource(os::String(u"Remote API")), nullptr);
    // Exactly one attach, from the fixture: looking a source up neither attaches nor starts it.
    EXPECT_EQ(api->calls, (std::vector<std::string>{"attach"}));

    FixSource* listed[2] = {};
    std::uint32_t count = 2;
    // Room for two of three sources: the array is filled in provider order, count stays 2, and the
    // result false tells that one was left out.
    EXPECT_FALSE(hub.listSources(listed, count));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(listed[1], ports);
    FixSource* all[GpsSourceHub::kMaxListedSources] = {};
    count = GpsSourceHub::kMaxListedSources;
    EXPECT_TRUE(hub.listSources(all, count));
    EXPECT_EQ(count, 3u);

    // A second provider of a listed class is refused.
    EXPECT_FALSE(hub.addProvider(new HubTestProvider<1>(u"COM ports", false)));
    EXPECT_EQ(hub.providerCount(), 3u);
}

// All sources here report themselves as real ones (simulation is false), so the simulations are
// passed over by their names alone. The order of the list does not decide between receivers: "COM
// ports" wins although "Linux COM Ports" stands before it.
TEST(GpsSourceHubAutoTest, AutoSourcePrefersTheGpsApiThenTheComPortsAndNeverASimulation) {
    const struct {
        std::vector<const char16_t*> names;
        const char* expected;
    } cases[] = {
        {{u"Demo track", u"COM ports", u"Operating system (GPS API)"}, "Operating system (GPS API)"},
        {{u"Simulation by keyboard", u"Linux COM Ports", u"COM ports"}, "COM ports"},
        {{u"Demo track", u"Simulation by reading Android log", u"Linux COM Ports"}, "Linux COM Ports"},
        {{u"Demo track", u"Simulation by keyboard", u"Simulation by reading Android log"}, ""},
        {{}, ""},
    };
    for (const auto& c : cases) {
        os::testing::FakeApplication application;
        GpsSourceHub hub(application);
        int slot = 0;
        for (const char16_t* name : c.names) {
            // The slot number is a template argument and must be a constant, hence one line for
            // each position. A single class would not do, since the hub refuses a second provider
            // of it. A case can hold three names at most; a fourth would be left out silently.
            if (slot == 0) hub.addProvider(new HubTestProvider<10>(name, false));
            if (slot == 1) hub.addProvider(new HubTestProvider<11>(name, false));
            if (slot == 2) hub.addProvider(new HubTestProvider<12>(name, false));
            ++slot;
        }
        // attachSources was not called, so the sources are made here, on first use.
        FixSource* chosen = hub.autoSource();
        EXPECT_EQ(chosen != nullptr ? os::testing::toUtf8(chosen->name()) : std::string(), c.expected);
    }
}

TEST_F(GpsSourceHubTest, DetachingDestroysTheSourcesAndTheMessage) {
    HubRecordingListener listener;
    hub.addListener(&listener, os::String(u"COM ports"), 0, false);
    // Kept in a variable because messageId() is 0 after detaching, while the test still has to try
    // the old number.
    const std::int32_t message = hub.messageId();
    EXPECT_NE(message, 0);
    // Destroys the sources with their providers: api, ports and demo dangle from here on and must
    // not be used.
    hub.detachSources();
    EXPECT_EQ(hub.messageId(), 0);
    EXPECT_EQ(hub.providerCount(), 0u);
    EXPECT_FALSE(application.runRegisteredMessage(message, 0));
    // The entry stays and finds nothing to start.
    hub.connect(nullptr);
    // Not even "started" is heard, because the entry's name no longer leads to a source.
    EXPECT_TRUE(listener.calls.empty());
}

// Progress as the search leaves it.
class HubRecordingProgress final : public os::ProgressBase {
public:
    HubRecordingProgress() : ProgressBase(os::String(), 0, 100) {}
    void setInputRange(std::int32_t first, std::int32_t last) override {
        calls.push_back("range " + std::to_string(first) + ".." + std::to_string(last));
    }
    void setValue(std::int32_t position, bool) override { calls.push_back("at " + std::to_string(position)); }
    void setText(const os::String& text) override { calls.push_back(os::testing::toUtf8(text)); }
    // Counts the queries down and answers true when it finds 0. With cancelAfter 1 the first query
    // gives false and the second true; the default -1 only moves further from 0 and so does not
    // cancel. The counter is mutable because the query is const.
    bool isCancelled() const override { return cancelAfter-- == 0; }

    std::vector<std::string> calls;
    mutable int cancelAfter = -1;
};

TEST_F(GpsSourceHubTest, TheSearchOfAllSourcesCollectsWhatEachFound) {
    api->steps = 3;
    ports->steps = 5;
    ports->finds = true;
    ports->foundPorts = {2, 4};
    HubRecordingProgress progress;
    GpsSourceConfig result;
    GpsSourceConfigList found;
    EXPECT_TRUE(hub.searchAll(&progress, result, &found, true));

    // The range is the sum of the steps, 3 + 5 + 0. Each source starts where the one before ended,
    // so api covers 0 to 3 and ports 3 to 8. The simulation has no line of its own because it is
    // not searched.
    EXPECT_EQ(progress.calls,
              (std::vector<std::string>{"range 0..8", "at 0", "Find: Operating system (GPS API)", "at 3",
                                        "Find: COM ports", "at 8"}));
    EXPECT_EQ(api->calls.back(), "search at 0 of 3 automatic");
    EXPECT_EQ(ports->calls.back(), "search at 3 of 5 automatic");
    // The first source found gives the result.
    EXPECT_EQ(result.kind, kSourceComPorts);
    EXPECT_EQ(result.port, 7);
    EXPECT_EQ(os::testing::toUtf8(result.sourceName), "COM ports");
    // Each finding of a source, and a simulation as itself.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].port, 2);
    EXPECT_EQ(found[1].port, 4);
    EXPECT_EQ(os::testing::toUtf8(found[1].sourceName), "COM ports");
    EXPECT_EQ(found[2].kind, kSourceDemoTrack);
    EXPECT_EQ(os::testing::toUtf8(found[2].sourceName), "Demo track");

    // Without a list the search still runs; a simulation alone is no find.
    ports->finds = false;
    // result still gets the simulation, so callers must go by the return value to know whether a
    // real receiver was found.
    EXPECT_FALSE(hub.searchAll(nullptr, result, nullptr, false));
    EXPECT_EQ(result.kind, kSourceDemoTrack);
    EXPECT_EQ(result.bitRate, -1);
    // Positions are counted without a progress object too.
    EXPECT_EQ(ports->calls.back(), "search at 3 of 5");
    ports->finds = true;
    EXPECT_TRUE(hub.searchAll(nullptr, result, nullptr, false));
    EXPECT_EQ(result.kind, kSourceComPorts);

    // Cancelled before the second source.
    HubRecordingProgress cancelling;
    cancelling.cancelAfter = 1;
    ports->calls.clear();
    // ports would have found something, yet cancelling makes the result false; the empty record
    // shows that its search was never begun.
    EXPECT_FALSE(hub.searchAll(&cancelling, result, &found, false));
    EXPECT_TRUE(ports->calls.empty());
}

TEST_F(GpsSourceHubTest, SourcesWriteTheirStatusAndMissingPositionsToTheRawLog) {
    HubRecordingLog log;
    hub.setRawDataLog(&log);
    HubRecordingListener listener;
    hub.addListener(&listener, os::String(), 0, false);
    // Not started: nothing is written.
    api->reportStatus(os::String(u"early"));
    hub.connect(api);
    // Started, but the log is not recording: both are needed before a source logs.
    EXPECT_FALSE(api->isLogging());
    log.recording = true;
    EXPECT_TRUE(api->isLogging());
    api->reportStatus(os::String(u"Searching"));
    // An empty fix is still passed to the listeners, and the source also notes the missing
    // position in the log.
    api->reportFix(GpsFix(), kCompleteFix);
    api->log(os::String(u"raw"));
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"STATUS: Searching", "No position info reported.", "raw"}));
    application.deliver();
    // The note about the empty fix is no status text.
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"started", "status Searching", "empty fix"}));
}

TEST_F(GpsSourceHubTest, SatelliteReportsAreCopiedAndTheirArrayReused) {
    HubRecordingListener listener;
    hub.addListener(&listener, os::String(), 0, false);
    hub.connect(api);
    std::vector<SatelliteInfo> many(40);
    for (std::size_t i = 0; i < many.size(); ++i) many[i].prn = std::int32_t(i + 1);
    api->reportSatellites(many.data(), 3);
    // A later change to the caller's array must not show in the delivery, which still says 1.
    many[0].prn = 99;  // the hub holds its own copy
    application.deliver();
    api->reportSatellites(many.data(), 40);
    // Replaces the 40 reported just before, as no delivery came between. The shorter report must
    // also set the count back to 2, or old entries would follow 39 and 40.
    api->reportSatellites(many.data() + 38, 2);
    application.deliver();
    ASSERT_EQ(listener.calls.size(), 3u);
    EXPECT_EQ(listener.calls[1], "satellites 1 2 3");
    EXPECT_EQ(listener.calls[2], "satellites 39 40");

    // Starts at 0, adds up (12 + 30 = 42) and goes back to 0 only on request.
    EXPECT_EQ(api->dataCounter(), 0u);
    api->addToDataCounter(12);
    api->addToDataCounter(30);
    EXPECT_EQ(api->dataCounter(), 42u);
    api->resetDataCounter();
    EXPECT_EQ(api->dataCounter(), 0u);
}

TEST_F(GpsSourceHubTest, DataErrorsAreThoseOfTheActiveReceiver) {
    api->addToDataCounter(7);
    // Not connected: no receiver is active, and the reset leaves the count.
    EXPECT_EQ(hub.activeReceiver(), nullptr);
    EXPECT_EQ(hub.dataErrorCount(), 0u);
    hub.resetDataErrorCount();
    EXPECT_EQ(api->dataCounter(), 7u);

    // No listener is registered, so connecting starts no source; the active receiver is still the
    // default source. The 7 errors counted before the connection are kept.
    hub.connect(api);
    EXPECT_EQ(hub.activeReceiver(), api);
    EXPECT_EQ(hub.dataErrorCount(), 7u);
    api->addToDataCounter(1);
    EXPECT_EQ(hub.dataErrorCount(), 8u);
    hub.resetDataErrorCount();
    EXPECT_EQ(api->dataCounter(), 0u);
    EXPECT_EQ(hub.dataErrorCount(), 0u);

    api->addToDataCounter(3);
    hub.disconnect();
    EXPECT_EQ(hub.activeReceiver(), nullptr);
    // The hub answers 0 for want of an active receiver; the source itself keeps its 3.
    EXPECT_EQ(hub.dataErrorCount(), 0u);
    EXPECT_EQ(api->dataCounter(), 3u);
}

}  // namespace
}  // namespace gps
