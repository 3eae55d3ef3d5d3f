#include "base/text/Translator.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/system/Exception.h"
#include "base/testing/MOWriter.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Locale.h"
#include "base/text/String.h"
#include "base/text/Translate.h"
#include "base/text/TranslationCache.h"

namespace os {

namespace {
// Exceptions raised in this test program, counted where the runtime
// allocates each one.
std::atomic<int> gRaised{0};
}  // namespace

extern "C" void* __cxa_allocate_exception(std::size_t size) noexcept {
    using Allocate = void* (*)(std::size_t) noexcept;
    static const auto allocate = reinterpret_cast<Allocate>(dlsym(RTLD_NEXT, "__cxa_allocate_exception"));
    gRaised.fetch_add(1, std::memory_order_relaxed);
    return allocate(size);
}

namespace {

using testing::MOEntry;

std::u16string str(const String& s) { return std::u16string(s.c_str(), s.length()); }

// The bytes of a literal with its inner NULs, without the terminator.
template <std::size_t N>
std::string bin(const char (&text)[N]) {
    return std::string(text, N - 1);
}

// The .po fixtures beside this file.
std::string testdataFolder() {
    const std::string file = __FILE__;
    return file.substr(0, file.rfind('/')) + "/testdata/";
}

const char kHeader[] = "Content-Type: text/plain; charset=UTF-8\n";

class TranslatorTest : public ::testing::Test {
protected:
    // Compiles testdata/<po> with GNU msgfmt into <folder>/<code>.mo under
    // the device root; the device folder is "\<folder>".
    void compileCatalogue(const std::string& po, const std::string& folder, const std::string& code,
                          bool hash = true) {
        ASSERT_EQ(std::system("msgfmt --version >/dev/null 2>&1"), 0)
            << "GNU msgfmt (package gettext) is needed by this test: run scripts/setup.sh";
        if (!root_.existsOnHost(folder)) root_.makeFolder(folder);
        const std::string command = std::string("msgfmt ") + (hash ? "" : "--no-hash ") + "-o '" +
                                    root_.hostOf(folder + "/" + code + ".mo") + "' '" + testdataFolder() +
                                    po + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    // Writes a catalogue made by the in-test writer as "\<folder>\<code>.mo".
    void writeCatalogue(const std::string& folder, const std::string& code, const std::string& bytes) {
        if (!root_.existsOnHost(folder)) root_.makeFolder(folder);
        root_.writeFile(folder + "/" + code + ".mo", bytes);
    }

    static String device(const char16_t* folder) { return String(folder); }

    testing::TempDeviceRoot root_;
    Translator translator_;
};

// --- Catalogues compiled by msgfmt ------------------------------------------------------

TEST_F(TranslatorTest, RussianCatalogueFromMsgfmtWithAndWithoutHashTable) {
    compileCatalogue("ru_RU.po", "hashed", "ru_RU", true);
    compileCatalogue("ru_RU.po", "sorted", "ru_RU", false);
    const Locale russian(1049);
    for (const char16_t* folder : {u"\\hashed", u"\\sorted"}) {
        SCOPED_TRACE(std::u16string(folder).size());
        ASSERT_TRUE(translator_.loadLanguage(russian, device(folder)));

        EXPECT_EQ(str(translator_.translate(u"Open")), u"Открыть");
        EXPECT_EQ(str(translator_.translate(u"Open", u"")), u"Открыть");
        EXPECT_EQ(str(translator_.translate(u"Open", u"POIFilterDlg")), u"Открыть фильтр");
        EXPECT_EQ(str(translator_.translate(u"Open", u"popupDlg")), u"Открыть окно");
        EXPECT_EQ(str(translator_.translate(u"Open", u"otherDlg")), u"Open");
        EXPECT_EQ(str(translator_.translate(u"Close")), u"Close");
        EXPECT_EQ(str(translator_.translate(u"")), u"");
        EXPECT_EQ(str(translator_.translate(u"", u"popupDlg")), u"");
        EXPECT_EQ(str(translator_.translate(nullptr)), u"");

        const String built = String(u"Op").concat(String(u"en"));
        EXPECT_EQ(str(translator_.translateUncached(built.c_str())), u"Открыть");
        EXPECT_EQ(str(translator_.translateUncached(u"Open", u"popupDlg")), u"Открыть окно");
        EXPECT_EQ(str(translator_.translateUncached(u"Close")), u"Close");

        struct Plural {
            std::int32_t count;
            const char16_t* form;
        } const plurals[] = {{1, u"%d файл"},     {2, u"%d файла"},  {5, u"%d файлов"},  {11, u"%d файлов"},
                             {21, u"%d файл"},    {22, u"%d файла"}, {25, u"%d файлов"}, {0, u"%d файлов"},
                             {111, u"%d файлов"}, {104, u"%d файла"}};
        for (const Plural& p : plurals) {
            EXPECT_EQ(str(translator_.translatePlural(u"%d file", u"%d files", p.count)), p.form) << p.count;
        }
        // Unknown plural entries follow the English rule.
        EXPECT_EQ(str(translator_.translatePlural(u"%d dog", u"%d dogs", 1)), u"%d dog");
        EXPECT_EQ(str(translator_.translatePlural(u"%d dog", u"%d dogs", 21)), u"%d dogs");

        // Formats: a translation with the source's conversions is used, one
        // with other conversions is not.
        EXPECT_EQ(str(translator_.translate(u"File \"%ls\" not found")), u"Файл \"%ls\" не найден");
        EXPECT_EQ(str(translator_.translate(u"%d%% done")), u"Готово на %d%%");
        EXPECT_EQ(str(translator_.translate(u"Out of free space for file [%ls]")),
                  u"Out of free space for file [%ls]");
        EXPECT_EQ(str(translator_.translateUncached(u"Out of free space for file [%ls]")),
                  u"Out of free space for file [%ls]");
    }
}

TEST_F(TranslatorTest, ProcessWideTranslatorServesTrAndTranslatedMessages) {
    compileCatalogue("ru_RU.po", "cat", "ru_RU");
    Translator& shared = Translator::instance();
    ASSERT_TRUE(shared.loadLanguage(Locale(1049), device(u"\\cat")));

    EXPECT_EQ(str(tr(u"Open")), u"Открыть");
    static const TrText kRecord = {u"Open", u"popupDlg"};
    EXPECT_EQ(str(tr(kRecord)), u"Открыть окно");
    EXPECT_EQ(str(trPlural(u"%d file", u"%d files", -22)), u"%d файла");  // the absolute count
    EXPECT_EQ(str(FileNotFoundException(u"\\x.txt").messageText()), u"Файл \"\\x.txt\" не найден");
    EXPECT_EQ(str(OutOfFreeSpaceIOException(u"\\x.txt").messageText()),
              u"Out of free space for file [\\x.txt]");

    shared.unload();
    EXPECT_EQ(str(tr(u"Open")), u"Open");
    EXPECT_EQ(str(FileNotFoundException(u"\\x.txt").messageText()), u"File \"\\x.txt\" not found");
}

// --- Catalogues from the in-test writer ----------------------------------------------------

TEST_F(TranslatorTest, UntranslatedFormsFallBack) {
    writeCatalogue("w", "ru_RU",
                   testing::moBytes({
                       {"", std::string(kHeader) +
                                "Plural-Forms: nplurals=3; plural=n%10==1 ? 0 : n%10==2 ? 1 : 2;\n"},
                       {"Empty", ""},
                       {"Bad", "\xC3\x28"},
                       {"Count %d", "%s"},                                // other conversions
                       {bin("%d cat\0%d cats"), bin("%d kot\0%d koty")},  // two forms of three
                       {bin("One point\0%u points"), bin("Jeden\0%u punkty\0%d punktow")},
                       {bin("Extra\0Extras"), bin("%s\0%s\0%s")},
                   }));
    ASSERT_TRUE(translator_.loadLanguage(Locale(1049), device(u"\\w")));

    EXPECT_EQ(str(translator_.translate(u"Empty")), u"Empty");
    EXPECT_EQ(str(translator_.translate(u"Bad")), u"Bad");
    EXPECT_EQ(str(translator_.translate(u"Count %d")), u"Count %d");
    EXPECT_EQ(translator_.cachedCount(), 0u);  // none of them is cached

    // Index 2 has no form: the English rule, whatever the catalogue's rule.
    EXPECT_EQ(str(translator_.translatePlural(u"%d cat", u"%d cats", 1)), u"%d kot");
    EXPECT_EQ(str(translator_.translatePlural(u"%d cat", u"%d cats", 2)), u"%d koty");
    EXPECT_EQ(str(translator_.translatePlural(u"%d cat", u"%d cats", 3)), u"%d cats");
    EXPECT_EQ(str(translator_.translatePlural(u"%d cat", u"%d cats", 11)), u"%d kot");
    // A form may leave the count out, but not take other arguments.
    EXPECT_EQ(str(translator_.translatePlural(u"One point", u"%u points", 1)), u"Jeden");
    EXPECT_EQ(str(translator_.translatePlural(u"One point", u"%u points", 2)), u"%u punkty");
    EXPECT_EQ(str(translator_.translatePlural(u"One point", u"%u points", 5)), u"%u points");
    EXPECT_EQ(str(translator_.translatePlural(u"Extra", u"Extras", 1)), u"Extra");
    EXPECT_EQ(str(translator_.translatePlural(u"Extra", u"Extras", 2)), u"Extras");
}

TEST_F(TranslatorTest, TranslatedFormatsMustTakeTheSameArguments) {
    struct Case {
        const char16_t* source;
        const char* translation;
        bool used;
    } const cases[] = {
        {u"%d of %d", "%d z %d", true},
        {u"%5.2f km", "%.1f km", true},  // width and precision are free
        {u"[%ls]", "<%s>", true},        // both print either kind of text
        {u"%x", "%u", true},             // both unsigned
        {u"100%", "100 %", true},        // a lone '%' at the end takes nothing
        {u"%d%%", "%d %%", true},
        {u"%d from %d", "%d", false},          // fewer
        {u"%i", "%i %i", false},               // more
        {u"%u", "%s", false},                  // another kind
        {u"%hd", "%lld", false},               // another size
        {u"%o", "%*o", false},                 // a '*' takes an argument too
        {u"%s and %d", "%d and %s", false},    // another order
        {u"%s or %d", "%2$d or %1$s", false},  // no positional arguments
        {u"no format", "%s", false},
    };
    std::vector<MOEntry> entries = {{"", kHeader}};
    for (const Case& c : cases) {
        const std::u16string source = c.source;
        entries.push_back({std::string(source.begin(), source.end()), c.translation});
    }
    writeCatalogue("w", "ru_RU", testing::moBytes(entries));
    ASSERT_TRUE(translator_.loadLanguage(Locale(1049), device(u"\\w")));
    for (const Case& c : cases) {
        const std::string t = c.translation;
        const std::u16string expected =
            c.used ? std::u16string(t.begin(), t.end()) : std::u16string(c.source);
        EXPECT_EQ(str(translator_.translate(c.source)), expected);
        EXPECT_EQ(str(translator_.translateUncached(c.source)), expected);
    }
}

TEST_F(TranslatorTest, BrokenPluralRuleGivesTheFirstForm) {
    writeCatalogue("w", "ru_RU",
                   testing::moBytes({{"", std::string(kHeader) + "Plural-Forms: nplurals=2; plural=n>;\n"},
                                     {bin("%d cat\0%d cats"), bin("%d A\0%d B")}}));
    ASSERT_TRUE(translator_.loadLanguage(Locale(1049), device(u"\\w")));
    for (std::int32_t count : {0, 1, 2, 7}) {
        EXPECT_EQ(str(translator_.translatePlural(u"%d cat", u"%d cats", count)), u"%d A") << count;
    }
}

TEST_F(TranslatorTest, WithoutCatalogueTextsStayEnglish) {
    EXPECT_EQ(str(translator_.translate(u"Open")), u"Open");
    EXPECT_EQ(str(translator_.translateUncached(u"Open")), u"Open");
    EXPECT_EQ(str(translator_.translatePlural(u"%d cat", u"%d cats", 1)), u"%d cat");
    EXPECT_EQ(str(translator_.translatePlural(u"%d cat", u"%d cats", 0)), u"%d cats");
    EXPECT_EQ(str(translator_.translatePlural(u"", u"%d cats", 0)), u"");

    // A damaged catalogue is not loaded, and the previous one is closed.
    writeCatalogue("w", "pt_PT", testing::moBytes({{"", kHeader}, {"Open", "Abrir"}}));
    ASSERT_TRUE(translator_.loadLanguage(Locale(2070), device(u"\\w")));
    EXPECT_EQ(str(translator_.translate(u"Open")), u"Abrir");
    testing::MOOptions badMagic;
    badMagic.magic = 0xDE120495u;
    writeCatalogue("w", "ru_RU", testing::moBytes({{"", kHeader}, {"Open", "x"}}, badMagic));
    EXPECT_FALSE(translator_.loadLanguage(Locale(1049), device(u"\\w")));
    EXPECT_EQ(str(translator_.translate(u"Open")), u"Open");
}

// Without a catalogue (every English run) a lookup is no failure: it gives
// the text without raising and catching an exception on the way.
TEST_F(TranslatorTest, LookupsWithoutCatalogueRaiseNothing) {
    const int before = gRaised.load();
    try {
        throw Exception(u"counted");
    } catch (const Exception&) {
    }
    ASSERT_EQ(gRaised.load(), before + 1) << "the counter does not see exceptions";

    const auto lookUpAll = [this] {
        const int start = gRaised.load();
        EXPECT_EQ(str(translator_.translate(u"Open")), u"Open");
        EXPECT_EQ(str(translator_.translate(u"Open", u"menu")), u"Open");
        EXPECT_EQ(str(translator_.translateUncached(u"Save")), u"Save");
        EXPECT_EQ(str(translator_.translatePlural(u"%d cat", u"%d cats", 2)), u"%d cats");
        return gRaised.load() - start;
    };
    EXPECT_EQ(lookUpAll(), 0) << "before any catalogue";
    writeCatalogue("w", "pt_PT", testing::moBytes({{"", kHeader}, {"Open", "Abrir"}}));
    ASSERT_TRUE(translator_.loadLanguage(Locale(2070), device(u"\\w")));
    translator_.unload();
    EXPECT_EQ(lookUpAll(), 0) << "after the catalogue was closed";
}

TEST_F(TranslatorTest, ReplacedCatalogueIsReadAnew) {
    // An update replaces the file at the same path; the file block cache must
    // not serve the old file's blocks to the new catalogue.
    writeCatalogue("w", "ru_RU", testing::moBytes({{"", kHeader}, {"Open", "old"}}));
    ASSERT_TRUE(translator_.loadLanguage(Locale(1049), device(u"\\w")));
    EXPECT_EQ(str(translator_.translate(u"Open")), u"old");
    writeCatalogue("w", "ru_RU", testing::moBytes({{"", kHeader}, {"Open", "new"}, {"Save", "saved"}}));
    ASSERT_TRUE(translator_.loadLanguage(Locale(1049), device(u"\\w")));
    EXPECT_EQ(str(translator_.translate(u"Open")), u"new");
    EXPECT_EQ(str(translator_.translate(u"Save")), u"saved");
}

// --- The cache --------------------------------------------------------------------------

TEST(TranslationCache, KeysCompareTextsNotPointers) {
    const std::u16string a = u"Open";
    const std::u16string b = u"Open";
    ASSERT_NE(a.c_str(), b.c_str());
    EXPECT_EQ(TranslationKey::make(a.c_str(), nullptr, nullptr, 0),
              TranslationKey::make(b.c_str(), nullptr, nullptr, 0));
    EXPECT_FALSE(TranslationKey::make(a.c_str(), nullptr, nullptr, 0) ==
                 TranslationKey::make(a.c_str(), nullptr, u"", 0));
    EXPECT_FALSE(TranslationKey::make(a.c_str(), nullptr, u"x", 0) ==
                 TranslationKey::make(a.c_str(), nullptr, u"y", 0));
    EXPECT_FALSE(TranslationKey::make(a.c_str(), u"p", nullptr, 0) ==
                 TranslationKey::make(a.c_str(), u"p", nullptr, 1));
    // h = h * 31 + unit, summed over the texts, plus the index.
    EXPECT_EQ(TranslationKey::make(u"ab", u"c", u"d", 5).hash, (97u * 31u + 98u) + 99u + 100u + 5u);
}

TEST(TranslationCache, TheLeastRecentlyUsedEntryGoesFirst) {
    std::vector<std::u16string> texts;
    for (int i = 0; i <= TranslationCache::kCapacity; ++i)
        texts.push_back(u"text " + std::u16string(1, char16_t(u'A' + i)));
    auto key = [&](int i) { return TranslationKey::make(texts[i].c_str(), nullptr, nullptr, 0); };

    TranslationCache cache;
    for (int i = 0; i < TranslationCache::kCapacity; ++i) cache.insert(key(i), String(texts[i].c_str()));
    EXPECT_EQ(cache.count(), 200u);
    ASSERT_NE(cache.lookup(key(0)), nullptr);  // protects entry 0

    cache.insert(key(200), String(u"new"));
    EXPECT_EQ(cache.count(), 200u);
    EXPECT_EQ(cache.lookup(key(1)), nullptr);  // the least recently used one went
    ASSERT_NE(cache.lookup(key(0)), nullptr);
    EXPECT_EQ(str(*cache.lookup(key(200))), u"new");
    cache.clear();
    EXPECT_EQ(cache.count(), 0u);
}

TEST_F(TranslatorTest, CacheHoldsTwoHundredTranslationsOfStaticTexts) {
    static std::vector<std::u16string> sources;  // live for the whole run, as the cache requires
    std::vector<MOEntry> entries = {{"", kHeader}};
    for (int i = 0; i < 205; ++i) {
        const std::string s = "source " + std::to_string(i);
        entries.push_back({s, "target " + std::to_string(i)});
        if (sources.size() < 205) sources.push_back(std::u16string(s.begin(), s.end()));
    }
    testing::MOOptions options;
    options.hashSize = 277;
    writeCatalogue("w", "ru_RU", testing::moBytes(entries, options));
    const Locale russian(1049);
    ASSERT_TRUE(translator_.loadLanguage(russian, device(u"\\w")));

    for (int i = 0; i < 200; ++i) translator_.translate(sources[i].c_str());
    EXPECT_EQ(translator_.cachedCount(), 200u);
    translator_.translate(sources[0].c_str());  // a hit adds nothing
    EXPECT_EQ(translator_.cachedCount(), 200u);
    EXPECT_EQ(str(translator_.translate(sources[200].c_str())), u"target 200");
    EXPECT_EQ(translator_.cachedCount(), 200u);
    translator_.translateUncached(sources[201].c_str());  // neither reads nor fills the cache
    EXPECT_EQ(translator_.cachedCount(), 200u);
    EXPECT_EQ(str(translator_.translate(sources[100].c_str())), u"target 100");

    // Loading a catalogue empties the cache; so does unloading.
    ASSERT_TRUE(translator_.loadLanguage(russian, device(u"\\w")));
    EXPECT_EQ(translator_.cachedCount(), 0u);
    translator_.translate(sources[3].c_str());
    EXPECT_EQ(translator_.cachedCount(), 1u);
    translator_.unload();
    EXPECT_EQ(translator_.cachedCount(), 0u);
    EXPECT_EQ(str(translator_.translate(sources[3].c_str())), u"source 3");
}

// --- Choosing and loading catalogues --------------------------------------------------------

TEST_F(TranslatorTest, LoadForLanguageLoadsOnceAndEnglishNeedsNoCatalogue) {
    compileCatalogue("ru_RU.po", "cat", "ru_RU");
    const String folder = device(u"\\cat");

    EXPECT_TRUE(translator_.loadForLanguage(Locale(1049), folder));
    EXPECT_TRUE(translator_.isLoaded());
    EXPECT_EQ(translator_.languageId(), 1049);
    translator_.translate(u"Open");
    EXPECT_EQ(translator_.cachedCount(), 1u);
    // The same language again: nothing reloaded, the cache kept.
    EXPECT_TRUE(translator_.loadForLanguage(Locale(1049), folder));
    EXPECT_EQ(translator_.cachedCount(), 1u);

    // A language without catalogue fails; texts come back untranslated.
    EXPECT_FALSE(translator_.loadForLanguage(Locale(1031), folder));
    EXPECT_FALSE(translator_.isLoaded());
    EXPECT_EQ(str(translator_.translate(u"Open")), u"Open");

    // English succeeds without en_US.mo.
    EXPECT_TRUE(translator_.loadForLanguage(Locale(1033), folder));
    EXPECT_TRUE(translator_.isLoaded());
    EXPECT_EQ(translator_.languageId(), 1033);
    EXPECT_EQ(str(translator_.translate(u"Open")), u"Open");

    translator_.unload();
    EXPECT_FALSE(translator_.isLoaded());
}

TEST_F(TranslatorTest, CatalogueForTakesASiblingOfTheSameLanguage) {
    compileCatalogue("ru_RU.po", "cat", "ru_RU");
    compileCatalogue("pt_PT.po", "cat", "pt_PT");
    root_.makeFolder("cat/de_DE.mo");  // a folder is no catalogue
    const String folder = device(u"\\cat");

    struct Case {
        std::uint16_t requested;
        std::uint16_t served;
    } const cases[] = {
        {1049, 1049},                // its own
        {2070, 2070}, {1046, 2070},  // Brazilian Portuguese from pt_PT.mo
        {1031, 1033},                // de_DE.mo is a folder, and no other German row has a file
        {3079, 1033}, {1036, 1033},  // no French at all
    };
    for (const Case& c : cases)
        EXPECT_EQ(Translator::catalogueFor(c.requested, folder), c.served) << c.requested;

    // The application's sequence for Brazilian Portuguese.
    const std::uint16_t id = Translator::catalogueFor(1046, folder);
    Locale locale(id);
    ASSERT_TRUE(translator_.loadForLanguage(locale, folder));
    EXPECT_EQ(str(translator_.translate(u"Open")), u"Abrir");
}

TEST_F(TranslatorTest, LookupsFromSeveralThreads) {
    compileCatalogue("ru_RU.po", "cat", "ru_RU");
    ASSERT_TRUE(translator_.loadLanguage(Locale(1049), device(u"\\cat")));
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t, &wrong] {
            for (int i = 0; i < 300; ++i) {
                if (translator_.translate(u"Open", t % 2 ? u"popupDlg" : nullptr) !=
                    (t % 2 ? u"Открыть окно" : u"Открыть"))
                    ++wrong[t];
                if (translator_.translatePlural(u"%d file", u"%d files", i) == String(u"%d files"))
                    ++wrong[t];
                if (translator_.translateUncached(u"Open") != u"Открыть") ++wrong[t];
            }
        });
    }
    for (std::thread& t : threads) t.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(wrong[t], 0) << t;
}

}  // namespace
}  // namespace os
