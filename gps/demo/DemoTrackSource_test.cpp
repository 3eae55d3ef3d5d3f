#include "gps/demo/DemoTrackSource.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/testing/FreshSettings.h"
#include "base/datetime/DateTime.h"
#include "base/log/ComPortLog.h"
#include "base/system/Exception.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/threads/Event.h"
#include "gps/demo/PlaybackPacer.h"
#include "gps/demo/TrackReader.h"
#include "gps/testing/ReceiverHarness.h"
#include "settings/Settings.h"

namespace gps {
namespace {

using app::GpsFix;

// One point of a scripted track: seconds after 10:00:00 (none: no time),
// or a damaged spot that throws.
struct DemoPoint {
    std::optional<double> seconds;
    bool damaged = false;
};

os::DateTime demoTimeAt(double seconds) {
    const auto whole = static_cast<std::int32_t>(seconds);
    return os::DateTime::fromFields(2024, 5, 7, 10, 0, 0, 0, true)
        .addMilliseconds(std::int64_t(whole) * 1000 + std::int64_t((seconds - whole) * 1000 + 0.5));
}

// A track file of the scripted points; it tells when the playback read past
// its end or reached a damaged point.
class DemoScriptReader final : public TrackReader {
public:
    explicit DemoScriptReader(std::vector<DemoPoint> points, std::mutex& mutex,
                              std::condition_variable& ended, int& ends)
        : points_(std::move(points)), mutex_(mutex), ended_(ended), ends_(ends) {}

    bool readFix(GpsFix& fix) override {
        if (next_ >= points_.size()) {
            std::lock_guard<std::mutex> guard(mutex_);
            ++ends_;
            ended_.notify_all();
            return false;
        }
        const DemoPoint& point = points_[next_++];
        if (point.damaged) {
            std::lock_guard<std::mutex> guard(mutex_);
            ++ends_;
            ended_.notify_all();
            throw os::FormatException(u"damaged track");
        }
        fix.longitude = float(next_);
        fix.flags |= GpsFix::FIX_POSITION;
        if (point.seconds) {
            fix.time = demoTimeAt(*point.seconds);
            fix.flags |= GpsFix::FIX_TIME;
        }
        return true;
    }
    std::int32_t progressPercent() override { return std::int32_t(next_ * 100 / points_.size()); }
    void rewind() override { next_ = 0; }

private:
    std::vector<DemoPoint> points_;
    std::size_t next_ = 0;
    std::mutex& mutex_;
    std::condition_variable& ended_;
    int& ends_;
};

class DemoScriptFormats final : public TrackFormats {
public:
    std::unique_ptr<TrackReader> open(const os::String& path) override {
        opened.push_back(path);
        if (!knowsFormat) {
            std::lock_guard<std::mutex> guard(mutex);
            ++ends;
            ended.notify_all();
            return nullptr;
        }
        return std::make_unique<DemoScriptReader>(points, mutex, ended, ends);
    }
    // Until the playback has read to its end, or found no format.
    bool waitForEnd() {
        std::unique_lock<std::mutex> lock(mutex);
        const bool ok = ended.wait_for(lock, std::chrono::minutes(1), [this] { return ends > 0; });
        ends = 0;
        return ok;
    }

    std::vector<DemoPoint> points;
    bool knowsFormat = true;
    std::vector<os::String> opened;
    std::mutex mutex;
    std::condition_variable ended;
    int ends = 0;
};

// Notes every wait instead of waiting; the wait numbered stopAt (from 1)
// ends the playback as a stop would.
class DemoNotingPacer final : public PlaybackPacer {
public:
    bool waitOrStop(os::Event& stop, std::uint32_t milliseconds) override {
        std::lock_guard<std::mutex> guard(mutex_);
        waits_.push_back(milliseconds);
        if (int(waits_.size()) == stopAt) {
            stopped_ = true;
            ended_.notify_all();
            return true;
        }
        return stop.isSet();
    }
    std::vector<std::uint32_t> waits() {
        std::lock_guard<std::mutex> guard(mutex_);
        return waits_;
    }
    bool waitForStop() {
        std::unique_lock<std::mutex> lock(mutex_);
        return ended_.wait_for(lock, std::chrono::minutes(1), [this] { return stopped_; });
    }

    int stopAt = 0;

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    std::vector<std::uint32_t> waits_;
    bool stopped_ = false;
};

class DemoRecordingListener final : public app::GpsSourceListener {
public:
    void onStatusText(const os::String& text) override { statuses.push_back(text); }
    void onFix(const GpsFix& fix) override { fixes.push_back(fix); }
    void onSatellites(const app::SatelliteInfo*, std::uint32_t) override {}
    // The fixes as the file's point numbers, 0 for the empty fix.
    std::vector<int> points() const {
        std::vector<int> numbers;
        for (const GpsFix& fix : fixes) numbers.push_back(fix.isEmpty() ? 0 : int(fix.longitude));
        return numbers;
    }
    std::vector<os::String> statuses;
    std::vector<GpsFix> fixes;
};

class DemoTrackSourceTest : public ::testing::Test {
protected:
    DemoTrackSourceTest() {
        app::testing::freshSettings();
        root.writeFile("track.gpx", "points");
        settings::Settings::instance().GpsDemoTrack.set(os::String(u"\\track.gpx"));
        installTrackFormats(&formats);
        hub.attachSources();
        hub.setRawDataLog(&log);
        hub.addListener(&listener, os::String(), 0, false);
    }
    ~DemoTrackSourceTest() override {
        hub.disconnect();
        installTrackFormats(nullptr);
        app::testing::dropSettings();
    }

