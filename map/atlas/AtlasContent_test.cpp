/*
 * Checks atlas collection from files to sorted entries: tests write maps and containers into a
 * temporary device root, build an AtlasContent on them and compare its lists and flags. Expected
 * offsets follow from the layout the writer gives: a container header of 12 bytes for version 0 or
 * 24 for version 1, an index of 156 bytes, then maps of 208 bytes. Other tests start from an empty
 * folder, so that what the content holds afterwards comes from the container data or the parts
 * they hand over. The order of calls matters there, since parts are put in after construction and
 * resolveParts is then called by hand.
 */
#include "map/atlas/AtlasContent.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/testing/TempDeviceRoot.h"
#include "map/MapExceptions.h"
#include "map/testing/AtlasFixtures.h"
#include "map/testing/BorrowedSource.h"
#include "mapwriter/MapHeaderWriter.h"
#include "mapwriter/MapListWriter.h"

namespace map {
namespace {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;

// A map header whose release is told by its stamp (the date is fixed).
w::MapHeader release(std::uint32_t stamp, const std::string& magic = "GYRM") {
    w::MapHeader h;
    h.magic = magic;
    h.stamp = stamp;
    h.year = 2024;
    h.month = 5;
    h.day = 17;
    h.dataSize = 208;
    return h;
}

w::MapHeader routing(std::uint32_t stamp, std::uint32_t dataOffset, std::uint16_t levelB,
                     std::uint32_t size) {
    w::MapHeader h = release(stamp);
    // Bit 21 marks a routing map here. The data offset tells the two layouts apart (496 for the
    // second, 0 for the first), while levelB and size feed the sort order.
    h.flags = 1u << 21;
    h.dataOffset = dataOffset;
    h.secondLevel = levelB;
    h.dataSize = size;
    return h;
}

std::string asText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Maps are laid down in vector order right behind the index, with one table word for each behind
// them. In version 0 the first two maps lie at 168 and 376.
std::string container(const std::vector<w::MapHeader>& maps, std::uint32_t version = 0) {
    std::vector<Bytes> bytes;
    for (const w::MapHeader& h : maps) bytes.push_back(w::writeMapHeader(h));
    return asText(w::writeContainerFile(w::atlasContainer(w::AtlasIndexHeader{}, bytes, version)));
}

// Each entry as "file@offset#stamp".
std::vector<std::string> described(const std::vector<AtlasMapEntry>& entries) {
    std::vector<std::string> out;
    for (const AtlasMapEntry& e : entries)
        out.push_back(testing::asciiOf(e.file()) + "@" + std::to_string(e.offset()) + "#" +
                      std::to_string(e.header().identity()));
    return out;
}

class AtlasContentTest : public ::testing::Test {
protected:
    void file(const std::string& relative, const std::string& bytes) const {
        testing::putFile(root_, relative, bytes);
    }
    void mapFile(const std::string& relative, const w::MapHeader& header) const {
        file(relative, asText(w::writeMapHeader(header)));
    }
    os::testing::TempDeviceRoot root_;
};

TEST_F(AtlasContentTest, ASingleContainerGivesItsMapsInAtlasMapOrder) {
    for (std::uint32_t version : {0u, 1u}) {
        SCOPED_TRACE(version);
        const std::string folder = "single" + std::to_string(version);
        // The routing map is stored last but comes first; the others keep
        // the order of their offsets in the one file.
        file(folder + "/world.ym7",
             container({release(11), release(12), release(13), routing(14, 0, 1, 208)}, version));
        // The location names the folder, yet singleFile is expected: the lone container goes
        // through the indexPath branch of collectMaps, and style files are not looked for.
        const AtlasContent content(AtlasLocation(testing::asciiText("\\" + folder), true));

        const std::string path = "\\" + folder + "\\world.ym7";
        // 168 for version 0 and 180 for version 1. The routing map, stored fourth, lies 3 * 208 =
        // 624 bytes further on, at 792 or 804.
        const std::uint32_t at = (version == 0 ? 12 : 24) + 156;
        EXPECT_EQ(described(content.entries()),
                  (std::vector<std::string>{path + "@" + std::to_string(at + 3 * 208) + "#14",
                                            path + "@" + std::to_string(at) + "#11",
                                            path + "@" + std::to_string(at + 208) + "#12",
                                            path + "@" + std::to_string(at + 2 * 208) + "#13"}));
        EXPECT_TRUE(content.parts().empty());
        EXPECT_FALSE(content.failed());
        EXPECT_TRUE(content.location().singleFile);
        EXPECT_TRUE(content.styleFiles().empty());
    }
}

TEST_F(AtlasContentTest, ContainersOfAFolderGiveEachReleaseOnce) {
    // Both files hold release 2; the ym7 files are taken before the ym3 ones.
    w::MapHeader bigger = release(2);
    // The size makes the two copies of release 2 distinguishable without making them different
    // releases; the 208 checked below shows that the copy in first.ym7 was kept.
    bigger.dataSize = 999;
    file("two/b/first.ym7", container({release(1), release(2)}));
    file("two/a/second.ym3", container({bigger, release(3)}, 1));
    mapFile("two/plain.ym2", release(4));  // plain maps only count without containers
    file("two/look.ysm", "style");

    const AtlasContent content(AtlasLocation(u"\\two", true));
    EXPECT_FALSE(content.location().singleFile);
    // Entries are sorted, so folder a leads although b was read first, whereas mapFiles keeps the
    // reading order. Release 3 is the second map of second.ym3, at 24 + 156 + 208 = 388.
    EXPECT_EQ(described(content.entries()),
              (std::vector<std::string>{"\\two\\a\\second.ym3@" + std::to_string(24 + 156 + 208) + "#3",
                                        "\\two\\b\\first.ym7@168#1", "\\two\\b\\first.ym7@376#2"}));
    EXPECT_EQ(content.entries()[2].header().size(), 208u);
    ASSERT_EQ(content.mapFiles().size(), 2u);
    EXPECT_EQ(testing::asciiOf(content.mapFiles()[0]), "\\two\\b\\first.ym7");
    EXPECT_EQ(testing::asciiOf(content.mapFiles()[1]), "\\two\\a\\second.ym3");
    ASSERT_EQ(content.styleFiles().size(), 1u);
    EXPECT_EQ(testing::asciiOf(content.styleFiles()[0]), "\\two\\look.ysm");
}

TEST_F(AtlasContentTest, MapTableWordsThatNameNoMapAreSkipped) {
    w::ContainerFile c = w::atlasContainer(w::AtlasIndexHeader{},
                                           {w::writeMapHeader(release(1)), w::writeMapHeader(release(2)),
                                            w::writeMapHeader(release(3))});
    c.trailerWords[1] = 0;    // a map left out
    c.trailerWords[2] = 100;  // inside the index: no map header
    // Word 100 plus the 12-byte header points at byte 112, within the index that fills bytes 12 to
    // 167, where no map header reads. Such a word does not refuse the container: release 1 is
    // still taken.
    file("words/a.ym7", asText(w::writeContainerFile(c)));
    const AtlasContent content(AtlasLocation(u"\\words", true));
    EXPECT_EQ(described(content.entries()), (std::vector<std::string>{"\\words\\a.ym7@168#1"}));

    // A word past the file's end is a read error, which reaches the caller.
    c.trailerWords[2] = 0xFFFFFFF0;
    // 0xFFFFFFF0 + 12 is 0xFFFFFFFC, which still fits 32 bits, so the overflow test lets the word
    // through and reading a header there throws.
    file("past/a.ym7", asText(w::writeContainerFile(c)));
    EXPECT_THROW(AtlasContent(AtlasLocation(u"\\past", true)), os::IOException);
}

// Without containers every file of a map format whose header reads is a map;
// the order puts routing maps first (the second layout before the first,
// then the higher lower view level, then the larger map), then raster
// textures, vector maps and models, and otherwise goes by folder and path.
TEST_F(AtlasContentTest, PlainMapsAreListedFromEveryFolderAndSorted) {
    mapFile("b/model.y3d", release(1, "GY3d"));
    mapFile("b/plain.ym2", release(2));
    mapFile("b/texture.ytx", release(3, "GYRx"));
    // Level 9 is the highest among the routing maps, yet this one sorts behind the others, because
    // the layout is compared before the level.
    mapFile("b/first_layout.ym2", routing(4, 0, 9, 5000));
    mapFile("b/small.ym2", routing(5, 496, 5, 600));
    mapFile("b/big.ym2", routing(6, 496, 5, 9000));
    mapFile("b/low.ym2", routing(7, 496, 2, 99999));
    mapFile("a/z.ym2", release(8));
    mapFile("a/sub/c.ym2", release(9));
    mapFile("a/B.YM2", release(10));
    mapFile("a/copy.ym2", release(2));            // the same release as b/plain.ym2
    mapFile("a/notes.txt", release(11));          // no map format
    file("a/broken.ym2", std::string(208, 'x'));  // no header
    // Release 12 has to be absent from the expected list: its bounds keep the header from being
    // accepted.
    mapFile("a/upside_down.ym2", [] {
        w::MapHeader h = release(12);
        h.minY = 1;
        return h;
    }());

    // Folder b is listed before a, so b/plain.ym2 is the copy of release 2 that stays and
    // a/copy.ym2 is dropped. The sorted result has a before b among the vector maps all the same.
    const AtlasLocation location(u"\\a", {os::String(u"\\b"), os::String(u"\\a")}, os::String(u"\\"), true);
    const AtlasContent content(location);
    std::vector<std::string> files;
    for (const AtlasMapEntry& e : content.entries()) files.push_back(testing::asciiOf(e.file()));
    EXPECT_EQ(files, (std::vector<std::string>{"\\b\\big.ym2", "\\b\\small.ym2", "\\b\\low.ym2",
                                               "\\b\\first_layout.ym2", "\\b\\texture.ytx", "\\a\\B.YM2",
                                               "\\a\\sub\\c.ym2", "\\a\\z.ym2", "\\b\\plain.ym2",
                                               "\\b\\model.y3d"}));
    EXPECT_TRUE(content.mapFiles().empty());

    // Keys for the index checks: upper-cased paths, positions in entry
    // order, sorted by stamp.
    std::vector<AtlasMapKey> keys{AtlasMapKey{}};
    // keys goes in holding one blank key; sortedKeys has to clear it, or the size would be 11
    // instead of 10.
    content.sortedKeys(keys);
    ASSERT_EQ(keys.size(), files.size());
    // Stamps 1 to 10 occur once each, so the key order is known: stamp 1 is the model, last of the
    // entries at position 9, and stamp 10 is B.YM2 at position 5.
    EXPECT_EQ(keys[0].stamp, 1u);
    EXPECT_EQ(testing::asciiOf(keys[0].path), "\\B\\MODEL.Y3D");
    EXPECT_EQ(keys[0].index, 9);
    EXPECT_EQ(keys[0].date, (2024u << 16) | (5u << 8) | 17u);
    EXPECT_EQ(keys[9].stamp, 10u);
    EXPECT_EQ(keys[9].index, 5);
}

TEST_F(AtlasContentTest, AMapListNamesTheFilesToTake) {
    mapFile("atlas/maps/listed.ym2", release(1));
    mapFile("atlas/maps/unlisted.ym2", release(2));
    // The comment line and the empty line give no file, and the blanks round the name are cut off.
    // Names in the list are relative to the atlas folder.
    file("atlas/maps.txt", asText(w::writeMapList({"# our maps", "", "  maps\\listed.ym2  "})));
    file("atlas/missing.txt", asText(w::writeMapList({"maps\\listed.ym2", "maps\\gone.ym2"})));

    const AtlasLocation location(u"\\atlas", true);
    const AtlasContent content(location, os::String(u"\\atlas\\maps.txt"));
    EXPECT_EQ(described(content.entries()), (std::vector<std::string>{"\\atlas\\maps\\listed.ym2@0#1"}));
    EXPECT_EQ(testing::asciiOf(content.entries()[0].folder()), "\\atlas");

    // Caught by hand because the message is checked as well: it carries the name as the list gives
    // it, not the full path.
    try {
        const AtlasContent broken(location, os::String(u"\\atlas\\missing.txt"));
        FAIL() << "a missing listed file must stop the collection";
    } catch (const os::FileNotFoundException& e) {
        EXPECT_EQ(testing::asciiOf(os::String(e.message())), "File 'maps\\gone.ym2' was not found");
    }
}

TEST_F(AtlasContentTest, ASingleContainerThatCannotBeReadFailsTheContent) {
    // The index claims three maps; the file holds the word of one.
    std::string fewerWords = container({release(1)});
    // Byte 48 of the index, behind the 12-byte header, is the low byte of the map count. The walk
    // over the table ends with the file, so one map is taken and nothing fails.
    fewerWords[12 + 48] = 3;
    std::string longContent = container({release(1)});
    longContent[8] = static_cast<char>(longContent[8] + 10);  // the content runs past the file
    // The failed flag tells two empty results apart: a recognised container whose content cannot
    // be passed sets it, while a foreign file stops collect before a container is opened.
    const struct {
        const char* name;
        std::string bytes;
        bool failed;
        std::size_t entries;
    } cases[] = {
        {"long_content.ym3", longContent, true, 0},
        {"fewer_words.ym7", fewerWords, false, 1},
        {"good.ym7", container({release(1)}), false, 1},
        // Not recognised at all: nothing is collected and nothing failed.
        {"foreign.ym7", asText(w::writeContainerHeader(0, 4)) + "junk", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        file(std::string("files/") + c.name, c.bytes);
        const AtlasContent content(
            AtlasLocation(testing::asciiText(std::string("\\files\\") + c.name), true));
        EXPECT_TRUE(content.location().singleFile);
        EXPECT_EQ(content.failed(), c.failed);
        EXPECT_EQ(content.entries().size(), c.entries);
    }
}

// The container's data may come from any source; what is refused adds
// nothing.
TEST_F(AtlasContentTest, ContainersAreReadFromTheSourceGiven) {
    // An empty folder gives the constructor nothing to collect, so the counts below come from
    // addContainer.
    root_.makeFolder("none");
    const Bytes good = w::writeContainerFile(
        w::atlasContainer(w::AtlasIndexHeader{},
                          {w::writeMapHeader(release(1)), w::writeMapHeader(release(2))}, 1));
    Bytes version5 = good;
    version5[4] = 5;
    Bytes noIndex = good;
    // One byte short of the whole index, so readFully meets the end of the data and the container
    // is refused before its map count is decoded.
    noIndex.resize(24 + 155);
    const struct {
        const char* what;
        Bytes bytes;
        bool taken;
        std::size_t entries;
    } cases[] = {
        {"a container of two maps", good, true, 2},
        {"version 5", version5, false, 0},
        {"an index cut short", noIndex, false, 0},
        {"no container", w::writeMapHeader(release(1)), false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AtlasContent content(AtlasLocation(u"\\none", true));
        testing::BorrowedSource source(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(content.addContainer(MapFileRef{testing::asciiText("\\m"),
                                                  testing::asciiText("\\m\\a.ym7")},
                                       source),
                  c.taken);
        EXPECT_EQ(content.entries().size(), c.entries);
    }
}

// A map word so large that adding the header's size leaves 32 bits would
// wrap round into the container's own header, where this container's bytes
// happen to read as a map header: no map is taken from there.
TEST_F(AtlasContentTest, AMapWordThatWrapsRoundNamesNoMap) {
    root_.makeFolder("wrapped");
    std::ifstream in(std::filesystem::path(__FILE__).parent_path() / "testdata" / "wrapped_map_offset.ym7",
                     std::ios::binary);
    // A missing file would leave bytes empty, and the loop at the end would then pass with nothing
    // to look at.
    ASSERT_TRUE(in);
    const Bytes bytes{std::istreambuf_iterator<char>(in), {}};
    AtlasContent content(AtlasLocation(u"\\wrapped", true));
    testing::BorrowedSource source(bytes.data(), bytes.size());
    // Whether the call succeeds or throws is left open. What counts is that no entry starts within
    // the 12-byte container header.
    try {
        content.addContainer(MapFileRef{testing::asciiText("\\wrapped"),
                                        testing::asciiText("\\wrapped\\world.ym7")},
                             source);
    } catch (const os::IOException&) {
    }
    for (const AtlasMapEntry& entry : content.entries()) EXPECT_GE(entry.offset(), 12u);
}

// A description record behind the map table cannot be decoded (its texts
// are scrambled with a key this program does not have), so the container's
// maps are taken as if there were none.
TEST_F(AtlasContentTest, AnUndecodableDescriptionRecordCountsAsAbsent) {
    w::ContainerFile c = w::atlasContainer(w::AtlasIndexHeader{}, {w::writeMapHeader(release(1))});
    // These bytes stand behind the single table word, so the stream is not at its end after the
    // walk and a record is tried. The empty parts list below shows that the part added for it was
    // removed again.
    c.trailingBytes = {7, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 5, 0, 'x', 'y', 'z', 'w', 'v'};
    file("described/a.ym7", asText(w::writeContainerFile(c)));
    const AtlasContent content(AtlasLocation(u"\\described", true));
    EXPECT_EQ(described(content.entries()), (std::vector<std::string>{"\\described\\a.ym7@168#1"}));
    EXPECT_TRUE(content.parts().empty());
    EXPECT_FALSE(content.failed());
}

TEST(AtlasEntryRecord, TheHeadIsReadAndTheScrambledRestRefused) {
    // The words are little-endian: FE FF FF FF is -2, 2C 01 00 00 is 300, and the last byte of the
    // third word makes 0x01000000. The key byte counts follow from the two version words: 300
    // needs 2 bytes, 0x01000000 needs 4.
    const std::uint8_t head[] = {0xFE, 0xFF, 0xFF, 0xFF, 0x2C, 0x01, 0, 0, 0, 0, 0, 0x01, 2, 0, 'a', 'b'};
    os::CMemoryInputStream stream(head, sizeof head);
    AtlasEntry entry;
    EXPECT_FALSE(entry.read(stream));
    EXPECT_FALSE(entry.loaded);
    EXPECT_EQ(entry.id, -2);
    EXPECT_EQ(entry.version.first, 300u);
    EXPECT_EQ(entry.version.second, 0x01000000u);
    EXPECT_EQ(entry.keyBytesA, 2);
    EXPECT_EQ(entry.keyBytesB, 4);

    // Eleven bytes end one short of the three leading words; id must stay 0 although its own four
    // bytes are there.
    os::CMemoryInputStream cut(head, 11);
    AtlasEntry short_;
    EXPECT_FALSE(short_.read(cut));
    EXPECT_EQ(short_.id, 0);

    const struct {
        std::uint32_t word;
        std::int32_t bytes;
    } cases[] = {{0, 1},     {255, 1},      {256, 2},       {65535, 2},
                 {65536, 3}, {0xFFFFFF, 3}, {0x1000000, 4}, {0xFFFFFFFF, 4}};
    for (const auto& c : cases) EXPECT_EQ(AtlasEntry::significantBytes(c.word), c.bytes) << c.word;
}

// --- atlases resolved against each other ---

AtlasEntry part(const char16_t* name, std::uint32_t major, std::vector<std::string> maps = {}) {
    AtlasEntry e;
    e.name = os::String(name);
    e.version = {major, 0};
    e.titles.add(1033, os::String(name));
    // The map files named here need not exist, because resolveParts copies entries without reading
    // their headers.
    for (const std::string& m : maps)
        e.entries.emplace_back(MapFileRef{testing::asciiText("\\p"), testing::asciiText(m)}, 0);
    return e;
}

AtlasRelation relation(const char16_t* name) { return AtlasRelation{os::String(name), 0, {}}; }

TEST_F(AtlasContentTest, ResolvedPartsGiveTheMapsOfTheAcceptedAtlases) {
    root_.makeFolder("empty");
    const AtlasLocation location(u"\\empty", true);
    struct Case {
        const char* what;
        std::vector<os::String> chosen;
        std::vector<os::String> skipped;
        std::vector<std::uint32_t> accepted;
        std::vector<std::uint32_t> dropped;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> conflicts;
        std::vector<std::string> maps;
        std::vector<std::string> conflicting;
    };
    // Parts: 0 roads v2, 1 roads v1, 2 city (conflicts with towns), 3 towns.
    const std::vector<Case> cases = {
        {"the newer version wins, the older is only shadowed",
         {},
         {},
         {0, 2},
         {3},
         {{0, 1}, {2, 3}},
         {"\\r2", "\\c"},
         {"\\r1a", "\\t"}},
        {"a chosen atlas wins over one that conflicts with it",
         {os::String(u"towns")},
         {},
         {0, 3},
         {},
         {{3, 2}, {0, 1}},
         {"\\r2", "\\t"},
         {"\\c", "\\r1a"}},
        {"a skipped atlas is dropped with its maps",
         {},
         {os::String(u"city")},
         {0},
         {2, 3},
         {{0, 1}, {2, 3}},
         {"\\r2"},
         {"\\r1a", "\\t"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AtlasContent content(location, c.chosen, c.skipped);
        ASSERT_TRUE(content.parts().empty());
        content.parts() = {part(u"roads", 2, {"\\r2"}), part(u"roads", 1, {"\\r1a", "\\r1b"}),
                           part(u"city", 1, {"\\c"}), part(u"towns", 1, {"\\t"})};
        // City alone declares the conflict, yet in the second case towns wins as {3, 2}: the
        // relation works in both directions.
        content.parts()[2].conflicts = {relation(u"towns")};
        content.resolveParts();
        EXPECT_EQ(content.acceptedParts(), c.accepted);
        // A loser need not be dropped: roads v1 is shadowed and, in the second case, city loses to
        // the chosen towns, and neither is listed here. In the third case towns is dropped
        // although its rival was skipped, because skipping is applied after resolving.
        EXPECT_EQ(content.droppedParts(), c.dropped);
        EXPECT_EQ(content.conflicts(), c.conflicts);
        std::vector<std::string> maps;
        for (const AtlasMapEntry& e : content.entries()) maps.push_back(testing::asciiOf(e.file()));
        EXPECT_EQ(maps, c.maps);
        std::vector<os::String> files;
        content.conflictingFiles(files);
        std::vector<std::string> conflicting;
        for (const os::String& f : files) conflicting.push_back(testing::asciiOf(f));
        EXPECT_EQ(conflicting, c.conflicting);
    }
}

TEST_F(AtlasContentTest, AtlasesThatCannotBeResolvedStopTheCollection) {
    root_.makeFolder("empty");
    AtlasContent content(AtlasLocation(u"\\empty", true));
    AtlasEntry a = part(u"a", 1, {"\\a"});
    a.depends = {relation(u"b")};
    AtlasEntry b = part(u"b", 1, {"\\b"});
    b.depends = {relation(u"a")};
    content.parts() = {a, b};
    // a needs b and b needs a, which cannot be resolved. The exception leaves resolveParts before
    // maps are appended, hence the empty entries.
    EXPECT_THROW(content.resolveParts(), CannotResolveException);
    EXPECT_TRUE(content.entries().empty());
}

TEST_F(AtlasContentTest, AtlasesWithoutMapsNameNoConflictingFile) {
    root_.makeFolder("empty");
    AtlasContent content(AtlasLocation(u"\\empty", true));
    // The older roads has no maps: the conflict pair is still recorded, but there is no first file
    // to name.
    content.parts() = {part(u"roads", 2, {"\\new"}), part(u"roads", 1)};
    content.resolveParts();
    ASSERT_EQ(content.conflicts().size(), 1u);
    std::vector<os::String> files;
    content.conflictingFiles(files);
    EXPECT_TRUE(files.empty());
}

}  // namespace
}  // namespace map
