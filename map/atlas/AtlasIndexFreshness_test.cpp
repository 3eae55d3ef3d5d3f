/*
 * Exercises the freshness checks on small atlases written into a temporary device root. The
 * fixture first writes maps or containers and returns a description of an index that matches them;
 * a test then changes the files or the description and writes the index last. Sizes, times and
 * identity words agree at the start, so a stale answer comes from the one thing that was changed.
 * Containers must be written before their stamps are looked up, because writing them is what
 * records the stamps. Tables of cases that change the disk clear the folder after each case.
 */
#include "map/atlas/AtlasIndexFreshness.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/streams/FileStreams.h"
#include "base/testing/TempDeviceRoot.h"
#include "map/atlas/AtlasContent.h"
#include "map/atlas/AtlasIndexLayout.h"
#include "map/atlas/MapDiscovery.h"
#include "map/formats/MapFormatDetectors.h"
#include "map/testing/AtlasFixtures.h"
#include "mapwriter/AtlasIndexWriter.h"
#include "mapwriter/MapHeaderWriter.h"

namespace map {
namespace {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;

// The last-write time of every file the tests make and the time their
// records hold.
constexpr std::int64_t kTime = testing::kAtlasFileTime;
// The size the records state for each generated map. It has to equal the real file size, since a
// difference in size alone makes an index stale.
constexpr std::uint32_t kMapSize = 600;

// 0 minus the sum of the little-endian words, the last one zero-padded.
std::uint32_t wordSum(const Bytes& bytes) {
    // Computed here apart from the code under test, so that the two can be held against each
    // other. The bytes 01 00 00 00 02 give the words 1 and 2, the sum 3 and the result 0xFFFFFFFD;
    // larger sums wrap at 32 bits.
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        std::uint32_t word = 0;
        for (std::size_t k = 0; k < 4 && i + k < bytes.size(); ++k)
            word |= std::uint32_t{bytes[i + k]} << (8 * k);
        sum += word;
    }
    return 0u - sum;
}

class FreshnessTest : public ::testing::Test {
public:
    // Public: the case tables change the files through the fixture.
    void put(const std::string& relative, const Bytes& bytes, std::int64_t time = kTime) {
        // The time is set after the write, because writing stamps the file with the current time
        // and the records expect kTime.
        testing::putFile(root_, relative, bytes);
        setTime(relative, time);
    }
    void setTime(const std::string& relative, std::int64_t seconds) {
        // The first element is the access time and the second the write time, both in whole
        // seconds.
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, root_.hostOf(relative).c_str(), times, 0), 0);
    }
    // Renaming keeps the last-write time, so a renamed file still agrees with its record in size
    // and time.
    void rename(const std::string& from, const std::string& to) {
        ASSERT_EQ(std::rename(root_.hostOf(from).c_str(), root_.hostOf(to).c_str()), 0);
    }
    void remove(const std::string& relative) { ASSERT_EQ(std::remove(root_.hostOf(relative).c_str()), 0); }

    // "plain": two plain maps and an index that matches them.
    w::AtlasIndexDescription plainAtlas() {
        // The identity words 0xA1 and 0xB2 appear in the maps, the file records and the map
        // entries alike. The cases rely on the order: record 0 is a.ym2 and record 1 is b.ym2.
        put("plain/a.ym2", testing::classicVectorMap(0xA1));
        put("plain/b.ym2", testing::classicVectorMap(0xB2));
        w::AtlasIndexDescription d;
        d.files = {testing::datedFileRecord("a.ym2", kMapSize, 0xA1),
                   testing::datedFileRecord("b.ym2", kMapSize, 0xB2)};
        d.entries = {testing::datedMapEntry("a.ym2", 0xA1), testing::datedMapEntry("b.ym2", 0xB2)};
        return d;
    }

    // A ".ym7" atlas file whose own index numbers its maps.
    w::WrittenIndexContainer container(const std::string& relative,
                                       const std::vector<std::uint32_t>& stamps) {
        w::AtlasIndexDescription d;
        std::vector<Bytes> maps;
        for (std::uint32_t stamp : stamps) {
            // The maps of a container share one name in its own index and are told apart by their
            // stamps.
            d.files.push_back(testing::datedFileRecord("m.ym2", kMapSize, stamp));
            d.entries.push_back(testing::datedMapEntry("m.ym2", stamp));
            maps.push_back(testing::classicVectorMap(stamp));
        }
        w::IndexContainer c;
        c.index = w::writeAtlasIndex(d).bytes;
        c.maps = maps;
        const w::WrittenIndexContainer written = w::writeIndexContainer(c);
        put(relative, written.bytes);
        // Writing the same description again gives the stamp of the index just embedded. A second
        // container at the same path replaces the stamp of the first.
        stamps_[relative] = w::writeAtlasIndex(d).stamp;
        return written;
    }

    // "packs": two atlas files, and an index that merged both: per
    // container a record of its index and one of each map, its sub-atlas
    // entry and its trailer key.
    w::AtlasIndexDescription packedAtlas() {
        // Both containers come first, because the records below need their sizes, offsets and
        // stamps.
        const w::WrittenIndexContainer a = container("packs/a.ym7", {0xC1});
        const w::WrittenIndexContainer b = container("packs/b.ym7", {0xC2, 0xC3});
        w::AtlasIndexDescription d;
        // The offset tells the records apart: one at the header size stands for the container's
        // index and carries its stamp, one at a map offset stands for a map and carries its
        // identity word. That makes five records for three maps.
        d.files = {testing::datedFileRecord("a.ym7", a.bytes.size(), stamps_["packs/a.ym7"], 1, a.headerSize),
                   testing::datedFileRecord("a.ym7", a.bytes.size(), 0xC1, 1, a.mapOffsets[0]),
                   testing::datedFileRecord("b.ym7", b.bytes.size(), stamps_["packs/b.ym7"], 1, b.headerSize),
                   testing::datedFileRecord("b.ym7", b.bytes.size(), 0xC2, 1, b.mapOffsets[0]),
                   testing::datedFileRecord("b.ym7", b.bytes.size(), 0xC3, 1, b.mapOffsets[1])};
        d.entries = {testing::datedMapEntry("a.ym7", 0xC1, a.mapOffsets[0]),
                     testing::datedMapEntry("b.ym7", 0xC2, b.mapOffsets[0]),
                     testing::datedMapEntry("b.ym7", 0xC3, b.mapOffsets[1])};
        w::IndexSubAtlas subA;
        subA.folder = u"a.ym7";
        subA.indexOffset = a.headerSize;
        subA.mapNumbers = {0};
        subA.stamp = stamps_["packs/a.ym7"];
        // Starts as a copy of the first sub-atlas, so each field that differs has to be set again.
        // The map numbers are positions in the entries above: 0 lies in a.ym7, 1 and 2 in b.ym7.
        w::IndexSubAtlas subB = subA;
        subB.folder = u"b.ym7";
        subB.indexOffset = b.headerSize;
        subB.mapNumbers = {1, 2};
        subB.stamp = stamps_["packs/b.ym7"];
        d.subAtlases = {subA, subB};
        return d;
    }

    void writeIndex(const std::string& relative, const w::AtlasIndexDescription& d) {
        put(relative, w::writeAtlasIndex(d).bytes);
    }

    // A file put at "plain/a.ym2" here is seen by the code under test as "\plain\a.ym2".
    os::testing::TempDeviceRoot root_;
    // The index stamp of each container written, by path.
    std::map<std::string, std::uint32_t> stamps_;
};

