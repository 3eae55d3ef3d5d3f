#include "platform/Process.h"

#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include "platform/TerminationSignals.h"

extern char** environ;

namespace platform {

std::string executablePath() {
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return std::string();
    std::string path(buffer, static_cast<std::size_t>(n));
    // Once the file we run from is replaced (an upgrade renames a new one
    // over it), the link names the old file as "<path> (deleted)".  The path
    // itself is what a restart must start: the program now standing there.
    static const char kDeleted[] = " (deleted)";
    const std::size_t suffix = sizeof kDeleted - 1;
    if (path.size() > suffix && path.compare(path.size() - suffix, suffix, kDeleted) == 0 &&
        access(path.c_str(), F_OK) != 0) {
        std::string stripped = path.substr(0, path.size() - suffix);
        if (access(stripped.c_str(), X_OK) == 0) return stripped;
    }
    return path;
}

namespace {

int spawn(const std::string& path, const std::vector<std::string>& arguments, bool searchPath) {
    if (path.empty()) return -1;
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // Descriptors opened without close-on-exec (locks, sockets, files) must
    // not live on in the new program: a restarted instance would otherwise
    // hold the old one's resources.
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return -1;
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    // We block SIGTERM and SIGINT so that only our watcher thread takes
    // them; a child would inherit that mask (and any ignored disposition)
    // and could then not be stopped by them at all.
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    sigset_t none;
    sigemptyset(&none);
    const sigset_t defaults = TerminationSignals::signalSet();
    int rc = posix_spawnattr_setsigmask(&attributes, &none);
    if (rc == 0) rc = posix_spawnattr_setsigdefault(&attributes, &defaults);
    if (rc == 0) rc = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    if (rc == 0)
        rc = searchPath ? posix_spawnp(&pid, path.c_str(), &actions, &attributes, argv.data(), environ)
                        : posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? static_cast<int>(pid) : -1;
}

}  // namespace

int spawnProcess(const std::string& path, const std::vector<std::string>& arguments) {
    return spawn(path, arguments, false);
}

int spawnProgram(const std::string& name, const std::vector<std::string>& arguments) {
    return spawn(name, arguments, true);
}

}  // namespace platform
