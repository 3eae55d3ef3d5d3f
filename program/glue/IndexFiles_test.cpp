// The program's index files member: the navigator builds the contacts index
// over the content root once, on first use, whether or not the root holds
// an index file.
#include "program/glue/IndexFiles.h"

#include <gtest/gtest.h>

#include <string>

#include "app/content/ContentFolders.h"
#include "app/testing/HostFakes.h"
#include "base/streams/BlockCache.h"
#include "base/system/Checksums.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/SearchPattern.h"
#include "program/root/Navigator.h"
#include "program/root/ProgramSubsystems.h"
#include "search/textindex/TextIndexFile.h"

namespace program {
namespace {

std::string le32(std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// The smallest index that opens: a character table holding only 0 at the
// payload's start, which S and R both name.
std::string smallestIndex() {
    const std::string payload =
        std::string("\x01\x00", 2) + le32(0) + std::string(2, '\0') + le32(0) + le32(0);
    const std::string tagged = "CRC2" + payload;
    return tagged + le32(os::crc32(tagged.data(), tagged.size()));
}

class IndexFilesTest : public ::testing::Test {
protected:
    void SetUp() override { os::Cache::instance().purge(); }

    search::TextIndexFile* contacts() {
        return dynamic_cast<search::TextIndexFile*>(navigator_.indexFiles());
    }

    os::testing::TempDeviceRoot root_;
    app::testing::FakeNativeWindow nativeWindow_{800, 480};
    app::testing::FakeDisplay display_{nativeWindow_, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform_{&display_};
    ProgramSubsystems subsystems_;
    Navigator navigator_{subsystems_};
};

TEST_F(IndexFilesTest, TheNavigatorOpensTheContactsIndexOfTheContentRoot) {
    const os::String folder = app::ContentFolders::root().text();
    ASSERT_FALSE(folder.isEmpty());
    root_.writeFile("OrvalisContent/Contacts.yci", smallestIndex());

    search::TextIndexFile* file = contacts();
    ASSERT_NE(file, nullptr) << "ServiceId::IndexFiles gives the contacts index";
    EXPECT_TRUE(file->path().equals(folder.concat(os::String(u"\\Contacts.yci"))));
    EXPECT_TRUE(file->isOpen());
    EXPECT_EQ(file->characters().count(), 1u);
    EXPECT_EQ(contacts(), file) << "built once";
}

TEST_F(IndexFilesTest, WithoutAnIndexTheMemberExistsAndAnswersNothing) {
    search::TextIndexFile* file = contacts();
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->isOpen());
    std::vector<char16_t> next;
    EXPECT_EQ(file->query(os::SearchPattern(os::String(u"ann"), true), next), nullptr);
    search::SearchQuery found;
    EXPECT_FALSE(file->findFirst(os::String(u"+49"), found));
    // A file added later is seen only by the next run.
    root_.writeFile("OrvalisContent/Contacts.yci", smallestIndex());
    EXPECT_FALSE(contacts()->isOpen());
}

}  // namespace
}  // namespace program
