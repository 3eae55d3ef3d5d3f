/*
 * Checks the container header and map header readers against bytes built in memory by the writer
 * helpers. A test fills a writer struct, turns it into a byte vector, lays a memory stream over it
 * and compares what the reader reports with the values that went in. Malformed input comes from
 * odd struct values, from cutting the vector short or from patching single bytes. The stream is
 * given just a pointer and a size, so the vector is kept in a variable that outlives it.
 */
#include "map/formats/MapFileHeaders.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "base/testing/Printers.h"
#include "base/text/String.h"
#include "mapwriter/MapHeaderWriter.h"

namespace map {
namespace {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;

os::CMemoryInputStream streamOver(const Bytes& bytes) {
    return os::CMemoryInputStream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

// Drops the result of read, so a refused header would come back unnoticed; use it for headers that
// read accepts.
MapFileHeader headerOf(const w::MapHeader& written) {
    const Bytes bytes = w::writeMapHeader(written);
    os::CMemoryInputStream stream = streamOver(bytes);
    MapFileHeader out;
    out.read(stream);
    return out;
}

// Assembles the word low byte first, whatever the host's byte order. The top byte is widened to
// unsigned before the shift, because as an int a value of 0x80 or more would be shifted into the
// sign bit.
std::uint32_t readWord(os::InputStream& stream) {
    std::uint8_t b[4] = {};
    EXPECT_EQ(stream.read(b, 4), 4u);
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

// --- container header ---

w::ContainerFile container(std::uint32_t version) {
    w::ContainerFile c;
    c.version = version;
    // 37 is no multiple of four, so the trailer starts at an unaligned position: 12 + 37 = 49 in
    // the short form, 24 + 37 = 61 in the long one. A reader that rounds the length up misses it.
    c.content = Bytes(37, 0xC5);
    // Three different words, so that a wrong trailer index shows up as a wrong value.
    c.trailerWords = {0x11111111, 0x22222222, 0x33333333};
    // Far from the content length: a reader that takes it fails visibly.
    c.ignoredWord8 = 5;
    return c;
}

// The two forms: the header size, where the content length comes from and
// where the trailer words lie; the word at 8 of the long form counts for
// nothing.
TEST(MapContainerHeader, BothFormsGiveTheirSizeContentAndTrailerWords) {
    // Version 0 is the short form; 1 and 4 are the lowest and highest versions of the long form.
    for (std::uint32_t version : {0u, 1u, 4u}) {
        SCOPED_TRACE(version);
        const Bytes file = w::writeContainerFile(container(version));
        os::CMemoryInputStream stream = streamOver(file);
        MapContainerHeader header;
        const std::uint32_t expectedSize = version == 0 ? 12 : 24;
        EXPECT_EQ(header.size(stream), expectedSize);
        EXPECT_NO_THROW(header.check(stream));
        EXPECT_TRUE(header.isValid(MapContainerHeader::kMaxVersion));
        EXPECT_EQ(header.version(), version);
        EXPECT_EQ(header.headerSize(), expectedSize);
        EXPECT_EQ(header.contentLength(), 37u);
        // In the short form the word at 8 is the content length itself; in the long form it holds
        // the decoy 5 and the length stands at 12.
        EXPECT_EQ(header.word8(), version == 0 ? 37u : 5u);
        EXPECT_EQ(header.word12(), version == 0 ? 0u : 37u);

        header.seekBehindContent(stream);
        EXPECT_EQ(stream.tell(), expectedSize + 37);
        EXPECT_EQ(readWord(stream), 0x11111111u);
        // The index counts from the end of the content, not from the current position. In the
        // short form readWord has left the stream at 53, yet word 2 is found at 49 + 2 * 4 = 57.
        header.seekToTrailerWord(stream, 2);
        EXPECT_EQ(stream.tell(), expectedSize + 37 + 8);
        EXPECT_EQ(readWord(stream), 0x33333333u);
    }
}

TEST(MapContainerHeader, RefusedHeadersThrowTheHeaderError) {
    const Bytes good = w::writeContainerFile(container(1));
    const Bytes shortForm = w::writeContainerFile(container(0));
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"version 5", w::writeContainerFile(container(5))},
        {"version 0xFFFFFFFF", w::writeContainerFile(container(0xFFFFFFFF))},
        {"another magic",
         [] {
             w::ContainerFile c = container(0);
             c.magic = "GYM2";
             return w::writeContainerFile(c);
         }()},
        {"11 bytes", Bytes(shortForm.begin(), shortForm.begin() + 11)},
        {"long form cut at 23 bytes", Bytes(good.begin(), good.begin() + 23)},
        {"nothing", Bytes{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        os::CMemoryInputStream stream = streamOver(c.file);
        MapContainerHeader header;
        // read itself refuses version 5 as well as a wrong magic or a short header, and reports
        // this by its result, while size and check throw for the same bytes.
        EXPECT_FALSE(header.read(stream));
        EXPECT_FALSE(header.isValid(MapContainerHeader::kMaxVersion));
        // Call 0 exercises size and call 1 check, on the same stream that read has already used.
        for (int call = 0; call < 2; ++call) {
            try {
                if (call == 0)
                    header.size(stream);
                else
                    header.check(stream);
                // Reached only when nothing was thrown. The macro records a failure without
                // throwing, so the loop goes on with the next call.
                ADD_FAILURE() << "no exception";
            } catch (const os::IOException& e) {
                // Both the text and the code are fixed here, so a change to either in the reader
                // needs a change to this test.
                EXPECT_EQ(os::String(e.message()), os::String(u"Cannot read ym3 header"));
                EXPECT_EQ(e.errorCode(), -1);
            }
        }
    }
}

TEST(MapContainerHeader, TheMaximumVersionIsTheCallersAndReadStartsAtZero) {
    const Bytes file = w::writeContainerFile(container(3));
    os::CMemoryInputStream stream = streamOver(file);
    // Position 20 leaves just four bytes of the 24-byte header ahead, so read can succeed only by
    // going back to the start.
    stream.seek(20, os::kSeekBegin);
    MapContainerHeader header;
    ASSERT_TRUE(header.read(stream));
    EXPECT_TRUE(header.isValid(3));
    // The parsed header is not tied to one limit: the same version 3 passes with a maximum of 3
    // and fails with 2.
    EXPECT_FALSE(header.isValid(2));

    // A short header read after a long one keeps none of the long words.
    const Bytes shortFile = w::writeContainerFile(container(0));
    os::CMemoryInputStream shortStream = streamOver(shortFile);
    ASSERT_TRUE(header.read(shortStream));
    EXPECT_EQ(header.word12(), 0u);
    EXPECT_EQ(header.word16(), 0u);
    EXPECT_EQ(header.word20(), 0u);
}

TEST(MapContainerHeader, ATrailerPastTheStreamIsAStreamError) {
    w::ContainerFile c = container(0);
    c.trailerWords.clear();
    Bytes file = w::writeContainerFile(c);
    // Version 0 keeps its length at offset 8, so the end of the content moves to 12 + 200 = 212,
    // while the real content ends at 49.
    file[8] = 200;  // content length beyond the file
    os::CMemoryInputStream stream = streamOver(file);
    MapContainerHeader header;
    ASSERT_EQ(header.size(stream), 12u);
    EXPECT_THROW(header.seekBehindContent(stream), os::IOException);
    // The largest length and index still give a position, not a wrapped one.
    file[8] = file[9] = file[10] = file[11] = 0xFF;
    os::CMemoryInputStream big = streamOver(file);
    ASSERT_EQ(header.size(big), 12u);
    // The position is 12 + 4294967295 + 4 * 4294967295 = 21474836487. Computed in 32 bits it would
    // wrap to 7, which lies inside the file, and the seek would wrongly succeed.
    EXPECT_THROW(header.seekToTrailerWord(big, 0xFFFFFFFFu), os::IOException);
    // The failed seek must leave the stream right behind the short header.
    EXPECT_EQ(big.tell(), 12);
}

// --- map header ---

w::MapHeader fullHeader() {
    // Gives the fields values that differ from each other, so that a reader taking a field from a
    // neighbour's offset is caught. Tests that need a variation change single fields of the
    // result.
    w::MapHeader h;
    h.magic = "GYRM";
    h.version = 21;
    h.dataSize = 0x00012345;
    h.stamp = 0xCAFE0001;
    // Odd and negative on purpose: half of it is rounded down to -0x20000001, where division
    // toward zero would give -0x20000000. In the same way -7 becomes -4 and not -3.
    h.minX = -0x40000001;
    h.minY = -7;
    h.maxX = 0x7FFFFFFF;
    h.maxY = 9;
    // The two bytes differ because the low one, 0x18, is also reported alone as the coordinate
    // bits.
    h.level = 0x0118;
    h.secondLevel = 0x0203;
    h.year = 2026;
    h.month = 12;
    h.day = 16;
    h.descriptionWordA = 0xDE5C0001;
    h.descriptionWordB = 0xDE5C0002;
    h.flags = (1u << 21) | (1u << 24) | (1u << 25) | (1u << 27);
    h.options = 0x81;
    h.language = 0x00010407;  // the high half is not part of the language
    h.dataOffset = 0;
    // This value and the next have their top bit set, so a reader that sign-extends 16-bit fields
    // would return 0xFFFF8001 instead of 0x8001.
    h.conflictKind = 0x8001;
    h.conflictKey = 0xFFFE;
    h.tmcData = 0x55;
    h.stringSection = 0x1234;
    return h;
}

TEST(MapFileHeader, EveryFieldComesFromItsOffset) {
    const Bytes bytes = w::writeMapHeader(fullHeader());
    os::CMemoryInputStream stream = streamOver(bytes);
    MapFileHeader h;
    ASSERT_TRUE(h.read(stream));
    EXPECT_EQ(h.bytesRead(), 208u);
    EXPECT_TRUE(h.isVectorMap());
    EXPECT_FALSE(h.is3dModel());
    EXPECT_FALSE(h.isRasterTexture());
    EXPECT_EQ(h.version(), 21u);
    EXPECT_EQ(h.size(), 0x12345u);
    EXPECT_EQ(h.identity(), 0xCAFE0001u);
    EXPECT_EQ(h.x0(), -0x40000001);
    EXPECT_EQ(h.y0(), -7);
    EXPECT_EQ(h.x1(), 0x7FFFFFFF);
    EXPECT_EQ(h.y1(), 9);
    // Halved arithmetically: odd negative values round down.
    EXPECT_EQ(h.bounds(), os::Rect(-0x20000001, -4, 0x3FFFFFFF, 4));
    EXPECT_EQ(h.levelValueA(), 0x0118u);
    // The low byte of 0x0118, which is 24 in decimal.
    EXPECT_EQ(h.coordinateBits(), 0x18u);
    EXPECT_EQ(h.levelValueB(), 0x0203u);
    EXPECT_EQ(h.releaseYear(), 2026u);
    EXPECT_EQ(h.releaseMonth(), 12u);
    EXPECT_EQ(h.releaseDay(), 16u);
    EXPECT_EQ(h.descriptionWordA(), 0xDE5C0001u);
    EXPECT_EQ(h.descriptionWordB(), 0xDE5C0002u);
    EXPECT_TRUE(h.isRoutingMap());
    EXPECT_TRUE(h.flag24());
    EXPECT_TRUE(h.graphFlag());
    EXPECT_TRUE(h.hasFirstLayoutFlag());
    EXPECT_EQ(h.optionWord(), 0x81u);
    EXPECT_EQ(h.language(), 0x0407u);
    EXPECT_EQ(h.dataOffset(), 0u);
    EXPECT_EQ(h.kindValue(), 0x8001u);
    EXPECT_EQ(h.codeValue(), 0xFFFEu);
    EXPECT_EQ(h.locationCodes(), 0x55u);
    // The words of one layout travel with the header.
    EXPECT_EQ(h.word(80), 0x1234u);
    // The last offset at which a whole word fits, as 204 + 4 = 208. From 205 on the word would end
    // behind the header, and the answer is 0.
    EXPECT_EQ(h.word(204), 0u);
    EXPECT_EQ(h.word(205), 0u);  // not inside the header
    EXPECT_EQ(h.bytes()[0], 'G');

    // Each flag on its own.
    const struct {
        // Bit 26 lies between two bits that are tested and must switch on none of the four
        // answers.
        std::uint32_t bit;
        bool routing, flag24, graph, firstLayout;
    } flags[] = {{21, true, false, false, false},
                 {24, false, true, false, false},
                 {25, false, false, true, false},
                 {27, false, false, false, true},
                 {26, false, false, false, false}};
    for (const auto& f : flags) {
        w::MapHeader one = fullHeader();
        // Replaces the whole flags word, so exactly one bit is set and the four bits of the full
        // header are gone.
        one.flags = 1u << f.bit;
        const MapFileHeader g = headerOf(one);
        EXPECT_EQ(g.isRoutingMap(), f.routing) << f.bit;
        EXPECT_EQ(g.flag24(), f.flag24) << f.bit;
        EXPECT_EQ(g.graphFlag(), f.graph) << f.bit;
        EXPECT_EQ(g.hasFirstLayoutFlag(), f.firstLayout) << f.bit;
    }
}

// What read accepts: a known magic and y0 not above y1, compared signed.
TEST(MapFileHeader, ReadAcceptsKnownMagicsWithOrderedSignedBounds) {
    const struct {
        const char* magic;
        // The lowest value is spelled -0x7FFFFFFF - 1 because the literal 0x80000000 has an
        // unsigned type. Compared unsigned, -5 would be 0xFFFFFFFB and lie above 3, so that row
        // would be refused.
        std::int32_t y0, y1;
        // Kept apart from accepted because read has two reasons to refuse: a row may have a known
        // magic and still fail on its bounds.
        bool knownMagic;
        bool accepted;
    } cases[] = {
        {"GYRM", 0, 0, true, true},
        {"GYRM", 5, 5, true, true},
        {"GYRM", 1, 0, true, false},
        {"GYRM", -5, 3, true, true},
        {"GYRM", 3, -5, true, false},
        {"GYRM", -0x7FFFFFFF - 1, 0x7FFFFFFF, true, true},
        {"GYRM", 0x7FFFFFFF, -0x7FFFFFFF - 1, true, false},
        {"GY3d", -1, 1, true, true},
        {"GYRx", -1, 1, true, true},
        {"GYRX", -1, 1, false, false},
        {"GYM3", -1, 1, false, false},
        {"YIDX", -1, 1, false, false},
    };
    for (const auto& c : cases) {
        w::MapHeader h;
        h.magic = c.magic;
        h.minY = c.y0;
        h.maxY = c.y1;
        const Bytes bytes = w::writeMapHeader(h);
        os::CMemoryInputStream stream = streamOver(bytes);
        MapFileHeader header;
        EXPECT_EQ(header.read(stream), c.accepted) << c.magic << " " << c.y0 << " " << c.y1;
        // Holds for refused headers too: the fields stay readable after read returns false, so a
        // caller can find out which test failed.
        EXPECT_EQ(header.boundsInOrder(), c.y0 <= c.y1);
        EXPECT_EQ(header.hasKnownMagic(), c.knownMagic) << c.magic;
    }
}

TEST(MapFileHeader, ReadTakesTheCurrentPositionAndAShortReadIsOnlyCaughtByItsTests) {
    // Behind a container: read starts where the stream stands.
    w::ContainerFile c;
    c.version = 1;
    c.content = w::writeMapHeader(fullHeader());
    const Bytes file = w::writeContainerFile(c);
    os::CMemoryInputStream stream = streamOver(file);
    MapContainerHeader container;
    // size returns the header length, which is also the offset of the content: 24 for this version
    // 1 container.
    stream.seek(container.size(stream), os::kSeekBegin);
    MapFileHeader h;
    ASSERT_TRUE(h.read(stream));
    EXPECT_EQ(h.identity(), 0xCAFE0001u);

    // 36 bytes: magic and bounds came, the levels and the date did not.
    const Bytes whole = w::writeMapHeader(fullHeader());
    const Bytes cut(whole.begin(), whole.begin() + 36);
    os::CMemoryInputStream shortStream = streamOver(cut);
    MapFileHeader partial;
    // A true result does not mean that the header is complete, since the magic and the bounds are
    // enough for it. Callers that need the rest compare bytesRead with the header size.
    EXPECT_TRUE(partial.read(shortStream));
    EXPECT_EQ(partial.bytesRead(), 36u);
    EXPECT_EQ(partial.y1(), 9);
    // Fields that did not arrive read as zero, not as leftovers; the full header has 0x0118 here.
    EXPECT_EQ(partial.levelValueA(), 0u);
    EXPECT_EQ(partial.releaseYear(), 0u);

    // Nothing came: no magic, so refused; nothing of an earlier read stays.
    const Bytes none;
    os::CMemoryInputStream empty = streamOver(none);
    // Uses the object of the previous read again, so its y1 of 9 has to disappear.
    EXPECT_FALSE(partial.read(empty));
    EXPECT_EQ(partial.bytesRead(), 0u);
    EXPECT_EQ(partial.y1(), 0);
}

TEST(MapFileHeader, RoutingMapsWithoutDataOffsetAndSameReleases) {
    const struct {
        // The last row carries the routing flag and no data offset under another magic: it counts
        // as a routing map, but the combined test also asks for a vector map.
        const char* magic;
        std::uint32_t flags;
        std::uint32_t dataOffset;
        bool routing;
        bool withoutOffset;
    } kinds[] = {
        {"GYRM", 1u << 21, 0, true, true},
        {"GYRM", 1u << 21, 496, true, false},
        {"GYRM", 0, 0, false, false},
        {"GY3d", 1u << 21, 0, true, false},
    };
    for (const auto& k : kinds) {
        w::MapHeader h;
        h.magic = k.magic;
        h.flags = k.flags;
        h.dataOffset = k.dataOffset;
        const MapFileHeader header = headerOf(h);
        EXPECT_EQ(header.isRoutingMap(), k.routing) << k.magic << " " << k.dataOffset;
        EXPECT_EQ(header.isRoutingMapWithoutDataOffset(), k.withoutOffset) << k.magic << " " << k.dataOffset;
    }

    // Varies just the five given values over the full header, so a difference between two results
    // can come from nothing else.
    const auto release = [](std::uint32_t identity, std::uint16_t year, std::uint8_t month, std::uint8_t day,
                            std::uint32_t version) {
        w::MapHeader h = fullHeader();
        h.stamp = identity;
        h.year = year;
        h.month = month;
        h.day = day;
        h.version = version;
        return headerOf(h);
    };
    // The rows below change one value each against this base. The version is the one that may
    // differ within a release.
    const MapFileHeader base = release(7, 2026, 3, 14, 21);
    const struct {
        const char* what;
        MapFileHeader other;
        bool same;
    } releases[] = {
        {"equal, another version", release(7, 2026, 3, 14, 22), true},
        {"a day apart", release(7, 2026, 3, 15, 21), false},
        {"a month apart", release(7, 2026, 4, 14, 21), false},
        {"a year apart", release(7, 2025, 3, 14, 21), false},
        {"another identity", release(8, 2026, 3, 14, 21), false},
    };
    for (const auto& r : releases) {
        EXPECT_EQ(MapFileHeader::sameRelease(base, r.other), r.same) << r.what;
        // Asked in both orders, because the answer must not depend on which header comes first.
        EXPECT_EQ(MapFileHeader::sameRelease(r.other, base), r.same) << r.what;
    }
}

}  // namespace
}  // namespace map
