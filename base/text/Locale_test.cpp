/*
 * Checks the locale table, the current-language object, the system fallback, the comparison order
 * and the code page conversion through the public interface. Table tests read rows through a
 * collecting visitor or the static searches. Tests that need fixed system data install a fake
 * information source with setInfoSource and put the previous one back, because the source is
 * shared by the whole process. A source is a plain function pointer without state of its own, so
 * the fakes answer from namespace-level variables, which a test sets before it queries.
 */
#include "base/text/Locale.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/testing/PlatformScopedEnv.h"
#include "base/testing/Printers.h"
#include "base/text/LocaleEntry.h"
#include "base/text/String.h"

namespace os {
namespace {

using testing::ScopedEnv;

// Passes the length along, so a zero character inside a text would still take part in the
// comparison.
std::u16string units(const String& s) { return std::u16string(s.c_str(), s.length()); }

// Every row, in table order.
std::vector<const LocaleEntry*> allRows() {
    // Keeps addresses instead of copies, so the callers rely on the rows outliving the walk.
    struct Collect : Locale::EntryVisitor {
        std::vector<const LocaleEntry*> rows;
        int invoke(const LocaleEntry& row) override {
            rows.push_back(&row);
            return 0;
        }
    } collect;
    // A result of 1 says that no call stopped the walk, so the list is complete.
    EXPECT_EQ(Locale::forEachEntry(collect), 1);
    return collect.rows;
}

TEST(LocaleTable, RowsKeepTheirOrderAndColumns) {
    const auto rows = allRows();
    // Has to be fatal: the fixed indexes below reach 181 and would run past the end of a shorter
    // list.
    ASSERT_EQ(rows.size(), 182u);
    const LocaleEntry& empty = *rows[0];
    EXPECT_EQ(empty.langId, 0);
    EXPECT_TRUE(empty.code.isEmpty() && empty.language.isEmpty() && empty.country.isEmpty() &&
                empty.nativeName.isEmpty() && empty.englishName.isEmpty());

    // The position of these rows decides fallbacks. For example, 2070 is 0x0816 with primary
    // language 0x16; standing ahead of 1046 (0x0416), it is the row that 0x0C16 falls back to.
    const std::uint16_t head[] = {1033, 1049, 1031, 2070, 1034, 1025};
    for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(rows[i + 1]->langId, head[i]) << i;
    EXPECT_EQ(units(rows[59]->code), u"et_EE");
    EXPECT_EQ(units(rows[60]->code), u"af_ZA");
    EXPECT_EQ(units(rows[180]->code), u"zu_ZA");
    EXPECT_EQ(units(rows[181]->code), u"tg_Cyrl_TJ");

    std::vector<std::uint16_t> ids;
    for (unsigned i = 1; i < rows.size(); ++i) {
        const LocaleEntry& r = *rows[i];
        const std::u16string code = units(r.code);
        // The language is the part before the first underscore and the region the part after the
        // last, so a script in between is skipped: "az_Latn_AZ" gives "az" and "AZ".
        EXPECT_EQ(units(r.language), code.substr(0, code.find(u'_'))) << i;
        const std::u16string last = code.substr(code.rfind(u'_') + 1);
        std::u16string country = last;
        if (code == u"en_US") country = u"EN";
        if (code == u"en_029") country = u"CV";
        if (code == u"sr_Cyrl_SP" || code == u"sr_Latn_SP") country = u"RS";
        EXPECT_EQ(units(r.country), country) << i;
        EXPECT_FALSE(r.nativeName.isEmpty() || r.englishName.isEmpty()) << i;
        // Ids must be unique, since a search takes the first match and could never return a second
        // row with the same id.
        for (std::uint16_t seen : ids) EXPECT_NE(seen, r.langId) << i;
        ids.push_back(r.langId);
        // Rows 60 to 180 ascend strictly by code, each compared with its successor. Row 181
        // (tg_Cyrl_TJ) follows zu_ZA and so lies outside the sorted run, which is why the last
        // index compared is 179.
        if (i >= 60 && i <= 179) {
            EXPECT_LT(rows[i]->code.compareRange(rows[i + 1]->code), 0) << i;
        }
    }
}

// The generated table against the rows the program fixes itself.  1047 and
// 1060 carry mended display names (Romansh, not Romanian; the Slovenian word
// for Slovenian).
TEST(LocaleTable, GeneratedTableKeepsTheFixedRows) {
    struct Row {
        std::uint16_t id;
        const char16_t* code;
        const char16_t* language;
        const char16_t* country;
        const char16_t* nativeName;
        const char16_t* englishName;
    };
    // The texts are compared exactly, so the trailing spaces in the native names of 1032 and 1123
    // and the missing space in "German(Switzerland)" are part of the expected values.
    const Row fixed[] = {
        {1033, u"en_US", u"en", u"EN", u"English", u"English"},
        {1049, u"ru_RU", u"ru", u"RU", u"Русский", u"Russian"},
        {1031, u"de_DE", u"de", u"DE", u"Deutsch", u"German"},
        {1025, u"ar_SA", u"ar", u"SA", u"العربية", u"Arabic"},
        {1059, u"be_BE", u"be", u"BE", u"Беларуская", u"Belarusian"},
        {1065, u"fa_IR", u"fa", u"IR", u"زبان فارسی", u"Farsi"},
        {1032, u"el_GR", u"el", u"GR", u"Ελληνικά ", u"Greek"},
        {3098, u"sr_Cyrl_SP", u"sr", u"RS", u"Српски", u"Serbian (Cyrillic)"},
        {1060, u"sl_SI", u"sl", u"SI", u"Slovenščina", u"Slovenian"},
        {2055, u"de_CH", u"de", u"CH", u"Deutsch (Schweiz)", u"German(Switzerland)"},
        {1047, u"rm_CH", u"rm", u"CH", u"Rumantsch (Svizra)", u"Romansh (Switzerland)"},
        {9225, u"en_029", u"en", u"CV", u"English (Caribbean)", u"English"},
        {1123, u"ps_AF", u"ps", u"AF", u"پښتو ", u"Pashto"},
        {1046, u"pt_BR", u"pt", u"BR", u"Português (Brasil)", u"Portuguese"},
        {1064, u"tg_Cyrl_TJ", u"tg", u"TJ", u"Тоҷикӣ", u"Tajik (Cyrillic)"},
    };
    for (const Row& f : fixed) {
        const LocaleEntry& r = Locale::findByLangId(f.id);
        // findByLangId falls back silently, so the id shows that the row itself was found and not
        // a relative of the same primary language.
        EXPECT_EQ(r.langId, f.id);
        EXPECT_EQ(units(r.code), f.code);
        EXPECT_EQ(units(r.language), f.language) << f.id;
        EXPECT_EQ(units(r.country), f.country) << f.id;
        EXPECT_EQ(units(r.nativeName), f.nativeName) << f.id;
        EXPECT_EQ(units(r.englishName), f.englishName) << f.id;
    }
    // The pattern of the other rows.
    EXPECT_EQ(units(Locale::findByLangId(3079).englishName), u"German (Austria)");
    EXPECT_EQ(units(Locale::findByLangId(2058).nativeName), u"Español (México)");
    EXPECT_EQ(units(Locale::findByLangId(2058).englishName), u"Spanish");
    EXPECT_EQ(units(Locale::findByLangId(2092).englishName), u"Azeri (Cyrillic)");
    EXPECT_EQ(units(Locale::findByLangId(1091).englishName), u"Uzbek (Latin)");
    // These native names end in U+200F, the right-to-left mark. It is invisible in most editors
    // and easily lost when the table is edited, hence the check by code unit.
    for (std::uint16_t id : {14337, 9217, 1037, 2080, 1056}) {
        const String& name = Locale::findByLangId(id).nativeName;
        EXPECT_EQ(*name.charAt(name.length() - 1), u'\u200F') << id;
    }
    const String& arabic = Locale::findByLangId(1025).nativeName;
    EXPECT_NE(*arabic.charAt(arabic.length() - 1), u'\u200F');
}

TEST(LocaleTable, FindByLangIdFallsBackByPrimaryLanguage) {
    // An exact id wins over the primary language: 4122 (0x101A) and 1050 (0x041A) share 0x1A, yet
    // each gets its own row. 3082 is 0x0C0A and falls through 0x0A to 1034. 0x0478 finds no row
    // with 0x78, and 0x0400 has primary language 0, so both end on row 0.
    const struct {
        std::uint16_t id;
        const char16_t* code;
    } cases[] = {
        {1033, u"en_US"},   {3081, u"en_AU"},        {3082, u"es_ES"},  // modern-sort Spanish
        {0x4009, u"en_US"}, {0x0C16, u"pt_PT"},      {0x5001, u"ar_SA"},
        {0x7C04, u"zh_CN"}, {0x781A, u"bs_Latn_BA"}, {4122, u"hr_BA"},
        {1050, u"hr_HR"},   {0x0478, u""},           {0, u""},
        {0x0400, u""},
    };
    for (const auto& c : cases) EXPECT_EQ(units(Locale::findByLangId(c.id).code), c.code) << c.id;
}

TEST(LocaleTable, FindByCodeMatchesWholeCodes) {
    LocaleEntry out;
    EXPECT_TRUE(Locale::findByCode(String(u"pt_BR"), out));
    EXPECT_EQ(out.langId, 1046);
    EXPECT_TRUE(Locale::findByCode(String(u"en_029"), out));
    EXPECT_EQ(out.langId, 9225);

    EXPECT_FALSE(Locale::findByCode(String(u"en_us"), out)) << "codes match exactly";
    // out still held 9225 from the search before, so a failed search that left it alone would show
    // here.
    EXPECT_EQ(out.langId, 0);
    EXPECT_TRUE(out.code.isEmpty()) << "row 0 is copied";
    // Fills every text of out first, so that the next, failing search has something to overwrite.
    Locale::findByCode(String(u"de_DE"), out);
    EXPECT_FALSE(Locale::findByCode(String(u"pt"), out));
    EXPECT_TRUE(out.nativeName.isEmpty());

    EXPECT_TRUE(Locale::findByCode(String(), out)) << "the empty code is row 0's";
    EXPECT_EQ(out.langId, 0);
}

TEST(LocaleTable, ForEachEntryStopsAtTheAcceptedRow) {
    // Counts the calls because the return value alone would not show whether the walk went on
    // after the accepted row.
    struct FindRussian : Locale::EntryVisitor {
        int calls = 0;
        int invoke(const LocaleEntry& row) override {
            ++calls;
            return row.langId == 1049 ? 1 : 0;
        }
    } visitor;
    EXPECT_EQ(Locale::forEachEntry(visitor), 0);
    EXPECT_EQ(visitor.calls, 3) << "row 0, English, Russian";
}

TEST(LocaleCurrent, EntryCodeAndDirection) {
    Locale locale(1046);
    EXPECT_EQ(units(locale.languageCode()), u"pt_BR");
    // The change must also reach the derived code, so nothing of the earlier language may linger.
    locale.setLanguage(1033);
    EXPECT_EQ(units(locale.languageCode()), u"en_US");
    locale.setLanguage(3082);
    // langId keeps the id that was set, while currentEntry carries the id of the row found, so the
    // two can differ.
    EXPECT_EQ(locale.langId(), 3082);
    EXPECT_EQ(units(locale.currentEntry().code), u"es_ES");
    EXPECT_EQ(locale.currentEntry().langId, 1034) << "the row as it stands";

    for (std::uint16_t id : {1025, 1065}) {
        locale.setLanguage(id);
        EXPECT_TRUE(locale.isRightToLeft()) << id;
    }
    // Direction goes by the exact id and not by the primary language: 14337 is 0x3801 and shares
    // primary language 1 with 1025, yet it is not reported as right-to-left.
    for (std::uint16_t id : {14337, 1037, 1056, 2080, 1033}) {
        locale.setLanguage(id);
        EXPECT_FALSE(locale.isRightToLeft()) << id;
    }
}

// A stand-in for the system's locale data that knows one language outside
// the table (Yi, 0x0478) and counts the queries.
std::atomic<int> g_queries{0};
// When false, the fake refuses types 89 and 90, which forces the locale onto the abbreviations of
// types 3 and 7.
bool g_isoNames = true;

int fakeSystem(std::uint32_t localeId, std::uint32_t type, char16_t* buffer, int size) {
    // Counted before the language is checked, so refused queries count too. The counter is atomic
    // because several threads may query at once.
    ++g_queries;
    // Follows the InfoSource contract: cuts the text to size - 1 characters and counts the
    // terminator, so "ii" returns 3.
    auto answer = [&](const char16_t* text) {
        int n = 0;
        while (text[n] && n < size - 1) {
            buffer[n] = text[n];
            ++n;
        }
        buffer[n] = 0;
        return n + 1;
    };
    if (localeId != 0x0478) return 0;
    switch (type) {
    case 89:
        return g_isoNames ? answer(u"ii") : 0;
    case 90:
        return g_isoNames ? answer(u"CN") : 0;
    case 3:
        return answer(u"IIC");
    case 7:
        return answer(u"chn");
    case 4:
        return answer(u"ꆈꌠꉙ");
    case 4097:
        return answer(u"Yi");
    default:
        return 0;
    }
}

// Resets the fake's variables before installing it, so each test starts from a count of zero.
// TearDown also runs after a failed assertion, so the fake does not leak into later tests.
class SystemEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_queries = 0;
        g_isoNames = true;
        previous_ = Locale::setInfoSource(&fakeSystem);
    }
    void TearDown() override { Locale::setInfoSource(previous_); }
    Locale::InfoSource previous_ = nullptr;
};

