/*
 * Checks the store file rules on a real folder: replacing through a temporary file, reading under
 * the lock, and the two folder helpers. Most checks look at the disk from outside, by content, by
 * mode and by listing the folder, since a forgotten temporary file shows up only there. The lock
 * is tested from a second thread.
 */
#include "services/traffic/StoreFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <thread>

#include "base/streams/DataReader.h"
#include "base/streams/DataWriter.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/threads/Mutex.h"

namespace services::traffic {
namespace {

namespace fs = std::filesystem;

class StoreFileTest : public ::testing::Test {
protected:
    void SetUp() override { root_.makeFolders("cache"); }
    // Takes the path below the cache folder, with backslashes between its parts as device paths
    // have them.
    static os::Path device(const char16_t* relative) { return os::Path(os::String(u"\\cache\\") + relative); }
    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(root_.hostOf("cache")))
            names.push_back(e.path().filename());
        // Sorted because directory iteration has no fixed order. Comparing the full list also
        // catches files that should not be there.
        std::sort(names.begin(), names.end());
        return names;
    }

    os::testing::TempDeviceRoot root_;
};

TEST_F(StoreFileTest, CommitPutsTheNewFileInPlaceWholeAndOwnerOnly) {
    root_.putFile("cache/jam.index", "old\r\n");
    os::Mutex lock;
    {
        // The inner scope ends the writer before the folder is listed, so the listing shows what
        // its destructor leaves.
        SafeFileWriter file(device(u"jam.index"), &lock, os::String(u"Can't rewrite index file"));
        // The temporary file lies beside its target, named after it.
        EXPECT_EQ(file.temporary().parent(), device(u"jam.index").parent());
        EXPECT_TRUE(file.temporary().fileName().startsWith(os::String(u"jam.index")));
        // Ten bytes: eight for the text and two for the line end.
        file.writer().writeBytes("new line\r\n", 10);
        // Until the commit the target is the old file.
        EXPECT_EQ(root_.readFile("cache/jam.index"), "old\r\n");
        file.commit();
    }
    EXPECT_EQ(root_.readFile("cache/jam.index"), "new line\r\n");
    EXPECT_EQ(listing(), std::vector<std::string>{"jam.index"});
    struct stat st {};
    ASSERT_EQ(::stat(root_.hostOf("cache/jam.index").c_str(), &st), 0);
    // The mask leaves the permission bits alone; 0600 is reading and writing for the owner only.
    // The mode is that of the temporary file, because the rename puts that very file in the
    // target's place.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(StoreFileTest, AWriterGivenUpOrRefusedLeavesTheTargetAndNoTemporaryFile) {
    root_.putFile("cache/a.session", "kept");
    {
        // Never committed, so the bytes written here go away with the temporary file when the
        // scope ends.
        SafeFileWriter file(device(u"a.session"), nullptr, os::String(u"Can't rewrite session info file"));
        file.writer().writeBytes("lost", 4);
    }
    EXPECT_EQ(root_.readFile("cache/a.session"), "kept");
    EXPECT_EQ(listing(), std::vector<std::string>{"a.session"});

    // A folder in the target's place: the rename is refused.
    root_.makeFolders("cache/b.index");
    // Content inside the folder shows afterwards that the refused rename did not empty or replace
    // it.
    root_.putFile("cache/b.index/inside", "x");
    os::String message;
    try {
        SafeFileWriter file(device(u"b.index"), nullptr, os::String(u"Can't rewrite index file"));
        file.writer().writeBytes("new", 3);
        // The exception unwinds the writer, so its destructor has deleted the temporary file by
        // the time the folder is listed.
        file.commit();
    } catch (const os::IOException& e) {
        message = e.messageText();
    }
    EXPECT_TRUE(message.equals(os::String(u"Can't rewrite index file")));
    EXPECT_EQ(root_.readFile("cache/b.index/inside"), "x");
    EXPECT_EQ(listing(), (std::vector<std::string>{"a.session", "b.index"}));

    // No folder to put the temporary file in.
    EXPECT_THROW(SafeFileWriter(os::Path(os::String(u"\\missing\\x")), nullptr, os::String(u"failed")),
                 os::IOException);
}

TEST_F(StoreFileTest, AReaderHoldsTheLockWhileItsFileIsOpen) {
    root_.putFile("cache/f", std::string("\x01\x02\x03\x04", 4));
    os::Mutex lock;
    // Asks from another thread, because whether the holder itself could take the lock again says
    // nothing about others. A lock it does get is released at once, so the question leaves the
    // state unchanged.
    auto lockedElsewhere = [&] {
        bool taken = false;
        std::thread other([&] {
            taken = lock.tryLock();
            if (taken) lock.unlock();
        });
        other.join();
        return !taken;
    };
    for (bool fileSource : {true, false}) {
        SCOPED_TRACE(fileSource);
        LockedFileReader reader(device(u"f"), &lock, fileSource);
        // Making a reader takes no lock; only open does.
        EXPECT_FALSE(lockedElsewhere());
        reader.open();
        EXPECT_TRUE(lockedElsewhere());
        EXPECT_EQ(reader.size(), 4u);
        // The lowest byte comes first: 01 02 03 04 in the file is read as 0x04030201. The same
        // result is expected from both kinds of stream.
        EXPECT_EQ(reader.reader().readU32(), 0x04030201u);
        reader.close();
        EXPECT_FALSE(lockedElsewhere());
    }
    // A failed open lets the lock go again.
    LockedFileReader missing(device(u"none"), &lock, true);
    EXPECT_THROW(missing.open(), os::FileNotFoundException);
    EXPECT_FALSE(missing.isOpen());
    EXPECT_FALSE(lockedElsewhere());
}

TEST_F(StoreFileTest, FolderOperationsTouchPlainFilesOnly) {
    root_.putFile("cache/src/map_1", "one");
    root_.putFile("cache/src/map_2", "two");
    root_.putFile("cache/src/wts.data", "w");
    root_.putFile("cache/src/mapfolder/inner", "i");
    // map_2 is in both folders with different content, so finding "kept" later shows that an
    // existing file is not overwritten.
    root_.putFile("cache/dst/map_2", "kept");

    EXPECT_TRUE(copyMissingFiles(device(u"dst"), device(u"src")));
    EXPECT_EQ(root_.readFile("cache/dst/map_1"), "one");
    EXPECT_EQ(root_.readFile("cache/dst/map_2"), "kept");
    EXPECT_EQ(root_.readFile("cache/dst/wts.data"), "w");
    EXPECT_FALSE(root_.existsOnHost("cache/dst/mapfolder"));
    // A plain file as source is refused just like a missing one.
    EXPECT_FALSE(copyMissingFiles(device(u"dst"), device(u"src\\map_1")));
    EXPECT_FALSE(copyMissingFiles(device(u"dst"), device(u"nowhere")));
    // The destination's folder is missing: the copies fail.
    EXPECT_FALSE(copyMissingFiles(device(u"gone\\deeper"), device(u"src")));

    // The pattern also fits mapfolder, which stays because it is a folder; wts.data stays because
    // its name does not match.
    removeFilesMatching(device(u"src"), os::String(u"map*"));
    EXPECT_FALSE(root_.existsOnHost("cache/src/map_1"));
    EXPECT_FALSE(root_.existsOnHost("cache/src/map_2"));
    EXPECT_TRUE(root_.existsOnHost("cache/src/wts.data"));
    EXPECT_EQ(root_.readFile("cache/src/mapfolder/inner"), "i");
}

}  // namespace
}  // namespace services::traffic
