#include "platform/ProgramFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {

namespace {

bool isAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

bool isFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string describeErrno(int error) { return std::strerror(error); }

// The program's files run with the user's rights: a folder that another
// user owns or may write to would let them put their own files there.
bool isPrivateFolder(const std::string& folder, std::string& error) {
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) {
        error = "cannot look at the folder " + folder + ": " + describeErrno(errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        error = folder + " is not a folder";
        return false;
    }
    if (info.st_uid != geteuid()) {
        error = "the folder " + folder + " belongs to another user; refusing to use it";
        return false;
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        error =
            "the folder " + folder + " may be written by other users (mode " + mode + "); refusing to use it";
        return false;
    }
    return true;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Copies source to target through a temporary file of this writer's own
// beside it (created exclusively, so nothing planted there is followed);
// the target takes the source's modification time and permission bits.
bool copyFile(const std::string& source, const std::string& to, const std::string& name,
              const struct stat& sourceInfo, std::string& error) {
    const std::string target = to + "/" + name;
    const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = "cannot read " + source + ": " + describeErrno(errno);
        return false;
    }
    std::string temporary = to + "/." + name + ".XXXXXX";
    const int out = mkostemp(temporary.data(), O_CLOEXEC);
    if (out < 0) {
        error = "cannot write into " + to + ": " + describeErrno(errno);
        close(in);
        return false;
    }
    bool ok = true;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t got = read(in, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (got == 0) break;
        if (!writeAll(out, buffer.data(), static_cast<std::size_t>(got))) {
            ok = false;
            break;
        }
    }
    close(in);
    if (ok) {
        const struct timespec times[2] = {sourceInfo.st_atim, sourceInfo.st_mtim};
        ok = futimens(out, times) == 0 && fchmod(out, sourceInfo.st_mode & 0755) == 0;
    }
    // On disk before the rename: a crash must not leave an empty target.
    if (ok) ok = fsync(out) == 0;
    ok = close(out) == 0 && ok;
    if (ok) ok = rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        error = "cannot copy " + source + " to " + target + ": " + describeErrno(errno);
        unlink(temporary.c_str());
    }
    return ok;
}

// Reads up to size bytes; fewer only at the end of the file or on an error.
std::size_t readUpTo(int fd, char* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = read(fd, buffer + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

// Whether the two files hold the same bytes.  Sizes and times cannot tell:
// a copy damaged in place keeps its size, and its time may well be newer
// than the source's.  A file that cannot be read counts as different.
bool sameContents(const std::string& a, const std::string& b) {
    const int first = open(a.c_str(), O_RDONLY | O_CLOEXEC);
    if (first < 0) return false;
    const int second = open(b.c_str(), O_RDONLY | O_CLOEXEC);
    if (second < 0) {
        close(first);
        return false;
    }
    constexpr std::size_t kChunk = 1 << 16;
    std::vector<char> left(kChunk);
    std::vector<char> right(kChunk);
    bool same = true;
    for (;;) {
        const std::size_t got = readUpTo(first, left.data(), kChunk);
        if (readUpTo(second, right.data(), kChunk) != got ||
            std::memcmp(left.data(), right.data(), got) != 0) {
            same = false;
            break;
        }
        if (got < kChunk) break;
    }
    close(first);
    close(second);
    return same;
}

// Renames without ever replacing what stands at target (a folder, even an
// empty one, included).  A file system that cannot promise that for a
// rename gets a new link and the old one removed, which cannot replace
// either.
bool renameWithoutReplacing(const std::string& source, const std::string& target) {
    if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (link(source.c_str(), target.c_str()) != 0) return false;
    unlink(source.c_str());
    return true;
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

// Empties and removes a folder this process made and filled with files.
void removeFilledFolder(const std::string& folder) {
    for (const std::string& name : namesIn(folder)) unlink((folder + "/" + name).c_str());
    rmdir(folder.c_str());
}

}  // namespace

bool isHostFolder(const std::string& path) { return isFolder(path); }

bool makeHostFolder(const std::string& folder, std::string& error) {
    error.clear();
    if (folder.empty()) {
        error = "no folder named";
        return false;
    }
    if (isFolder(folder)) return true;
    const std::size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeHostFolder(folder.substr(0, slash), error))
        return false;
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot create the folder " + folder + ": " + describeErrno(errno);
        return false;
    }
    if (!isFolder(folder)) {
        error = "cannot create the folder " + folder + ": a file that is no folder stands in its place";
        return false;
    }
    return true;
}

