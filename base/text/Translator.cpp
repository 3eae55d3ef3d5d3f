#include "base/text/Translator.h"

#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/system/Exception.h"
#include "base/system/StaticInit.h"
#include "base/text/Locale.h"
#include "base/text/LocaleEntry.h"
#include "base/text/MOFile.h"
#include "base/text/String.h"
#include "base/text/TranslationCache.h"

namespace os {

namespace {

// --- printf conversions of a text ----------------------------------------------------

// Hands out one token per argument that a printf format takes, read the way
// the format engine reads them: 0 at the end.  A token is the argument's kind
// ('d' signed, 'u' unsigned, 'f' floating, 'c', 's', 'p', and 'i' for a '*'
// width or precision) with the size modifier of integer conversions.
class ConversionReader {
public:
    explicit ConversionReader(const char16_t* format) : p_(format) {}

    std::uint32_t next() {
        while (pos_ == count_) {
            if (!*p_) return 0;
            readConversion();
        }
        return tokens_[pos_++];
    }

private:
    void push(std::uint32_t kind, std::uint32_t size = 0) { tokens_[count_++] = kind << 8 | size; }

    void readConversion() {
        pos_ = count_ = 0;
        while (*p_ && *p_ != u'%') ++p_;
        if (!*p_) return;
        ++p_;
        while (*p_ == u'-' || *p_ == u'+' || *p_ == u' ' || *p_ == u'#' || *p_ == u'0' || *p_ == u'\'') ++p_;
        if (*p_ == u'*') {
            push('i');
            ++p_;
        } else {
            while (*p_ >= u'0' && *p_ <= u'9') ++p_;
        }
        if (*p_ == u'.') {
            ++p_;
            if (*p_ == u'*') {
                push('i');
                ++p_;
            } else {
                while (*p_ >= u'0' && *p_ <= u'9') ++p_;
            }
        }
        std::uint32_t size = 0;
        if (*p_ == u'h' || *p_ == u'L' || *p_ == u'q') {
            size = *p_ == u'h' ? 'h' : 'L';
            ++p_;
        } else if (*p_ == u'l') {
            ++p_;
            size = 'l';
            if (*p_ == u'l') {
                ++p_;
                size = 'L';
            }
        }
        const char16_t conversion = *p_;
        if (conversion) ++p_;
        switch (conversion) {
        case u'd':
        case u'i':
            push('d', size);
            break;
        case u'u':
        case u'o':
        case u'x':
        case u'X':
        case u'b':
        case u'B':
            push('u', size);
            break;
        case u'e':
        case u'E':
        case u'f':
        case u'g':
        case u'G':
            push('f');
            break;
        case u'c':
            push('c');
            break;
        case u's':
            push('s');
            break;
        case u'p':
            push('p');
            break;
        default:
            break;  // "%%", "%m" and text the engine copies as it stands
        }
    }

    const char16_t* p_;
    std::uint32_t tokens_[3] = {};
    int count_ = 0;
    int pos_ = 0;
};

// Whether translation takes the same arguments as source (exactly), or, with
// prefixOnly, a leading part of them: a plural form may leave the count out.
bool conversionsAgree(const char16_t* source, const String& translation, bool prefixOnly) {
    ConversionReader a(source);
    ConversionReader b(translation.c_str());
    for (;;) {
        const std::uint32_t x = a.next();
        const std::uint32_t y = b.next();
        if (y == 0) return x == 0 || prefixOnly;
        if (x != y) return false;
    }
}

bool formAgrees(const String& form, const char16_t* text, const char16_t* pluralText) {
    return conversionsAgree(text, form, true) || (pluralText && conversionsAgree(pluralText, form, true));
}

// --- Catalogue files ----------------------------------------------------------------

String folderOrProgramFolder(const String& folder) {
    return folder.isEmpty() ? Path::executableFolder().text() : folder;
}

bool catalogueExists(const String& folder, const String& code) {
    if (code.isEmpty()) return false;
    const Path path = Path::joinPath(folder, code.concat(String(u".mo")));
    return File::exists(path) && File::isFile(path);
}

// Walks the locale table for the first row of the wanted ISO 639 language
// whose catalogue lies in the folder.
class LanguageSearch final : public Locale::EntryVisitor {
public:
    LanguageSearch(const String& folder, const String& language) : folder_(folder), language_(language) {}

    int invoke(const LocaleEntry& row) override {
        if (!row.language.equals(language_) || !catalogueExists(folder_, row.code)) return 0;
        found_ = row.langId;
        return 1;
    }

