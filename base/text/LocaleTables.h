// The locale table as constant texts (LocaleTables.cpp, written by
// tools/gen_locale_tables.py).  os::Locale builds its rows from it.
#pragma once

#include <cstdint>

namespace os::localedata {

struct LocaleRow {
    std::uint16_t langId;
    const char16_t* code;
    const char16_t* language;
    const char16_t* country;
    const char16_t* nativeName;
    const char16_t* englishName;
};

// Row 0 is the empty row; the order is fixed (searches take the first match).
constexpr unsigned LocaleRowCount = 182;
extern const LocaleRow localeRows[LocaleRowCount];

}  // namespace os::localedata