bool makeHostFolder(const std::string& folder) {
    std::string error;
    return makeHostFolder(folder, error);
}

std::string chooseRootFolder(std::string& error) {
    error.clear();
    std::string folder;
    if (const char* root = std::getenv("ORVALIS_ROOT"); root != nullptr && root[0] != '\0') {
        if (isAbsolute(root)) {
            folder = root;
        } else {
            char here[PATH_MAX];
            if (getcwd(here, sizeof here) == nullptr) {
                error = std::string("ORVALIS_ROOT=") + root +
                        " is relative and the working folder is unknown: " + describeErrno(errno);
                return {};
            }
            folder = std::string(here) + "/" + root;
        }
    } else if (const char* data = std::getenv("XDG_DATA_HOME"); isAbsolute(data)) {
        folder = std::string(data) + "/orvalis";
    } else if (const char* home = std::getenv("HOME"); isAbsolute(home)) {
        folder = std::string(home) + "/.local/share/orvalis";
    } else {
        error = "no folder for the program's data: none of ORVALIS_ROOT, XDG_DATA_HOME or HOME is usable";
        return {};
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (!makeHostFolder(folder, error)) return {};
    char resolved[PATH_MAX];
    if (realpath(folder.c_str(), resolved) == nullptr) {
        error = "cannot resolve the folder " + folder + ": " + describeErrno(errno);
        return {};
    }
    // The device root is written to freely: the whole file system must
    // never be it.
    if (std::strcmp(resolved, "/") == 0) {
        error = "the folder " + folder + " is the file system's root; choose a folder of its own";
        return {};
    }
    if (!isPrivateFolder(resolved, error)) return {};
    return folder;
}

std::string absoluteHostPath(const std::string& path) {
    std::string full;
    if (isAbsolute(path.c_str())) {
        full = path;
    } else {
        char here[PATH_MAX];
        if (getcwd(here, sizeof here) == nullptr) return {};
        full = std::string(here) + "/" + path;
    }
    // "." and ".." by their names: a missing folder has no links to follow.
    std::vector<std::string> parts;
    for (std::size_t start = 0; start <= full.size();) {
        std::size_t end = full.find('/', start);
        if (end == std::string::npos) end = full.size();
        const std::string part = full.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    // The longest part that exists with its links resolved, then the rest.
    for (std::size_t kept = parts.size();; --kept) {
        std::string head;
        for (std::size_t i = 0; i < kept; ++i) head += "/" + parts[i];
        // Appended, not assigned: g++ 12 at -O3 takes the assignment of a
        // literal to an empty string for an overlapping copy (-Wrestrict).
        if (head.empty()) head.push_back('/');
        char resolved[PATH_MAX];
        if (realpath(head.c_str(), resolved) != nullptr) {
            std::string result = resolved;
            for (std::size_t i = kept; i < parts.size(); ++i) result += (result == "/" ? "" : "/") + parts[i];
            return result;
        }
        if (kept == 0) break;
    }
    std::string result;
    for (const std::string& part : parts) result += "/" + part;
    return result.empty() ? "/" : result;
}

std::string chooseRootFolder() {
    std::string error;
    std::string folder = chooseRootFolder(error);
    if (folder.empty()) std::fprintf(stderr, "orvalis: %s\n", error.c_str());
    return folder;
}

int installFiles(const std::string& from, const std::string& to,
                 const std::function<bool(const std::string& name)>& wanted,
                 std::vector<std::string>& failures) {
    std::string error;
    if (!isPrivateFolder(to, error)) {
        failures.push_back(error);
        return -1;
    }
    DIR* folder = opendir(from.c_str());
    if (folder == nullptr) {
        failures.push_back("cannot read the folder " + from + ": " + describeErrno(errno));
        return -1;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (wanted && wanted(name)) names.push_back(name);
    }
    closedir(folder);

    int copied = 0;
    bool failed = false;
    for (const std::string& name : names) {
        const std::string source = from + "/" + name;
        const std::string target = to + "/" + name;
        struct stat sourceInfo {};
        if (stat(source.c_str(), &sourceInfo) != 0 || !S_ISREG(sourceInfo.st_mode)) continue;
        // A link at the target is looked at, not through: it is no copy of
        // ours and is replaced.
        struct stat targetInfo {};
        const bool present = lstat(target.c_str(), &targetInfo) == 0 && S_ISREG(targetInfo.st_mode);
        if (present && targetInfo.st_size == sourceInfo.st_size && sameContents(source, target)) continue;
        if (!copyFile(source, to, name, sourceInfo, error)) {
            failures.push_back(error);
            failed = true;
            continue;
        }
        ++copied;
    }
    return failed ? -1 : copied;
}

int installFiles(const std::string& from, const std::string& to,
                 const std::function<bool(const std::string& name)>& wanted) {
    std::vector<std::string> failures;
    const int copied = installFiles(from, to, wanted, failures);
    for (const std::string& failure : failures) std::fprintf(stderr, "orvalis: %s\n", failure.c_str());
    return copied;
}

int installFolder(const std::string& from, const std::string& to,
                  const std::function<bool(const std::string& name)>& wanted,
                  std::vector<std::string>& failures) {
    const std::size_t slash = to.find_last_of('/');
    const std::string parent =
        slash == std::string::npos ? std::string(".") : to.substr(0, slash == 0 ? 1 : slash);
    const std::string name = slash == std::string::npos ? to : to.substr(slash + 1);
    // Hidden, and beside the target rather than in it: whoever looks into
    // the target meanwhile never finds part of the copy there, and the
    // rename stays on one file system.
    std::string staging = parent + "/." + name + ".XXXXXX";
    if (mkdtemp(staging.data()) == nullptr) {
        failures.push_back("cannot write into " + parent + ": " + describeErrno(errno));
        return -1;
    }
    // It becomes the target: readable as the folders beside it, writable by
    // the user alone.
    chmod(staging.c_str(), 0755);
    const int copied = installFiles(from, staging, wanted, failures);
    if (copied <= 0) {
        removeFilledFolder(staging);
        return copied;
    }
    // A missing target: the whole copy appears at once.
    if (renameWithoutReplacing(staging, to)) return copied;
    // Otherwise the files go one by one: into the target that exists, or
    // into one made for them where no folder can be renamed without the
    // risk of replacing.
    const bool present = errno == EEXIST || errno == ENOTEMPTY;
    if (!present && mkdir(to.c_str(), 0755) != 0 && errno != EEXIST) {
        failures.push_back("cannot create " + to + ": " + describeErrno(errno));
        removeFilledFolder(staging);
        return -1;
    }
    std::string error;
    if (!isPrivateFolder(to, error)) {
        failures.push_back(error);
        removeFilledFolder(staging);
        return -1;
    }
    // In a fixed order: the same install meets the same name first.
    std::vector<std::string> files = namesIn(staging);
    std::sort(files.begin(), files.end());
    std::vector<std::string> moved;
    for (const std::string& file : files) {
        const std::string target = to + "/" + file;
        if (!renameWithoutReplacing(staging + "/" + file, target)) {
            failures.push_back(errno == EEXIST
                                   ? target + " exists already; nothing was installed into " + to
                                   : "cannot move " + file + " into " + to + ": " + describeErrno(errno));
            // Only what this call moved: no other writer can have put
            // anything at those names since.
            for (const std::string& back : moved) unlink((to + "/" + back).c_str());
            removeFilledFolder(staging);
            return -1;
        }
        moved.push_back(file);
    }
    rmdir(staging.c_str());
    return copied;
}

}  // namespace platform