// Both maps rewritten without identity words, b's record too; b comes out
// on another day, or the content would take the two for one release.
Bytes withoutIdentities(FreshnessTest& t, w::AtlasIndexDescription& d) {
    // An identity of 0 stands for a map without one. The record of a.ym2 is left to the caller,
    // who gets the bytes back to work out its size and sum.
    const Bytes bytes = testing::classicVectorMap(0);
    t.put("plain/a.ym2", bytes);
    t.put("plain/b.ym2", testing::classicVectorMap(0, 2));
    d.files[1].checkValue = 0;
    return bytes;
}

// The gates of the index header, for the full check and, where the quick
// check has containers to compare, for it too.
TEST_F(FreshnessTest, HeaderGatesOfBothChecks) {
    struct Case {
        const char* name;
        std::function<void(w::AtlasIndexDescription&)> change;
        bool fullStale;
        bool quickStale;
    };
    // The rows sit on both sides of each limit: 67 and 68 for the full check, 68 and 69 for the
    // quick one, 79 just above the newest, and 18 and 19 for the minimum level.
    const Case cases[] = {
        {"as written", [](w::AtlasIndexDescription&) {}, false, false},
        {"version 67", [](w::AtlasIndexDescription& d) { d.version = 67; }, true, true},
        {"version 68: the full check only", [](w::AtlasIndexDescription& d) { d.version = 68; }, false, true},
        {"version 69", [](w::AtlasIndexDescription& d) { d.version = 69; }, false, false},
        {"version 79", [](w::AtlasIndexDescription& d) { d.version = 79; }, true, true},
        {"creation stopped before its last rewrite", [](w::AtlasIndexDescription& d) { d.flags = 0; }, true,
         true},
        {"minimum level 18", [](w::AtlasIndexDescription& d) { d.minimumLevel = 18; }, true, true},
        {"minimum level 19", [](w::AtlasIndexDescription& d) { d.minimumLevel = 19; }, false, false},
    };
    // Built once, since the rows change only a copy of the description and leave the maps and
    // containers alone.
    w::AtlasIndexDescription plain = plainAtlas();
    w::AtlasIndexDescription packs = packedAtlas();
    const AtlasLocation plainAt(testing::asciiText("\\plain"), true);
    const AtlasLocation packsAt(testing::asciiText("\\packs"), true);
    // A single-file location would send the quick check straight to the full one, and the two
    // columns could not differ.
    ASSERT_FALSE(plainAt.singleFile);
    ASSERT_FALSE(packsAt.singleFile);
    for (const Case& c : cases) {
        w::AtlasIndexDescription p = plain;
        c.change(p);
        writeIndex("plain/Index.078.yti", p);
        EXPECT_EQ(AtlasIndex::fullCheck(plainAt), c.fullStale) << c.name;
        // Without containers the quick check reads the header and then
        // hands over to the full check.
        EXPECT_EQ(AtlasIndex::quickCheck(plainAt), c.quickStale) << c.name;
        // In each row that is stale for the full check the quick check is stale too, so the full
        // result is the combined one. For version 68 the quick check refuses the header and the
        // full check overrules it.
        EXPECT_EQ(AtlasIndex::isOutOfDate(plainAt), c.fullStale) << c.name;

        // The same change on an atlas with containers, where the quick check goes on to the table
        // and the trailer instead of handing over.
        w::AtlasIndexDescription k = packs;
        c.change(k);
        writeIndex("packs/Index.078.yti", k);
        EXPECT_EQ(AtlasIndex::fullCheck(packsAt), c.fullStale) << c.name;
        EXPECT_EQ(AtlasIndex::quickCheck(packsAt), c.quickStale) << c.name;
        // Stale only if both checks say so: the version 68 row gives true and false, hence false.
        EXPECT_EQ(AtlasIndex::isOutOfDate(packsAt), c.fullStale && c.quickStale) << c.name;
    }
}

