// Translation of the texts the program shows, speaks or writes for the user.
//
// Callers hand over the English source text and an optional context (the
// dialog or message box that shows it); the process-wide translator
// (base/text/Translator.h) looks them up in the catalogue of the interface
// language.  Until a catalogue is loaded every text translates to itself.
//
// These calls cache by pointer: they take only texts that live for the whole
// run.  Text built at run time goes through Translator::translateUncached.
//
// Texts that become printf formats are translated first and formatted with
// their values afterwards; the format engine takes its arguments type-safely,
// and a translation whose conversions differ from the source's is not used.
#pragma once

#include <cstdint>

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

// The form of text / pluralText for the absolute value of count.
String trPlural(const char16_t* text, const char16_t* pluralText, std::int64_t count,
                const char16_t* context = nullptr);

}  // namespace os
