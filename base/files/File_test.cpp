/*
 * Drives the file operations, the directory iterator and the recursive enumerator against real
 * files in a temporary device root. A test prepares its files through root_ with host names, calls
 * the operation with a backslash path, and then looks at the result on the host side, so that the
 * code under test does not vouch for itself. The copy and move tests pass a progress recorder and
 * an event to check the order of the notifications as well. The fixture is built anew for each
 * test, so no files are shared between tests, while the block cache and the platform's settings
 * are global.
 */
#include "base/files/File.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/datetime/DateTime.h"
#include "base/files/DirectoryIterator.h"
#include "base/streams/BlockCache.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/threads/Event.h"
#include "platform/FileSystem.h"

namespace os {
namespace {

// Keeps the callbacks in the order they arrive, so that a test can compare the whole sequence. It
// can also set the cancel event from inside a copy. The event is borrowed and has to outlive the
// copy.
class RecordingProgress : public FileProgress {
public:
    void onStart() override { events.push_back("start"); }
    void onFinish() override { events.push_back("finish"); }
    void onCancelled() override { events.push_back("cancelled"); }
    void onProgress(std::uint64_t bytes) override {
        deltas.push_back(bytes);
        total += bytes;
        // The delta is already stored, so size 1 means the first report: the event is set while
        // the copy is under way, without a second thread or any timing.
        if (cancelAfterFirst && cancel && deltas.size() == 1) cancel->set();
    }

    std::vector<std::string> events;
    std::vector<std::uint64_t> deltas;
    std::uint64_t total = 0;
    bool cancelAfterFirst = false;
    Event* cancel = nullptr;
};

class FileTest : public ::testing::Test {
protected:
    // Tells a rename from a copy: a rename keeps the inode number, a copy gets a new one. A file
    // that cannot be examined gives 0.
    ino_t inodeOf(const std::string& relative) const {
        struct stat st;
        return stat(root_.hostOf(relative).c_str(), &st) == 0 ? st.st_ino : 0;
    }

