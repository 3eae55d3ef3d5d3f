// The current interface language, the table of the languages the program
// knows, and the language-independent character services that hang off it.
//
// Languages are 16-bit Windows language identifiers (1033 is English, United
// States).  The locale table (LocaleEntry.h) has 182 rows in a fixed order,
// row 0 being the empty row; every search walks it from the top and takes the
// first match, so the order decides which row a language falls back to.
#pragma once

#include <cstddef>
#include <cstdint>

namespace os {

class LocaleState;
class String;
struct DateTime;
struct LocaleEntry;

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

    // --- The current language (under the locale's read-write lock) ---------

    std::uint16_t langId() const;
    // Replaces the language data as a whole; the system entry of the new
    // language is filled again when it is first needed.
    void setLanguage(std::uint16_t langId);
    // A copy of the current language's row (findByLangId).  A language that
    // falls on row 0 is described by the system instead: the system entry,
    // filled once per language.
    LocaleEntry currentEntry() const;
    // The code of currentEntry ("pt_BR"); it names the translation catalogue.
    String languageCode() const;
    // True for 1025 (Arabic, Saudi Arabia) and 1065 (Farsi) only.
    bool isRightToLeft() const;
    // The value in the current language's pattern of kind (1 short time,
    // 2 short date, 8 long time; see DateFormat.h).
    String formatDate(const DateTime& value, int kind) const;

    // --- The table -----------------------------------------------------------

    // The row with exactly this id, else the first row with the same primary
    // language (id & 0x3FF), else row 0.  Never null.
    static const LocaleEntry& findByLangId(std::uint16_t langId);
    // Copies the first row whose code equals code and returns true; else
    // copies row 0 and returns false.  The empty code matches row 0.
    static bool findByCode(const String& code, LocaleEntry& out);

    class EntryVisitor {
    public:
        virtual ~EntryVisitor() = default;
        // Returns 1 to stop the walk.
        virtual int invoke(const LocaleEntry& row) = 0;
    };
    // Hands the rows to the visitor in table order, row 0 included.  Returns
    // 0 when a call accepted a row (returned 1), 1 when none did.
    static int forEachEntry(EntryVisitor& visitor);

    // The system's default language: the POSIX locale (LC_ALL, else LANG)
    // found in the table; 1033 when it names no language of the table.
    static std::uint16_t systemLangId();

    // --- Characters (independent of the language) -----------------------------

    static bool isAlnum(std::uint32_t c);
    static bool isLetter(std::uint32_t c);
    static bool isDigit(std::uint32_t c);
    static bool isLower(std::uint32_t c);
    static bool isGraphic(std::uint32_t c);
    static bool isSpace(std::uint32_t c);
    // The simple upper-case mapping of Unicode 3.2; characters without one
    // are returned unchanged.
    static std::uint32_t toUpper(std::uint32_t c);
    // The simple case folding of Unicode 3.2 (statuses C and S); characters
    // without one are returned unchanged.
    static std::uint32_t toLower(std::uint32_t c);

    // Case-insensitive order of two texts: -1, 0 or 1.  A negative length
    // means up to the terminator.  Characters compare by their upper-case
    // values, except that U+0400 (and so U+0450) sorts between U+0415 and
    // U+0416; index files are sorted in this order.
    static int compareNoCase(const char16_t* a, std::int32_t lengthA, const char16_t* b,
                             std::int32_t lengthB);
    // compareNoCase of two terminated texts.
    static int compareText(const char16_t* a, const char16_t* b);

    // --- The system's locale data -----------------------------------------------

    // Answers a locale-information query (a language id, or 2048 for the
    // system default, and a LOCALE_* type) into buffer (size characters, the
    // terminator included); returns the characters written with the
    // terminator, 0 when it has no answer.
    using InfoSource = int (*)(std::uint32_t localeId, std::uint32_t type, char16_t* buffer, int size);
    // Replaces the system's answers (tests); null restores the system.
    // Returns the previous source.
    static InfoSource setInfoSource(InfoSource source);
    // The language id that a POSIX locale name ("ru_RU.UTF-8",
    // "sr_RS@latin") stands for in the table; 0 for none ("C", "POSIX").
    static std::uint16_t langIdFromPosixName(const char* name);

private:
    LocaleState* state_;
};

// The system's 8-bit code page follows the system's language (systemLangId),
// as the ANSI code page does: Windows-1251 for languages written in Cyrillic,
// Windows-1254 for Turkish, Windows-1252 for the others.  It is read once,
// and again after setInfoSource.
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

// The line end written to text files: "\r\n".  Built on the first call, which
// belongs to start-up.
const String& lineEnd();

}  // namespace os
