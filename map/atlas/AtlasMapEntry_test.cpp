/*
 * Checks the map order, the keys, the file comparisons and the name helpers against small
 * hand-made inputs. Headers are written by the map writer and read back through readHeader, so the
 * order tests work on parsed headers and need no files. Tests that depend on size, time or content
 * use a fixture with a temporary device root, where paths such as \Maps\a.ym2 lead to host files.
 * Most groups run a table of cases, and each case carries a name or value that shows up when it
 * fails.
 */
#include "map/atlas/AtlasMapEntry.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/testing/TempDeviceRoot.h"
#include "map/atlas/AtlasFileRecord.h"
#include "map/testing/BorrowedSource.h"
#include "mapwriter/MapHeaderWriter.h"

namespace map {
namespace {

using writer::MapHeader;

// Header flag that turns a map into a routing map in the cases below.
constexpr std::uint32_t kRouting = 1u << 21;

// With kRouting set, dataOffset also picks the routing layout: 0 gives the first, and the cases
// use 496 for the second. The default size is shared, so maps tie on size unless a case sets it.
MapHeader mapHeader(const char* magic, std::uint32_t flags = 0, std::uint32_t dataOffset = 0,
                    std::uint16_t levelB = 0, std::uint32_t size = 1000) {
    MapHeader h;
    h.magic = magic;
    h.flags = flags;
    h.dataOffset = dataOffset;
    h.secondLevel = levelB;
    h.dataSize = size;
    h.level = 20;
    return h;
}

// Places the header behind offset zero bytes in memory, as a container would hold it, and reads it
// from there. Folder and file serve as names for sorting; nothing is opened under them.
AtlasMapEntry mapEntry(const MapHeader& h, const char16_t* folder = u"\\A",
                       const char16_t* file = u"\\A\\m.ym2", std::uint32_t offset = 0) {
    std::vector<std::uint8_t> bytes(offset, 0);
    const std::vector<std::uint8_t> head = writer::writeMapHeader(h);
    bytes.insert(bytes.end(), head.begin(), head.end());
    testing::BorrowedSource source(bytes.data(), bytes.size());
    AtlasMapEntry e(MapFileRef{os::String(folder), os::String(file)}, offset);
    // An EXPECT is needed because the function returns a value, and gtest's fatal ASSERT works
    // only in functions returning void.
    EXPECT_TRUE(e.readHeader(source));
    return e;
}

TEST(AtlasMapEntry, ReadsTheHeaderAtItsOffsetAndCopiesWhole) {
    MapHeader h = mapHeader("GYRM", kRouting, 496, 7);
    h.stamp = 0xCAFE;
    const AtlasMapEntry e = mapEntry(h, u"\\A", u"\\A\\c.ym7", 24);
    const AtlasMapEntry copy = e;
    EXPECT_EQ(copy.offset(), 24u);
    EXPECT_EQ(copy.header().identity(), 0xCAFEu);
    EXPECT_EQ(copy.header().levelValueB(), 7);
    EXPECT_TRUE(AtlasMapEntry::sameFile(e, copy));
    // The file path is the same here and just the folder differs, which already makes it another
    // file. The next check changes nothing but the case of one letter.
    EXPECT_FALSE(AtlasMapEntry::sameFile(e, mapEntry(h, u"\\B", u"\\A\\c.ym7")));
    EXPECT_FALSE(AtlasMapEntry::sameFile(e, mapEntry(h, u"\\A", u"\\A\\C.ym7")));
}

// Several cases set the later criteria against the deciding one, so a rule applied too early or
// too late shows up. Level 9 in folder \Z must beat level 3 in \A, and a second layout with level
// 1 must beat a first layout with level 9.
TEST(AtlasMapEntry, AtlasMapOrder) {
    struct Case {
        const char* name;
        AtlasMapEntry a, b;
        bool aFirst, bFirst;
    };
    // In the case of two routing maps with different magics the rank decides before the layout is
    // looked at. The pair expected as false both ways differs in folder and file, which shows that
    // second-layout maps of equal size do not fall back to paths.
    const Case cases[] = {
        {"routing map before texture", mapEntry(mapHeader("GYRM", kRouting, 496)),
         mapEntry(mapHeader("GYRx")), true, false},
        {"texture before vector map", mapEntry(mapHeader("GYRx")), mapEntry(mapHeader("GYRM")), true, false},
        {"routing texture before vector map", mapEntry(mapHeader("GYRx", kRouting)),
         mapEntry(mapHeader("GYRM")), true, false},
        {"texture before routing texture's rank", mapEntry(mapHeader("GYRx", kRouting)),
         mapEntry(mapHeader("GYRM", kRouting, 496)), true, false},
        {"vector map before model", mapEntry(mapHeader("GYRM")), mapEntry(mapHeader("GY3d")), true, false},
        {"second routing layout first", mapEntry(mapHeader("GYRM", kRouting, 496, 1)),
         mapEntry(mapHeader("GYRM", kRouting, 0, 9)), true, false},
        {"higher lower view level first", mapEntry(mapHeader("GYRM", kRouting, 0, 9), u"\\Z", u"\\Z\\z.ym2"),
         mapEntry(mapHeader("GYRM", kRouting, 0, 3), u"\\A", u"\\A\\a.ym2"), true, false},
        {"larger routing map first",
         mapEntry(mapHeader("GYRM", kRouting, 496, 4, 900), u"\\A", u"\\A\\a.ym2"),
         mapEntry(mapHeader("GYRM", kRouting, 496, 4, 2000), u"\\Z", u"\\Z\\z.ym2"), false, true},
        {"equal routing maps unordered", mapEntry(mapHeader("GYRM", kRouting, 496, 4), u"\\A", u"\\A\\a.ym2"),
         mapEntry(mapHeader("GYRM", kRouting, 496, 4), u"\\Z", u"\\Z\\z.ym2"), false, false},
        {"first layout by folder", mapEntry(mapHeader("GYRM", kRouting, 0, 4, 5000), u"\\B", u"\\B\\a.ym2"),
         mapEntry(mapHeader("GYRM", kRouting, 0, 4, 100), u"\\A", u"\\A\\z.ym2"), false, true},
        {"same file by offset", mapEntry(mapHeader("GYRM"), u"\\A", u"\\A\\c.ym7", 500),
         mapEntry(mapHeader("GYRM"), u"\\A", u"\\A\\c.ym7", 24), false, true},
        {"same folder by path", mapEntry(mapHeader("GYRM"), u"\\A", u"\\A\\b.ym2"),
         mapEntry(mapHeader("GYRM"), u"\\A", u"\\A\\a.ym2"), false, true},
        {"path order counts case", mapEntry(mapHeader("GYRM"), u"\\A", u"\\A\\a.ym2"),
         mapEntry(mapHeader("GYRM"), u"\\A", u"\\A\\B.ym2"), false, true},
    };
    // Each pair is compared in both directions, because one direction alone cannot tell "after"
    // from "unordered".
    for (const Case& c : cases) {
        EXPECT_EQ(AtlasMapEntry::less(c.a, c.b), c.aFirst) << c.name;
        EXPECT_EQ(AtlasMapEntry::less(c.b, c.a), c.bFirst) << c.name;
    }
}

TEST(AtlasMapKey, BuiltFromRecordsAndEntries) {
    AtlasFileRecord record;
    // Check value and check kind differ, so the test can tell which of the two each factory takes
    // as the stamp.
    record.checkValue = 77;
    record.checkKind = 1;
    record.year = 2024;
    record.month = 5;
    record.day = 9;
    const AtlasMapKey byValue = AtlasMapKey::fromRecord(u"a.ym2", record, 3);
    EXPECT_EQ(byValue.stamp, 77u);
    EXPECT_EQ(byValue.date, (2024u << 16) | (5u << 8) | 9u);
    EXPECT_EQ(byValue.index, 3);
    EXPECT_TRUE(byValue.path.equals(os::String(u"a.ym2")));
    EXPECT_EQ(AtlasMapKey::fromRecordStamp(u"a.ym2", record, 3).stamp, 1u);

    MapHeader h = mapHeader("GYRM");
    h.stamp = 0x1234;
    h.year = 2023;
    h.month = 12;
    h.day = 31;
    const AtlasMapKey fromEntry = AtlasMapKey::fromEntry(u"m", mapEntry(h), 0);
    EXPECT_EQ(fromEntry.stamp, 0x1234u);
    EXPECT_EQ(fromEntry.date, (2023u << 16) | (12u << 8) | 31u);

    // A default key has stamp 0 and therefore compares by path; index -1 marks that it belongs to
    // no list position.
    const AtlasMapKey fresh;
    EXPECT_TRUE(fresh.path.isEmpty());
    EXPECT_EQ(fresh.stamp, 0u);
    EXPECT_EQ(fresh.date, 0u);
    EXPECT_EQ(fresh.index, -1);
}

TEST(AtlasMapKey, StampsFirstPathsWhenEitherStampIsZero) {
    auto key = [](const char16_t* path, std::uint32_t stamp, std::uint32_t date) {
        return AtlasMapKey{os::String(path), stamp, date, -1};
    };
    struct Case {
        const char* name;
        AtlasMapKey a, b;
        int expected;
    };
    // The dates in the cases with a zero stamp are partly unequal to show that they are ignored:
    // "x" with 0 and date 1 equals "x" with 5 and date 7. In "stamp decides" the smaller stamp
    // wins although its path and date are both greater.
    const Case cases[] = {
        {"same stamp and date, other paths", key(u"x", 5, 1), key(u"y", 5, 1), 0},
        {"stamp decides", key(u"z", 4, 9), key(u"a", 5, 1), -1},
        {"date decides", key(u"a", 5, 2), key(u"a", 5, 1), 1},
        {"stamp 0 matches only by path", key(u"x", 0, 1), key(u"x", 5, 7), 0},
        {"stamp 0, other path", key(u"x", 5, 1), key(u"y", 0, 1), -1},
        {"both 0, paths", key(u"b", 0, 0), key(u"a", 0, 0), 1},
    };
    // All three functions are held to one expected value, so a change to one that breaks their
    // agreement fails here.
    for (const Case& c : cases) {
        EXPECT_EQ(AtlasMapKey::compare(c.a, c.b), c.expected) << c.name;
        EXPECT_EQ(AtlasMapKey::equal(c.a, c.b), c.expected == 0) << c.name;
        EXPECT_EQ(AtlasMapKey::less(c.a, c.b), c.expected < 0) << c.name;
    }
    // Stamp 2 comes before 9, and the two keys with stamp 2 are ordered by their dates 3 and 5.
    std::vector<AtlasMapKey> keys = {key(u"c", 9, 1), key(u"b", 2, 5), key(u"a", 2, 3)};
    sortKeys(keys);
    EXPECT_TRUE(keys[0].path.equals(os::String(u"a")));
    EXPECT_TRUE(keys[1].path.equals(os::String(u"b")));
    EXPECT_TRUE(keys[2].path.equals(os::String(u"c")));
}

TEST(AtlasMapKey, SortingKeysOfMixedStampsStaysInsideTheList) {
    // With stamp 0 beside non-zero stamps the order is not transitive
    // (1/"C" < 2/"A" by stamp, 2/"A" < 0/"B" and 0/"B" < 1/"C" by path):
    // keys read from a hostile index must still sort without running off
    // the list, and keep every key.
    std::uint32_t state = 12345;
    // A small generator with a fixed seed makes every run sort the same lists. The state wraps as
    // unsigned arithmetic, and the upper half is returned, giving 0 to 65535.
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    };
    for (int round = 0; round < 50; ++round) {
        std::vector<AtlasMapKey> keys;
        // Lists hold 100 to 999 keys.
        const std::int32_t count = 100 + static_cast<std::int32_t>(next() % 900);
        for (std::int32_t i = 0; i < count; ++i) {
            // One letter and its terminator: with 26 possible paths, duplicates are certain in
            // each list.
            const char16_t path[2] = {static_cast<char16_t>(u'A' + next() % 26), 0};
            // About a third of the keys get stamp 0 and the others 1 to 50, so both ways of
            // comparing meet within one sort.
            const std::uint32_t stamp = next() % 3 == 0 ? 0 : 1 + next() % 50;
            keys.push_back(AtlasMapKey{os::String(path), stamp, next() % 4, i});
        }
        sortKeys(keys);
        ASSERT_EQ(keys.size(), static_cast<std::size_t>(count));
        // The order itself is not checked, since mixed stamps allow no single right one. Instead
        // each key's index marks its place: with the size unchanged and every place marked, no key
        // was lost or doubled.
        std::vector<bool> seen(keys.size(), false);
        for (const AtlasMapKey& k : keys) {
            // The range checks must be fatal, because the index is used as a subscript right after
            // them.
            ASSERT_GE(k.index, 0);
            ASSERT_LT(k.index, count);
            seen[static_cast<std::size_t>(k.index)] = true;
        }
        EXPECT_EQ(std::count(seen.begin(), seen.end(), true), count);
    }
}

// gtest builds a new fixture for each test, so files written by one test are not seen by another.
class AtlasFilesTest : public ::testing::Test {
protected:
    void setTime(const std::string& relative, std::int64_t seconds) {
        // The first value is the access time and the second the modification time, which is the
        // one compareWithFile reads.
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        // A failing ASSERT leaves just this helper; the calling test goes on with the old file
        // time.
        ASSERT_EQ(utimensat(AT_FDCWD, root_.hostOf(relative).c_str(), times, 0), 0);
    }
    os::testing::TempDeviceRoot root_;
};

TEST_F(AtlasFilesTest, CompareWithFileAllowsLessThanThreeSeconds) {
    root_.makeFolder("Maps");
    root_.writeFile("Maps/a.ym2", std::string(40, 'x'));
    // 2024-03-01 12:00:00 UTC.
    constexpr std::int64_t kRecorded = 1709294400;
    AtlasFileRecord record;
    record.fileSize = 40;
    record.mapOffset = 0;
    record.year = 2024;
    record.month = 3;
    record.day = 1;
    record.hour = 12;
    const os::String path(u"\\Maps\\a.ym2");
    struct Case {
        std::int64_t delta;
        int expected;
    };
    // Differences of 2 and 3 seconds stand on either side of the limit, and both signs are tried
    // because the distance is absolute.
    for (const Case& c : {Case{0, 1}, Case{2, 1}, Case{-2, 1}, Case{3, 0}, Case{-3, 0}, Case{3600, 0}}) {
        setTime("Maps/a.ym2", kRecorded + c.delta);
        EXPECT_EQ(AtlasFileRecord::compareWithFile(record, path, 0), c.expected) << c.delta << " s";
    }
    // Puts the time back to a perfect match, so that the -1 results that follow can come from
    // nothing but offset and size.
    setTime("Maps/a.ym2", kRecorded);
    EXPECT_EQ(AtlasFileRecord::compareWithFile(record, path, 24), -1);  // other offset
    record.fileSize = 41;
    EXPECT_EQ(AtlasFileRecord::compareWithFile(record, path, 0), -1);  // other size
    record.fileSize = 0;
    // A missing file counts as size 0, so with a recorded size of 0 it passes the size and offset
    // test. It then fails on time and gives 0, not -1.
    EXPECT_EQ(AtlasFileRecord::compareWithFile(record, os::String(u"\\Maps\\gone.ym2"), 0), 0);
}

TEST_F(AtlasFilesTest, FileWordSum) {
    root_.writeFile("empty", "");
    // The explicit length is needed because the literal contains zero bytes, at which a plain
    // string construction would stop.
    root_.writeFile("five", std::string("\x01\x00\x00\x00\x05", 5));
    EXPECT_EQ(fileWordSum(u"\\empty"), 0u);
    EXPECT_EQ(fileWordSum(u"\\five"), 0u - 6u);

    // Longer than any read buffer, ending inside a word.
    std::string big(200003, '\0');
    // The expected sum is built byte by byte, each shifted to its place in its word. 200003 bytes
    // are 50000 whole words and three bytes, and the absent fourth byte adds nothing, just as zero
    // padding would.
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<char>(i * 7 + 3);
        // Going through uint8_t keeps bytes from 0x80 up from being sign-extended where char is
        // signed.
        sum += static_cast<std::uint32_t>(static_cast<std::uint8_t>(big[i])) << (8 * (i % 4));
    }
    root_.writeFile("big", big);
    EXPECT_EQ(fileWordSum(u"\\big"), 0u - sum);
}

