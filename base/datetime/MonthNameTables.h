// The stand-alone month names of every language with date patterns
// (MonthNameTables.cpp, written by tools/gen_locale_tables.py).
#pragma once

#include <cstdint>

namespace os::datetimedata {

struct MonthNameRow {
    std::uint16_t langId;
    const char16_t* names[12];  // January .. December
};

constexpr unsigned MonthNameRowCount = 180;
extern const MonthNameRow monthNameRows[MonthNameRowCount];

}  // namespace os::datetimedata
