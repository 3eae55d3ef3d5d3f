/*
 * Checks the date formatter against fixed expected texts, then sweeps the locale table for gaps in
 * the built-in tables. The values are built as UTC, so the results do not depend on the machine's
 * time zone, and one shared formatter serves the direct tests. The last test goes through Locale
 * instead and switches its language between calls.
 */
#include "base/datetime/DateFormat.h"

#include <gtest/gtest.h>

#include <string>

#include "base/datetime/DateTime.h"
#include "base/text/Locale.h"
#include "base/text/LocaleEntry.h"
#include "base/text/String.h"

namespace os {
namespace {

// Converts by length rather than up to a terminator, so text after an embedded zero would still
// count in the comparison.
std::u16string units(const String& s) { return std::u16string(s.c_str(), s.length()); }

// The final true marks the value as UTC, which makes fromFields skip the daylight lookup.
DateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return DateTime::fromFields(year, month, day, hour, minute, second, 0, true);
}

const DateFormat& formatter() {
    static const DateFormat f;
    return f;
}

TEST(DateFormat, LanguagesWriteDatesAndTimesTheirWay) {
    // Kinds are raw numbers: 1 short time, 2 short date, 4 year and month, 8 long time. The rows
    // cover the edges: midnight and noon on a 12-hour clock, a designator before the hour, quoted
    // words, and leading zeros dropped or kept.
    const struct {
        std::uint16_t lang;
        int kind;
        DateTime value;
        const char16_t* text;
    } cases[] = {
        {1033, 1, at(2024, 5, 7, 9, 5), u"9:05 AM"},
        {1033, 8, at(2024, 5, 7, 21, 5, 7), u"9:05:07 PM"},
        {1033, 1, at(2024, 5, 7, 0, 15), u"12:15 AM"},
        {1033, 1, at(2024, 5, 7, 12, 30), u"12:30 PM"},
        {1033, 2, at(2024, 5, 7), u"5/7/2024"},
        {1033, 4, at(2024, 5, 7), u"May 2024"},
        {1049, 1, at(2024, 5, 7, 9, 5), u"9:05"},
        {1049, 2, at(2024, 5, 7), u"07.05.2024"},
        {1049, 4, at(2024, 5, 7), u"Май 2024"},
        {1041, 4, at(2024, 5, 7), u"2024年5月"},
        {1041, 8, at(2024, 5, 7, 7, 8, 9), u"7:08:09"},
        {1026, 2, at(2024, 5, 7), u"7.5.2024 г."},
        {1042, 1, at(2024, 5, 7, 14, 30), u"오후 2:30"},
        {1042, 1, at(2024, 5, 7, 9, 3), u"오전 9:03"},
        {1031, 8, at(2024, 5, 7, 7, 8, 9), u"07:08:09"},
        {1031, 4, at(2024, 3, 7), u"März 2024"},
        {1034, 4, at(2024, 5, 7), u"mayo de 2024"},
        {1062, 4, at(2024, 5, 7), u"2024. gada maijs"},
        {1107, 4, at(2024, 5, 7), u"ខែ 05 ឆ្នាំ 2024"},
        {1094, 1, at(2024, 5, 7, 19, 4), u"\u0A36\u0A3E\u0A2E 07:04"},
        {1025, 2, at(2009, 5, 7), u"07/05/09"},
        {1088, 2, at(2024, 5, 7), u"7- 24"},  // "d-MMM yy": MMM has no text
    };
    for (const auto& c : cases) {
        EXPECT_EQ(units(formatter().format(c.value, c.kind, c.lang)), c.text) << c.lang << " kind " << c.kind;
    }
}

TEST(DateFormat, KindsAndLanguagesWithoutPatterns) {
    const DateTime v = at(2024, 5, 7, 9, 5);
    EXPECT_EQ(units(formatter().format(v, 0, 1049)), units(formatter().format(v, 2, 1049)));
    // 3 and 5 are sums of valid kinds and must not be taken as combinations.
    for (int kind : {3, 5, 16, -1}) EXPECT_TRUE(formatter().format(v, kind, 1033).isEmpty()) << kind;
    for (int kind : {0, 1, 2, 4, 8}) {
        EXPECT_TRUE(formatter().format(v, kind, 0).isEmpty()) << kind;
        EXPECT_TRUE(formatter().format(v, kind, 2080).isEmpty()) << "Urdu (India) has no patterns";
        // 1034 and 3082 have the same low ten bits, the primary language, but only 1034 is in the
        // pattern table.
        EXPECT_TRUE(formatter().format(v, kind, 3082).isEmpty()) << "no fallback by primary language";
    }
    EXPECT_EQ(units(formatter().patternFor(8, 1040)), u"HH.mm.ss");
    EXPECT_EQ(units(formatter().patternFor(4, 1069)), u"yyyy'(e)ko' MMMM");
    EXPECT_TRUE(formatter().patternFor(4, 2080).isEmpty());
}

TEST(DateFormat, TokenTexts) {
    // Hour 0 separates the two clocks, "12" for h but "0" for H, and the one-digit fields show the
    // zero being dropped or kept. The evening value has two-digit fields, which a one-letter token
    // must not shorten.
    const DateTime morning = at(2009, 3, 4, 0, 7, 8);
    const DateTime evening = at(2024, 11, 24, 23, 59, 30);
    const struct {
        const char16_t* token;
        const DateTime& value;
        const char16_t* text;
    } cases[] = {
        {u"h", morning, u"12"},
        {u"hh", morning, u"12"},
        {u"h", evening, u"11"},
        {u"H", morning, u"0"},
        {u"HH", morning, u"00"},
        {u"H", evening, u"23"},
        {u"mm", morning, u"07"},
        {u"ss", morning, u"08"},
        {u"d", morning, u"4"},
        {u"dd", morning, u"04"},
        {u"d", evening, u"24"},
        {u"M", morning, u"3"},
        {u"MM", morning, u"03"},
        {u"M", evening, u"11"},
        {u"MMMM", evening, u"November"},
        {u"yy", morning, u"09"},
        {u"yyyy", morning, u"2009"},
        {u"tt", morning, u"AM"},
        {u"tt", evening, u"PM"},
        // Runs outside the token table give no text.
        {u"m", morning, u""},
        {u"s", morning, u""},
        {u"t", morning, u""},
        {u"y", morning, u""},
        {u"MMM", morning, u""},
        {u"ddd", morning, u""},
        {u"hhh", morning, u""},
        {u"yyy", morning, u""},
        {u"MMMMM", morning, u""},
        {u"hm", morning, u""},
        {u"", morning, u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(units(formatter().formatToken(String(c.token), c.value, 1033)), c.text)
            << std::u16string(c.token).size();
    }
    EXPECT_TRUE(formatter().formatToken(String(u"tt"), morning, 1031).isEmpty())
        << "German has no designators";
    EXPECT_EQ(units(formatter().formatToken(String(u"MMMM"), morning, 1031)), u"März");
    EXPECT_TRUE(formatter().formatToken(String(u"MMMM"), morning, 2080).isEmpty());

    // The month is overwritten by hand to reach the range test of monthName.
    DateTime strange = morning;
    strange.month = 13;
    EXPECT_TRUE(formatter().monthName(strange, 1033).isEmpty());
    EXPECT_EQ(units(formatter().designator(at(2024, 1, 1, 11, 59, 59), 1065)), u"ق.ظ");
    EXPECT_EQ(units(formatter().designator(at(2024, 1, 1, 12), 1065)), u"ب.ظ");

    // Walks the nonzero ASCII codes, so a letter added to isPatternLetter fails here until this
    // list is extended.
    for (char16_t c = 1; c < 128; ++c) {
        const bool letter = c == u'H' || c == u'M' || c == u'd' || c == u'h' || c == u'm' || c == u's' ||
                            c == u't' || c == u'y';
        EXPECT_EQ(DateFormat::isPatternLetter(c), letter) << static_cast<int>(c);
    }
}

// Every language of the locale table but Urdu (India) has the four patterns
// and twelve month names; every pattern that shows a designator has both.
TEST(DateFormat, TablesCoverTheLocaleTable) {
    // Visits the rows of the locale table and counts what it has checked. The totals are compared
    // after the walk, since a walk over no rows would otherwise pass.
    struct Check : Locale::EntryVisitor {
        int languages = 0;
        int designators = 0;
        int invoke(const LocaleEntry& row) override {
            if (row.langId == 0 || row.langId == 2080) return 0;
            ++languages;
            const DateFormat& f = formatter();
            bool usesDesignator = false;
            for (int kind : {1, 2, 4, 8}) {
                const String p = f.patternFor(kind, row.langId);
                EXPECT_FALSE(p.isEmpty()) << row.langId << " kind " << kind;
                // One tt in any of the four patterns is enough to make the designators necessary.
                usesDesignator = usesDesignator || p.findString(String(u"tt")) >= 0;
            }
            for (int m = 1; m <= 12; ++m) {
                EXPECT_FALSE(f.monthName(at(2024, m, 1), row.langId).isEmpty())
                    << row.langId << " month " << m;
            }
            const String am = f.designator(at(2024, 1, 1, 1), row.langId);
            const String pm = f.designator(at(2024, 1, 1, 13), row.langId);
            EXPECT_EQ(am.isEmpty(), pm.isEmpty()) << row.langId;
            if (!am.isEmpty()) ++designators;
            if (usesDesignator) {
                EXPECT_FALSE(am.isEmpty()) << row.langId;
            }
            return 0;
        }
    } check;
    Locale::forEachEntry(check);
    // Both totals follow the tables: a new language raises the first, and the second too if it has
    // designators, so these numbers change along with the tables.
    EXPECT_EQ(check.languages, 180);
    EXPECT_EQ(check.designators, 107);
}

TEST(DateFormat, GeneratedMonthNamesKeepTheFixedRows) {
    const char16_t* english[] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                 u"July",    u"August",   u"September", u"October", u"November", u"December"};
    const char16_t* russian[] = {u"Январь", u"Февраль", u"Март",     u"Апрель",  u"Май",    u"Июнь",
                                 u"Июль",   u"Август",  u"Сентябрь", u"Октябрь", u"Ноябрь", u"Декабрь"};
    // Comparing month m with index m - 1 catches a row that is shifted by one month.
    for (int m = 1; m <= 12; ++m) {
        EXPECT_EQ(units(formatter().monthName(at(2024, m, 1), 1033)), english[m - 1]);
        EXPECT_EQ(units(formatter().monthName(at(2024, m, 1), 1049)), russian[m - 1]);
    }
}

TEST(DateFormat, LocaleFormatsInItsCurrentLanguage) {
    const DateTime v = at(2024, 5, 7, 21, 5, 7);
    Locale locale(1049);
    EXPECT_EQ(units(locale.formatDate(v, 2)), u"07.05.2024");
    EXPECT_EQ(units(locale.formatDate(v, 8)), u"21:05:07");
    locale.setLanguage(1033);
    EXPECT_EQ(units(locale.formatDate(v, 1)), u"9:05 PM");
    // 0x0478 is 1144, which stands in no pattern group, so the text is empty rather than left in
    // the language set before.
    locale.setLanguage(0x0478);
    EXPECT_TRUE(locale.formatDate(v, 1).isEmpty());
}

}  // namespace
}  // namespace os
