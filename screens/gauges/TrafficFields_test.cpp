/*
 * Tests the traffic fields through the registry, the way a screen would get them: a key finds a
 * factory, the factory makes a field, and the field is read or reset. The fixture registers the
 * fields against a quiet application that either has counters or has none. Tests feed bytes into
 * those counters and compare the formatted text or the counters left after a reset. A derived
 * fixture repeats the path without counters.
 */
#include "screens/gauges/TrafficFields.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/online/TrafficCounters.h"
#include "app/testing/QuietApplication.h"
#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "screens/gauges/GaugeRegistry.h"

namespace screens {
namespace {

using TrafficSet = app::TrafficCounters;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// Digit grouping is switched on, and the expected "1023 B" still carries no separator.
class TrafficGroupingUnits final : public os::UnitPreferences {
public:
    void refresh() override {}
    bool groupDigits() const override { return true; }
};

// Creates the counters only on request, so one class serves both the normal fixture and the one
// whose fields get no counters.
class CountingApplication final : public app::testing::QuietApplication {
public:
    explicit CountingApplication(bool withCounters) {
        if (withCounters) trafficStats_ = std::make_unique<TrafficSet>();
    }
};

// Each UTF-16 unit is cut to one char, which keeps the text intact only for ASCII, as the texts
// compared here are.
std::string trafficNarrow(const os::String& s) {
    std::string out;
    for (const char16_t* p = s.c_str(); *p != 0; ++p) out += static_cast<char>(*p);
    return out;
}

// The order matters: the caption test pairs these keys by index with its lists of captions and
// descriptions.
const char16_t* const kTrafficKeys[] = {u"trafficcurrentinbound", u"trafficcurrentoutbound",
                                        u"trafficcurrent",        u"traffictotalinbound",
                                        u"traffictotaloutbound",  u"traffictotal"};

// The registered factories refer to application_, so it is declared before factories_ and
// destroyed after it.
class TrafficFieldsTest : public ::testing::Test {
protected:
    explicit TrafficFieldsTest(bool withCounters = true) : application_(withCounters) {
        addTrafficFields(factories_, application_);
    }

    GaugeSource make(const char16_t* key) {
        const GaugeFactory* factory = factories_.find(os::String(key));
        // An ASSERT cannot be used in a function that returns a value. An unknown key is therefore
        // recorded as a failure and yields an empty source, whose missing field the callers check.
        EXPECT_NE(factory, nullptr) << trafficNarrow(os::String(key));
        return factory != nullptr ? (*factory)() : GaugeSource{};
    }
    // "value unit" of the field of the key, made afresh.
    std::string text(const char16_t* key) {
        GaugeSource source = make(key);
        if (!source.field) return "no field";
        os::String value;
        // The "?" would show up in the result if the field left the unit unset.
        os::String unit(u"?");
        source.field->valueText(value, unit, units_);
        return trafficNarrow(value) + " " + trafficNarrow(unit);
    }
    // Dereferences the pointer, so it may be called only in a fixture that has counters.
    TrafficSet& counters() { return *application_.trafficStats(); }

