/*
 * Writes data with the map writer, opens the bytes as a TinsDataBlock and checks that the block
 * reads back what went in. fullContent gives the field values, the TinsFile from the writer gives
 * the positions, and Opened keeps bytes and block together. A block is used in order: readHeader
 * sets up version, positions and unloaded coders, then loadTables fills tables, textures and
 * coders. Trouble shows in two ways, a false result for a header that is refused and an
 * IOException for damage met later, so tests alter either the content before writing or the bytes
 * after it.
 */
#include "map/formats/decoding/TinsData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "map/testing/BorrowedSource.h"
#include "mapwriter/TinsWriter.h"

namespace map {
namespace {

namespace w = writer;

// Every word but the tree's own, for levels that hold a coder of each.
std::vector<int> otherWords() {
    std::vector<int> words;
    for (int word = 30; word <= 61; ++word)
        if (word != 30 && word != 31 && word != 32 && word != 45 && word != 47 && word != 57 && word != 61)
            words.push_back(word);
    return words;
}

// Data of the version with two levels of every coder, level entries, an
// address directory and a texture.
w::TinsContent fullContent(std::uint32_t version) {
    w::TinsContent s;
    s.version = version;
    s.box = {-1000, -2000, -30, 1000, 2000, 30};
    s.pointCapacity = 7;
    s.w1 = {11, 12, 13, 14};
    s.precision = 20;
    s.c1 = 3;
    s.c2 = 4;
    s.c3 = 5;
    s.bounds = {1, 2, 3, 4};
    // Bits 1 to 4 of 0x16 (1 0110) are 1011, the 0xB expected as flagBits; the bit set at 32 shows
    // whether the upper half survives.
    s.flags = 0x0000000100000016ull;
    s.w2 = {-21, 22};
    s.u1 = 0x1234;
    s.u2 = 0x5678;
    s.w3 = -33;
    // Made from s as it stands, so a test that changes heights, dictionary or extraField
    // afterwards builds the levels again.
    s.levels = {w::tinsTreeLevel(s, otherWords()), w::tinsTreeLevel(s, otherWords())};
    if (version >= 3) s.levelEntries = {{7, 8}};
    // A fixed count of 4 covers the values 0 to 3, so the largest value read back is 3.
    s.tables[1].fixedCount = 4;
    s.tables[2].code = w::PrefixCode::fromLengths({{0, 1}, {5, 1}});
    s.tables[5].code = w::PrefixCode::fromLengths({{2, 1}, {3, 1}});
    s.tables[6].fixedCount = 9;
    s.textures = {{2, 3, 9, 1, std::vector<std::uint8_t>(24, 0xAB)}};
    return s;
}

// The block reads from the vector through a borrowed pointer, so the bytes must outlive it and
// must not be resized under it. Declaring bytes first means the vector is filled before the block
// is made and destroyed after it.
struct Opened {
    explicit Opened(std::vector<std::uint8_t> data) : bytes(std::move(data)) {
        block = std::make_unique<TinsDataBlock>(new testing::BorrowedSource(bytes.data(), bytes.size()),
                                                os::String(u"test.y3d"), 208, nullptr);
    }
    std::vector<std::uint8_t> bytes;
    std::unique_ptr<TinsDataBlock> block;
};

// Passes when f throws an IOException with exactly this message and code. A missing exception is
// recorded as a failure without ending the test, and an exception of another type goes through to
// the test framework.
template <class F>
void expectDataError(F&& f) {
    try {
        f();
        ADD_FAILURE() << "no exception";
    } catch (const os::IOException& e) {
        EXPECT_EQ(std::u16string(e.message()), u"IO Exception");
        EXPECT_EQ(e.errorCode(), -1);
    }
}

TEST(TinsDataTest, VersionZeroReadsTheFirstPartOnly) {
    Opened o(w::writeTinsVersion0(40));
    // Resizing may move the buffer the first block points into, so a second Opened is made from
    // the resized bytes. Move assignment keeps that one's heap buffer, and its block's pointer
    // stays valid.
    o.bytes.resize(64);
    o = Opened(o.bytes);
    TinsHeaderBlock header;
    PrefixCodeTable table0;
    ASSERT_TRUE(o.block->readHeader(&header, &table0));
    EXPECT_EQ(o.block->version(), 0u);
    EXPECT_EQ(o.block->levelCount(), 0);
    EXPECT_EQ(o.block->rootA(), 40u);
    // With no levels there is nothing to load, yet the call succeeds and leaves the stream at root
    // A, byte 40.
    EXPECT_TRUE(o.block->loadTables(false));
    EXPECT_EQ(o.block->mainStream()->tell(), 40);
    EXPECT_FALSE(table0.isLoaded());
    // No levels: the coders of any level are unloaded ones.
    EXPECT_FALSE(o.block->levelRecord(0).w45.isLoaded());
    bool created = false;
    o.block->beginWalk(false, true);
    // Entering a child with unloaded coders ends in an exception, not in a false result.
    EXPECT_THROW(o.block->enterChild(0, 0, 0, false, false, created), os::IOException);
}

TEST(TinsDataTest, HeadersThatCannotBeReadAreRefused) {
    auto levels = [](std::uint32_t version, std::uint8_t count) {
        w::TinsContent s = fullContent(version);
        // Overrides the count alone; the two levels of fullContent are still written.
        s.levelCount = count;
        return w::writeTins(s).bytes;
    };
    std::vector<std::uint8_t> magic = w::writeTins(fullContent(1)).bytes;
    magic[3] = 'Z';
    w::TinsContent big = fullContent(4);
    // Version 4 takes the capacity as stored, so one above the limit is refused without the
    // doubling of later versions playing a part.
    big.pointCapacity = TinsDataBlock::kMaxPointCapacity + 1;
    w::TinsContent v9 = fullContent(8);
    v9.version = 9;
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } refused[] = {
        {"version 9", w::writeTins(v9).bytes},  {"magic", magic},
        {"no levels, version 3", levels(3, 0)}, {"33 levels", levels(2, 33)},
        {"255 levels", levels(8, 255)},         {"point buffer", w::writeTins(big).bytes},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        Opened o(r.bytes);
        TinsHeaderBlock header;
        EXPECT_FALSE(o.block->readHeader(&header, nullptr));
    }
    // Model records give up the point buffer, however large it was asked.
    w::TinsContent bigWithModels = big;
    // An empty list is enough: having models at all, not their number, drops the buffer.
    bigWithModels.models = std::vector<w::TinsModelContent>{};
    Opened models(w::writeTins(bigWithModels).bytes);
    EXPECT_TRUE(models.block->readHeader(nullptr, nullptr));
    EXPECT_EQ(models.block->pointCapacity(), 0);
    EXPECT_EQ(models.block->points(), nullptr);

