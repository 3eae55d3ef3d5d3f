#include "platform/UrlOpener.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <thread>

#include "platform/Process.h"

namespace platform {

UrlOpener::~UrlOpener() = default;

UrlOpener& UrlOpener::system() {
    static ProgramUrlOpener opener;
    return opener;
}

bool ProgramUrlOpener::isPassable(const std::string& url) {
    if (url.empty() || url[0] == '-') return false;
    for (unsigned char c : url) {
        if (c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

bool ProgramUrlOpener::isAvailable() const {
    if (program_.empty()) return false;
    if (program_.find('/') != std::string::npos) return access(program_.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    const std::string folders(path);
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        // An empty entry is the current folder, as the shell takes it.
        const std::string folder = end > start ? folders.substr(start, end - start) : std::string(".");
        if (access((folder + "/" + program_).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

bool ProgramUrlOpener::open(const std::string& url) {
    if (program_.empty() || !isPassable(url)) return false;
    const int pid = spawnProgram(program_, {url});
    if (pid == -1) return false;
    // The handler usually hands over and ends at once; nobody else waits for
    // it, so it must not stay behind as a zombie.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

}  // namespace platform