TEST(AtlasMapNames, StoredAndResolved) {
    const MapNameSettings relative{false, os::String(u"\\Atlas")};
    const MapNameSettings full{true, os::String(u"\\Atlas")};
    EXPECT_EQ(std::u16string(storedMapName(relative, u"\\Atlas\\Maps\\a.ym2").c_str()), u"Maps\\a.ym2");
    EXPECT_EQ(std::u16string(storedMapName(full, u"\\Atlas\\Maps\\a.ym2").c_str()), u"\\Atlas\\Maps\\a.ym2");

    struct Case {
        const MapNameSettings* settings;
        const char16_t* stored;
        const char16_t* resolved;
    };
    // Under full paths a name without a leading separator stays as it is, with no folder put
    // before it. Under relative names \Other/b.ym2 starts with a backslash and so bypasses \Atlas.
    const Case cases[] = {
        {&full, u"/card/maps/a.ym2", u"\\card\\maps\\a.ym2"},
        {&full, u"maps/a.ym2", u"maps\\a.ym2"},
        {&relative, u"\\Other/b.ym2", u"\\Other\\b.ym2"},
        {&relative, u"Maps\\a.ym2", u"\\Atlas\\Maps\\a.ym2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::u16string(resolveMapName(*c.settings, c.stored).c_str()), c.resolved)
            << std::u16string(c.stored).size();
}

TEST(AtlasMapNames, MapFormatExtensionsIgnoreCase) {
    struct Case {
        const char16_t* extension;
        bool expected;
    };
    // The last four are no plain map formats: containers and "yti" have their own tests,
    // isContainerExtension and isKnownByIdentity.
    for (const Case& c : {Case{u"ym2", true}, Case{u"YM2", true}, Case{u"Ytx", true}, Case{u"y3D", true},
                          Case{u"ym7", false}, Case{u"ym3", false}, Case{u"yti", false}, Case{u"", false}})
        EXPECT_EQ(isMapFormatExtension(c.extension), c.expected) << std::u16string(c.extension).size();
}

TEST_F(AtlasFilesTest, RecognisedMapFiles) {
    const std::vector<std::uint8_t> map =
        writer::writeVectorMapFile(mapHeader("GYRM", writer::kClassicLayoutFlag, 0, 0, 496),
                                   writer::MapHeaderExtension{}, 496);
    const std::string bytes(map.begin(), map.end());
    // The same valid bytes are stored under two names. "a.YM2" passes because case is ignored,
    // while "b.ym7" fails because the data is a vector map and the container rule needs a
    // container format as well as a container extension.
    root_.writeFile("a.YM2", bytes);
    root_.writeFile("b.ym7", bytes);
    // The reverse case: the extension fits but no format accepts the data.
    root_.writeFile("c.ym2", "not a map");
    EXPECT_TRUE(isRecognisedMapFile(u"\\a.YM2"));
    EXPECT_FALSE(isRecognisedMapFile(u"\\b.ym7"));
    EXPECT_FALSE(isRecognisedMapFile(u"\\c.ym2"));
    EXPECT_FALSE(isRecognisedMapFile(u"\\missing.ym2"));
    EXPECT_FALSE(isRecognisedMapFile(os::String()));
}

TEST(AtlasMapEntry, RectAreaDoesNotOverflow) {
    // The width is 200000 and the height 50000; their product 1e10 is beyond 32 bits, yet a double
    // holds it exactly, so plain equality is enough.
    EXPECT_EQ(rectArea(os::Rect(-100000, 0, 100000, 50000)), 1e10);
    EXPECT_EQ(rectArea(os::Rect(5, 5, 5, 9)), 0.0);
}

}  // namespace
}  // namespace map
