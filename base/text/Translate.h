// Translation of the texts the program shows, speaks or writes for the user.
//
// Callers hand over the English source text and an optional context (the
// dialog or message box that shows it).  Until catalogues are loaded every
// text translates to itself.
//
// Texts that become printf formats are translated first and formatted with
// their values afterwards; the format engine takes its arguments type-safely,
// so a translation with other conversions cannot read arguments that were
// never passed.
#pragma once

namespace os {

class String;

// A translatable text: both pointers refer to texts that live for the whole
// run (static tables of such records are spread through the program).
struct TrText {
    const char16_t* text;
    const char16_t* context;  // null for none
};

// The translation of the record's text in its context, or the text itself.
// A null or empty text gives the empty string.
String tr(const TrText& record);
String tr(const char16_t* text, const char16_t* context = nullptr);

}  // namespace os
