// The 8-bit code pages of the text encoders (CodePageTables.cpp, written by
// tools/gen_codepage_tables.py): 256 UTF-16 units each, indexed by byte.
#pragma once

namespace os::codepage {

// Windows-1251; byte 0x98 (unassigned there) maps to U+0098.
extern const char16_t cyrillicPage[256];
// Windows-1254; its unassigned bytes map to '?'.
extern const char16_t turkishPage[256];
// Windows-1252, the system's code page unless the system's language takes
// one of the others; its unassigned bytes map to the C1 control of the same
// value.
extern const char16_t systemPage[256];

// The byte of one of these pages for a unit, '?' for units the page lacks.
unsigned char toPage(const char16_t* page, char16_t c);

}  // namespace os::codepage