// The entry flags are the maps' answers to queries of their own: whatever
// they hold, they say nothing of whether the index still matches the files.
TEST_F(FreshnessTest, EntryFlagsDoNotDecideFreshness) {
    const std::uint8_t flags[] = {0x00, 0x08, 0x09, 0x0C, 0x10, 0x14, 0x18, 0x28, 0x58, 0xFF};
    const AtlasLocation plainAt(testing::asciiText("\\plain"), true);
    const AtlasLocation packsAt(testing::asciiText("\\packs"), true);
    w::AtlasIndexDescription plain = plainAtlas();
    w::AtlasIndexDescription packs = packedAtlas();
    for (const std::uint8_t f : flags) {
        w::AtlasIndexDescription p = plain;
        // Only the second entry is changed; files and file records stay as they match.
        p.entries[1].entryFlags = f;
        writeIndex("plain/Index.078.yti", p);
        EXPECT_FALSE(AtlasIndex::fullCheck(plainAt)) << int{f};
        EXPECT_FALSE(AtlasIndex::isOutOfDate(plainAt)) << int{f};

        w::AtlasIndexDescription k = packs;
        k.entries[1].entryFlags = f;
        writeIndex("packs/Index.078.yti", k);
        // The quick check settles this one alone, because its false ends the question before the
        // full check runs.
        EXPECT_FALSE(AtlasIndex::isOutOfDate(packsAt)) << int{f};
    }
}

