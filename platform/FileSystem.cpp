/*
 * Carries out Win32-style file operations on device paths inside a host folder that serves as the
 * device's root. A path is split into components, joined to the root and, where that spelling does
 * not exist, matched against folder entries without case; the operation then makes its POSIX call
 * and turns errno into an error code kept per thread. Root and volume list share one mutex and
 * come from the environment on first use unless set earlier; the folding function is an atomic
 * pointer. A listing is collected whole by findFirst, walked by findNext and freed by findClose.
 */
#include "platform/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// One value per thread, so a failure on one thread does not disturb what another reads. Success
// does not reset it; it is meaningful only right after a call that failed and set it.
thread_local std::uint32_t tLastError = kErrorSuccess;

void failWith(std::uint32_t error) { tLastError = error; }
// Call it straight after the failing system call, before anything else can change errno.
void failWithErrno() { tLastError = win32ErrorFromErrno(errno); }

// --- Root and volume list --------------------------------------------------

std::mutex gConfigMutex;
// While false, the next use reads ORVALIS_ROOT again; gVolumesKnown does the same for
// ORVALIS_VOLUMES. gConfigMutex guards all four variables.
bool gRootKnown = false;
std::string gRoot;
bool gVolumesKnown = false;
std::vector<std::string> gVolumes;  // normalised device paths

// Resolves links so that the root can be compared with resolved host paths in toDevicePath. A
// folder that cannot be resolved is kept as written. Trailing slashes go, except that "/" itself
// stays.
std::string canonicalRoot(const char* folder) {
    std::string root = folder && *folder ? folder : "/";
    if (char* real = realpath(root.c_str(), nullptr)) {
        root = real;
        std::free(real);
    }
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

// The caller must hold gConfigMutex. The result is a copy, so it stays valid after the lock is
// released.
std::string rootLocked() {
    if (!gRootKnown) {
        gRoot = canonicalRoot(std::getenv("ORVALIS_ROOT"));
        gRootKnown = true;
    }
    return gRoot;
}

// --- Case folding ------------------------------------------------------------

std::uint32_t asciiFold(std::uint32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// Replaced by setNameFolding. A comparison loads it once at its start, so both names are folded by
// the same function even if another thread exchanges it meanwhile.
std::atomic<CaseFold> gFold{asciiFold};

// The next code point of well-formed UTF-8, or the byte itself (marked above
// the Unicode range so that it never equals a decoded character).
std::uint32_t nextCodePoint(const unsigned char*& p) {
    const unsigned char b = *p;
    // The number of continuation bytes the lead byte announces. Bytes above 0xF4 also get 2 here,
    // but the next test rejects them.
    int extra = b >= 0xF0 && b <= 0xF4 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : 0;
    if (b < 0x80 || extra == 0 || b > 0xF4) {
        ++p;
        return b < 0x80 ? b : 0x110000u + b;
    }
    // The shift leaves the payload bits of the lead byte: 5, 4 or 3 of them for 1, 2 or 3 further
    // bytes. For C3 A9 that gives 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
    std::uint32_t c = b & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        // The terminating zero fails this test too, so a sequence cut off at the end of the text
        // is never read past it. Only the lead byte is consumed; the bytes after it are looked at
        // afresh.
        if ((p[i] & 0xC0) != 0x80) {
            ++p;
            return 0x110000u + b;
        }
        c = (c << 6) | (p[i] & 0x3F);
    }
    p += extra + 1;
    return c;
}

std::vector<std::uint32_t> foldedCodePoints(const char* text) {
    std::vector<std::uint32_t> out;
    const CaseFold fold = gFold.load(std::memory_order_acquire);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        const std::uint32_t c = nextCodePoint(p);
        // Marked bytes skip the folding function, which is given only values below 0x110000.
        out.push_back(c < 0x110000u ? fold(c) : c);
    }
    return out;
}

