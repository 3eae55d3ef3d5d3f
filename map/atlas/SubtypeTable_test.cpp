#include "map/atlas/SubtypeTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "map/MapExceptions.h"
#include "map/testing/BorrowedSource.h"
#include "mapwriter/TypeIndexWriter.h"

namespace map {
namespace {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;

std::u16string text(const os::String& s) {
    return s.isEmpty() ? std::u16string() : std::u16string(s.c_str(), s.length());
}

std::uint32_t u32At(const Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

Bytes bytesOf(const os::CBufferOutputStream& out) { return Bytes(out.bytes().begin(), out.bytes().end()); }

// Bank, Bar and Cafe; map 0 has Bank and Cafe, map 1 Bar and Cafe, map 2
// no subtypes at all.
w::TypeIndexDescription threeEntries() {
    w::TypeIndexDescription d;
    d.mapCount = 3;
    d.tableA = {{1033, 1031}, {{{1033, u"Bank"}, {1031, u"Bank"}}, {{1033, u"Bar"}}, {{1033, u"Cafe"}}}};
    d.subtypes =
        w::SubtypeSectionDescription{{u"Bank", u"Bar", u"Cafe"}, {0, 1, 2}, {{1, 3}, {2, 3}, {}}, {}};
    return d;
}

struct ReadTable {
    Bytes bytes;
    std::unique_ptr<testing::BorrowedSource> source;
    std::unique_ptr<os::CMemoryInputStream> stream;
    LocalizedNameTableReader names;
    SubtypeTable table;
};

void readIndex(ReadTable& t, const w::TypeIndexDescription& d, bool withNames) {
    const w::WrittenTypeIndex written = w::writeTypeIndex(d);
    t.bytes = written.bytes;
    t.source = std::make_unique<testing::BorrowedSource>(t.bytes.data(), t.bytes.size());
    t.stream =
        std::make_unique<os::CMemoryInputStream>(t.bytes.data(), static_cast<std::uint32_t>(t.bytes.size()));
    t.stream->seek(written.tableA, os::kSeekBegin);
    t.names.load(*t.stream);
    t.table.read(d.mapCount, *t.source, written.subtypes, withNames ? &t.names : nullptr);
}

TEST(SubtypeTable, ReadsTheWritersSectionWithNamesAndPerMapLists) {
    ReadTable t;
    readIndex(t, threeEntries(), true);
    ASSERT_EQ(t.table.count(), 3u);
    const std::u16string keys[] = {u"Bank", u"Bar", u"Cafe"};
    for (std::uint16_t ordinal = 1; ordinal <= 3; ++ordinal) {
        const TypeTableEntry* e = t.table.entry(ordinal);
        ASSERT_TRUE(e);
        EXPECT_EQ(text(e->name), keys[ordinal - 1]);
        EXPECT_EQ(text(e->names.get(1033)), keys[ordinal - 1]);
        EXPECT_EQ(e->number, ordinal);
        EXPECT_EQ(t.table.find(e->name), ordinal);
    }
    EXPECT_EQ(t.table.entry(1)->names.size(), 2u);
    EXPECT_EQ(t.table.entry(0), nullptr);
    EXPECT_EQ(t.table.entry(4), nullptr);
    EXPECT_EQ(t.table.find(os::String(u"Zoo")), 0);
    EXPECT_EQ(t.table.find(os::String(u"bank")), 0);

    std::unique_ptr<SubtypeTranslator> first = t.table.translatorFor(0);
    std::unique_ptr<SubtypeTranslator> second = t.table.translatorFor(1);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    // Local 0 of any map is no subtype.
    EXPECT_EQ(first->translate(0), 0xFFFF);
    EXPECT_EQ(second->translate(0), 0xFFFF);
    EXPECT_EQ(first->translate(1), 1);
    EXPECT_EQ(first->translate(2), 3);
    EXPECT_EQ(first->translate(3), 0xFFFF);
    EXPECT_EQ(second->translate(1), 2);
    EXPECT_EQ(first->maxNumber(), 2);
    // Both maps' Cafe is the one entry.
    EXPECT_EQ(first->entryOf(first->translate(2)), second->entryOf(second->translate(2)));
    EXPECT_EQ(first->entryOf(0xFFFF), nullptr);
    EXPECT_EQ(second->find(os::String(u"Bank")), 1);
    // No list, and a map past the count: no translator.
    EXPECT_EQ(t.table.translatorFor(2), nullptr);
    EXPECT_EQ(t.table.translatorFor(3), nullptr);

    std::unique_ptr<TypeTableReader> cursor = t.table.entries();
    ASSERT_TRUE(cursor);
    std::vector<std::u16string> walked;
    for (const TypeTableEntry* e = cursor->current(); e; e = cursor->advance())
        walked.push_back(text(e->name));
    EXPECT_EQ(walked, (std::vector<std::u16string>{u"Bank", u"Bar", u"Cafe"}));

    // Without a names table the entries come without names.
    ReadTable bare;
    readIndex(bare, threeEntries(), false);
    ASSERT_EQ(bare.table.count(), 3u);
    EXPECT_TRUE(bare.table.entry(1)->names.isEmpty());
}

TEST(SubtypeTable, ASectionWithoutEntriesHasNoListsAndNoTranslators) {
    w::TypeIndexDescription d = threeEntries();
    d.subtypes = w::SubtypeSectionDescription{};
    ReadTable t;
    readIndex(t, d, true);
    EXPECT_EQ(t.table.count(), 0u);
    EXPECT_EQ(t.table.entries(), nullptr);
    EXPECT_EQ(t.table.storedNumbers(), nullptr);
    for (std::uint32_t m = 0; m < 3; ++m) EXPECT_EQ(t.table.translatorFor(m), nullptr);
}

TEST(SubtypeTable, DamagedSectionsAreRefusedAndLeaveTheTableEmpty) {
    struct Case {
        const char* what;
        void (*damage)(w::TypeIndexDescription&);
        std::uint32_t mapCount;
    };
    const Case cases[] = {
        {"ordinal past the entries",
         [](w::TypeIndexDescription& d) {
             d.subtypes->maps[1] = {2, 4};
         },
         3},
        {"entry count past the end", [](w::TypeIndexDescription& d) { d.subtypes->storedCount = 100000; }, 3},
        {"more maps than lists", [](w::TypeIndexDescription&) {}, 40},
        {"count beyond 16-bit ordinals",
         [](w::TypeIndexDescription& d) { d.subtypes->storedCount = 0x10000; }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w::TypeIndexDescription d = threeEntries();
        c.damage(d);
        const w::WrittenTypeIndex written = w::writeTypeIndex(d);
        testing::BorrowedSource source(written.bytes.data(), written.bytes.size());
        ReadTable good;
        readIndex(good, threeEntries(), false);
        EXPECT_THROW(good.table.read(c.mapCount, source, written.subtypes, nullptr), MapFormatException);
        EXPECT_EQ(good.table.count(), 0u);
        EXPECT_EQ(good.table.translatorFor(0), nullptr);
    }
    // A key whose text never ends: the texts block moved onto zero bytes,
    // where every index decodes to the first code unit, for longer than a
    // million code units.
    const w::WrittenTypeIndex written = w::writeTypeIndex(threeEntries());
    Bytes endless = written.bytes;
    const std::uint32_t zeros = static_cast<std::uint32_t>(endless.size()) - written.subtypes;
    endless.resize(endless.size() + 600000, 0);
    for (int i = 0; i < 4; ++i)
        endless[written.subtypes + 4 + i] = static_cast<std::uint8_t>(zeros >> (8 * i));
    testing::BorrowedSource source(endless.data(), endless.size());
    SubtypeTable table;
    EXPECT_THROW(table.read(3, source, written.subtypes, nullptr), MapFormatException);
}

// The registry numbers by the same merge as the atlas type table, writes
// what the section reader reads back, and byte for byte what the map file
// writer makes of the same entries.
TEST(SubtypeTable, TheRegistryWritesWhatTheReaderNumbersAlike) {
    const auto entry = [](const char16_t* name, std::uint16_t number) {
        TypeTableEntry e;
        e.name = os::String(name);
        e.names.add(1033, os::String(name));
        e.number = number;
        return e;
    };
    const std::vector<TypeTableEntry> first = {entry(u"Bank", 1), entry(u"Cafe", 2)};
    const std::vector<TypeTableEntry> second = {entry(u"Bar", 1), entry(u"Cafe", 2)};

    SubtypeRegistry registry(3);
    TypeEntryCursor a(first);
    registry.registerMap(0, a);
    EXPECT_EQ(registry.remap(), nullptr);
    TypeEntryCursor b(second);
    registry.registerMap(1, b);
    // Bar goes between Bank and Cafe: Cafe's ordinal moves from 2 to 3.
    ASSERT_TRUE(registry.remap());
    EXPECT_EQ((*registry.remap())[2], 3);
    EXPECT_EQ((*registry.remap())[3], 2);
    EXPECT_EQ(registry.count(), 3u);
    EXPECT_EQ(registry.translatorFor(2), nullptr);

    LocalizedNameTableBuilder tableA({1033}, 1033);
    SubtypeTableWriter writer(registry);
    writer.registerTexts(tableA);
    os::CBufferOutputStream out(256);
    EXPECT_EQ(writer.write(out), 0u);
    const Bytes section = bytesOf(out);
    EXPECT_EQ(section,
              w::writeSubtypeSection({{u"Bank", u"Bar", u"Cafe"}, {0, 1, 2}, {{1, 3}, {2, 3}, {}}, {}}));

    testing::BorrowedSource source(section.data(), section.size());
    SubtypeTable read;
    read.read(3, source, 0, nullptr);
    ASSERT_EQ(read.count(), registry.count());
    for (std::uint32_t m = 0; m < 2; ++m) {
        std::unique_ptr<MapTypeNumbers> built = registry.translatorFor(m);
        std::unique_ptr<SubtypeTranslator> stored = read.translatorFor(m);
        ASSERT_TRUE(built);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->maxNumber(), built->maxNumber());
        for (std::uint16_t local = 0; local <= 2; ++local)
            EXPECT_EQ(stored->translate(local), built->translate(local));
    }

    // Behind other data the header's offsets still count from the section.
    os::CBufferOutputStream behind(256);
    const std::uint8_t pad[6] = {};
    behind.write(pad, sizeof pad);
    SubtypeTableWriter again(registry);
    again.registerTexts(tableA);
    EXPECT_EQ(again.write(behind), 6u);
    const Bytes behindBytes = bytesOf(behind);
    EXPECT_EQ(Bytes(behindBytes.begin() + 6, behindBytes.end()), section);

    // An empty registry writes nothing.
    SubtypeRegistry empty(2);
    SubtypeTableWriter none(empty);
    none.registerTexts(tableA);
    os::CBufferOutputStream nothing(16);
    EXPECT_EQ(none.write(nothing), 0u);
    EXPECT_TRUE(nothing.bytes().isEmpty());
}

// A sub-atlas group numbers its entries itself: its translator leads from
// the group's ordinals to the atlas entries of the same map and local number.
TEST(SubtypeTable, AGroupTranslatorGoesThroughTheGroupsOwnSection) {
    ReadTable atlas;
    readIndex(atlas, threeEntries(), false);
    w::TypeIndexDescription group;
    group.mapCount = 2;
    // Group map 0 is atlas map 1 (Bar, Cafe); group map 1 is atlas map 0,
    // whose local 1 (Bank) the group does not list.
    group.subtypes = w::SubtypeSectionDescription{{u"Bar", u"Cafe"}, {0, 0}, {{1, 2}, {0, 2}}, {}};
    const w::WrittenTypeIndex written = w::writeTypeIndex(group);
    testing::BorrowedSource groupSource(written.bytes.data(), written.bytes.size());
    const std::vector<std::uint16_t> maps = {1, 0};

    std::unique_ptr<SubtypeTranslator> t =
        atlas.table.translatorForGroup({7, &groupSource, written.subtypes, &maps});
    ASSERT_TRUE(t);
    EXPECT_EQ(t->translate(0), 0xFFFF);
    EXPECT_EQ(t->translate(1), 2);
    EXPECT_EQ(t->translate(2), 3);
    EXPECT_EQ(t->maxNumber(), 2);
    // The second request for the group reuses what the first one read.
    std::unique_ptr<SubtypeTranslator> again = atlas.table.translatorForGroup({7, nullptr, 0, &maps});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->translate(1), 2);
    EXPECT_EQ(again->translate(2), 3);
    // Without a map list of its own a group has no translator.
    EXPECT_EQ(atlas.table.translatorForGroup({8, &groupSource, written.subtypes, nullptr}), nullptr);
}

TEST(AttributeTableWriter, WritesRecordsInSignedKeyOrderBehindACountByte) {
    AttributeTableWriter writer;
    os::CBufferOutputStream empty(16);
    EXPECT_EQ(writer.write(empty), 0u);
    EXPECT_TRUE(empty.bytes().isEmpty());

    writer.add(0x00010002, 7, 3);
    writer.add(0x80000001, 8, 0);  // negative as a signed key: first
    writer.add(0x00000005, 9, 1);
    os::CBufferOutputStream out(64);
    const std::uint8_t pad[4] = {};
    out.write(pad, 4);
    EXPECT_EQ(writer.write(out), 4u);
    const Bytes b = bytesOf(out);
    ASSERT_EQ(b.size(), 4u + 13u + 36u);
    EXPECT_EQ(u32At(b, 4), 1u);
    EXPECT_EQ(u32At(b, 8), 0u);
    EXPECT_EQ(u32At(b, 12), 0u);
    EXPECT_EQ(b[16], 3);
    const std::uint32_t expected[3][3] = {{0x80000001, 8, 0}, {5, 9, 1}, {0x00010002, 7, 3}};
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) EXPECT_EQ(u32At(b, 17 + 12 * i + 4 * j), expected[i][j]);
}

// The count is one byte: 255 records fit, a 256th would make the atlas see
// none, so creation stops instead.
TEST(AttributeTableWriter, MoreThan255RecordsStopTheCreation) {
    for (std::uint32_t n : {255u, 256u}) {
        SCOPED_TRACE(n);
        AttributeTableWriter writer;
        for (std::uint32_t i = 0; i < n; ++i) writer.add(i, 0, 0);
        os::CBufferOutputStream out(4096);
        if (n == 255) {
            EXPECT_EQ(writer.write(out), 0u);
            EXPECT_EQ(out.bytes()[12], 255);
            EXPECT_EQ(out.bytes().size(), 13u + 255u * 12u);
        } else {
            try {
                writer.write(out);
                ADD_FAILURE() << "no exception";
            } catch (const CreateAtlasException& e) {
                EXPECT_NE(std::u16string(e.message()).find(u"attribute table"), std::u16string::npos);
            }
            EXPECT_TRUE(out.bytes().isEmpty());
        }
    }
}

}  // namespace
}  // namespace map
