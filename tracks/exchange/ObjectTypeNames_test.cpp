/*
 * Checks the name lookup by comparing UTF-8 text with expected names. One test walks a list of
 * codes at the edges of the normalised ranges, with the kinds, variants and alternate flags that
 * change or empty the result; another samples rows of the tables; the last loads a small German
 * catalogue written to a temporary folder. The translator is one shared instance, so that test
 * unloads it again before comparing.
 */
#include "tracks/exchange/ObjectTypeNames.h"

#include <gtest/gtest.h>

#include <string>

#include "base/testing/MOWriter.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"
#include "base/text/Locale.h"
#include "base/text/String.h"
#include "base/text/Translator.h"

namespace tracks {
namespace {

// Converts the result so that expectations can be plain string literals and a failure prints
// readable text; an empty name becomes an empty string.
std::string typeNameUtf8(std::int32_t kind, std::uint16_t code, bool alternate, std::uint32_t variant) {
    return os::toUtf8String(mapObjectTypeName(kind, code, alternate, variant));
}

TEST(ObjectTypeNamesTest, CodesAreNormalisedAndLookedUpInTheTableOfTheirKind) {
    struct Case {
        const char* what;
        std::int32_t kind;
        std::uint16_t code;
        bool alternate;
        std::uint32_t variant;
        // The exact text expected, spaces included; an empty string means that the lookup finds no
        // row or refuses the combination.
        const char* name;
    };
    const Case cases[] = {
        {"the first point row", 0, 0x0100, false, 0, "Large city, over 10M"},
        {"the short city name by variant bit 0", 0, 0x0100, false, 1, "Large city"},
        {"only bit 0 of the variant counts", 0, 0x0100, false, 2, "Large city, over 10M"},
        {"the odd code itself", 0, 0x0101, false, 0, "Large city"},
        {"the last city range", 0, 0x1100, false, 1, "Settlement"},
        {"0x12xx is no city: the variant adds nothing", 0, 0x1200, false, 1, "Marina with facilities"},
        {"0x2Axx takes no variant either", 0, 0x2A00, false, 1, "Dining"},
        {"0x1A05 has the name of 0x1605", 0, 0x1A05, false, 0, "Daybeacon, green square"},
        {"0x17xx is the lowest shared range", 0, 0x1700, false, 0, "Navaid"},
        {"0x1Bxx is the highest shared range", 0, 0x1B16, false, 0, "Navaid, multi colored"},
        {"0x1Cxx has names of its own", 0, 0x1C05, false, 0, "Obstruction, visible at high water"},
        {"a shared code that 0x16xx lacks", 0, 0x1A17, false, 0, ""},
        {"the name keeps its trailing space", 0, 0xF70B, false, 0, "Jeweller's "},
        {"the last point row", 0, 0xF901, false, 0, "Circus"},
        {"a point code no row holds", 0, 0x1300, false, 0, ""},
        {"the population range of a city", 0, 0x0300, true, 0, "2-5M"},
        {"the last population range", 0, 0x1100, true, 0, "less 100"},
        {"population range with the short-name bit", 0, 0x0300, true, 1, ""},
        {"the population table has no odd codes", 0, 0x0301, true, 0, ""},
        {"the population table has no navaids", 0, 0x1A05, true, 0, ""},
        {"the polyline 0", 1, 0x00, false, 0, "Road"},
        {"the last polyline", 1, 0x49, false, 0, "Traffic lane"},
        {"polylines take no variant", 1, 0x00, false, 1, "Road"},
        {"polylines take no alternate table", 1, 0x01, true, 0, "Major highway"},
        {"a polyline code no row holds", 1, 0x0D, false, 0, ""},
        {"polyline codes are not normalised", 1, 0x1A14, false, 0, ""},
        {"kind 2 is a polygon", 2, 0x01, false, 0, "Large urban area"},
        {"kind 3 is a polygon too", 3, 0x98, false, 0, "Grass-plot"},
        {"polygons take no variant", 2, 0x05, false, 1, "Parking"},
        {"kind 4 names nothing", 4, 0x01, false, 0, ""},
        {"a negative kind names nothing", -1, 0x0100, false, 0, ""},
    };
    for (const Case& c : cases) {
        // All cases share one expectation, so the trace is what tells which of them failed; the
        // loop goes on to the others.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(typeNameUtf8(c.kind, c.code, c.alternate, c.variant), c.name);
    }
}

TEST(ObjectTypeNamesTest, EveryTableIsWhole) {
    // The ends and a row from the middle of each table: a table cut short or
    // shifted by a row loses one of them.
    EXPECT_EQ(typeNameUtf8(0, 0x2F0F, false, 0), "Orvalis dealer");
    EXPECT_EQ(typeNameUtf8(0, 0x6618, false, 0), "Wooded area");
    EXPECT_EQ(typeNameUtf8(0, 0xF001, false, 0), "Bus station");
    // With alternate set, the same kind reads the population table, so this row guards that table
    // and not the point names.
    EXPECT_EQ(typeNameUtf8(0, 0x0A00, true, 0), "10-20K");
    EXPECT_EQ(typeNameUtf8(1, 0x27, false, 0), "Airport runway centerline");
    EXPECT_EQ(typeNameUtf8(2, 0x4C, false, 0), "Intermittent water");
    // Codes that two rows name alike keep their own row each.
    EXPECT_EQ(typeNameUtf8(1, 0x1A, false, 0), "Water or rail ferry");
    EXPECT_EQ(typeNameUtf8(1, 0x1B, false, 0), "Water or rail ferry");
}

TEST(ObjectTypeNamesTest, NamesAreTranslatedWhenLookedUp) {
    os::testing::TempDeviceRoot root;
    root.makeFolder("lang");
    // The catalogue translates two names. Cemetery occurs in both the point and the polygon table,
    // so one entry has to serve both; Major highway is absent, which exercises the fallback to the
    // source text.
    root.writeFile("lang/de_DE.mo", os::testing::moBytes({{"", "Content-Type: text/plain; charset=UTF-8\n"},
                                                          {"Cemetery", "Friedhof"},
                                                          {"Road",
                                                           "Stra\xC3\x9F"
                                                           "e"}}));
    os::Translator& translator = os::Translator::instance();
    ASSERT_TRUE(translator.loadLanguage(os::Locale(1031), os::String(u"\\lang")));
    const std::string point = typeNameUtf8(0, 0x6403, false, 0);
    const std::string area = typeNameUtf8(2, 0x1A, false, 0);
    const std::string line = typeNameUtf8(1, 0x00, false, 0);
    const std::string untranslated = typeNameUtf8(1, 0x01, false, 0);
    // The four names are already copied into strings, and the translator is unloaded before the
    // comparisons, so a mismatch cannot leave German names behind for a later test.
    translator.unload();
    EXPECT_EQ(point, "Friedhof");
    EXPECT_EQ(area, "Friedhof");
    // The literal is split because a hex escape takes in as many hex digits as follow it, and the
    // e would otherwise become part of the escape.
    EXPECT_EQ(line,
              "Stra\xC3\x9F"
              "e");
    EXPECT_EQ(untranslated, "Major highway");
}

}  // namespace
}  // namespace tracks