// "*" any run, "?" one character; the text is matched whole.
bool wildcardMatches(const std::vector<std::uint32_t>& pattern, const std::vector<std::uint32_t>& text) {
    // starP is the last star seen, npos for none, and starT the text position where the part after
    // that star was last tried. On a mismatch the star takes one more character and matching
    // resumes behind it. With "*ab" on "aab", "a" matches, "b" fails against the second "a", starT
    // moves to 1 and "ab" then fits.
    std::size_t p = 0, t = 0, starP = std::string::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starT = t;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// --- Device paths ------------------------------------------------------------

// The components of a device path; false (error 161) for "..".
bool splitDevicePath(const char* devicePath, std::vector<std::string>& components) {
    // Both slashes separate and runs of them count as one, while "." is dropped: "\a\.\\b/" gives
    // "a" and "b". A path of separators alone gives no components, which means the root. After a
    // false result the list may be partly filled.
    components.clear();
    const char* p = devicePath;
    while (*p) {
        while (*p == '\\' || *p == '/') ++p;
        const char* start = p;
        while (*p && *p != '\\' && *p != '/') ++p;
        if (p == start) break;
        std::string part(start, p);
        if (part == ".") continue;
        if (part == "..") {
            failWith(kErrorBadPathname);
            return false;
        }
        components.push_back(std::move(part));
    }
    return true;
}

std::string joinDevice(const std::vector<std::string>& components) {
    std::string out;
    for (const std::string& c : components) {
        out += '\\';
        out += c;
    }
    return out.empty() ? std::string("\\") : out;
}

void appendComponent(std::string& host, const std::string& component) {
    // The root may be "/", which already ends in a slash; a second one is not added.
    if (host.empty() || host.back() != '/') host += '/';
    host += component;
}

bool exists(const std::string& host) {
    struct stat st;
    // lstat does not follow links, so a dangling link counts as existing. resolveComponents relies
    // on the errno this leaves behind.
    return lstat(host.c_str(), &st) == 0;
}

// The entry of folder whose name equals name without case; the smallest
// such name when several do.
bool findNoCase(const std::string& folder, const std::string& name, std::string& found) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    bool any = false;
    while (struct dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        // Taking the smallest name makes the result independent of the order in which readdir
        // delivers the entries.
        if (namesEqualNoCase(entry->d_name, name.c_str()) && (!any || found.compare(entry->d_name) > 0)) {
            found = entry->d_name;
            any = true;
        }
    }
    closedir(dir);
    return any;
}

// The host path for the components: as written when that exists, else with
// each missing component matched without case; components that match
// nothing are kept as written (the path of something to be created).
std::string resolveComponents(const std::string& root, const std::vector<std::string>& components) {
    std::string host = root;
    for (const std::string& c : components) appendComponent(host, c);
    // The exact spelling is tried first, which saves reading folders in the common case and lets
    // it win over names that differ only in case.
    if (components.empty() || exists(host)) return host;
    // errno still comes from the lstat in exists. For another failure, such as a folder without
    // access, a search would not help; the path is returned as written and the caller's own system
    // call reports the error.
    if (errno != ENOENT && errno != ENOTDIR) return host;

    host = root;
    std::size_t i = 0;
    for (; i < components.size(); ++i) {
        std::string candidate = host;
        appendComponent(candidate, components[i]);
        if (exists(candidate)) {
            host = std::move(candidate);
            continue;
        }
        std::string found;
        // Nothing below a missing component can exist, so the search ends here. For "\Data\New"
        // with only "data" on disk, the result is the root plus "data/New".
        if (!findNoCase(host, components[i], found)) break;
        appendComponent(host, found);
    }
    for (; i < components.size(); ++i) appendComponent(host, components[i]);
    return host;
}

bool mapPath(const char* devicePath, std::string& host, std::vector<std::string>& components) {
    // Null and empty paths are refused, but a lone "\" is valid and maps to the root with no
    // components.
    if (!devicePath || !*devicePath) {
        failWith(kErrorPathNotFound);
        return false;
    }
    if (!splitDevicePath(devicePath, components)) return false;
    host = resolveComponents(deviceRoot(), components);
    return true;
}