    // Plays the whole track once and stops the source.
    void playToTheEnd() {
        hub.connect(&source);
        ASSERT_TRUE(formats.waitForEnd());
        hub.disconnect();
        application.deliver();
    }

    os::testing::TempDeviceRoot root;
    os::testing::FakeApplication application;
    GpsSourceHub hub{application};
    DemoScriptFormats formats;
    DemoNotingPacer pacer;
    testing::SharedStatusLog log;
    DemoTrackSource source{&pacer};
    DemoRecordingListener listener;
};

TEST_F(DemoTrackSourceTest, FixesFollowTheTrackTimesAtTheChosenSpeed) {
    settings::Settings::instance().GpsDemoSpeed.set(1);
    settings::Settings::instance().GpsDemoLoop.set(false);
    // Point 3 lies in the same second as point 2; 4 and 5 have no time.
    formats.points = {{0.0}, {2.0}, {2.4}, {}, {}, {10.0}};
    playToTheEnd();

    // The first point has no time before it, so it waits as long as points
    // without time do; the last waits for its gap from the previous time.
    EXPECT_EQ(pacer.waits(), (std::vector<std::uint32_t>{500, 1000, 500, 500, 4000}));
    EXPECT_EQ(listener.points(), (std::vector<int>{1, 2, 4, 5, 6, 0}));
    for (std::size_t i = 0; i + 1 < listener.fixes.size(); ++i) {
        const GpsFix& fix = listener.fixes[i];
        EXPECT_TRUE(
            fix.has(GpsFix::FIX_SIMULATED | GpsFix::FIX_REPLAYED | GpsFix::FIX_MODE | GpsFix::FIX_POSITION));
        EXPECT_EQ(fix.fixMode, GpsFix::kMode3D);
    }
    // A replayed time is not moved by the week rollover.
    EXPECT_EQ(listener.fixes[0].time.toUnixTime(), demoTimeAt(0).toUnixTime());
    // The status before every point read, the last one at the end.
    const std::vector<os::String> lines = log.lines();
    ASSERT_EQ(lines.size(), 9u);
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(lines[i], os::String(u"STATUS: Playing demo track.")) << i;
    EXPECT_EQ(lines[7], os::String(u"No position info reported."));
    EXPECT_EQ(lines[8], os::String(u"STATUS: No connection to GPS receiver."));
    EXPECT_EQ(formats.opened, (std::vector<os::String>{os::String(u"\\track.gpx")}));
}

TEST_F(DemoTrackSourceTest, TheStartSettingSkipsIntoTheFile) {
    settings::Settings::instance().GpsDemoStart.set(50);
    settings::Settings::instance().GpsDemoLoop.set(false);
    formats.points = {{0.0}, {1.0}, {3.0}, {4.0}};
    playToTheEnd();
    // Points 1 and 2 are read to reach 50 %; the time of point 2 times the
    // first wait.
    EXPECT_EQ(listener.points(), (std::vector<int>{3, 4, 0}));
    EXPECT_EQ(pacer.waits(), (std::vector<std::uint32_t>{2000, 1000}));
}

TEST_F(DemoTrackSourceTest, AtTheEndALoopWaitsASecondAndReportsTheEmptyFix) {
    pacer.stopAt = 5;  // the second wait for point 1
    formats.points = {{0.0}, {3.0}};
    hub.connect(&source);
    ASSERT_TRUE(pacer.waitForStop());
    hub.disconnect();
    application.deliver();
    EXPECT_EQ(pacer.waits(), (std::vector<std::uint32_t>{1000, 3000, 1000, 1000, 3000}));
    EXPECT_EQ(listener.points(), (std::vector<int>{1, 2, 0, 1, 0}));
}

TEST_F(DemoTrackSourceTest, AMissingOrUnreadableFileGivesNoFixes) {
    // Not there at all: told so, and no thread reads anything.
    settings::Settings::instance().GpsDemoTrack.set(os::String(u"\\missing.gpx"));
    hub.connect(&source);
    application.deliver();
    EXPECT_EQ(listener.statuses, (std::vector<os::String>{os::String(u"Demo track is not accessible.")}));
    hub.disconnect();
    application.deliver();
    EXPECT_TRUE(formats.opened.empty());
    EXPECT_EQ(listener.points(), (std::vector<int>{0}));

    // There, but no format reads it (as in the program until track
    // formats exist), or damaged after the first point.
    settings::Settings::instance().GpsDemoTrack.set(os::String(u"\\track.gpx"));
    formats.knowsFormat = false;
    listener.fixes.clear();
    hub.connect(&source);
    ASSERT_TRUE(formats.waitForEnd());
    hub.disconnect();
    application.deliver();
    ASSERT_EQ(formats.opened.size(), 1u);
    EXPECT_EQ(listener.points(), (std::vector<int>{0}));

    formats.knowsFormat = true;
    formats.points = {{0.0}, {std::nullopt, true}, {2.0}};
    pacer.stopAt = 2;  // would end it, were the damage not reached
    listener.fixes.clear();
    hub.connect(&source);
    ASSERT_TRUE(formats.waitForEnd());
    hub.disconnect();
    application.deliver();
    EXPECT_EQ(listener.points(), (std::vector<int>{1, 0}));
    EXPECT_EQ(pacer.waits().size(), 1u);
}

TEST(DemoTrackSourceKindTest, ItIsTheDemoTrackSimulation) {
    DemoTrackSource source;
    EXPECT_EQ(source.name(), os::String(u"Demo track"));
    EXPECT_TRUE(source.isSimulation());
    EXPECT_FALSE(source.canEnable());
    EXPECT_EQ(source.searchSteps(), 0);
    DemoTrackProvider provider;
    EXPECT_EQ(provider.source()->name(), os::String(u"Demo track"));
}

}  // namespace
}  // namespace gps
