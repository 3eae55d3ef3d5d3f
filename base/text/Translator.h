// The process-wide translator: looks English source texts up in the gettext
// catalogue of the interface language (base/text/MOFile.h), with a cache of
// the 200 most recently used translations in front of it.
//
// The cache keeps the caller's text pointers, not copies: translate and
// translatePlural take only texts that live for the whole run (literals and
// static tables).  Texts built at run time go through translateUncached.
//
// Every lookup, load and unload runs under one mutex, so the translator may
// be called from any thread.  loadForLanguage and unload belong to the
// application thread.
//
// Catalogues come from outside and may be replaced by updates; a translation
// whose printf conversions differ from its source text's is not used (the
// source text is), so a translated format never asks for other arguments
// than the caller passes.
#pragma once

#include <cstdint>

#include "base/threads/Mutex.h"

namespace os {

class Locale;
class MOFile;
class String;
class TranslationCache;

class Translator {
public:
    // The process-wide translator, built during start-up.
    static Translator& instance();

    // An empty translator (tests and the instance): no catalogue, nothing
    // loaded.
    Translator();
    ~Translator();
    Translator(const Translator&) = delete;
    Translator& operator=(const Translator&) = delete;

    // The translation, or the text itself; the empty string for a null or
    // empty text.  A null or empty context means none.
    String translate(const char16_t* text, const char16_t* context = nullptr);
    // The catalogue's form for count; without one, the text for a count of 1
    // and the plural text for any other count (the English rule).
    String translatePlural(const char16_t* text, const char16_t* pluralText, std::int32_t count,
                           const char16_t* context = nullptr);
    // As translate, neither reading nor filling the cache: for texts that do
    // not live for the whole run.
    String translateUncached(const char16_t* text, const char16_t* context = nullptr);

    // The language whose catalogue will serve langId: langId itself when its
    // catalogue is in folder (empty: the program's folder), else the first
    // row of the locale table with the same ISO 639 language whose catalogue
    // is there, else 1033.
    static std::uint16_t catalogueFor(std::uint16_t langId, const String& folder);
    // Loads the catalogue of the locale's language unless that language is
    // already loaded.  English (1033) counts as loaded without a catalogue.
    bool loadForLanguage(const Locale& locale, const String& folder);
    // Empties the cache and opens the locale's catalogue (its language code
    // and ".mo") in folder.  False when there is none or it cannot be read;
    // no catalogue is open then.
    bool loadLanguage(const Locale& locale, const String& folder);
    // Closes the catalogue and empties the cache (application shutdown).
    void unload();

    bool isLoaded() const { return loaded_; }
    std::uint16_t languageId() const { return languageId_; }
    // Entries in the cache.
    std::uint32_t cachedCount();

private:
    Mutex mutex_;
    bool loaded_ = false;
    std::uint16_t languageId_ = 0;
    MOFile* catalogue_;
    TranslationCache* cache_;
};

}  // namespace os