// Each map file against its record: size, offset, time within 2 seconds,
// else the check kind's content test; files added, removed and renamed.
TEST_F(FreshnessTest, MapFilesAgainstTheirRecords) {
    struct Case {
        const char* name;
        std::function<void(FreshnessTest&, w::AtlasIndexDescription&)> change;
        bool stale;
    };
    // Each change may touch the files, the description or both. It runs before the index is
    // written, so changes to the description reach the disk.
    const Case cases[] = {
        {"touched, identity word unchanged",
         [](FreshnessTest& t, w::AtlasIndexDescription&) { t.setTime("plain/a.ym2", kTime + 60); }, false},
        {"touched, record without identity, 2 s later",
         [](FreshnessTest& t, w::AtlasIndexDescription& d) {
             // The record's 0 differs from the identity 0xA1 in the file, so the content test
             // would fail. A fresh answer shows that two seconds still count as the same time.
             d.files[0].checkValue = 0;
             t.setTime("plain/a.ym2", kTime + 2);
         },
         false},
        {"touched, record without identity, 2 s earlier",
         [](FreshnessTest& t, w::AtlasIndexDescription& d) {
             d.files[0].checkValue = 0;
             t.setTime("plain/a.ym2", kTime - 2);
         },
         false},
        {"touched, record without identity, 3 s later",
         [](FreshnessTest& t, w::AtlasIndexDescription& d) {
             // One second past the tolerance the content decides, and 0 against 0xA1 is stale.
             d.files[0].checkValue = 0;
             t.setTime("plain/a.ym2", kTime + 3);
         },
         true},
        {"touched, record without identity, 3 s earlier",
         [](FreshnessTest& t, w::AtlasIndexDescription& d) {
             d.files[0].checkValue = 0;
             t.setTime("plain/a.ym2", kTime - 3);
         },
         true},
        // Maps without identity words, matched by path: the record of a
        // word sum carries the sum where a stamp would stand.
        {"word sum of the whole file",
         [](FreshnessTest& t, w::AtlasIndexDescription& d) {
             // The bytes are needed before the record can be built, as its size and sum come from
             // them. The move of 60 seconds forces the sum to be read.
             const Bytes bytes = withoutIdentities(t, d);
             t.setTime("plain/a.ym2", kTime + 60);
             d.files[0] = testing::datedFileRecord("a.ym2", bytes.size(), wordSum(bytes), 2);
         },
         false},
        {"word sum that differs",
         [](FreshnessTest& t, w::AtlasIndexDescription& d) {
             const Bytes bytes = withoutIdentities(t, d);
             t.setTime("plain/a.ym2", kTime + 60);
             // Size and path still agree, so the sum that is off by one is all that can make this
             // stale.
             d.files[0] = testing::datedFileRecord("a.ym2", bytes.size(), wordSum(bytes) + 1, 2);
         },
         true},
        {"word sum not needed while the time holds",
         [](FreshnessTest& t, w::AtlasIndexDescription& d) {
             const Bytes bytes = withoutIdentities(t, d);
             // 12345 stands in for a wrong sum. It goes unnoticed because the matching time ends
             // the check before the content is read.
             d.files[0] = testing::datedFileRecord("a.ym2", bytes.size(), 12345, 2);
         },
         false},
        {"renamed, both with identity words",
         [](FreshnessTest& t, w::AtlasIndexDescription&) { t.rename("plain/a.ym2", "plain/z.ym2"); }, false},
        {"renamed, record without identity",
         [](FreshnessTest& t, w::AtlasIndexDescription& d) {
             // Without an identity the record is matched by path, and a.ym2 finds no partner in
             // z.ym2. With identity words the same rename is accepted in the case above.
             d.files[0].checkValue = 0;
             t.rename("plain/a.ym2", "plain/z.ym2");
         },
         true},
        {"other identity word",
         [](FreshnessTest& t, w::AtlasIndexDescription&) {
             // The new map has the same size and gets the same time, so only the identity word,
             // 0xA7 instead of 0xA1, can give it away.
             t.put("plain/a.ym2", testing::classicVectorMap(0xA7));
         },
         true},
        {"other size", [](FreshnessTest&, w::AtlasIndexDescription& d) { d.files[0].fileSize += 4; }, true},
        {"other map offset", [](FreshnessTest&, w::AtlasIndexDescription& d) { d.files[0].mapOffset = 8; },
         true},
        {"one file more",
         [](FreshnessTest& t, w::AtlasIndexDescription&) {
             t.put("plain/c.ym2", testing::classicVectorMap(0xC3));
         },
         true},
        {"one file fewer", [](FreshnessTest& t, w::AtlasIndexDescription&) { t.remove("plain/b.ym2"); },
         true},
        {"no map left",
         [](FreshnessTest& t, w::AtlasIndexDescription&) {
             // An atlas without maps is stale by itself, before any record is compared. The index
             // is still read, so the count below holds here too.
             t.remove("plain/a.ym2");
             t.remove("plain/b.ym2");
         },
         true},
    };
    const AtlasLocation location(testing::asciiText("\\plain"), true);
    for (const Case& c : cases) {
        root_.makeFolder("plain");
        w::AtlasIndexDescription d = plainAtlas();
        c.change(*this, d);
        writeIndex("plain/Index.078.yti", d);
        // Starts at a value no index reports, so the check below shows that the count was really
        // set.
        std::int32_t mapCount = -1;
        EXPECT_EQ(AtlasIndex::fullCheck(location, &mapCount), c.stale) << c.name;
        // The count comes from the index header before the files are compared, so it is 2 even
        // where maps were added or removed.
        EXPECT_EQ(mapCount, 2) << c.name;
        // Clears away added and renamed files such as c.ym2 and z.ym2, which would otherwise count
        // as extra maps in the next case.
        ASSERT_TRUE(os::File::remove(os::Path(testing::asciiText("\\plain")), true));
    }
}

