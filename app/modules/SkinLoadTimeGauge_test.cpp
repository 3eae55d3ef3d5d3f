/*
 * Drives the gauge with lambdas in place of a real skin and compares the two texts it writes,
 * first without a loaded language and then with a small catalogue written to a temporary device
 * root. The last test pins the constants the gauge describes itself with.
 */
#include "app/modules/SkinLoadTimeGauge.h"

#include <gtest/gtest.h>

#include "base/testing/MOWriter.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Locale.h"
#include "base/text/Translator.h"

namespace app {
namespace {

TEST(SkinLoadTimeGaugeTest, ShowsMillisecondsAndUndefinedBeforeAnySkinLoaded) {
    // Only 0 means undefined: a negative time is printed as a number.
    const struct Case {
        std::int32_t loadTime;
        const char16_t* value;
    } cases[] = {{0, u"Undefined"}, {1, u"1"}, {1234, u"1234"}, {-7, u"-7"}, {2147483647, u"2147483647"}};
    for (const Case& c : cases) {
        SkinLoadTimeGauge gauge([&c] { return c.loadTime; });
        // Old text in the output must be replaced, not appended to.
        os::String value(u"stale");
        os::String unit;
        gauge.valueAndUnit(value, unit);
        EXPECT_EQ(value, os::String(c.value)) << c.loadTime;
        EXPECT_EQ(unit, os::String(u"ms"));
    }
}

TEST(SkinLoadTimeGaugeTest, TheUnitIsTranslatedAndUndefinedIsNot) {
    os::testing::TempDeviceRoot root;
    root.makeFolder("lang");
    // The catalogue translates "Undefined" too, so a value passed through translation would come
    // out as "Unknown" and fail the test.
    root.writeFile("lang/ru_RU.mo", os::testing::moBytes({{"", "Content-Type: text/plain; charset=UTF-8\n"},
                                                          {"ms", "\xD0\xBC\xD1\x81"},
                                                          {"Undefined", "Unknown"}}));
    os::Translator& translator = os::Translator::instance();
    ASSERT_TRUE(translator.loadLanguage(os::Locale(1049), os::String(u"\\lang")));
    SkinLoadTimeGauge gauge([] { return 0; });
    os::String value;
    os::String unit;
    gauge.valueAndUnit(value, unit);
    // The translator is a shared instance, so the language is unloaded once the texts are fetched
    // and does not reach other tests.
    translator.unload();
    EXPECT_EQ(value, os::String(u"Undefined"));
    EXPECT_EQ(unit, os::String(u"\u043C\u0441"));
}

TEST(SkinLoadTimeGaugeTest, DescribesItsKindAsTheDiagnosticGauges) {
    const GaugeKindDescription& kind = SkinLoadTimeGauge::kKind;
    EXPECT_EQ(kind.group, 11);
    EXPECT_EQ(os::String(kind.key), os::String(u"skinloadtime"));
    EXPECT_EQ(os::String(kind.caption), os::String(u"Skin load time"));
    EXPECT_EQ(os::String(kind.description), os::String(u"Time spent to load skin data."));
    EXPECT_EQ(kind.format, (std::array<std::uint8_t, 3>{0, 1, 0}));
    EXPECT_EQ(kind.flags, 0u);
    // A null callback is enough here, since styles returns a constant and never calls it.
    SkinLoadTimeGauge gauge(nullptr);
    EXPECT_EQ(gauge.styles(), (std::array<std::int32_t, 4>{66, 65, 64, 63}));
}

}  // namespace
}  // namespace app