TEST_F(SystemEntryTest, LanguageOutsideTheTableIsFilledOnce) {
    Locale locale(0x0478);
    const LocaleEntry first = locale.currentEntry();
    EXPECT_EQ(first.langId, 0x0478);
    EXPECT_EQ(units(first.code), u"ii_CN");
    EXPECT_EQ(units(first.language), u"ii");
    EXPECT_EQ(units(first.country), u"CN");
    EXPECT_EQ(units(first.nativeName), u"ꆈꌠꉙ");
    EXPECT_EQ(units(first.englishName), u"Yi");
    // Taken after the first fill; languageCode must then be served from the filled entry without a
    // further query.
    const int queries = g_queries;
    EXPECT_EQ(units(locale.languageCode()), u"ii_CN");
    EXPECT_EQ(g_queries, queries) << "filled once";

    // Setting the same id again still discards the filled entry, otherwise the change of
    // g_isoNames would go unnoticed.
    locale.setLanguage(0x0478);
    g_isoNames = false;
    const LocaleEntry again = locale.currentEntry();
    EXPECT_GT(g_queries, queries) << "a new language is filled again";
    // "IIC" becomes "ii" and "chn" becomes "CH", which differs from the "ii_CN" of the first fill
    // and so proves the other path.
    EXPECT_EQ(units(again.code), u"ii_CH") << "abbreviations cut to two letters and cased";
}

