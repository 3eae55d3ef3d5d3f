/*
 * Checks both table writers against real files in a temporary root and against hand-built byte
 * lists. The file table tests create map files with a known header and last-write time, fill a
 * name store, run the writer and decode its records to compare them with the entries. The
 * sub-atlas tests need no files: they fill records by hand and compare the output byte for byte,
 * or look for the exception when a count is too large.
 */
#include "map/atlas/indexwriter/AtlasTableWriters.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "base/testing/TempDeviceRoot.h"
#include "map/MapExceptions.h"
#include "map/atlas/AtlasFileRecord.h"
#include "map/atlas/AtlasIndexLayout.h"
#include "map/atlas/AtlasMapEntry.h"
#include "map/atlas/IndexTextTables.h"
#include "map/atlas/SubAtlasIndex.h"
#include "map/testing/BorrowedSource.h"
#include "mapwriter/MapHeaderWriter.h"

namespace map {
namespace {

using Bytes = std::vector<std::uint8_t>;

// 2024-03-01 12:00:05 UTC.
constexpr std::int64_t kWritten = 1709294405;

// The same bytes go to the disk file and to the source the entry's header is read from, so the two
// agree. The file has to stay in place afterwards, because the writer goes back to it for size,
// time and word sum.
class FileTableTest : public ::testing::Test {
protected:
    // A file of `size` bytes whose map header (identity word `stamp`,
    // released 2021-07-09) stands at `offset`; its last-write time kWritten.
    AtlasMapEntry addFile(const std::string& relative, std::uint32_t offset, std::uint32_t stamp,
                          std::size_t size = 400) {
        writer::MapHeader h;
        h.stamp = stamp;
        h.year = 2021;
        h.month = 7;
        h.day = 9;
        h.level = 20;
        Bytes bytes(offset, 0x11);
        const Bytes header = writer::writeMapHeader(h);
        bytes.insert(bytes.end(), header.begin(), header.end());
        // This sets the final length and would also cut, so `size` must leave room for the offset
        // and the whole header.
        bytes.resize(size, 0x22);
        root_.writeFile("Atlas/" + relative, std::string(bytes.begin(), bytes.end()));
        // Access and modification time are both pinned after the file is written, since writing
        // would move them again.
        const struct timespec times[2] = {{kWritten, 0}, {kWritten, 0}};
        EXPECT_EQ(utimensat(AT_FDCWD, root_.hostOf("Atlas/" + relative).c_str(), times, 0), 0);

        std::u16string path = u"\\Atlas\\";
        // The path on the host uses `/`, the map's own path `\`, so the separators are exchanged
        // here.
        for (char c : relative) path += c == '/' ? u'\\' : static_cast<char16_t>(c);
        testing::BorrowedSource source(bytes.data(), bytes.size());
        AtlasMapEntry entry(MapFileRef{os::String(u"\\Atlas"), os::String(path.c_str())}, offset);
        entry.readHeader(source);
        return entry;
    }