bool isListedVolume(const std::string& device) {
    // The mutex is not recursive, so nothing called from here may take it again, deviceRoot
    // included. namesEqualNoCase uses only the atomic folding pointer.
    std::lock_guard<std::mutex> lock(gConfigMutex);
    if (!gVolumesKnown) {
        const char* env = std::getenv("ORVALIS_VOLUMES");
        // Set even when the variable is missing, so an absent list counts as empty and is not
        // looked up at each query.
        gVolumesKnown = true;
        gVolumes.clear();
        if (env) {
            std::string list = env;
            std::size_t start = 0;
            // With "\A;\B" the items end at 2 and 5, and start becomes 3, then 6, which is past
            // the size and ends the loop. Empty items yield no components and are dropped.
            while (start <= list.size()) {
                std::size_t end = list.find(';', start);
                if (end == std::string::npos) end = list.size();
                std::vector<std::string> parts;
                std::string item = list.substr(start, end - start);
                if (splitDevicePath(item.c_str(), parts) && !parts.empty())
                    gVolumes.push_back(joinDevice(parts));
                start = end + 1;
            }
        }
    }
    for (const std::string& v : gVolumes)
        if (namesEqualNoCase(v.c_str(), device.c_str())) return true;
    return false;
}

std::uint64_t fileTimeOf(const struct timespec& t) {
    // 100-ns intervals from 1601 to 1970.
    constexpr std::int64_t kEpochDifference = 116444736000000000LL;
    // One second after the start of 1970 gives 116444736010000000. Times before 1601 would be
    // negative and become 0 below.
    const std::int64_t v =
        kEpochDifference + static_cast<std::int64_t>(t.tv_sec) * 10000000LL + t.tv_nsec / 100;
    return v < 0 ? 0 : static_cast<std::uint64_t>(v);
}

std::string parentOf(const std::string& host) {
    const std::size_t slash = host.find_last_of('/');
    // "/a" has its only slash at 0, so its parent is "/" rather than an empty string.
    if (slash == std::string::npos || slash == 0) return "/";
    return host.substr(0, slash);
}

// Attributes of the entry at host, whose device path is device (empty for
// the root, which is never a mounted volume).
bool describe(const std::string& host, const std::string& device, bool isRoot, FileInfo* info) {
    struct stat st;
    if (lstat(host.c_str(), &st) != 0) {
        failWithErrno();
        return false;
    }
    const bool link = S_ISLNK(st.st_mode);
    if (link) {
        struct stat target;
        // A link takes type, size and time from its target. When the target is gone, the link's
        // own record stays, and it is still reported, as a link of size 0.
        if (stat(host.c_str(), &target) == 0) st = target;
    }
    std::uint32_t attributes = 0;
    const bool folder = S_ISDIR(st.st_mode);
    if (folder) attributes |= kAttributeDirectory;
    // Read-only means that nobody has a write bit; whether this user may write is not asked.
    if ((st.st_mode & 0222) == 0) attributes |= kAttributeReadOnly;
    if (link) attributes |= kAttributeLink;
    if (folder && !isRoot) {
        struct stat parent;
        // A folder on another device than its parent is a mount point. Links are left out because
        // their targets may lie on another device without being mounted there. The volume list is
        // asked only when this test fails.
        const bool mountPoint =
            !link && stat(parentOf(host).c_str(), &parent) == 0 && parent.st_dev != st.st_dev;
        if (mountPoint || isListedVolume(device)) attributes |= kAttributeMounted;
    }
    // The normal attribute stands only for "no other attribute" and is never combined with one.
    if (attributes == 0) attributes = kAttributeNormal;
    info->attributes = attributes;
    info->size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
    info->lastWriteTime = fileTimeOf(st.st_mtim);
    return true;
}

}  // namespace

// --- Errors --------------------------------------------------------------------

std::uint32_t win32ErrorFromErrno(int error) {
    switch (error) {
    case 0:
        return kErrorSuccess;
    case ENOENT:
        return kErrorFileNotFound;
    case ENOTDIR:
        return kErrorPathNotFound;
    case EMFILE:
    case ENFILE:
        return kErrorTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
        return kErrorAccessDenied;
    case ENOMEM:
        return kErrorNotEnoughMemory;
    case EXDEV:
        return kErrorNotSameDevice;
    case EROFS:
        return kErrorWriteProtect;
    case EINVAL:
        return kErrorInvalidParameter;
    case ENOSPC:
    case EDQUOT:
        return kErrorDiskFull;
    case ENOTEMPTY:
        return kErrorDirNotEmpty;
    case EEXIST:
        return kErrorAlreadyExists;
    case ENAMETOOLONG:
        return kErrorFilenameTooLong;
    case ELOOP:
        return kErrorBadPathname;
    default:
        return kErrorGenFailure;
    }
}

std::uint32_t lastFileError() { return tLastError; }
void setLastFileError(std::uint32_t error) { tLastError = error; }

