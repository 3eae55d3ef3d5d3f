// os::DateFormat: a date or time written the way a language writes it, from
// that language's picture pattern ("h:mm tt", "dd.MM.yyyy", "yyyy'年'M'月'"),
// month names and AM/PM designators.  The tables are built into the program
// for the languages of the locale table; the one process-wide formatter is
// reached through os::Locale::formatDate.
//
// Pattern letters: h hh (12-hour clock), H HH (24-hour), mm, ss, d dd, M MM,
// MMMM (month name), yy, yyyy, tt (designator).  A one-letter number token
// drops a leading zero, a two-letter one keeps two digits; any other run of a
// pattern letter (m, MMM, ddd, ...) gives no text.  Text between single
// quotes is copied without the quotes; other characters are copied.
#pragma once

#include <cstdint>

#include "base/collections/HashMap.h"

namespace os {

class String;
struct DateTime;

class DateFormat {
public:
    // Pattern kinds.
    static constexpr int ShortTime = 1;
    static constexpr int ShortDate = 2;  // also kind 0
    static constexpr int YearMonth = 4;
    static constexpr int LongTime = 8;

    // Builds the pattern, month-name and designator maps from the tables.
    DateFormat();
    ~DateFormat();
    DateFormat(const DateFormat&) = delete;
    DateFormat& operator=(const DateFormat&) = delete;

    // Empty when the language has no patterns or the kind none.
    String format(const DateTime& value, int kind, std::uint16_t langId) const;
    String patternFor(int kind, std::uint16_t langId) const;
    // The text of one token, e.g. "hh" or "MMMM"; empty for other tokens.
    String formatToken(const String& token, const DateTime& value, std::uint16_t langId) const;
    // "H", "M", "d", "h", "m", "s", "t" and "y".
    static bool isPatternLetter(char16_t c);
    // AM for hours 0..11, PM for 12..23; empty without designators.
    String designator(const DateTime& value, std::uint16_t langId) const;
    // Empty without month names or for a month outside 1..12.
    String monthName(const DateTime& value, std::uint16_t langId) const;

private:
    // Pointers into the static tables; the maps never own text.
    struct Patterns {
        const char16_t* shortTime = nullptr;
        const char16_t* longTime = nullptr;
        const char16_t* shortDate = nullptr;
        const char16_t* yearMonth = nullptr;
    };
    struct MonthNames {
        const char16_t* const* names = nullptr;  // twelve
    };
    struct Designators {
        const char16_t* am = nullptr;
        const char16_t* pm = nullptr;
    };

    HashMap<std::uint16_t, Patterns> patterns_{16};
    HashMap<std::uint16_t, MonthNames> monthNames_{16};
    HashMap<std::uint16_t, Designators> designators_{16};
};

}  // namespace os
