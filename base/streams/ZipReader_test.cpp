/*
 * Tests the zip reader on archives assembled byte by byte, on one made by the zip command, and on
 * damaged, truncated and replaced files. The header helpers produce raw records, build joins them
 * into an archive, and the fixture writes the bytes to a temporary device root and opens a reader
 * on them. walk then drives the reader through beginEntries, readEntry, openEntry and endEntries,
 * and returns the names and contents for comparison. The last test covers the saved form of entry
 * chains and needs no archive.
 */
#include "base/streams/ZipReader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/streams/DataReader.h"
#include "base/streams/DataWriter.h"
#include "base/streams/MemoryStreams.h"
#include "base/streams/Stream.h"
#include "base/testing/TempDeviceRoot.h"

namespace os {
namespace {

// The braces build the string from two characters, so zero bytes are kept rather than ending it.
std::string le16(std::uint32_t v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }
std::string le32(std::uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }
std::string le64(std::uint64_t v) { return le32(std::uint32_t(v)) + le32(std::uint32_t(v >> 32)); }

// One entry as our own writer lays it out.
struct Item {
    std::string name;
    std::string data;
    std::uint16_t flags = 0;
    // The two extra fields are set separately, so that a test can make the local header's length
    // differ from what the directory says.
    std::string localExtra;
    std::string centralExtra;
};

// 30 fixed bytes, then name and extra field. Time and checksum stay zero: of this header the
// reader uses only the signature and the two lengths at offsets 26 and 28.
std::string localHeader(const Item& e) {
    return le32(0x04034B50) + le16(10) + le16(e.flags) + le16(0) + le32(0) + le32(0) + le32(e.data.size()) +
           le32(e.data.size()) + le16(e.name.size()) + le16(e.localExtra.size()) + e.name + e.localExtra;
}

// 46 fixed bytes, then name and extra field. The reader takes the flags at 8, the size at 24, the
// lengths at 28, 30 and 32, and the local header offset at 42.
std::string centralHeader(const Item& e, std::uint32_t localOffset) {
    return le32(0x02014B50) + le16(20) + le16(10) + le16(e.flags) + le16(0) + le32(0) + le32(0) +
           le32(e.data.size()) + le32(e.data.size()) + le16(e.name.size()) + le16(e.centralExtra.size()) +
           le16(0) + le16(0) + le16(0) + le32(0) + le32(localOffset) + e.name + e.centralExtra;
}

// Only the comment's length is written here; the caller appends the text. The lengths need not
// agree with what follows, since the reader does not compare them.
std::string endRecord(std::uint16_t count, std::uint32_t directorySize, std::uint32_t directoryOffset,
                      std::uint16_t commentLength) {
    return le32(0x06054B50) + le16(0) + le16(0) + le16(count) + le16(count) + le32(directorySize) +
           le32(directoryOffset) + le16(commentLength);
}

struct Archive {
    // The offsets next to the bytes let tests aim at a given directory field or describe the
    // directory in an end record of their own.
    std::string bytes;
    std::uint32_t directoryOffset = 0;
    std::uint32_t directorySize = 0;
};

// Local entries, then the directory; the end record (or the zip64 records and
// an end record that defers to them) follows unless withEnd is false.
Archive build(const std::vector<Item>& items, const std::string& comment = "", bool zip64 = false,
              bool withEnd = true) {
    Archive a;
    // Where each local header starts, which the directory written afterwards must name.
    std::vector<std::uint32_t> offsets;
    for (const Item& e : items) {
        offsets.push_back(a.bytes.size());
        a.bytes += localHeader(e) + e.data;
    }
    a.directoryOffset = a.bytes.size();
    for (std::size_t i = 0; i < items.size(); ++i) a.bytes += centralHeader(items[i], offsets[i]);
    a.directorySize = a.bytes.size() - a.directoryOffset;
    if (!withEnd) return a;
    if (zip64) {
        const std::uint64_t recordOffset = a.bytes.size();
        // The 44 is the record's size without its first 12 bytes (signature and this size field):
        // 56 - 12.
        a.bytes += le32(0x06064B50) + le64(44) + le16(45) + le16(45) + le32(0) + le32(0) +
                   le64(items.size()) + le64(items.size()) + le64(a.directorySize) + le64(a.directoryOffset);
        a.bytes += le32(0x07064B50) + le32(0) + le64(recordOffset) + le32(1);
        // All-ones values stand for "see the zip64 record". A reader that used them directly would
        // look for the directory far outside the file.
        a.bytes += endRecord(0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, comment.size()) + comment;
    } else {
        a.bytes += endRecord(items.size(), a.directorySize, a.directoryOffset, comment.size()) + comment;
    }
    return a;
}

std::string readAll(InputStream& stream) {
    std::string out;
    char buffer[512];
    for (;;) {
        // Reads in pieces until a read returns 0, so contents longer than the buffer, such as 6000
        // bytes, take several rounds.
        const std::uint32_t got = stream.read(buffer, sizeof(buffer));
        if (got == 0) break;
        out.append(buffer, got);
    }
    return out;
}

struct Found {
    std::u16string name;
    std::string data;  // "<null>" when the entry did not open
};

// Walks the whole directory and opens every entry.
std::vector<Found> walk(ZipReader& zip) {
    std::vector<Found> found;
    const std::uint32_t count = zip.beginEntries();
    // One entry serves the whole walk, which also checks that readEntry resets the data offset
    // left by the entry before.
    ZipEntry entry;
    while (zip.readEntry(entry)) {
        // Opening and reading here, between two readEntry calls, shows that entry access does not
        // disturb the walk.
        std::unique_ptr<InputStream> stream(zip.openEntry(entry));
        found.push_back({entry.name.c_str(), stream ? readAll(*stream) : "<null>"});
    }
    zip.endEntries();
    // The count is only an upper bound, as a bad header can end the walk early.
    EXPECT_LE(found.size(), count);
    return found;
}

class ZipReaderTest : public ::testing::Test {
protected:
    // A new name each time: the file block cache knows files by path.
    std::unique_ptr<ZipReader> open(const std::string& bytes) {
        // Static, so the numbers go on across the tests of this process even though each test has
        // its own fixture.
        static int serial = 0;
        const std::string name = "a" + std::to_string(++serial) + ".zip";
        root_.writeFile(name, bytes);
        // Widening char by char is enough because the generated names are plain ASCII.
        const std::u16string path = u"\\" + std::u16string(name.begin(), name.end());
        return std::unique_ptr<ZipReader>(ZipReader::open(path.c_str()));
    }
    testing::TempDeviceRoot root_;
};

TEST_F(ZipReaderTest, ReadsArchivesMadeByInfoZip) {
    root_.makeFolder("src");
    root_.makeFolder("src/Sub");
    root_.writeFile("src/Font.TTF", "font bytes");
    root_.writeFile("src/Sub/Read Me.txt", std::string(5000, 'r'));
    root_.writeFile("src/empty.txt", "");
    // Option -0 stores the files uncompressed, which is needed because the reader hands out the
    // bytes as stored.
    const std::string command =
        "cd '" + root_.hostOf("src") + "' && zip -0 -q -r ../pkg.zip Font.TTF Sub empty.txt";
    ASSERT_EQ(std::system(command.c_str()), 0) << "Info-ZIP zip is needed (scripts/setup.sh installs it)";

    std::unique_ptr<ZipReader> zip(ZipReader::open(u"\\pkg.zip"));
    ASSERT_TRUE(zip->hasEntries());
    std::vector<Found> found = walk(*zip);
    // Three files and the folder Sub, which zip lists as an entry of its own with a trailing
    // slash.
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0].name, u"font.ttf");
    EXPECT_EQ(found[0].data, "font bytes");
    EXPECT_EQ(found[1].name, u"sub/");
    EXPECT_EQ(found[2].name, u"sub/read me.txt");
    EXPECT_EQ(found[2].data, std::string(5000, 'r'));
    EXPECT_EQ(found[3].name, u"empty.txt");
    EXPECT_EQ(found[3].data, "");
}