// --- Configuration -------------------------------------------------------------

void setDeviceRoot(const char* hostFolder) {
    // Null or an empty string only forgets the root; the environment is read at the next use, not
    // here.
    std::lock_guard<std::mutex> lock(gConfigMutex);
    if (hostFolder && *hostFolder) {
        gRoot = canonicalRoot(hostFolder);
        gRootKnown = true;
    } else {
        gRootKnown = false;
    }
}

std::string deviceRoot() {
    std::lock_guard<std::mutex> lock(gConfigMutex);
    return rootLocked();
}

// Null returns to the environment's list at the next query, while an empty string installs an
// empty list and the environment is ignored. Items are normalised through split and join, so
// "/card/" and "\card" are the same volume.
void setMountedVolumeList(const char* devicePaths) {
    if (!devicePaths) {
        std::lock_guard<std::mutex> lock(gConfigMutex);
        gVolumesKnown = false;
        return;
    }
    std::vector<std::string> volumes;
    std::string list = devicePaths;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        std::vector<std::string> parts;
        std::string item = list.substr(start, end - start);
        if (splitDevicePath(item.c_str(), parts) && !parts.empty()) volumes.push_back(joinDevice(parts));
        start = end + 1;
    }
    std::lock_guard<std::mutex> lock(gConfigMutex);
    gVolumes = std::move(volumes);
    gVolumesKnown = true;
}

void setNameFolding(CaseFold fold) { gFold.store(fold ? fold : asciiFold, std::memory_order_release); }

CaseFold installedNameFolding() {
    // The default is reported as null, so the result can be handed back to setNameFolding to
    // restore the earlier state.
    const CaseFold fold = gFold.load(std::memory_order_acquire);
    return fold == asciiFold ? nullptr : fold;
}

bool namesEqualNoCase(const char* a, const char* b) {
    const CaseFold fold = gFold.load(std::memory_order_acquire);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
    while (*p && *q) {
        std::uint32_t c = nextCodePoint(p);
        std::uint32_t d = nextCodePoint(q);
        if (c < 0x110000u) c = fold(c);
        if (d < 0x110000u) d = fold(d);
        if (c != d) return false;
    }
    // Both texts must end together; otherwise "ab" would equal "abc".
    return *p == 0 && *q == 0;
}

// --- Mapping -------------------------------------------------------------------

bool toHostPath(const char* devicePath, std::string& hostPath) {
    std::vector<std::string> components;
    return mapPath(devicePath, hostPath, components);
}

// A purely textual comparison: links in hostPath are not resolved, so callers pass a resolved
// path, as the root is. On false the last error is left unchanged.
bool toDevicePath(const char* hostPath, std::string& devicePath) {
    if (!hostPath || hostPath[0] != '/') return false;
    std::string host = hostPath;
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    const std::string root = deviceRoot();
    std::string rest;
    // "/" needs its own case, since the paths below it have no further slash after the root.
    if (root == "/") {
        rest = host;
    } else if (host == root) {
        rest = "/";
    } else if (host.compare(0, root.size(), root) == 0 && host[root.size()] == '/') {
        rest = host.substr(root.size());
    } else {
        return false;
    }
    // With the root "/data", "/data/maps/a" becomes "\maps\a", while "/database" was refused above
    // because a "b" and not a slash follows the root.
    std::replace(rest.begin(), rest.end(), '/', '\\');
    devicePath = rest;
    return true;
}

// --- Properties -------------------------------------------------------------------

std::uint32_t getFileAttributes(const char* devicePath) {
    FileInfo info;
    return getFileAttributesEx(devicePath, &info) ? info.attributes : kInvalidAttributes;
}

bool getFileAttributesEx(const char* devicePath, FileInfo* info) {
    std::string host;
    std::vector<std::string> components;
    if (!mapPath(devicePath, host, components)) return false;
    return describe(host, joinDevice(components), components.empty(), info);
}

// --- Changes ----------------------------------------------------------------------

bool createDirectory(const char* devicePath) {
    std::string host;
    if (!toHostPath(devicePath, host)) return false;
    // Makes one level only, so the parent must exist. The process's umask reduces the mode.
    if (mkdir(host.c_str(), 0777) != 0) {
        failWithErrno();
        return false;
    }
    return true;
}

