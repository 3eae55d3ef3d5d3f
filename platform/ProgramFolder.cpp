#include "platform/ProgramFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace platform {

namespace {

bool isAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

bool isFolder(const std::string& path) {
    struct stat info{};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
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

// Copies source to target through a temporary file beside it; the target
// takes the source's modification time and permission bits.
bool copyFile(const std::string& source, const std::string& target, const struct stat& sourceInfo) {
    const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const std::string temporary = target + ".part";
    const int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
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
    ok = close(out) == 0 && ok;
    if (ok) ok = rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) unlink(temporary.c_str());
    return ok;
}

bool isNewer(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

}  // namespace

bool makeHostFolder(const std::string& folder) {
    if (folder.empty()) return false;
    if (isFolder(folder)) return true;
    const std::size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeHostFolder(folder.substr(0, slash))) return false;
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return isFolder(folder);
}

std::string chooseRootFolder() {
    std::string folder;
    if (const char* root = std::getenv("ORVALIS_ROOT"); isAbsolute(root)) {
        folder = root;
    } else if (const char* data = std::getenv("XDG_DATA_HOME"); isAbsolute(data)) {
        folder = std::string(data) + "/orvalis";
    } else if (const char* home = std::getenv("HOME"); isAbsolute(home)) {
        folder = std::string(home) + "/.local/share/orvalis";
    } else {
        return {};
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return makeHostFolder(folder) ? folder : std::string();
}

int installFiles(const std::string& from, const std::string& to,
                 const std::function<bool(const std::string& name)>& wanted) {
    DIR* folder = opendir(from.c_str());
    if (folder == nullptr) return -1;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (wanted && wanted(name)) names.push_back(name);
    }
    closedir(folder);

    int copied = 0;
    for (const std::string& name : names) {
        const std::string source = from + "/" + name;
        const std::string target = to + "/" + name;
        struct stat sourceInfo{};
        if (stat(source.c_str(), &sourceInfo) != 0 || !S_ISREG(sourceInfo.st_mode)) continue;
        struct stat targetInfo{};
        const bool present = stat(target.c_str(), &targetInfo) == 0 && S_ISREG(targetInfo.st_mode);
        if (present && targetInfo.st_size == sourceInfo.st_size && !isNewer(sourceInfo.st_mtim, targetInfo.st_mtim))
            continue;
        if (!copyFile(source, target, sourceInfo)) return -1;
        ++copied;
    }
    return copied;
}

}  // namespace platform
