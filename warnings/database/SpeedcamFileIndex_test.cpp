// The server's index: its head decides validity, the list gives each file's
// map and date, and only plain "*.ysc" names come out of the server paths.
#include "warnings/database/SpeedcamFileIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"
#include "warnings/database/SpeedcamFileBytes_test.h"

namespace warnings {
namespace {

using testing::FileBytes;
using testing::IndexListing;

// The size goes along with the pointer, so the text is taken by its length and not by a
// terminator.
os::String indexText(const std::string& utf8) { return os::fromUtf8(utf8.data(), utf8.size()); }
std::string indexUtf8(const os::String& value) { return os::toUtf8String(value); }

// The length in the head counts the whole file, head included. The third argument of indexFile
// shifts that number, so -1 and 1 show that a difference of a single byte either way is enough to
// refuse the index.
TEST(SpeedcamFileIndexTest, TheHeadIsValidOnlyWithTheMagicAndTheFilesOwnLength) {
    const std::vector<IndexListing> one = {{"DE/cams.ysc", "DE", 1, 2, 100}};
    struct Case {
        const char* what;
        FileBytes bytes;
        bool valid;
    };
    FileBytes cut = testing::indexFile(7, one);
    // The head is three four-byte words, so 11 bytes are one too few to hold it and the length
    // word at offset 8 is incomplete.
    cut.resize(11);
    const Case cases[] = {
        {"whole", testing::indexFile(7, one), true},
        {"no files", testing::indexFile(7, {}), true},
        {"length one short", testing::indexFile(7, one, -1), false},
        {"length one long", testing::indexFile(7, one, 1), false},
        {"other magic", testing::indexFile(7, one, 0, 0x31697379u), false},
        {"shorter than the head", cut, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpeedcamIndexHeader header;
        std::vector<ListedSpeedcamFile> files;
        EXPECT_EQ(SpeedcamFileIndex::parse(c.bytes.data(), c.bytes.size(), header, files), c.valid);
        EXPECT_EQ(header.valid, c.valid);
        if (c.valid) {
            EXPECT_EQ(header.version, 7u);
        }
        // A refused index must leave no entry behind, so a caller that looks at the list alone
        // finds nothing to fetch.
        if (!c.valid) {
            EXPECT_TRUE(files.empty());
        }
    }
}

TEST(SpeedcamFileIndexTest, EachListedFileGivesItsMapItsDateAndItsName) {
    os::testing::TempDeviceRoot root;
    root.writeFile("index.ind",
                   testing::asText(testing::indexFile(3, {{"DE/Berlin-1.ysc", "DE", 10, 20, 1700000000},
                                                          {"cams.ysc", "", 0, 0, 5}})));
    // The head can be read without the list. Both calls name the file by its device path, which
    // resolves inside the temporary root.
    const SpeedcamIndexHeader head = SpeedcamFileIndex::readHeader(os::Path(u"\\index.ind"));
    EXPECT_TRUE(head.valid);
    EXPECT_EQ(head.version, 3u);

    SpeedcamIndexHeader header;
    std::vector<ListedSpeedcamFile> files;
    ASSERT_TRUE(SpeedcamFileIndex::load(os::Path(u"\\index.ind"), header, files));
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(indexUtf8(files[0].path), "DE/Berlin-1.ysc");
    EXPECT_EQ(indexUtf8(files[0].name), "Berlin-1.ysc");
    EXPECT_EQ(indexUtf8(files[0].mapCode), "DE");
    EXPECT_EQ(files[0].mapNumber1, 10u);
    EXPECT_EQ(files[0].mapNumber2, 20u);
    EXPECT_EQ(files[0].date, 1700000000u);
    EXPECT_EQ(indexUtf8(files[1].name), "cams.ysc");
    EXPECT_EQ(files[1].date, 5u);

    EXPECT_FALSE(SpeedcamFileIndex::load(os::Path(u"\\missing.ind"), header, files));
    EXPECT_FALSE(SpeedcamFileIndex::readHeader(os::Path(u"\\missing.ind")).valid);
}

TEST(SpeedcamFileIndexTest, ABodyThatIsNoListIsRefusedAndAListingWithoutPathHasNoName) {
    FileBytes broken = testing::indexFile(1, {{"a.ysc", "", 0, 0, 1}});
    broken.push_back(0x0A);  // a field that announces more than is left
    broken.push_back(0x40);
    const std::int32_t length = static_cast<std::int32_t>(broken.size());
    // The two bytes above made the file longer than its head says. Writing the new size, low byte
    // first, at offsets 8 to 11 keeps the head valid, so that the refusal comes from the list; a
    // size of 300 would be stored as 2C 01 00 00.
    for (int i = 0; i < 4; ++i) broken[8 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    SpeedcamIndexHeader header;
    std::vector<ListedSpeedcamFile> files;
    EXPECT_FALSE(SpeedcamFileIndex::parse(broken.data(), broken.size(), header, files));
    EXPECT_TRUE(files.empty());

    // A listing of only a date: parsed, with nothing that could be fetched.
    FileBytes entry;
    testing::putField(entry, 3, testing::timeMessage(9));
    FileBytes list;
    testing::putField(list, 1, entry);
    FileBytes pathless;
    testing::putWord(pathless, SpeedcamIndexHeader::kMagic);
    testing::putWord(pathless, 2);
    // The length includes the 12 bytes of the head itself, so a list of 8 bytes would be announced
    // as 20.
    testing::putWord(pathless, static_cast<std::uint32_t>(12 + list.size()));
    pathless.insert(pathless.end(), list.begin(), list.end());
    ASSERT_TRUE(SpeedcamFileIndex::parse(pathless.data(), pathless.size(), header, files));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].name.isEmpty());
    EXPECT_EQ(files[0].date, 9u);
}

TEST(SpeedcamFileIndexTest, OnlyPlainSpeedcamNamesComeOutOfServerPaths) {
    // With ".ysc" added this is exactly kMaxNameLength characters and passes; the case with one
    // more letter is one over and gives an empty name.
    const std::string longest(SpeedcamFileIndex::kMaxNameLength - 4, 'a');
    struct Case {
        std::string path;
        // The name expected, empty for a refused path. Null stands for the path itself, used for
        // the longest name, which is built at run time.
        const char* name;
    };
    // Both slashes separate directories, and one leading slash is allowed while an empty part
    // further on is not. The directories are checked as strictly as the name: "D E/cams.ysc" is
    // refused although its last part is plain. Percent signs are refused, not decoded, and the
    // extension must be in lower case.
    const Case cases[] = {
        {"cams.ysc", "cams.ysc"},
        {"DE/north/cams_2-1.ysc", "cams_2-1.ysc"},
        {"DE\\cams.ysc", "cams.ysc"},
        {longest + ".ysc", nullptr},
        {longest + "a.ysc", ""},
        {"../cams.ysc", ""},
        {"DE/../cams.ysc", ""},
        {"./cams.ysc", ""},
        {"/cams.ysc", "cams.ysc"},
        {"/DE/cams.ysc", "cams.ysc"},
        {"//cams.ysc", ""},
        {"/", ""},
        {"DE//cams.ysc", ""},
        {"cams.ysc/", ""},
        {"cams.YSC", ""},
        {"cams.ysc.tmp", ""},
        {".ysc", ""},
        {"index.ind", ""},
        {"my cams.ysc", ""},
        {"cams*.ysc", ""},
        {"c:cams.ysc", ""},
        {"DE%2F..%2Fcams.ysc", ""},
        {"D E/cams.ysc", ""},
        {"cams\xC3\xA4.ysc", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string expected = c.name ? c.name : c.path;
        EXPECT_EQ(indexUtf8(SpeedcamFileIndex::fileNameOfServerPath(indexText(c.path))), expected);
    }
}

}  // namespace
}  // namespace warnings
