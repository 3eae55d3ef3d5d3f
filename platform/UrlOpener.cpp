#include "platform/UrlOpener.h"

#include <sys/wait.h>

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
