/*
 * Checks MOFile against catalogues that are built in memory, written under a temporary root and
 * opened through the real file path. Intact catalogues come from moBytes; damaged ones are made by
 * changing the header or hash table of an MOWriter before it produces its bytes, or by patching or
 * cutting the bytes afterwards. The lookup tests run with and without a hash table, because MOFile
 * searches in a different way in each case. The plural tests put a rule into the header entry and
 * compare statement counts and chosen forms.
 */
#include "base/text/MOFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/system/Exception.h"
#include "base/testing/MOWriter.h"
#include "base/testing/TempDeviceRoot.h"

namespace os {
namespace {

using testing::MOEntry;
using testing::MOOptions;
using testing::MOWriter;

// Passing the length compares the whole String, even if it holds a zero unit.
std::u16string str(const String& s) { return std::u16string(s.c_str(), s.length()); }

// The bytes of a literal with its inner NULs, without the terminator.
template <std::size_t N>
std::string bin(const char (&text)[N]) {
    // N includes the literal's terminator: bin("Two\0Twos") has N = 9 and keeps 8 bytes.
    return std::string(text, N - 1);
}

// Holds no "Plural-Forms:" line, so catalogues with this header keep the default rule.
const char kHeader[] = "Project-Id-Version: test\nContent-Type: text/plain; charset=UTF-8\n";

// The empty source text marks the header entry. "Open" occurs alone and under two contexts, so a
// lookup that mixes them up returns the wrong text. In "Bad" the byte C3 calls for a continuation
// byte, which 28 is not.
std::vector<MOEntry> sampleEntries() {
    std::vector<MOEntry> list = {
        {"", kHeader},
        {"Open", "\xD0\x9E\xD1\x82\xD0\xBA\xD1\x80\xD1\x8B\xD1\x82\xD1\x8C"},  // Открыть
        {"menu\x04Open", "Menu open"},
        {"dialog\x04Open", "Dialog open"},
        {bin("%d file\0%d files"), bin("%d A\0%d B\0%d C")},
        {bin("Two\0Twos"), "Zwei"},
        {"Empty", ""},
        {"Bad", "\xC3\x28"},  // not UTF-8
    };
    // Enough further entries to make the probes collide.
    for (int i = 0; i < 40; ++i) list.push_back({"key" + std::to_string(i), "value" + std::to_string(i)});
    return list;
}

bool isPrime(std::uint32_t n) {
    if (n < 2) return false;
    for (std::uint32_t d = 2; d * d <= n; ++d)
        if (n % d == 0) return false;
    return true;
}

// The result is strictly greater than n, so a table of that many slots for n entries keeps at
// least one empty. With a prime number of slots any probe step reaches all of them.
std::uint32_t primeAbove(std::uint32_t n) {
    while (!isPrime(++n)) {
    }
    return n;
}

// Keeps one MOFile for a whole test, so a test can open several catalogues in turn and see what a
// failed read does to the one before.
class MOFileTest : public ::testing::Test {
protected:
    // Every catalogue goes to the same path, so a later open in one test must see the new bytes
    // and not cached blocks of the old file.
    void open(const std::string& bytes) {
        root_.writeFile("cat.mo", bytes);
        mo_.read(String(u"\\cat.mo"));
    }
    std::u16string find(const char16_t* text, const char16_t* context = nullptr,
                        const char16_t* plural = nullptr, std::int32_t k = 0) {
        return str(mo_.lookup(text, context, plural, k));
    }
    // Uses another file name than open, so the catalogue opened before is left as it was on disk.
    // Besides the exception it checks that nothing stays open.
    void expectDamaged(const std::string& bytes) {
        root_.writeFile("bad.mo", bytes);
        EXPECT_THROW(mo_.read(String(u"\\bad.mo")), MOFileFormatException);
        EXPECT_FALSE(mo_.isOpen());
    }