TEST_F(ZipReaderTest, EntriesOpenAtTheOffsetOfTheirLocalHeader) {
    // a has extra bytes only in its local header and b only in the directory, so taking a length
    // from the wrong header would shift the data or lose the next entry.
    Item a{"A.txt", "alpha", 0, std::string(13, 'x'), ""};
    Item b{"b.bin", "beta", 0, "", std::string(7, 'y')};
    std::unique_ptr<ZipReader> zip = open(build({a, b}).bytes);
    std::vector<Found> found = walk(*zip);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].name, u"a.txt");
    EXPECT_EQ(found[0].data, "alpha");
    EXPECT_EQ(found[1].data, "beta");

    // Entries kept by the caller open later, independently of the walk.
    zip->beginEntries();
    ZipEntry first;
    ZipEntry second;
    ASSERT_TRUE(zip->readEntry(first));
    ASSERT_TRUE(zip->readEntry(second));
    // With no entries remaining, readEntry returns before it touches its argument, so second still
    // describes b.bin below.
    EXPECT_FALSE(zip->readEntry(second));
    // Opened in reverse order and both before any reading, so the two streams must keep separate
    // positions.
    std::unique_ptr<InputStream> s2(zip->openEntry(second));
    std::unique_ptr<InputStream> s1(zip->openEntry(first));
    // The first local header is at 0: 30 fixed bytes, 5 for the name "A.txt" and 13 extra bytes
    // give 48.
    EXPECT_EQ(first.dataOffset, 30 + 5 + 13);
    EXPECT_EQ(readAll(*s1), "alpha");
    EXPECT_EQ(readAll(*s2), "beta");
}

