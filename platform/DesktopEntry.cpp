/*
 * Builds the desktop entry that registers the program as a handler for its link schemes, and
 * installs it in the user's applications folder. The text is composed first and compared with the
 * installed file, so an unchanged entry costs one read. Otherwise it goes to a temporary file that
 * is flushed and renamed over the old one, so that a reader finds either the old entry or the
 * complete new one.
 */
#include "platform/DesktopEntry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/Process.h"
#include "platform/ProgramFolder.h"

namespace platform {

namespace {

bool isAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

// An Exec argument as the desktop entry format reads it: quoted when it
// holds a character the format reserves, with the quoting's own escapes,
// and then escaped once more as every string value is.
std::string execArgument(const std::string& argument) {
    static const char kReserved[] = " \t\n\"'\\><~|&;$*?#()`";
    // An empty argument also takes the quoted path, since it would vanish without quotes. The
    // percent sign is tested apart because it is doubled, not given a backslash.
    if (!argument.empty() && argument.find_first_of(kReserved) == std::string::npos &&
        argument.find('%') == std::string::npos)
        return argument;
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') {
            quoted += "%%";
            continue;
        }
        quoted += c;
    }
    quoted += '"';
    // The second pass doubles the backslashes of the first: a$b is quoted as "a\$b" and ends up as
    // "a\\$b", and a single backslash ends up as four.
    std::string escaped;
    for (const char c : quoted) {
        if (c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// An unreadable file and an empty one both give an empty string, which never equals an entry's
// text, so either leads to a fresh write.
std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string reason(int error) { return std::strerror(error); }

}  // namespace

const std::vector<std::string>& desktopLinkSchemes() {
    static const std::vector<std::string> schemes{"geo", "google.navigation", "orvalis.api"};
    return schemes;
}

std::string desktopEntryText(const std::string& executable) {
    std::string types;
    for (const std::string& scheme : desktopLinkSchemes()) types += "x-scheme-handler/" + scheme + ";";
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Orvalis\n"
           "GenericName=Navigation\n"
           "Comment=Maps, routes and guidance\n"
           "Exec=" +
           execArgument(executable) +
           " %u\n"
           "Terminal=false\n"
           "Categories=Utility;Maps;\n"
           "MimeType=" +
           types + "\n";
}

// A relative or empty variable counts as unset. The result is empty when neither variable helps,
// and callers must check for that before installing.
std::string desktopEntryFolder() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); isAbsolute(data))
        return std::string(data) + "/applications";
    if (const char* home = std::getenv("HOME"); isAbsolute(home))
        return std::string(home) + "/.local/share/applications";
    return {};
}

bool installDesktopEntry(const std::string& folder, const std::string& executable, std::string& error) {
    error.clear();
    const std::string path = folder + "/orvalis.desktop";
    const std::string text = desktopEntryText(executable);
    if (readWhole(path) == text) return true;
    if (!makeHostFolder(folder)) {
        error = "cannot create the folder " + folder + ": " + reason(errno);
        return false;
    }
    // The process id keeps two running programs off each other's temporary, and staying in the
    // same folder keeps the rename within one file system.
    const std::string temporary = path + ".tmp" + std::to_string(getpid());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        error = "cannot write " + temporary + ": " + reason(errno);
        return false;
    }
    std::size_t written = 0;
    // write may take only part of the text, so the loop goes on from where it stopped and repeats
    // a call that a signal interrupted.
    while (written < text.size()) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = "cannot write " + temporary + ": " + reason(errno);
            close(fd);
            unlink(temporary.c_str());
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    const bool synced = fsync(fd) == 0;
    // Saved at once because close may overwrite errno. close comes first in the condition below,
    // so the descriptor is released even when the flush failed.
    const int syncError = errno;
    if (close(fd) != 0 || !synced) {
        error = "cannot write " + temporary + ": " + reason(synced ? errno : syncError);
        unlink(temporary.c_str());
        return false;
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot replace " + path + ": " + reason(errno);
        unlink(temporary.c_str());
        return false;
    }
    // The desktop finds handlers of link types in the folder's cache; a
    // desktop without the tool reads the entries themselves.
    spawnProgram("update-desktop-database", {"-q", folder});
    return true;
}

}  // namespace platform
