/*
 * Checks SessionStore on real folders below a temporary device root. A store keeps numbered
 * folders named after itself and an index file with the name of the current one; the tests arrange
 * both by hand, open the store and look at what is left on disk. Folder numbers come from a
 * counter shared by the whole process, so a test that expects exact numbers needs it reset first.
 */
#include "services/traffic/SessionStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/system/Exception.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"

namespace services::traffic {
namespace {

namespace fs = std::filesystem;

class SessionStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without this the numbers would go on from whichever test ran before, and the exact
        // folder names below would not hold.
        SessionStore::resetFolderCounter();
        root_.makeFolders("cache");
    }
    static os::Path cache() { return os::Path(os::String(u"\\cache")); }
    std::vector<std::string> listing(const std::string& folder = "cache") const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(root_.hostOf(folder)))
            names.push_back(e.path().filename());
        // Directory iteration has no fixed order, so the names are sorted to be compared with a
        // literal list.
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string nameOf(const os::Path& path) { return os::toUtf8String(path.fileName()); }

    os::testing::TempDeviceRoot root_;
};

TEST_F(SessionStoreTest, TheIndexedFolderStaysAndTheOthersGoUnlessKept) {
    for (bool keepOld : {false, true}) {
        SCOPED_TRACE(keepOld);
        // The first pass removes folders that the second needs, so each pass builds the whole
        // directory again.
        fs::remove_all(root_.hostOf("cache"));
        // Each file holds its folder's name, so reading it back shows that the folder is the old
        // one and was not made anew.
        for (const char* folder : {"store_jam_0", "store_jam_3", "store_jam_7"})
            root_.putFile(std::string("cache/") + folder + "/jams.data", folder);
        // Shares the directory but belongs to another store; it has to survive with keepOld set
        // either way.
        root_.putFile("cache/store_wts_0/wts.data", "other store");
        root_.putFile("cache/jam.index", "store_jam_3\r\n");

        auto store = SessionStore::open(cache(), u"jam", keepOld);
        EXPECT_EQ(nameOf(store->currentFolder()), "store_jam_3");
        EXPECT_EQ(root_.readFile("cache/store_jam_3/jams.data"), "store_jam_3");
        const std::vector<std::string> expected =
            keepOld ? std::vector<std::string>{"jam.index", "store_jam_0", "store_jam_3", "store_jam_7",
                                               "store_wts_0"}
                    : std::vector<std::string>{"jam.index", "store_jam_3", "store_wts_0"};
        EXPECT_EQ(listing(), expected);
    }
}