bool removeDirectory(const char* devicePath) {
    std::string host;
    std::vector<std::string> components;
    if (!mapPath(devicePath, host, components)) return false;
    // The device's root is not a folder anyone can remove; here it is the
    // host folder every device path lives in.
    if (components.empty()) {
        failWith(kErrorAccessDenied);
        return false;
    }
    struct stat st;
    if (lstat(host.c_str(), &st) != 0) {
        failWithErrno();
        return false;
    }
    // rmdir refuses a link, so the link itself is unlinked and its target stays. A real folder
    // must be empty.
    const int result = S_ISLNK(st.st_mode) ? unlink(host.c_str()) : rmdir(host.c_str());
    if (result != 0) {
        failWithErrno();
        return false;
    }
    return true;
}

bool deleteFile(const char* devicePath) {
    std::string host;
    if (!toHostPath(devicePath, host)) return false;
    struct stat st;
    // lstat makes a link to a folder pass the folder test below, so deleting it removes the link
    // and not the folder.
    if (lstat(host.c_str(), &st) != 0) {
        failWithErrno();
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        failWith(kErrorAccessDenied);
        return false;
    }
    if (unlink(host.c_str()) != 0) {
        failWithErrno();
        return false;
    }
    return true;
}

int openFile(const char* devicePath, int flags, int mode) {
    std::string host;
    if (!toHostPath(devicePath, host)) return -1;
    // flags and mode are those of open. O_CLOEXEC is always added so that programs started later
    // do not inherit the descriptor, which the caller has to close.
    const int fd = open(host.c_str(), flags | O_CLOEXEC, mode);
    if (fd < 0) failWithErrno();
    return fd;
}

namespace {

// The host folder a temporary file goes in: it must exist, and the prefix
// must name no other folder.
bool tempFileFolder(const char* deviceFolder, const char* prefix, std::string& folder) {
    if (!toHostPath(deviceFolder, folder)) return false;
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        failWith(kErrorPathNotFound);
        return false;
    }
    if (prefix && std::strpbrk(prefix, "\\/")) {
        failWith(kErrorInvalidName);
        return false;
    }
    return true;
}

}  // namespace

// On success an empty file exists in the folder, which reserves the name, and name receives the
// file name without the folder. Prefix "orvalis" with number 0x1A2B gives "orv1A2B.tmp", for which
// size must be at least 12. On failure name is not written.
bool createTempFile(const char* deviceFolder, const char* prefix, char* name, std::size_t size) {
    std::string folder;
    if (!tempFileFolder(deviceFolder, prefix, folder)) return false;
    // At most three characters of the prefix, whole UTF-8 sequences.
    std::string head;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(prefix ? prefix : "");
    for (int i = 0; i < 3 && *p; ++i) {
        const unsigned char* start = p;
        nextCodePoint(p);
        head.append(reinterpret_cast<const char*>(start), reinterpret_cast<const char*>(p));
    }
    // Time, process id and counter only choose where the search starts; O_EXCL is what keeps two
    // callers from getting the same file.
    static std::atomic<std::uint32_t> counter{0};
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    std::uint32_t unique = static_cast<std::uint32_t>(now.tv_nsec / 1000) ^
                           static_cast<std::uint32_t>(getpid()) ^
                           (counter.fetch_add(7919, std::memory_order_relaxed));
    // 0x10000 steps pass through each 16-bit number once, wherever the search starts, and 0 is
    // skipped. When all are taken, the result is kErrorFileExists.
    for (std::uint32_t attempt = 0; attempt < 0x10000; ++attempt, ++unique) {
        const std::uint32_t number = unique & 0xFFFF;
        if (number == 0) continue;
        char leaf[64];
        std::snprintf(leaf, sizeof leaf, "%04X.tmp", number);
        std::string file = head + leaf;
        std::string host = folder;
        appendComponent(host, file);
        const int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            failWithErrno();
            return false;
        }
        close(fd);
        // The file has been created by now, so it is removed again when its name does not fit.
        if (file.size() + 1 > size) {
            unlink(host.c_str());
            failWith(kErrorFilenameTooLong);
            return false;
        }
        std::memcpy(name, file.c_str(), file.size() + 1);
        return true;
    }
    failWith(kErrorFileExists);
    return false;
}

