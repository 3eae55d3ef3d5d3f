/*
 * Runs the folder lookups against a temporary device root on the host's disk, with a fake storage
 * that supplies the cards and their free bytes. Paths handed to the code use backslashes from the
 * device root, while checks of the disk use host paths relative to it. Storage, the documents
 * folder, the settings and the chosen cache are process-wide, so the fixture sets or resets what
 * it uses around each test. Many tests are tables of rows; where rows would leave files that
 * influence each other, each row builds a device root of its own.
 */
#include "app/content/ContentFolders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/collections/Vector.h"
#include "base/files/File.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/testing/TempFolder.h"
#include "platform/FileSystem.h"
#include "settings/Settings.h"

namespace app {
namespace {

using os::testing::toUtf8;

// Fifty of these make 52428800, the limit the cache choice compares with.
constexpr std::uint64_t kMB = 1024 * 1024;

// Cards of the test: the folders listed, with the free bytes of each card
// given by the test (a card without an entry cannot be asked).
class FakeStorage : public ContentFolders::Storage {
public:
    void listStorageRoots(os::Vector<os::Path>& cards) override {
        cards.resize(0);
        for (const std::string& c : cards_) cards.pushBack(os::Path(fromUtf8(c)));
    }
    bool freeSpace(const os::Path& path, std::uint64_t& bytes) override {
        // The longest card or folder the path lies under answers.
        const std::string* best = nullptr;
        for (const auto& [folder, free] : free_) {
            if (path.isUnder(fromUtf8(folder)) && (!best || folder.size() > best->size())) best = &folder;
        }
        // Plays a volume whose free space cannot be read, which is different from one reporting 0
        // bytes.
        if (!best) return false;
        bytes = free_.at(*best);
        return true;
    }

    static os::String fromUtf8(const std::string& text) {
        std::u16string units(text.begin(), text.end());  // the tests use ASCII names
        return os::String(units.c_str());
    }

    // Card roots with backslashes, in the order the system would report them; empty means no card
    // at all.
    std::vector<std::string> cards_;
    // Independent of cards_: a folder such as \Documents can have free space here without being a
    // card.
    std::map<std::string, std::uint64_t> free_;
};

// Turned into plain strings so that a failed comparison prints readable paths; the order is kept
// and compared too.
std::vector<std::string> texts(const os::Vector<os::Path>& paths) {
    std::vector<std::string> out;
    for (const os::Path& p : paths) out.push_back(toUtf8(p.text()));
    return out;
}

std::string text(const os::Path& path) { return toUtf8(path.text()); }

// The device root and the fake storage are new for each test. The settings, the storage pointer
// and the cache choice outlive a test, which is why they are reset both before and after it.
class ContentFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_.makeFolder("Documents");
        ASSERT_TRUE(os::Path::setDocumentsFolder(u"\\Documents"));
        ContentFolders::setStorage(&storage_);
        // A path chosen by an earlier test would otherwise be returned without any choosing.
        ContentFolders::clearCacheFolder();
        settings().DownloadFolder.reset();
        settings().BrowserPaths.reset();
        settings().MapFileName.reset();
    }
    void TearDown() override {
        // The pointer is not owned, so it has to be withdrawn before storage_ is destroyed;
        // TearDown runs before the members go.
        ContentFolders::setStorage(nullptr);
        ContentFolders::clearCacheFolder();
        settings().DownloadFolder.reset();
        settings().BrowserPaths.reset();
        settings().MapFileName.reset();
    }

    static settings::Settings& settings() { return settings::Settings::instance(); }

    // Two cards: the device root and "\Card", with the given free bytes.
    void twoCards(std::uint64_t rootFree, std::uint64_t cardFree) {
        root_.makeFolder("Card");
        storage_.cards_ = {"\\", "\\Card"};
        storage_.free_ = {{"\\", rootFree}, {"\\Card", cardFree}};
    }

