/*
 * Makes a uniquely named folder under the system's temporary directory and removes the whole tree
 * on destruction, restoring access rights first.
 */
#include "base/testing/TempFolder.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace os::testing {

namespace {

// Folders a test made read-only (or unreadable) must be opened up again
// before they can be emptied.  Links are not followed.
void openUp(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    // Must come before opendir, which needs read permission; write and search permission let the
    // entries be reached and deleted.
    chmod(path.c_str(), 0700);
    DIR* dir = opendir(path.c_str());
    if (!dir) return;
    while (const dirent* entry = readdir(dir)) {
        // Following these two would recurse without end or climb out of the tree.
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            openUp(path + "/" + entry->d_name);
    }
    closedir(dir);
}

}  // namespace

TempFolder::TempFolder(const std::string& name) {
    const std::string pattern =
        (std::filesystem::temp_directory_path() / ("orvalis-" + name + "-XXXXXX")).string();
    // mkdtemp replaces the six X characters in place, so it needs a writable, NUL-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("cannot make the temporary folder " + pattern + ": " + std::strerror(errno));
    path_ = buffer.data();
}

TempFolder::~TempFolder() {
    openUp(path_);
    // With an error code a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace os::testing
