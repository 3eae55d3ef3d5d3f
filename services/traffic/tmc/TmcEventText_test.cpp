/*
 * Checks the sentences built from TMC events, the quantity texts they embed and the map item that
 * carries a sentence. Most cases run from tables through two helpers, which pack an event into a
 * record and return its sentence as UTF-8. One test loads a Russian catalogue into the shared
 * translator and unloads it before its expectations, because the other tests expect English.
 */
#include "services/traffic/tmc/TmcEventText.h"

#include <gtest/gtest.h>

#include <string>

#include "app/modules/StatusText.h"
#include "base/datetime/DateTime.h"
#include "base/testing/MOWriter.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"
#include "base/text/Locale.h"
#include "base/text/Translator.h"
#include "services/traffic/tmc/TmcEventTable.h"
#include "services/traffic/tmc/TmcMessage.h"

namespace services::traffic {
namespace {

// Minus one marks an absent quantity or length, because 0 is a real value of both: length 0 reads
// as more than 100 km.
constexpr int kNone = -1;

TmcMessage message(std::uint32_t code, int quantity = kNone, int length = kNone) {
    TmcMessage m;
    // The shift binds tighter than the or, so extent 2 lands in bits 11 to 15 above the code: code
    // 12 gives 12 + 4096 = 4108. A code above 2047 would spill into the extent.
    m.eventWord = std::uint16_t(code | 2u << 11);
    if (quantity != kNone) {
        m.flags |= TmcMessage::kHasQuantity;
        m.quantity = std::uint8_t(quantity);
    }
    if (length != kNone) {
        m.flags |= TmcMessage::kHasLength;
        m.length = std::uint8_t(length);
    }
    return m;
}

std::string text(const TmcMessage& m) { return os::toUtf8String(tmcEventText(m)); }

TEST(TmcEventTextTest, PhrasesResolveTheirPartsByTheQuantity) {
    struct Case {
        std::uint32_t code;
        int quantity, length;
        const char* expected;
    };
    // Quantity 8 of event 2 becomes 8 x 5 = 40 km/h; without it the whole part in parentheses
    // goes. The lengths of event 24 pin the changes of step in the 5-bit scale: 10 reads 10 km, 11
    // reads 12, 15 reads 20, 16 reads 25 and 31 reads 100.
    const Case cases[] = {
        {12, 2, kNone, "2 accidents, traffic being directed around accident area"},
        {12, kNone, kNone, "Accident, traffic being directed around accident area"},
        {2, 8, kNone, "Queuing traffic with average speeds of up to 40 km/h. Danger of stationary traffic"},
        {2, kNone, kNone, "Queuing traffic. Danger of stationary traffic"},
        {204, 3, kNone, "Accident involving 3 heavy lorries"},
        {204, kNone, kNone, "Accident involving a heavy lorry"},
        // Without a quantifier type the phrase keeps its parentheses.
        {1610, 5, kNone, "Delays up to 15 minutes for heavy lorr(y/ies)"},
        {1610, kNone, kNone, "Delays up to 15 minutes for heavy lorr(y/ies)"},
        {1907, kNone, kNone, "(null event) {no event description, but location etc. given in message}"},
        {2006, kNone, kNone, "Closed for vehicles with less than three occupants  {not valid for lorries}"},
        {1101, 12, kNone, "Heavy snowfall of up to 12 mm"},
        // A quantity out of range for its type takes the whole part away.
        {1101, 0, kNone, "Heavy snowfall"},
        {1101, kNone, kNone, "Heavy snowfall"},
        {101, kNone, kNone, "Stationary traffic"},
        {1, kNone, 0, "Traffic problem, affected length is more than 100 km"},
        {24, kNone, 15, "Bridge closed, affected length is 20 km"},
        {24, kNone, 1, "Bridge closed, affected length is 1 km"},
        {24, kNone, 10, "Bridge closed, affected length is 10 km"},
        {24, kNone, 11, "Bridge closed, affected length is 12 km"},
        {24, kNone, 16, "Bridge closed, affected length is 25 km"},
        {24, kNone, 31, "Bridge closed, affected length is 100 km"},
        {12, 1, 4, "1 accidents, traffic being directed around accident area, affected length is 4 km"},
        // No phrase: the length alone, as it stands.
        {3, kNone, 15, "affected length is 20 km"},
        {3, 7, kNone, ""},
        {128, kNone, kNone, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(text(message(c.code, c.quantity, c.length)), c.expected) << c.code;
    }
}

TEST(TmcEventTextTest, QuantitiesInTheUnitsOfTheirTypes) {
    struct Case {
        std::uint32_t type, value;
        const char* expected;
    };
    // Zero reads as 32 in types 0, 1, 4 and 5: type 0 ends at 28 + 4 x 2 = 36, type 1 at 100 + 18
    // x 50 = 1000, type 5 at 12 + 10 x 6 = 72 h. A value outside its type's range gives an empty
    // text.
    const Case cases[] = {
        {0, 1, "1"},
        {0, 28, "28"},
        {0, 29, "30"},
        {0, 0, "36"},
        {1, 4, "4"},
        {1, 5, "10"},
        {1, 14, "100"},
        {1, 15, "150"},
        {1, 0, "1000"},
        {2, 1, "less than 10 m"},
        {2, 30, "less than 300 m"},
        {2, 31, ""},
        {2, 0, ""},
        {3, 1, "0%"},
        {3, 21, "100%"},
        {3, 22, ""},
        {4, 1, "of up to 5 km/h"},
        {4, 0, "of up to 160 km/h"},
        {5, 1, "of up to 5 min"},
        {5, 10, "of up to 50 min"},
        {5, 11, "of up to 1 h"},
        {5, 22, "of up to 12 h"},
        {5, 23, "of up to 18 h"},
        {5, 0, "of up to 72 h"},
        {6, 1, "-50 \u00B0C"},
        {6, 101, "50 \u00B0C"},
        {6, 102, ""},
        {6, 120, ""},
        {6, 0, ""},
        {7, 1, "00:00"},
        {7, 144, "23:50"},
        {7, 145, ""},
        {7, 0, ""},
        {8, 1, "0.1 t"},
        {8, 100, "10.0 t"},
        {8, 101, "10.5 t"},
        {8, 200, "60.0 t"},
        {8, 201, ""},
        {9, 240, "80.0 m"},
        {9, 241, ""},
        {10, 1, "of up to 1 mm"},
        {10, 255, "of up to 255 mm"},
        {10, 0, ""},
        {11, 1, "87.6 MHz"},
        {11, 204, "107.9 MHz"},
        {11, 205, ""},
        {11, 0, ""},
        {12, 1, "153 kHz"},
        {12, 15, "279 kHz"},
        {12, 16, "531 kHz"},
        {12, 135, "1602 kHz"},
        {12, 136, ""},
        {12, 0, ""},
        {13, 5, ""},
        {15, 5, ""},
    };
    // The rows sit at the ends of ranges and where a step changes. Type 8 goes by 0.5 above 100,
    // so 200 gives 10 + 100 x 0.5 = 60.0 t. Type 12 has two runs of 9 kHz steps: 153 + 14 x 9 =
    // 279 at 15, then 531 + 119 x 9 = 1602 at 135.
    for (const Case& c : cases)
        EXPECT_EQ(os::toUtf8String(tmcQuantityText(c.type, c.value)), c.expected) << c.type << " " << c.value;
}

TEST(TmcEventTextTest, PhrasesAndUnitsAreTranslatedInTheirContexts) {
    os::testing::TempDeviceRoot root;
    root.makeFolder("lang");
    // The byte 4 joins context and text in a key, as in gettext catalogues. A hex escape swallows
    // the hex digits after it, so the prefix stays a literal of its own: directly before
    // "affected" it would take in five letters.
    const std::string phrase = "traffic message\x04";
    root.writeFile(
        "lang/ru_RU.mo",
        os::testing::moBytes(
            {{"", "Content-Type: text/plain; charset=UTF-8\n"},
             {phrase + "(Q) accident(s), traffic being directed around accident area",
              "(\xD0\xB0\xD0\xB2\xD0\xB0\xD1\x80\xD0\xB8\xD1\x8F/Q \xD0\xB0\xD0\xB2\xD0\xB0\xD1\x80"
              "\xD0\xB8\xD0\xB8), \xD0\xBE\xD0\xB1\xD1\x8A\xD0\xB5\xD0\xB7\xD0\xB4"},
             // An unclosed part stays as it is.
             {phrase + "queuing traffic (with average speeds Q). Danger of stationary traffic", "queue (Q"},
             {phrase + "affected length is %d km", "length %d km"},
             {"traffic message speed\x04of up to %d km/h", "to %d km/h"},
             // Without its context a text is not taken.
             {"bridge closed", "wrong"}}));
    os::Translator& translator = os::Translator::instance();
    ASSERT_TRUE(translator.loadLanguage(os::Locale(1049), os::String(u"\\lang")));
    const std::string without = text(message(12));
    const std::string with = text(message(12, 2, 3));
    const std::string unclosed = text(message(2, 8));
    const std::string untranslated = text(message(24));
    const std::string speed = os::toUtf8String(tmcQuantityText(4, 2));
    translator.unload();
    // The first letter is upper-cased in the program's case map.
    EXPECT_EQ(
        without,
        "\xD0\x90\xD0\xB2\xD0\xB0\xD1\x80\xD0\xB8\xD1\x8F, \xD0\xBE\xD0\xB1\xD1\x8A\xD0\xB5\xD0\xB7\xD0\xB4");
    // The slash in the translation parts the wording without a quantity from the one with it,
    // where 2 replaces Q. Length code 3 then adds its own translated phrase.
    EXPECT_EQ(with,
              "2 \xD0\xB0\xD0\xB2\xD0\xB0\xD1\x80\xD0\xB8\xD0\xB8, "
              "\xD0\xBE\xD0\xB1\xD1\x8A\xD0\xB5\xD0\xB7\xD0\xB4, "
              "length 3 km");
    EXPECT_EQ(unclosed, "Queue (Q");
    EXPECT_EQ(untranslated, "Bridge closed");
    EXPECT_EQ(speed, "to 10 km/h");
}

TEST(TmcEventTextTest, TheMapItemIsReadOnlyWithThePictogramAndTheSentence) {
    // The two clock readings bracket the calls, so the item's time can be checked without a fixed
    // clock.
    const std::uint32_t before = os::DateTime(true).toUnixSeconds();
    const app::StatusText closure = tmcMapItem(message(24, kNone, 15));
    const app::StatusText accident = tmcMapItem(message(204, 3));
    const app::StatusText unknown = tmcMapItem(message(3));
    const std::uint32_t after = os::DateTime(true).toUnixSeconds();
    EXPECT_EQ(closure.kind, 24);
    EXPECT_EQ(closure.readOnly, 1);
    EXPECT_EQ(closure.lanes, 0);
    EXPECT_EQ(os::toUtf8String(closure.text), "Bridge closed, affected length is 20 km");
    EXPECT_GE(closure.time, before);
    EXPECT_LE(closure.time, after);
    // The kind is a pictogram and not the event code: 204 gives 1, and a code without a phrase
    // gives 0 with an empty text.
    EXPECT_EQ(accident.kind, 1);
    EXPECT_EQ(os::toUtf8String(accident.text), "Accident involving 3 heavy lorries");
    EXPECT_EQ(unknown.kind, 0);
    EXPECT_TRUE(unknown.text.isEmpty());
    EXPECT_EQ(unknown.readOnly, 1);
}

}  // namespace
}  // namespace services::traffic