    CountingApplication application_;
    GaugeFactories factories_;
    TrafficGroupingUnits units_;
};

TEST_F(TrafficFieldsTest, CaptionsAreTheProgramsOwnAndTranslatable) {
    const char* captions[] = {"Incoming. Current", "Outcoming. Current", "Total. Current",
                              "Incoming.Total",    "Outgoing. All",      "Total.All"};
    const char* descriptions[] = {"Incoming traffic for the current session.",
                                  "Outgoing traffic for the current session.",
                                  "Total internet traffic for the current session.",
                                  "Incoming internet traffic for all time.",
                                  "Outgoing internet traffic for all time.",
                                  "Total internet traffic for all time."};
    for (int i = 0; i < 6; ++i) {
        GaugeSource source = make(kTrafficKeys[i]);
        ASSERT_NE(source.caption.text, nullptr);
        EXPECT_EQ(trafficNarrow(os::String(source.caption.text)), captions[i]);
        EXPECT_EQ(trafficNarrow(os::String(source.description.text)), descriptions[i]);
        EXPECT_TRUE(source.readyCaption.isEmpty());
    }
}

TEST_F(TrafficFieldsTest, FreshInstallationAfter2048BytesReceived) {
    // One add feeds the session and the all-time counters alike, so the 2048 bytes must appear
    // under both.
    counters().add(2048, 0);
    EXPECT_EQ(text(u"trafficcurrentinbound"), "2 KB");
    EXPECT_EQ(text(u"traffictotalinbound"), "2 KB");
    EXPECT_EQ(text(u"trafficcurrentoutbound"), "0 B");
    EXPECT_EQ(text(u"traffictotaloutbound"), "0 B");
    EXPECT_EQ(text(u"trafficcurrent"), "2 KB");
    EXPECT_EQ(text(u"traffictotal"), "2 KB");
}

TEST_F(TrafficFieldsTest, ByteSizesAcrossTheirUnitsAndPast32Bits) {
    struct Case {
        std::uint64_t received;
        std::uint64_t sent;
        const char* current;  // "trafficcurrent": both directions
    };
    // The sizes use steps of 1024: 1597000 / 1048576 is 1.52302, shown as 1.523 MB, and 4 GB plus
    // 1 MB is 4.00098, shown as 4.001 GB.
    const Case cases[] = {
        {1023, 0, "1023 B"},
        {1024, 0, "1 KB"},
        {1000, 24, "1 KB"},  // the sum crosses into KB
        {1536, 0, "1.5 KB"},
        {1597000, 0, "1.523 MB"},
        {4 * kGiB, 1 << 20, "4.001 GB"},  // above 2^32, kept exactly
        {3 * kGiB, 3 * kGiB, "6 GB"},
        {2048 * kGiB, 0, "2 TB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        // "trafficcurrent" reads just the two session counters, so clearing them is enough to
        // separate the cases; the all-time counters go on growing.
        counters().reset(TrafficSet::kSessionReceived);
        counters().reset(TrafficSet::kSessionSent);
        counters().add(c.received, c.sent);
        EXPECT_EQ(text(u"trafficcurrent"), c.current);
    }
}

TEST_F(TrafficFieldsTest, ResetClearsTheCountersOfItsFieldOnly) {
    struct Case {
        const char16_t* key;
        std::uint64_t left[4];
    };
    // The four numbers are what remains in session received, session sent, total received and
    // total sent.
    const Case cases[] = {
        {u"trafficcurrentinbound", {0, 20, 1010, 2020}}, {u"trafficcurrentoutbound", {10, 0, 1010, 2020}},
        {u"trafficcurrent", {0, 0, 1010, 2020}},         {u"traffictotalinbound", {10, 20, 0, 2020}},
        {u"traffictotaloutbound", {10, 20, 1010, 0}},    {u"traffictotal", {10, 20, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(trafficNarrow(os::String(c.key)));
        // Adding 1000 and 2000, clearing the session and adding 10 and 20 leaves 10, 20, 1010 and
        // 2020. The four values differ, so a reset of the wrong counter cannot go unnoticed.
        for (int i = 0; i < 4; ++i) counters().reset(i);
        counters().add(1000, 2000);
        counters().reset(TrafficSet::kSessionReceived);
        counters().reset(TrafficSet::kSessionSent);
        counters().add(10, 20);
        GaugeSource source = make(c.key);
        ASSERT_TRUE(source.field);
        source.field->reset();
        for (int i = 0; i < 4; ++i) EXPECT_EQ(counters().value(i), c.left[i]) << "counter " << i;
    }
}

// Runs the same registration with an application that has no counters; counters() must not be
// called here.
class TrafficFieldsWithoutCountersTest : public TrafficFieldsTest {
protected:
    TrafficFieldsWithoutCountersTest() : TrafficFieldsTest(false) {}
};

TEST_F(TrafficFieldsWithoutCountersTest, ShowNothingAndResetNothing) {
    for (const char16_t* key : kTrafficKeys) {
        SCOPED_TRACE(trafficNarrow(os::String(key)));
        GaugeSource source = make(key);
        ASSERT_TRUE(source.field);
        // Both strings start filled to tell the two outcomes apart: the value has to be cleared,
        // while the unit has to be left alone.
        os::String value(u"old");
        os::String unit(u"kept");
        source.field->valueText(value, unit, units_);
        EXPECT_TRUE(value.isEmpty());
        EXPECT_EQ(trafficNarrow(unit), "kept");
        // There is nothing to compare afterwards; the call only has to return without using the
        // null counters.
        source.field->reset();
    }
}

}  // namespace
}  // namespace screens
