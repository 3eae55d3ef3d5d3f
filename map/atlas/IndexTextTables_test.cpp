/*
 * Exercises the name store, the localized name table and the language table of an atlas index. A
 * typical test builds a table, writes it to a memory stream and compares the bytes with those the
 * separate writer lays out for the same content, so a mistake shared by builder and reader still
 * shows. The matching reader then has to give back what went in. Damaged copies are made by
 * patching counts in good bytes, and the reader must end with false or an EOFException.
 */
#include "map/atlas/IndexTextTables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "map/testing/BorrowedSource.h"
#include "mapwriter/IndexTextWriter.h"

namespace map {
namespace {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const os::CBufferOutputStream& out) { return Bytes(out.bytes().begin(), out.bytes().end()); }

// Little-endian. The top byte is widened before its shift because 0x80 or more shifted by 24 does
// not fit an int, and the offset 0xFFFFFFFF is one of the values read here.
std::uint32_t u32At(const Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Keeps the order of the row, which matters twice: the same names in another order make another
// row, and the texts after the default one are stored in this order.
os::LocalizedNames namesOf(const w::NameRow& row) {
    os::LocalizedNames names;
    for (const auto& [language, text] : row) names.add(language, os::String(text.c_str()));
    return names;
}

std::vector<std::pair<std::uint16_t, std::u16string>> entriesOf(const os::LocalizedNames& names) {
    std::vector<std::pair<std::uint16_t, std::u16string>> out;
    for (const os::LocalizedName& e : names) out.emplace_back(e.language, std::u16string(e.name.c_str()));
    return out;
}

std::u16string text(const os::String& s) { return std::u16string(s.c_str(), s.length()); }

// Offsets count coded characters, not bytes. AB and its terminator take places 0 to 2, so A starts
// at 3, and the second AB shares offset 0 with the first.
TEST(NameStore, TextsAreCodedAgainstAnAlphabetOfFirstAppearance) {
    NameStoreBuilder store;
    store.add(u"AB");
    store.add(u"A");
    store.add(u"AB");
    EXPECT_EQ(store.count(), 2u);
    EXPECT_EQ(store.offsetOf(u"AB"), -1);  // not written yet

    os::CBufferOutputStream out(64);
    out.writeByte(0xEE);  // positions are the stream's, not 0
    // The alphabet goes out before the texts, since its size sets the width of an index: three
    // values need 2 bits.
    const std::uint32_t alphabet = store.writeAlphabet(out);
    const std::uint32_t texts = store.writeTexts(out);
    EXPECT_EQ(alphabet, 1u);
    // A two-byte count and three four-byte values follow the leading byte: 1 + 2 + 12 = 15.
    EXPECT_EQ(texts, 1u + 2 + 3 * 4);
    EXPECT_EQ(store.offsetOf(u"AB"), 0);
    EXPECT_EQ(store.offsetOf(u"A"), 3);
    EXPECT_EQ(store.offsetOf(u"C"), -1);

    // The same bytes as the writer's layout: alphabet {A, B, 0}, width 2,
    // "AB\0A\0" as indexes 0 1 2 0 2.
    w::IndexTextsDescription d;
    d.storedNames = {u"AB", u"A", u"AB"};
    const w::WrittenIndexTexts written = w::writeIndexTexts(d);
    const Bytes own = bytesOf(out);
    EXPECT_EQ(Bytes(own.begin() + 1, own.end()),
              Bytes(written.bytes.begin() + written.alphabet, written.bytes.begin() + written.texts + 2));
    EXPECT_EQ(written.nameOffsets, (std::vector<std::uint32_t>{0, 3}));

    testing::BorrowedSource source(written.bytes.data(), written.bytes.size());
    NameStoreReader reader(source, written.alphabet, written.texts);
    EXPECT_EQ(reader.alphabet().values(), (std::vector<std::uint32_t>{u'A', u'B', 0}));
    EXPECT_EQ(reader.alphabet().width(), 2u);
    os::String name;
    ASSERT_TRUE(reader.readText(0, name));
    EXPECT_EQ(text(name), u"AB");
    ASSERT_TRUE(reader.readText(3, name));
    EXPECT_EQ(text(name), u"A");
    ASSERT_TRUE(reader.readText(2, name));  // the terminator: the empty text
    EXPECT_EQ(text(name), u"");
}

TEST(NameStore, ReadsLongTextsAndRefusesOnesWithoutTerminator) {
    // Width 0: every index decodes to the only value.  With 'x' alone no
    // terminator ever comes; the read must end instead of running on.
    w::IndexTextsDescription d;
    // 'x' comes first in the alphabet, ahead of the terminator and 'y', so cutting the count to 1
    // below leaves 'x' as the only value.
    const std::u16string longName(200, u'x');
    d.storedNames = {longName, u"y"};
    const w::WrittenIndexTexts written = w::writeIndexTexts(d);
    testing::BorrowedSource source(written.bytes.data(), written.bytes.size());
    NameStoreReader reader(source, written.alphabet, written.texts);
    os::String name;
    ASSERT_TRUE(reader.readText(0, name));
    EXPECT_EQ(text(name), longName);

    Bytes endless = written.bytes;
    endless[written.alphabet] = 1;  // count 1, value 'x': width 0
    testing::BorrowedSource broken(endless.data(), endless.size());
    NameStoreReader endlessReader(broken, written.alphabet, written.texts);
    EXPECT_FALSE(endlessReader.readText(0, name));
    // The name still held the 200 characters of the good read, so this shows that a failed read
    // clears it.
    EXPECT_TRUE(name.isEmpty());

    // A count of 0xFFFF asks for 65535 * 4 = 262140 bytes of values, far more than the source
    // holds, so the constructor itself throws.
    Bytes huge = written.bytes;
    huge[written.alphabet] = 0xFF;
    huge[written.alphabet + 1] = 0xFF;
    testing::BorrowedSource hugeSource(huge.data(), huge.size());
    EXPECT_THROW(NameStoreReader refused(hugeSource, written.alphabet, written.texts), os::EOFException);
}

// One table to build. The fileOrder is the expected order of columns, with the default language
// moved to the front. The offsets run row by row and count characters from the start of the texts;
// 0xFFFFFFFF marks a language, other than the default, that the row has no text for.
struct ColumnCase {
    const char* what;
    std::vector<std::uint16_t> languages;
    std::uint16_t defaultLanguage;
    std::vector<w::NameRow> rows;
    std::vector<std::uint16_t> fileOrder;
    std::vector<std::uint32_t> offsets;  // R x C
};

// In the three-column case a row stores its default text first and the others in the row's own
// order: Moscow at 0, Moskva at 7, Moskau at 14, each six characters and a terminator. By column
// that reads 0, 14, 7. The second row has no 1033 text, so an empty one is stored at 21, Wien
// follows at 22 and 1049 gets 0xFFFFFFFF. Language 7 has no column and is dropped.
TEST(LocalizedNameTable, ColumnsPutTheDefaultFirstAndRoundTrip) {
    const std::vector<ColumnCase> cases = {
        {"one language", {1033}, 1033, {{{1033, u"X"}}}, {1033}, {0}},
        {"no default text", {1033, 1049}, 1033, {{{1049, u"X"}}}, {1033, 1049}, {0, 1}},
        {"three columns",
         {1031, 1033, 1049},
         1033,
         {{{1049, u"Moskva"}, {1031, u"Moskau"}, {1033, u"Moscow"}}, {{1031, u"Wien"}, {7, u"lost"}}},
         {1033, 1031, 1049},
         {0, 14, 7, 21, 22, 0xFFFFFFFF}},
    };
    for (const ColumnCase& c : cases) {
        SCOPED_TRACE(c.what);
        LocalizedNameTableBuilder table(c.languages, c.defaultLanguage);
        for (const w::NameRow& row : c.rows) table.addRow(namesOf(row));
        os::CBufferOutputStream out(256);
        out.writeByte(0);
        out.writeByte(0);
        out.writeByte(0);
        out.writeByte(0);
        EXPECT_EQ(table.write(out), 4u);
        const Bytes own = bytesOf(out);

        w::LocalizedTableDescription d{c.fileOrder, c.rows};
        const Bytes layout = w::writeLocalizedTable(d, 4);
        EXPECT_EQ(Bytes(own.begin() + 4, own.end()), layout);
        // Skips the four leading bytes, the four-byte language count, two bytes a language and the
        // four-byte row count; with three columns the offsets start at 18.
        const std::size_t at = 4 + 4 + 2 * c.fileOrder.size() + 4;
        for (std::size_t i = 0; i < c.offsets.size(); ++i)
            EXPECT_EQ(u32At(own, at + 4 * i), c.offsets[i]) << i;

        os::CMemoryInputStream in(own.data(), static_cast<std::uint32_t>(own.size()));
        in.seek(4, 1);
        LocalizedNameTableReader reader;
        reader.load(in);
        EXPECT_EQ(reader.languages(), c.fileOrder);
        ASSERT_EQ(reader.rowCount(), c.rows.size());
        for (std::uint32_t r = 0; r < c.rows.size(); ++r) {
            os::LocalizedNames names;
            ASSERT_TRUE(reader.readRow(r, names));
            // Every listed language reads back, the default one always.
            const os::LocalizedNames given = namesOf(c.rows[r]);
            for (std::uint16_t language : c.fileOrder) {
                const os::String& expected = given.find(language);
                EXPECT_EQ(text(names.find(language)), text(expected)) << language;
            }
            EXPECT_TRUE(names.find(7).isEmpty());
        }
        os::LocalizedNames none;
        EXPECT_FALSE(reader.readRow(static_cast<std::uint32_t>(c.rows.size()), none));
    }
}

// Rows are compared with their order, so reversed becomes row 1, while adding a again returns row
// 0 and leaves the count at 2.
TEST(LocalizedNameTable, EqualRowsAreSharedAndOrderMatters) {
    LocalizedNameTableBuilder table({1033, 1049}, 1033);
    const os::LocalizedNames a = namesOf({{1033, u"A"}, {1049, u"B"}});
    const os::LocalizedNames reversed = namesOf({{1049, u"B"}, {1033, u"A"}});
    EXPECT_EQ(table.rowOf(a), -1);
    EXPECT_EQ(table.addRow(a), 0u);
    EXPECT_EQ(table.addRow(reversed), 1u);
    EXPECT_EQ(table.addRow(a), 0u);
    EXPECT_EQ(table.rowOf(reversed), 1);
    EXPECT_EQ(table.rowCount(), 2u);
}

TEST(LocalizedNameTable, WithoutLanguagesRowsGetEmptyUsEnglishNames) {
    // Maps that report no language must still be indexable.
    LocalizedNameTableBuilder table({}, LanguageTableBuilder::kNoLanguage);
    // 1049 has no column here, so X is lost. The rows still differ when they are added, which is
    // why two remain although both read back as an empty 1033 name.
    table.addRow(namesOf({{1049, u"X"}}));
    table.addRow(namesOf({}));
    os::CBufferOutputStream out(64);
    table.write(out);
    const Bytes own = bytesOf(out);
    os::CMemoryInputStream in(own.data(), static_cast<std::uint32_t>(own.size()));
    LocalizedNameTableReader reader;
    reader.load(in);
    EXPECT_EQ(reader.languages(), (std::vector<std::uint16_t>{1033}));
    ASSERT_EQ(reader.rowCount(), 2u);
    for (std::uint32_t r = 0; r < 2; ++r) {
        os::LocalizedNames names;
        ASSERT_TRUE(reader.readRow(r, names));
        EXPECT_EQ(entriesOf(names), (std::vector<std::pair<std::uint16_t, std::u16string>>{{1033, u""}}));
    }

    // A default outside the languages is a caller's mistake and is refused.
    LocalizedNameTableBuilder wrong({1031, 1049}, 1033);
    os::CBufferOutputStream refused(64);
    try {
        wrong.write(refused);
        FAIL() << "written";
    } catch (const os::Exception& e) {
        EXPECT_EQ(text(e.messageText()), u"Write string storage failed.");
    }
}

// The row count lies at 8, after the language count and two languages of two bytes. 0x7FFFFFFF
// rows of two four-byte offsets make 0x3FFFFFFF8 bytes, more than 32 bits hold, so a size worked
// out in 32 bits would wrap.
TEST(LocalizedNameTable, DamagedCountsAreRefusedBeforeAllocating) {
    w::LocalizedTableDescription d{{1033, 1049}, {{{1033, u"A"}}, {{1049, u"B"}}}};
    const Bytes good = w::writeLocalizedTable(d, 0);
    const std::vector<std::pair<std::size_t, std::uint32_t>> damages = {
        {0, 0x40000000},  // languages
        {8, 0x7FFFFFFF},  // rows
    };
    for (const auto& [at, value] : damages) {
        Bytes bad = good;
        for (int i = 0; i < 4; ++i) bad[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        os::CMemoryInputStream in(bad.data(), static_cast<std::uint32_t>(bad.size()));
        LocalizedNameTableReader reader;
        EXPECT_THROW(reader.load(in), os::EOFException) << at;
        os::LocalizedNames names;
        EXPECT_FALSE(reader.readRow(0, names));
    }
    // A load after a good one changes nothing.
    os::CMemoryInputStream in(good.data(), static_cast<std::uint32_t>(good.size()));
    LocalizedNameTableReader reader;
    reader.load(in);
    in.seek(0, 1);
    reader.load(in);
    EXPECT_EQ(reader.rowCount(), 2u);
}

// The languages come out sorted, and the bit of a map is map * 3 + column: map 2 with column 0
// gives bit 6. Nine bits take two bytes, so the second is there although it is zero.
TEST(LanguageTable, MatrixDefaultsAndMapLanguages) {
    // Map 0: 1049 and 1033; map 1: none; map 2: 1031.
    LanguageTableBuilder table({{1049, 1033}, {}, {1031}}, {1049, 0xFFFF, 1031}, 3);
    EXPECT_EQ(table.languages(), (std::vector<std::uint16_t>{1031, 1033, 1049}));
    // Rows of three bits: 011 000 100 -> bits 1, 2 and 6.
    EXPECT_EQ(table.matrix(), (Bytes{0x46, 0x00}));
    std::vector<std::uint16_t> languages;
    table.copyMapLanguages(0, languages);
    EXPECT_EQ(languages, (std::vector<std::uint16_t>{1033, 1049}));
    EXPECT_EQ(table.defaultLanguageOf(0), 1049);
    EXPECT_EQ(table.defaultLanguageOf(1), 0xFFFF);

    LanguageTableBuilder noDefaults({{1049, 1033}, {}}, {}, 2);
    EXPECT_EQ(noDefaults.defaultLanguageOf(0), 1033);  // first by language order
    EXPECT_EQ(noDefaults.defaultLanguageOf(1), 0xFFFF);

    os::CBufferOutputStream out(64);
    table.write(out);
    const Bytes own = bytesOf(out);
    w::IndexTextsDescription d;
    // The writer takes column numbers for each map instead of languages: {1, 2} means 1033 and
    // 1049. The 1 before the defaults is a kind that carries a defaults list.
    d.languageTable = {{1031, 1033, 1049}, 1, {1049, 0xFFFF, 1031}, {{1, 2}, {}, {0}}};
    const w::WrittenIndexTexts written = w::writeIndexTexts(d);
    EXPECT_EQ(own, Bytes(written.bytes.begin() + written.languageTable,
                         written.bytes.begin() + written.languageTable + own.size()));

    os::CMemoryInputStream in(own.data(), static_cast<std::uint32_t>(own.size()));
    LanguageTableReader reader;
    reader.read(in);
    EXPECT_EQ(reader.languages(), table.languages());
    EXPECT_EQ(reader.defaults(), (std::vector<std::uint16_t>{1049, 0xFFFF, 1031}));
    EXPECT_EQ(reader.matrix(), table.matrix());
}

TEST(LanguageTable, KindZeroHasNoDefaultsAndDamageIsRefused) {
    w::IndexTextsDescription d;
    d.languageTable = {{1033}, 0, {}, {{0}, {0}}};
    const w::WrittenIndexTexts written = w::writeIndexTexts(d);
    os::CMemoryInputStream in(written.bytes.data(), static_cast<std::uint32_t>(written.bytes.size()));
    in.seek(written.languageTable, 1);
    LanguageTableReader reader;
    reader.read(in);
    EXPECT_EQ(reader.languages(), (std::vector<std::uint16_t>{1033}));
    EXPECT_TRUE(reader.defaults().empty());
    EXPECT_EQ(reader.matrix(), (Bytes{0x03}));

    Bytes bad = written.bytes;
    // Patching the lowest and the highest byte turns the small length into 0x7F0000FF, still
    // positive as a signed number, so a check of the sign alone would not catch it.
    bad[written.languageTable + 6] = 0xFF;  // matrix length far past the end
    bad[written.languageTable + 9] = 0x7F;
    os::CMemoryInputStream badIn(bad.data(), static_cast<std::uint32_t>(bad.size()));
    badIn.seek(written.languageTable, 1);
    EXPECT_THROW(reader.read(badIn), os::EOFException);
}

// When each map has a default, a language wins once it has (n + 1) / 2 votes, counted in map
// order. For 1049, 1033, 1033 that is 2, reached by 1033 at the third map. With five maps it is 3,
// so the two early votes for 1033 are not enough.
TEST(LanguageTable, MostFrequentDefault) {
    struct Case {
        std::vector<std::uint16_t> defaults;
        std::uint16_t expected;
    };
    const std::vector<Case> cases = {
        {{1049, 1033, 1033}, 1033},
        {{1049, 1033}, 1049},  // first to reach (2 + 1) / 2
        {{1031, 1033, 1033, 1031, 1031}, 1031},
        // Maps without languages do not vote, and alone they give the
        // table's first language.
        {{0xFFFF, 0xFFFF, 1033}, 1033},
        {{0xFFFF, 1049}, 1049},
        {{0xFFFF, 0xFFFF}, 1031},
        {{}, 0xFFFF},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<std::uint16_t>> lists(c.defaults.size());
        // A map without a default still lists 1031, so the table has a first language to fall back
        // on. The type on 1031 keeps the conditional from becoming an int, which the braces would
        // refuse to narrow.
        for (std::size_t m = 0; m < lists.size(); ++m) {
            lists[m] = {c.defaults[m] == 0xFFFF ? std::uint16_t{1031} : c.defaults[m]};
        }
        const LanguageTableBuilder table(lists, c.defaults, static_cast<std::uint32_t>(c.defaults.size()));
        EXPECT_EQ(table.mostFrequentDefault(), c.expected) << ::testing::PrintToString(c.defaults);
    }
    const LanguageTableBuilder noLanguage({{}, {}}, {0xFFFF, 0xFFFF}, 2);
    EXPECT_EQ(noLanguage.mostFrequentDefault(), 0xFFFF);
}

TEST(IndexTextTables, AtlasOfMapsWithoutLanguagesIsWrittenAndReadBack) {
    // Two maps, the first with no language: the atlas default is the
    // second's, and table A takes names in it.
    const LanguageTableBuilder languages({{}, {1033}}, {0xFFFF, 1033}, 2);
    LocalizedNameTableBuilder tableA(languages.languages(), languages.mostFrequentDefault());
    tableA.addRow(namesOf({{1033, u"North"}}));
    os::CBufferOutputStream out(128);
    languages.write(out);
    while (out.tell() % 4 != 0) out.writeByte(0);
    // The position returned lies after the padding, which belongs to neither table, so the stream
    // has to be moved there before the second load.
    const std::uint32_t at = tableA.write(out);
    const Bytes own = bytesOf(out);
    os::CMemoryInputStream in(own.data(), static_cast<std::uint32_t>(own.size()));
    LanguageTableReader languageReader;
    languageReader.read(in);
    EXPECT_EQ(languageReader.defaults(), (std::vector<std::uint16_t>{0xFFFF, 1033}));
    in.seek(at, 1);
    LocalizedNameTableReader reader;
    reader.load(in);
    os::LocalizedNames names;
    ASSERT_TRUE(reader.readRow(0, names));
    EXPECT_EQ(text(names.find(1033)), u"North");
}

}  // namespace
}  // namespace map