// A nested index file counts as the same when its size holds and either its
// time or its own stamp does.
TEST_F(FreshnessTest, NestedIndexesByTimeElseByStamp) {
    // This index lists n.ym2, which is not put on disk: the outer check looks at the nested index
    // file and does not follow its records.
    w::AtlasIndexDescription nested;
    nested.files = {testing::datedFileRecord("n.ym2", kMapSize, 0xD4)};
    nested.entries = {testing::datedMapEntry("n.ym2", 0xD4)};
    const w::WrittenAtlasIndex nestedIndex = w::writeAtlasIndex(nested);
    const Bytes nestedBytes = nestedIndex.bytes;
    struct Case {
        const char* name;
        std::int64_t time;
        std::uint32_t check;
        bool present;
        bool stale;
    };
    // The check column is what the outer index recorded as the nested stamp. Where the time holds,
    // a wrong value there does no harm, because the stamp is compared only after the time has
    // moved.
    const Case cases[] = {
        {"same time", kTime, 0, true, false},
        {"other time, same stamp", kTime + 3600, nestedIndex.stamp, true, false},
        {"other time, other stamp", kTime + 3600, nestedIndex.stamp + 1, true, true},
        {"same time, other stamp", kTime, nestedIndex.stamp + 1, true, false},
        {"gone", kTime, nestedIndex.stamp, false, true},
    };
    const AtlasLocation location(testing::asciiText("\\plain"), true);
    for (const Case& c : cases) {
        w::AtlasIndexDescription d = plainAtlas();
        if (c.present) put("plain/sub/Index.yti", nestedBytes, c.time);
        // The extension yti sets this record apart from the maps, so the outer index still has two
        // map records for two maps. The forward slash is turned into a backslash before the path
        // is resolved.
        d.files.push_back(testing::datedFileRecord("sub/Index.yti", nestedBytes.size(), c.check));
        writeIndex("plain/Index.078.yti", d);
        EXPECT_EQ(AtlasIndex::fullCheck(location), c.stale) << c.name;
        // The result is not asserted, since the last case has no folder to remove.
        os::File::remove(os::Path(testing::asciiText("\\plain\\sub")), true);
    }
}

