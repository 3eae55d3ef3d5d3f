#include "base/text/Locale.h"

#include <atomic>

#include "base/datetime/DateFormat.h"
#include "base/system/StaticInit.h"
#include "base/text/CharClass.h"
#include "base/text/CodePageTables.h"
#include "base/text/LocaleEntry.h"
#include "base/text/LocaleTables.h"
#include "base/text/String.h"
#include "base/text/UnicodeTables.h"
#include "base/threads/Mutex.h"
#include "base/threads/RWLock.h"
#include "platform/SystemLocale.h"

namespace os {

namespace {

// Locale-information queries, as the system numbers them.
constexpr std::uint32_t LocaleSystemDefault = 2048;
constexpr std::uint32_t InfoLanguageId = 1;          // four hex digits, "0409"
constexpr std::uint32_t InfoAbbrevLanguageName = 3;  // "ENU"
constexpr std::uint32_t InfoNativeLanguageName = 4;
constexpr std::uint32_t InfoAbbrevCountryName = 7;  // "USA"
constexpr std::uint32_t InfoIsoLanguageName = 89;   // "en"
constexpr std::uint32_t InfoIsoCountryName = 90;    // "US"
constexpr std::uint32_t InfoEnglishLanguageName = 4097;

constexpr int InfoBufferSize = 81;

// The rows as strings, built at start-up and released at exit in reverse
// order (members of an array are).
struct LocaleTable {
    LocaleTable() {
        ensureBaseServices();
        for (unsigned i = 0; i < localedata::LocaleRowCount; ++i) {
            const localedata::LocaleRow& r = localedata::localeRows[i];
            rows[i].langId = r.langId;
            rows[i].code = String(r.code);
            rows[i].language = String(r.language);
            rows[i].country = String(r.country);
            rows[i].nativeName = String(r.nativeName);
            rows[i].englishName = String(r.englishName);
        }
    }
    LocaleEntry rows[localedata::LocaleRowCount];
};

const LocaleEntry* tableRows() {
    static const LocaleTable table;
    return table.rows;
}

[[maybe_unused]] const LocaleEntry* const g_tableAtStartUp = tableRows();

// The Linux stand-in for the system's locale data.  It knows the default
// language (from the POSIX locale) and nothing about languages outside the
// program's table.
int systemInfo(std::uint32_t localeId, std::uint32_t type, char16_t* buffer, int size) {
    if (localeId != LocaleSystemDefault || type != InfoLanguageId || size < 5) {
        return 0;
    }
    const std::uint16_t id = Locale::langIdFromPosixName(platform::systemLocaleName());
    if (id == 0) {
        return 0;
    }
    static const char16_t hex[] = u"0123456789abcdef";
    for (int i = 0; i < 4; ++i) {
        buffer[i] = hex[(id >> (12 - 4 * i)) & 0xF];
    }
    buffer[4] = 0;
    return 5;
}

std::atomic<Locale::InfoSource> g_infoSource{&systemInfo};

// The table of the system's code page, chosen on first use from the system's
// language; null until then and again after the source changed.
std::atomic<const char16_t*> g_systemPage{nullptr};

// The 8-bit page the system's language takes, as the system's ANSI code page
// follows its language: Windows-1251 for the languages written in Cyrillic,
// Windows-1254 for Turkish and the Latin forms of Azeri and Uzbek, and
// Windows-1252 for every other (the pages the program has no table of
// included).
const char16_t* pageOfLanguage(std::uint16_t langId) {
    switch (langId) {
    case 0x0C1A:
    case 0x1C1A:
    case 0x281A:
    case 0x301A:  // Serbian, Cyrillic
    case 0x201A:  // Bosnian, Cyrillic
    case 0x082C:  // Azeri, Cyrillic
    case 0x0843:  // Uzbek, Cyrillic
    case 0x0450:  // Mongolian, Cyrillic
        return codepage::cyrillicPage;
    case 0x042C:  // Azeri, Latin
    case 0x0443:  // Uzbek, Latin
        return codepage::turkishPage;
    default:
        break;
    }
    switch (langId & 0x3FF) {
    case 0x02:  // Bulgarian
    case 0x19:  // Russian
    case 0x22:  // Ukrainian
    case 0x23:  // Belarusian
    case 0x28:  // Tajik
    case 0x2F:  // Macedonian
    case 0x3F:  // Kazakh
    case 0x40:  // Kyrgyz
    case 0x44:  // Tatar
    case 0x6D:  // Bashkir
    case 0x85:  // Yakut
        return codepage::cyrillicPage;
    case 0x1F:  // Turkish
        return codepage::turkishPage;
    default:
        return codepage::systemPage;
    }
}

const char16_t* systemPageTable() {
    const char16_t* page = g_systemPage.load(std::memory_order_acquire);
    if (!page) {
        page = pageOfLanguage(Locale::systemLangId());
        g_systemPage.store(page, std::memory_order_release);
    }
    return page;
}

// One query into a zeroed buffer of InfoBufferSize; false when the source
// has no answer.
bool queryInfo(std::uint32_t localeId, std::uint32_t type, char16_t (&buffer)[InfoBufferSize]) {
    for (char16_t& c : buffer) {
        c = 0;
    }
    const int n = g_infoSource.load(std::memory_order_acquire)(localeId, type, buffer, InfoBufferSize);
    buffer[InfoBufferSize - 1] = 0;
    return n > 0;
}

// The first two characters of an abbreviation ("ENU" -> "en"), each mapped.
String firstTwo(const char16_t* text, std::uint32_t (*map)(std::uint32_t)) {
    String out;
    for (int i = 0; i < 2 && text[i]; ++i) {
        out.appendChar(static_cast<char16_t>(map(text[i])));
    }
    return out;
}

void fillFromSystem(std::uint16_t langId, LocaleEntry& entry) {
    char16_t buffer[InfoBufferSize];
    if (queryInfo(langId, InfoIsoLanguageName, buffer)) {
        entry.language = String(buffer);
    } else if (queryInfo(langId, InfoAbbrevLanguageName, buffer)) {
        entry.language = firstTwo(buffer, &Locale::toLower);
    }
    if (queryInfo(langId, InfoIsoCountryName, buffer)) {
        entry.country = String(buffer);
    } else if (queryInfo(langId, InfoAbbrevCountryName, buffer)) {
        entry.country = firstTwo(buffer, &Locale::toUpper);
    }
    entry.langId = langId;
    entry.code = entry.language;
    entry.code.appendChar(u'_');
    entry.code.append(entry.country);
    if (queryInfo(langId, InfoNativeLanguageName, buffer)) {
        entry.nativeName = String(buffer);
    }
    if (queryInfo(langId, InfoEnglishLanguageName, buffer)) {
        entry.englishName = String(buffer);
    }
}

bool asciiEquals(const String& text, const char* ascii, std::size_t n) {
    if (text.length() != n) {
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (*text.charAt(static_cast<std::uint32_t>(i)) != static_cast<unsigned char>(ascii[i])) {
            return false;
        }
    }
    return true;
}

Locale* g_instance = nullptr;

}  // namespace

// The current language.  Replaced as a whole when the language changes; its
// system entry is filled at most once, by the first reader that needs it.
class LocaleData {
public:
    explicit LocaleData(std::uint16_t id) : langId(id) {}
    std::uint32_t langId;
    LocaleEntry systemEntry;
    std::atomic<bool> filled{false};
    Mutex fillLock;
};

class LocaleState {
public:
    explicit LocaleState(std::uint16_t id) : data(new LocaleData(id)) {}
    ~LocaleState() { delete data; }
    RWLock lock;
    LocaleData* data;
};

Locale& Locale::instance() {
    if (!g_instance) {
        g_instance = new Locale(1033);
    }
    return *g_instance;
}

void Locale::destroyInstance() {
    delete g_instance;
    g_instance = nullptr;
}

Locale::Locale(std::uint16_t langId) : state_(new LocaleState(langId)) {}

Locale::~Locale() { delete state_; }

std::uint16_t Locale::langId() const {
    ReadLock guard(state_->lock);
    return static_cast<std::uint16_t>(state_->data->langId);
}

void Locale::setLanguage(std::uint16_t langId) {
    LocaleData* fresh = new LocaleData(langId);
    LocaleData* old;
    {
        WriteLock guard(state_->lock);
        old = state_->data;
        state_->data = fresh;
    }
    delete old;
}

LocaleEntry Locale::currentEntry() const {
    // The id is read inside this read lock: taking langId()'s lock again
    // would deadlock behind a waiting writer.
    ReadLock guard(state_->lock);
    LocaleData* data = state_->data;
    const LocaleEntry& row = findByLangId(static_cast<std::uint16_t>(data->langId));
    if (!row.code.isEmpty()) {
        return row;
    }
    if (!data->filled.load(std::memory_order_acquire)) {
        MutexLock fill(data->fillLock);
        if (!data->filled.load(std::memory_order_relaxed)) {
            fillFromSystem(static_cast<std::uint16_t>(data->langId), data->systemEntry);
            data->filled.store(true, std::memory_order_release);
        }
    }
    return data->systemEntry;
}

String Locale::languageCode() const { return currentEntry().code; }

bool Locale::isRightToLeft() const {
    const std::uint16_t id = langId();
    return id == 1025 || id == 1065;
}

String Locale::formatDate(const DateTime& value, int kind) const {
    static const DateFormat formatter;
    return formatter.format(value, kind, langId());
}

const LocaleEntry& Locale::findByLangId(std::uint16_t langId) {
    const LocaleEntry* rows = tableRows();
    for (unsigned i = 0; i < localedata::LocaleRowCount; ++i) {
        if (rows[i].langId == langId) {
            return rows[i];
        }
    }
    const unsigned primary = langId & 0x3FFu;
    for (unsigned i = 0; i < localedata::LocaleRowCount; ++i) {
        if ((rows[i].langId & 0x3FFu) == primary) {
            return rows[i];
        }
    }
    return rows[0];
}

bool Locale::findByCode(const String& code, LocaleEntry& out) {
    const LocaleEntry* rows = tableRows();
    for (unsigned i = 0; i < localedata::LocaleRowCount; ++i) {
        if (rows[i].code.equals(code)) {
            out = rows[i];
            return true;
        }
    }
    out = rows[0];
    return false;
}

int Locale::forEachEntry(EntryVisitor& visitor) {
    const LocaleEntry* rows = tableRows();
    for (unsigned i = 0; i < localedata::LocaleRowCount; ++i) {
        if (visitor.invoke(rows[i]) == 1) {
            return 0;
        }
    }
    return 1;
}

std::uint16_t Locale::systemLangId() {
    char16_t buffer[5] = {};
    const int n =
        g_infoSource.load(std::memory_order_acquire)(LocaleSystemDefault, InfoLanguageId, buffer, 5);
    buffer[4] = 0;
    if (n <= 0) {
        return 1033;
    }
    std::uint16_t id = 0;
    if (String(buffer).scan(u"%hx", &id) != 1) {
        return 1033;
    }
    return id;
}

Locale::InfoSource Locale::setInfoSource(InfoSource source) {
    const InfoSource previous =
        g_infoSource.exchange(source ? source : &systemInfo, std::memory_order_acq_rel);
    g_systemPage.store(nullptr, std::memory_order_release);
    return previous;
}

std::uint16_t Locale::langIdFromPosixName(const char* name) {
    if (!name) {
        return 0;
    }
    // language[_territory][.codeset][@modifier]
    std::size_t baseLength = 0;
    while (name[baseLength] && name[baseLength] != '.' && name[baseLength] != '@') {
        ++baseLength;
    }
    const char* modifier = nullptr;
    for (const char* p = name; *p; ++p) {
        if (*p == '@') {
            modifier = p + 1;
            break;
        }
    }
    std::size_t underscore = 0;
    while (underscore < baseLength && name[underscore] != '_') {
        ++underscore;
    }
    if (underscore == 0) {
        return 0;
    }
    String code;
    for (std::size_t i = 0; i < baseLength; ++i) {
        code.appendChar(static_cast<unsigned char>(name[i]));
    }
    const String language = code.substr(0, static_cast<std::uint32_t>(underscore));
    const String region =
        underscore < baseLength ? code.substr(static_cast<std::uint32_t>(underscore + 1)) : String();

    const char16_t* script = nullptr;
    if (modifier) {
        std::size_t n = 0;
        while (modifier[n] && modifier[n] != '.') {
            ++n;
        }
        String m;
        for (std::size_t i = 0; i < n; ++i) {
            m.appendChar(static_cast<unsigned char>(modifier[i]));
        }
        if (asciiEquals(m, "latin", 5)) {
            script = u"_Latn_";
        } else if (asciiEquals(m, "cyrillic", 8)) {
            script = u"_Cyrl_";
        }
    }

    const LocaleEntry* rows = tableRows();
    if (!script) {
        for (unsigned i = 1; i < localedata::LocaleRowCount; ++i) {
            if (rows[i].code.equals(code)) {
                return rows[i].langId;
            }
        }
    }
    // The first row of the language in that region (by country column or by
    // the code's region: "sr_RS" is the row with country "RS"), then the
    // first row of the language.
    for (int pass = 0; pass < 2; ++pass) {
        for (unsigned i = 1; i < localedata::LocaleRowCount; ++i) {
            const LocaleEntry& row = rows[i];
            if (!row.language.equals(language)) {
                continue;
            }
            if (script && row.code.findString(String(script)) < 0) {
                continue;
            }
            if (pass == 0 && !region.isEmpty()) {
                const bool inRegion =
                    row.country.equals(region) || row.code.endsWith(String(u"_").concat(region));
                if (!inRegion) {
                    continue;
                }
            }
            return row.langId;
        }
    }
    return 0;
}

bool Locale::isAlnum(std::uint32_t c) { return os::isAlnum(c); }

bool Locale::isLetter(std::uint32_t c) { return os::isLetter(c); }

bool Locale::isDigit(std::uint32_t c) { return os::isDigit(c); }

bool Locale::isLower(std::uint32_t c) { return os::isLower(c); }

bool Locale::isGraphic(std::uint32_t c) { return os::isGraphic(c); }

bool Locale::isSpace(std::uint32_t c) { return os::isSpace(c); }

std::uint32_t Locale::toUpper(std::uint32_t c) { return unicode::mapCase(unicode::upperRuns, c); }

std::uint32_t Locale::toLower(std::uint32_t c) { return unicode::mapCase(unicode::foldRuns, c); }

namespace {

// Upper-case value with the Cyrillic remap of the comparison: U+0416..U+042F
// move up by one and U+0400 takes the place of U+0416.
std::uint32_t sortValue(char16_t c) {
    const std::uint32_t u = Locale::toUpper(c);
    if (u >= 1046 && u <= 1071) {
        return u + 1;
    }
    if (u == 1024) {
        return 1046;
    }
    return u;
}

std::int32_t terminatedLength(const char16_t* text) {
    std::int32_t n = 0;
    while (text[n]) {
        ++n;
    }
    return n;
}

}  // namespace

int Locale::compareNoCase(const char16_t* a, std::int32_t lengthA, const char16_t* b, std::int32_t lengthB) {
    if (lengthA < 0) {
        lengthA = a ? terminatedLength(a) : 0;
    }
    if (lengthB < 0) {
        lengthB = b ? terminatedLength(b) : 0;
    }
    for (std::int32_t i = 0;; ++i) {
        const char16_t ca = i < lengthA ? a[i] : 0;
        const char16_t cb = i < lengthB ? b[i] : 0;
        if (ca != cb) {
            const std::uint32_t va = sortValue(ca);
            const std::uint32_t vb = sortValue(cb);
            if (va != vb) {
                return va < vb ? -1 : 1;
            }
        }
        if (ca == 0) {
            return 0;
        }
    }
}

int Locale::compareText(const char16_t* a, const char16_t* b) { return compareNoCase(a, -1, b, -1); }

std::size_t fromSystemCodePage(const char* bytes, std::size_t length, String& out) {
    std::size_t n = 0;
    while (n < length && bytes[n]) {
        ++n;
    }
    if (n == 0) {
        return 0;
    }
    // A string holds at most 2^31 - 1 units here; longer input is cut there.
    if (n > 0x7FFFFFFFu) {
        n = 0x7FFFFFFFu;
    }
    const char16_t* page = systemPageTable();
    String text;
    {
        StringBuffer buffer(text, static_cast<std::uint32_t>(n), static_cast<std::int32_t>(n));
        char16_t* p = buffer.data();
        for (std::size_t i = 0; i < n; ++i) {
            p[i] = page[static_cast<unsigned char>(bytes[i])];
        }
    }
    out = static_cast<String&&>(text);
    return n;
}

std::size_t toSystemCodePage(const char16_t* text, char* buffer, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const char16_t* page = systemPageTable();
    std::size_t n = 0;
    for (const char16_t* p = text; p && *p; ++p) {
        if (n == size - 1) {
            buffer[0] = 0;
            return 1;
        }
        char16_t c = *p;
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            ++p;  // a surrogate pair is one character the page lacks
            c = u'?';
        }
        buffer[n++] = static_cast<char>(codepage::toPage(page, c));
    }
    buffer[n] = 0;
    return n + 1;
}

const String& lineEnd() {
    static const String text(u"\r\n");
    return text;
}

}  // namespace os

namespace os::codepage {

unsigned char toPage(const char16_t* page, char16_t c) {
    if (c < 0x80) {
        return static_cast<unsigned char>(c);
    }
    for (unsigned b = 0x80; b <= 0xFF; ++b) {
        if (page[b] == c) {
            return static_cast<unsigned char>(b);
        }
    }
    return '?';
}

}  // namespace os::codepage
