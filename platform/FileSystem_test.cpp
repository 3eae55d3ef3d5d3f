/*
 * Exercises the device file API against real files: each fixture test gets an empty scratch folder
 * under /tmp as its device root and removes it afterwards. Tests prepare and inspect files through
 * host paths, then call the API with device paths, so a mapping mistake cannot hide on both sides.
 * The root, volume list and name folding outlive a single call, so the fixture sets or resets them
 * around each test. Error codes are read directly after the failing call, because a later call may
 * set a new one.
 */
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/testing/ScopedEnv.h"

namespace platform {
namespace {

using platform::testing::ScopedEnv;

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    // Folders made read-only by a test must be writable again to be emptied.
    chmod(path, 0700);
    // Works for files, links and emptied folders alike. A nonzero result stops the nftw walk, so
    // one entry that cannot be removed leaves the rest behind.
    return remove(path);
}

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/orvalis-fs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        host_ = pattern;
        setDeviceRoot(host_.c_str());
        // A non-null list keeps an ORVALIS_VOLUMES set in the caller's environment from adding the
        // mounted attribute to test folders.
        setMountedVolumeList("");
    }
    void TearDown() override {
        // Null returns each setting to its default or environment value, so the next test does not
        // inherit a root that is about to vanish.
        setDeviceRoot(nullptr);
        setMountedVolumeList(nullptr);
        setNameFolding(nullptr);
        // FTW_DEPTH visits a folder after its contents, so remove finds it empty. FTW_PHYS reports
        // links as links; without it the walk would follow them into their targets.
        nftw(host_.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

    std::string hostOf(const std::string& relative) const { return host_ + "/" + relative; }
    // The parent must already exist. A failed ASSERT leaves only this helper, not the test that
    // called it.
    void makeFolder(const std::string& relative) const {
        ASSERT_EQ(mkdir(hostOf(relative).c_str(), 0777), 0);
    }
    void makeFile(const std::string& relative, const std::string& bytes) const {
        std::FILE* f = std::fopen(hostOf(relative).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // A file that cannot be opened yields "<missing>", which keeps it distinct from an existing
    // empty file, read as "".
    std::string readFile(const std::string& relative) const {
        std::string out;
        std::FILE* f = std::fopen(hostOf(relative).c_str(), "rb");
        if (!f) return "<missing>";
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
        std::fclose(f);
        return out;
    }
    // Collects the names in the order the API returns them. A failed findFirst gives an empty
    // list, so tests that care about the error code call findFirst directly.
    std::vector<std::string> list(const char* pattern, bool foldersOnly = false) const {
        std::vector<std::string> names;
        FindData data;
        FindState* state = findFirst(pattern, foldersOnly, &data);
        if (!state) return names;
        // findFirst has already filled data with the first match, so the name is stored before
        // findNext overwrites it.
        do names.push_back(data.name);
        while (findNext(state, &data));
        // Tells a normal end of the listing from a failure midway. It is read before findClose so
        // that the code is the one findNext left.
        EXPECT_EQ(lastFileError(), kErrorNoMoreFiles);
        findClose(state);
        return names;
    }

    std::string host_;
};

TEST(FileErrors, ErrnoMapsToDeviceCodes) {
    const struct {
        int error;
        std::uint32_t code;
    } cases[] = {{ENOENT, 2}, {ENOTDIR, 3}, {ENOMEM, 8},      {ENOSPC, 112}, {EEXIST, 183},
                 {EACCES, 5}, {EXDEV, 17},  {ENOTEMPTY, 145}, {EIO, 31}};
    // The errno value is printed on failure to show which row broke.
    for (const auto& c : cases) EXPECT_EQ(win32ErrorFromErrno(c.error), c.code) << c.error;
}

// None of the named entries exist, so components keep their spelling and only the mapping is
// tested. Empty and "." components drop out: "\Maps\\x\.\y" becomes Maps/x/y. A forward slash
// separates as well.
TEST_F(FileSystemTest, DevicePathsMapBelowTheRoot) {
    std::string host;
    const struct {
        const char* device;
        std::string host;
    } cases[] = {
        {"\\", host_},
        {"\\Maps\\a.ym7", host_ + "/Maps/a.ym7"},
        {"Maps", host_ + "/Maps"},  // no current folder: from the root
        {"\\Maps\\\\x\\.\\y", host_ + "/Maps/x/y"},
        {"/Maps/z", host_ + "/Maps/z"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(toHostPath(c.device, host)) << c.device;
        EXPECT_EQ(host, c.host) << c.device;
    }
    EXPECT_FALSE(toHostPath("\\Maps\\..\\..\\etc\\passwd", host));
    EXPECT_EQ(lastFileError(), kErrorBadPathname);
    EXPECT_FALSE(toHostPath("", host));

    std::string device;
    ASSERT_TRUE(toDevicePath((host_ + "/Maps/a.ym7").c_str(), device));
    EXPECT_EQ(device, "\\Maps\\a.ym7");
    ASSERT_TRUE(toDevicePath(host_.c_str(), device));
    EXPECT_EQ(device, "\\");
    EXPECT_FALSE(toDevicePath("/usr/bin", device));
    // The root's text is a prefix of this path, but the next character is "x", not a slash. A
    // plain prefix comparison would wrongly accept it.
    EXPECT_FALSE(toDevicePath((host_ + "x/a").c_str(), device));  // a sibling sharing the prefix
}

TEST_F(FileSystemTest, RootFromTheEnvironmentOrSlash) {
    setenv("ORVALIS_ROOT", host_.c_str(), 1);
    // Null discards the root given by SetUp and turns to the variable, so the call is repeated
    // after the variable changes.
    setDeviceRoot(nullptr);
    EXPECT_EQ(deviceRoot(), host_);
    unsetenv("ORVALIS_ROOT");
    setDeviceRoot(nullptr);
    EXPECT_EQ(deviceRoot(), "/");
    std::string host;
    ASSERT_TRUE(toHostPath("\\tmp\\x", host));
    // The root "/" already ends in a slash; joining must not produce "//tmp/x".
    EXPECT_EQ(host, "/tmp/x");
}

TEST_F(FileSystemTest, MissingComponentsAreFoundWithoutCase) {
    makeFolder("Maps");
    makeFolder("Maps/Europe");
    makeFile("Maps/Europe/Germany.YM7", "de");
    std::string host;
    // Each component is corrected in turn: maps to Maps, EUROPE to Europe, then the file name,
    // whose extension differs in case too.
    ASSERT_TRUE(toHostPath("\\maps\\EUROPE\\germany.ym7", host));
    EXPECT_EQ(host, hostOf("Maps/Europe/Germany.YM7"));
    // A new name in a folder written in another case lands in that folder.
    ASSERT_TRUE(toHostPath("\\MAPS\\new.txt", host));
    // MAPS matches an existing folder and takes its spelling; new.txt matches nothing and stays as
    // written, so a file can be created under the requested name.
    EXPECT_EQ(host, hostOf("Maps/new.txt"));
    // The result is a plain POSIX descriptor, which the caller reads and closes itself.
    const int fd = openFile("\\maps\\europe\\GERMANY.ym7", O_RDONLY);
    ASSERT_GE(fd, 0);
    char bytes[2];
    EXPECT_EQ(read(fd, bytes, 2), 2);
    close(fd);
    EXPECT_EQ(std::string(bytes, 2), "de");
}

TEST_F(FileSystemTest, FoldingBeyondAsciiComesFromTheProgram) {
    makeFile("\xC3\x84pfel.txt", "");  // "Äpfel"
    std::string host;
    // Finding no match is not an error here: the mapping succeeds and returns the name as given,
    // as for a new file.
    ASSERT_TRUE(toHostPath("\\\xC3\xA4pfel.txt", host));  // "äpfel"
    EXPECT_EQ(host, hostOf("\xC3\xA4pfel.txt"));          // ASCII folding alone does not match
    // Adding 32 turns U+00C4 into U+00E4, as it turns "A" into "a". U+00D7 is left out because it
    // is the multiplication sign, not a letter. The lambda captures nothing, so it converts to the
    // plain function pointer CaseFold.
    setNameFolding([](std::uint32_t c) -> std::uint32_t {
        return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ? c + 32 : c;
    });
    // The installed function replaces the default entirely, so it must fold ASCII as well:
    // PFEL.TXT matches pfel.txt only through its A to Z range.
    ASSERT_TRUE(toHostPath("\\\xC3\xA4PFEL.TXT", host));
    EXPECT_EQ(host, hostOf("\xC3\x84pfel.txt"));
}

TEST_F(FileSystemTest, Attributes) {
    makeFolder("Card");
    makeFolder("Card/Sub");
    makeFolder("Locked");
    makeFile("Card/a.bin", "12345");
    ASSERT_EQ(chmod(hostOf("Locked").c_str(), 0555), 0);
    ASSERT_EQ(symlink(hostOf("Card").c_str(), hostOf("Link").c_str()), 0);

    FileInfo info;
    ASSERT_TRUE(getFileAttributesEx("\\Card\\a.bin", &info));
    EXPECT_EQ(info.attributes, kAttributeNormal);
    EXPECT_EQ(info.size, 5u);
    // The constant is the span from 1601 to 1970 in 100-nanosecond units: 11644473600 seconds
    // times 10000000. A time left in Unix units would fall below it.
    EXPECT_GT(info.lastWriteTime, 116444736000000000ull);  // after 1970
    EXPECT_EQ(getFileAttributes("\\Card"), kAttributeDirectory);
    EXPECT_EQ(getFileAttributes("\\Locked"), kAttributeDirectory | kAttributeReadOnly);
    EXPECT_EQ(getFileAttributes("\\Link"), kAttributeDirectory | kAttributeLink);
    EXPECT_EQ(getFileAttributes("\\Missing"), kInvalidAttributes);
    EXPECT_EQ(lastFileError(), kErrorFileNotFound);
    // A file used as a folder is a path error (3), unlike the absent final name above (2).
    EXPECT_EQ(getFileAttributes("\\Card\\a.bin\\x"), kInvalidAttributes);
    EXPECT_EQ(lastFileError(), kErrorPathNotFound);

    // List entries match without regard to case, and \Other, which does not exist, does no harm.
    setMountedVolumeList("\\card;\\Other");
    EXPECT_EQ(getFileAttributes("\\Card"), kAttributeDirectory | kAttributeMounted);
    // The attribute belongs to the named folder alone and is not inherited by folders below it.
    EXPECT_EQ(getFileAttributes("\\Card\\Sub"), kAttributeDirectory);
    EXPECT_EQ(getFileAttributes("\\"), kAttributeDirectory);  // the root never is a volume
    setenv("ORVALIS_VOLUMES", "\\Card\\Sub", 1);
    setMountedVolumeList(nullptr);
    EXPECT_EQ(getFileAttributes("\\Card"), kAttributeDirectory);
    EXPECT_EQ(getFileAttributes("\\Card\\Sub"), kAttributeDirectory | kAttributeMounted);
    // Cleared before TearDown, whose null call turns to this variable again.
    unsetenv("ORVALIS_VOLUMES");
}

TEST_F(FileSystemTest, MountPointsAreVolumes) {
    // /proc is a file system of its own under "/".
    setDeviceRoot("/");
    EXPECT_NE(getFileAttributes("\\proc") & kAttributeMounted, 0u);
    // This folder lies on the same device as its parent, so being somewhere below a mount point is
    // not enough.
    EXPECT_EQ(getFileAttributes("\\proc\\self\\fd") & kAttributeMounted, 0u);
}

TEST_F(FileSystemTest, FoldersAndFiles) {
    EXPECT_TRUE(createDirectory("\\A"));
    EXPECT_FALSE(createDirectory("\\a"));  // exists, in another case
    EXPECT_EQ(lastFileError(), kErrorAlreadyExists);
    EXPECT_FALSE(createDirectory("\\X\\Y"));
    // A missing parent gives 2 and not 3, in line with ENOENT mapping to 2.
    EXPECT_EQ(lastFileError(), kErrorFileNotFound);
    makeFile("A/f", "x");
    EXPECT_FALSE(removeDirectory("\\A"));
    EXPECT_EQ(lastFileError(), kErrorDirNotEmpty);
    EXPECT_FALSE(deleteFile("\\A"));
    EXPECT_EQ(lastFileError(), kErrorAccessDenied);
    EXPECT_TRUE(deleteFile("\\a\\F"));
    EXPECT_TRUE(removeDirectory("\\A"));
    EXPECT_FALSE(deleteFile("\\A"));
    EXPECT_EQ(lastFileError(), kErrorFileNotFound);
    // The root stays, even when it is empty.
    for (const char* root : {"\\", "\\.", "/"}) {
        // All three spellings map to the root. It is empty by now, so a plain rmdir would succeed;
        // the refusal must come from the API.
        EXPECT_FALSE(removeDirectory(root)) << root;
        EXPECT_EQ(lastFileError(), kErrorAccessDenied);
    }
    struct stat st;
    EXPECT_EQ(stat(host_.c_str(), &st), 0);
}

TEST_F(FileSystemTest, RemovingALinkLeavesItsTarget) {
    makeFolder("Data");
    makeFile("Data/keep", "k");
    ASSERT_EQ(symlink(hostOf("Data").c_str(), hostOf("Link").c_str()), 0);
    // rmdir(2) fails on a symbolic link, so the link has to be removed as an entry of its own,
    // leaving the folder behind it untouched.
    EXPECT_TRUE(removeDirectory("\\Link"));
    EXPECT_EQ(readFile("Data/keep"), "k");
}

TEST_F(FileSystemTest, TempFilesAreNewAndUnique) {
    makeFolder("T");
    char a[64], b[64];
    ASSERT_TRUE(createTempFile("\\T", "prefix", a, sizeof a));
    ASSERT_TRUE(createTempFile("\\T", "", b, sizeof b));
    EXPECT_NE(std::string(a), std::string(b));
    EXPECT_EQ(std::string(a).substr(0, 3), "pre");
    // Three prefix characters, four hex digits and ".tmp" make 11; "prefix" is cut to "pre".
    EXPECT_EQ(std::string(a).size(), 3u + 4u + 4u);
    EXPECT_EQ(std::string(a).substr(7), ".tmp");
    EXPECT_EQ(readFile("T/" + std::string(a)), "");
    EXPECT_FALSE(createTempFile("\\Missing", "", a, sizeof a));
    EXPECT_FALSE(createTempFile("\\T", "a\\b", a, sizeof a));
    EXPECT_EQ(lastFileError(), kErrorInvalidName);
    // A forward slash counts as a separator too; accepting this prefix would place the file
    // outside the folder.
    EXPECT_FALSE(createTempFile("\\T", "../", a, sizeof a));
}

// Scratch files of the atlas index builder sit in a map folder that other
// users may share: the name must not be guessable and the file not readable
// by anyone else.
TEST_F(FileSystemTest, PrivateTempFilesKeepTheWholePrefixAndOwnerOnlyAccess) {
    makeFolder("T");
    char a[64], b[64];
    ASSERT_TRUE(createPrivateTempFile("\\T", "aindex.tmp", a, sizeof a));
    ASSERT_TRUE(createPrivateTempFile("\\T", "aindex.tmp", b, sizeof b));
    EXPECT_NE(std::string(a), std::string(b));
    EXPECT_EQ(std::string(a).substr(0, 10), "aindex.tmp");
    // The 10 prefix characters are kept uncut, unlike in createTempFile, and 6 random ones follow.
    EXPECT_EQ(std::string(a).size(), 16u);
    struct stat st;
    ASSERT_EQ(stat(hostOf("T/" + std::string(a)).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_FALSE(createPrivateTempFile("\\Missing", "aindex.tmp", a, sizeof a));
    EXPECT_FALSE(createPrivateTempFile("\\T", "a/b", a, sizeof a));
    EXPECT_EQ(lastFileError(), kErrorInvalidName);
    // The name needs 17 bytes with its terminator, so 8 must fail instead of returning a shortened
    // name.
    char tiny[8];
    EXPECT_FALSE(createPrivateTempFile("\\T", "aindex.tmp", tiny, sizeof tiny));
    EXPECT_EQ(lastFileError(), kErrorFilenameTooLong);
}

TEST_F(FileSystemTest, MoveNeverReplaces) {
    makeFile("a", "A");
    makeFile("b", "B");
    EXPECT_FALSE(moveFile("\\a", "\\b"));
    EXPECT_EQ(lastFileError(), kErrorAlreadyExists);
    // Also shows that the refused move left its source in place.
    EXPECT_TRUE(moveFile("\\a", "\\c"));
    EXPECT_EQ(readFile("c"), "A");
    EXPECT_EQ(readFile("a"), "<missing>");
}

// Records every total reported to it and can cancel the copy. The default cancelAt is the largest
// 64-bit value, which no copy here reaches.
struct ProgressLog {
    std::vector<std::uint64_t> totals;
    std::uint64_t cancelAt = ~0ull;
    // Static, so that it fits the CopyProgress function pointer; the log itself travels through
    // context.
    static bool report(void* context, std::uint64_t total) {
        auto* log = static_cast<ProgressLog*>(context);
        log->totals.push_back(total);
        return total >= log->cancelAt;
    }
};

TEST_F(FileSystemTest, CopyReportsProgressAndNeverReplaces) {
    const std::string bytes(200000, 'q');
    makeFile("src", bytes);
    makeFile("taken", "old");
    ProgressLog log;
    ASSERT_TRUE(copyFile("\\src", "\\dst", ProgressLog::report, &log));
    EXPECT_EQ(readFile("dst"), bytes);
    // Only the initial 0 and the final total are certain; the piece size is left open.
    ASSERT_GE(log.totals.size(), 2u);
    EXPECT_EQ(log.totals.front(), 0u);
    EXPECT_EQ(log.totals.back(), bytes.size());
    struct stat a, b;
    stat(hostOf("src").c_str(), &a);
    stat(hostOf("dst").c_str(), &b);
    EXPECT_EQ(a.st_mtim.tv_sec, b.st_mtim.tv_sec);

    // An existing destination is 80 for a copy but 183 for a move. A null progress function is
    // accepted.
    EXPECT_FALSE(copyFile("\\src", "\\taken", nullptr, nullptr));
    EXPECT_EQ(lastFileError(), kErrorFileExists);
    EXPECT_EQ(readFile("taken"), "old");

    ProgressLog cancel;
    // The first report, 0, is below 1 and lets the copy start; the report after the first piece
    // cancels it. The destination has therefore been created and must be removed again.
    cancel.cancelAt = 1;
    EXPECT_FALSE(copyFile("\\src", "\\cancelled", ProgressLog::report, &cancel));
    EXPECT_EQ(lastFileError(), kErrorRequestAborted);
    EXPECT_EQ(readFile("cancelled"), "<missing>");
    EXPECT_FALSE(copyFile("\\nothing", "\\x", nullptr, nullptr));
    EXPECT_EQ(lastFileError(), kErrorFileNotFound);
}

TEST_F(FileSystemTest, ListingMatchesWithoutCase) {
    makeFolder("M");
    makeFolder("M/sub");
    makeFile("M/b.YM7", "");
    makeFile("M/a.ym7", "");
    makeFile("M/c.txt", "");
    makeFile("M/noext", "");
    makeFile("M/back\\slash", "");  // a legal host name no device path can name
    EXPECT_EQ(list("\\m\\*"), (std::vector<std::string>{"a.ym7", "b.YM7", "c.txt", "noext", "sub"}));
    // "*.*" also matches noext, which has no dot; requiring one would give 3.
    EXPECT_EQ(list("\\M\\*.*").size(), 5u);
    EXPECT_EQ(list("\\M\\*.ym?"), (std::vector<std::string>{"a.ym7", "b.YM7"}));
    EXPECT_EQ(list("\\M\\?.TXT"), (std::vector<std::string>{"c.txt"}));
    EXPECT_EQ(list("\\M\\*", true), (std::vector<std::string>{"sub"}));
    // A pattern without wildcards still returns the name as stored on disk, not as typed.
    EXPECT_EQ(list("\\M\\NOEXT"), (std::vector<std::string>{"noext"}));

    FindData data;
    EXPECT_EQ(findFirst("\\M\\*.zip", false, &data), nullptr);
    EXPECT_EQ(lastFileError(), kErrorFileNotFound);
    EXPECT_EQ(findFirst("\\Nowhere\\*", false, &data), nullptr);
    EXPECT_EQ(lastFileError(), kErrorPathNotFound);
    // A file in the folder position counts as a missing folder.
    EXPECT_EQ(findFirst("\\M\\c.txt\\*", false, &data), nullptr);
    EXPECT_EQ(lastFileError(), kErrorPathNotFound);
}

TEST_F(FileSystemTest, FreeSpaceAndProgramFolders) {
    std::uint64_t bytes = 0;
    EXPECT_TRUE(diskFreeSpace("\\", &bytes));
    EXPECT_GT(bytes, 0u);

    std::string device;
    EXPECT_FALSE(executablePath(device));  // the test binary lies outside the root
    setDeviceRoot("/");
    ASSERT_TRUE(executablePath(device));
    EXPECT_EQ(device.front(), '\\');
    // Ties the test to the name of its executable or folder: renaming that program breaks this
    // check.
    EXPECT_NE(device.find("platform_tests"), std::string::npos);

    // The documents folder is reported relative to the root, so the scratch root must be back
    // before the paths are compared.
    setDeviceRoot(host_.c_str());
    makeFolder("home");
    makeFolder("docs");
    const ScopedEnv home("HOME", hostOf("home").c_str());
    {
        const ScopedEnv documents("XDG_DOCUMENTS_DIR", nullptr);
        ASSERT_TRUE(documentsFolder(device));
        EXPECT_EQ(device, "\\home");
    }
    // HOME is still set here, so this shows that XDG_DOCUMENTS_DIR takes precedence.
    const ScopedEnv documents("XDG_DOCUMENTS_DIR", hostOf("docs").c_str());
    ASSERT_TRUE(documentsFolder(device));
    EXPECT_EQ(device, "\\docs");
}

}  // namespace
}  // namespace platform
