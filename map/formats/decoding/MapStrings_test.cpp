/*
 * Builds string sections with the map writer or by hand and checks what MapStrings reads back from
 * them. The usual path is that MapFile makes the prefix codes and a file image, open hands
 * MapStrings a source over that image, and selectLanguage comes before locate or readText, because
 * nothing is located without a current language. Opening checks the language table, while a
 * language's texts are read when its record is asked for, so damage shows at one of two moments.
 * The later tests measure how much is read for shared, overlapping and damaged sets, compare
 * skipString with decodeString bit by bit, and use sources that claim more than 4 GiB.
 */
#include "map/formats/decoding/MapStrings.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/streams/BitReader.h"
#include "base/streams/MemoryStreams.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "base/text/String.h"
#include "map/MapExceptions.h"
#include "map/formats/decoding/PrefixCodeTable.h"
#include "map/testing/WrittenMapTexts.h"
#include "mapwriter/BitSink.h"
#include "mapwriter/PrefixCodeWriter.h"
#include "mapwriter/StringSectionWriter.h"

namespace map {
namespace {

using writer::BitSink;
using writer::BlockSetTexts;
using writer::PrefixCode;
using writer::StringLanguage;
using writer::StringSectionWriter;
using writer::TextGroup;
using Bytes = std::vector<std::uint8_t>;

// A map file held in memory; clones share the bytes.
class MemorySource final : public os::StreamSource {
public:
    explicit MemorySource(std::shared_ptr<const Bytes> bytes) : bytes_(std::move(bytes)) {}
    // A length of 0 means up to the end, and a longer length than remains is cut down. An offset
    // equal to the size gives an empty stream, one past it gives null. With 100 bytes, offset 90
    // and length 20 give 10 bytes.
    os::InputStream* openStream(std::uint64_t offset, std::uint32_t length) override {
        if (offset > bytes_->size()) return nullptr;
        std::uint64_t n = bytes_->size() - offset;
        if (length != 0 && length < n) n = length;
        return new os::CMemoryInputStream(bytes_->data() + offset, static_cast<std::uint32_t>(n));
    }
    // The clone holds its own reference to the bytes, so it stays readable after the source it
    // came from is destroyed.
    os::StreamSource* clone() override { return new MemorySource(bytes_); }
    std::uint64_t size() override { return bytes_->size(); }
    const os::String& name() const override { return os::String::emptyString(); }

private:
    std::shared_ptr<const Bytes> bytes_;
};

// Counts how often each character occurs and derives the code from that. The end value 0 starts at
// 1 so that it has a code even though it occurs in no text. {"AA", "B"} gives 0:1, A:2, B:1. A
// character missing from the texts given here gets no code, so later texts must stay within this
// alphabet.
PrefixCode codeFor(const std::vector<std::u16string>& texts) {
    std::map<std::uint32_t, std::uint64_t> frequencies{{0, 1}};
    for (const std::u16string& text : texts)
        for (char16_t c : text) ++frequencies[c];
    return PrefixCode::fromFrequencies(frequencies, 32, true);
}

// Passes the code through its written form into the table the reader uses. The check is not fatal:
// on failure the test is marked failed and the table is still returned.
std::unique_ptr<PrefixCodeTable> tableFor(const PrefixCode& code) {
    auto table = std::make_unique<PrefixCodeTable>();
    EXPECT_TRUE(testing::loadTextCode(code, *table));
    return table;
}

// An empty string is answered without touching c_str().
std::u16string str(const os::String& s) { return s.length() ? std::u16string(s.c_str(), s.length()) : u""; }

// Makes one block set of a single group from each inner list, so the number of lists must match
// the number of codes in use. The 0 given as the group's width cannot be the stored one, since
// texts in slots of no bits are refused on reading; the writer works out the width.
StringLanguage language(std::uint16_t id, std::vector<std::vector<std::u16string>> sets,
                        std::vector<std::uint32_t> translation = {}) {
    StringLanguage l;
    l.id = id;
    for (auto& texts : sets) l.sets.push_back(BlockSetTexts{{TextGroup{std::move(texts), 0}}});
    l.translation = std::move(translation);
    return l;
}

constexpr std::uint32_t kSection = 20;  // bytes of other map data before the section

// A map file: kSection bytes, then the section; the texts open with one or
// two codes made for all the texts given.
struct MapFile {
    // Both codes come from the same alphabet and are therefore alike; tests tell the two tables
    // apart by address. A null secondTable is what marks the layout with one block set, and write
    // and open both go by it.
    MapFile(const std::vector<std::u16string>& alphabet, bool twoCodes)
        : first(codeFor(alphabet)), second(codeFor(alphabet)) {
        firstTable = tableFor(first);
        if (twoCodes) secondTable = tableFor(second);
    }

    // Must run before open, which needs both the bytes and the table offset set here. A second
    // call puts a new vector in place and leaves the old one to any source that still holds it.
    void write(const StringLanguage& main, const std::vector<StringLanguage>& further, std::uint32_t bound) {
        StringSectionWriter w(first, secondTable ? &second : nullptr);
        const writer::StringSection section = w.write(main, further, bound);
        // The filler is not zero, so a position that forgets to add the section's start reads 0xAA
        // bytes instead of plausible empty data.
        Bytes file(kSection, 0xAA);
        file.insert(file.end(), section.bytes.begin(), section.bytes.end());
        bytes = std::make_shared<Bytes>(std::move(file));
        tableOffset = section.languageTableOffset;
    }

    // The main language's id comes from this argument and not from the section, which is why the
    // tests write the main language with id 0. The source dies on return, so MapStrings has to
    // work from a clone. The tables are passed as plain pointers and stay owned here, so this
    // object must outlive the use of strings.
    void open(MapStrings& strings, std::uint16_t mainLanguage = 1033) {
        MemorySource source(bytes);
        strings.open(source, kSection, tableOffset, mainLanguage, firstTable.get(), secondTable.get());
    }

    std::u16string text(MapStrings& strings, std::int32_t index, std::uint16_t languageId) {
        os::String out;
        EXPECT_TRUE(strings.readText(index, languageId, out))
            << "index " << index << " language " << languageId;
        return str(out);
    }