TEST_F(ZipReaderTest, NamesLowerOnlyAsciiAndDecodeByTheUtf8Flag) {
    // The capital U+00C4 keeps its case because only the bytes 'A' to 'Z' are lowered.
    Item utf8{"\xC3\x84RGER.Txt", "1", 0x800, "", ""};  // U+00C4 in UTF-8
    // The same character as a single byte; without flag 0x800 it must decode as Latin-1.
    Item latin1{"\xC4Z.TXT", "2", 0, "", ""};           // U+00C4 in Latin-1
    std::unique_ptr<ZipReader> zip = open(build({utf8, latin1}).bytes);
    std::vector<Found> found = walk(*zip);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].name, u"\u00C4rger.txt");
    EXPECT_EQ(found[1].name, u"\u00C4z.txt");
}

TEST_F(ZipReaderTest, TheEndRecordIsFoundBehindTheLongestCommentButNotFurther) {
    const Item item{"x", "data", 0, "", ""};
    // With the longest comment a 16-bit length allows, the record starts 22 + 65535 = 65557 bytes
    // before the end, one inside the limit.
    std::unique_ptr<ZipReader> zip = open(build({item}, std::string(65535, 'c')).bytes);
    EXPECT_TRUE(zip->hasEntries());
    EXPECT_EQ(walk(*zip).size(), 1u);

    // The search covers 65558 bytes: a record starting 65558 bytes before the
    // end is the last one found, one byte further is out of reach.
    std::unique_ptr<ZipReader> edge = open(build({item}, std::string(65535, 'c')).bytes + "!");
    EXPECT_TRUE(edge->hasEntries());
    // Two stray bytes put the record 65559 bytes before the end, so its signature lies just
    // outside the searched tail.
    std::unique_ptr<ZipReader> far = open(build({item}, std::string(65535, 'c')).bytes + "!!");
    EXPECT_FALSE(far->hasEntries());
    EXPECT_EQ(far->beginEntries(), 0u);
}

TEST_F(ZipReaderTest, AnEndSignatureInsideTheCommentWinsAsTheNearestToTheEnd) {
    // Two directories: the real end record names the first, a record inside
    // the comment names the second.
    Archive a = build({Item{"real", "R", 0, "", ""}}, "", false, false);
    const std::uint32_t secondOffset = a.bytes.size();
    // Local offset 0 makes this entry share the local header and data of "real". That works
    // because the reader does not compare the two names.
    const std::string second = centralHeader(Item{"comment", "R", 0, "", ""}, 0);
    a.bytes += second;
    // The inner record is complete and has bytes on both sides; the backward search meets it
    // before the real one.
    std::string comment = std::string(100, 'c') + endRecord(1, second.size(), secondOffset, 0) + "tail";
    a.bytes += endRecord(1, a.directorySize, a.directoryOffset, comment.size()) + comment;
    std::unique_ptr<ZipReader> zip = open(a.bytes);
    std::vector<Found> found = walk(*zip);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, u"comment");
    EXPECT_EQ(found[0].data, "R");
}

TEST_F(ZipReaderTest, Zip64RecordsGiveTheCountAndOffsetWhenBothArePresent) {
    std::vector<Item> items{{"one", "1", 0, "", ""}, {"two", "22", 0, "", ""}, {"three", "333", 0, "", ""}};
    std::unique_ptr<ZipReader> zip = open(build(items, "", true).bytes);
    EXPECT_TRUE(zip->hasEntries());
    // walk calls beginEntries again below, which restarts the walk from the first entry.
    EXPECT_EQ(zip->beginEntries(), 3u);
    std::vector<Found> found = walk(*zip);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[2].name, u"three");
    EXPECT_EQ(found[2].data, "333");

    // A locator whose record is missing: the zip64 record is not used, and
    // the end record's 0xFFFF entries at 0xFFFFFFFF lie outside the file.
    std::string broken = build(items, "", true).bytes;
    const std::size_t record = broken.find(std::string("PK\x06\x06", 4));
    ASSERT_NE(record, std::string::npos);
    // Changes the last signature byte only, so the locator still points at a place inside the file
    // but the record there is rejected.
    broken[record + 3] = 0x09;
    std::unique_ptr<ZipReader> bad = open(broken);
    EXPECT_EQ(bad->beginEntries(), 0u);
    EXPECT_TRUE(walk(*bad).empty());
}