// Unlike createTempFile, this keeps the whole prefix and adds six characters and no extension.
bool createPrivateTempFile(const char* deviceFolder, const char* prefix, char* name, std::size_t size) {
    std::string folder;
    if (!tempFileFolder(deviceFolder, prefix, folder)) return false;
    const std::string head = prefix ? prefix : "";
    std::string host = folder;
    appendComponent(host, head + "XXXXXX");
    // mkostemp overwrites the six X in place, so it needs a writable, zero-terminated copy.
    std::vector<char> pattern(host.begin(), host.end());
    pattern.push_back('\0');
    // mkstemp opens with O_EXCL and mode 0600: nobody can guess the name
    // ahead of us, and nobody else can read what goes into the file.
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        failWithErrno();
        return false;
    }
    close(fd);
    // The leaf starts where prefix and X began: "/tmp/orvXXXXXX" has 14 characters, and 14 - 3 - 6
    // = 5 is the index of "o".
    const std::string file(pattern.data() + (host.size() - head.size() - 6));
    if (file.size() + 1 > size) {
        unlink(pattern.data());
        failWith(kErrorFilenameTooLong);
        return false;
    }
    std::memcpy(name, file.c_str(), file.size() + 1);
    return true;
}

bool moveFile(const char* from, const char* to) {
    std::string source, target;
    if (!toHostPath(from, source) || !toHostPath(to, target)) return false;
    // The flag makes the check for an existing target and the rename one step. A taken target
    // fails with EEXIST, reported as kErrorAlreadyExists. A move to another file system fails as
    // well; nothing is copied.
    if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EINVAL || errno == ENOSYS) {
        // A file system without the no-replace flag: check, then rename.
        if (exists(target)) {
            failWith(kErrorAlreadyExists);
            return false;
        }
        if (rename(source.c_str(), target.c_str()) == 0) return true;
    }
    failWithErrno();
    return false;
}

bool copyFile(const char* from, const char* to, CopyProgress progress, void* context) {
    std::string source, target;
    if (!toHostPath(from, source) || !toHostPath(to, target)) return false;
    const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        failWithErrno();
        return false;
    }
    struct stat st;
    if (fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        if (S_ISDIR(st.st_mode))
            failWith(kErrorAccessDenied);
        else
            failWithErrno();
        close(in);
        return false;
    }
    // O_EXCL never opens an existing target, so the unlink after a failure can only concern a file
    // made by this call. The source's permission bits are passed on, less the umask.
    const int out = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
    if (out < 0) {
        // A taken target is kErrorFileExists here, where moveFile reports kErrorAlreadyExists.
        if (errno == EEXIST)
            failWith(kErrorFileExists);
        else
            failWithErrno();
        close(in);
        return false;
    }

    std::uint32_t error = kErrorSuccess;
    std::uint64_t total = 0;
    // progress is called once with 0 before the first byte and then after each block with the
    // running total; a true result aborts and the partial target is removed.
    if (progress && progress(context, 0)) error = kErrorRequestAborted;
    std::vector<char> buffer(65536);
    while (error == kErrorSuccess) {
        const ssize_t n = read(in, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            error = win32ErrorFromErrno(errno);
            break;
        }
        if (n == 0) break;
        ssize_t done = 0;
        while (done < n) {
            // write may take less than asked: if 4096 of 65536 bytes go out, the next round
            // continues at 4096 with 61440 left.
            const ssize_t w = write(out, buffer.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                error = win32ErrorFromErrno(errno);
                break;
            }
            done += w;
        }
        // The break above leaves only the inner loop; this one ends the copy before a failed block
        // is counted.
        if (error != kErrorSuccess) break;
        total += static_cast<std::uint64_t>(n);
        if (progress && progress(context, total)) error = kErrorRequestAborted;
    }
    if (error == kErrorSuccess) {
        // Set after the last write, since each write would renew the modification time.
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        futimens(out, times);
    }
    // Some file systems report a failed write only at close, so its result counts, but an earlier
    // error is kept.
    if (close(out) != 0 && error == kErrorSuccess) error = win32ErrorFromErrno(errno);
    close(in);
    if (error != kErrorSuccess) {
        unlink(target.c_str());
        failWith(error);
        return false;
    }
    return true;
}