    testing::TempDeviceRoot root_;
};

TEST_F(FileTest, TestsAndProperties) {
    root_.makeFolder("Maps");
    root_.writeFile("Maps/a.ym7", "12345");
    // The first element is the access time, the second the modification time. The seconds fall on
    // a leap day, 49530 seconds past midnight UTC: 13 hours, 45 minutes and 30 seconds. The
    // 250000000 nanoseconds must come back as 250 milliseconds.
    const struct timespec times[2] = {{1709214330, 250000000}, {1709214330, 250000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, root_.hostOf("Maps/a.ym7").c_str(), times, 0), 0);

    // Cleared first, so that an error left by an earlier call is not mistaken for one caused by
    // the empty path.
    platform::setLastFileError(0);
    EXPECT_FALSE(File::exists(Path::empty()));
    EXPECT_EQ(platform::lastFileError(), 0u);  // the system was not asked
    EXPECT_TRUE(File::exists(u"\\Maps"));
    EXPECT_TRUE(File::exists(u"\\maps\\A.YM7"));  // the device ignores case
    EXPECT_FALSE(File::exists(u"\\Maps\\b"));
    EXPECT_TRUE(File::isFile(u"\\Maps\\a.ym7"));
    EXPECT_FALSE(File::isFile(u"\\Maps"));
    EXPECT_TRUE(File::isDirectory(u"\\Maps"));
    EXPECT_FALSE(File::isDirectory(u"\\Maps\\a.ym7"));
    EXPECT_FALSE(File::isDirectory(u"\\Nothing"));
    EXPECT_EQ(File::size(u"\\Maps\\a.ym7"), 5u);
    // A missing file gives 0 like an empty one, so the size alone does not tell them apart.
    EXPECT_EQ(File::size(u"\\Nothing"), 0u);

    const DateTime t = File::modificationTime(u"\\Maps\\a.ym7");
    EXPECT_EQ(t.year, 2024);
    EXPECT_EQ(t.month, 2);
    EXPECT_EQ(t.day, 29);
    EXPECT_EQ(t.hour, 13);
    EXPECT_EQ(t.second, 30);
    EXPECT_EQ(t.millisecond, 250);
    // Thursday, with Sunday counted as 0.
    EXPECT_EQ(t.dayOfWeek, 4);
    EXPECT_TRUE(t.utc);
    EXPECT_TRUE(t.isValid());
    // A missing file gives the default time, which counts as invalid; callers can test isValid
    // instead of asking for existence first.
    EXPECT_EQ(DateTime::compare(File::modificationTime(u"\\Nothing"), DateTime()), 0);
    EXPECT_FALSE(File::modificationTime(u"\\Nothing").isValid());
}

TEST_F(FileTest, ReadOnlyFoldersAndTempNames) {
    root_.makeFolder("Open");
    root_.makeFolder("Locked");
    root_.writeFile("file", "");
    // Mode 0555 leaves listing and entering allowed and takes away writing only.
    ASSERT_EQ(chmod(root_.hostOf("Locked").c_str(), 0555), 0);
    EXPECT_TRUE(File::isReadOnlyFolder(u"\\Locked"));
    EXPECT_FALSE(File::isWritableFolder(u"\\Locked"));
    EXPECT_FALSE(File::isReadOnlyFolder(u"\\Open"));
    // False does not mean writable: a plain file and a missing path answer false too.
    EXPECT_FALSE(File::isReadOnlyFolder(u"\\file"));
    EXPECT_FALSE(File::isReadOnlyFolder(u"\\Missing"));
    // The probe file is gone again.
    EXPECT_FALSE(Path(u"\\Open\\*").anyMatch());

    const Path temp = File::tempFileName(u"\\Open", u"swap");
    ASSERT_FALSE(temp.isEmpty());
    EXPECT_TRUE(temp.isUnder(u"\\Open"));
    // Only three characters of the prefix go into the name: "swap" becomes "swa".
    EXPECT_EQ(testing::toUtf8(temp.fileName()).substr(0, 3), "swa");
    // The file is created along with its name. That reserves the name, which is why the second
    // call below has to come up with another one.
    EXPECT_TRUE(File::isFile(temp));
    EXPECT_FALSE(File::tempFileName(u"\\Open", u"swap") == temp);
    // An empty path is the sign of failure, here for a missing folder and next for a file in the
    // folder's place.
    EXPECT_TRUE(File::tempFileName(u"\\Missing", u"x").isEmpty());
    EXPECT_TRUE(File::tempFileName(u"\\file", u"x").isEmpty());
}

TEST_F(FileTest, CreatingFolders) {
    EXPECT_FALSE(File::createDirectory(Path::empty(), true));
    EXPECT_FALSE(File::createDirectory(Path::root(), true));
    // Without the flag a missing parent is an error, and the check after it makes sure that not
    // even "a" was left behind.
    EXPECT_FALSE(File::createDirectory(u"\\a\\b\\c", false));
    EXPECT_FALSE(root_.existsOnHost("a"));
    EXPECT_TRUE(File::createDirectory(u"\\a\\b\\c", true));
    EXPECT_TRUE(root_.existsOnHost("a/b/c"));
    EXPECT_FALSE(File::createDirectory(u"\\a\\b", true));   // exists
    EXPECT_FALSE(File::createDirectory(u"\\A\\B", false));  // exists, in another case
    // The parent is found although its case differs, and the new folder lands in the existing a/b
    // instead of starting a second tree under "A".
    EXPECT_TRUE(File::createDirectory(u"\\A\\b\\new", false));
    EXPECT_TRUE(root_.existsOnHost("a/b/new"));
}

TEST_F(FileTest, CreatingEmptyFiles) {
    // The second argument decides whether missing parent folders are created, as it does for
    // createDirectory.
    EXPECT_FALSE(File::createEmpty(u"\\x\\y\\f.txt", false));
    EXPECT_TRUE(File::createEmpty(u"\\x\\y\\f.txt", true));
    EXPECT_EQ(root_.readFile("x/y/f.txt"), "");
    root_.writeFile("x/y/f.txt", "content");
    // On an existing file the call succeeds and cuts the contents to nothing, so it must not be
    // used as a mere test for presence.
    EXPECT_TRUE(File::createEmpty(u"\\x\\y\\f.txt", false));
    EXPECT_EQ(root_.readFile("x/y/f.txt"), "");
}

TEST_F(FileTest, Removing) {
    root_.makeFolder("T");
    root_.makeFolder("T/sub");
    root_.makeFolder("T/sub/deeper");
    root_.writeFile("T/a", "a");
    root_.writeFile("T/sub/b", "b");
    root_.writeFile("T/sub/deeper/c", "c");
    root_.makeFolder("Keep");
    root_.writeFile("Keep/precious", "p");
    // A link to a folder outside the tree. A recursive removal that went through it would delete
    // Keep/precious.
    ASSERT_EQ(symlink(root_.hostOf("Keep").c_str(), root_.hostOf("T/sub/link").c_str()), 0);

    EXPECT_FALSE(File::remove(u"\\Missing", true));
    // Without the recursive flag a filled folder is refused as a whole; its contents must still be
    // there afterwards.
    EXPECT_FALSE(File::remove(u"\\T", false));  // not empty
    EXPECT_TRUE(root_.existsOnHost("T/a"));
    EXPECT_TRUE(File::remove(u"\\T\\a", false));
    EXPECT_FALSE(root_.existsOnHost("T/a"));
    // The path is given in lower case and still has to reach the folder "T".
    EXPECT_TRUE(File::remove(u"\\t", true));
    EXPECT_FALSE(root_.existsOnHost("T"));
    // The link went, not what it pointed to.
    EXPECT_EQ(root_.readFile("Keep/precious"), "p");

    root_.makeFolder("Empty");
    EXPECT_TRUE(File::remove(u"\\Empty", false));
}

// Blocks are stored under a file id and not under the path. If removal left them behind, a later
// file that gets the same id could be served the old file's data.
TEST_F(FileTest, RemovingAFileDropsItsCachedBlocks) {
    root_.writeFile("data.bin", std::string(5000, 'd'));
    Cache& cache = Cache::instance();
    const Path path(u"\\data.bin");
    const std::int32_t id = cache.registerFile(path);
    ASSERT_GE(id, 0);
    Cache::Block* block =
        cache.insert(static_cast<std::uint32_t>(id), 0, [](Cache::Block& b) { b.validBytes = 1; });
    ASSERT_NE(block, nullptr);
    cache.release(&block);
    // Finding the block before the removal gives the miss afterwards its meaning: the removal
    // dropped it, and it was not absent all along.
    ASSERT_NE(block = cache.find(static_cast<std::uint32_t>(id), 0), nullptr);
    cache.release(&block);

    EXPECT_TRUE(File::remove(path, false));
    EXPECT_EQ(cache.find(static_cast<std::uint32_t>(id), 0), nullptr);
    // The path is forgotten and its id is free again.
    EXPECT_EQ(cache.registerFile(u"\\other.bin"), id);
    // The cache instance outlives this test, so the registration made here is taken back for the
    // tests that follow.
    cache.invalidate(u"\\other.bin");
}

TEST_F(FileTest, CopyReportsDeltasAndNeverReplaces) {
    // Large enough that the copy reports in more than one step, which the check on the number of
    // deltas needs.
    const std::string bytes(300000, 'c');
    root_.writeFile("src", bytes);
    root_.writeFile("taken", "old");

    RecordingProgress progress;
    ASSERT_TRUE(File::copyEx(u"\\src", u"\\dst", &progress, nullptr));
    EXPECT_EQ(root_.readFile("dst"), bytes);
    EXPECT_EQ(progress.events, (std::vector<std::string>{"start", "finish"}));
    // The reports are increments and not running totals: added up they give the file size, so a
    // progress bar has to sum them itself.
    EXPECT_EQ(progress.total, bytes.size());
    EXPECT_GT(progress.deltas.size(), 1u);
    for (std::uint64_t d : progress.deltas) EXPECT_GT(d, 0u);

    RecordingProgress refused;
    EXPECT_FALSE(File::copyEx(u"\\src", u"\\taken", &refused, nullptr));
    EXPECT_EQ(root_.readFile("taken"), "old");
    // The start and finish calls come in pairs even when the copy is refused. Finish means that
    // the operation ended; success is told by the return value alone.
    EXPECT_EQ(refused.events, (std::vector<std::string>{"start", "finish"}));

    // Progress and event are both optional.
    EXPECT_TRUE(File::copyEx(u"\\src", u"\\quiet", nullptr, nullptr));
    EXPECT_FALSE(File::copyEx(u"\\missing", u"\\x", nullptr, nullptr));
}

TEST_F(FileTest, CopyIsCancelledByItsEvent) {
    root_.writeFile("src", std::string(300000, 'c'));
    // The event has to stay set once the first copy has set it, because the later copies in this
    // test rely on finding it set.
    Event cancel(true, false);

    RecordingProgress during;
    during.cancelAfterFirst = true;
    during.cancel = &cancel;
    EXPECT_FALSE(File::copyEx(u"\\src", u"\\dst", &during, &cancel));
    // Cancelled is reported in addition to finish and before it, so cleanup placed in onFinish
    // runs on this path too.
    EXPECT_EQ(during.events, (std::vector<std::string>{"start", "cancelled", "finish"}));
    EXPECT_LT(during.total, 300000u);
    // The part already written is removed again; a cancelled copy leaves no truncated destination.
    EXPECT_FALSE(root_.existsOnHost("dst"));

    RecordingProgress before;  // set before the first byte
    EXPECT_FALSE(File::copyEx(u"\\src", u"\\dst", &before, &cancel));
    EXPECT_EQ(before.events, (std::vector<std::string>{"start", "cancelled", "finish"}));
    EXPECT_EQ(before.total, 0u);
    // Cancelling works without a progress object as well.
    EXPECT_FALSE(File::copyEx(u"\\src", u"\\dst", nullptr, &cancel));
    EXPECT_FALSE(root_.existsOnHost("dst"));
}

TEST_F(FileTest, MoveRenamesOnOneVolumeAndCopiesAcross) {
    root_.makeFolder("Card");
    root_.makeFolder("Card/A");
    root_.makeFolder("Card/B");
    root_.makeFolder("Main");
    root_.makeFolder("Main2");
    // Only "\\Card" is declared a volume. Card/A to Card/B therefore stays on one volume, while
    // Main and Main2 belong to none, although all of them sit on the same host file system.
    platform::setMountedVolumeList("\\Card");
    const std::string bytes(100000, 'm');

    root_.writeFile("Card/A/f", bytes);
    const ino_t before = inodeOf("Card/A/f");
    RecordingProgress rename;
    EXPECT_TRUE(File::move(u"\\Card\\A\\f", u"\\Card\\B\\f", &rename, nullptr));
    EXPECT_EQ(inodeOf("Card/B/f"), before);  // renamed, not copied
    EXPECT_FALSE(root_.existsOnHost("Card/A/f"));
    EXPECT_EQ(rename.events, (std::vector<std::string>{"start", "finish"}));
    // A rename moves no bytes, yet it reports the full size as a single delta of 100000, so that a
    // total over several files still comes out right.
    EXPECT_EQ(rename.deltas, (std::vector<std::uint64_t>{bytes.size()}));

    RecordingProgress across;
    EXPECT_TRUE(File::move(u"\\Card\\B\\f", u"\\Main\\f", &across, nullptr));
    // The source is deleted only after the copy, so its inode number is still taken when the new
    // file is made and the two must differ.
    EXPECT_NE(inodeOf("Main/f"), before);
    EXPECT_EQ(root_.readFile("Main/f"), bytes);
    EXPECT_FALSE(root_.existsOnHost("Card/B/f"));
    EXPECT_EQ(across.events, (std::vector<std::string>{"start", "finish"}));
    EXPECT_EQ(across.total, bytes.size());

    // Neither on a volume: copied and deleted as well.
    const ino_t main = inodeOf("Main/f");
    EXPECT_TRUE(File::move(u"\\Main\\f", u"\\Main2\\f", nullptr, nullptr));
    EXPECT_NE(inodeOf("Main2/f"), main);
    EXPECT_FALSE(root_.existsOnHost("Main/f"));

    // A taken destination fails both ways and keeps the source.
    root_.writeFile("Main2/g", "g");
    root_.writeFile("Card/A/g", "g");
    root_.writeFile("Card/B/g", "g");
    // This move goes by copying, the one from Card/A to Card/B below by renaming. Both have to
    // refuse a taken name, although a bare POSIX rename would overwrite it.
    EXPECT_FALSE(File::move(u"\\Main2\\f", u"\\Main2\\g", nullptr, nullptr));
    EXPECT_EQ(root_.readFile("Main2/f"), bytes);
    EXPECT_FALSE(File::move(u"\\Card\\A\\g", u"\\Card\\B\\g", nullptr, nullptr));
    EXPECT_TRUE(root_.existsOnHost("Card/A/g"));

    // A cancelled copy keeps the source too.
    Event cancel(true, true);
    RecordingProgress cancelled;
    // The paths lie on different sides of the volume border, so the move has to copy, which is
    // where the event is looked at.
    EXPECT_FALSE(File::move(u"\\Main2\\f", u"\\Card\\f", &cancelled, &cancel));
    EXPECT_EQ(cancelled.events, (std::vector<std::string>{"start", "cancelled", "finish"}));
    EXPECT_EQ(root_.readFile("Main2/f"), bytes);
}

// Unlike move, replace accepts an existing destination. This serves the pattern of writing a
// temporary file completely and then putting it in place of the old one.
TEST_F(FileTest, ReplaceRenamesOverTheOldFile) {
    root_.writeFile("data.tmp", "new contents");
    root_.writeFile("data", "old");
    EXPECT_TRUE(File::replace(u"\\data.tmp", u"\\data"));
    EXPECT_EQ(root_.readFile("data"), "new contents");
    EXPECT_FALSE(root_.existsOnHost("data.tmp"));
    // Asked by the device path too: 12 is the length of the new text, where the old one had 3.
    EXPECT_EQ(File::size(u"\\data"), 12u);

    // A missing source fails and leaves the destination alone.
    EXPECT_FALSE(File::replace(u"\\missing.tmp", u"\\data"));
    EXPECT_EQ(root_.readFile("data"), "new contents");
}

TEST_F(FileTest, FolderSize) {
    root_.makeFolder("Empty");
    root_.makeFolder("Full");
    root_.makeFolder("Full/a");
    root_.makeFolder("Full/a/b");
    // Sizes of 10, 200 and 3000 bytes on three levels add up to 3210, so a wrong sum shows by its
    // digits which level was missed or counted twice.
    root_.writeFile("Full/x", std::string(10, 'x'));
    root_.writeFile("Full/a/y", std::string(200, 'y'));
    root_.writeFile("Full/a/b/z", std::string(3000, 'z'));
    EXPECT_EQ(File::folderSize(u"\\Empty"), 0u);
    EXPECT_EQ(File::folderSize(u"\\Full"), 3210u);
    EXPECT_EQ(File::folderSize(u"\\Missing"), 0u);
}

// The enumerator's files as text, stopping after limit so that a walk that
// would never end fails the test instead of hanging it.
std::vector<std::string> walk(FileEnumerator& files, std::size_t limit = 100) {
    std::vector<std::string> out;
    // An empty path ends the walk. The limit is tested before an entry is stored, so at most limit
    // entries are returned.
    for (Path p = files.next(); !p.isEmpty() && out.size() < limit; p = files.next())
        out.push_back(testing::toUtf8(p.text()));
    return out;
}

TEST_F(FileTest, EnumeratorDoesNotFollowLinkedFolders) {
    root_.makeFolder("T");
    root_.makeFolder("T/sub");
    root_.writeFile("T/a.txt", "");
    root_.writeFile("T/sub/b.txt", "");
    root_.makeFolder("Outside");
    root_.writeFile("Outside/foreign.txt", std::string(5000, 'f'));
    root_.writeFile("Outside/single.txt", std::string(700, 's'));
    // Two links back to the folder itself, one to its parent, one out of the
    // tree, and a linked file.
    ASSERT_EQ(symlink(".", root_.hostOf("T/loop1").c_str()), 0);
    // Followed, these links would make the walk endless: each one leads back to a folder that
    // contains it.
    ASSERT_EQ(symlink(".", root_.hostOf("T/sub/loop2").c_str()), 0);
    ASSERT_EQ(symlink("..", root_.hostOf("T/sub/up").c_str()), 0);
    ASSERT_EQ(symlink(root_.hostOf("Outside").c_str(), root_.hostOf("T/out").c_str()), 0);
    // Links to files are treated differently from links to folders: this one is expected in the
    // listing, under the link's own path.
    ASSERT_EQ(symlink(root_.hostOf("Outside/single.txt").c_str(), root_.hostOf("T/linked.txt").c_str()), 0);

    RefPtr<FileEnumerator> files = FileEnumerator::create(u"\\T", u"*.txt");
    EXPECT_EQ(walk(*files), (std::vector<std::string>{"\\T\\a.txt", "\\T\\linked.txt", "\\T\\sub\\b.txt"}));
    EXPECT_FALSE(files->failed());

    // A linked file counts with the size of what it points to; nothing below the
    // linked folders counts.
    EXPECT_EQ(File::folderSize(u"\\T"), 700u);
}

TEST_F(FileTest, EnumeratorPassesOverAFolderItCannotList) {
    root_.makeFolder("T");
    root_.makeFolder("T/A_locked");
    root_.makeFolder("T/B_open");
    root_.writeFile("T/A_locked/hidden.txt", "");
    root_.writeFile("T/B_open/later.txt", "");
    // Mode 0 forbids listing and entering. The name starts with "A" so that the locked folder
    // comes before B_open, and the walk has to get past it to reach later.txt.
    ASSERT_EQ(chmod(root_.hostOf("T/A_locked").c_str(), 0), 0);

    // Permissions do not bind the superuser: walk as nobody then, which needs
    // the temporary root open to others.
    const bool asRoot = geteuid() == 0;
    if (asRoot) {
        ASSERT_EQ(chmod(root_.hostPath().c_str(), 0755), 0);
        // Only the effective user changes. The real user stays root, which is what permits the way
        // back with seteuid(0) below.
        ASSERT_EQ(seteuid(65534), 0);
    }
    RefPtr<FileEnumerator> files = FileEnumerator::create(u"\\T", u"*.txt");
    // The results are kept in plain variables and checked after the identity and the mode are
    // restored, so a failed expectation cannot get in the way of that.
    const std::vector<std::string> seen = walk(*files);
    const bool failed = files->failed();
    files = nullptr;
    // The folder the walk starts in is another matter: unreadable, it fails.
    RefPtr<FileEnumerator> locked = FileEnumerator::create(u"\\T\\A_locked", u"*.txt");
    const std::vector<std::string> seenLocked = walk(*locked);
    const bool lockedFailed = locked->failed();
    locked = nullptr;
    if (asRoot) {
        ASSERT_EQ(seteuid(0), 0);
    }
    // Gives the folder its permissions back so that it can be listed and deleted again.
    ASSERT_EQ(chmod(root_.hostOf("T/A_locked").c_str(), 0755), 0);

    EXPECT_EQ(seen, (std::vector<std::string>{"\\T\\B_open\\later.txt"}));
    // A locked subfolder is left out silently: failed() stays false, so a complete-looking result
    // may lack entries.
    EXPECT_FALSE(failed);
    EXPECT_TRUE(seenLocked.empty());
    EXPECT_TRUE(lockedFailed);
}

// isDirectory describes the entry that next returned last, so it is read before the next call.
// Folders get a "/" to make them visible in the expected list.
std::vector<std::string> listAll(DirectoryIterator& it) {
    std::vector<std::string> out;
    for (Path p = it.next(); !p.isEmpty(); p = it.next())
        out.push_back(testing::toUtf8(p.text()) + (it.isDirectory() ? "/" : ""));
    return out;
}

TEST_F(FileTest, Listing) {
    root_.makeFolder("L");
    root_.makeFolder("L/sub");
    root_.writeFile("L/b.txt", "");
    root_.writeFile("L/a.TXT", "");
    root_.writeFile("L/c.bin", "");

    RefPtr<DirectoryIterator> all = DirectoryIterator::openIn(u"\\L", u"*", false);
    EXPECT_FALSE(all->failed());
    // The files were created as b, a, c, so this sequence shows that the listing is in name order
    // and not in order of creation.
    EXPECT_EQ(listAll(*all),
              (std::vector<std::string>{"\\L\\a.TXT", "\\L\\b.txt", "\\L\\c.bin", "\\L\\sub/"}));
    // At the end there is no current entry: both questions answer no, and further calls of next
    // keep returning the empty path.
    EXPECT_FALSE(all->isFile());
    EXPECT_FALSE(all->isDirectory());
    EXPECT_TRUE(all->next().isEmpty());

    // Folder and pattern are both in the other case here: "*.txt" has to find "a.TXT".
    RefPtr<DirectoryIterator> text = DirectoryIterator::create(u"\\l\\*.txt", false);
    Path first = text->next();
    EXPECT_EQ(testing::toUtf8(first.text()), "\\l\\a.TXT");  // the pattern's folder as written
    EXPECT_TRUE(text->isFile());
    EXPECT_FALSE(text->isDirectory());

    RefPtr<DirectoryIterator> folders = DirectoryIterator::openIn(u"\\L", u"*", true);
    EXPECT_EQ(listAll(*folders), (std::vector<std::string>{"\\L\\sub/"}));

    // A missing folder, a pattern without matches and a file used as a folder all count as an
    // empty listing, not as an error.
    for (const char16_t* empty : {u"\\Missing\\*", u"\\L\\*.zip", u"\\L\\b.txt\\*"}) {
        RefPtr<DirectoryIterator> it = DirectoryIterator::create(empty, false);
        EXPECT_FALSE(it->failed()) << testing::toUtf8(String(empty));
        EXPECT_TRUE(it->next().isEmpty());
    }

    // Any other error marks the listing as failed.
    ASSERT_EQ(symlink("loop", root_.hostOf("loop").c_str()), 0);
    // The link points to itself, so resolving it fails with too many links and not with a missing
    // path.
    RefPtr<DirectoryIterator> looping = DirectoryIterator::create(u"\\loop\\*", false);
    EXPECT_TRUE(looping->failed());
    EXPECT_TRUE(looping->next().isEmpty());
}

TEST_F(FileTest, EnumeratorListsFilesBeforeSubfoldersDepthFirst) {
    root_.makeFolder("T");
    root_.makeFolder("T/S1");
    root_.makeFolder("T/S1/S1a");
    root_.makeFolder("T/S2");
    root_.makeFolder("T/dir.txt");  // a folder that matches is not listed
    root_.writeFile("T/z.txt", "");
    root_.writeFile("T/a.txt", "");
    root_.writeFile("T/b.map", "");
    root_.writeFile("T/S1/c.txt", "");
    root_.writeFile("T/S1/S1a/d.txt", "");
    root_.writeFile("T/S2/e.txt", "");
    // The folder's name matches the pattern but only its contents may appear. It is expected after
    // S1 and S2, since a capital S (0x53) sorts before a small d (0x64) by code unit.
    root_.writeFile("T/dir.txt/f.txt", "");

    RefPtr<FileEnumerator> files = FileEnumerator::create(u"\\T", u"*.txt");
    std::vector<std::string> seen;
    for (Path p = files->next(); !p.isEmpty(); p = files->next()) {
        EXPECT_TRUE(files->isFile());
        seen.push_back(testing::toUtf8(p.text()));
    }
    EXPECT_FALSE(files->failed());
    EXPECT_EQ(seen,
              (std::vector<std::string>{"\\T\\a.txt", "\\T\\z.txt", "\\T\\S1\\c.txt", "\\T\\S1\\S1a\\d.txt",
                                        "\\T\\S2\\e.txt", "\\T\\dir.txt\\f.txt"}));
    EXPECT_TRUE(files->next().isEmpty());

    // A missing start folder gives an empty walk without failure, whereas one that exists but
    // cannot be read sets failed().
    RefPtr<FileEnumerator> none = FileEnumerator::create(u"\\Missing", u"*");
    EXPECT_TRUE(none->next().isEmpty());
    EXPECT_FALSE(none->failed());
}

}  // namespace
}  // namespace os
