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
#include "map/formats/decoding/PrefixCodeTable.h"
#include "tools/mapwriter/BitSink.h"
#include "tools/mapwriter/PrefixCodeWriter.h"
#include "tools/mapwriter/StringSectionWriter.h"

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
    os::InputStream* openStream(std::uint64_t offset, std::uint32_t length) override {
        if (offset > bytes_->size()) return nullptr;
        std::uint64_t n = bytes_->size() - offset;
        if (length != 0 && length < n) n = length;
        return new os::CMemoryInputStream(bytes_->data() + offset, static_cast<std::uint32_t>(n));
    }
    os::StreamSource* clone() override { return new MemorySource(bytes_); }
    std::uint64_t size() override { return bytes_->size(); }
    const os::String& name() const override { return os::String::emptyString(); }

private:
    std::shared_ptr<const Bytes> bytes_;
};

PrefixCode codeFor(const std::vector<std::u16string>& texts) {
    std::map<std::uint32_t, std::uint64_t> frequencies{{0, 1}};
    for (const std::u16string& text : texts)
        for (char16_t c : text) ++frequencies[c];
    return PrefixCode::fromFrequencies(frequencies, 32, true);
}

std::unique_ptr<PrefixCodeTable> tableFor(const PrefixCode& code) {
    BitSink sink;
    code.writeCanonical(sink);
    Bytes bytes = sink.bytes();
    bytes.resize(bytes.size() + 8);
    os::CMemoryInputStream in(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    os::BitReader bits(in, 0);
    auto table = std::make_unique<PrefixCodeTable>();
    EXPECT_TRUE(table->read(bits, 2));
    return table;
}

std::u16string str(const os::String& s) { return s.length() ? std::u16string(s.c_str(), s.length()) : u""; }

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
    MapFile(const std::vector<std::u16string>& alphabet, bool twoCodes) : first(codeFor(alphabet)),
          second(codeFor(alphabet)) {
        firstTable = tableFor(first);
        if (twoCodes) secondTable = tableFor(second);
    }

    void write(const StringLanguage& main, const std::vector<StringLanguage>& further, std::uint32_t bound) {
        StringSectionWriter w(first, secondTable ? &second : nullptr);
        const writer::StringSection section = w.write(main, further, bound);
        Bytes file(kSection, 0xAA);
        file.insert(file.end(), section.bytes.begin(), section.bytes.end());
        bytes = std::make_shared<Bytes>(std::move(file));
        tableOffset = section.languageTableOffset;
    }

    void open(MapStrings& strings, std::uint16_t mainLanguage = 1033) {
        MemorySource source(bytes);
        strings.open(source, kSection, tableOffset, mainLanguage, firstTable.get(), secondTable.get());
    }

    std::u16string text(MapStrings& strings, std::int32_t index, std::uint16_t languageId) {
        os::String out;
        EXPECT_TRUE(strings.readText(index, languageId, out)) << "index " << index << " language " << languageId;
        return str(out);
    }

    PrefixCode first;
    PrefixCode second;
    std::unique_ptr<PrefixCodeTable> firstTable;
    std::unique_ptr<PrefixCodeTable> secondTable;
    std::shared_ptr<Bytes> bytes;
    std::uint32_t tableOffset = 0;
};

