/*
 * Checks the diagnostic gauge fields by comparing the value and unit they write with expected
 * texts, joined as "value|unit". Most tests register the factories, look a field up by key, set
 * the figure behind it and draw it; a few build the field directly. The figures live outside the
 * fields, in process-wide counters, the current map, the application, its hub and its modules, so
 * a test sets them up and puts them back. Time comes from a tick source the tests move by hand,
 * which makes durations exact. The application's unit preferences are swapped in by the fixtures
 * and must be restored before the fixture's own object is gone.
 */
#include "screens/gauges/DiagnosticFields.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/diagnostics/DiagnosticCounters.h"
#include "app/fixdispatch/GpsControllerSeam.h"
#include "app/fixdispatch/GpsFix.h"
#include "app/testing/HostFakes.h"
#include "app/testing/QuietApplication.h"
#include "app/testing/QuietRouteManager.h"
#include "base/datetime/DateTime.h"
#include "base/files/Path.h"
#include "base/memory/MemoryPressure.h"
#include "base/settingsfile/Setting.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/settingsfile/SettingsStorage.h"
#include "base/system/ApplicationSeam.h"
#include "base/system/Clock.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Units.h"
#include "gps/source/FixSource.h"
#include "gps/source/GpsSourceHub.h"
#include "guidance/matching/RoadMatcher.h"
#include "map/formats/MapFileLocation.h"
#include "map/testing/TestMap.h"
#include "screens/gauges/GaugeRegistry.h"
#include "warnings/engine/WarningsEngine.h"
#include "warnings/testing/EngineFakes.h"

namespace screens {
namespace {

using DiagC = app::DiagnosticCounters;

// Preferences with a single switch. Since refresh does nothing, the grouping given at construction
// holds for the object's life.
class DiagnosticUnits final : public os::UnitPreferences {
public:
    explicit DiagnosticUnits(bool group) : group_(group) {}
    void refresh() override {}
    bool groupDigits() const override { return group_; }

private:
    bool group_;
};

// Keeps the low byte of each UTF-16 unit, so the result is exact for ASCII alone: U+0430 would
// come out as "0" (0x30). Use it for captions and figures, not for arbitrary names.
std::string diagNarrow(const os::String& s) {
    std::string out;
    for (const char16_t* p = s.c_str(); *p != 0; ++p) out += static_cast<char>(*p);
    return out;
}

// Joins both outputs with "|" so that one comparison covers them: "1 234|ms", "0|" for a figure
// without unit, and a bare "|" when the field shows nothing. Each call is one draw, which matters
// for fields that measure since the previous draw.
std::string diagText(GaugeField& field, const os::UnitPreferences& units) {
    os::String value;
    os::String unit;
    field.valueText(value, unit, units);
    return diagNarrow(value) + "|" + diagNarrow(unit);
}

// Registers the map and memory fields with known counters and known application preferences. The
// system and run fields are not registered here, so their keys are not found in factories_.
class DiagnosticFieldsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The counters are static and outlive a test, so leftovers would show up in the next one.
        // The reset also puts the heap marks back to "not measured", which is not the same as 0.
        DiagC::resetAll();
        // setUnits hands back the preferences it replaces; they are kept for TearDown.
        previousUnits_ = os::ApplicationSeam::setUnits(&applicationUnits_);
        addMapDiagnosticFields(factories_);
        addMemoryFields(factories_);
    }
    void TearDown() override {
        // Must happen before the fixture is destroyed, as the seam would otherwise keep pointing
        // at applicationUnits_.
        os::ApplicationSeam::setUnits(previousUnits_);
        DiagC::resetAll();
    }

    // Reports an unknown key without ending the test: a fatal assertion needs a void function, so
    // the caller gets an empty source and must check its field before using it.
    GaugeSource make(const char16_t* key) {
        const GaugeFactory* factory = factories_.find(os::String(key));
        EXPECT_NE(factory, nullptr) << diagNarrow(os::String(key));
        return factory != nullptr ? (*factory)() : GaugeSource{};
    }
    // The source is held in a local because it owns the field being drawn. "no field" contains no
    // "|", so it cannot match an expected text by accident.
    std::string text(const char16_t* key, const os::UnitPreferences& units) {
        GaugeSource source = make(key);
        return source.field ? diagText(*source.field, units) : "no field";
    }