TEST_F(SessionStoreTest, WithoutAUsableIndexTheFirstFreeNumberBecomesCurrent) {
    // Whatever the index says, only one of the store's own folders that
    // exists is taken up.
    struct Case {
        const char* name;
        bool write;
        std::string index;
    };
    // The last two begin with store_jam_0, a folder that exists, so they show that the whole line
    // has to match and not just its beginning.
    const Case cases[] = {
        {"no index", false, ""},
        {"empty index", true, ""},
        {"a folder that is not there", true, "store_jam_9\r\n"},
        {"another store's folder", true, "store_wts_0\r\n"},
        {"a way out of the directory", true, "..\\..\\etc\r\n"},
        {"a path inside", true, "store_jam_0\\x\r\n"},
        {"a line too long", true, "store_jam_0" + std::string(3000, '0') + "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionStore::resetFolderCounter();
        fs::remove_all(root_.hostOf("cache"));
        // Number 0 is taken, so falling back gives store_jam_1. A store that wrongly took up the
        // existing folder would show store_jam_0 instead.
        root_.makeFolders("cache/store_jam_0");
        root_.makeFolders("cache/store_wts_0");
        if (c.write) root_.putFile("cache/jam.index", c.index);

        SessionStore store(cache(), u"jam");
        EXPECT_EQ(nameOf(store.currentFolder()), "store_jam_1");
        EXPECT_EQ(root_.readFile("cache/jam.index"), "store_jam_1\r\n");
        EXPECT_TRUE(fs::is_directory(root_.hostOf("cache/store_jam_1")));
    }
}

TEST_F(SessionStoreTest, AFolderIsFilledThenMadeCurrentAndTheOldOneRemoved) {
    auto store = SessionStore::open(cache(), u"jam", false);
    const os::Path first = store->currentFolder();
    EXPECT_EQ(nameOf(first), "store_jam_0");
    // The numbers are shared by every store of the process.
    auto weights = SessionStore::open(cache(), u"wts", false);
    EXPECT_EQ(nameOf(weights->currentFolder()), "store_wts_1");

    const os::Path next = store->newFolder();
    EXPECT_EQ(nameOf(next), "store_jam_2");
    EXPECT_TRUE(listing("cache/store_jam_2").empty());
    // A new folder does not touch the index. Until setCurrentFolder is called, the index still
    // leads to the old, complete folder.
    EXPECT_EQ(root_.readFile("cache/jam.index"), "store_jam_0\r\n");
    root_.putFile("cache/store_jam_2/jams.data", "new");

    store->setCurrentFolder(next);
    EXPECT_EQ(root_.readFile("cache/jam.index"), "store_jam_2\r\n");
    // Switching leaves the old folder in place; it goes only with removeStaleFolders, which spares
    // the folder of the other store.
    EXPECT_TRUE(fs::exists(root_.hostOf("cache/store_jam_0")));
    store->removeStaleFolders();
    EXPECT_EQ(listing(), (std::vector<std::string>{"jam.index", "store_jam_2", "store_wts_1", "wts.index"}));

    // A restart finds the new folder; numbers already taken are passed over.
    SessionStore::resetFolderCounter();
    auto again = SessionStore::open(cache(), u"jam", false);
    EXPECT_EQ(again->currentFolder(), next);
    // The counter starts from 0 again. 0 is free since its folder was removed, 1 is free because
    // store_wts_1 belongs to the other store, 2 is the current folder and is skipped, so 3 comes
    // last.
    EXPECT_EQ(nameOf(again->newFolder()), "store_jam_0");
    EXPECT_EQ(nameOf(again->newFolder()), "store_jam_1");
    EXPECT_EQ(nameOf(again->newFolder()), "store_jam_3");
}

TEST_F(SessionStoreTest, FoldersThatCannotBeMadeOrAnIndexThatCannotBeReplacedThrow) {
    // Turns the outcome into text, so that success and failure are compared alike. An exception of
    // another type is not caught here and fails the test.
    auto messageOf = [](const std::function<void()>& run) {
        try {
            run();
        } catch (const os::IOException& e) {
            return os::toUtf8String(e.messageText());
        }
        return std::string("nothing thrown");
    };
    // Made without its parents.
    EXPECT_EQ(messageOf([] { SessionStore store(os::Path(os::String(u"\\cache\\a\\b")), u"jam"); }),
              "Couldn't create directory: \\cache\\a\\b");
    // The directory itself is made when its parent exists.
    EXPECT_EQ(messageOf([] { SessionStore store(os::Path(os::String(u"\\cache\\a")), u"jam"); }),
              "nothing thrown");
    // Number 0 shows that the failed attempt above used up no number.
    EXPECT_TRUE(fs::exists(root_.hostOf("cache/a/store_jam_0")));

    // A folder in the index's place can be neither read nor replaced.
    root_.makeFolders("cache/jam.index/x");
    EXPECT_EQ(messageOf([] { SessionStore store(cache(), u"jam"); }), "Can't rewrite index file");
    // The folder is made before the index is written, so store_jam_1 stays behind after the
    // exception. Its number is 1 because the store in cache\a took 0 from the shared counter.
    EXPECT_EQ(listing(), (std::vector<std::string>{"a", "jam.index", "store_jam_1"}));
}

}  // namespace
}  // namespace services::traffic
