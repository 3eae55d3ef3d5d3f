/*
 * Tests of jam levels from classification to disk. The first group sets thresholds or an element
 * table in memory and checks the class and cost factor that come out; the next compares written
 * records with bytes spelled out by hand and reads them back. The file group builds index and data
 * pairs in a fresh folder, lets a table commit or read, and then checks both the levels it answers
 * and the files left on disk. The last groups assemble pairs and records byte by byte, sound or
 * damaged, to test the reader and to make fuzz seeds.
 */
#include "routing/multimap/data/JamTables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/files/File.h"
#include "base/streams/DataReader.h"
#include "base/streams/DataWriter.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "map/testing/FuzzSeeds.h"

namespace routing::multimap {
namespace {

// Callers that need an element table set it on the result: should the return go through the copy
// constructor, a table set here would be lost, as copies leave it out.
MapJamTable tableWithThresholds(std::uint8_t t0, std::uint8_t t1, std::uint8_t t2) {
    MapJamTable table;
    table.setThresholds(t0, t1, t2);
    return table;
}

TEST(JamLevels, LevelsClassifyByTheThresholds) {
    const MapJamTable table = tableWithThresholds(10, 20, 30);
    // Thresholds are inclusive, so each is tried at its own value and one above: level 10 still
    // gives class 0 and 11 gives 1. Level 0 would also satisfy level <= 10, so it has to be caught
    // first to give 4.
    const struct {
        std::uint32_t level;
        std::uint32_t jamClass;
    } cases[] = {{0, 4}, {1, 0}, {10, 0}, {11, 1}, {20, 1}, {21, 2}, {30, 2}, {31, 3}, {254, 3}};
    for (const auto& c : cases) EXPECT_EQ(table.classifyLevel(c.level), c.jamClass) << "level " << c.level;
}

TEST(JamLevels, RatiosClassifyAsTheFirstLevelWhoseFactorExceedsThem) {
    // Thresholds that tell the levels around each case apart.
    const MapJamTable table = tableWithThresholds(16, 17, 31);
    // Adding a / 2 rounds L to the nearest: 100 and 49 give (6272 + 50) / 100 = 63. The comparison
    // is strict, so an L equal to a factor moves on to the next level, as 64 does from F[16] to
    // F[17]. With these thresholds, taking level 16 for 17 or the reverse changes the class.
    const struct {
        std::int32_t a;
        std::int32_t b;
        std::uint32_t jamClass;
    } cases[] = {
        {100, 50, 1},        // L = 64: F[17] = 68 is the first above, level 17
        {100, 49, 0},        // L = 63: F[16] = 64, level 16
        {128, 120, 2},       // L = 120: F[31] = 128, level 31
        {128, 128, 3},       // L = 128: no factor above it
        {100, 0, 4},         // L = 0 < F[0]: level 0, no data
        {1, 2000000000, 3},  // the product would overflow 32 bits
        {0, 50, 3},          // no base to divide by
    };
    for (const auto& c : cases) EXPECT_EQ(table.classifyRatio(c.a, c.b), c.jamClass) << c.a << " " << c.b;
}

TEST(JamLevels, FactorsOfTheLevels) {
    // Levels 31 and 32 share the factor 128, so their 128 / 128 costs the same as the 1 / 1 given
    // from 33 on, but the pair of numbers differs. Level 32 is the last index into the factor
    // table, which is why the form changes just above it.
    const struct {
        std::uint32_t level;
        std::int32_t numerator;
        std::int32_t denominator;
    } cases[] = {{1, 128, 4},    {16, 128, 64}, {30, 128, 120}, {31, 128, 128},
                 {32, 128, 128}, {33, 1, 1},    {40, 1, 1},     {254, 1, 1}};
    for (const auto& c : cases) {
        std::int32_t n = 0;
        std::int32_t d = 0;
        jamLevelFactor(c.level, n, d);
        EXPECT_EQ(n, c.numerator) << "level " << c.level;
        EXPECT_EQ(d, c.denominator) << "level " << c.level;
    }
}

TEST(JamLevels, ElementsClassifyClosedAndMissingBeforeAnyFactor) {
    MapJamTable table = tableWithThresholds(10, 20, 30);
    // Element 8 comes twice, the second time after 9, so the constructor has to sort without
    // losing which of the two came last.
    table.setTable(1, 2,
                   std::make_unique<ElementLevelTable>(
                       std::vector<ElementLevelTable::Entry>{{7, 255}, {8, 16}, {9, 40}, {8, 25}}));
    // No level gives -7, so an unchanged value shows that the closed and no-data answers leave the
    // outputs alone. Callers must not take a cost factor from them after class 4 or 5.
    std::int32_t n = -7;
    std::int32_t d = -7;
    EXPECT_EQ(table.classifyElement(7, n, d), kJamClassClosed);
    EXPECT_EQ(n, -7);
    EXPECT_EQ(d, -7);
    EXPECT_EQ(table.classifyElement(6, n, d), kJamClassNoData);
    EXPECT_EQ(n, -7);
    // The later entry of element 8 stands.
    EXPECT_EQ(table.classifyElement(8, n, d), 2u);
    // Level 25 has F[25] = 100, hence 128 / 100. The earlier entry, level 16, would have given
    // class 1 and 128 / 64.
    EXPECT_EQ(n, 128);
    EXPECT_EQ(d, 100);
    EXPECT_EQ(table.classifyElement(9, n, d), 3u);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(table.byteA(), 1);
    EXPECT_EQ(table.byteB(), 2);
}

// The defaulted operator== compares field by field, which lets a whole vector of calls be checked
// at once, order included.
struct RecordedLevel {
    std::int32_t map;
    std::uint32_t element;
    std::uint32_t jamClass;
    bool operator==(const RecordedLevel&) const = default;
};

class RecordingLevelListener final : public JamLevelListener {
public:
    void onLevel(std::int32_t map, std::uint32_t element, std::uint32_t jamClass) override {
        heard.push_back({map, element, jamClass});
    }
    std::vector<RecordedLevel> heard;
};

TEST(JamLevels, TheListenerHearsTheClassOfEachLevel) {
    MapJamTable table = tableWithThresholds(10, 20, 30);
    table.setMapNumber(7);
    table.notifyLevel(1, 5);  // nobody listens yet
    RecordingLevelListener listener;
    // The table does not own the listener, which has to outlive each later notifyLevel call.
    table.setListener(&listener);
    table.notifyLevel(2, 15);
    table.notifyLevel(3, 255);
    table.notifyLevel(4, 0);
    // Level 15 lies between 10 and 20 and gives 1. Level 255 gives 5, so it is not run through the
    // thresholds, which would make it 3. Element 1 is absent because it was told before a listener
    // was set.
    const std::vector<RecordedLevel> expected = {{7, 2, 1}, {7, 3, 5}, {7, 4, 4}};
    EXPECT_EQ(listener.heard, expected);

    // A copy listens to nobody and shares no element table.
    table.setTable(0, 0, std::make_unique<ElementLevelTable>(std::vector<ElementLevelTable::Entry>{{1, 5}}));
    MapJamTable copy(table);
    // Had the listener been copied, this call would make a fourth entry.
    copy.notifyLevel(5, 15);
    EXPECT_EQ(listener.heard.size(), 3u);
    EXPECT_EQ(copy.table(), nullptr);
    EXPECT_EQ(copy.mapNumber(), 7);
    EXPECT_EQ(copy.threshold(2), 30);
}

// --- Records ------------------------------------------------------------------

std::vector<std::uint8_t> bytesOfJamRecord(const MapJamTable& table) {
    // write is virtual, so a derived table passed here gives its own form.
    os::CBufferOutputStream out(64);
    os::DataWriter writer(out);
    table.write(writer);
    const auto& bytes = out.bytes();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// The bytes within code and value differ, and the bounds include a negative number and the largest
// one, so a reversed byte order or a narrowed field changes the record.
MapJamTable sampleJamRecord() {
    MapJamTable table;
    MapJamDescriptor d;
    d.code = 0x1234;
    d.byteA = 0x56;
    d.byteB = 0x78;
    d.value = 0x9ABCDEF0;
    d.bounds = os::Rect(-1, 2, 3, 0x7FFFFFFF);
    d.flag = true;
    table.setDescriptor(d);
    table.setMapNumber(7);
    table.setThresholds(10, 20, 30);
    // The element table is not part of the record, only the two bytes passed beside it are, so
    // null is enough.
    table.setTable(0xA1, 0xB2, nullptr);
    return table;
}

// 25 bytes of descriptor, 4 of map number, 3 thresholds and 2 further bytes make the 34 of
// kRecordSize. The expected bytes are spelled out because a write and a read with the same mistake
// would still round trip.
TEST(JamRecords, TheRecordIsWrittenFieldByFieldLittleEndian) {
    const std::vector<std::uint8_t> bytes = bytesOfJamRecord(sampleJamRecord());
    const std::vector<std::uint8_t> expected = {0x34, 0x12, 0x56, 0x78, 0xF0,
                                                0xDE, 0xBC, 0x9A,  // code, two bytes, value
                                                0xFF, 0xFF, 0xFF, 0xFF, 2,
                                                0,    0,    0,  // bounds x0, y0
                                                3,    0,    0,    0,    0xFF,
                                                0xFF, 0xFF, 0x7F,               // bounds x1, y1
                                                1,                              // flag
                                                7,    0,    0,    0,            // map number
                                                10,   20,   30,   0xA1, 0xB2};  // thresholds, further bytes
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(bytes.size(), MapJamTable::kRecordSize);

    os::CMemoryInputStream in(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    os::DataReader reader(in);
    MapJamTable back;
    back.read(reader);
    EXPECT_EQ(bytesOfJamRecord(back), bytes);
}

TEST(JamRecords, ShortRecordsAreRejectedAndChangeNothing) {
    const std::vector<std::uint8_t> bytes = bytesOfJamRecord(sampleJamRecord());
    // The cuts leave nothing, one byte less than the 25 of the descriptor, and 33 of the 34 bytes.
    // In the last one the map number is there in full, so read has to hold the fields back until
    // the whole record has arrived, or the 3 would become 7.
    for (std::size_t cut : {std::size_t{0}, std::size_t{24}, bytes.size() - 1}) {
        os::CMemoryInputStream in(bytes.data(), static_cast<std::uint32_t>(cut));
        os::DataReader reader(in);
        MapJamTable table;
        table.setMapNumber(3);
        EXPECT_THROW(table.read(reader), os::EOFException) << cut;
        EXPECT_EQ(table.mapNumber(), 3);
    }
}

TEST(JamRecords, TheRoutingTableCarriesItsLevelsBehindTheRecord) {
    RoutingJamTable table;
    table.setMapNumber(9);
    // Given in descending order; the std::map sorts them, and the written entries ascend.
    table.levels() = {{70000, 255}, {3, 12}};
    os::CBufferOutputStream out(64);
    os::DataWriter writer(out);
    table.write(writer);
    const std::vector<std::uint8_t> bytes(out.bytes().begin(), out.bytes().end());
    // An ASSERT, since cutting off the tail below needs at least kRecordSize bytes. The sum is 34
    // + 4 + 10 = 48.
    ASSERT_EQ(bytes.size(), MapJamTable::kRecordSize + 4 + 2 * 5);
    const std::vector<std::uint8_t> tail(bytes.begin() + MapJamTable::kRecordSize, bytes.end());
    // 70000 is 0x00011170, hence 0x70, 0x11, 1, 0.
    const std::vector<std::uint8_t> expected = {2, 0, 0, 0, 3, 0, 0, 0, 12, 0x70, 0x11, 1, 0, 255};
    EXPECT_EQ(tail, expected);

    os::CMemoryInputStream in(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    os::DataReader reader(in);
    RoutingJamTable back;
    back.read(reader);
    EXPECT_EQ(back.levels(), table.levels());
    EXPECT_EQ(back.mapNumber(), 9);
    std::uint8_t level = 0;
    EXPECT_TRUE(back.elementLevel(70000, level));
    EXPECT_EQ(level, 255);
}

TEST(JamRecords, ARoutingTableCountBeyondTheDataIsRejectedBeforeAllocating) {
    RoutingJamTable table;
    table.levels() = {{1, 2}};
    os::CBufferOutputStream out(64);
    os::DataWriter writer(out);
    table.write(writer);
    std::vector<std::uint8_t> bytes(out.bytes().begin(), out.bytes().end());
    // A count of 2^32 - 1 entries in a stream of one.
    for (std::size_t i = 0; i < 4; ++i) bytes[MapJamTable::kRecordSize + i] = 0xFF;
    os::CMemoryInputStream in(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    os::DataReader reader(in);
    RoutingJamTable back;
    back.levels() = {{5, 6}};
    back.setMapNumber(4);
    // The record before the count is sound, yet the map number must stay 4 as well: the table
    // takes record and levels together or not at all.
    EXPECT_THROW(back.read(reader), os::IOException);
    EXPECT_EQ(back.levels().size(), 1u);
    EXPECT_EQ(back.mapNumber(), 4);
}

// --- Files --------------------------------------------------------------------

class JamFilesTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so no files carry over from one test to the next.
    JamFilesTest() { root_.makeFolder("Jams"); }

    static const os::Path& folder() {
        static const os::Path path(u"\\Jams");
        return path;
    }
    // Takes the host's form of the path, with slashes, while the tables reach the same folder as
    // \Jams.
    bool exists(const std::string& name) const { return root_.existsOnHost("Jams/" + name); }

    // A table of map 7 as the jam store hands it over.
    static MapJamTable sourceTable() {
        MapJamTable table;
        table.setMapNumber(7);
        table.setThresholds(10, 20, 30);
        return table;
    }
    // The relative part ends in a dot, as the file names are made by appending "t" or "d": m_7_0.
    // becomes m_7_0.t and m_7_0.d.
    static os::String prefixIn(const char16_t* relative) {
        return os::String(u"\\Jams\\") + os::String(relative);
    }
    static void writePair(const char16_t* relative, std::vector<ElementLevelTable::Entry> entries) {
        JamLevelFiles::write(prefixIn(relative), ElementLevelTable(std::move(entries)));
    }
    // Gives 0 for an element without a level. This cannot be mistaken for a stored level, since
    // the files hold 1 to 255.
    static std::uint8_t levelOf(const MapJamTable& table, std::uint32_t element) {
        std::uint8_t level = 0;
        return table.elementLevel(element, level) ? level : 0;
    }
    // The record of a table, read into a file-backed one.
    static void readInto(FileMapJamTable& table, const MapJamTable& record) {
        const std::vector<std::uint8_t> bytes = bytesOfJamRecord(record);
        os::CMemoryInputStream in(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        os::DataReader reader(in);
        table.read(reader);
    }

    os::testing::TempDeviceRoot root_;
};

TEST_F(JamFilesTest, ACommitWritesTheOtherGenerationAndRemovesTheOld) {
    // Written before the table is made, because the constructor assigns the pair of generation 0
    // and would otherwise leave the store without levels.
    writePair(u"m_7_0.", {{100, 12}, {200, 255}});
    FileMapJamTable table(folder(), sourceTable());
    EXPECT_EQ(table.generation(), 0);
    EXPECT_EQ(os::String(table.filePrefix()), os::String(u"\\Jams\\m_7_0."));
    EXPECT_EQ(levelOf(table, 100), 12);
    EXPECT_EQ(levelOf(table, 200), 255);

    table.store().setLevel(300, 40);
    table.store().removeLevel(100);
    table.commit();
    EXPECT_EQ(table.generation(), 1);
    EXPECT_TRUE(exists("m_7_1.t"));
    EXPECT_TRUE(exists("m_7_1.d"));
    EXPECT_FALSE(exists("m_7_0.t"));
    EXPECT_FALSE(exists("m_7_0.d"));
    EXPECT_FALSE(table.store().hasPendingChanges());
    EXPECT_EQ(levelOf(table, 100), 0);
    EXPECT_EQ(levelOf(table, 200), 255);
    EXPECT_EQ(levelOf(table, 300), 40);
    // Elements 200 and 300: the added level is counted, the removed one is not.
    EXPECT_EQ(table.store().resultWord(), 2u);

    // The new generation is what a fresh table finds after a restart.
    FileMapJamTable again(folder(), sourceTable());
    // This table starts at generation 0, whose pair is gone. Only read goes on to look for the
    // other generation; the constructor tries a single one.
    readInto(again, sourceTable());
    EXPECT_EQ(again.generation(), 1);
    EXPECT_EQ(levelOf(again, 300), 40);
    EXPECT_EQ(levelOf(again, 100), 0);
}

TEST_F(JamFilesTest, ReadingFallsBackToTheGenerationOnDisk) {
    writePair(u"m_7_1.", {{5, 20}});
    FileMapJamTable table(folder(), sourceTable());
    readInto(table, sourceTable());
    EXPECT_EQ(table.generation(), 1);
    EXPECT_EQ(levelOf(table, 5), 20);

    // The current generation first when both are there.
    writePair(u"m_7_0.", {{5, 21}});
    // The table is at generation 1 now, so that pair is tried first and 20 comes back, not 21.
    // Which pair wins depends on the table's own state, not on the lower number.
    readInto(table, sourceTable());
    EXPECT_EQ(table.generation(), 1);
    EXPECT_EQ(levelOf(table, 5), 20);
    // And back to 0 once 1 is gone.
    ASSERT_TRUE(JamLevelFiles::remove(prefixIn(u"m_7_1.")));
    readInto(table, sourceTable());
    EXPECT_EQ(table.generation(), 0);
    EXPECT_EQ(levelOf(table, 5), 21);
}

TEST_F(JamFilesTest, ReadingWithoutEitherGenerationNamesTheMapAndFolder) {
    FileMapJamTable table(folder(), sourceTable());
    try {
        readInto(table, sourceTable());
        FAIL() << "nothing thrown";
    } catch (const os::IOException& e) {
        EXPECT_EQ(e.messageText(), os::String(u"Can't assign to file for map: 7 in \\Jams"));
    }
}

TEST_F(JamFilesTest, ADamagedGenerationIsPassedOverForTheOther) {
    writePair(u"m_7_0.", {{5, 20}});
    writePair(u"m_7_1.", {{5, 30}});
    // Four bytes are less than the 12 of the header, so generation 0 cannot be assigned although
    // both its files exist.
    root_.writeFile("Jams/m_7_0.d", "JATD");  // cut short
    FileMapJamTable table(folder(), sourceTable());
    readInto(table, sourceTable());
    EXPECT_EQ(table.generation(), 1);
    EXPECT_EQ(levelOf(table, 5), 30);
}

TEST_F(JamFilesTest, ACommitByCopyingTheWorkingCopyDeletesIt) {
    writePair(u"m_7_0.", {{1, 10}});
    FileMapJamTable table(folder(), sourceTable());
    writePair(u"temp\\w1.", {{2, 22}, {3, 33}});
    root_.writeFile("Jams/temp/w1.", "");  // the working copy's bare file
    // From here the store reads its levels in the working copy and not in m_7_0. With no changes
    // pending, the commit can take the two files over as they are.
    ASSERT_TRUE(table.store().openWorkingCopy(prefixIn(u"temp\\w1.")));
    EXPECT_EQ(levelOf(table, 2), 22);

    table.commit();
    EXPECT_EQ(table.generation(), 1);
    EXPECT_FALSE(table.store().hasWorkingCopy());
    EXPECT_FALSE(exists("temp/w1.t"));
    EXPECT_FALSE(exists("temp/w1.d"));
    EXPECT_FALSE(exists("temp/w1."));
    EXPECT_FALSE(exists("m_7_0.t"));
    // A header and two ids of 4 bytes make 20. The working copy replaces the old levels and is not
    // merged with them, so element 1 is gone.
    EXPECT_EQ(root_.readFile("Jams/m_7_1.t").size(), JamLevelFiles::kHeaderSize + 2 * 4);
    EXPECT_EQ(levelOf(table, 1), 0);
    EXPECT_EQ(levelOf(table, 3), 33);
}

TEST_F(JamFilesTest, AWorkingCopyWithChangesIsMergedAndDeletedToo) {
    // Map 7 has no pair yet. The constructor accepts that, and the commit works from the working
    // copy and the changes alone.
    FileMapJamTable table(folder(), sourceTable());
    writePair(u"temp\\w2.", {{2, 22}, {3, 33}});
    ASSERT_TRUE(table.store().openWorkingCopy(prefixIn(u"temp\\w2.")));
    table.store().setLevel(4, 44);
    table.store().removeLevel(2);
    // Pending changes rule out a plain copy: the levels are merged to elements 3 and 4 and written
    // anew. The working copy must still be deleted, or its files would stay behind in temp.
    table.commit();
    EXPECT_FALSE(exists("temp/w2.t"));
    EXPECT_FALSE(exists("temp/w2.d"));
    EXPECT_EQ(levelOf(table, 2), 0);
    EXPECT_EQ(levelOf(table, 3), 33);
    EXPECT_EQ(levelOf(table, 4), 44);
}

TEST_F(JamFilesTest, AFailedWriteKeepsTheOldGeneration) {
    writePair(u"m_7_0.", {{1, 10}});
    FileMapJamTable table(folder(), sourceTable());
    table.store().setLevel(2, 20);
    // The new data file cannot be made where a folder stands in its way.
    root_.makeFolder("Jams/m_7_1.d~");
    EXPECT_THROW(table.commit(), os::IOException);
    // The bit is switched although the write failed. It now names the generation that is free to
    // be written, while the store still reads pair 0.
    EXPECT_EQ(table.generation(), 1);
    EXPECT_TRUE(exists("m_7_0.t"));
    EXPECT_TRUE(exists("m_7_0.d"));
    EXPECT_FALSE(exists("m_7_1.t"));
    // Nothing the store had is lost: the change is still pending.
    EXPECT_TRUE(table.store().hasPendingChanges());
    EXPECT_EQ(levelOf(table, 2), 20);
}

TEST_F(JamFilesTest, AFailedCopyKeepsTheOldGenerationInUse) {
    writePair(u"m_7_0.", {{1, 10}});
    FileMapJamTable table(folder(), sourceTable());
    writePair(u"temp\\w4.", {{2, 22}});
    ASSERT_TRUE(table.store().openWorkingCopy(prefixIn(u"temp\\w4.")));
    // Something that is not a file stands where the copy must go.
    root_.makeFolder("Jams/m_7_1.t");
    // The file inside keeps the folder from being removed as an empty one, so the index cannot
    // take its place.
    root_.writeFile("Jams/m_7_1.t/x", "x");
    EXPECT_THROW(table.commit(), os::IOException);
    EXPECT_TRUE(exists("m_7_0.t"));
    EXPECT_TRUE(exists("m_7_0.d"));
    // A new generation must not be left with half a pair.
    EXPECT_FALSE(exists("m_7_1.d"));
    // The working copy has no element 1, so the 10 shows that the store answers from the old pair
    // again.
    EXPECT_EQ(levelOf(table, 1), 10);
}

TEST_F(JamFilesTest, ACommitAfterAFailedOneNeverWritesOverThePairInUse) {
    writePair(u"m_7_0.", {{1, 10}});
    FileMapJamTable table(folder(), sourceTable());
    table.store().setLevel(2, 20);
    root_.makeFolder("Jams/m_7_1.d~");
    EXPECT_THROW(table.commit(), os::IOException);

    // Failing again, now also where the pair in use would be written: the
    // last good levels must still be on disk afterwards.
    root_.makeFolder("Jams/m_7_0.t~");
    // The bit is already 1 and pair 0 is in use. A commit that simply switched again would aim at
    // 0 and put the last good levels at risk; this one must aim at 1 once more.
    EXPECT_THROW(table.commit(), os::IOException);
    {
        FileMapJamTable restarted(folder(), sourceTable());
        // A fresh table knows nothing of the pending level of element 2 and sees just what is on
        // disk.
        readInto(restarted, sourceTable());
        EXPECT_EQ(restarted.generation(), 0);
        EXPECT_EQ(levelOf(restarted, 1), 10);
        EXPECT_EQ(levelOf(restarted, 2), 0);
    }

    // Once the way is free the commit goes to the free generation.
    ASSERT_TRUE(os::File::remove(os::Path(u"\\Jams\\m_7_1.d~"), true));
    ASSERT_TRUE(os::File::remove(os::Path(u"\\Jams\\m_7_0.t~"), true));
    table.commit();
    // Three commits but one switch: the bit moved with the first failure and stayed at 1 until a
    // commit succeeded there.
    EXPECT_EQ(table.generation(), 1);
    EXPECT_TRUE(exists("m_7_1.t"));
    EXPECT_TRUE(exists("m_7_1.d"));
    EXPECT_FALSE(exists("m_7_0.t"));
    EXPECT_FALSE(exists("m_7_0.d"));
    EXPECT_EQ(levelOf(table, 1), 10);
    EXPECT_EQ(levelOf(table, 2), 20);
}

TEST_F(JamFilesTest, ATableWhosePairIsNotFoundAnswersNoLevels) {
    writePair(u"m_7_0.", {{1, 10}});
    FileMapJamTable table(folder(), sourceTable());
    ASSERT_EQ(levelOf(table, 1), 10);
    // The record now names map 9, which has no pair: map 7's levels are
    // not map 9's.
    MapJamTable record = sourceTable();
    record.setMapNumber(9);
    // The record is taken before the files are searched, so the map number is already 9 when the
    // exception leaves read. The store has to let go of map 7's pair too, or element 1 would still
    // answer 10.
    EXPECT_THROW(readInto(table, record), os::IOException);
    EXPECT_EQ(table.mapNumber(), 9);
    EXPECT_FALSE(table.store().isAssigned());
    EXPECT_EQ(levelOf(table, 1), 0);
}

TEST_F(JamFilesTest, TheStoreMakesItsTempFolderAndDropsItsWorkingCopyOnDestruction) {
    {
        JamFileStore store(folder());
        EXPECT_TRUE(exists("temp"));
        writePair(u"temp\\w3.", {{9, 99}});
        ASSERT_TRUE(store.openWorkingCopy(prefixIn(u"temp\\w3.")));
        // Forgetting without deleting leaves the files.
        store.dropWorkingCopy(false);
        EXPECT_TRUE(exists("temp/w3.t"));
        // Opened again, because a forgotten working copy is no longer the destructor's to delete.
        // The block ends the store's life before the files are looked for.
        ASSERT_TRUE(store.openWorkingCopy(prefixIn(u"temp\\w3.")));
    }
    EXPECT_FALSE(exists("temp/w3.t"));
    EXPECT_FALSE(exists("temp/w3.d"));
}

TEST_F(JamFilesTest, AStoredTableAnswersFromItsStoreWithoutGenerations) {
    writePair(u"m_7_1.", {{4, 44}});
    StoredMapJamTable table(folder(), sourceTable());
    EXPECT_EQ(table.mapNumber(), 7);
    EXPECT_EQ(table.threshold(0), 10);
    // The pair on disk is not searched for: this table has a store but no generation, and the
    // caller assigns the prefix.
    EXPECT_EQ(levelOf(table, 4), 0);
    ASSERT_TRUE(table.store().assign(prefixIn(u"m_7_1.")));
    EXPECT_EQ(levelOf(table, 4), 44);
    table.store().setLevel(5, 255);
    std::int32_t n = 0;
    std::int32_t d = 0;
    // classifyElement asks the virtual elementLevel, so the store's answers reach it, a change not
    // yet written included.
    EXPECT_EQ(table.classifyElement(5, n, d), kJamClassClosed);
    EXPECT_EQ(table.classifyElement(4, n, d), 3u);
}

// --- Damaged pairs ------------------------------------------------------------

void putJamWord(std::string& bytes, std::uint32_t value) {
    // Lowest byte first; the cast keeps the low eight bits of each shifted value, so 258 gives 2,
    // 1, 0, 0.
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(value >> shift));
}

struct JamPairBytes {
    std::string index;
    std::string data;
};

// Written here byte by byte, apart from the code under test.
JamPairBytes jamPair(std::vector<std::uint32_t> ids, std::vector<std::uint8_t> levels) {
    // Each file takes its count from its own list, so lists of different length make a pair whose
    // counts disagree. Nothing is sorted or checked here, which lets the callers build damaged
    // pairs.
    JamPairBytes pair;
    putJamWord(pair.index, JamLevelFiles::kIndexTag);
    putJamWord(pair.index, 1);
    putJamWord(pair.index, static_cast<std::uint32_t>(ids.size()));
    for (std::uint32_t id : ids) putJamWord(pair.index, id);
    putJamWord(pair.data, JamLevelFiles::kDataTag);
    putJamWord(pair.data, 1);
    putJamWord(pair.data, static_cast<std::uint32_t>(levels.size()));
    for (std::uint8_t l : levels) pair.data.push_back(static_cast<char>(l));
    return pair;
}

ElementLevelTable readJamPair(const JamPairBytes& pair) {
    os::CMemoryInputStream index(pair.index.data(), static_cast<std::uint32_t>(pair.index.size()));
    os::CMemoryInputStream data(pair.data.data(), static_cast<std::uint32_t>(pair.data.size()));
    return JamLevelFiles::read(index, data);
}

TEST(JamPairs, ASoundPairReadsBack) {
    // The largest 32-bit element and the levels 1 and 255 are the limits of what a pair may hold.
    // A pair of two bare headers is sound too.
    const ElementLevelTable table = readJamPair(jamPair({3, 9, 0xFFFFFFFF}, {1, 255, 40}));
    const std::vector<ElementLevelTable::Entry> expected = {{3, 1}, {9, 255}, {0xFFFFFFFF, 40}};
    EXPECT_EQ(table.entries(), expected);
    EXPECT_EQ(readJamPair(jamPair({}, {})).size(), 0u);
}

TEST(JamPairs, DamagedPairsAreRejected) {
    // In both strings bytes 0 to 3 are the tag, 4 to 7 the version and 8 to 11 the count; then
    // come 8 bytes of ids or 2 of levels. The cases below change single bytes by these positions.
    const auto sound = [] { return jamPair({3, 9}, {1, 2}); };
    const struct {
        const char* what;
        JamPairBytes pair;
    } cases[] = {
        {"index tag",
         [&] {
             auto p = sound();
             p.index[0] = 'X';
             return p;
         }()},
        {"data tag",
         [&] {
             auto p = sound();
             p.data[3] = 'X';
             return p;
         }()},
        {"version 2",
         [&] {
             auto p = sound();
             p.index[4] = 2;
             return p;
         }()},
        {"index count beyond the file",
         [&] {
             auto p = sound();
             // Three ids would need 12 + 12 bytes, and the index has 20.
             p.index[8] = 3;
             return p;
         }()},
        {"huge count",
         [&] {
             auto p = sound();
             // Both counts become 0x7F000002, so they agree with each other and only a comparison
             // with the file size can reject them before room for some two billion entries is
             // asked for.
             p.index[11] = 0x7F;
             p.data[11] = 0x7F;
             return p;
         }()},
        {"extra bytes",
         [&] {
             auto p = sound();
             // The size must fit the count exactly; one byte too many is damage as well.
             p.index.push_back(0);
             return p;
         }()},
        {"counts differ", jamPair({3, 9}, {1})},
        {"short header",
         [&] {
             auto p = sound();
             // The tag is whole, but the version is cut after three bytes.
             p.data.resize(7);
             return p;
         }()},
        {"ids not ascending", jamPair({9, 3}, {1, 2})},
        {"id twice", jamPair({3, 3}, {1, 2})},
        {"level 0", jamPair({3, 9}, {1, 0})},
    };
    // The last three cases fail on their contents: the order is strict, so a repeated id is
    // refused, and level 0 means no data and has no place in a file.
    for (const auto& c : cases) EXPECT_THROW(readJamPair(c.pair), os::IOException) << c.what;
}

// --- Fuzz seeds ---------------------------------------------------------------

std::vector<std::uint8_t> jamPairSeed(const JamPairBytes& pair) {
    // The first byte tells the kind of seed, 0 for a pair and 1 for a record. The length of the
    // index follows, since index and data are joined and nothing else marks where one ends. An
    // empty pair takes 1 + 4 + 12 + 12 = 29 bytes.
    std::vector<std::uint8_t> seed = {0};
    std::string split;
    putJamWord(split, static_cast<std::uint32_t>(pair.index.size()));
    seed.insert(seed.end(), split.begin(), split.end());
    seed.insert(seed.end(), pair.index.begin(), pair.index.end());
    seed.insert(seed.end(), pair.data.begin(), pair.data.end());
    return seed;
}

// A routing table's session record: descriptor, map number 7, thresholds
// 10, 20, 30, the two further bytes, then count and (element, level) pairs.
std::vector<std::uint8_t> jamRecordSeed(std::uint32_t count,
                                        std::vector<std::pair<std::uint32_t, std::uint8_t>> levels) {
    std::string bytes(1, '\x01');
    bytes += std::string("\x34\x12\x56\x78\xF0\xDE\xBC\x9A", 8);
    for (std::uint32_t v : {0u, 0u, 100u, 100u}) putJamWord(bytes, v);
    bytes.push_back(1);
    putJamWord(bytes, 7);
    // The length is needed: without it the string would end at the first zero byte, and the count
    // would move two bytes forward.
    bytes += std::string("\x0A\x14\x1E\x00\x00", 5);
    // The count is passed apart from the levels, so a seed can claim more entries than it holds.
    putJamWord(bytes, count);
    for (const auto& [element, level] : levels) {
        putJamWord(bytes, element);
        bytes.push_back(static_cast<char>(level));
    }
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

TEST(JamTablesFuzzSeeds, CommittedSeedsAreWhatTheTestMakes) {
    const auto sound = [] { return jamPair({3, 9, 70000}, {1, 255, 40}); };
    const map::testing::FuzzSeeds seeds = {
        {"pair", jamPairSeed(sound())},
        {"pair_empty", jamPairSeed(jamPair({}, {}))},
        {"pair_bad_tag", jamPairSeed([&] {
             auto p = sound();
             p.index[0] = 'X';
             return p;
         }())},
        {"pair_version_2", jamPairSeed([&] {
             auto p = sound();
             // The version of the data file this time; the damaged pairs above change that of the
             // index.
             p.data[4] = 2;
             return p;
         }())},
        {"pair_count_beyond", jamPairSeed([&] {
             auto p = sound();
             // Adds 65536 to the count of 3, far beyond the three ids that follow.
             p.index[10] = 1;
             return p;
         }())},
        {"pair_counts_differ", jamPairSeed(jamPair({3, 9}, {1}))},
        {"pair_not_ascending", jamPairSeed(jamPair({9, 3}, {1, 2}))},
        {"pair_level_0", jamPairSeed(jamPair({3}, {0}))},
        {"record", jamRecordSeed(2, {{3, 12}, {70000, 255}})},
        {"record_no_levels", jamRecordSeed(0, {})},
        {"record_count_beyond", jamRecordSeed(0xFFFFFFFF, {{3, 12}})},
        {"record_short",
         [] {
             auto r = jamRecordSeed(0, {});
             // One kind byte and 19 bytes of the record remain, so it breaks off inside the bounds
             // of the descriptor.
             r.resize(20);
             return r;
         }()},
    };
    map::testing::expectCommittedFuzzSeeds(__FILE__, "jamtables_fuzz", seeds);
}

}  // namespace
}  // namespace routing::multimap