// The quick check compares the containers with the sub-atlas table and the
// trailer, and reads no map.
TEST_F(FreshnessTest, QuickCheckOfContainers) {
    struct Case {
        const char* name;
        std::function<void(FreshnessTest&, w::AtlasIndexDescription&)> change;
        bool stale;
    };
    // The changes go either to the disk or to the description, leaving the other side as it was,
    // so each row sets the containers against an index that no longer fits them.
    const Case cases[] = {
        {"as written", [](FreshnessTest&, w::AtlasIndexDescription&) {}, false},
        {"one container more",
         [](FreshnessTest& t, w::AtlasIndexDescription&) { t.container("packs/deeper/c.ym3", {0xC9}); },
         true},
        {"a container renamed",
         [](FreshnessTest& t, w::AtlasIndexDescription&) { t.rename("packs/b.ym7", "packs/c.ym7"); }, true},
        {"a sub-atlas table naming another file, trailer as before",
         [](FreshnessTest& t, w::AtlasIndexDescription& d) {
             // The key is fixed from the old name before the folder is changed, so the trailer
             // still agrees and only the table can tell.
             d.subAtlases[1].trailerKey =
                 subAtlasTrailerKey(testing::asciiText("b.ym7"), t.stamps_["packs/b.ym7"]);
             d.subAtlases[1].folder = u"other.ym7";
         },
         true},
        {"a trailer key that no container gives",
         [](FreshnessTest&, w::AtlasIndexDescription& d) { d.subAtlases[1].trailerKey = 7; }, true},
        {"a container replaced by another release",
         [](FreshnessTest& t, w::AtlasIndexDescription&) {
             // Name and number of containers stay the same, but the new index has another stamp.
             // The description was made earlier and keeps the old one.
             t.container("packs/b.ym7", {0xC2, 0xC8});
         },
         true},
        {"no sub-atlas table", [](FreshnessTest&, w::AtlasIndexDescription& d) { d.subAtlases.clear(); },
         true},
        // The quick check never opens maps: a map changed inside a container
        // whose index is unchanged goes unnoticed until the full check.
        {"maps not read", [](FreshnessTest&, w::AtlasIndexDescription& d) { d.files[1].checkValue = 0x99; },
         false},
    };
    const AtlasLocation location(testing::asciiText("\\packs"), true);
    for (const Case& c : cases) {
        // Made anew for each case, because some cases rename or replace the containers on disk.
        w::AtlasIndexDescription d = packedAtlas();
        c.change(*this, d);
        writeIndex("packs/Index.078.yti", d);
        std::int32_t mapCount = -1;
        EXPECT_EQ(AtlasIndex::quickCheck(location, &mapCount), c.stale) << c.name;
        // The first file record lies behind a container header: the count is
        // that of the sub-atlases.
        EXPECT_EQ(mapCount, static_cast<std::int32_t>(d.subAtlases.empty() ? 3 : 2)) << c.name;
        // Removes containers that a case added or renamed, which the next case would otherwise
        // list.
        ASSERT_TRUE(os::File::remove(os::Path(testing::asciiText("\\packs")), true));
    }
}

TEST_F(FreshnessTest, SubAtlasSetKeysContainersByPathAndStamp) {
    container("packs/a.ym7", {0xC1});
    container("packs/deep/b.ym3", {0xC2});
    // Found by its extension but not a usable container, so it must appear neither in the paths
    // nor in the keys.
    put("packs/junk.ym7", Bytes(40, 7));
    const SubAtlasSet set(AtlasLocation(testing::asciiText("\\packs"), true));
    ASSERT_EQ(set.paths().size(), 2u);
    EXPECT_TRUE(set.paths()[0].equals(testing::asciiText("\\packs\\a.ym7")));
    EXPECT_TRUE(set.paths()[1].equals(testing::asciiText("\\packs\\deep\\b.ym3")));
    // The expected keys are made from upper-case paths while the files have lower-case names, so
    // this also shows that letter case does not change a key. The paths start below "\packs".
    const std::set<std::uint32_t> expected = {subAtlasTrailerKey(testing::asciiText("A.YM7"),
                                                                 stamps_["packs/a.ym7"]),
                                              subAtlasTrailerKey(testing::asciiText("DEEP\\B.YM3"),
                                                                 stamps_["packs/deep/b.ym3"])};
    EXPECT_EQ(set.keys(), expected);
    EXPECT_TRUE(set.atlasPath().equals(testing::asciiText("\\packs")));
}