    void sizedFile(const std::string& relative, std::uint64_t bytes) const {
        root_.writeFile(relative, "");
        std::filesystem::resize_file(root_.hostOf(relative), bytes);
    }

    bool isFolder(const std::string& relative) const {
        struct stat st;
        // lstat does not follow links, so a link to a folder does not pass for a folder.
        return ::lstat(root_.hostOf(relative).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }

    os::testing::TempDeviceRoot root_;
    FakeStorage storage_;
};

// The fake lists no cards here, so every list is empty and the fallbacks in the documents folder
// take over.
TEST_F(ContentFoldersTest, WithoutStorageCardsNothingIsFoundAndDownloadsGoToTheDocuments) {
    os::Vector<os::Path> list;
    ContentFolders::contentRoots(list);
    EXPECT_TRUE(list.isEmpty());
    ContentFolders::downloadFolders(list);
    EXPECT_TRUE(list.isEmpty());
    ContentFolders::mapFolders(list);
    EXPECT_TRUE(list.isEmpty());
    // Maps have no fallback in the documents: without a card the answer is "none".
    EXPECT_TRUE(ContentFolders::defaultMapsFolder().isEmpty());

    EXPECT_EQ(text(ContentFolders::downloadFolder()), "\\Documents\\Download");
    // The fallback is written to the setting like any other choice.
    EXPECT_EQ(text(settings().DownloadFolder.get()), "\\Documents\\Download");
    EXPECT_TRUE(isFolder("Documents/Download"));
    EXPECT_EQ(text(ContentFolders::waypointExportFolder()), "\\Documents\\Waypoints");
    EXPECT_TRUE(isFolder("Documents/Waypoints"));
}

TEST_F(ContentFoldersTest, ContentRootsPutTheDeviceRootFirstAndDropCardsWithoutRoom) {
    root_.makeFolder("Card");
    root_.makeFolder("Full");
    ::chmod(root_.hostOf("Full").c_str(), 0555);
    // Cards that are missing, or where the content folder cannot be made,
    // are dropped.
    storage_.cards_ = {"\\Card", "\\Gone", "\\"};
    // Permission bits do not stop the superuser, for whom the content folder on this card could be
    // made after all.
    if (::geteuid() != 0) storage_.cards_.push_back("\\Full");

    os::Vector<os::Path> roots;
    ContentFolders::contentRoots(roots);
    // The device root was listed last and is moved to the front. \Gone drops out because just one
    // level is created and its parent is missing.
    EXPECT_EQ(texts(roots), (std::vector<std::string>{"\\OrvalisContent", "\\Card\\OrvalisContent"}));
    EXPECT_TRUE(isFolder("Card/OrvalisContent"));
    // Probing a missing card must not bring it into being.
    EXPECT_FALSE(isFolder("Gone"));

    // The same vector is passed again and again: its former entries are replaced, not added to.
    ContentFolders::skinFolders(roots);
    EXPECT_EQ(texts(roots),
              (std::vector<std::string>{"\\OrvalisContent\\Skins", "\\Card\\OrvalisContent\\Skins"}));
    EXPECT_TRUE(isFolder("OrvalisContent/Skins"));
    ContentFolders::voiceFolders(roots);
    EXPECT_EQ(roots.size(), 2u);
    ContentFolders::speedcamFolders(roots);
    EXPECT_TRUE(isFolder("Card/OrvalisContent/Speedcams"));
    ::chmod(root_.hostOf("Full").c_str(), 0755);
}

TEST_F(ContentFoldersTest, TheSystemListsTheDeviceRootThenTheMountedVolumes) {
    root_.makeFolder("Card");
    root_.makeFolder("Program");
    platform::setMountedVolumeList("\\Card");
    // The real implementation, used directly and not through the fake the fixture installed.
    ContentFolders::Storage system;
    os::Vector<os::Path> cards;
    system.listStorageRoots(cards);
    EXPECT_EQ(texts(cards), (std::vector<std::string>{"\\", "\\Card"}));
    std::uint64_t free = 0;
    EXPECT_TRUE(system.freeSpace(u"\\Card", free));
    // The figure comes from the host's disk, so nothing more exact can be expected.
    EXPECT_GT(free, 0u);
}

TEST_F(ContentFoldersTest, MostFreeSpaceTakesTheFirstOfTheLargest) {
    // No cards are listed, since mostFreeSpace looks at nothing but the folders it is given.
    // \Unknown has no entry and so cannot be read, while \Z can and reports 0.
    storage_.free_ = {{"\\A", 5}, {"\\B", 9}, {"\\C", 9}, {"\\Z", 0}};
    struct Case {
        std::vector<std::string> folders;
        std::string expected;
    };
    const Case cases[] = {
        {{}, ""},
        {{"\\A", "\\B", "\\C"}, "\\B"},  // strictly greater: the earlier of equals wins
        {{"\\C", "\\B"}, "\\C"},
        {{"\\Z", "\\Z\\x"}, "\\Z"},           // nothing above 0: the first
        {{"\\Unknown", "\\Z"}, "\\Unknown"},  // unreadable entries are skipped, not chosen
        {{"\\Unknown", "\\A"}, "\\A"},
    };
    for (const Case& c : cases) {
        os::Vector<os::Path> folders;
        for (const std::string& f : c.folders) folders.pushBack(os::Path(FakeStorage::fromUtf8(f)));
        EXPECT_EQ(text(ContentFolders::mostFreeSpace(folders)), c.expected)
            << ::testing::PrintToString(c.folders);
    }
}

TEST_F(ContentFoldersTest, DefaultMapsFolderPrefersNewMapsThenOldMapsThenFreeSpace) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::uint64_t rootFree, cardFree;
        std::string expected;
    };
    // The free bytes often favour the folder that must lose, so that map files are seen to outrank
    // room. In the first row the card has 100 against 1, yet the root's old map comes first; in
    // the second the root has both room and an old map, yet the new map in a subfolder of the card
    // wins.
    const Case cases[] = {
        {"old maps on both",
         {"OrvalisContent/Maps/a.ym3", "Card/OrvalisContent/Maps/b.ym3"},
         1,
         100,
         "\\OrvalisContent\\Maps"},
        {"new map below the second",
         {"OrvalisContent/Maps/a.ym3", "Card/OrvalisContent/Maps/Europe/b.YM7"},
         100,
         1,
         "\\Card\\OrvalisContent\\Maps"},
        {"old map only on the second",
         {"OrvalisContent/Maps/a.txt", "Card/OrvalisContent/Maps/b.ym3"},
         100,
         1,
         "\\Card\\OrvalisContent\\Maps"},
        {"no maps: most room", {}, 1, 100, "\\Card\\OrvalisContent\\Maps"},
        {"no maps, no room anywhere", {}, 0, 0, "\\OrvalisContent\\Maps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A device root per row keeps the map files of one row from deciding the next.
        os::testing::TempDeviceRoot root;
        root.makeFolder("Documents");
        root.makeFolder("Card");
        storage_.cards_ = {"\\", "\\Card"};
        storage_.free_ = {{"\\", c.rootFree}, {"\\Card", c.cardFree}};
        for (const std::string& f : c.files) {
            std::filesystem::create_directories(std::filesystem::path(root.hostOf(f)).parent_path());
            root.writeFile(f, "x");
        }
        EXPECT_EQ(text(ContentFolders::defaultMapsFolder()), c.expected);
    }
}

