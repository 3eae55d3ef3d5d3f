#include "screens/gauges/DiagnosticFields.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/diagnostics/DiagnosticCounters.h"
#include "app/fixdispatch/GpsFix.h"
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
#include "screens/gauges/GaugeRegistry.h"

namespace screens {
namespace {

using DiagC = app::DiagnosticCounters;

class DiagnosticUnits final : public os::UnitPreferences {
public:
    explicit DiagnosticUnits(bool group) : group_(group) {}
    void refresh() override {}
    bool groupDigits() const override { return group_; }

private:
    bool group_;
};

std::string diagNarrow(const os::String& s) {
    std::string out;
    for (const char16_t* p = s.c_str(); *p != 0; ++p) out += static_cast<char>(*p);
    return out;
}

std::string diagText(GaugeField& field, const os::UnitPreferences& units) {
    os::String value;
    os::String unit;
    field.valueText(value, unit, units);
    return diagNarrow(value) + "|" + diagNarrow(unit);
}

class DiagnosticFieldsTest : public ::testing::Test {
protected:
    void SetUp() override {
        DiagC::resetAll();
        previousUnits_ = os::ApplicationSeam::setUnits(&applicationUnits_);
        addMapDiagnosticFields(factories_);
        addMemoryFields(factories_);
    }
    void TearDown() override {
        os::ApplicationSeam::setUnits(previousUnits_);
        DiagC::resetAll();
    }

    GaugeSource make(const char16_t* key) {
        const GaugeFactory* factory = factories_.find(os::String(key));
        EXPECT_NE(factory, nullptr) << diagNarrow(os::String(key));
        return factory != nullptr ? (*factory)() : GaugeSource{};
    }
    std::string text(const char16_t* key, const os::UnitPreferences& units) {
        GaugeSource source = make(key);
        return source.field ? diagText(*source.field, units) : "no field";
    }

    GaugeFactories factories_;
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
        DiagC::at(c.counter) = c.value;
        EXPECT_EQ(text(c.key, grouping_), c.text);
    }
    EXPECT_EQ(text(u"vbmpoolmem", grouping_), "0|B");
}

TEST_F(DiagnosticFieldsTest, HeapMarksReadNotAvailableUntilMeasured) {
    for (const char16_t* key : {u"fc1sh", u"fs1sh", u"fb1sh", u"fnheap", u"fn1sh", u"sfn1sh"})
        EXPECT_EQ(text(key, grouping_), "N/A|") << diagNarrow(os::String(key));
    DiagC::at(DiagC::kFs1sh) = 5;
    EXPECT_EQ(text(u"fs1sh", grouping_), "5|B");
    EXPECT_EQ(text(u"fb1sh", grouping_), "N/A|");
}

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
    make(u"maprenderings").field->reset();
    make(u"maprenderingtime").field->reset();
    EXPECT_EQ(DiagC::at(DiagC::kMapRenderings), 0);
    EXPECT_EQ(DiagC::at(DiagC::kMapRenderingTime), 40);
    DiagC::add(DiagC::kMapRenderings);
    EXPECT_EQ(text(u"maprenderings", grouping_), "1|");
}

TEST_F(DiagnosticFieldsTest, MapFieldsCarryReadyCaptions) {
    struct Case {
        const char16_t* key;
        const char* caption;
    };
    const Case cases[] = {
        {u"jamsrenderingtime", "Jams Draw."},     {u"indexingtime", " Indexation"},
        {u"trackrenderingtime", "Trk Rendering"}, {u"waypointrenderingtime", "Wpts Rendering"},
        {u"maprenderings", "Map Renderings"},     {u"vbmpoolmem", "VBManager Pools memory"},
        {u"glrenderingtime", "GL rendering"},     {u"fc1sh", "First element (city search) heap"},
    };
    for (const Case& c : cases) {
        GaugeSource source = make(c.key);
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
        if (c == DiagC::kPoiTime) continue;
        const std::string name(DiagC::name(c));
        const std::u16string wide(name.begin(), name.end());
        const os::String key(wide.c_str());
        EXPECT_NE(factories_.find(key), nullptr) << name;
        ++fields;
    }
    EXPECT_EQ(fields, 49);
}

TEST_F(DiagnosticFieldsTest, MemoryCleanerCountsTheReleaseAttempts) {
    GaugeSource cleaner = make(u"memorycleaner");
    ASSERT_TRUE(cleaner.field);
    EXPECT_EQ(cleaner.caption.text, nullptr);
    EXPECT_EQ(diagNarrow(cleaner.readyCaption), "Memory Cleaner");
    const std::int32_t before = os::MemoryPressure::instance().releaseCount();
    EXPECT_EQ(diagText(*cleaner.field, grouping_), std::to_string(before) + "|");
    os::MemoryPressure::instance().release(1);
    EXPECT_EQ(diagText(*cleaner.field, grouping_), std::to_string(before + 1) + "|");
}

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
std::uint64_t fieldThreadTime() { return gFieldThreadTime; }

TEST(CpuFieldTest, LoadBetweenTwoDrawsInPercent) {
    struct Case {
        std::uint32_t busyMs;
        std::uint32_t elapsedMs;
        const char* text;
    };
    const Case cases[] = {
        {5, 1000, "0|%"},    {20, 1000, "1|%"},
        {300, 1000, "30|%"}, {2500, 1000, "100|%"},  // more processor time than wall-clock time
        {0, 0, "0|%"},                               // the same tick: divided by 1 ms
    };
    DiagnosticUnits units(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        os::ManualTickSource ticks(40000);
        os::ScopedTickSource installed(ticks);
        gFieldThreadTime = 1000000;
        CpuField field(&fieldThreadTime);
        diagText(field, units);
        gFieldThreadTime += std::uint64_t{c.busyMs} * 10000;
        ticks.advance(c.elapsedMs);
        EXPECT_EQ(diagText(field, units), c.text);
    }
}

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
    EXPECT_EQ(diagText(station, units), "0012|");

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
    station.onFixLost();
    EXPECT_EQ(diagText(station, units), "65535|");
}

TEST(SystemFieldsTest, SettingsWritesCountTheSavesSinceStart) {
    os::testing::TempDeviceRoot root;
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
    some.set(5);
    ASSERT_TRUE(registry.storage()->save());
    const std::uint32_t after = registry.storage()->saveCount();
    EXPECT_GT(after, before);
    EXPECT_EQ(diagText(*source.field, units), std::to_string(after) + "|");

    for (const char16_t* key : {u"cpu", u"systemtime", u"dgpsupdateage", u"dgpsstationid", u"poitime"})
        EXPECT_NE(factories.find(os::String(key)), nullptr) << diagNarrow(os::String(key));

    DiagC::resetAll();
    DiagC::at(DiagC::kPoiTime) = 1500;
    EXPECT_EQ(diagText(*(*factories.find(os::String(u"poitime")))().field, units), "1 500|ms");
    DiagC::resetAll();

    const os::String timeBefore = os::DateTime(false).format(u"%X");
    const std::string shown = diagText(*(*factories.find(os::String(u"systemtime")))().field, units);
    const os::String timeAfter = os::DateTime(false).format(u"%X");
    EXPECT_TRUE(shown == diagNarrow(timeBefore) + "|" || shown == diagNarrow(timeAfter) + "|") << shown;
}

}  // namespace
}  // namespace screens