    os::testing::TempDeviceRoot root_;
};

// What a record should hold: kind 1 means the header's identity word is the check value, kind 2
// the word sum of the file.
struct Expected {
    std::uint32_t kind;
    bool releaseDate;  // else the last-write time
};

TEST_F(FileTableTest, CheckKindsAndTimesByFileKind) {
    root_.makeFolder("Atlas");
    root_.makeFolder("Atlas/Maps");
    // The upper-case extensions show that letter case does not change how a file is classed. The
    // 403 bytes of the last file give the word sum a length that does not end on a word boundary.
    std::vector<AtlasMapEntry> entries = {
        addFile("Maps/North.ym2", 0, 0x1001),  addFile("Maps/SOUTH.YM2", 0, 0x1002),
        addFile("Globe.ytx", 0, 0x1003),       addFile("Index.yti", 0, 0x1004),
        addFile("Pack.ym7", 24, 0x1005, 1000), addFile("Old.YM3", 12, 0x1006),
        addFile("Models.ym4", 0, 0x1008, 403),
    };
    // A second map inside the container: the map's own release counts.
    {
        // The second map is put into this copy in memory, and the file on disk stays as it was.
        // That is enough, because the record takes its identity and release date from the header
        // and just the size from disk.
        const std::string stored = root_.readFile("Atlas/Pack.ym7");
        Bytes bytes(stored.begin(), stored.end());
        writer::MapHeader h;
        h.stamp = 0x1007;
        h.year = 2022;
        h.month = 2;
        h.day = 3;
        const Bytes header = writer::writeMapHeader(h);
        // The container was made 1000 bytes long so that a header at 500 fits; the copy does not
        // grow the vector.
        std::copy(header.begin(), header.end(), bytes.begin() + 500);
        testing::BorrowedSource source(bytes.data(), bytes.size());
        AtlasMapEntry inside(entries[4].ref(), 500);
        inside.readHeader(source);
        // Inserted right behind its container, which moves Old.YM3 to index 6 and Models.ym4 to 7.
        // The expected list and the size check below count on this order.
        entries.insert(entries.begin() + 5, inside);
    }
    // The texture's header does not change with its content: it is known by
    // its time and its word sum, as any file that is no vector map.
    const Expected expected[] = {
        {1, true}, {1, true}, {2, false}, {1, false}, {1, false}, {1, true}, {1, false}, {2, false},
    };

    const MapNameSettings settings{false, os::String(u"\\Atlas")};
    NameStoreBuilder names;
    for (const AtlasMapEntry& e : entries) names.add(storedMapName(settings, e.file()));
    // These bytes are not looked at; the names are written out because the file table needs the
    // offsets of a written store.
    os::CBufferOutputStream nameBytes(64);
    names.writeAlphabet(nameBytes);
    names.writeTexts(nameBytes);

    os::CBufferOutputStream out(256);
    out.writeByte(0xAB);  // the table starts where the stream stands
    FileTableState state;
    writeFileTable(out, state, names, settings, entries);
    ASSERT_EQ(out.bytes().size(), 1 + entries.size() * kAtlasFileRecordSize);
    EXPECT_EQ(state.recordCount, entries.size());

    std::vector<AtlasFileRecord> records;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The 1 skips the 0xAB byte in front of the table.
        const AtlasFileRecord r = decodeFileRecord(out.bytes().data() + 1 + i * kAtlasFileRecordSize);
        records.push_back(r);
        const AtlasMapEntry& e = entries[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(r.nameOffset,
                  static_cast<std::uint32_t>(names.offsetOf(storedMapName(settings, e.file()))));
        EXPECT_EQ(r.mapOffset, e.offset());
        // Entries 4 and 5 are two maps in one container, so both report its 1000 bytes.
        EXPECT_EQ(r.fileSize, i == 4 || i == 5 ? 1000u : i == 7 ? 403u : 400u);
        EXPECT_EQ(r.checkKind, expected[i].kind);
        EXPECT_EQ(r.checkValue, expected[i].kind == 1 ? e.header().identity() : fileWordSum(e.file()));
        if (expected[i].releaseDate) {
            // The packed date has the year above bit 16, then the month, then the day: 2021-07-09
            // is 0x07E50709.
            EXPECT_EQ(r.packedDate(), (std::uint32_t{e.header().releaseYear()} << 16) |
                                          (std::uint32_t{e.header().releaseMonth()} << 8) |
                                          e.header().releaseDay());
            EXPECT_EQ(r.hour + r.minute + r.second, 0);
        } else {
            EXPECT_EQ(r.packedDate(), (2024u << 16) | (3u << 8) | 1u);
            EXPECT_EQ(r.hour, 12);
            EXPECT_EQ(r.minute, 0);
            EXPECT_EQ(r.second, 5);
        }
    }
    // The inner map shows its own 2022-02-03, not the 2021-07-09 of the container's first map.
    EXPECT_EQ(records[5].packedDate(), (2022u << 16) | (2u << 8) | 3u);
    // The loop compares the sum with the same function's result, which would also match if both
    // were 0.
    EXPECT_NE(records[7].checkValue, 0u);
    // The literal 78 pins the default version in the state, and recomputing from the decoded
    // records shows that the stamp covers what was written.
    EXPECT_EQ(state.stamp, indexStamp(78, records));

    // Another version starts the stamp elsewhere.
    os::CBufferOutputStream again(256);
    FileTableState older;
    older.version = 70;
    writeFileTable(again, older, names, settings, entries);
    EXPECT_EQ(older.stamp, indexStamp(70, records));
    EXPECT_NE(older.stamp, state.stamp);
}

TEST_F(FileTableTest, NamesFollowTheSettingsAndMustBeStored) {
    root_.makeFolder("Atlas");
    root_.makeFolder("Atlas/Maps");
    const std::vector<AtlasMapEntry> entries = {addFile("Maps/a.ym2", 0, 7), addFile("b.ym2", 0, 8)};
    const MapNameSettings full{true, os::String(u"\\Atlas")};
    NameStoreBuilder names;
    // Added in the opposite order to the entries, so offsets that merely followed entry order
    // would fail below.
    names.add(u"\\Atlas\\b.ym2");
    names.add(u"\\Atlas\\Maps\\a.ym2");
    os::CBufferOutputStream nameBytes(64);
    names.writeTexts(nameBytes);

    os::CBufferOutputStream out(64);
    FileTableState state;
    writeFileTable(out, state, names, full, entries);
    EXPECT_EQ(decodeFileRecord(out.bytes().data()).nameOffset, 13u);  // behind "\Atlas\b.ym2" and its 0
    EXPECT_EQ(decodeFileRecord(out.bytes().data() + kAtlasFileRecordSize).nameOffset, 0u);

    // Relative names are not in this store.
    const MapNameSettings relative{false, os::String(u"\\Atlas")};
    // The very first entry becomes `Maps\a.ym2`, which the store does not hold, so the call throws
    // before a record is written.
    os::CBufferOutputStream refused(64);
    EXPECT_THROW(writeFileTable(refused, state, names, relative, entries), CreateAtlasException);
}

// Covers the two ways of naming a sub-atlas in one table, with every field spelled out byte by
// byte.
TEST(SubAtlasTable, BytesOfAContainerAndAFolder) {
    std::vector<SubAtlasRecord> subs(2);
    subs[0].path = u"\\Atlas\\Sub\\pack.ym7";
    subs[0].indexOffset = 24;
    subs[0].header.fileRecordCount = 3;
    subs[0].mapNumbers = {4, 7};
    subs[0].header.nameSearchData = 0x100;
    subs[0].header.nameSearchExtra = 0x200;
    subs[0].header.attributeTable = 0x300;
    subs[0].attributeWord = -2;
    // The index offset keeps its default of 0, which makes this an index file named by its folder.
    subs[1].path = u"\\Atlas\\Europe\\Index.078.yti";
    subs[1].header.fileRecordCount = 1;
    subs[1].mapNumbers = {9};

    os::CBufferOutputStream out(128);
    writeSubAtlasTable(out, MapNameSettings{false, os::String(u"\\Atlas")}, subs);
    Bytes expected = {2, 0};
    for (char c : std::string("Sub\\pack.ym7")) expected.push_back(static_cast<std::uint8_t>(c));
    // In order: the zero behind the name, offset 24, 3 files, 2 maps, map numbers 4 and 7, the
    // three header words 0x100, 0x200 and 0x300, and -2 as FE FF FF FF.
    const Bytes first = {0, 24, 0,    0,    0, 3, 0,    2, 0, 4, 0,    7,    0,    0x00, 0x01,
                         0, 0,  0x00, 0x02, 0, 0, 0x00, 3, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF};
    expected.insert(expected.end(), first.begin(), first.end());
    for (char c : std::string("Europe")) expected.push_back(static_cast<std::uint8_t>(c));
    const Bytes second = {0, 0, 0, 0, 0, 1, 0, 1, 0, 9, 0};
    expected.insert(expected.end(), second.begin(), second.end());
    // The three header words and the attribute word were left unset: four words, 16 zero bytes.
    expected.insert(expected.end(), 16, 0);
    EXPECT_EQ(Bytes(out.bytes().begin(), out.bytes().end()), expected);

    // Full paths keep the container's whole path; a name in UTF-8.
    subs.resize(1);
    subs[0].path = u"\\Atlas\\S\u00fcd.ym7";
    os::CBufferOutputStream full(128);
    writeSubAtlasTable(full, MapNameSettings{true, os::String(u"\\Atlas")}, subs);
    const Bytes name = {1,   0,    '\\', 'A', 't', 'l', 'a', 's', '\\',
                        'S', 0xC3, 0xBC, 'd', '.', 'y', 'm', '7', 0};
    EXPECT_EQ(Bytes(full.bytes().begin(), full.bytes().begin() + name.size()), name);
    // Behind the name come the offset (4), the two counts (2 + 2), two map numbers (4) and four
    // words (16).
    EXPECT_EQ(full.bytes().size(), name.size() + 4 + 2 + 2 + 4 + 16);

    // An empty table is its count.
    os::CBufferOutputStream none(8);
    writeSubAtlasTable(none, MapNameSettings{}, {});
    EXPECT_EQ(Bytes(none.bytes().begin(), none.bytes().end()), (Bytes{0, 0}));
}

TEST(SubAtlasTable, CountsThatDoNotFitSixteenBitsStopTheCreation) {
    std::vector<SubAtlasRecord> subs(1);
    subs[0].path = u"\\Atlas\\a.ym7";
    subs[0].indexOffset = 24;
    // 0x10000 is the first count that no longer fits; 0xFFFF below is the largest that does.
    subs[0].mapNumbers.assign(0x10000, 1);
    os::CBufferOutputStream out(64);
    EXPECT_THROW(writeSubAtlasTable(out, MapNameSettings{}, subs), CreateAtlasException);
    subs[0].mapNumbers.assign(0xFFFF, 1);
    os::CBufferOutputStream fits(64);
    EXPECT_NO_THROW(writeSubAtlasTable(fits, MapNameSettings{}, subs));
    // The map numbers still fit from the step before, so the exception here must come from the
    // file count.
    subs[0].header.fileRecordCount = 0x10000;
    os::CBufferOutputStream files(64);
    EXPECT_THROW(writeSubAtlasTable(files, MapNameSettings{}, subs), CreateAtlasException);
}

}  // namespace
}  // namespace map