    PrefixCode first;
    PrefixCode second;
    std::unique_ptr<PrefixCodeTable> firstTable;
    std::unique_ptr<PrefixCodeTable> secondTable;
    std::shared_ptr<Bytes> bytes;
    // Counted from the section's start, not from the file's; 0 means that there is no language
    // table.
    std::uint32_t tableOffset = 0;
};

const std::vector<std::u16string> kAlphabet{
    u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 \u00e9\u4e2d"};

// Main (1033): three texts.  German (1031) renumbers through a table with
// bound 4; French (1036) has no table; a second French entry must never be
// found.
struct TwoLanguages : ::testing::Test {
    void SetUp() override {
        file.write(language(0, {{u"Main", u"Street", u"Caf\u00e9"}}),
                   {language(1031, {{u"Haupt", u"Stra\u00dfe", u"Kaffee", u"Extra"}}, {2, 7, 4, 0, 3}),
                    language(1036, {{u"Principal", u"Rue"}}), language(1036, {{u"Wrong", u"Wrong"}})},
                   4);
        file.open(strings);
    }
    // Declared before strings, and so destroyed after it, because strings keeps pointers to this
    // object's tables. The sharp s is added for the German text, as kAlphabet has no code for it.
    MapFile file{{kAlphabet[0] + u"\u00df"}, false};
    MapStrings strings;
};

TEST_F(TwoLanguages, TextsComeFromTheLanguageAskedAndThroughItsTranslation) {
    // 0xFFFF stands for the main language, whatever its id is.
    ASSERT_TRUE(strings.selectLanguage(0xFFFF));
    EXPECT_EQ(strings.currentLanguage()->languageId, 1033);
    // One main language and three entries of the table; the second French entry counts although no
    // lookup by id reaches it.
    EXPECT_EQ(strings.recordCount(), 4u);
    EXPECT_EQ(file.text(strings, 0, 1033), u"Main");
    EXPECT_EQ(file.text(strings, 2, 0xFFFF), u"Caf\u00e9");
    // Entries below the bound replace the index; 7 and 4 (= the bound) do not.
    EXPECT_EQ(file.text(strings, 0, 1031), u"Kaffee");
    EXPECT_EQ(file.text(strings, 1, 1031), u"Stra\u00dfe");
    EXPECT_EQ(file.text(strings, 2, 1031), u"Kaffee");
    EXPECT_EQ(file.text(strings, 3, 1031), u"Haupt");
    // Index 4 lies past the four German texts and is valid only because its entry, 3, is applied
    // before the range is checked.
    EXPECT_EQ(file.text(strings, 4, 1031), u"Extra");
    EXPECT_EQ(file.text(strings, 1, 1036), u"Rue");
    // Three bits hold the largest entry, 7, and the bound 4 as well.
    EXPECT_EQ(strings.languageRecord(1031)->translationWidth, 3u);
    // A bound of 0 marks a language without a translation table: its indices are used as they
    // stand.
    EXPECT_EQ(strings.languageRecord(1036)->translationBound, 0u);
    // Asking for other languages leaves the current one as it was.
    EXPECT_EQ(strings.currentLanguage()->languageId, 1033);
}

TEST_F(TwoLanguages, LocateGivesTheSlotOfTheText) {
    ASSERT_TRUE(strings.selectLanguage(1033));
    std::uint32_t position = 0, offset = 0;
    const PrefixCodeTable* table = nullptr;
    ASSERT_TRUE(strings.locate(1, 1033, position, offset, table));
    // With one code no length word precedes the set, so the position is the section's start, and
    // the bit offset counts from there.
    EXPECT_EQ(position, kSection);
    EXPECT_EQ(table, file.firstTable.get());
    const MapStringRange& range = strings.languageRecord(1033)->texts->blocks[0]->ranges[0];
    // The group count takes 32 bits and the one group's header 64, a word for the slot width and a
    // word for the text count, so the slots begin at bit 96.
    EXPECT_EQ(range.bitOffset, 32u + 64u);
    // Slots have equal width, so text 1 starts one width after text 0.
    EXPECT_EQ(offset, 32u + 64u + range.bitsPerText);
    // The three texts are 0 to 2, so 3 is the first index refused. A bad index gives false and no
    // exception.
    EXPECT_FALSE(strings.locate(3, 1033, position, offset, table));
    EXPECT_FALSE(strings.locate(-1, 1033, position, offset, table));
}

TEST_F(TwoLanguages, UnknownLanguageGivesNothingAndClearsTheSelection) {
    ASSERT_TRUE(strings.selectLanguage(1036));
    std::uint32_t position = 0, offset = 0;
    const PrefixCodeTable* table = nullptr;
    // A failed locate leaves the selection alone, whereas the failed selectLanguage below clears
    // it.
    EXPECT_FALSE(strings.locate(0, 1049, position, offset, table));
    EXPECT_EQ(strings.currentLanguage()->languageId, 1036);
    EXPECT_EQ(strings.languageRecord(1049), nullptr);
    EXPECT_FALSE(strings.selectLanguage(1049));
    EXPECT_EQ(strings.currentLanguage(), nullptr);
    // Without a current language nothing is located, in any language.
    EXPECT_FALSE(strings.locate(0, 1033, position, offset, table));
}

TEST_F(TwoLanguages, ReopeningForgetsRecordsAndSelection) {
    ASSERT_TRUE(strings.selectLanguage(1031));
    file.open(strings, 1036);
    EXPECT_EQ(strings.currentLanguage(), nullptr);
    ASSERT_TRUE(strings.selectLanguage(0xFFFF));
    EXPECT_EQ(strings.currentLanguage()->languageId, 1036);
    // Id 1036 now belongs to the main language, which is found before the table's entry with the
    // same id; otherwise this would read Principal.
    EXPECT_EQ(file.text(strings, 0, 1036), u"Main");
}

TEST(MapStrings, MainLanguageOnlyWithoutLanguageTable) {
    MapFile file(kAlphabet, false);
    file.write(language(0, {{u"One", u"Two"}}), {}, 0);
    // The writer leaves the offset at 0 when there are no further languages, and open takes that
    // as a section without a table.
    ASSERT_EQ(file.tableOffset, 0u);
    MapStrings strings;
    file.open(strings, 1031);
    EXPECT_EQ(strings.recordCount(), 1u);
    // US English has no special standing here: the main language was opened as 1031, so 1033 is
    // unknown.
    EXPECT_EQ(strings.languageRecord(1033), nullptr);
    ASSERT_NE(strings.languageRecord(0xFFFF), nullptr);
    EXPECT_EQ(strings.languageRecord(0xFFFF)->languageId, 1031);
    ASSERT_TRUE(strings.selectLanguage(1031));
    EXPECT_EQ(file.text(strings, 1, 0xFFFF), u"Two");
}

// The map's reader tries the chosen language, then US English, then the
// main language; only languages with texts can be selected.
TEST(MapStrings, LanguageFallbackEndsAtTheMainLanguage) {
    MapFile file(kAlphabet, false);
    file.write(language(0, {{u"Hauptstrasse"}}), {language(1036, {{u"Rue principale"}})}, 0);
    MapStrings strings;
    file.open(strings, 1031);
    std::uint16_t chosen = 0;
    for (std::uint16_t id : {std::uint16_t{1049}, std::uint16_t{1033}, std::uint16_t{0xFFFF}}) {
        // An attempt that fails clears the selection but does no lasting harm, since the next
        // attempt starts afresh. Neither 1049 nor 1033 is in this section, so the loop ends at
        // 0xFFFF.
        if (strings.selectLanguage(id)) {
            chosen = id;
            break;
        }
    }
    EXPECT_EQ(chosen, 0xFFFF);
    EXPECT_EQ(strings.currentLanguage()->languageId, 1031);
    EXPECT_EQ(file.text(strings, 0, 1031), u"Hauptstrasse");
    EXPECT_TRUE(strings.selectLanguage(1036));
    EXPECT_EQ(file.text(strings, 0, 1036), u"Rue principale");
}

TEST(MapStrings, NotOpenedAnswersNothing) {
    MapStrings strings;
    EXPECT_EQ(strings.languageRecord(0xFFFF), nullptr);
    EXPECT_FALSE(strings.selectLanguage(0xFFFF));
    // An unopened object gives the same width as a section without main texts: one presence bit
    // and a full 32-bit index.
    EXPECT_EQ(strings.referenceWidth(), 33);
}

TEST(MapStrings, TwoBlockSetsNumberOnAndUseTheirOwnTables) {
    MapFile file(kAlphabet, true);
    file.write(language(0, {{u"a", u"b"}, {u"ccc", u"ddd", u"eee"}}), {language(1031, {{u"x"}, {u"yy"}})}, 0);
    MapStrings strings;
    file.open(strings);
    ASSERT_TRUE(strings.selectLanguage(1033));
    const std::vector<std::u16string> expected{u"a", u"b", u"ccc", u"ddd", u"eee"};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(file.text(strings, static_cast<std::int32_t>(i), 1033), expected[i]);
    EXPECT_EQ(strings.languageRecord(1033)->textCount, 5u);
    // One presence bit and three bits for the indices 0 to 4.
    EXPECT_EQ(strings.referenceWidth(), 4);

    std::uint32_t position = 0, offset = 0;
    const PrefixCodeTable* table = nullptr;
    ASSERT_TRUE(strings.locate(3, 1033, position, offset, table));
    // Text 3 is the second text of the second set, so it has to be decoded with the second table.
    EXPECT_EQ(table, file.secondTable.get());
    // Reads the low two bytes of the length word in front of the first set. That is enough while
    // the set is shorter than 64 KiB, as this one is.
    const std::uint32_t firstSetBytes = (*file.bytes)[kSection] | ((*file.bytes)[kSection + 1] << 8);
    // The second set begins after the four-byte length word and the first set's bytes.
    EXPECT_EQ(position, kSection + 4 + firstSetBytes);
    EXPECT_EQ(strings.languageRecord(1033)->texts->blocks[1]->first, 2u);
    EXPECT_FALSE(strings.locate(5, 1033, position, offset, table));

    EXPECT_EQ(file.text(strings, 0, 1031), u"x");
    EXPECT_EQ(file.text(strings, 1, 1031), u"yy");
}

TEST(MapStrings, BlockSetWithOnlyEmptyGroupsIsEmpty) {
    MapFile file(kAlphabet, true);
    StringLanguage main;
    // Two groups without texts, one with a slot width and one without. Neither may count as
    // damage, although a width of 0 is refused as soon as the group has texts.
    main.sets.push_back(BlockSetTexts{{TextGroup{{}, 12}, TextGroup{{}, 0}}});
    main.sets.push_back(BlockSetTexts{{TextGroup{{u"only"}, 0}}});
    file.write(main, {language(1031, {{}, {}})}, 0);
    MapStrings strings;
    file.open(strings);
    ASSERT_TRUE(strings.selectLanguage(1033));
    const MapStringsLanguage* record = strings.languageRecord(1033);
    // The first set leaves no block behind, so blocks[0] here is the file's second set and its
    // numbering starts at 0.
    ASSERT_EQ(record->texts->blocks.count(), 1u);
    EXPECT_EQ(record->textCount, 1u);
    EXPECT_EQ(file.text(strings, 0, 1033), u"only");
    std::uint32_t position = 0, offset = 0;
    const PrefixCodeTable* table = nullptr;
    EXPECT_FALSE(strings.locate(1, 1033, position, offset, table));

    // A language whose sets are both empty exists but holds nothing.
    ASSERT_NE(strings.languageRecord(1031), nullptr);
    EXPECT_EQ(strings.languageRecord(1031)->texts->blocks.count(), 0u);
    EXPECT_FALSE(strings.locate(0, 1031, position, offset, table));
}

TEST(MapStrings, LargeGroupIsCutIntoRanges) {
    std::vector<std::u16string> texts;
    // The digit and the letter repeat together only after 70 texts, so neighbours always differ.
    // Around the cut the texts are n4a, n5b and n6c, and a slip by one index would show.
    for (int i = 0; i < 70000; ++i)
        texts.push_back(u"n" + std::u16string(1, u"0123456789"[i % 10]) +
                        std::u16string(1, u"abcdefg"[i % 7]));
    MapFile file(kAlphabet, false);
    file.write(language(0, {texts}), {}, 0);
    MapStrings strings;
    file.open(strings);
    ASSERT_TRUE(strings.selectLanguage(0xFFFF));
    const MapStringBlock& block = *strings.languageRecord(0xFFFF)->texts->blocks[0];
    // A range holds at most 65,535 texts, stored as the count minus one. 70,000 texts therefore
    // give one full range and one of 4,465.
    ASSERT_EQ(block.ranges.size(), 2u);
    const MapStringRange& a = block.ranges[0];
    const MapStringRange& b = block.ranges[1];
    EXPECT_EQ(a.first, 0u);
    EXPECT_EQ(a.countMinusOne, 65534u);
    EXPECT_EQ(b.first, 65535u);
    EXPECT_EQ(b.countMinusOne, 4464u);
    EXPECT_EQ(b.bitsPerText, a.bitsPerText);
    // The second range goes on in the same run of slots; the file has no second header there,
    // since the cut is made on reading.
    EXPECT_EQ(b.bitOffset, a.bitOffset + 65535u * a.bitsPerText);
    // The last index is inclusive.
    EXPECT_EQ(block.last, 69999u);
    for (std::int32_t i : {0, 65534, 65535, 65536, 69999}) EXPECT_EQ(file.text(strings, i, 0xFFFF), texts[i]);
    os::String out;
    EXPECT_FALSE(strings.readText(70000, 0xFFFF, out));
    // One presence bit and 17 index bits, as 70,000 lies between 65,536 and 131,072.
    EXPECT_EQ(strings.referenceWidth(), 18);
}

TEST(MapStrings, ReferenceWidthFollowsTheMainTextCount) {
    struct Case {
        std::uint32_t texts;
        int width;
    };
    // The width is one presence bit plus the bits needed for the largest index. 1,024 texts need
    // 10 bits for 1023 and so 11 in all, while 1,025 need 12. A single text needs no index bits,
    // and no texts at all give the full 33.
    for (const Case c :
         {Case{0, 33}, Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{1000, 11}, Case{1024, 11}, Case{1025, 12}}) {
        MapFile file(kAlphabet, false);
        StringLanguage main;
        // The parentheses matter: they ask for c.texts copies of the same text.
        main.sets.push_back(BlockSetTexts{{TextGroup{std::vector<std::u16string>(c.texts, u"x"), 0}}});
        file.write(main, {}, 0);
        MapStrings strings;
        file.open(strings);
        EXPECT_EQ(strings.referenceWidth(), c.width) << c.texts << " texts";
    }
}

// The reader's absolute bit position.
std::uint64_t bitAt(const os::BitReader& r) {
    // Base and word offset are both in bytes, so their sum is turned into bits before the position
    // within the word is added.
    return static_cast<std::uint64_t>((r.basePosition + r.wordOffset) * 8) + r.bitPosition;
}

TEST(ReadStringReference, ConsumesPresentIndexAndAlternatives) {
    struct Field {
        std::uint64_t value;
        int bits;
    };
    struct Case {
        const char* name;
        // Counts the presence bit too, so the index itself takes width - 1 bits.
        std::uint32_t width;
        bool alternatives;
        std::vector<Field> fields;
        std::int32_t expected;
        std::uint64_t consumed;
        std::uint64_t listAt;  // 0: no list
    };
    // A reference is a presence bit, the index and, with alternatives, a continuation bit before
    // each further index and a 0 to end. At width 6 two alternatives take 1 + 5 + 1 + 5 + 1 + 5 +
    // 1 = 19 bits, and the list begins at bit 7, after the first continuation bit. An absent
    // reference is its one bit alone, with no continuation bit. The widest index has its top bit
    // set and comes back as a negative number.
    const std::vector<Case> cases{
        {"absent", 6, true, {{0, 1}}, -1, 1, 0},
        {"plain", 6, false, {{1, 1}, {21, 5}}, 21, 6, 0},
        {"one-bit index field", 1, false, {{1, 1}}, 0, 1, 0},
        {"widest", 33, false, {{1, 1}, {0x89ABCDEF, 32}}, static_cast<std::int32_t>(0x89ABCDEF), 33, 0},
        {"alternatives, none", 6, true, {{1, 1}, {21, 5}, {0, 1}}, 21, 7, 0},
        {"alternatives, two", 6, true, {{1, 1}, {21, 5}, {1, 1}, {3, 5}, {1, 1}, {4, 5}, {0, 1}}, 21, 19, 7},
    };
    for (const Case& c : cases) {
        BitSink sink;
        sink.put(0x5, 3);  // the reference starts inside a word
        for (const Field& f : c.fields) sink.put(f.value, f.bits);
        // Set bits follow the reference, so reading on past an absent reference or an ended list
        // would find more to consume and shift the final position.
        sink.put(0xFFFFFFFF, 32);
        Bytes bytes = sink.bytes();
        // Rounds up to whole words and adds one more, so the reader can fetch a full word after
        // the last field: 5 bytes become 12.
        bytes.resize((bytes.size() + 7) / 4 * 4);
        os::CMemoryInputStream in(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        os::BitReader r(in, 3);
        // Starts at a value that no case expects, so the cases without a list prove that 0 is
        // really written.
        std::uint64_t listAt = 99;
        EXPECT_EQ(readStringReference(r, c.width, c.alternatives, &listAt), c.expected) << c.name;
        EXPECT_EQ(bitAt(r), 3 + c.consumed) << c.name;
        // The position reported is absolute, so the three leading bits count: 3 + 7 = 10 for the
        // case with two alternatives.
        EXPECT_EQ(listAt, c.listAt ? 3 + c.listAt : 0) << c.name;
    }
}

TEST(ReadStringReference, TwoArgumentFormIgnoresAlternativesAndListAtTheEndFails) {
    BitSink sink;
    sink.put(1, 1);
    sink.put(9, 4);
    sink.put(1, 1);  // more: ignored by the short form
    Bytes bytes = sink.bytes();
    // One whole word, which is all that this reader needs.
    bytes.resize(4);
    {
        os::CMemoryInputStream in(bytes.data(), 4);
        os::BitReader r(in, 0);
        EXPECT_EQ(readStringReference(r, 5), 9);
        EXPECT_EQ(bitAt(r), 5u);
    }
    // A list whose continuation bits run to the end of the data.
    Bytes ones(8, 0xFF);
    os::CMemoryInputStream in(ones.data(), 8);
    os::BitReader r(in, 0);
    // Presence bit, index and continuation bits are all 1, so the list has no end of its own and
    // stops only where the 64 bits run out. The null pointer shows that a caller may leave out the
    // list's position.
    EXPECT_THROW(readStringReference(r, 5, true, nullptr), os::IOException);
}

// Damaged files: each case spoils one field of a valid two-language file.
TEST(MapStrings, DamagedSectionsGiveTheFormatError) {
    MapFile file(kAlphabet, true);
    file.write(language(0, {{u"Main", u"Two"}, {u"Three"}}), {language(1031, {{u"Eins"}, {u"Zwei"}}, {1, 0})},
               2);
    const Bytes good = *file.bytes;
    // Absolute position of the language table. After a leading word it has a 16-bit language count
    // at 4 and ten-byte entries from 6: id, texts offset and translation offset. The first entry's
    // offsets are therefore at table + 8 and table + 12.
    const std::uint32_t table = kSection + file.tableOffset;
    auto u32 = [](Bytes& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    // With two codes the length word comes first. The set that follows has its group count at 0,
    // the first group's slot width at 4 and its text count at 8.
    const std::uint32_t firstSet = kSection + 4;
    struct Case {
        const char* name;
        // Gets the file's bytes and the table offset that open will be given; either may be
        // changed.
        std::function<void(Bytes&, std::uint32_t&)> spoil;
        std::uint16_t language;
        bool failsOnOpen;
    };
    const std::vector<Case> cases{
        {"language table past the end",
         [&](Bytes& b, std::uint32_t& d) { d = static_cast<std::uint32_t>(b.size()); }, 1031, true},
        {"more languages than data", [&](Bytes& b, std::uint32_t&) { b[table + 4] = 0xFF; }, 1031, true},
        {"truncated in the language table", [&](Bytes& b, std::uint32_t&) { b.resize(table + 10); }, 1031,
         true},
        {"group count larger than data", [&](Bytes& b, std::uint32_t&) { u32(b, firstSet, 0x10000000); },
         1033, false},
        {"text count larger than data", [&](Bytes& b, std::uint32_t&) { u32(b, firstSet + 8, 0x00FFFFFF); },
         1033, false},
        {"slots too wide", [&](Bytes& b, std::uint32_t&) { u32(b, firstSet + 4, 0x10000); }, 1033, false},
        {"zero-width slots overflow the index",
         [&](Bytes& b, std::uint32_t&) {
             // Slots of no bits need no data whatever their count, so a comparison with the file's
             // size cannot catch this one.
             u32(b, firstSet + 4, 0);
             u32(b, firstSet + 8, 0xFFFFFFFF);
         },
         1033, false},
        {"a text in zero-width slots", [&](Bytes& b, std::uint32_t&) { u32(b, firstSet + 4, 0); }, 1033,
         false},
        {"second set past the end", [&](Bytes& b, std::uint32_t&) { u32(b, kSection, 0x7FFFFFF0); }, 1033,
         false},
        {"texts position past the end", [&](Bytes& b, std::uint32_t&) { u32(b, table + 8, 0x01000000); },
         1031, false},
        {"translation position past the end",
         [&](Bytes& b, std::uint32_t&) { u32(b, table + 12, 0x01000000); }, 1031, false},
        {"truncated texts",
         [&](Bytes& b, std::uint32_t& d) {
             // Keeps the length word, the group count and the slot width, and cuts before the text
             // count. The language table is lost with the rest, so its offset is set to 0;
             // otherwise open would already fail.
             b.resize(kSection + 12);
             d = 0;
         },
         1033, false},
    };
    for (const Case& c : cases) {
        // Works on a copy, so the damage of one case does not reach the next.
        Bytes bytes = good;
        std::uint32_t d = file.tableOffset;
        c.spoil(bytes, d);
        MemorySource source(std::make_shared<Bytes>(bytes));
        MapStrings strings;
        if (c.failsOnOpen) {
            EXPECT_THROW(strings.open(source, kSection, d, 1033, file.firstTable.get(),
                                      file.secondTable.get()),
                         MapFormatException)
                << c.name;
            continue;
        }
        // Has to succeed: damage inside a set or a translation table is found only when the
        // language's record is read.
        strings.open(source, kSection, d, 1033, file.firstTable.get(), file.secondTable.get());
        EXPECT_THROW(strings.languageRecord(c.language), MapFormatException) << c.name;
        // A failed read leaves the record unfilled, and it fails again.
        EXPECT_THROW(strings.selectLanguage(c.language), MapFormatException) << c.name;
    }
}

TEST(MapStrings, TranslationEntryPastTheEndIsAFormatError) {
    MapFile file(kAlphabet, false);
    file.write(language(0, {{u"A", u"B"}}), {language(1031, {{u"C", u"D"}}, {1})}, 1000);
    MapStrings strings;
    file.open(strings);
    ASSERT_TRUE(strings.selectLanguage(1031));
    // The table's single entry turns index 0 into 1, which gives D and not C.
    EXPECT_EQ(file.text(strings, 0, 1031), u"D");
    std::uint32_t position = 0, offset = 0;
    const PrefixCodeTable* table = nullptr;
    // The translation is looked up before the text count is checked, so this index needs an entry
    // that the file cannot hold: even at one bit each, entry 1,000,000 would lie 125,000 bytes in.
    // The result is an exception, where an untranslated index past the texts gives false.
    EXPECT_THROW(strings.locate(1000000, 1031, position, offset, table), MapFormatException);
}

TEST(MapStrings, KeepsItsOwnCloneOfTheSource) {
    MapFile file(kAlphabet, false);
    file.write(language(0, {{u"Kept"}}), {}, 0);
    MapStrings strings;
    {
        auto source = std::make_unique<MemorySource>(file.bytes);
        strings.open(*source, kSection, 0, 1033, file.firstTable.get(), nullptr);
    }
    // Drops the last reference outside strings. From here on the bytes live only through the clone
    // made by open.
    file.bytes.reset();
    ASSERT_TRUE(strings.selectLanguage(1033));
    os::String out;
    ASSERT_TRUE(strings.readText(0, 1033, out));
    EXPECT_EQ(str(out), u"Kept");
}

// Little-endian words of a hand-made file.
void put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Keeps the low 16 bits, so ids and counts must stay below 65,536.
void put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A section without main texts whose language table, at offset 4, lists
// count languages (ids 1..count) that all point at the one block set given,
// which follows the table.
Bytes languagesSharingOneSet(const Bytes& set, std::uint32_t count) {
    Bytes b(kSection, 0xAA);
    // Read as the main language's set this is a group count of 0. The table follows directly, at
    // section offset 4.
    put32(b, 0);
    put32(b, 0);
    put16(b, count);
    for (std::uint32_t id = 1; id <= count; ++id) {
        put16(b, id);
        // Offsets in an entry count from the table's start, so this one skips the six bytes of
        // header and all the entries. With 300 languages it is 3006, the same for every id.
        put32(b, 6 + 10 * count);
        // An offset of 0 means no translation table.
        put32(b, 0);
    }
    b.insert(b.end(), set.begin(), set.end());
    return b;
}

// A set that holds a count of texts in slots of no bits holds nothing and is
// refused outright, for every language that points at it.
TEST(MapStrings, BlockSetOfEmptySlotsIsRefusedForEveryLanguage) {
    MapFile file(kAlphabet, false);
    Bytes set;
    // One group, slot width 0 and the largest count that a word can hold.
    put32(set, 1);
    put32(set, 0);
    put32(set, 0xFFFFFFFF);
    const Bytes bytes = languagesSharingOneSet(set, 300);
    MemorySource source(std::make_shared<Bytes>(bytes));
    MapStrings strings;
    strings.open(source, kSection, 4, 1033, file.firstTable.get(), nullptr);
    // Id 1 comes up again at the end, so a refusal must not leave behind a record that later
    // passes as read.
    for (std::uint16_t id : {1, 2, 150, 300, 1})
        EXPECT_THROW(strings.languageRecord(id), MapFormatException) << id;
}

// 2,000 one-text groups: one copy of their ranges fits the file's budget, a
// second would not.  Languages that point at the one set (in either layout)
// share what was read once, so all of them read, however many there are.
TEST(MapStrings, LanguagesSharingOneBlockSetReadItOnce) {
    for (const bool twoCodes : {false, true}) {
        SCOPED_TRACE(twoCodes ? "two codes" : "one code");
        MapFile file(kAlphabet, twoCodes);
        BlockSetTexts texts;
        std::vector<std::u16string> expected;
        for (int g = 0; g < 2000; ++g) {
            expected.push_back(u"g" + std::u16string(1, u"0123456789"[g % 10]) +
                               std::u16string(1, u"XYZ"[g % 3]));
            texts.groups.push_back(TextGroup{{expected.back()}, 0});
        }
        Bytes set = StringSectionWriter::blockSet(texts, file.first);
        if (twoCodes) {
            // The second set, after the first, numbers on from 2,000.
            const Bytes second =
                StringSectionWriter::blockSet(BlockSetTexts{{TextGroup{{u"Second", u"Last"}, 0}}},
                                              file.second);
            // Lays out the pair as the two-code format has it: the first set's length, the first
            // set, the second set. blockSet returns the bare set without that length word.
            Bytes both;
            put32(both, static_cast<std::uint32_t>(set.size()));
            both.insert(both.end(), set.begin(), set.end());
            both.insert(both.end(), second.begin(), second.end());
            set = std::move(both);
            expected.push_back(u"Second");
            expected.push_back(u"Last");
        }
        const Bytes bytes = languagesSharingOneSet(set, 200);
        MemorySource source(std::make_shared<Bytes>(bytes));
        MapStrings strings;
        strings.open(source, kSection, 4, 1033, file.firstTable.get(), file.secondTable.get());
        const std::uint32_t count = static_cast<std::uint32_t>(expected.size());
        // Every record is read before the reference count is checked below, as each one adds a
        // reference.
        for (std::uint16_t id = 1; id <= 200; ++id) {
            const MapStringsLanguage* record = strings.languageRecord(id);
            ASSERT_NE(record, nullptr) << id;
            ASSERT_EQ(record->textCount, count) << id;
        }
        const MapStringBlockSet* shared = strings.languageRecord(1)->texts.get();
        for (std::uint16_t id : {2, 77, 200})
            EXPECT_EQ(strings.languageRecord(id)->texts.get(), shared) << id;
        // Held by the 200 records and by the section's list of sets.
        EXPECT_EQ(shared->refCount(), 201);
        ASSERT_TRUE(strings.selectLanguage(1));
        for (std::uint16_t id : {1, 100, 200}) {
            // With one code the last two indices are the same text. With two codes count - 1 is
            // 2001, the last text of the second set, which goes through the second table.
            for (std::uint32_t i : {0u, 999u, 1999u, count - 1}) {
                os::String out;
                ASSERT_TRUE(strings.readText(static_cast<std::int32_t>(i), id, out)) << id << " " << i;
                EXPECT_EQ(str(out), expected[i]) << id << " " << i;
            }
        }
    }
}

// Sets at distinct positions 8 bytes apart over one run of words that all
// read 8: each is 8 groups of 8 texts of 8 bits, so each overlapping set
// makes 8 ranges of nearly the same data.  Together they would need far more
// ranges than the file can hold; the budget refuses them once it runs out,
// and a refused language is refused again, not found half-filled.
TEST(MapStrings, OverlappingBlockSetsAtDistinctPositionsStayWithinTheBudget) {
    MapFile file(kAlphabet, false);
    constexpr std::uint32_t kLanguages = 2000;
    // The group count, eight headers of two words, and eight groups of eight one-byte texts: 4 +
    // 64 + 64 = 132 bytes.
    constexpr std::uint32_t kSetBytes = 4 + 8 * 8 + 8 * 8;
    Bytes b(kSection, 0xAA);
    put32(b, 0);
    put32(b, 0);
    put16(b, kLanguages);
    for (std::uint32_t id = 1; id <= kLanguages; ++id) {
        put16(b, id);
        put32(b, 6 + 10 * kLanguages + 8 * (id - 1));
        put32(b, 0);
    }
    // Enough words for the last set too: it starts 8 * 1,999 bytes into the run and needs 132
    // bytes, and the run is 8 * 2,000 + 132 bytes long.
    for (std::uint32_t w = 0; w < (8 * kLanguages + kSetBytes) / 4; ++w) put32(b, 8);
    // One range for every 64 bits of the file, the size of a group header, plus 1,024. The file
    // has 36,162 bytes, so that is 4,520 + 1,024 = 5,544 ranges against the 16,000 asked for.
    const std::uint64_t budget = b.size() * 8 / 64 + 1024;
    ASSERT_GT(8u * kLanguages, budget) << "the fixture must ask for more than the budget";

    MemorySource source(std::make_shared<Bytes>(b));
    MapStrings strings;
    // The main language's id must lie outside the table's 1 to 2,000. With 1033 that lookup would
    // find the main language instead of the entry.
    strings.open(source, kSection, 4, 60000, file.firstTable.get(), nullptr);
    std::uint32_t filled = 0;
    std::uint32_t refused = 0;
    std::uint16_t firstRefused = 0;
    for (std::uint16_t id = 1; id <= kLanguages; ++id) {
        try {
            const MapStringsLanguage* record = strings.languageRecord(id);
            ASSERT_NE(record, nullptr) << id;
            // A set is accepted whole or refused; a record with fewer than its 64 texts would be a
            // half-read one.
            EXPECT_EQ(record->textCount, 64u) << id;
            ++filled;
        } catch (const MapFormatException&) {
            // 0 can mean none so far, because the ids start at 1.
            if (!firstRefused) firstRefused = id;
            ++refused;
        }
    }
    EXPECT_GT(filled, 100u);
    // Each set that was read used eight ranges, so at most 693 of them fit into 5,544.
    EXPECT_LE(8u * filled, budget);
    EXPECT_GT(refused, 0u);
    ASSERT_NE(firstRefused, 0);
    EXPECT_THROW(strings.languageRecord(firstRefused), MapFormatException);
    // The sets read before stay distinct and usable.
    EXPECT_NE(strings.languageRecord(1)->texts.get(), strings.languageRecord(2)->texts.get());
}

// A stream over bytes in memory that counts the words read from it.
class CountingStream final : public os::CMemoryInputStream {
public:
    CountingStream(const std::uint8_t* data, std::uint32_t size, std::uint64_t* words)
        : os::CMemoryInputStream(data, size), words_(words) {}
    // Counts calls and not bytes. The counter belongs to the test and must outlive every stream
    // that points to it.
    std::uint32_t readUInt32() override {
        ++*words_;
        return os::CMemoryInputStream::readUInt32();
    }

private:
    std::uint64_t* words_;
};

class CountingSource final : public os::StreamSource {
public:
    CountingSource(std::shared_ptr<const Bytes> bytes, std::uint64_t* words)
        : bytes_(std::move(bytes)), words_(words) {}
    // Ignores the offset and the length and serves the whole file from its first byte, so it suits
    // a reader that opens the source as a whole.
    os::InputStream* openStream(std::uint64_t, std::uint32_t) override {
        return new CountingStream(bytes_->data(), static_cast<std::uint32_t>(bytes_->size()), words_);
    }
    // Passes the same counter on, since MapStrings reads through its clone and those words have to
    // be counted too.
    os::StreamSource* clone() override { return new CountingSource(bytes_, words_); }
    std::uint64_t size() override { return bytes_->size(); }
    const os::String& name() const override { return os::String::emptyString(); }

private:
    std::shared_ptr<const Bytes> bytes_;
    std::uint64_t* words_;
};

// Many languages may name one damaged set: it is read once and refused for
// all of them, not read again for each (a long set of empty groups that
// ends in damage would otherwise cost its length once per language).
TEST(MapStrings, ADamagedSetSharedByManyLanguagesIsReadOnce) {
    MapFile file(kAlphabet, false);
    constexpr std::uint32_t kLanguages = 1000;
    constexpr std::uint32_t kGroups = 2000;
    Bytes b(kSection, 0xAA);
    put32(b, 0);
    put32(b, 0);
    put16(b, kLanguages);
    const std::uint32_t setAt = 6 + 10 * kLanguages;
    for (std::uint32_t id = 1; id <= kLanguages; ++id) {
        put16(b, id);
        put32(b, setAt);
        put32(b, 0);
    }
    put32(b, kGroups);
    // 1,999 groups without texts are valid and make no ranges, so the range budget does not stop
    // the reader before it reaches the damage at the end.
    for (std::uint32_t g = 0; g + 1 < kGroups; ++g) {
        put32(b, 8);
        put32(b, 0);
    }
    put32(b, 0);  // the last group: texts in slots of no bits
    put32(b, 1);
    // Data after the bad group, so the refusal is due to the group itself and not to the end of
    // the file.
    for (int w = 0; w < 16; ++w) put32(b, 0);

    std::uint64_t words = 0;
    CountingSource source(std::make_shared<Bytes>(b), &words);
    MapStrings strings;
    strings.open(source, kSection, 4, 60000, file.firstTable.get(), nullptr);
    for (std::uint16_t id = 1; id <= kLanguages; ++id)
        EXPECT_THROW(strings.languageRecord(id), MapFormatException) << id;
    // The language table is walked from its start for each language (about
    // 625,000 words here); reading the set's 4,000 header words again for
    // each language would add 4,000,000.
    EXPECT_LT(words, std::uint64_t{kLanguages} * kGroups);
}

// Zeros past the end of the data decode to a letter with this code, so a
// text that the file cuts off must not run on to the length limit.
TEST(MapStrings, ATextCutOffByTheEndOfTheDataIsAnError) {
    const PrefixCode code = PrefixCode::fromLengths({{0, 2}, {1, 2}, {65, 1}});
    BitSink tableBits;
    code.writeCanonical(tableBits);
    os::CMemoryInputStream tableStream(tableBits.bytes().data(),
                                       static_cast<std::uint32_t>(tableBits.bytes().size()));
    os::BitReader tableReader(tableStream, 0);
    PrefixCodeTable table;
    ASSERT_TRUE(table.read(tableReader, 2));

    for (const bool ended : {true, false}) {
        SCOPED_TRACE(ended ? "with its end value" : "cut off");
        BitSink textBits;
        code.encode(textBits, 65);
        code.encode(textBits, 65);
        // Without this end value the two letters are followed by nothing but padding, which
        // decodes to further letters.
        if (ended) code.encode(textBits, 0);
        os::CMemoryInputStream textStream(textBits.bytes().data(),
                                          static_cast<std::uint32_t>(textBits.bytes().size()));
        os::BitReader reader(textStream, 0);
        os::String out;
        if (ended) {
            ASSERT_TRUE(decodeString(table, reader, out));
            EXPECT_EQ(out, os::String(u"AA"));
        } else {
            // The end of the data must raise an exception here; a text filled up with letters from
            // the padding would look valid.
            EXPECT_THROW(decodeString(table, reader, out), os::IOException);
        }
    }
}

// A code read as the map reads its tables.
std::unique_ptr<PrefixCodeTable> tableOfLengths(const PrefixCode& code) {
    BitSink bits;
    code.writeCanonical(bits);
    os::CMemoryInputStream stream(bits.bytes().data(), static_cast<std::uint32_t>(bits.bytes().size()));
    os::BitReader reader(stream, 0);
    auto table = std::make_unique<PrefixCodeTable>();
    EXPECT_TRUE(table->read(reader, 2));
    return table;
}

// skipString stands in for decodeString where the text is not wanted: the
// same answer, the same exceptions, and the reader left at the same bit,
// where the value after the text must read the same.
TEST(MapStrings, SkippingATextReadsAsFarAsDecodingIt) {
    constexpr char16_t kA = u'A', kB = u'B', kTrailer = u'Z';
    // Every value has a code; Z closes each case's bits.
    const PrefixCode complete = PrefixCode::fromLengths({{0, 2}, {kA, 1}, {kB, 3}, {kTrailer, 3}});
    // Three codes of four: the bits 11 are no value's.
    const PrefixCode partial = PrefixCode::fromLengths({{0, 2}, {kA, 2}, {kB, 2}});
    // The complete code fills the code space: 1/4 + 1/2 + 1/8 + 1/8 = 1. The partial one fills
    // 3/4, which leaves bit patterns that decoding must refuse.
    const std::unique_ptr<PrefixCodeTable> completeTable = tableOfLengths(complete);
    const std::unique_ptr<PrefixCodeTable> partialTable = tableOfLengths(partial);
    // The number of values after which both functions give up on a text. 999,999 letters and an
    // end value still pass; 1,000,000 letters do not, even if the end value comes next.
    constexpr std::uint32_t kLimit = 1000000;
    // The first three are the values skipString returns. kThrows belongs to this test alone and
    // stands for an IOException.
    enum Outcome { kEnds = 1, kEmpty = 0, kNoEnd = -1, kThrows = 2 };
    struct Case {
        const char* name;
        bool partialCode;
        std::u16string text;   // values before the end, 0 or the trailer
        std::uint32_t repeat;  // the text's first value is repeated so often first
        bool withEnd;
        bool uncoveredBits;  // bits of no value follow, instead of the trailer
        Outcome outcome;
    } cases[] = {
        {"a text", false, u"AB", 0, true, false, kEnds},
        {"one value", false, u"B", 0, true, false, kEnds},
        {"an empty text", false, u"", 0, true, false, kEmpty},
        {"an empty text before values", false, {0, kA, kB}, 0, true, false, kEmpty},
        {"cut off by the end of the data", false, u"AA", 0, false, false, kThrows},
        {"bits of no value inside", true, u"A", 0, false, true, kThrows},
        {"bits of no value at the start", true, u"", 0, false, true, kThrows},
        {"one below the limit", false, u"", kLimit - 1, true, false, kEnds},
        {"the limit, then the end", false, u"", kLimit, true, false, kNoEnd},
        {"past the limit", false, u"B", kLimit, true, false, kNoEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PrefixCode& code = c.partialCode ? partial : complete;
        const PrefixCodeTable& table = c.partialCode ? *partialTable : *completeTable;
        BitSink bits;
        // kA has a one-bit code, so even a million of them take only about 125,000 bytes.
        for (std::uint32_t i = 0; i < c.repeat; ++i) code.encode(bits, kA);
        for (char16_t ch : c.text) code.encode(bits, ch);
        if (c.withEnd) code.encode(bits, 0);
        if (c.uncoveredBits)
            bits.put(0xFF, 8);
        else if (c.withEnd)
            code.encode(bits, c.partialCode ? kB : kTrailer);
        // Fills up the last byte, so that the stream holds whole bytes.
        bits.alignToByte();

        struct Read {
            int outcome;
            std::uint64_t bit;
            std::int64_t following;  // -1: none read
        };
        // Runs one of the two functions on a fresh reader and notes its outcome, the bit where it
        // stopped and the value after that. When it throws, the position is still noted, so the
        // two must also fail at the same bit; the next value is then not read.
        const auto readWith = [&](const std::function<int(os::BitReader&)>& read) {
            // A stream of its own: a reader starts where its stream stands.
            os::CMemoryInputStream stream(bits.bytes().data(),
                                          static_cast<std::uint32_t>(bits.bytes().size()));
            os::BitReader reader(stream, 0);
            Read r{kThrows, 0, -1};
            try {
                r.outcome = read(reader);
            } catch (const os::IOException&) {
                r.bit = bitAt(reader);
                return r;
            }
            r.bit = bitAt(reader);
            r.following = table.decode(reader);
            return r;
        };
        const Read decoded = readWith([&](os::BitReader& reader) {
            os::String out;
            const bool ended = decodeString(table, reader, out);
            if (ended) return int{kEnds};
            // decodeString returns false both for an empty text and for one that reached the
            // limit, so the text itself has to tell them apart.
            return out.isEmpty() ? int{kEmpty} : int{kNoEnd};
        });
        const Read skipped = readWith([&](os::BitReader& reader) { return skipString(table, reader); });
        EXPECT_EQ(decoded.outcome, c.outcome);
        EXPECT_EQ(skipped.outcome, decoded.outcome);
        EXPECT_EQ(skipped.bit, decoded.bit);
        EXPECT_EQ(skipped.following, decoded.following);
        if (c.outcome != kThrows && c.withEnd) {
            // The value that must come next. After an empty text it is the trailer, or A where the
            // values 0, A, B were written. At the limit exactly 1,000,000 letters are consumed, so
            // the next is the unread end value 0 or, in the last case, B. After a normal end it is
            // the trailer.
            const std::uint32_t expected = c.outcome == kEmpty   ? (c.text.empty() ? kTrailer : kA)
                                           : c.outcome == kNoEnd ? (c.text.empty() ? 0u : kB)
                                                                 : kTrailer;
            EXPECT_EQ(decoded.following, static_cast<std::int64_t>(expected));
        }
    }
}

// A stream that claims more than 4 GiB, of which the first bytes are real.
class HugeStream final : public os::CMemoryInputStream {
public:
    using os::CMemoryInputStream::CMemoryInputStream;
    // 5 GiB is more than 2^32, so every 32-bit position lies inside the claimed size and a
    // comparison with the size alone refuses none of them.
    std::uint64_t size() override { return std::uint64_t{5} << 30; }
};

class HugeSource final : public os::StreamSource {
public:
    explicit HugeSource(Bytes bytes) : bytes_(std::make_shared<const Bytes>(std::move(bytes))) {}
    os::InputStream* openStream(std::uint64_t, std::uint32_t) override {
        return new HugeStream(bytes_->data(), static_cast<std::uint32_t>(bytes_->size()));
    }
    // Copies the bytes, since the constructor takes them by value.
    os::StreamSource* clone() override { return new HugeSource(*bytes_); }
    std::uint64_t size() override { return std::uint64_t{5} << 30; }
    const os::String& name() const override { return os::String::emptyString(); }

private:
    std::shared_ptr<const Bytes> bytes_;
};

// Positions are 32-bit: on a file over 4 GiB a sum past 2^32 must not be cut
// down to some other place in the file.
TEST(MapStrings, PositionsPastFourGibibytesAreAFormatError) {
    MapFile file(kAlphabet, true);
    // Puts a language table with one entry, 1031, at 0x100 between zeros. The zeros are readable
    // as empty sets, so a position cut to 32 bits would land on data that raises no error of its
    // own.
    auto tableAt = [](std::uint32_t textsOffset, std::uint32_t translationOffset) {
        Bytes b(0x100, 0);
        put32(b, 4);
        put16(b, 1);
        put16(b, 1031);
        put32(b, textsOffset);
        put32(b, translationOffset);
        b.resize(0x200, 0);
        return b;
    };
    struct Case {
        const char* name;
        Bytes bytes;
        std::uint32_t section;
        std::uint32_t table;
        std::uint16_t language;
        bool failsOnOpen;
    };
    // Each sum passes 2^32 and would land near the file's start if cut to 32 bits. 0xFFFFFF00 +
    // 0x200 would become 0x100, 0x100 + 0xFFFFFFF0 would become 0xF0, and in the last case the set
    // after the length word, at 0xFFFFFFFE + 4, would become 2. That case has no language table,
    // so its open succeeds and reading the main language fails.
    const std::vector<Case> cases{
        {"language table", Bytes(0x100, 0), 0xFFFFFF00u, 0x200, 1031, true},
        {"texts of a further language", tableAt(0xFFFFFFF0u, 0), 0, 0x100, 1031, false},
        {"translation table", tableAt(0x20, 0xFFFFFFF0u), 0, 0x100, 1031, false},
        {"first block set of the main language", Bytes(0x100, 0), 0xFFFFFFFEu, 0, 1033, false},
    };
    for (const Case& c : cases) {
        HugeSource source(c.bytes);
        MapStrings strings;
        if (c.failsOnOpen) {
            EXPECT_THROW(strings.open(source, c.section, c.table, 1033, file.firstTable.get(),
                                      file.secondTable.get()),
                         MapFormatException)
                << c.name;
            continue;
        }
        strings.open(source, c.section, c.table, 1033, file.firstTable.get(), file.secondTable.get());
        EXPECT_THROW(strings.languageRecord(c.language), MapFormatException) << c.name;
    }
}

}  // namespace
}  // namespace map