    // Before version 3 no level entries depend on the count: no levels is a
    // header like any other.
    Opened none(levels(2, 0));
    EXPECT_TRUE(none.block->readHeader(nullptr, nullptr));
    EXPECT_EQ(none.block->levelCount(), 0);
}

TEST(TinsDataTest, HeaderFieldsReachTheHeaderBlock) {
    for (std::uint32_t version : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        SCOPED_TRACE(version);
        w::TinsContent s = fullContent(version);
        // Marking the first and last of the 32 bytes shows that the record is copied from the
        // right offset and to its full length.
        s.extraRecord = std::array<std::uint8_t, 32>{};
        (*s.extraRecord)[0] = 0xE1;
        (*s.extraRecord)[31] = 0xE2;
        s.address[0] = {{0, 5}};
        s.address[4] = {{0, 6}, {0, -1}};
        const w::TinsFile f = w::writeTins(s);
        Opened o(f.bytes);
        TinsHeaderBlock h;
        ASSERT_TRUE(o.block->readHeader(&h, nullptr));
        EXPECT_EQ(o.block->levelCount(), 2);
        EXPECT_EQ(h.w1, (std::array<std::int32_t, 4>{11, 12, 13, 14}));
        // Precision 20 gives the bounds a shift of 31 - 20 = 11, so a stored 1 is read as 2048.
        EXPECT_EQ(h.precision, 20);
        EXPECT_EQ(h.c1, 3);
        EXPECT_EQ(h.c2, 4);
        EXPECT_EQ(h.c3, 5);
        // Stored in units of 2^11.
        EXPECT_EQ(h.bounds, os::Rect(1 << 11, 2 << 11, 3 << 11, 4 << 11));
        // Bits 1 to 4 of the flags word.
        EXPECT_EQ(h.flagBits, 0xBu);
        EXPECT_EQ(o.block->flagsWord(), s.flags);
        EXPECT_EQ(h.w2, (std::array<std::int32_t, 2>{-21, 22}));
        // Fields a version does not have read as 0: u1 and u2 come with version 4, w3 with version
        // 6.
        EXPECT_EQ(h.u1, version >= 4 ? 0x1234 : 0);
        EXPECT_EQ(h.u2, version >= 4 ? 0x5678 : 0);
        EXPECT_EQ(h.w3, version >= 6 ? -33 : 0);
        EXPECT_EQ(h.extraPosition, f.extraAt);
        EXPECT_EQ(h.directoryPosition, f.directoryAt);
        EXPECT_EQ(h.extraRecord[0], 0xE1);
        EXPECT_EQ(h.extraRecord[31], 0xE2);
        EXPECT_EQ(h.addressDirectory[0].position, f.addressAt[0]);
        EXPECT_EQ(h.addressDirectory[0].count, 1u);
        EXPECT_EQ(h.addressDirectory[4].position, f.addressAt[4]);
        EXPECT_EQ(h.addressDirectory[4].count, 2u);
        EXPECT_EQ(h.addressDirectory[1].position, 0u);
        EXPECT_EQ(o.block->contentBox(), (std::array<std::int32_t, 6>{-1000, -2000, -30, 1000, 2000, 30}));
        // Doubled from version 5.
        EXPECT_EQ(o.block->pointCapacity(), version >= 5 ? 14 : 7);
        EXPECT_NE(o.block->points(), nullptr);
        // Every word of the version is present, those of later versions not.
        EXPECT_TRUE(o.block->isPresent(1, 40));
        // Words 52 and 55 depend on flags this content leaves off, so they are absent whatever the
        // version. Word 56 comes with version 5 and word 61 with version 8.
        EXPECT_FALSE(o.block->isPresent(1, 52));
        EXPECT_EQ(o.block->isPresent(1, 56), version >= 5);
        EXPECT_EQ(o.block->isPresent(0, 61), version >= 8);
        EXPECT_FALSE(o.block->isPresent(0, 55));
        std::uint8_t first = 0, second = 0;
        if (version >= 3) {
            // One stored entry: level 0 is the highest.
            EXPECT_EQ(h.levelEntryCount, 1u);
            // Of the stored pair {7, 8} the second number comes out first; the other result is 29,
            // which stands in for the 7 in the lowest entry.
            o.block->levelEntry(0, first, second);
            EXPECT_EQ(first, 8);
            EXPECT_EQ(second, 29);
        } else {
            // The single entry made of p and C2.
            EXPECT_EQ(h.levelEntryCount, 1u);
            // Bytes 8 and 9 of an entry hold the pair, here precision 20 and c2 = 4, so level 0
            // reads 4 and then 29.
            EXPECT_EQ(h.levelEntries[0][8], 20);
            EXPECT_EQ(h.levelEntries[0][9], 4);
            o.block->levelEntry(0, first, second);
            EXPECT_EQ(first, 4);
            EXPECT_EQ(second, 29);
        }
        o.block->levelEntry(1, first, second);
        EXPECT_EQ(first, 0);
        EXPECT_EQ(second, 0);
    }
}

TEST(TinsDataTest, PrecisionAndFlagsChangeWhatIsRead) {
    // p = 31: bounds as stored.
    w::TinsContent p31 = fullContent(2);
    // 31 - 31 leaves no shift, so the extreme values survive: 0x80000000 is read as the signed
    // minimum.
    p31.precision = 31;
    p31.bounds = {0x80000000u, 5, 0x7FFFFFFF, 6};
    Opened a(w::writeTins(p31).bytes);
    TinsHeaderBlock h;
    ASSERT_TRUE(a.block->readHeader(&h, nullptr));
    EXPECT_EQ(h.bounds, os::Rect(INT32_MIN, 5, INT32_MAX, 6));

    // No heights: no z in the box, and the triples of words 32 to 35 store two
    // components.
    w::TinsContent flat = fullContent(5);
    flat.heights = false;
    // Rebuilt after heights goes off, so that the coders written match the flag the reader will
    // see.
    flat.levels = {w::tinsTreeLevel(flat, otherWords())};
    Opened b(w::writeTins(flat).bytes);
    ASSERT_TRUE(b.block->readHeader(nullptr, nullptr));
    EXPECT_FALSE(b.block->hasHeights());
    EXPECT_EQ(b.block->contentBox(), (std::array<std::int32_t, 6>{-1000, -2000, 0, 1000, 2000, 0}));
    EXPECT_TRUE(b.block->levelRecord(0).w32.twoTables());
    EXPECT_TRUE(b.block->levelRecord(0).w35.twoTables());
    ASSERT_TRUE(b.block->loadTables(false));
    EXPECT_TRUE(b.block->levelRecord(0).w34.isLoaded());

    // The dictionary flag: word 52 in place of 40 and 41; the extra field
    // flag: word 55.  Model records take the point buffer.
    w::TinsContent dict = fullContent(5);
    dict.dictionary = true;
    dict.extraField = true;
    dict.levels = {w::tinsTreeLevel(dict, otherWords())};
    dict.levelEntries = {};
    dict.models = std::vector<w::TinsModelContent>{};
    Opened c(w::writeTins(dict).bytes);
    ASSERT_TRUE(c.block->readHeader(nullptr, nullptr));
    EXPECT_TRUE(c.block->isPresent(0, 52));
    EXPECT_FALSE(c.block->isPresent(0, 40));
    EXPECT_FALSE(c.block->isPresent(0, 41));
    EXPECT_TRUE(c.block->isPresent(0, 55));
    EXPECT_EQ(c.block->pointCapacity(), 0);
    EXPECT_EQ(c.block->points(), nullptr);
    EXPECT_EQ(c.block->modelPrecision(), 32);
    EXPECT_EQ(c.block->header().levelEntryCount, 0u);
    ASSERT_TRUE(c.block->loadTables(false));
    EXPECT_TRUE(c.block->levelRecord(0).w52.isLoaded());
    EXPECT_EQ(c.block->levelRecord(0).w52.count(), 3u);
}

TEST(TinsDataTest, LevelEntriesRunFromTheHighestLevelDown) {
    w::TinsContent s = fullContent(3);
    s.levels = {w::tinsTreeLevel(s), w::tinsTreeLevel(s), w::tinsTreeLevel(s), w::tinsTreeLevel(s)};
    s.levelEntries = {{1, 2}, {3, 4}, {5, 6}};
    Opened o(w::writeTins(s).bytes);
    ASSERT_TRUE(o.block->readHeader(nullptr, nullptr));
    // Level n takes entry 2 - n with its numbers swapped: level 0 gives {5, 6} as 6, 5. Level 2
    // reaches the first entry, where 29 replaces the 1, and levels 3 and 4 have no entry and give
    // 0.
    const std::uint8_t expected[][2] = {{6, 5}, {4, 3}, {2, 29}, {0, 0}, {0, 0}};
    for (std::uint32_t level = 0; level < 5; ++level) {
        // Starting at 0xFF makes a result that was not written differ from an expected 0.
        std::uint8_t first = 0xFF, second = 0xFF;
        o.block->levelEntry(level, first, second);
        EXPECT_EQ(first, expected[level][0]) << level;
        EXPECT_EQ(second, expected[level][1]) << level;
    }
    // A level past L takes level 0's record.
    EXPECT_EQ(&o.block->levelRecord(9), &o.block->levelRecord(0));

    // Version 2 with three levels stores no entries: the one entry is made
    // of p and C2.
    w::TinsContent v2 = fullContent(2);
    v2.levels.push_back(w::tinsTreeLevel(v2));
    Opened old(w::writeTins(v2).bytes);
    TinsHeaderBlock h;
    ASSERT_TRUE(old.block->readHeader(&h, nullptr));
    EXPECT_EQ(old.block->levelCount(), 3);
    EXPECT_EQ(h.levelEntryCount, 1u);
    std::uint8_t first = 0, second = 0;
    old.block->levelEntry(0, first, second);
    EXPECT_EQ(first, 4);
    EXPECT_EQ(second, 29);
    old.block->levelEntry(1, first, second);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    ASSERT_TRUE(old.block->loadTables(false));
    // A reader that looked for stored entries in this version would be out of step by the time it
    // reached the third level.
    EXPECT_TRUE(old.block->levelRecord(2).w45.isLoaded());
}

TEST(TinsDataTest, TablesLoadInFullOrTableZeroFirst) {
    for (int encoding : {0, 1, 2}) {
        SCOPED_TRACE(encoding);
        w::TinsContent s = fullContent(8);
        s.encoding = static_cast<std::uint8_t>(encoding);
        s.levels = {w::tinsTreeLevel(s, otherWords()), w::tinsTreeLevel(s, otherWords())};
        s.tables[0].code = w::PrefixCode::fromLengths({{10, 1}, {20, 1}});
        const w::TinsFile f = w::writeTins(s);
        Opened o(f.bytes);
        TinsHeaderBlock h;
        // The caller owns table 0: readHeader takes its address and loadTables fills it, so it has
        // to stay alive across both.
        PrefixCodeTable table0;
        ASSERT_TRUE(o.block->readHeader(&h, &table0));
        // 32 words per level but 52 (no dictionary) and 55 (no extra field).
        EXPECT_EQ(o.block->coders().size(), 60u);

        // Table 0 alone: no texture directory, no coder.
        ASSERT_TRUE(o.block->loadTables(true));
        EXPECT_TRUE(table0.isLoaded());
        EXPECT_TRUE(o.block->textures().empty());
        EXPECT_FALSE(o.block->table(1)->isLoaded());
        for (FieldCoder* c : o.block->coders()) EXPECT_FALSE(c->isLoaded());
        // Even the partial load must leave the stream at root A, the same place a full load of
        // version 0 data ends.
        EXPECT_EQ(o.block->mainStream()->tell(), static_cast<std::int64_t>(o.block->rootA()));

        // Then everything: table 0 is passed over, the rest is read.
        ASSERT_TRUE(o.block->loadTables(false));
        for (FieldCoder* c : o.block->coders()) EXPECT_TRUE(c->isLoaded());
        EXPECT_TRUE(o.block->table(1)->isFixedWidth());
        EXPECT_EQ(o.block->table(1)->largestValue(), 3u);
        EXPECT_EQ(o.block->table(2)->largestValue(), 5u);
        EXPECT_EQ(o.block->table(5)->largestValue(), 3u);
        EXPECT_EQ(o.block->table(6)->largestValue(), 8u);
        EXPECT_TRUE(o.block->table(3)->isLoaded());
        ASSERT_EQ(o.block->textures().size(), 1u);
        const TinsDataBlock::Texture& t = o.block->textures()[0];
        EXPECT_EQ(t.position, static_cast<std::int32_t>(f.texturePixelsAt[0]));
        EXPECT_EQ(t.width, 2);
        EXPECT_EQ(t.height, 3);
        EXPECT_EQ(t.spare, 9u);
        EXPECT_EQ(t.pixelFormat, 1u);
        // A third load passes over every item and stays in step.
        ASSERT_TRUE(o.block->loadTables(false));
        // A skip of the wrong length would make a later item fail or read wrongly, so a coder of
        // the last level is checked.
        EXPECT_EQ(o.block->levelRecord(1).w43.count(), 2u);
    }
}

TEST(TinsDataTest, DamagedAreasAreTheDataError) {
    // A texture count the data cannot hold.
    w::TinsContent s = fullContent(4);
    const w::TinsFile f = w::writeTins(s);
    std::vector<std::uint8_t> textures = f.bytes;
    // Byte 3 is the top of a count stored low byte first, so one texture becomes 0x10000001.
    textures[f.textureDirectoryAt + 3] = 0x10;
    // A table in encoding 3.
    std::vector<std::uint8_t> encoding = f.bytes;
    const std::size_t encodingAt = 4 + 4 + 4 + 2 + 5 + 4 + 4;
    // The fields ahead of this byte add up to 27. Encodings 0, 1 and 2 load in the test above.
    encoding[encodingAt] = 3;
    for (const auto& bytes : {textures, encoding}) {
        Opened o(bytes);
        // readHeader does not notice either damage, so the exception has to come from loadTables.
        ASSERT_TRUE(o.block->readHeader(nullptr, nullptr));
        expectDataError([&] { o.block->loadTables(false); });
    }
}

TEST(TinsDataTest, NoDirectoryReadsTheFirstBytesAgainstZero) {
    // Version 1 makes the second word of the file the 1 expected below as the count. No extra
    // record or address is set, so directoryPosition stays 0.
    w::TinsContent s = fullContent(1);
    const w::TinsFile f = w::writeTins(s);
    Opened o(f.bytes);
    TinsHeaderBlock h;
    ASSERT_TRUE(o.block->readHeader(&h, nullptr));
    EXPECT_EQ(h.directoryPosition, 0u);
    // "TINS" and the version are the first pair: 0 - value.
    const std::uint32_t magic = 'T' | 'I' << 8 | 'N' << 16 | std::uint32_t('S') << 24;
    // The subtraction wraps in 32 bits: 0 - 0x534E4954 is 0xACB1B6AC.
    EXPECT_EQ(h.addressDirectory[0].position, 0u - magic);
    EXPECT_EQ(h.addressDirectory[0].count, 1u);
}

TEST(TinsDataTest, ABlockWithoutStreamsReadsNothing) {
    class Refusing final : public os::StreamSource {
    public:
        // Throwing here leaves the block without its first stream, and the constructor is expected
        // to absorb the exception.
        os::InputStream* openStream(std::uint64_t, std::uint32_t) override { throw os::IOException(u"gone"); }
        os::StreamSource* clone() override { return nullptr; }
        std::uint64_t size() override { return 0; }
        const os::String& name() const override { return os::String::emptyString(); }
    };
    TinsDataBlock block(new Refusing, os::String(u"gone.y3d"), 208, nullptr);
    EXPECT_EQ(block.mainStream(), nullptr);
    // Each call has to notice the missing main stream and report failure by its result, with
    // nothing thrown.
    EXPECT_FALSE(block.readHeader(nullptr, nullptr));
    EXPECT_FALSE(block.loadTables(false));
    EXPECT_EQ(block.openStream(), nullptr);
}

}  // namespace
}  // namespace map