TEST_F(ContentFoldersTest, TheMapsFolderSettingStoresContentMapsFoldersAsTheMarker) {
    twoCards(10, 20);
    struct Case {
        const char* name;
        const char16_t* folder;
        std::string stored;
        bool contentFolder;
    };
    const Case cases[] = {
        {"nothing chosen", u"", "", false},
        {"the first card's", u"\\OrvalisContent\\Maps", "*OrvalisContent*", true},
        {"the second card's", u"\\Card\\OrvalisContent\\Maps", "*OrvalisContent*", true},
        // Letters are compared exactly: another spelling is kept as a path.
        {"other letter case", u"\\card\\orvaliscontent\\maps", "\\card\\orvaliscontent\\maps", false},
        {"a folder of the content root", u"\\Card\\OrvalisContent", "\\Card\\OrvalisContent", false},
        {"elsewhere", u"\\Mine\\Maps", "\\Mine\\Maps", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ContentFolders::isContentMapsFolder(os::Path(c.folder)), c.contentFolder);
        // Left over on purpose: the row with nothing chosen has to overwrite it with an empty
        // path, not just leave the setting alone.
        settings().MapFileName.set(os::Path(u"\\left over"));
        ContentFolders::rememberMapsFolder(os::Path(c.folder));
        EXPECT_EQ(text(settings().MapFileName.get()), c.stored);
    }
}