TEST_F(SystemEntryTest, ConcurrentReadersFillOnce) {
    Locale locale(0x0478);
    // Holds the threads back until all are created, so that their first reads are likely to
    // overlap.
    std::atomic<bool> go{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            while (!go) std::this_thread::yield();
            // Mismatches are only counted here and are checked on the main thread after the joins.
            if (units(locale.currentEntry().code) != u"ii_CN") ++wrong;
        });
    }
    go = true;
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong, 0);
    // The four are types 89, 90, 4 and 4097, not one per thread; a second fill would raise the
    // count to 8.
    EXPECT_EQ(g_queries, 4) << "one fill: language, country, native and English names";
}

TEST(LocaleSystem, UnknownLanguageWithoutSystemDataHasEmptyTexts) {
    Locale locale(0x0478);
    const LocaleEntry e = locale.currentEntry();
    EXPECT_EQ(e.langId, 0x0478);
    // Only the separator is left when both the language and the country are empty.
    EXPECT_EQ(units(e.code), u"_");
    EXPECT_TRUE(e.language.isEmpty() && e.country.isEmpty() && e.nativeName.isEmpty() &&
                e.englishName.isEmpty());
}

// Null makes languageOnly refuse the query, as opposed to answering with an empty text.
const char16_t* g_languageAnswer = nullptr;