TEST_F(ZipReaderTest, EmptyMissingAndShortFilesHaveNoEntries) {
    const std::string empty = endRecord(0, 0, 0, 0);
    // In order: a valid record with no entries, an empty file, a bare signature, and 21 bytes, one
    // fewer than the smallest end record.
    const std::string cases[] = {empty, "", "PK\x05\x06", std::string(21, '\0')};
    for (const std::string& bytes : cases) {
        std::unique_ptr<ZipReader> zip = open(bytes);
        EXPECT_FALSE(zip->hasEntries());
        EXPECT_EQ(zip->beginEntries(), 0u);
        ZipEntry entry;
        // Must be false without reading, since beginEntries left no entries remaining.
        EXPECT_FALSE(zip->readEntry(entry));
    }
    std::unique_ptr<ZipReader> missing(ZipReader::open(u"\\none.zip"));
    EXPECT_FALSE(missing->hasEntries());
    EXPECT_EQ(missing->beginEntries(), 0u);
}

TEST_F(ZipReaderTest, DamagedArchivesFailQuietly) {
    const std::vector<Item> items{{"a", "alpha", 0, "", ""}, {"b", "beta", 0, "", ""}};
    const Archive good = build(items);
    const std::uint32_t dir = good.directoryOffset;
    // The archive has no comment, so the end record is its last 22 bytes.
    const std::size_t end = good.bytes.size() - 22;
    struct Case {
        const char* what;
        std::size_t at;
        std::string bytes;
        // Entries the walk must return, whether or not they open; expectedOpen counts those that
        // gave a stream.
        std::size_t expectedEntries;
        std::size_t expectedOpen;
    };
    // Damage to the directory stops the walk, while damage to one entry's offset, size or local
    // header costs only that entry. The count of 0xFFFF still gives 2 entries: the directory
    // starts at 71 in a file of 187 bytes, and 116 / 46 leaves room for 2 headers.
    const Case cases[] = {
        {"directory offset past the end", end + 16, le32(0x7FFFFFF0), 0, 0},
        {"entry count far above the directory", end + 10, le16(0xFFFF), 2, 2},
        {"bad directory signature", dir, "XXXX", 0, 0},
        {"name length past the end", dir + 28, le16(0xFFFF), 0, 0},
        {"extra length past the end", dir + 30, le16(0xFFFF), 0, 0},
        {"local header offset past the end", dir + 42, le32(0xFFFFFF00), 2, 1},
        {"size past the end", dir + 24, le32(0x7FFFFFFF), 2, 1},
        {"bad local signature", 0, "XXXX", 2, 1},
        {"local extra past the end", 28, le16(0xFFFF), 2, 1},
    };
    for (const Case& c : cases) {
        std::string bytes = good.bytes;
        // Replaces as many bytes as it inserts, so all other offsets stay right.
        bytes.replace(c.at, c.bytes.size(), c.bytes);
        std::unique_ptr<ZipReader> zip = open(bytes);
        std::vector<Found> found = walk(*zip);
        std::size_t opened = 0;
        for (const Found& f : found) opened += f.data != "<null>" ? 1 : 0;
        EXPECT_EQ(found.size(), c.expectedEntries) << c.what;
        EXPECT_EQ(opened, c.expectedOpen) << c.what;
    }
    // Every truncation of the archive: no crash, no hang, no read outside.
    for (std::size_t n = 0; n < good.bytes.size(); ++n) {
        std::unique_ptr<ZipReader> zip = open(good.bytes.substr(0, n));
        walk(*zip);
    }
}

