/*
 * Pins the exact text of the field writers and of whole sentences, at rounding edges, sign changes
 * and padding limits. The tests share no state.
 */
#include "gps/testing/NmeaSentences.h"

#include <gtest/gtest.h>

#include <string>

#include "base/datetime/DateTime.h"

namespace gps::testing {
namespace {

TEST(NmeaSentenceFields, AnglesCarryTheirRoundingIntoTheDegrees) {
    struct Case {
        double degrees;
        bool latitude;
        const char* expected;
    };
    // The cases sit on both sides of the last printed digit: 5.0000001 degrees is 30000000.6
    // steps, which rounds up to 30000001 and prints a final 1, while -0.000000001 rounds to zero
    // yet keeps its S.
    const Case cases[] = {
        {47.4979, true, "4729.87400,N"},          {-33.86882, true, "3352.12920,S"},
        {5.0000001, true, "0500.00001,N"},        {47.99999999, true, "4800.00000,N"},  // 59.9999994 minutes
        {-0.000000001, true, "0000.00000,S"},     {19.0402, false, "01902.41200,E"},
        {-179.999999999, false, "18000.00000,W"}, {7.25, false, "00715.00000,E"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.latitude ? nmeaLatitudeFields(c.degrees) : nmeaLongitudeFields(c.degrees), c.expected);
    }
}

TEST(NmeaSentenceFields, NumbersTimesAndDates) {
    EXPECT_EQ(nmeaNumber(1.25, 1), "1.2");  // to nearest even, as the binary value lies
    EXPECT_EQ(nmeaNumber(2.75, 1), "2.8");
    EXPECT_EQ(nmeaNumber(-0.04, 1), "0.0");
    EXPECT_EQ(nmeaNumber(-12.5, 2), "-12.50");
    EXPECT_EQ(nmeaNumber(7.6, 0), "8");
    EXPECT_EQ(nmeaInteger(7, 3), "007");
    EXPECT_EQ(nmeaInteger(1234, 2), "1234");

    // Each field has a different value, so two swapped fields would change the text.
    const os::DateTime time = os::DateTime::fromFields(2009, 3, 4, 5, 6, 7, 890, true);
    EXPECT_EQ(nmeaTimeField(time), "050607.89");
    EXPECT_EQ(nmeaDateField(time), "040309");
}

TEST(NmeaSentenceFields, SentenceChecksumAndLineEnd) {
    // Both line ends expect the same 64, because the checksum covers the payload alone.
    EXPECT_EQ(nmeaSentence("GPGLL,,,,,,V,N"), "$GPGLL,,,,,,V,N*64\r\n");
    EXPECT_EQ(nmeaSentence("GPGLL,,,,,,V,N", false), "$GPGLL,,,,,,V,N*64\n");
}

}  // namespace
}  // namespace gps::testing