    GaugeFactories factories_;
    // grouping_ and plain_ are what a drawing passes in; applicationUnits_ is what the program
    // itself would use. The last one groups, so drawing with plain_ tells which of the two a field
    // obeys.
    DiagnosticUnits grouping_{true};
    DiagnosticUnits plain_{false};
    DiagnosticUnits applicationUnits_{true};
    os::UnitPreferences* previousUnits_ = nullptr;
};

TEST_F(DiagnosticFieldsTest, CountersInTheirFormats) {
    struct Case {
        const char16_t* key;
        DiagC::Counter counter;
        std::int32_t value;
        const char* text;
    };
    // Large grouped figures are rounded to thousands: 1234567 gives "1 235 000", while 1234 stays
    // "1 234". The plain format ignores grouping, hence "12345" for mapsincache. Byte sizes step
    // by 1024: 2048 is "2|KB", 1023 still "1023|B", and 1597000 / 1048576 gives "1.523|MB".
    const Case cases[] = {
        {u"maprenderingtime", DiagC::kMapRenderingTime, 1234, "1 234|ms"},
        {u"maprenderingtime", DiagC::kMapRenderingTime, 999, "999|ms"},
        {u"indexingtime", DiagC::kIndexingTime, 1234567, "1 235 000|ms"},
        {u"polygonsrendered", DiagC::kPolygonsRendered, 2500, "2 500|"},
        {u"maprenderings", DiagC::kMapRenderings, 0, "0|"},
        {u"3drenderingtrianglescount", DiagC::k3DRenderingTrianglesCount, 1200, "1 200|pcs."},
        {u"mapsincache", DiagC::kMapsInCache, 12345, "12345|"},
        {u"modelscount", DiagC::kModelsCount, 0, "0|"},
        {u"texturesize", DiagC::kTextureSize, 0, "0|B"},
        {u"texturesize", DiagC::kTextureSize, 2048, "2|KB"},
        {u"texturepoolsize", DiagC::kTexturePoolSize, 0, "0|B"},
        {u"fc1sh", DiagC::kFc1sh, -1, "N/A|"},
        {u"fc1sh", DiagC::kFc1sh, 1597000, "1.523|MB"},
        {u"sfn1sh", DiagC::kSfn1sh, 1023, "1023|B"},
        {u"fnheap", DiagC::kFnHeap, 0, "0|B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(diagNarrow(os::String(c.key)) + " " + std::to_string(c.value));
        // Writing the counter directly is enough, as the field reads it when drawn. Rows do not
        // reset one another, but each one sets the counter it reads.
        DiagC::at(c.counter) = c.value;
        EXPECT_EQ(text(c.key, grouping_), c.text);
    }
    // Has no counter behind it, so it cannot be a row of the table.
    EXPECT_EQ(text(u"vbmpoolmem", grouping_), "0|B");
}

// Relies on the reset in SetUp leaving these marks at -1. A measured 0 is a real size and reads
// "0|B", so the two states must stay distinct.
TEST_F(DiagnosticFieldsTest, HeapMarksReadNotAvailableUntilMeasured) {
    for (const char16_t* key : {u"fc1sh", u"fs1sh", u"fb1sh", u"fnheap", u"fn1sh", u"sfn1sh"})
        EXPECT_EQ(text(key, grouping_), "N/A|") << diagNarrow(os::String(key));
    // Measuring one mark must leave the others unmeasured: fs1sh turns to "5|B" while fb1sh still
    // reads "N/A".
    DiagC::at(DiagC::kFs1sh) = 5;
    EXPECT_EQ(text(u"fs1sh", grouping_), "5|B");
    EXPECT_EQ(text(u"fb1sh", grouping_), "N/A|");
}

// Draws with preferences that do not group while the application's do. The same 12345 then reads
// "12345" where the field follows the drawing and "12 345" where it follows the application.
TEST_F(DiagnosticFieldsTest, GroupingFollowsThePreferencesButDrawCallsAndTexturesTheApplications) {
    DiagC::at(DiagC::kPolygonsRendered) = 12345;
    DiagC::at(DiagC::kGLDrawCalls) = 12345;
    DiagC::at(DiagC::kTextureSize) = 4096;
    EXPECT_EQ(text(u"polygonsrendered", plain_), "12345|");
    EXPECT_EQ(text(u"gldrawcalls", plain_), "12 345|");
    EXPECT_EQ(text(u"texturesize", plain_), "4|KB");
}

TEST_F(DiagnosticFieldsTest, OnlyMapRenderingsResets) {
    DiagC::at(DiagC::kMapRenderings) = 7;
    DiagC::at(DiagC::kMapRenderingTime) = 40;
    // The field dies at the end of this statement, but its reset acts on the static counter, so
    // the effect stays and a newly made field sees it.
    make(u"maprenderings").field->reset();
    make(u"maprenderingtime").field->reset();
    EXPECT_EQ(DiagC::at(DiagC::kMapRenderings), 0);
    EXPECT_EQ(DiagC::at(DiagC::kMapRenderingTime), 40);
    // Counting goes on from 0 after the reset, not from the old 7, so one more rendering reads
    // "1".
    DiagC::add(DiagC::kMapRenderings);
    EXPECT_EQ(text(u"maprenderings", grouping_), "1|");
}

TEST_F(DiagnosticFieldsTest, MapFieldsCarryReadyCaptions) {
    struct Case {
        const char16_t* key;
        const char* caption;
    };
    // The comparison is exact, including the leading space of " Indexation", which belongs to the
    // caption.
    const Case cases[] = {
        {u"jamsrenderingtime", "Jams Draw."},     {u"indexingtime", " Indexation"},
        {u"trackrenderingtime", "Trk Rendering"}, {u"waypointrenderingtime", "Wpts Rendering"},
        {u"maprenderings", "Map Renderings"},     {u"vbmpoolmem", "VBManager Pools memory"},
        {u"glrenderingtime", "GL rendering"},     {u"fc1sh", "First element (city search) heap"},
    };
    for (const Case& c : cases) {
        GaugeSource source = make(c.key);
        // A null caption text marks the caption as ready; the text to show is then in
        // readyCaption.
        EXPECT_EQ(source.caption.text, nullptr);
        EXPECT_EQ(diagNarrow(source.readyCaption), c.caption);
        EXPECT_FALSE(source.readyDescription.isEmpty());
    }
    EXPECT_EQ(diagNarrow(make(u"indexchecktime").readyDescription), "Time spent opening map.");
    EXPECT_EQ(diagNarrow(make(u"indexingtime").readyDescription), "Time spent opening map.");

    // Every counter of the map gauges has its field, under the counter's name.
    int fields = 0;
    for (std::uint32_t i = 0; i < DiagC::kCount; ++i) {
        const auto c = static_cast<DiagC::Counter>(i);
        // This counter's field is registered with the system fields, which the fixture leaves out.
        if (c == DiagC::kPoiTime) continue;
        const std::string name(DiagC::name(c));
        // Widening char by char is right for ASCII names, and counter names double as gauge keys.
        const std::u16string wide(name.begin(), name.end());
        const os::String key(wide.c_str());
        EXPECT_NE(factories_.find(key), nullptr) << name;
        ++fields;
    }
    // Guards the number of counters as well as their fields: a new counter without a field fails
    // in the loop, and one with a field fails here until the figure is raised.
    EXPECT_EQ(fields, 49);
}

TEST_F(DiagnosticFieldsTest, MemoryCleanerCountsTheReleaseAttempts) {
    GaugeSource cleaner = make(u"memorycleaner");
    ASSERT_TRUE(cleaner.field);
    EXPECT_EQ(cleaner.caption.text, nullptr);
    EXPECT_EQ(diagNarrow(cleaner.readyCaption), "Memory Cleaner");
    // The release count belongs to a process-wide object and may already have been raised by
    // earlier tests, so the checks are relative to it.
    const std::int32_t before = os::MemoryPressure::instance().releaseCount();
    EXPECT_EQ(diagText(*cleaner.field, grouping_), std::to_string(before) + "|");
    // One call counts as one attempt. The field made earlier must show the new count, as it reads
    // the figure at each draw.
    os::MemoryPressure::instance().release(1);
    EXPECT_EQ(diagText(*cleaner.field, grouping_), std::to_string(before + 1) + "|");
}

// The real figures differ from run to run, so the test checks their form: some value, not "N/A",
// with one of the byte units.
TEST_F(DiagnosticFieldsTest, MemoryFieldsReportTheAllocator) {
    GaugeSource heap = make(u"heap");
    GaugeSource memory = make(u"memory");
    ASSERT_TRUE(heap.field);
    ASSERT_TRUE(memory.field);
    EXPECT_EQ(diagNarrow(os::String(heap.caption.text)), "Memory used");
    EXPECT_EQ(diagNarrow(os::String(memory.caption.text)), "Free Memory");
    const std::set<std::string> byteUnits = {"B", "KB", "MB", "GB", "TB"};
    for (GaugeField* field : {heap.field.get(), memory.field.get()}) {
        os::String value;
        os::String unit;
        field->valueText(value, unit, grouping_);
        EXPECT_FALSE(value.isEmpty());
        EXPECT_NE(diagNarrow(value), "N/A");
        EXPECT_EQ(byteUnits.count(diagNarrow(unit)), 1u) << diagNarrow(unit);
    }
}

// The fake application thread's processor time, in 100-nanosecond units.
std::uint64_t gFieldThreadTime = 0;
// A free function can carry no state of its own, so the time it returns sits in the global above
// and the test moves it there.
std::uint64_t fieldThreadTime() { return gFieldThreadTime; }

TEST(CpuFieldTest, LoadBetweenTwoDrawsInPercent) {
    struct Case {
        std::uint32_t busyMs;
        std::uint32_t elapsedMs;
        const char* text;
    };
    // Load is processor time over elapsed time: 300 ms busy in 1000 ms gives 30. Fractions are
    // cut, so 5 ms, half a percent, reads 0, and 2500 ms in 1000 ms is held at 100.
    const Case cases[] = {
        {5, 1000, "0|%"},    {20, 1000, "1|%"},
        {300, 1000, "30|%"}, {2500, 1000, "100|%"},  // more processor time than wall-clock time
        {0, 0, "0|%"},                               // the same tick: divided by 1 ms
    };
    DiagnosticUnits units(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        os::ManualTickSource ticks(40000);
        // The manual ticks must be in place before the field is made and first drawn, or its
        // baseline would come from the real clock.
        os::ScopedTickSource installed(ticks);
        gFieldThreadTime = 1000000;
        CpuField field(&fieldThreadTime);
        // The first draw sets the baseline for processor time and ticks; its text is of no
        // interest. Without it the second draw would not measure the interval of this row.
        diagText(field, units);
        // One millisecond is 10000 units of 100 ns, so 300 ms adds 3000000.
        gFieldThreadTime += std::uint64_t{c.busyMs} * 10000;
        ticks.advance(c.elapsedMs);
        EXPECT_EQ(diagText(field, units), c.text);
    }
}

// The flags of the last fix decide whether a value is shown, not the value itself. Both fields
// start with the flag clear and so draw as a bare "|" until a fix arrives.
TEST(DgpsFieldsTest, ShowTheFixValuesWhileTheirBitsAreSet) {
    DiagnosticUnits units(true);
    DgpsAgeField age;
    DgpsStationField station;
    EXPECT_EQ(diagText(age, units), "|");
    EXPECT_EQ(diagText(station, units), "|");

    app::GpsFix fix;
    fix.dgpsAge = 4.0f;
    fix.dgpsStation = 12;
    fix.flags = app::GpsFix::FIX_DGPS_AGE | app::GpsFix::FIX_DGPS_STATION;
    age.onFix(fix);
    station.onFix(fix);
    EXPECT_EQ(diagText(age, units), "4.0|s");
    // The station number is padded to four digits, so 12 reads "0012"; longer numbers are shown
    // whole.
    EXPECT_EQ(diagText(station, units), "0012|");

    // 0xFFFF is also the initial value of the station member, but with the flag set it is an
    // ordinary number and reads "65535".
    fix.dgpsStation = 0xFFFF;
    station.onFix(fix);
    EXPECT_EQ(diagText(station, units), "65535|");

    // A fix without the bits blanks both on the next draw.
    fix.flags = app::GpsFix::FIX_POSITION;
    age.onFix(fix);
    station.onFix(fix);
    EXPECT_EQ(diagText(age, units), "|");
    EXPECT_EQ(diagText(station, units), "|");
    // The loss of the position leaves them as they are.
    fix.flags = app::GpsFix::FIX_DGPS_STATION;
    station.onFix(fix);
    // The field does not override onFixLost; its station changes through onFix alone.
    station.onFixLost();
    EXPECT_EQ(diagText(station, units), "65535|");
}

TEST(SystemFieldsTest, SettingsWritesCountTheSavesSinceStart) {
    os::testing::TempDeviceRoot root;
    // The folder has to exist before the registry is opened on it.
    root.makeFolder("cfg");
    os::SettingsRegistry registry;
    registry.open(os::Path(u"\\cfg"), 8);
    os::UInt64Setting some(registry, u"Some", 0);
    // Nothing has been written since the registry opened.
    EXPECT_EQ(registry.storage()->saveCount(), 0u);
    GaugeFactories factories;
    addSystemDiagnosticFields(factories, registry);
    const GaugeFactory* factory = factories.find(os::String(u"SettingsWrites"));
    ASSERT_NE(factory, nullptr);
    GaugeSource source = (*factory)();
    EXPECT_EQ(diagNarrow(os::String(source.caption.text)), "Settings writes");
    DiagnosticUnits units(true);
    const std::uint32_t before = registry.storage()->saveCount();
    EXPECT_EQ(diagText(*source.field, units), std::to_string(before) + "|");
    // The new value differs from the default 0, so the save has something to write.
    some.set(5);
    ASSERT_TRUE(registry.storage()->save());
    const std::uint32_t after = registry.storage()->saveCount();
    // Asks for growth rather than for an exact step, then holds the field to whatever the storage
    // reports.
    EXPECT_GT(after, before);
    EXPECT_EQ(diagText(*source.field, units), std::to_string(after) + "|");

    for (const char16_t* key : {u"cpu", u"systemtime", u"dgpsupdateage", u"dgpsstationid", u"poitime"})
        EXPECT_NE(factories.find(os::String(key)), nullptr) << diagNarrow(os::String(key));

    // This test has no fixture to clear the counters, so it does so before and after its own use.
    DiagC::resetAll();
    DiagC::at(DiagC::kPoiTime) = 1500;
    // The source made here is a temporary that lives until the end of the full expression, so the
    // field stays valid while diagText draws it.
    EXPECT_EQ(diagText(*(*factories.find(os::String(u"poitime")))().field, units), "1 500|ms");
    DiagC::resetAll();

    // The second may change while the field is drawn, so the time is taken before and after and
    // either text is accepted: shown between 12:00:01 and 12:00:02, both would pass.
    const os::String timeBefore = os::DateTime(false).format(u"%X");
    const std::string shown = diagText(*(*factories.find(os::String(u"systemtime")))().field, units);
    const os::String timeAfter = os::DateTime(false).format(u"%X");
    EXPECT_TRUE(shown == diagNarrow(timeBefore) + "|" || shown == diagNarrow(timeAfter) + "|") << shown;
}

// --- The figures of the run ----------------------------------------------------

// A map whose reported name is what the test says, as an atlas reports the
// name of its group.
class RunNamedMap final : public map::testing::TestMap {
public:
    RunNamedMap(const char16_t* path, const char16_t* reported)
        : TestMap(map::MapFileLocation{os::String(path)}), reported_(reported) {}
    void getName(os::String& out) override {
        if (reported_ == nullptr)
            TestMap::getName(out);
        else
            out = os::String(reported_);
    }

private:
    // The pointer is kept, not the text, so the caller's string must outlive the map; the tests
    // pass literals.
    const char16_t* reported_;
};

TEST_F(DiagnosticFieldsTest, MapFileShowsTheFileNameOfTheShownMap) {
    EXPECT_EQ(text(u"mapfile", grouping_), "|");
    struct Case {
        const char16_t* path;
        const char16_t* reported;  // null: what the map itself reports
        const char* text;
    };
    // What is shown comes from the reported name, cut after its last backslash:
    // "Europe\Germany\Berlin" gives "Berlin" although the path ends in atlas.idx. A name without a
    // backslash is shown whole.
    const Case cases[] = {
        {u"\\Maps\\town.ym7", nullptr, "town.ym7|"},
        {u"\\Maps\\atlas.idx", u"Europe\\Germany\\Berlin", "Berlin|"},
        {u"\\Maps\\atlas.idx", u"Demo town", "Demo town|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RunNamedMap shown(c.path, c.reported);
        map::Map::setCurrentMap(&shown);
        EXPECT_EQ(text(u"mapfile", grouping_), c.text);
        // The current map is a global pointer to a local of this loop, so it must be cleared
        // before the map goes out of scope.
        map::Map::setCurrentMap(nullptr);
    }
    GaugeSource source = make(u"mapfile");
    EXPECT_EQ(source.caption.text, nullptr);
    EXPECT_EQ(diagNarrow(source.readyCaption), "File Name");
}

// A GPS controller whose hub is a real one.
class RunGpsController final : public app::GpsControllerSeam {
public:
    // Whether the controller has a live source is answered by the hub itself, so connecting a
    // receiver to the hub is enough to make it active for the fields.
    explicit RunGpsController(os::ApplicationBaseSeam& application) : hub(application) {}
    bool isHubRunning() override { return hub.isConnected(); }
    bool isSwitchedOff() override { return false; }
    bool isRouteDemoActive() override { return false; }
    bool hasLiveSource() override { return hub.isConnected(); }
    void switchOffOrResume(std::int32_t) override {}
    void switchOnOrHold(std::int32_t) override {}
    app::GpsSourceHub* sourceHub() override { return &hub; }
    bool hasSourceFactory(const app::Service*) override { return false; }
    void addSourceFactory(std::unique_ptr<app::Service>) override {}

    gps::GpsSourceHub hub;
};

class RunReceiver final : public gps::FixSource {
public:
    os::String name() const override { return gps::sourceKindName(gps::kSourceComPorts); }
};

class RunRoutes final : public app::testing::QuietRouteManager {
public:
    std::int32_t getLastBuildMs() override { return buildMs; }
    std::int32_t buildMs = 0;
};

class RunApplication final : public app::testing::QuietApplication {
public:
    // Gives the tests a way to set the duration that the application otherwise keeps to itself and
    // its derived classes.
    void setStartupDuration(std::int32_t ms) { startupDurationMs_ = ms; }
};

// Takes the ticks on by its delay each time it is painted.
class RunSlowWindow final : public app::testing::RecordingWindow {
public:
    RunSlowWindow(std::vector<std::string>& log, os::ManualTickSource& ticks)
        : RecordingWindow("slow", log), ticks_(ticks) {}
    // The ticks move inside the paint call, so a redraw timed around it measures exactly the
    // delay.
    void paint(graphics::Painter& painter) override {
        ticks_.advance(delay);
        RecordingWindow::paint(painter);
    }
    std::uint32_t delay = 0;

private:
    os::ManualTickSource& ticks_;
};

class RunDiagnosticsTest : public ::testing::Test {
protected:
    RunDiagnosticsTest() {
        previousUnits_ = os::ApplicationSeam::setUnits(&units_);
        app_.host().start();
        // The matcher is looked up through the fixture at each draw, so a test may create it after
        // the fields are registered. No speed-camera load times are passed, which leaves that
        // figure untimed.
        addRunDiagnosticFields(factories_, app_, [this] { return matcher_.get(); });
    }
    // The body runs before the members are destroyed, so units_ is still alive when the seam lets
    // go of it.
    ~RunDiagnosticsTest() override { os::ApplicationSeam::setUnits(previousUnits_); }

    std::unique_ptr<GaugeField> field(const char16_t* key) {
        const GaugeFactory* factory = factories_.find(os::String(key));
        EXPECT_NE(factory, nullptr) << diagNarrow(os::String(key));
        return factory != nullptr ? (*factory)().field : nullptr;
    }
    std::string text(const char16_t* key) {
        std::unique_ptr<GaugeField> made = field(key);
        return made ? diagText(*made, units_) : "no field";
    }

    // Members are built in this order and destroyed in reverse. The manual ticks are installed
    // before the application is built and removed after it is gone, so the application does not
    // see the real clock.
    os::ManualTickSource ticks_{5000};
    os::ScopedTickSource installedTicks_{ticks_};
    // The screen comes before the application, as in the program.
    app::testing::FakeNativeWindow window_{320, 240};
    app::testing::FakeDisplay display_{window_, {320, 240, 96}, app::Display::kFormat32};
    app::testing::FakePlatformWindow platform_{&display_};
    RunApplication app_;
    std::unique_ptr<guidance::RoadMatcher> matcher_;
    GaugeFactories factories_;
    DiagnosticUnits units_{true};
    os::UnitPreferences* previousUnits_ = nullptr;
};

TEST_F(RunDiagnosticsTest, TimesReadTheirKeepersAndZeroWithoutThem) {
    // Nothing measured yet, and no route manager or road matcher.
    for (const char16_t* key : {u"inittime", u"redrawtime", u"routingtime", u"lortime"})
        EXPECT_EQ(text(key), "0|ms") << diagNarrow(os::String(key));

    app_.setStartupDuration(1234567);
    EXPECT_EQ(text(u"inittime"), "1 235 000|ms");

    auto routes = std::make_unique<RunRoutes>();
    // Ownership moves to the application in the next statement; this reference keeps the object
    // within reach, and moving the pointer does not move the object.
    RunRoutes& kept = *routes;
    app_.setRouteManager(std::move(routes));
    kept.buildMs = 999;
    EXPECT_EQ(text(u"routingtime"), "999|ms");
    kept.buildMs = 1234;
    EXPECT_EQ(text(u"routingtime"), "1 234|ms");

    // The matcher times its whole search for a fix, asking for the atlas
    // included.
    matcher_ = std::make_unique<guidance::RoadMatcher>([this]() -> guidance::RoadQueries* {
        // The lookup takes 12 ms and finds no atlas. The matcher must count that time even though
        // there is nothing to search.
        ticks_.advance(12);
        return nullptr;
    });
    app::GpsFix fix;
    fix.flags = app::GpsFix::FIX_TIME | app::GpsFix::FIX_POSITION | app::GpsFix::FIX_SPEED;
    matcher_->onFix(fix);
    EXPECT_EQ(text(u"lortime"), "12|ms");
}

TEST_F(RunDiagnosticsTest, RedrawTimeIsTheLastWholeScreenRedraw) {
    app::testing::bringUp(window_, app_.host().pump(), 320, 240);
    std::vector<std::string> log;
    RunSlowWindow slow(log, ticks_);
    app_.windowStack().push(&slow);
    app_.windowStack().activateTop();
    // The shorter delay comes second on purpose: 7 at the end shows that the last redraw is kept,
    // not the longest (1500) or the sum (1507).
    for (std::uint32_t delay : {1500u, 7u}) {
        slow.delay = delay;
        app_.redraw(true);
        EXPECT_EQ(app_.lastRedrawTime(), static_cast<std::int32_t>(delay));
    }
    EXPECT_EQ(text(u"redrawtime"), "7|ms");
    // The stack holds a pointer to a window local to this test, so it must be emptied before the
    // window is destroyed.
    app_.windowStack().clear();
}

TEST_F(RunDiagnosticsTest, DataFailuresCountTheActiveReceiversDamagedData) {
    // Without a GPS controller.
    EXPECT_EQ(text(u"protocolerrors"), "0|");
    // A reset with no controller must simply do nothing.
    field(u"protocolerrors")->reset();

    auto controller = std::make_unique<RunGpsController>(app_);
    // Taken before the controller is handed over; the hub stays at the same place inside it.
    gps::GpsSourceHub& hub = controller->hub;
    app_.setGpsController(std::move(controller));
    RunReceiver receiver;
    receiver.addToDataCounter(4);
    // The hub is not connected: no receiver is active.
    EXPECT_EQ(text(u"protocolerrors"), "0|");
    // With no active receiver the reset has no target, so the 4 already counted by the unconnected
    // one must survive.
    field(u"protocolerrors")->reset();
    EXPECT_EQ(receiver.dataCounter(), 4u);

    hub.connect(&receiver);
    // Brings the count to 4 + 12336 = 12340, which also shows that connecting does not clear what
    // was counted before.
    receiver.addToDataCounter(12340 - 4);
    // Grouped with the application's preferences, whatever the drawing's.
    std::unique_ptr<GaugeField> failures = field(u"protocolerrors");
    DiagnosticUnits plain(false);
    EXPECT_EQ(diagText(*failures, plain), "12 340|");
    // The reset clears the receiver's own counter, so the next damaged item reads 1.
    failures->reset();
    EXPECT_EQ(diagText(*failures, units_), "0|");
    receiver.addToDataCounter(1);
    EXPECT_EQ(diagText(*failures, units_), "1|");
    // The receiver is a local and the hub belongs to the application, which lives longer, so the
    // link is cut here.
    hub.disconnect();
}

TEST_F(RunDiagnosticsTest, SpeedcamLoadTimeIsUndefinedUntilEitherFigureIsSet) {
    EXPECT_EQ(text(u"warnloadtime"), "Undefined|ms");
    struct Case {
        std::int32_t first;
        std::int32_t second;
        const char* text;
    };
    // One nonzero figure is enough to leave "Undefined", and the other is then shown as 0. The
    // figures are not grouped, although the preferences ask for it: 1500 stays "1500". The unit is
    // "ms" in either case.
    const Case cases[] = {
        {0, 0, "Undefined|ms"},
        {1500, 0, "1500 (0)|ms"},
        {0, 7, "0 (7)|ms"},
        {12, 34, "12 (34)|ms"},
    };
    for (const Case& c : cases) {
        SpeedcamLoadTimeField timed([&c](std::int32_t& first, std::int32_t& second) {
            first = c.first;
            second = c.second;
        });
        EXPECT_EQ(diagText(timed, units_), c.text);
    }
}

// A speed-camera query that finds nothing, and whose search takes the ticks
// on by its time.
class TimedSpeedcamQuery final : public warnings::WarningQuery {
public:
    TimedSpeedcamQuery(os::ManualTickSource& ticks, std::uint32_t ms) : ticks_(ticks), ms_(ms) {}
    os::RefPtr<warnings::WarningObject> current() override { return nullptr; }
    bool isValid() override { return false; }
    // The one place where the search takes time. Returning false ends the search after a single
    // step, so its duration equals ms_ exactly.
    bool advance() override {
        ticks_.advance(ms_);
        return false;
    }
    std::int32_t kind() const override { return warnings::kSpeedcamSource; }
    std::int32_t distance() override { return -1; }

private:
    os::ManualTickSource& ticks_;
    std::uint32_t ms_;
};

class TimedSpeedcamSource final : public warnings::WarningSource {
public:
    TimedSpeedcamSource(os::ManualTickSource& ticks, std::uint32_t ms) : ticks_(ticks), ms_(ms) {}
    std::int32_t kind() const override { return warnings::kSpeedcamSource; }
    // Ignores the path, since the query finds nothing on any. Making the query moves no ticks;
    // that is left to its advance.
    std::unique_ptr<warnings::WarningQuery> createQuery(const os::RefPtr<warnings::PathContext>&) override {
        return std::make_unique<TimedSpeedcamQuery>(ticks_, ms_);
    }

private:
    os::ManualTickSource& ticks_;
    std::uint32_t ms_;
};

TEST_F(RunDiagnosticsTest, WarnsSearchTimeIsTheEnginesLastSpeedcamSearchUngrouped) {
    const GaugeFactory* factory = factories_.find(os::String(u"warns_search_time"));
    ASSERT_NE(factory, nullptr);
    GaugeSource source = (*factory)();
    EXPECT_EQ(source.caption.text, nullptr) << "a ready caption, never translated";
    EXPECT_EQ(diagNarrow(source.readyCaption), "Warns search time");
    ASSERT_NE(source.field, nullptr);
    EXPECT_EQ(diagText(*source.field, units_), "0|ms") << "no engine in the module table";

    // The field made before the engine came reads the engine there now.
    for (const std::uint32_t ms : {7u, 1234u}) {
        SCOPED_TRACE(ms);
        // The engine is given the path, the event dispatcher and the source by reference or
        // pointer, and all are locals of this loop, so they have to be made before it.
        warnings::testing::FakePathAhead pathAhead;
        os::RefPtr<warnings::testing::EventPath> path = warnings::testing::EventPath::make({0, 5000});
        pathAhead.context = path->asContext();
        os::EventDispatcher speedcamEvents;
        TimedSpeedcamSource speedcams(ticks_, ms);
        app_.modules().enter(
            std::make_unique<warnings::WarningsEngine>(std::vector<warnings::WarningSource*>{&speedcams},
                                                       pathAhead, speedcamEvents));
        ASSERT_NE(app_.modules().find<warnings::WarningsEngine>(), nullptr);
        EXPECT_EQ(diagText(*source.field, units_), std::to_string(ms) + "|ms");
        // Must come before the end of the iteration, while the locals the engine refers to still
        // exist. It also makes room for the next engine and brings the field back to 0.
        app_.modules().destroy<warnings::WarningsEngine>();
    }
    EXPECT_EQ(diagText(*source.field, units_), "0|ms");
}

TEST_F(RunDiagnosticsTest, RunFieldsCarryTranslatableCaptions) {
    struct Case {
        const char16_t* key;
        const char* caption;
        const char* description;
    };
    // "warns_search_time" is registered by the same call but has a ready caption, so it does not
    // belong in this table.
    const Case cases[] = {
        {u"inittime", "Initialization", "Time spent to initialize the application."},
        {u"warnloadtime", "SpeedCam load time", "Time spent to load speedcam data."},
        {u"lortime", "Lock on Road", "Time spent to find nearest road to lock on road."},
        {u"protocolerrors", "Data Failures",
         "The increasing counter of damaged data (CRC failures) obtained from the GPS receiver. If the value "
         "is "
         "non-zero and steadily rises, this may be caused by a faulty electrical connection in the serial "
         "cable."},
        {u"redrawtime", "Redraw", "Redraw time"},
        {u"routingtime", "Routing", "Time spent on automatic routing."},
    };
    for (const Case& c : cases) {
        const GaugeFactory* factory = factories_.find(os::String(c.key));
        ASSERT_NE(factory, nullptr) << c.caption;
        GaugeSource source = (*factory)();
        // Stops here on a null caption, because the next line builds a string from it.
        ASSERT_NE(source.caption.text, nullptr) << c.caption;
        EXPECT_EQ(diagNarrow(os::String(source.caption.text)), c.caption);
        EXPECT_EQ(diagNarrow(os::String(source.description.text)), c.description);
    }
}

}  // namespace
}  // namespace screens
