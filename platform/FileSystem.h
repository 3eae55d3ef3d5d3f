// The device's file API on a POSIX file system.
//
// Paths handed in are device paths: UTF-8 text in the device's form, with
// backslash separators ("\Maps\europe.ym7").  They are mapped onto a host
// folder, the device root: "\X\Y" is <root>/X/Y, and a path without a leading
// backslash is taken from the root as well (the device has no current
// folder).  The root comes from setDeviceRoot, else from the environment
// variable ORVALIS_ROOT, else it is "/".  A ".." component is refused (error
// 161), so no device path reaches outside the root.
//
// The device's file system ignores case: when a path does not exist as
// written, every component that is missing is looked up again without
// regard to case in its folder, and the entry found is used.
//
// Failures set a per-thread error code in the device's numbering (the Win32
// codes below), read with lastFileError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Error codes.
constexpr std::uint32_t kErrorSuccess = 0;
constexpr std::uint32_t kErrorFileNotFound = 2;
constexpr std::uint32_t kErrorPathNotFound = 3;
constexpr std::uint32_t kErrorTooManyOpenFiles = 4;
constexpr std::uint32_t kErrorAccessDenied = 5;
constexpr std::uint32_t kErrorNotEnoughMemory = 8;
constexpr std::uint32_t kErrorNotSameDevice = 17;
constexpr std::uint32_t kErrorNoMoreFiles = 18;
constexpr std::uint32_t kErrorWriteProtect = 19;
constexpr std::uint32_t kErrorGenFailure = 31;
constexpr std::uint32_t kErrorFileExists = 80;
constexpr std::uint32_t kErrorInvalidParameter = 87;
constexpr std::uint32_t kErrorDiskFull = 112;
constexpr std::uint32_t kErrorInvalidName = 123;
constexpr std::uint32_t kErrorDirNotEmpty = 145;
constexpr std::uint32_t kErrorBadPathname = 161;
constexpr std::uint32_t kErrorAlreadyExists = 183;
constexpr std::uint32_t kErrorFilenameTooLong = 206;
constexpr std::uint32_t kErrorRequestAborted = 1235;

// Attributes.
constexpr std::uint32_t kAttributeReadOnly = 0x1;
constexpr std::uint32_t kAttributeDirectory = 0x10;
constexpr std::uint32_t kAttributeNormal = 0x80;
// A mounted volume: a folder below the root that is a mount point (its
// device differs from its parent's) or that the volume list names.
constexpr std::uint32_t kAttributeMounted = 0x100;
// A symbolic link; the other attributes are those of its target.
constexpr std::uint32_t kAttributeLink = 0x400;
constexpr std::uint32_t kInvalidAttributes = 0xFFFFFFFFu;

// ENOENT 2, ENOTDIR 3, ENOMEM 8, ENOSPC 112, EEXIST 183 and the others the
// file calls meet; anything unknown is 31.
std::uint32_t win32ErrorFromErrno(int error);
std::uint32_t lastFileError();
void setLastFileError(std::uint32_t error);

// Null or empty: ORVALIS_ROOT again, else "/".  Trailing slashes are dropped.
void setDeviceRoot(const char* hostFolder);
std::string deviceRoot();

// The device paths (";" between them) that count as mounted volumes besides
// the mount points.  Null: ORVALIS_VOLUMES again (empty when unset).
void setMountedVolumeList(const char* devicePaths);

// How names are folded for the case-insensitive lookup: one code point to
// its lower-case form.  The default folds ASCII only; the program installs
// its own Unicode mapping.  Null puts the default back.
using CaseFold = std::uint32_t (*)(std::uint32_t codePoint);
void setNameFolding(CaseFold fold);
// The folding installed, null while the default folds.
CaseFold installedNameFolding();
// Whether two UTF-8 names are equal under the folding (bytes that are not
// UTF-8 compare as they are).
bool namesEqualNoCase(const char* a, const char* b);

// The host path of a device path, case-insensitive fallback included.  False
// (with the error set) for an empty or refused path.
bool toHostPath(const char* devicePath, std::string& hostPath);
// The device path of a host path under the root; false outside it.
bool toDevicePath(const char* hostPath, std::string& devicePath);

struct FileInfo {
    std::uint32_t attributes = kInvalidAttributes;
    std::uint64_t size = 0;
    // 100-nanosecond intervals since 1601-01-01 00:00:00 UTC.
    std::uint64_t lastWriteTime = 0;
};

std::uint32_t getFileAttributes(const char* devicePath);
bool getFileAttributesEx(const char* devicePath, FileInfo* info);

// mkdir; an existing entry fails with 183.
bool createDirectory(const char* devicePath);
// rmdir; a symbolic link is removed itself, never what it points to.  The
// root is never removed (error 5).
bool removeDirectory(const char* devicePath);
// unlink; a folder fails with 5.
bool deleteFile(const char* devicePath);

// open(2) on the mapped path; -1 with the error set on failure.
int openFile(const char* devicePath, int flags, int mode = 0644);

// Creates a new empty file "<first 3 characters of prefix><4 hex digits>.tmp"
// in the folder and writes its name (without folder) to name.  Fails with 80
// when every number is taken, with 123 for a prefix holding a separator.
bool createTempFile(const char* deviceFolder, const char* prefix, char* name, std::size_t size);
// Creates a new empty file "<prefix><6 random characters>" readable and
// writable by the owner alone, and writes its name (without folder) to name.
bool createPrivateTempFile(const char* deviceFolder, const char* prefix, char* name, std::size_t size);

// rename that never replaces: an existing destination fails with 183, a
// destination on another file system with 17.
bool moveFile(const char* from, const char* to);

// Called with the bytes copied so far: once with 0 before the first byte and
// after every piece.  Returning true cancels the copy.
using CopyProgress = bool (*)(void* context, std::uint64_t totalBytes);
// Copies the file's bytes, permissions and modification time in pieces.
// Never replaces: an existing destination fails with 80.  A failed or
// cancelled copy (error 1235) leaves no destination behind.
bool copyFile(const char* from, const char* to, CopyProgress progress, void* context);

// The bytes available to the caller on the file system holding the path.
bool diskFreeSpace(const char* devicePath, std::uint64_t* freeBytes);

// Listing.  The pattern's last component is matched without regard to case
// against the names in its folder, "*" standing for any run of characters
// and "?" for one; "*.*" matches every name.  Entries come sorted by name;
// "." and ".." are not listed, as on the device, nor are names holding a
// backslash, which no device path can name.  No match fails with 2, a missing
// folder with 3.
struct FindData {
    char name[256];
    std::uint32_t attributes;
    std::uint64_t size;
    std::uint64_t lastWriteTime;
};
struct FindState;
// Null on failure.  With foldersOnly, entries that are not folders are left out.
FindState* findFirst(const char* devicePattern, bool foldersOnly, FindData* data);
// False at the end (error 18).
bool findNext(FindState* state, FindData* data);
void findClose(FindState* state);

// The executable's own path (/proc/self/exe) as a device path; false when it
// lies outside the root.
bool executablePath(std::string& devicePath);
// The user's documents folder ($XDG_DOCUMENTS_DIR, else $HOME) as a device
// path; false when unset or outside the root.
bool documentsFolder(std::string& devicePath);

}  // namespace platform