TEST_F(ContentFoldersTest, TheMapsFolderToScanFollowsTheSetting) {
    twoCards(10, 20);
    root_.makeFolder("Mine");
    struct Case {
        const char* name;
        const char16_t* stored;
        std::string expected;
    };
    // Just the exact marker is resolved. The other rows come back as stored without a look at the
    // disk, so even a folder that is gone is returned.
    const Case cases[] = {
        {"nothing stored", u"", ""},
        // The marker stands for the default maps folder: here the card with more room.
        {"the marker", u"*OrvalisContent*", "\\Card\\OrvalisContent\\Maps"},
        {"the marker in other letters is a path", u"*orvaliscontent*", "*orvaliscontent*"},
        {"a folder", u"\\Mine", "\\Mine"},
        {"a folder that is gone", u"\\Gone", "\\Gone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings().MapFileName.set(os::Path(c.stored));
        EXPECT_EQ(text(ContentFolders::mapsFolderFor()), c.expected);
    }
}

TEST_F(ContentFoldersTest, CacheGoesToTheDocumentsWhenTheyHaveRoom) {
    struct Case {
        const char* name;
        std::uint64_t free, cached;
        bool documentsWin;
    };
    // Free and cached bytes are added and must exceed 50 MB: 10 + 30 = 40 loses, 10 + 45 = 55
    // wins, and exactly 50 loses because the comparison is strict.
    const Case cases[] = {
        {"60 MB free", 60 * kMB, 0, true},
        {"10 MB free and 30 MB cached", 10 * kMB, 30 * kMB, false},
        {"10 MB free and 45 MB cached", 10 * kMB, 45 * kMB, true},
        {"exactly 50 MB is not enough", 50 * kMB, 0, false},
        {"free space unreadable", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        os::testing::TempDeviceRoot root;
        root.makeFolder("Documents");
        root.makeFolder("Documents/GPS Tracks and Waypoints");
        root.makeFolder("Documents/GPS Tracks and Waypoints/cache");
        root.makeFolder("OrvalisContent");
        root.makeFolder("OrvalisContent/cache");
        // A file in the program's cache shows whether that cache survived with its contents or was
        // removed.
        root.writeFile("OrvalisContent/cache/tile", "t");
        const std::string cachedFile = "Documents/GPS Tracks and Waypoints/cache/blob";
        root.writeFile(cachedFile, "");
        // Sets the length without writing the data, so tens of megabytes cost next to nothing.
        std::filesystem::resize_file(root.hostOf(cachedFile), c.cached);
        storage_.free_.clear();
        // A row with 0 leaves the map empty, so the query itself fails and does not report a free
        // space of 0.
        if (c.free) storage_.free_ = {{"\\Documents", c.free}};
        // Without this the second row would get the path chosen in the first.
        ContentFolders::clearCacheFolder();

        const os::Path chosen = ContentFolders::cacheFolder();
        if (c.documentsWin) {
            EXPECT_EQ(text(chosen), "\\Documents\\GPS Tracks and Waypoints\\cache");
            // The losing cache goes with its contents, while the blob already cached in the
            // winning one is kept.
            EXPECT_FALSE(root.existsOnHost("OrvalisContent/cache"));
            EXPECT_TRUE(root.existsOnHost(cachedFile));
        } else {
            EXPECT_EQ(text(chosen), "\\OrvalisContent\\cache");
            EXPECT_FALSE(root.existsOnHost("Documents/GPS Tracks and Waypoints/cache"));
            EXPECT_TRUE(root.existsOnHost("OrvalisContent/cache/tile"));
        }
        // The choice holds for the rest of the run, whatever the disk says.
        storage_.free_ = {{"\\Documents", c.documentsWin ? 0 : 100 * kMB}};
        // The free bytes have just been turned round so that a new choice would go the other way:
        // even 0 free plus 45 cached would lose. Equal texts therefore show that the first choice
        // was remembered.
        EXPECT_EQ(text(ContentFolders::cacheFolder()), text(chosen));
        EXPECT_TRUE(root.existsOnHost(c.documentsWin ? "Documents/GPS Tracks and Waypoints/cache"
                                                     : "OrvalisContent/cache"));
    }
    ContentFolders::clearCacheFolder();
}

// Linked folders are neither searched for maps nor counted as cache.
TEST_F(ContentFoldersTest, LinkedFoldersAreNotWalked) {
    {
        SCOPED_TRACE("two links back to the maps folder");
        os::testing::TempDeviceRoot root;
        root.makeFolder("Documents");
        root.makeFolder("OrvalisContent");
        root.makeFolder("OrvalisContent/Maps");
        root.makeFolder("Card");
        std::filesystem::create_directories(root.hostOf("Card/OrvalisContent/Maps"));
        root.writeFile("Card/OrvalisContent/Maps/b.ym3", "x");
        // Each link leads back to the folder it lies in. Followed, the two would double the paths
        // at every level and the search would hardly end.
        ASSERT_EQ(::symlink(".", root.hostOf("OrvalisContent/Maps/a").c_str()), 0);
        ASSERT_EQ(::symlink(".", root.hostOf("OrvalisContent/Maps/b").c_str()), 0);
        storage_.cards_ = {"\\", "\\Card"};
        // Room favours the device root, so the card can win only through its map file.
        storage_.free_ = {{"\\", 100}, {"\\Card", 1}};
        EXPECT_EQ(text(ContentFolders::defaultMapsFolder()), "\\Card\\OrvalisContent\\Maps");
    }
    {
        SCOPED_TRACE("a link in the documents cache to a large folder elsewhere");
        os::testing::TempDeviceRoot root;
        root.makeFolder("Documents");
        root.makeFolder("Documents/GPS Tracks and Waypoints");
        root.makeFolder("Documents/GPS Tracks and Waypoints/cache");
        root.makeFolder("OrvalisContent");
        root.makeFolder("OrvalisContent/cache");
        root.makeFolder("Elsewhere");
        root.writeFile("Elsewhere/large", "");
        // Counted through the link, 45 MB plus the 10 MB free would pass the limit and the
        // documents would win; without it 10 MB loses.
        std::filesystem::resize_file(root.hostOf("Elsewhere/large"), 45 * kMB);
        ASSERT_EQ(::symlink(root.hostOf("Elsewhere").c_str(),
                            root.hostOf("Documents/GPS Tracks and Waypoints/cache/linked").c_str()),
                  0);
        storage_.free_ = {{"\\Documents", 10 * kMB}};
        ContentFolders::clearCacheFolder();
        EXPECT_EQ(text(ContentFolders::cacheFolder()), "\\OrvalisContent\\cache");
        // The documents cache was removed as the loser, link included, but the link's target has
        // to remain.
        EXPECT_TRUE(root.existsOnHost("Elsewhere/large"));
        ContentFolders::clearCacheFolder();
    }
}

// Covers a link to a folder outside the device root, one level down, and a link to a file beside
// the content root.
TEST_F(ContentFoldersTest, RemovingTheOtherCacheStaysInsideIt) {
    // Links inside the losing cache lead out of it: only the links go.
    os::testing::TempFolder outside("outside");
    ASSERT_EQ(::mkdir(outside.hostOf("keep").c_str(), 0777), 0);
    root_.writeFile("precious", "p");
    std::FILE* f = std::fopen(outside.hostOf("keep/file").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    root_.makeFolder("OrvalisContent");
    root_.makeFolder("OrvalisContent/cache");
    root_.makeFolder("OrvalisContent/cache/sub");
    ASSERT_EQ(::symlink(outside.hostOf("keep").c_str(), root_.hostOf("OrvalisContent/cache/sub/dir").c_str()),
              0);
    ASSERT_EQ(::symlink(root_.hostOf("precious").c_str(), root_.hostOf("OrvalisContent/cache/file").c_str()),
              0);
    // More than 50 MB, so the documents win and the content cache with the links in it is the one
    // removed.
    storage_.free_ = {{"\\Documents", 60 * kMB}};

    EXPECT_EQ(text(ContentFolders::cacheFolder()), "\\Documents\\GPS Tracks and Waypoints\\cache");
    EXPECT_FALSE(root_.existsOnHost("OrvalisContent/cache"));
    // The removal ends at the cache folder; its parent stays.
    EXPECT_TRUE(root_.existsOnHost("OrvalisContent"));
    EXPECT_TRUE(root_.existsOnHost("precious"));
    // Asked of the host's file system, because this folder does not lie in the device root.
    EXPECT_TRUE(std::filesystem::exists(outside.hostOf("keep/file")));
}

TEST_F(ContentFoldersTest, TheOtherCacheIsKeptWhenItHoldsTheChosenOne) {
    // Documents inside the content root's cache: removing that cache would
    // take the chosen one along.
    root_.makeFolder("OrvalisContent");
    root_.makeFolder("OrvalisContent/cache");
    root_.makeFolder("OrvalisContent/cache/docs");
    // Places the documents cache below \OrvalisContent\cache, which is the other candidate.
    ASSERT_TRUE(os::Path::setDocumentsFolder(u"\\OrvalisContent\\cache\\docs"));
    storage_.free_ = {{"\\", 60 * kMB}};

    EXPECT_EQ(text(ContentFolders::cacheFolder()),
              "\\OrvalisContent\\cache\\docs\\GPS Tracks and Waypoints\\cache");
    // Would fail if the other cache had been removed, as the chosen one lies inside it.
    EXPECT_TRUE(isFolder("OrvalisContent/cache/docs/GPS Tracks and Waypoints/cache"));
    ContentFolders::clearCacheFolder();
}

TEST_F(ContentFoldersTest, DownloadFolderKeepsAStoredChoiceOnlyWhileItIsStillUsable) {
    // The card has more room and is thus the default. The first row, which stays on the device
    // root, shows that a stored choice outranks free space.
    twoCards(10, 20);
    struct Case {
        const char* name;
        const char16_t* stored;
        bool lockCard;
        std::string expected;
    };
    // The row with the read-only card leaves the device root's folder as the one writable
    // candidate, although it has less room.
    const Case cases[] = {
        {"stored and usable", u"\\OrvalisContent\\Download", false, "\\OrvalisContent\\Download"},
        {"letter case differs", u"\\orvaliscontent\\download", false, "\\Card\\OrvalisContent\\Download"},
        {"card gone", u"\\Gone\\OrvalisContent\\Download", false, "\\Card\\OrvalisContent\\Download"},
        {"read-only now", u"\\Card\\OrvalisContent\\Download", true, "\\OrvalisContent\\Download"},
        {"nothing stored", u"", false, "\\Card\\OrvalisContent\\Download"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentFolders::createContentRoots();
        // Either made now or left from an earlier row; the rows share one device root.
        ASSERT_TRUE(os::File::createDirectory(u"\\Card\\OrvalisContent\\Download", false) ||
                    isFolder("Card/OrvalisContent/Download"));
        ::chmod(root_.hostOf("Card/OrvalisContent/Download").c_str(), c.lockCard ? 0555 : 0755);
        settings().DownloadFolder.set(os::Path(c.stored));
        EXPECT_EQ(text(ContentFolders::downloadFolder()), c.expected);
        // Whatever was chosen is in the setting afterwards, so an unusable stored path does not
        // survive the call.
        EXPECT_EQ(text(settings().DownloadFolder.get()), c.expected);
        ::chmod(root_.hostOf("Card/OrvalisContent/Download").c_str(), 0755);
    }
}

TEST_F(ContentFoldersTest, ExchangeFoldersRejectUnusableRememberedFolders) {
    twoCards(10, 20);
    root_.makeFolder("Mine");
    root_.makeFolder("ReadOnly");
    ::chmod(root_.hostOf("ReadOnly").c_str(), 0555);
    root_.writeFile("plain.txt", "x");
    struct Case {
        const char16_t* stored;
        std::string expected;
    };
    // Every row but the first breaks one of the conditions: the device root itself, a read-only
    // folder, a missing one, a plain file, nothing stored. All fall back to the first content
    // root, though \Card has more room: free space plays no part here.
    const Case cases[] = {
        {u"\\Mine", "\\Mine"},
        {u"\\", "\\OrvalisContent\\Waypoints"},
        {u"\\ReadOnly", "\\OrvalisContent\\Waypoints"},
        {u"\\Missing", "\\OrvalisContent\\Waypoints"},
        {u"\\plain.txt", "\\OrvalisContent\\Waypoints"},
        {u"", "\\OrvalisContent\\Waypoints"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.stored));
        settings().BrowserPaths.set(u"WptExportFormat", c.stored);
        EXPECT_EQ(text(ContentFolders::waypointExportFolder()), c.expected);
    }
    EXPECT_TRUE(isFolder("OrvalisContent/Waypoints"));
    EXPECT_TRUE(isFolder("Card/OrvalisContent/Waypoints"));  // every root gets it when looked for
    // A rejected path is not created either.
    EXPECT_FALSE(root_.existsOnHost("Missing"));

    // Each use reads its own key.
    settings().BrowserPaths.set(u"TripExportFormat", u"\\Mine");
    EXPECT_EQ(text(ContentFolders::tripExportFolder()), "\\Mine");
    // Nothing is stored for the import key, so the values set for export do not show here.
    EXPECT_EQ(text(ContentFolders::waypointImportFolder()), "\\OrvalisContent\\Waypoints");
    EXPECT_EQ(text(ContentFolders::routeExportFolder()), "\\OrvalisContent\\Routes");
    EXPECT_TRUE(isFolder("OrvalisContent/Routes"));
    ::chmod(root_.hostOf("ReadOnly").c_str(), 0755);
}

TEST_F(ContentFoldersTest, FixedFoldersAreCreatedWhenMissing) {
    EXPECT_EQ(text(ContentFolders::root()), "\\OrvalisContent");
    EXPECT_TRUE(isFolder("OrvalisContent"));
    EXPECT_EQ(text(ContentFolders::avatarsFolder()), "\\OrvalisContent\\Avatars");
    EXPECT_EQ(text(ContentFolders::newsFolder()), "\\OrvalisContent\\News");
    EXPECT_TRUE(isFolder("OrvalisContent/Avatars"));
    EXPECT_TRUE(isFolder("OrvalisContent/News"));
    EXPECT_EQ(text(ContentFolders::tracksAndWaypoints()), "\\Documents\\GPS Tracks and Waypoints");
    EXPECT_TRUE(isFolder("Documents/GPS Tracks and Waypoints"));

    // Takes the content root away as well, so that dataFolder has two levels to make.
    std::filesystem::remove_all(root_.hostOf("OrvalisContent"));
    EXPECT_EQ(text(ContentFolders::dataFolder()), "\\OrvalisContent\\Data");  // parents too
    EXPECT_TRUE(isFolder("OrvalisContent/Data"));
    os::Vector<os::Path> list;
    // An entry already in the list shows that dataFolders appends and does not clear.
    list.pushBack(os::Path(u"\\x"));
    ContentFolders::dataFolders(list);
    EXPECT_EQ(texts(list), (std::vector<std::string>{"\\x", "\\OrvalisContent\\Data"}));

    twoCards(1, 1);
    ContentFolders::createContentRoots();
    EXPECT_TRUE(isFolder("Card/OrvalisContent"));
    // The missing base is not created, so the content folder cannot be made and the answer is
    // empty.
    EXPECT_EQ(text(ContentFolders::contentFolderOn(u"\\Gone")), "");
}

TEST_F(ContentFoldersTest, SkinPackagesComeFromTheCardsThenTheProgramFolder) {
    twoCards(1, 1);
    ContentFolders::createContentRoots();
    root_.makeFolder("OrvalisContent/Skins");
    root_.makeFolder("Card/OrvalisContent/Skins");
    root_.writeFile("OrvalisContent/Skins/Orvalis.ys2", "a");
    root_.writeFile("OrvalisContent/Skins/Other.ys2", "a");
    // Written in other letters, yet expected in the result: the pattern matches file names
    // regardless of letter case, and the name is reported as it is on the disk.
    root_.writeFile("Card/OrvalisContent/Skins/orvalis.YS2", "b");
    // The test's executable lies outside the device root, so the program
    // folder is the root itself.
    root_.writeFile("Orvalis.ys2", "c");

    os::Vector<os::Path> packages;
    // Must be gone afterwards: the list is cleared before it is filled.
    packages.pushBack(os::Path(u"\\stale"));
    ContentFolders::findSkinPackages(u"Orvalis.ys2", packages);
    EXPECT_EQ(texts(packages),
              (std::vector<std::string>{"\\OrvalisContent\\Skins\\Orvalis.ys2",
                                        "\\Card\\OrvalisContent\\Skins\\orvalis.YS2", "\\Orvalis.ys2"}));
}

// The skins a user chooses among: the program folder's first, any name that
// matches the pattern, and the skin folders made where they were missing.
TEST_F(ContentFoldersTest, ChoosableSkinsComeFromTheProgramFolderThenTheCards) {
    twoCards(1, 1);
    ContentFolders::createContentRoots();
    root_.makeFolder("OrvalisContent/Skins");
    root_.writeFile("OrvalisContent/Skins/Night.ys2", "a");
    // Lies in a searched folder but does not match the pattern, so it must not be listed.
    root_.writeFile("OrvalisContent/Skins/notes.txt", "a");
    root_.writeFile("Orvalis.ys2", "c");

    os::Vector<os::Path> packages;
    packages.pushBack(os::Path(u"\\stale"));
    ContentFolders::skinPackages(packages, u"*.ys2");
    EXPECT_EQ(texts(packages),
              (std::vector<std::string>{"\\Orvalis.ys2", "\\OrvalisContent\\Skins\\Night.ys2"}));
    EXPECT_TRUE(isFolder("Card/OrvalisContent/Skins")) << "a card's skin folder is made when missing";

    // Has the same name as the program folder's file. Both are listed, since files are told apart
    // by path and not by name.
    root_.writeFile("Card/OrvalisContent/Skins/Orvalis.ys2", "b");
    ContentFolders::skinPackages(packages, u"*.ys2");
    EXPECT_EQ(texts(packages),
              (std::vector<std::string>{"\\Orvalis.ys2", "\\OrvalisContent\\Skins\\Night.ys2",
                                        "\\Card\\OrvalisContent\\Skins\\Orvalis.ys2"}));
}

}  // namespace
}  // namespace app