TEST_F(FreshnessTest, SingleFileAtlasCountsOneMap) {
    // A folder whose only content is one container is treated as a single-file atlas, which the
    // assertion below makes sure of.
    container("single/atlas.ym7", {0xE1, 0xE2});
    const AtlasLocation location(testing::asciiText("\\single"), true);
    ASSERT_TRUE(location.singleFile);
    std::int32_t mapCount = -1;
    EXPECT_FALSE(AtlasIndex::isOutOfDate(location, &mapCount));
    // The container holds two maps, yet the atlas counts as one.
    EXPECT_EQ(mapCount, 1);
    std::vector<os::String> files;
    AtlasIndex::atlasFiles(location, files);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].equals(testing::asciiText("\\single\\atlas.ym7")));

    os::String indexPath;
    std::vector<AtlasMapEntry> entries;
    // With a fresh answer all three outputs are filled: the count, the container as the index
    // path, and the entries of both maps inside it.
    EXPECT_FALSE(AtlasIndex::needsRebuild(AtlasContent(location), &mapCount, &indexPath, &entries));
    EXPECT_TRUE(indexPath.equals(testing::asciiText("\\single\\atlas.ym7")));
    EXPECT_EQ(entries.size(), 2u);

    // A container that no longer reads is out of date, and still the
    // atlas's file for the updater.
    put("single/atlas.ym7", Bytes(300, 1));
    // This location names the container itself instead of its folder.
    const AtlasLocation broken(testing::asciiText("\\single\\atlas.ym7"), true);
    EXPECT_TRUE(AtlasIndex::isOutOfDate(broken, &mapCount));
    // The list still holds the file from the earlier call, so a size of 1 also shows that it is
    // cleared first.
    AtlasIndex::atlasFiles(broken, files);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].equals(testing::asciiText("\\single\\atlas.ym7")));
}

TEST_F(FreshnessTest, AtlasFilesOfAFolderAreItsContainers) {
    // Only the containers on disk matter here: the description is dropped and no index is written,
    // as listing the files does not need one.
    packedAtlas();
    std::vector<os::String> files;
    AtlasIndex::atlasFiles(AtlasLocation(testing::asciiText("\\packs"), true), files);
    ASSERT_EQ(files.size(), 2u);
    // Containers of the same extension keep the order in which the folder lists them.
    EXPECT_TRUE(files[0].equals(testing::asciiText("\\packs\\a.ym7")));
    EXPECT_TRUE(files[1].equals(testing::asciiText("\\packs\\b.ym7")));
}

TEST_F(FreshnessTest, MissingOrDamagedIndexesAreOutOfDate) {
    // Writes the two maps but no index, so the first check meets a missing file and the count is
    // reset to 0.
    w::AtlasIndexDescription d = plainAtlas();
    const AtlasLocation location(testing::asciiText("\\plain"), true);
    std::int32_t mapCount = -1;
    EXPECT_TRUE(AtlasIndex::isOutOfDate(location, &mapCount));
    EXPECT_EQ(mapCount, 0);

    const w::WrittenAtlasIndex written = w::writeAtlasIndex(d);
    const Bytes& bytes = written.bytes;
    // Empty, a header short of its last byte, a file table cut short.
    for (std::size_t length : {std::size_t{0}, std::size_t{155}, std::size_t{written.fileTable + 30}}) {
        // The last length keeps the whole header, so the header gates pass and the damage shows
        // only when the file records are read.
        put("plain/Index.078.yti", Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)));
        EXPECT_TRUE(AtlasIndex::isOutOfDate(location)) << length;
    }
    // The header now claims 1000 records where two were written, so reading them runs past what
    // the table holds.
    d.fileRecordCountOverride = 1000;
    writeIndex("plain/Index.078.yti", d);
    EXPECT_TRUE(AtlasIndex::fullCheck(location));
    // There are no containers here, so the quick check hands over to the full one and meets the
    // same damage.
    EXPECT_TRUE(AtlasIndex::quickCheck(location));

    // A name store alphabet without code unit 0, with which no stored name
    // could end, is damage too.
    Bytes endless = bytes;
    // The count of alphabet values is two bytes, low byte first: 0x34 and 0x12 would make 0x1234.
    const std::uint32_t values = endless[written.nameAlphabet] | (endless[written.nameAlphabet + 1] << 8);
    // The values follow the count at steps of four bytes, so the first is at 2 and the second at
    // 6. Putting 'A' in the low byte of each leaves none equal to 0.
    for (std::uint32_t k = 0; k < values; ++k) endless[written.nameAlphabet + 2 + 4 * k] = 'A';
    put("plain/Index.078.yti", endless);
    EXPECT_TRUE(AtlasIndex::fullCheck(location));
}

}  // namespace
}  // namespace map