const std::vector<std::u16string> kAlphabet{u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 \u00e9\u4e2d"};

// Main (1033): three texts.  German (1031) renumbers through a table with
// bound 4; French (1036) has no table; a second French entry must never be
// found.
struct TwoLanguages : ::testing::Test {
    void SetUp() override {
        file.write(language(0, {{u"Main", u"Street", u"Caf\u00e9"}}),
                   {language(1031, {{u"Haupt", u"Stra\u00dfe", u"Kaffee", u"Extra"}}, {2, 7, 4, 0, 3}),
                    language(1036, {{u"Principal", u"Rue"}}),
                    language(1036, {{u"Wrong", u"Wrong"}})},
                   4);
        file.open(strings);
    }
    MapFile file{{kAlphabet[0] + u"\u00df"}, false};
    MapStrings strings;
};

TEST_F(TwoLanguages, TextsComeFromTheLanguageAskedAndThroughItsTranslation) {
    ASSERT_TRUE(strings.selectLanguage(0xFFFF));
    EXPECT_EQ(strings.currentLanguage()->languageId, 1033);
    EXPECT_EQ(strings.recordCount(), 4u);
    EXPECT_EQ(file.text(strings, 0, 1033), u"Main");
    EXPECT_EQ(file.text(strings, 2, 0xFFFF), u"Caf\u00e9");
    // Entries below the bound replace the index; 7 and 4 (= the bound) do not.
    EXPECT_EQ(file.text(strings, 0, 1031), u"Kaffee");
    EXPECT_EQ(file.text(strings, 1, 1031), u"Stra\u00dfe");
    EXPECT_EQ(file.text(strings, 2, 1031), u"Kaffee");
    EXPECT_EQ(file.text(strings, 3, 1031), u"Haupt");
    EXPECT_EQ(file.text(strings, 4, 1031), u"Extra");
    EXPECT_EQ(file.text(strings, 1, 1036), u"Rue");
    EXPECT_EQ(strings.languageRecord(1031)->translationWidth, 3u);
    EXPECT_EQ(strings.languageRecord(1036)->translationBound, 0u);
    // Asking for other languages leaves the current one as it was.
    EXPECT_EQ(strings.currentLanguage()->languageId, 1033);
}

TEST_F(TwoLanguages, LocateGivesTheSlotOfTheText) {
    ASSERT_TRUE(strings.selectLanguage(1033));
    std::uint32_t position = 0, offset = 0;
    const PrefixCodeTable* table = nullptr;
    ASSERT_TRUE(strings.locate(1, 1033, position, offset, table));
    EXPECT_EQ(position, kSection);
    EXPECT_EQ(table, file.firstTable.get());
    const MapStringRange& range = strings.languageRecord(1033)->blocks[0]->ranges[0];
    EXPECT_EQ(range.bitOffset, 32u + 64u);
    EXPECT_EQ(offset, 32u + 64u + range.bitsPerText);
    EXPECT_FALSE(strings.locate(3, 1033, position, offset, table));
    EXPECT_FALSE(strings.locate(-1, 1033, position, offset, table));
}

TEST_F(TwoLanguages, UnknownLanguageGivesNothingAndClearsTheSelection) {
    ASSERT_TRUE(strings.selectLanguage(1036));
    std::uint32_t position = 0, offset = 0;
    const PrefixCodeTable* table = nullptr;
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
    EXPECT_EQ(file.text(strings, 0, 1036), u"Main");
}

TEST(MapStrings, MainLanguageOnlyWithoutLanguageTable) {
    MapFile file(kAlphabet, false);
    file.write(language(0, {{u"One", u"Two"}}), {}, 0);
    ASSERT_EQ(file.tableOffset, 0u);
    MapStrings strings;
    file.open(strings, 1031);
    EXPECT_EQ(strings.recordCount(), 1u);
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
    EXPECT_EQ(strings.referenceWidth(), 33);
}

TEST(MapStrings, TwoBlockSetsNumberOnAndUseTheirOwnTables) {
    MapFile file(kAlphabet, true);
    file.write(language(0, {{u"a", u"b"}, {u"ccc", u"ddd", u"eee"}}),
               {language(1031, {{u"x"}, {u"yy"}})}, 0);
    MapStrings strings;
    file.open(strings);
    ASSERT_TRUE(strings.selectLanguage(1033));
    const std::vector<std::u16string> expected{u"a", u"b", u"ccc", u"ddd", u"eee"};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(file.text(strings, static_cast<std::int32_t>(i), 1033), expected[i]);
    EXPECT_EQ(strings.languageRecord(1033)->textCount, 5u);
    EXPECT_EQ(strings.referenceWidth(), 4);

    std::uint32_t position = 0, offset = 0;
    const PrefixCodeTable* table = nullptr;
    ASSERT_TRUE(strings.locate(3, 1033, position, offset, table));
    EXPECT_EQ(table, file.secondTable.get());
    const std::uint32_t firstSetBytes = (*file.bytes)[kSection] | ((*file.bytes)[kSection + 1] << 8);
    EXPECT_EQ(position, kSection + 4 + firstSetBytes);
    EXPECT_EQ(strings.languageRecord(1033)->blocks[1]->first, 2u);
    EXPECT_FALSE(strings.locate(5, 1033, position, offset, table));

    EXPECT_EQ(file.text(strings, 0, 1031), u"x");
    EXPECT_EQ(file.text(strings, 1, 1031), u"yy");
}

TEST(MapStrings, BlockSetWithOnlyEmptyGroupsIsEmpty) {
    MapFile file(kAlphabet, true);
    StringLanguage main;
    main.sets.push_back(BlockSetTexts{{TextGroup{{}, 12}, TextGroup{{}, 0}}});
    main.sets.push_back(BlockSetTexts{{TextGroup{{u"only"}, 0}}});
    file.write(main, {language(1031, {{}, {}})}, 0);
    MapStrings strings;
    file.open(strings);
    ASSERT_TRUE(strings.selectLanguage(1033));
    const MapStringsLanguage* record = strings.languageRecord(1033);
    ASSERT_EQ(record->blocks.count(), 1u);
    EXPECT_EQ(record->textCount, 1u);
    EXPECT_EQ(file.text(strings, 0, 1033), u"only");
    std::uint32_t position = 0, offset = 0;
    const PrefixCodeTable* table = nullptr;
    EXPECT_FALSE(strings.locate(1, 1033, position, offset, table));

    // A language whose sets are both empty exists but holds nothing.
    ASSERT_NE(strings.languageRecord(1031), nullptr);
    EXPECT_EQ(strings.languageRecord(1031)->blocks.count(), 0u);
    EXPECT_FALSE(strings.locate(0, 1031, position, offset, table));
}

TEST(MapStrings, LargeGroupIsCutIntoRanges) {
    std::vector<std::u16string> texts;
    for (int i = 0; i < 70000; ++i) texts.push_back(u"n" + std::u16string(1, u"0123456789"[i % 10]) +
                                                    std::u16string(1, u"abcdefg"[i % 7]));
    MapFile file(kAlphabet, false);
    file.write(language(0, {texts}), {}, 0);
    MapStrings strings;
    file.open(strings);
    ASSERT_TRUE(strings.selectLanguage(0xFFFF));
    const MapStringBlock& block = *strings.languageRecord(0xFFFF)->blocks[0];
    ASSERT_EQ(block.ranges.size(), 2u);
    const MapStringRange& a = block.ranges[0];
    const MapStringRange& b = block.ranges[1];
    EXPECT_EQ(a.first, 0u);
    EXPECT_EQ(a.countMinusOne, 65534u);
    EXPECT_EQ(b.first, 65535u);
    EXPECT_EQ(b.countMinusOne, 4464u);
    EXPECT_EQ(b.bitsPerText, a.bitsPerText);
    EXPECT_EQ(b.bitOffset, a.bitOffset + 65535u * a.bitsPerText);
    EXPECT_EQ(block.last, 69999u);
    for (std::int32_t i : {0, 65534, 65535, 65536, 69999}) EXPECT_EQ(file.text(strings, i, 0xFFFF), texts[i]);
    os::String out;
    EXPECT_FALSE(strings.readText(70000, 0xFFFF, out));
    EXPECT_EQ(strings.referenceWidth(), 18);
}

TEST(MapStrings, ReferenceWidthFollowsTheMainTextCount) {
    struct Case {
        std::uint32_t texts;
        int width;
    };
    for (const Case c : {Case{0, 33}, Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{1000, 11}, Case{1024, 11},
                         Case{1025, 12}}) {
        MapFile file(kAlphabet, false);
        StringLanguage main;
        main.sets.push_back(BlockSetTexts{{TextGroup{std::vector<std::u16string>(c.texts, u"x"), 0}}});
        file.write(main, {}, 0);
        MapStrings strings;
        file.open(strings);
        EXPECT_EQ(strings.referenceWidth(), c.width) << c.texts << " texts";
    }
}

// The reader's absolute bit position.
std::uint64_t bitAt(const os::BitReader& r) {
    return static_cast<std::uint64_t>((r.basePosition + r.wordOffset) * 8) + r.bitPosition;
}

TEST(ReadStringReference, ConsumesPresentIndexAndAlternatives) {
    struct Field {
        std::uint64_t value;
        int bits;
    };
    struct Case {
        const char* name;
        std::uint32_t width;
        bool alternatives;
        std::vector<Field> fields;
        std::int32_t expected;
        std::uint64_t consumed;
        std::uint64_t listAt;  // 0: no list
    };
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
        sink.put(0xFFFFFFFF, 32);
        Bytes bytes = sink.bytes();
        bytes.resize((bytes.size() + 7) / 4 * 4);
        os::CMemoryInputStream in(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        os::BitReader r(in, 3);
        std::uint64_t listAt = 99;
        EXPECT_EQ(readStringReference(r, c.width, c.alternatives, &listAt), c.expected) << c.name;
        EXPECT_EQ(bitAt(r), 3 + c.consumed) << c.name;
        EXPECT_EQ(listAt, c.listAt ? 3 + c.listAt : 0) << c.name;
    }
}

TEST(ReadStringReference, TwoArgumentFormIgnoresAlternativesAndListAtTheEndFails) {
    BitSink sink;
    sink.put(1, 1);
    sink.put(9, 4);
    sink.put(1, 1);  // more: ignored by the short form
    Bytes bytes = sink.bytes();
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
    EXPECT_THROW(readStringReference(r, 5, true, nullptr), os::IOException);
}

// Damaged files: each case spoils one field of a valid two-language file.
TEST(MapStrings, DamagedSectionsGiveTheFormatError) {
    MapFile file(kAlphabet, true);
    file.write(language(0, {{u"Main", u"Two"}, {u"Three"}}), {language(1031, {{u"Eins"}, {u"Zwei"}}, {1, 0})}, 2);
    const Bytes good = *file.bytes;
    const std::uint32_t table = kSection + file.tableOffset;
    auto u32 = [](Bytes& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    const std::uint32_t firstSet = kSection + 4;
    struct Case {
        const char* name;
        std::function<void(Bytes&, std::uint32_t&)> spoil;
        std::uint16_t language;
        bool failsOnOpen;
    };
    const std::vector<Case> cases{
        {"language table past the end", [&](Bytes& b, std::uint32_t& d) { d = static_cast<std::uint32_t>(b.size()); }, 1031, true},
        {"more languages than data", [&](Bytes& b, std::uint32_t&) { b[table + 4] = 0xFF; }, 1031, true},
        {"truncated in the language table", [&](Bytes& b, std::uint32_t&) { b.resize(table + 10); }, 1031, true},
        {"group count larger than data", [&](Bytes& b, std::uint32_t&) { u32(b, firstSet, 0x10000000); }, 1033, false},
        {"text count larger than data", [&](Bytes& b, std::uint32_t&) { u32(b, firstSet + 8, 0x00FFFFFF); }, 1033, false},
        {"slots too wide", [&](Bytes& b, std::uint32_t&) { u32(b, firstSet + 4, 0x10000); }, 1033, false},
        {"zero-width slots overflow the index", [&](Bytes& b, std::uint32_t&) { u32(b, firstSet + 4, 0); u32(b, firstSet + 8, 0xFFFFFFFF); }, 1033, false},
        {"a text in zero-width slots", [&](Bytes& b, std::uint32_t&) { u32(b, firstSet + 4, 0); }, 1033, false},
        {"second set past the end", [&](Bytes& b, std::uint32_t&) { u32(b, kSection, 0x7FFFFFF0); }, 1033, false},
        {"texts position past the end", [&](Bytes& b, std::uint32_t&) { u32(b, table + 8, 0x01000000); }, 1031, false},
        {"translation position past the end", [&](Bytes& b, std::uint32_t&) { u32(b, table + 12, 0x01000000); }, 1031, false},
        {"truncated texts", [&](Bytes& b, std::uint32_t& d) { b.resize(kSection + 12); d = 0; }, 1033, false},
    };
    for (const Case& c : cases) {
        Bytes bytes = good;
        std::uint32_t d = file.tableOffset;
        c.spoil(bytes, d);
        MemorySource source(std::make_shared<Bytes>(bytes));
        MapStrings strings;
        if (c.failsOnOpen) {
            EXPECT_THROW(strings.open(source, kSection, d, 1033, file.firstTable.get(), file.secondTable.get()),
                         MapFormatException)
                << c.name;
            continue;
        }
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
    EXPECT_EQ(file.text(strings, 0, 1031), u"D");
    std::uint32_t position = 0, offset = 0;
    const PrefixCodeTable* table = nullptr;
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
void put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A section without main texts whose language table, at offset 4, lists
// count languages (ids 1..count) that all point at the one block set given,
// which follows the table.
Bytes languagesSharingOneSet(const Bytes& set, std::uint32_t count) {
    Bytes b(kSection, 0xAA);
    put32(b, 0);
    put32(b, 0);
    put16(b, count);
    for (std::uint32_t id = 1; id <= count; ++id) {
        put16(b, id);
        put32(b, 6 + 10 * count);
        put32(b, 0);
    }
    b.insert(b.end(), set.begin(), set.end());
    return b;
}

// Languages may point at one block set, but the ranges made for them all
// stay within what the file's size allows; a set that holds a count of texts
// in slots of no bits holds nothing and is refused outright.
TEST(MapStrings, BlockSetsSharedByManyLanguagesCannotMultiplyTheirRanges) {
    MapFile file(kAlphabet, false);
    {
        Bytes set;
        put32(set, 1);
        put32(set, 0);
        put32(set, 0xFFFFFFFF);
        const Bytes bytes = languagesSharingOneSet(set, 300);
        MemorySource source(std::make_shared<Bytes>(bytes));
        MapStrings strings;
        strings.open(source, kSection, 4, 1033, file.firstTable.get(), nullptr);
        for (std::uint16_t id : {1, 2, 150, 300}) EXPECT_THROW(strings.languageRecord(id), MapFormatException) << id;
    }

    // 2,000 one-text groups: one language's worth of ranges fits the file,
    // a second copy of them does not.
    BlockSetTexts texts;
    std::vector<std::u16string> expected;
    for (int g = 0; g < 2000; ++g) {
        expected.push_back(u"g" + std::u16string(1, u"0123456789"[g % 10]));
        texts.groups.push_back(TextGroup{{expected.back()}, 0});
    }
    const Bytes set = StringSectionWriter::blockSet(texts, file.first);
    const Bytes bytes = languagesSharingOneSet(set, 200);
    MemorySource source(std::make_shared<Bytes>(bytes));
    MapStrings strings;
    strings.open(source, kSection, 4, 1033, file.firstTable.get(), nullptr);
    ASSERT_TRUE(strings.selectLanguage(1));
    EXPECT_EQ(strings.currentLanguage()->textCount, 2000u);
    EXPECT_THROW(strings.languageRecord(2), MapFormatException);
    // What was read stays usable, and a refused language leaves the budget
    // as it was: it is refused again, not found half-filled.
    os::String out;
    ASSERT_TRUE(strings.readText(1999, 1, out));
    EXPECT_EQ(str(out), expected[1999]);
    EXPECT_THROW(strings.languageRecord(200), MapFormatException);
}

// A stream that claims more than 4 GiB, of which the first bytes are real.
class HugeStream final : public os::CMemoryInputStream {
public:
    using os::CMemoryInputStream::CMemoryInputStream;
    std::uint64_t size() override { return std::uint64_t{5} << 30; }
};

class HugeSource final : public os::StreamSource {
public:
    explicit HugeSource(Bytes bytes) : bytes_(std::make_shared<const Bytes>(std::move(bytes))) {}
    os::InputStream* openStream(std::uint64_t, std::uint32_t) override {
        return new HugeStream(bytes_->data(), static_cast<std::uint32_t>(bytes_->size()));
    }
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
            EXPECT_THROW(strings.open(source, c.section, c.table, 1033, file.firstTable.get(), file.secondTable.get()),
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
