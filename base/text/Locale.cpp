#include "base/text/Locale.h"

#include <atomic>

#include "base/text/CodePageTables.h"
#include "base/text/String.h"
#include "base/text/UnicodeTables.h"

namespace os {

// The state behind a locale.  The language id is read from any thread while
// the application thread may change it.
class LocaleData {
public:
    explicit LocaleData(std::uint16_t id) : langId(id) {}
    std::atomic<std::uint32_t> langId;
};

namespace {
Locale* g_instance = nullptr;
}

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

Locale::Locale(std::uint16_t langId) : data_(new LocaleData(langId)) {}

Locale::~Locale() {
    delete data_;
}

std::uint16_t Locale::langId() const {
    return static_cast<std::uint16_t>(data_->langId.load(std::memory_order_acquire));
}

void Locale::setLanguage(std::uint16_t langId) {
    data_->langId.store(langId, std::memory_order_release);
}

std::uint32_t Locale::toUpper(std::uint32_t c) {
    return unicode::mapCase(unicode::upperRuns, c);
}

std::uint32_t Locale::toLower(std::uint32_t c) {
    return unicode::mapCase(unicode::foldRuns, c);
}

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
    String text;
    {
        StringBuffer buffer(text, static_cast<std::uint32_t>(n), static_cast<std::int32_t>(n));
        char16_t* p = buffer.data();
        for (std::size_t i = 0; i < n; ++i) {
            p[i] = codepage::systemPage[static_cast<unsigned char>(bytes[i])];
        }
    }
    out = static_cast<String&&>(text);
    return n;
}

std::size_t toSystemCodePage(const char16_t* text, char* buffer, std::size_t size) {
    if (size == 0) {
        return 0;
    }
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
        buffer[n++] = static_cast<char>(codepage::toSystemPage(c));
    }
    buffer[n] = 0;
    return n + 1;
}

}  // namespace os

namespace os::codepage {

unsigned char toSystemPage(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<unsigned char>(c);
    }
    for (unsigned b = 0x80; b < 0xA0; ++b) {
        if (systemPage[b] == c) {
            return static_cast<unsigned char>(b);
        }
    }
    return '?';
}

}  // namespace os::codepage