    // Declared before mo_ and therefore destroyed after it: the catalogue is closed before the
    // temporary root goes away.
    testing::TempDeviceRoot root_;
    MOFile mo_;
};

// --- Lookups ---------------------------------------------------------------------

TEST_F(MOFileTest, HashedAndSortedCataloguesGiveTheSameAnswers) {
    const auto entries = sampleEntries();
    const auto n = static_cast<std::uint32_t>(entries.size());
    // Sorted (no hash table), a table just above N (many collisions), and a
    // roomy one.
    for (std::uint32_t slots : {0u, primeAbove(n), primeAbove(3 * n)}) {
        // There are 48 entries, so the slot counts are 0, 53 and 149.
        SCOPED_TRACE(slots);
        MOOptions options;
        options.hashSize = slots;
        open(testing::moBytes(entries, options));

        EXPECT_EQ(find(u"Open"), u"\u041E\u0442\u043A\u0440\u044B\u0442\u044C");
        EXPECT_EQ(find(u"Open", u""), find(u"Open"));  // an empty context is no context
        EXPECT_EQ(find(u"Open", u"menu"), u"Menu open");
        EXPECT_EQ(find(u"Open", u"dialog"), u"Dialog open");
        // An unknown context does not fall back to the entry without one.
        EXPECT_EQ(find(u"Open", u"other"), u"");
        EXPECT_EQ(find(u"Close"), u"");
        EXPECT_EQ(find(u""), u"");  // never the header
        EXPECT_EQ(find(nullptr), u"");
        EXPECT_EQ(find(u"Empty"), u"");
        EXPECT_EQ(find(u"Bad"), u"");  // ill-formed UTF-8 decodes to nothing
        for (int i = 0; i < 40; i += 7) {
            const std::string key = "key" + std::to_string(i);
            const std::string value = "value" + std::to_string(i);
            EXPECT_EQ(find(std::u16string(key.begin(), key.end()).c_str()),
                      std::u16string(value.begin(), value.end()));
        }

        // Plural entries (NUL bytes read as U+0003): forms by index, the last for a negative one, none
        // beyond the last; the singular key alone does not find them.
        EXPECT_EQ(find(u"%d file", nullptr, u"%d files", 0), u"%d A");
        EXPECT_EQ(find(u"%d file", nullptr, u"%d files", 2), u"%d C");
        EXPECT_EQ(find(u"%d file", nullptr, u"%d files", -1), u"%d C");
        EXPECT_EQ(find(u"%d file", nullptr, u"%d files", 3), u"");
        // The key to hash is "%d file" as before; it is the comparison with the plural text
        // included that rejects the entry.
        EXPECT_EQ(find(u"%d file", nullptr, u"%d other", 0), u"");
        EXPECT_EQ(find(u"%d file"), u"");
        EXPECT_EQ(find(u"Two", nullptr, u"Twos", 0), u"Zwei");
        // The translation has a single form and no separator, so index 1 lies beyond the last.
        EXPECT_EQ(find(u"Two", nullptr, u"Twos", 1), u"");
    }
}

// 6000 bytes exceed the key buffer of 5120, so the hash is that of the empty text, 0. The probe
// starts at slot 0 with step 1, compares the full text with what it meets and ends at one of the
// empty slots that two entries leave among seven.
TEST_F(MOFileTest, KeyTooLongForTheHashBufferIsNotFound) {
    MOOptions options;
    options.hashSize = 7;
    open(testing::moBytes({{"", kHeader}, {"a", "b"}}, options));
    const std::u16string longText(6000, u'x');
    EXPECT_EQ(find(longText.c_str()), u"");
}

TEST(MOFileForms, SelectForm) {
    // The two adjacent separators make the third form empty. For k = 2 the form starts at 8, where
    // the next separator stands; k = 3 starts at 9. k = 4 finds no separator and is empty for that
    // reason. Any negative k gives the last form.
    const String forms(u"one\u0003two\u0003\u0003four");
    struct Case {
        std::int32_t k;
        const char16_t* expected;
    } const cases[] = {{0, u"one"}, {1, u"two"},   {2, u""},     {3, u"four"},
                       {4, u""},    {-1, u"four"}, {-7, u"four"}};
    for (const Case& c : cases) EXPECT_EQ(str(MOFile::selectForm(forms, c.k)), c.expected) << c.k;
    EXPECT_EQ(str(MOFile::selectForm(String(u"only"), -1)), u"only");
    EXPECT_EQ(str(MOFile::selectForm(String(u"only"), 1)), u"");
}

// --- Plural rules ------------------------------------------------------------------

TEST_F(MOFileTest, PluralRuleFromTheHeader) {
    // 22 gives 1, as 22 % 10 is 2 and 22 % 100 is at least 20. 11 and 111 both leave 11 modulo
    // 100, which rules out form 0, and their last digit 1 rules out form 1, so they give 2.
    const std::string russian =
        "Plural-Forms: nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && "
        "(n%100<10 || n%100>=20) ? 1 : 2);\n";
    struct Case {
        const char* name;
        std::string header;
        // 1 is the default rule alone, 3 the default and both header parts, 0 a program cleared
        // because a part was refused. A division by zero still counts 3, as it shows up when the
        // rule runs and not when it is compiled.
        std::uint32_t statements;
        // A negative index is passed on as computed: n-5 gives -4 for 1. A lookup with such an
        // index takes the last form.
        std::vector<std::pair<std::int32_t, std::int32_t>> counts;  // count, index
    } const cases[] = {
        {"no rule", kHeader, 1, {{0, 1}, {1, 0}, {2, 1}}},
        {"russian",
         std::string(kHeader) + russian,
         3,
         {{1, 0}, {2, 1}, {5, 2}, {11, 2}, {21, 0}, {22, 1}, {25, 2}, {111, 2}}},
        {"french", "Plural-Forms: nplurals=2; plural=n>1;\n", 3, {{0, 0}, {1, 0}, {2, 1}}},
        {"one part only", "Plural-Forms: nplurals=1\n", 1, {{1, 0}, {2, 1}}},
        {"syntax error", "Plural-Forms: nplurals=2; plural=(n>;\n", 0, {{1, 0}, {2, 0}, {5, 0}}},
        // 16 characters do not fit the first part's buffer; cut short they
        // would still compile.
        {"first part too long", "Plural-Forms: nplurals =     2; plural=n>1;\n", 0, {{1, 0}, {2, 0}}},
        {"first part of 15", "Plural-Forms: nplurals =    2; plural=n>1;\n", 3, {{1, 0}, {2, 1}}},
        {"division by zero", "Plural-Forms: nplurals=2; plural=n/0;\n", 3, {{1, 0}, {2, 0}}},
        {"negative index", "Plural-Forms: nplurals=2; plural=n-5;\n", 3, {{1, -4}, {7, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The header is the only entry, which is enough, as read takes the rule from the
        // translation of entry 0.
        open(testing::moBytes({{"", c.header}}));
        EXPECT_EQ(mo_.pluralStatementCount(), c.statements);
        for (const auto& [count, index] : c.counts) EXPECT_EQ(mo_.pluralIndex(count), index) << count;
    }
}

// With a count of 0 there is no entry 0 to read a header from, and read must leave the default "n
// != 1" in place.
TEST_F(MOFileTest, CatalogueWithoutEntriesHasTheDefaultRule) {
    open(testing::moBytes({}));
    EXPECT_EQ(mo_.pluralIndex(1), 0);
    EXPECT_EQ(mo_.pluralIndex(3), 1);
    EXPECT_EQ(find(u"Open"), u"");
}

// --- Damaged catalogues ---------------------------------------------------------------

TEST_F(MOFileTest, DamagedHeadersAreRefused) {
    const std::vector<MOEntry> entries = {{"", kHeader}, {"a", "b"}, {"c", "d"}};
    // Builds an otherwise intact catalogue with one header word replaced. Word w lies at byte 4 *
    // w: 0 magic, 1 revision, 2 count, 3 and 4 the source and translation tables, 5 and 6 the size
    // and position of the hash table.
    auto withHeaderWord = [&](int word, std::uint32_t value, std::uint32_t slots = 7) {
        MOOptions options;
        options.hashSize = slots;
        MOWriter writer(entries, options);
        writer.header[word] = value;
        return writer.bytes();
    };
    expectDamaged(withHeaderWord(0, 0xDE120495u));  // big-endian magic is not converted
    expectDamaged(withHeaderWord(0, 0));
    expectDamaged(withHeaderWord(1, 1));            // revision
    // Three entries need 24 bytes, and 0xFFFFFFF0 + 24 is 0x100000008. A sum in 32 bits would come
    // out as 8 and pass the check.
    expectDamaged(withHeaderWord(3, 0xFFFFFFF0u));  // source table past the end
    expectDamaged(withHeaderWord(4, 0x7FFFFFF0u));  // translation table past the end
    expectDamaged(withHeaderWord(2, 0x10000000u));  // more strings than the file holds
    expectDamaged(withHeaderWord(6, 0xFFFFFF00u));  // hash table past the end
    // The third argument builds the table with that many slots, so the file and its header agree
    // and the size itself is what gets refused.
    expectDamaged(withHeaderWord(5, 1, 1));         // one or two slots: no probe step
    expectDamaged(withHeaderWord(5, 2, 2));
    // 20 bytes hold words 0 to 4; reading the hash size at byte 20 is the first access past the
    // end.
    expectDamaged(testing::moBytes(entries).substr(0, 20));  // cut inside the header
    expectDamaged(std::string());

    // A damaged file closes the catalogue that was open before.
    open(testing::moBytes(entries));
    EXPECT_TRUE(mo_.isOpen());
    expectDamaged(withHeaderWord(1, 1));
    // The format exception is caught first to tell it apart from the IOException that lookup
    // throws when no stream is open.
    try {
        mo_.lookup(u"a", nullptr, nullptr, 0);
        ADD_FAILURE() << "a lookup without a catalogue must throw";
    } catch (const MOFileFormatException&) {
        ADD_FAILURE() << "wrong exception";
    } catch (const IOException& e) {
        EXPECT_EQ(e.errorCode(), -1);
        EXPECT_EQ(std::u16string(e.message()), u"IO Exception");
    }
}

TEST_F(MOFileTest, HashTablesThatCouldNotEndAreRefused) {
    const std::vector<MOEntry> entries = {{"", kHeader}, {"a", "b"}, {"c", "d"}};
    MOOptions options;
    options.hashSize = 3;
    {
        MOWriter full(entries, options);  // three entries fill all three slots
        // Makes sure that the table really is full, as otherwise the refusal below would prove
        // nothing about a missing empty slot.
        for (std::uint32_t slot : full.hashTable) ASSERT_NE(slot, 0u);
        expectDamaged(full.bytes());
    }
    {
        MOWriter wild(entries, options);
        // The 0 provides the empty slot, so the table can fail only because 4 exceeds the three
        // entries.
        wild.hashTable = {0, 4, 1};  // slot naming a fourth string
        expectDamaged(wild.bytes());
    }
}

TEST_F(MOFileTest, ProbeIsBoundedEvenWithAnEmptySlot) {
    // Four slots (not prime): a key hashing to 1 steps by 2 and visits slots
    // 1 and 3 only, both taken, while slots 0 and 2 are empty.
    const std::vector<MOEntry> entries = {{"", kHeader}, {"a", "b"}};
    MOOptions options;
    options.hashSize = 4;
    MOWriter writer(entries, options);
    // Passes the check on opening: there are empty slots, and 1 and 2 both name entries. The probe
    // limit in findHashed is then what ends the search.
    writer.hashTable = {0, 1, 0, 2};
    open(writer.bytes());

    std::string probe;
    // Starts after the stored "a", whose code 97 also leaves 1 modulo 4 and which would be found
    // in slot 3. The first match is "e": 101 % 4 is 1 and the step is 1 + 101 % 2 = 2, so the
    // probe goes 1, 3, 1, 3 and gives up after four slots.
    for (char c = 'd'; c <= 'z' && probe.empty(); ++c) {
        if (testing::moHash(std::string(1, c)) % 4 == 1) probe = std::string(1, c);
    }
    ASSERT_FALSE(probe.empty());
    const std::u16string key(probe.begin(), probe.end());
    EXPECT_THROW(mo_.lookup(key.c_str(), nullptr, nullptr, 0), MOFileFormatException);
}

TEST_F(MOFileTest, StringsOutsideTheFileOrTooLongThrowOnLookup) {
    // 5119 bytes are the most a string may have, so "limit" sits exactly on the bound and "long",
    // one byte more, is just over it.
    const std::string limit(MOFile::kMaxStringBytes, 'x');
    const std::vector<MOEntry> entries = {{"", kHeader},
                                          {"far", "away"},
                                          {"long", limit + "y"},
                                          {"limit", limit}};
    for (std::uint32_t slots : {0u, 7u}) {
        SCOPED_TRACE(slots);
        MOOptions options;
        options.hashSize = slots;
        MOWriter writer(entries, options);
        std::string bytes = writer.bytes();
        // The first argument picks the table, 1 being the translations, and the second the entry.
        // The offset follows the length word, hence + 4.
        MOWriter::patch(bytes, writer.tableEntryOffset(1, 1) + 4, 0xFFFFFF00u);  // "far"'s translation
        // Opening succeeds, because read checks where the tables lie but loads no string except
        // the header. The bad entries come to light when they are looked up.
        open(bytes);

        EXPECT_THROW(mo_.lookup(u"far", nullptr, nullptr, 0), MOFileFormatException);
        EXPECT_THROW(mo_.lookup(u"long", nullptr, nullptr, 0), MOFileFormatException);
        EXPECT_EQ(mo_.lookup(u"limit", nullptr, nullptr, 0).length(), MOFile::kMaxStringBytes);
    }

    // The header is read on opening: a header outside the file is refused.
    MOWriter writer(entries, MOOptions{});
    std::string bytes = writer.bytes();
    // The header gets a length of 100 and a start 50 bytes before the end. The start is inside the
    // file, so it is the length against the remaining bytes that must be caught.
    MOWriter::patch(bytes, writer.tableEntryOffset(1, 0), 100);
    MOWriter::patch(bytes, writer.tableEntryOffset(1, 0) + 4, static_cast<std::uint32_t>(bytes.size() - 50));
    expectDamaged(bytes);
}

}  // namespace
}  // namespace os