// Counts the blocks open to ordinary users, without the reserve for root: 1000 blocks of 4096
// bytes give 4096000. The path must exist.
bool diskFreeSpace(const char* devicePath, std::uint64_t* freeBytes) {
    std::string host;
    if (!toHostPath(devicePath, host)) return false;
    struct statvfs fs;
    if (statvfs(host.c_str(), &fs) != 0) {
        failWithErrno();
        return false;
    }
    *freeBytes = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
    return true;
}

// --- Listing ---------------------------------------------------------------------

struct FindState {
    std::vector<FindData> entries;
    std::size_t next = 0;
};

FindState* findFirst(const char* devicePattern, bool foldersOnly, FindData* data) {
    std::vector<std::string> components;
    if (!devicePattern || !*devicePattern) {
        failWith(kErrorPathNotFound);
        return nullptr;
    }
    if (!splitDevicePath(devicePattern, components)) return nullptr;
    if (components.empty()) {
        failWith(kErrorFileNotFound);
        return nullptr;
    }
    // Only the last component may hold wildcards: "\Maps\*.txt" lists the folder "Maps" with
    // "*.txt".
    std::string pattern = components.back();
    components.pop_back();
    const std::string folder = resolveComponents(deviceRoot(), components);
    const std::string folderDevice = components.empty() ? std::string() : joinDevice(components);
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        failWith(errno == ENOENT || errno == ENOTDIR ? kErrorPathNotFound : win32ErrorFromErrno(errno));
        return nullptr;
    }
    // By the Win32 convention "*.*" also matches names without a dot, which the plain matcher
    // would not.
    if (pattern == "*.*") pattern = "*";
    const std::vector<std::uint32_t> folded = foldedCodePoints(pattern.c_str());

    auto* state = new FindState;
    errno = 0;
    while (struct dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        // Left out are names that do not fit FindData::name and names holding a backslash, which a
        // device path would read as two components.
        if (std::strlen(entry->d_name) >= sizeof(FindData::name) || std::strchr(entry->d_name, '\\'))
            continue;
        if (!wildcardMatches(folded, foldedCodePoints(entry->d_name))) continue;
        std::string host = folder;
        appendComponent(host, entry->d_name);
        FileInfo info;
        // folderDevice is empty for the root, so the device path becomes "\name" with a single
        // backslash.
        if (!describe(host, folderDevice + "\\" + entry->d_name, false, &info)) continue;  // gone meanwhile
        // describe follows links, so a link to a folder counts as a folder here.
        if (foldersOnly && !(info.attributes & kAttributeDirectory)) continue;
        FindData found;
        std::memcpy(found.name, entry->d_name, std::strlen(entry->d_name) + 1);
        found.attributes = info.attributes;
        found.size = info.size;
        found.lastWriteTime = info.lastWriteTime;
        state->entries.push_back(found);
    }
    closedir(dir);
    // No match is a failure and not an empty listing, so a returned state holds at least one
    // entry.
    if (state->entries.empty()) {
        delete state;
        failWith(kErrorFileNotFound);
        return nullptr;
    }
    // readdir has no fixed order; sorting by bytes makes listings repeatable.
    std::sort(state->entries.begin(), state->entries.end(),
              [](const FindData& a, const FindData& b) { return std::strcmp(a.name, b.name) < 0; });
    *data = state->entries[0];
    state->next = 1;
    return state;
}

bool findNext(FindState* state, FindData* data) {
    // At the end the state stays allocated and still has to go to findClose.
    if (!state || state->next >= state->entries.size()) {
        failWith(kErrorNoMoreFiles);
        return false;
    }
    *data = state->entries[state->next++];
    return true;
}

void findClose(FindState* state) { delete state; }

// --- Folders of the program ---------------------------------------------------------

bool executablePath(std::string& devicePath) {
    char buffer[4096];
    // readlink does not terminate its result, so one byte is kept back for the zero.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) {
        failWithErrno();
        return false;
    }
    buffer[n] = 0;
    return toDevicePath(buffer, devicePath);
}

bool documentsFolder(std::string& devicePath) {
    const char* folder = std::getenv("XDG_DOCUMENTS_DIR");
    if (!folder || !*folder) folder = std::getenv("HOME");
    // This failure, and a folder outside the device root, leave the last error as it was.
    if (!folder || !*folder) return false;
    std::string host = folder;
    if (char* real = realpath(folder, nullptr)) {
        host = real;
        std::free(real);
    }
    return toDevicePath(host.c_str(), devicePath);
}

}  // namespace platform
