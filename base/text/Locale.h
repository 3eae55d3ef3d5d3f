// The current interface language and the language-independent character
// services that hang off it.
//
// Languages are 16-bit Windows language identifiers (1033 is English, United
// States).  This is the part of the locale the text encoders need: the
// current language id, the program's own case mappings and the conversions
// to and from the system's 8-bit code page.  The locale table, language
// names, comparison and date formatting live in the same class and are added
// with the table.
#pragma once

#include <cstddef>
#include <cstdint>

namespace os {

class LocaleData;
class String;

class Locale {
public:
    // The process-wide locale, created with language 1033 on first use.  The
    // first call belongs to start-up, before worker threads run.
    static Locale& instance();
    // Deletes the process-wide locale (application shutdown); a later
    // instance() creates a fresh one.
    static void destroyInstance();

    explicit Locale(std::uint16_t langId = 1033);
    ~Locale();
    Locale(const Locale&) = delete;
    Locale& operator=(const Locale&) = delete;

    std::uint16_t langId() const;
    void setLanguage(std::uint16_t langId);

    // The simple upper-case mapping of Unicode 3.2; characters without one
    // are returned unchanged.
    static std::uint32_t toUpper(std::uint32_t c);
    // The simple case folding of Unicode 3.2 (statuses C and S); characters
    // without one are returned unchanged.
    static std::uint32_t toLower(std::uint32_t c);

private:
    LocaleData* data_;
};

// The system's 8-bit code page: Windows-1252 on Linux, where the program has
// no ANSI code page of its own.
//
// Decodes the bytes before the first zero byte, at most length, into out and
// returns the number of characters produced (one per byte).  A conversion
// that yields nothing returns 0 and leaves out unchanged.
std::size_t fromSystemCodePage(const char* bytes, std::size_t length, String& out);
// Encodes the terminated text into at most size - 1 bytes and a terminator
// and returns the bytes written including the terminator.  Size 0 writes
// nothing and returns 0; a text that does not fit writes a lone terminator
// and returns 1.  Characters the code page lacks become '?'.
std::size_t toSystemCodePage(const char16_t* text, char* buffer, std::size_t size);

}  // namespace os