    std::uint16_t found() const { return found_; }

private:
    const String& folder_;
    const String& language_;
    std::uint16_t found_ = 0;
};

// The translator exists before main runs, as the texts of static tables
// may be translated from then on.
[[maybe_unused]] Translator& gStartupTranslator = Translator::instance();

}  // namespace

// Never destroyed: texts may still be translated by destructors of other
// statics at exit, and an open catalogue refers to the file block cache,
// which may be gone by then.  unload() at shutdown closes the catalogue.
Translator& Translator::instance() {
    static Translator* translator = [] {
        ensureBaseServices();
        return new Translator();
    }();
    return *translator;
}

Translator::Translator() : catalogue_(new MOFile()), cache_(new TranslationCache()) {}

Translator::~Translator() {
    delete cache_;
    delete catalogue_;
}

String Translator::translate(const char16_t* text, const char16_t* context) {
    if (!text || !*text) return String();
    MutexLock lock(mutex_);
    const TranslationKey key = TranslationKey::make(text, nullptr, context, 0);
    if (const String* cached = cache_->lookup(key)) return *cached;
    // No catalogue is the English run's normal state, not a failure.
    if (!catalogue_->isOpen()) return String(text);
    try {
        String translation = catalogue_->lookup(text, context, nullptr, 0);
        if (!translation.isEmpty() && conversionsAgree(text, translation, false)) {
            cache_->insert(key, translation);
            return translation;
        }
    } catch (const Exception&) {
        // A catalogue found damaged while reading: the text stays English.
    }
    return String(text);
}

String Translator::translatePlural(const char16_t* text, const char16_t* pluralText, std::int32_t count,
                                   const char16_t* context) {
    if (!text || !*text) return String();
    MutexLock lock(mutex_);
    if (!catalogue_->isOpen()) return String(count == 1 || !pluralText ? text : pluralText);
    try {
        const std::int32_t index = catalogue_->pluralIndex(count);
        const TranslationKey key = TranslationKey::make(text, pluralText, context, index);
        if (const String* cached = cache_->lookup(key)) return *cached;
        String form = catalogue_->lookup(text, context, pluralText, index);
        if (!form.isEmpty() && formAgrees(form, text, pluralText)) {
            cache_->insert(key, form);
            return form;
        }
    } catch (const Exception&) {
    }
    return String(count == 1 || !pluralText ? text : pluralText);
}

String Translator::translateUncached(const char16_t* text, const char16_t* context) {
    if (!text || !*text) return String();
    MutexLock lock(mutex_);
    if (!catalogue_->isOpen()) return String(text);
    try {
        String translation = catalogue_->lookup(text, context, nullptr, 0);
        if (!translation.isEmpty() && conversionsAgree(text, translation, false)) return translation;
    } catch (const Exception&) {
    }
    return String(text);
}

std::uint16_t Translator::catalogueFor(std::uint16_t langId, const String& folder) {
    const String where = folderOrProgramFolder(folder);
    const Locale requested(langId);
    if (catalogueExists(where, requested.languageCode())) return langId;
    const LocaleEntry entry = requested.currentEntry();
    LanguageSearch search(where, entry.language);
    Locale::forEachEntry(search);
    return search.found() != 0 ? search.found() : 1033;
}

bool Translator::loadForLanguage(const Locale& locale, const String& folder) {
    const std::uint16_t langId = locale.langId();
    if (loaded_ && languageId_ == langId) return true;
    loaded_ = loadLanguage(locale, folderOrProgramFolder(folder));
    languageId_ = langId;
    // English is the source language: it needs no catalogue.
    if (langId == 1033) loaded_ = true;
    return loaded_;
}

bool Translator::loadLanguage(const Locale& locale, const String& folder) {
    MutexLock lock(mutex_);
    cache_->clear();
    try {
        const Path path = Path::joinPath(folder, locale.languageCode().concat(String(u".mo")));
        if (File::exists(path) && File::isFile(path)) {
            catalogue_->read(path);
            return true;
        }
        catalogue_->close();
    } catch (const Exception&) {
        catalogue_->close();
    }
    return false;
}

void Translator::unload() {
    MutexLock lock(mutex_);
    cache_->clear();
    catalogue_->close();
    loaded_ = false;
}

std::uint32_t Translator::cachedCount() {
    MutexLock lock(mutex_);
    return cache_->count();
}

}  // namespace os
