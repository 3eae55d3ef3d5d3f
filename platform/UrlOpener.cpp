#include "platform/UrlOpener.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>
#include <vector>

#include "platform/TerminationSignals.h"

extern char** environ;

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
    std::vector<char*> argv{const_cast<char*>(program_.c_str()), const_cast<char*>(url.c_str()),
                            nullptr};

    // Our own descriptors stay ours, and the handler must be stoppable by the
    // signals we block for our watcher thread.
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    sigset_t none;
    sigemptyset(&none);
    const sigset_t defaults = TerminationSignals::signalSet();
    int rc = posix_spawnattr_setsigmask(&attributes, &none);
    if (rc == 0) rc = posix_spawnattr_setsigdefault(&attributes, &defaults);
    if (rc == 0) rc = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    if (rc == 0) rc = posix_spawnp(&pid, program_.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    // The handler usually hands over and ends at once; nobody else waits for
    // it, so it must not stay behind as a zombie.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

}  // namespace platform
