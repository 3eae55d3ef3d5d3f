/*
 * Runs short coded texts through the name code functions and compares the text, the marked run,
 * the changed flag and the bytes around the output with expected values. Most tests are tables
 * walked by a loop, with the case name put on the trace so that a failure tells which row broke.
 * Output buffers are filled with '#' beforehand, which makes an unwritten place distinguishable
 * from a terminator or a result. Runs and flags are often preset to values the function must
 * replace, so a result left over from the caller shows up as a failure.
 */
#include "map/formats/objects/NameCodes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/text/String.h"
#include "base/text/Units.h"

namespace map {
namespace {

// Unit preferences that stay as constructed: refresh does nothing, so the unit cannot change
// during a test. Digit grouping is off, which lets the expected heights be written plainly, as
// 3281.
class Altitudes final : public os::UnitPreferences {
public:
    explicit Altitudes(std::int32_t unit) { elevationUnit = unit; }
    void refresh() override {}
    bool groupDigits() const override { return false; }
};

// Unit 0 makes the functions show feet and unit 1 metres. The tables keep pointers to these two
// objects, which outlive every test.
const Altitudes kFeetDisplay(0);
const Altitudes kMetreDisplay(1);

constexpr bool kFeetMap = true;
constexpr bool kMetreMap = false;
constexpr bool kFull = true;
constexpr bool kShort = false;
constexpr std::int32_t kPoint = kPointObjectClass;
constexpr std::int32_t kLine = kLineObjectClass;
// Stands for the classes that are neither point nor line, for which the split codes have no
// special meaning.
constexpr std::int32_t kArea = 2;

// Built from the stored length, so a character 0 inside the string would show in the comparison
// instead of ending it.
std::u16string str(const os::String& s) { return std::u16string(s.c_str(), s.length()); }

std::uint32_t size(const std::u16string& s) { return static_cast<std::uint32_t>(s.size()); }

// Checks all three fields, because kind, start and length are set at different moments of a scan.
// Failures are reported at these lines, so callers in a loop need their SCOPED_TRACE to identify
// the case.
void expectRun(const NameCodeRun& run, std::int32_t kind, std::int32_t start, std::int32_t length) {
    EXPECT_EQ(run.kind, kind);
    EXPECT_EQ(run.start, start);
    EXPECT_EQ(run.length, length);
}

// The literals are cut after some codes because a hex escape takes in every hex digit that
// follows: \x02 directly before B would be read as the single character 0x2B. The same cut is
// needed wherever a code precedes a digit or a letter from A to F.
TEST(NameCodes, StripTurnsSplitCodesIntoBlanksAndDropsTheRest) {
    EXPECT_EQ(str(stripNameCodes(os::String(u"A\x02"
                                            u"B\x1F"
                                            u"C"))),
              u"AB C");
    // Code 30 leaves a blank while tab, 1 and 27 vanish. Tab is treated differently by
    // applyNameCodes, which keeps it.
    EXPECT_EQ(str(stripNameCodes(os::String(u"Old\x1ENew\x09\x01X\x1BY"))), u"Old NewXY");
    EXPECT_EQ(str(stripNameCodes(os::String(u"plain"))), u"plain");
}

// The length includes the opening code: code 2 at position 0 followed by B12 gives 4, with code 31
// at position 4 ending the run. A run still open at the end keeps length -1, and the first run
// stays reported even when another run code follows it.
TEST(NameCodes, ScanReportsTheFirstRunInInputPositions) {
    struct Case {
        const char* name;
        std::u16string text;
        std::int32_t kind, start, length;
    } cases[] = {
        {"run up to the next code",
         u"\x02"
         u"B12\x1FX",
         2, 0, 4},
        {"run left open at the end",
         u"Main St \x03"
         u"A1",
         3, 8, -1},
        {"no codes", u"Main Street", 0, -1, -1},
        {"other codes do not open a run",
         u"A\x1F"
         u"B\x1E"
         u"C",
         0, -1, -1},
        {"character 0 ends the scan",
         std::u16string(u"A\0\x02"
                        u"B",
                        4),
         0, -1, -1},
        {"a second run code ends the first run",
         u"\x01"
         u"AB\x02"
         u"C",
         1, 0, 3},
        {"empty", u"", 0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The nines must be overwritten even for an empty text, which proves that the scan resets
        // the run itself.
        NameCodeRun run{9, 9, 9};
        scanNameCodes(c.text.data(), size(c.text), run);
        expectRun(run, c.kind, c.start, c.length);
    }
}

// One row of the table below. An empty run initializer means the defaults 0, -1, -1, so those rows
// also check that no run is reported.
struct ApplyCase {
    const char* name;
    std::int32_t objectClass;
    std::uint32_t type;
    bool mapInFeet;
    bool full;
    const os::UnitPreferences* units;
    std::u16string text;
    std::u16string expected;
    NameCodeRun run;
};

// For lines, the short form restarts the output at codes 27 and 30 and stops at 28 and 31, while
// the full form goes on and puts a blank for 30 and 31. Peak types, here 0x6400, 0x6500 and
// 0x66FF, read a height behind code 31 in both units: 1000 m times 3.2808 gives 3281 ft. Run
// positions count output characters without the code, so "Route " then code 2 then A1 gives start
// 6 and length 2. A second run code closes the first run but still replaces the kind, unlike in
// scanNameCodes.
TEST(NameCodes, ApplyShowsShortAndFullFormsAndHeights) {
    const ApplyCase cases[] = {
        {"line short form drops before code 30",
         kLine,
         0,
         kMetreMap,
         kShort,
         &kMetreDisplay,
         u"Old\x1ENew",
         u"New",
         {}},
        {"line full form blanks code 30",
         kLine,
         0,
         kMetreMap,
         kFull,
         &kMetreDisplay,
         u"Old\x1ENew",
         u"Old New",
         {}},
        {"line short form stops at code 31",
         kLine,
         0,
         kMetreMap,
         kShort,
         &kMetreDisplay,
         u"Main\x1FStreet",
         u"Main",
         {}},
        {"line full form blanks code 31",
         kLine,
         0,
         kMetreMap,
         kFull,
         &kMetreDisplay,
         u"Main\x1FStreet",
         u"Main Street",
         {}},
        {"line short form drops before code 27",
         kLine,
         0,
         kMetreMap,
         kShort,
         &kMetreDisplay,
         u"A\x1B"
         u"B",
         u"B",
         {}},
        {"line full form drops code 27",
         kLine,
         0,
         kMetreMap,
         kFull,
         &kMetreDisplay,
         u"A\x1B"
         u"B",
         u"AB",
         {}},
        {"line short form stops at code 28",
         kLine,
         0,
         kMetreMap,
         kShort,
         &kMetreDisplay,
         u"A\x1C"
         u"B",
         u"A",
         {}},
        {"line full form drops code 28",
         kLine,
         0,
         kMetreMap,
         kFull,
         &kMetreDisplay,
         u"A\x1C"
         u"B",
         u"AB",
         {}},
        {"peak of a metre map on a feet display",
         kPoint,
         0x6400,
         kMetreMap,
         kShort,
         &kFeetDisplay,
         u"Peak\x1F"
         u"1000",
         u"Peak 3281",
         {}},
        {"peak of a metre map on a metre display",
         kPoint,
         0x6400,
         kMetreMap,
         kShort,
         &kMetreDisplay,
         u"Peak\x1F"
         u"1000",
         u"Peak 1000",
         {}},
        {"peak of a feet map on a metre display",
         kPoint,
         0x66FF,
         kFeetMap,
         kShort,
         &kMetreDisplay,
         u"Hill\x1F"
         u"3281 ft",
         u"Hill 1000",
         {}},
        {"peak without a number stops after the blank",
         kPoint,
         0x6500,
         kMetreMap,
         kShort,
         &kFeetDisplay,
         u"Peak\x1Fhigh",
         u"Peak ",
         {}},
        {"other point stops at code 31",
         kPoint,
         0x6300,
         kMetreMap,
         kFull,
         &kFeetDisplay,
         u"Name\x1FRest",
         u"Name",
         {}},
        {"other classes ignore code 31",
         kArea,
         0x6400,
         kMetreMap,
         kShort,
         &kFeetDisplay,
         u"Name\x1FRest",
         u"NameRest",
         {}},
        {"points ignore the line codes",
         kPoint,
         0,
         kMetreMap,
         kShort,
         &kMetreDisplay,
         u"Old\x1ENew\x1B!",
         u"OldNew!",
         {}},
        {"tab, line feed and return stay, other codes go",
         kArea,
         0,
         kMetreMap,
         kShort,
         &kMetreDisplay,
         u"A\x09"
         u"B\x0A"
         u"C\x0D"
         u"D\x07"
         u"E",
         u"A\tB\nC\rDE",
         {}},
        {"character 0 ends the text",
         kArea,
         0,
         kMetreMap,
         kShort,
         &kMetreDisplay,
         std::u16string(u"AB\0CD", 5),
         u"AB",
         {}},
        {"run in output positions",
         kLine,
         0,
         kMetreMap,
         kFull,
         &kMetreDisplay,
         u"Route \x02"
         u"A1\x1Fx",
         u"Route A1 x",
         {2, 6, 2}},
        {"run left open",
         kLine,
         0,
         kMetreMap,
         kFull,
         &kMetreDisplay,
         u"Road \x04"
         u"B7",
         u"Road B7",
         {4, 5, -1}},
        {"a later run code changes only the kind",
         kArea,
         0,
         kMetreMap,
         kShort,
         &kMetreDisplay,
         u"\x01"
         u"A\x02"
         u"B\x03",
         u"AB",
         {3, 0, 1}},
    };
    for (const ApplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char16_t> out(64, u'#');
        NameCodeRun run{9, 9, 9};
        const std::uint32_t n = applyNameCodes(c.objectClass, c.type, c.mapInFeet, c.full, c.text.data(),
                                               size(c.text), out.data(), 64, run, *c.units, nullptr);
        EXPECT_EQ(std::u16string(out.data(), n), c.expected);
        // The terminator is not counted in the result, so it stands at index n.
        EXPECT_EQ(out[n], 0) << "terminated without a changed flag";
        expectRun(run, c.run.kind, c.run.start, c.run.length);
    }
}

// The flag lets a caller show its own text without a copy when there is nothing to change, so both
// the untouched buffer and the missing terminator are part of the contract.
TEST(NameCodes, ApplyWithChangedFlagWritesOnlyWhenCodesChangeTheText) {
    std::vector<char16_t> out(32, u'#');
    NameCodeRun run;
    // Starts as true so that the false expected below must come from the function.
    bool changed = true;
    const std::u16string plain = u"Main Street";
    EXPECT_EQ(applyNameCodes(kLine, 0, kMetreMap, kFull, plain.data(), size(plain), out.data(), 32, run,
                             kMetreDisplay, &changed),
              plain.size());
    EXPECT_FALSE(changed);
    // Compares all 32 characters, since a stray terminator would also count as a write.
    EXPECT_EQ(std::u16string(out.begin(), out.end()), std::u16string(32, u'#')) << "buffer untouched";

    const std::u16string coded = u"Main\x1FStreet";
    const std::uint32_t n = applyNameCodes(kLine, 0, kMetreMap, kFull, coded.data(), size(coded), out.data(),
                                           32, run, kMetreDisplay, &changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(std::u16string(out.data(), n), u"Main Street");
    EXPECT_EQ(out[n], u'#') << "not terminated with a changed flag";
}

// Without a flag one place is kept for the terminator, so capacity 5 holds four characters; with a
// flag all four places of capacity 4 are filled. A restart at code 30 empties the output, so X
// fits although the text before it was cut. After "Peak " a capacity of 12 leaves 7 places, which
// is refused although 3281 and a terminator need 5; the 12 places left by capacity 17 are enough.
TEST(NameCodes, ApplyKeepsWithinTheBuffer) {
    struct Case {
        const char* name;
        std::int32_t objectClass;
        std::uint32_t type;
        std::u16string text;
        std::uint32_t capacity;
        bool withFlag;
        std::u16string expected;
    } cases[] = {
        {"cut to capacity - 1 and terminated", kLine, 0, u"Main Street", 5, false, u"Main"},
        {"a reset after the cut writes again", kLine, 0, u"Main Street\x1EX", 5, false, u"X"},
        {"no room for the height: stops after the blank", kPoint, 0x6400,
         u"Peak\x1F"
         u"1000",
         12, false, u"Peak "},
        {"just room for the height", kPoint, 0x6400,
         u"Peak\x1F"
         u"1000",
         17, false, u"Peak 3281"},
        {"capacity 0 writes nothing", kLine, 0, u"Old\x1ENew", 0, false, u""},
        {"bulk copy before the first code fills the buffer", kArea, 0, u"Avenue\x1E", 4, true, u"Aven"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Eight guard characters follow the stated capacity. They also give the capacity 0 case a
        // real buffer, in which any write would be seen.
        std::vector<char16_t> out(c.capacity + 8, u'#');
        NameCodeRun run;
        bool changed = false;
        const std::uint32_t n =
            applyNameCodes(c.objectClass, c.type, kMetreMap, kShort, c.text.data(), size(c.text), out.data(),
                           c.capacity, run, kFeetDisplay, c.withFlag ? &changed : nullptr);
        EXPECT_EQ(std::u16string(out.data(), n), c.expected);
        for (std::size_t i = c.capacity; i < out.size(); ++i) {
            EXPECT_EQ(out[i], u'#') << "written past capacity at " << i;
        }
    }
}

// Heights are rounded to whole units and depths to one decimal: 12.5 ft times 0.3048 is 3.81,
// shown as 3.8, and 10 m becomes 32.8 ft. A label applies when the type is a height or depth and
// the map's unit differs from the display's. Here "12 m" is copied as it stands, whereas a peak's
// height in applyNameCodes may have a unit behind it.
TEST(NameCodes, ElevationLabelsInTheDisplayUnit) {
    struct Case {
        const char* name;
        std::int32_t objectClass;
        std::uint32_t type;
        bool mapInFeet;
        const os::UnitPreferences* units;
        std::u16string text;
        bool applies;
        std::u16string expected;
    } cases[] = {
        {"depth point of a feet map on a metre display", kPoint, 0x6200, kFeetMap, &kMetreDisplay, u"12.5",
         true, u"3.8"},
        {"depth point of a metre map on a metre display", kPoint, 0x6200, kMetreMap, &kMetreDisplay, u"12.5",
         false, u""},
        {"contour line of a metre map on a feet display", kLine, 0x20, kMetreMap, &kFeetDisplay, u"1000",
         true, u"3281"},
        {"last contour type", kLine, 0x22, kFeetMap, &kMetreDisplay, u"3281", true, u"1000"},
        {"depth line is one decimal", kLine, 0x25, kMetreMap, &kFeetDisplay, u"10", true, u"32.8"},
        {"height point", kPoint, 0x63FF, kMetreMap, &kFeetDisplay, u"100", true, u"328"},
        {"height point whose name is no number", kPoint, 0x6300, kMetreMap, &kFeetDisplay, u"Summit", true,
         u"Summit"},
        {"number with a unit behind it is copied", kPoint, 0x6300, kMetreMap, &kFeetDisplay, u"12 m", true,
         u"12 m"},
        {"number with letters behind it is copied", kLine, 0x20, kMetreMap, &kFeetDisplay, u"1000ft", true,
         u"1000ft"},
        {"number ending at a character 0", kPoint, 0x6300, kMetreMap, &kFeetDisplay,
         std::u16string(u"100\0m", 5), true, u"328"},
        {"feet map on a feet display", kLine, 0x20, kFeetMap, &kFeetDisplay, u"1000", false, u""},
        {"peak type is no height label", kPoint, 0x6400, kMetreMap, &kFeetDisplay, u"1000", false, u""},
        {"line outside the height types", kLine, 0x26, kMetreMap, &kFeetDisplay, u"1000", false, u""},
        {"other class", kArea, 0x20, kMetreMap, &kFeetDisplay, u"1000", false, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char16_t> out(32, u'#');
        EXPECT_EQ(formatElevationLabel(c.objectClass, c.type, c.mapInFeet, c.text.data(), size(c.text),
                                       out.data(), 32, *c.units),
                  c.applies);
        if (c.applies) {
            // The function returns no length, so the text is read up to its terminator.
            EXPECT_EQ(std::u16string(out.data()), c.expected);
        } else
            EXPECT_EQ(out[0], u'#') << "nothing written";

        os::String label;
        elevationLabelText(label, c.objectClass, c.type, c.mapInFeet, c.text.data(), size(c.text), *c.units);
        // elevationLabelText always yields something to show: the label where one applies, else
        // the whole input.
        EXPECT_EQ(str(label), c.applies ? c.expected : c.text);
    }
}

// 12345 m is about 40503 ft, and capacity 3 leaves room for its first two digits. A number is thus
// cut like any other text, so callers must pass a buffer large enough for the converted value.
TEST(NameCodes, ElevationLabelStaysTerminatedWithinCapacity) {
    const std::u16string text = u"12345";
    std::vector<char16_t> out(8, u'#');
    // Has to be an ASSERT: after a false return the buffer would hold no terminator, and the read
    // below would run past its end.
    ASSERT_TRUE(formatElevationLabel(kPoint, 0x6300, kMetreMap, text.data(), size(text), out.data(), 3,
                                     kFeetDisplay));
    EXPECT_EQ(std::u16string(out.data()), u"40");
    const std::u16string word = u"Summit";
    ASSERT_TRUE(formatElevationLabel(kPoint, 0x6300, kMetreMap, word.data(), size(word), out.data(), 4,
                                     kFeetDisplay));
    EXPECT_EQ(std::u16string(out.data()), u"Sum");
    // Index 3 takes the terminator of "Sum", so index 4 is the first place that neither call may
    // touch.
    EXPECT_EQ(out[4], u'#');
}

// When a label is made, the result is its length, the flag becomes true and the run is reset,
// although applyNameCodes did not run.
TEST(NameCodes, ComposeTakesTheElevationLabelFirst) {
    std::vector<char16_t> out(32, u'#');
    NameCodeRun run{9, 9, 9};
    bool changed = false;
    const std::u16string depth = u"12.5";
    EXPECT_EQ(composeDisplayText(kPoint, 0x6200, kFeetMap, kShort, depth.data(), size(depth), out.data(), 32,
                                 run, kMetreDisplay, &changed),
              3u);
    EXPECT_EQ(std::u16string(out.data(), 3), u"3.8");
    EXPECT_TRUE(changed);
    expectRun(run, 0, -1, -1);

    // Where no label applies the name codes decide, flag and all.
    const std::u16string plain = u"Main Street";
    // Type 0 of a line is no height type, so the differing units of map and display do not produce
    // a label here. The flag is still true from the call above and must be cleared.
    EXPECT_EQ(composeDisplayText(kLine, 0, kFeetMap, kShort, plain.data(), size(plain), out.data(), 32, run,
                                 kMetreDisplay, &changed),
              plain.size());
    EXPECT_FALSE(changed);
    const std::u16string coded =
        u"\x02"
        u"A1\x1FMain";
    const std::uint32_t n = composeDisplayText(kLine, 0, kFeetMap, kFull, coded.data(), size(coded),
                                               out.data(), 32, run, kMetreDisplay, nullptr);
    EXPECT_EQ(std::u16string(out.data(), n), u"A1 Main");
    // Code 2 opens the text and leaves no character behind, so the run covers A1 from position 0
    // and ends at the blank made from code 31.
    expectRun(run, 2, 0, 2);
}

}  // namespace
}  // namespace map