int languageOnly(std::uint32_t localeId, std::uint32_t type, char16_t* buffer, int size) {
    if (localeId != 2048 || type != 1 || !g_languageAnswer) return 0;
    int n = 0;
    while (g_languageAnswer[n] && n < size - 1) {
        buffer[n] = g_languageAnswer[n];
        ++n;
    }
    buffer[n] = 0;
    return n + 1;
}

TEST(LocaleSystem, SystemLangIdReadsFourHexDigits) {
    const Locale::InfoSource previous = Locale::setInfoSource(&languageOnly);
    const struct {
        const char16_t* answer;
        // The answer is read as hexadecimal: "0419" is 0x0419, or 1049. 3082 is returned as it is,
        // not replaced by its fallback row 1034. Unreadable, empty and refused answers give 1033.
        std::uint16_t id;
    } cases[] = {{u"0419", 1049}, {u"0c0a", 3082}, {u"zz", 1033}, {u"", 1033}, {nullptr, 1033}};
    for (const auto& c : cases) {
        // Changes the answer without another setInfoSource, so the loop relies on systemLangId
        // asking anew each time.
        g_languageAnswer = c.answer;
        EXPECT_EQ(Locale::systemLangId(), c.id);
    }
    Locale::setInfoSource(previous);
}

TEST(LocaleSystem, PosixLocaleNamesFindTheirRow) {
    // The encoding is ignored but the modifier counts: "sr_RS" gives the Cyrillic row 3098 and
    // "@latin" turns it into 2074. A region without a row falls back to the language, as "es_US"
    // does to 1034.
    const struct {
        const char* name;
        std::uint16_t id;
    } cases[] = {
        {"ru_RU.UTF-8", 1049},
        {"de_CH", 2055},
        {"pt_BR.utf8@euro", 1046},
        {"sr_RS", 3098},
        {"sr_RS@latin", 2074},
        {"uz_UZ.UTF-8@cyrillic", 2115},
        {"be_BY.UTF-8", 1059},
        {"en", 1033},
        {"es_US", 1034},
        {"C", 0},
        {"POSIX", 0},
        {"C.UTF-8", 0},
        {"", 0},
        {nullptr, 0},
        {"xx_YY", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Locale::langIdFromPosixName(c.name), c.id) << (c.name ? c.name : "null");
}

TEST(LocaleSystem, SystemLanguageComesFromTheEnvironment) {
    {
        ScopedEnv all("LC_ALL", nullptr);
        ScopedEnv lang("LANG", "ru_RU.UTF-8");
        EXPECT_EQ(Locale::systemLangId(), 1049);
        ScopedEnv override("LC_ALL", "ja_JP.UTF-8");
        EXPECT_EQ(Locale::systemLangId(), 1041) << "LC_ALL wins";
    }
    ScopedEnv all("LC_ALL", "");
    // "C.UTF-8" stands for no language (0), so the default 1033 applies.
    ScopedEnv lang("LANG", "C.UTF-8");
    EXPECT_EQ(Locale::systemLangId(), 1033);
}

TEST(LocaleCompare, UpperCaseOrderWithCyrillicRemap) {
    // By plain value U+0400 would come before U+0415, so those rows fail without the remap. The
    // pair 'a' and '_' fixes the upper-case choice: by lower-case values 97 would sort after 95.
    const struct {
        const char16_t* a;
        const char16_t* b;
        int result;
    } cases[] = {
        {u"abc", u"ABCD", -1},
        {u"abc", u"ABC", 0},
        {u"ABCD", u"abc", 1},
        {u"", u"", 0},
        {u"a", u"_", -1},              // 'A' (65) sorts before '_' (95)
        {u"\u0415x", u"\u0400x", -1},  // Е before Ѐ
        {u"\u0400x", u"\u0416x", -1},  // Ѐ before Ж
        {u"\u0450", u"\u0400", 0},     // ѐ and Ѐ
        {u"\u0436", u"\u0416", 0},     // ж and Ж
        {u"\u042F", u"\u0430", 1},     // Я after а
        {u"\u0401", u"\u0410", -1},    // Ё is not remapped: before А
        {u"\u00E9t\u00E9", u"\u00C9T\u00C9", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Locale::compareText(c.a, c.b), c.result) << std::u16string(c.a).size();
        // Swapping the operands must negate the result, which sorting depends on.
        EXPECT_EQ(Locale::compareNoCase(c.b, -1, c.a, -1), -c.result);
    }
}

TEST(LocaleCompare, ExplicitLengthsEndTheTexts) {
    EXPECT_EQ(Locale::compareNoCase(u"abcX", 3, u"ABC", -1), 0);
    // With the first text cut to "ab" it is a prefix of the second, and the shorter text sorts
    // first.
    EXPECT_EQ(Locale::compareNoCase(u"abc", 2, u"abc", 3), -1);
    EXPECT_EQ(Locale::compareNoCase(u"abc", 3, u"abd", 2), 1);
    EXPECT_EQ(Locale::compareNoCase(u"ab\0c", 4, u"ab", -1), 0) << "a zero character ends the text";
    // With length 0 a null pointer is accepted and equals the empty text.
    EXPECT_EQ(Locale::compareNoCase(nullptr, 0, u"", -1), 0);
}

TEST(LocaleCharacters, ForwardToTheCharacterClasses) {
    EXPECT_TRUE(Locale::isAlnum(u'7') && Locale::isAlnum(u'\u0416') && !Locale::isAlnum(u'-'));
    // U+0663, the Arabic-Indic digit three, counts as a letter and not as a digit, so isDigit must
    // not be taken for the Unicode digit class.
    EXPECT_TRUE(Locale::isLetter(u'\u0663') && !Locale::isLetter(u'7'));
    EXPECT_TRUE(Locale::isDigit(u'7') && !Locale::isDigit(u'\u0663'));
    EXPECT_TRUE(Locale::isLower(u'\u0436') && !Locale::isLower(u'\u0416'));
    EXPECT_TRUE(Locale::isGraphic(u' ') && Locale::isGraphic(0xE000) && !Locale::isGraphic(0x2028));
    EXPECT_TRUE(Locale::isSpace(0x3000) && !Locale::isSpace(0x2007));
    EXPECT_EQ(Locale::toUpper(u'\u0450'), 0x0400u);
    EXPECT_EQ(Locale::toLower(u'\u0400'), 0x0450u);
}

TEST(LocaleText, LineEndAndSystemCodePageEdges) {
    // An English system, whatever the machine's locale: Windows-1252.
    g_languageAnswer = u"0409";
    // The code page is read once after setInfoSource, so the answer must be set before the first
    // conversion. 0x0409 is 1033, which selects Windows-1252.
    const Locale::InfoSource previous = Locale::setInfoSource(&languageOnly);
    // Restores the source on leaving the test, which also makes the code page be read again for
    // later tests.
    struct Restore {
        Locale::InfoSource source;
        ~Restore() { Locale::setInfoSource(source); }
    } restore{previous};
    EXPECT_EQ(units(lineEnd()), u"\r\n");
    // The same object is returned each time, so callers may hold on to the reference.
    EXPECT_EQ(&lineEnd(), &lineEnd());

    // The filler makes bytes that were not written recognisable.
    char buffer[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(toSystemCodePage(u"abc", buffer, 1), 1u);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], '#') << "size 1 writes only the terminator";
    EXPECT_EQ(toSystemCodePage(u"", buffer, 4), 1u);
    // The euro sign is the single byte 0x80 in Windows-1252 and U+0416 is not in it, so two bytes
    // and the terminator make 3.
    EXPECT_EQ(toSystemCodePage(u"\u20AC\u0416", buffer, 4), 3u);
    EXPECT_EQ(std::string(buffer), "\x80?");
}

}  // namespace
}  // namespace os
