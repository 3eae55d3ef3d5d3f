/*
 * Runs drawnRoadName() over a table of roads, where each row pairs a name, ref and kind with the
 * exact text expected. It needs no fixture, because the function depends on nothing but the road
 * passed in.
 */
#include "tools/demoatlas/DrawnTypes.h"

#include <gtest/gtest.h>

#include <string>

#include "mapwriter/Utf8Text.h"

namespace map::demo {
namespace {

// What a road's line is called in the drawn map, from its name, ref and kind.
TEST(DrawnRoadName, NameWinsElseEachNumberBehindItsShieldCode) {
    struct Case {
        const char* what;
        RoadKind kind;
        Names name;
        std::u16string ref;
        std::u16string drawn;
    };
    // The shield code stands in a literal of its own because a hex escape takes in every hex digit
    // that follows: "\x01A 7" would begin with the single character 0x1A. Adjacent literals are
    // joined only after escapes are read.
    const Case cases[] = {
        {"named road keeps its name",
         RoadKind::Primary,
         {u"Ringstraße", u"Ring Road"},
         u"B 40",
         u"Ringstraße"},
        {"english only", RoadKind::Secondary, {u"", u"Mill Lane"}, u"", u"Mill Lane"},
        {"motorway number",
         RoadKind::Motorway,
         {},
         u"A 7",
         u"\x01"
         u"A 7"},
        {"link shares the motorway's shield",
         RoadKind::MotorwayLink,
         {},
         u"A 7",
         u"\x01"
         u"A 7"},
        {"primary number",
         RoadKind::Primary,
         {},
         u"B 3",
         u"\x02"
         u"B 3"},
        {"other roads",
         RoadKind::Tertiary,
         {},
         u"L 3004",
         u"\x03"
         u"L 3004"},
        {"two numbers",
         RoadKind::Motorway,
         {},
         u"A 5;A 661",
         u"\x01"
         u"A 5\x01"
         u"A 661"},
        {"blanks and empty pieces",
         RoadKind::Primary,
         {},
         u" B 3 ;; ;B 8",
         u"\x02"
         u"B 3\x02"
         u"B 8"},
        {"control codes dropped",
         RoadKind::Motorway,
         {},
         u"A\x1C"
         u"5\x02",
         u"\x01"
         u"A5"},
        {"nothing at all", RoadKind::Residential, {}, u"", u""},
        {"only separators", RoadKind::Motorway, {}, u" ; ", u""},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message. As the check below is an EXPECT, the remaining rows
        // still run after a mismatch.
        SCOPED_TRACE(c.what);
        Road road;
        road.kind = c.kind;
        road.name = c.name;
        road.ref = c.ref;
        // Both sides are converted to UTF-8, so a mismatch is reported as ordinary strings.
        EXPECT_EQ(writer::utf8Of(drawnRoadName(road)), writer::utf8Of(c.drawn));
    }
}

}  // namespace
}  // namespace map::demo