// A package replaced under its name (an update, a reinstalled skin) or
// rewritten in place, with entries of the same sizes at the same offsets:
// a reader opened afterwards reads the new bytes, not blocks the cache kept
// of the old file, while a reader that still holds the old file reads that
// one whole.
TEST_F(ZipReaderTest, AReplacedOrRewrittenArchiveIsReadAfresh) {
    // Archives with different fill letters have the same length and layout, so size and offsets
    // cannot tell them apart.
    const auto archive = [](char fill) {
        return build({Item{"skin.txt", std::string(6000, fill), 0, "", ""}}).bytes;
    };
    const std::u16string path = u"\\package.zip";
    const std::string host = root_.hostOf("package.zip");
    const auto contents = [&](ZipReader& zip) {
        const std::vector<Found> found = walk(zip);
        // When the walk does not give exactly one entry, the count is returned as text, so a
        // failed comparison shows it.
        return found.size() == 1 ? found[0].data : "<" + std::to_string(found.size()) + " entries>";
    };
    root_.writeFile("package.zip", archive('a'));
    std::unique_ptr<ZipReader> old(ZipReader::open(path.c_str()));
    ASSERT_EQ(contents(*old), std::string(6000, 'a'));

    // Replaced: a new file renamed over the old one, which the old reader
    // still holds.
    root_.writeFile("package.new", archive('b'));
    // The rename gives the path to the new file, while the old file's data stay readable through
    // the handle that is still open.
    ASSERT_EQ(std::rename(root_.hostOf("package.new").c_str(), host.c_str()), 0);
    {
        std::unique_ptr<ZipReader> fresh(ZipReader::open(path.c_str()));
        EXPECT_EQ(contents(*fresh), std::string(6000, 'b'));
    }
    // Walked again after the new file was read, so blocks of the new file must not have taken the
    // place of the old ones.
    EXPECT_EQ(contents(*old), std::string(6000, 'a'));
    old.reset();

    // Rewritten in place, later: the same file, other bytes.
    {
        // The inner scope closes this reader before the file is rewritten, but its reads may have
        // left blocks in the cache.
        std::unique_ptr<ZipReader> zip(ZipReader::open(path.c_str()));
        ASSERT_EQ(contents(*zip), std::string(6000, 'b'));
    }
    root_.writeFile("package.zip", archive('c'));
    // The first element leaves the access time alone and the second sets the modification time. A
    // fixed, distant time makes the change visible even if both writes fell within the same clock
    // tick.
    const struct timespec later[2] = {{UTIME_OMIT, UTIME_OMIT}, {2000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, host.c_str(), later, 0), 0);
    std::unique_ptr<ZipReader> rewritten(ZipReader::open(path.c_str()));
    EXPECT_EQ(contents(*rewritten), std::string(6000, 'c'));
}

TEST(ZipEntryListTest, ChainsRoundTripThroughWriterAndReader) {
    ZipListEntry first;
    first.name = String(u"voices/vmconfig.cfg");
    first.size = 1234;
    first.dataOffset = 77;
    first.localHeaderOffset = 10;
    first.value = 5;
    // Owned by first, whose destructor frees it, so the test does not delete it.
    first.next = new ZipListEntry();
    // 300 units exceed the one-byte length, so writing must cut the name to 255.
    first.next->name = String(std::u16string(300, u'n').c_str());
    first.next->size = 1;

    std::uint8_t buffer[4096];
    CMemoryOutputStream out(buffer, sizeof(buffer));
    DataWriter writer(out);
    ZipEntry::write(&first, writer);
    const std::uint32_t written = static_cast<std::uint32_t>(out.tell());
    // Per entry: a length byte, 2 bytes per UTF-16 unit, four 4-byte fields and the "more" byte.
    // That is 56 for the 19-unit name and 528 for the cut one, 584 in all.
    EXPECT_EQ(written, (1 + 2 * 19 + 16 + 1) + (1 + 2 * 255 + 16 + 1));

    CMemoryInputStream in(buffer, written);
    DataReader reader(in);
    ZipListEntry copy;
    ZipEntry::read(&copy, reader);
    EXPECT_EQ(std::u16string(copy.name.c_str()), u"voices/vmconfig.cfg");
    EXPECT_EQ(copy.size, 1234u);
    EXPECT_EQ(copy.dataOffset, 77);
    EXPECT_EQ(copy.localHeaderOffset, 10u);
    EXPECT_EQ(copy.value, 5);
    ASSERT_NE(copy.next, nullptr);
    EXPECT_EQ(copy.next->name.length(), 255u);
    // Left unset above, so these check that -1 survives being stored as an unsigned number.
    EXPECT_EQ(copy.next->dataOffset, -1);
    EXPECT_EQ(copy.next->value, -1);
    EXPECT_EQ(copy.next->next, nullptr);
}

}  // namespace
}  // namespace os
