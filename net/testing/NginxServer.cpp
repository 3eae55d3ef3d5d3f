/*
 * Runs nginx as a child process that a test can start, query and end. The constructor finds the
 * program, prepares the folder and calls start() until one attempt succeeds or leaves a reason in
 * failure_. Each attempt picks a port, writes a configuration for it, forks, and polls until the
 * child's own pid file and an accepted connection show that it listens. pid_ and port_ hold the
 * state: both are set while the server runs, and stop() resets them. The log readers go back to
 * the files in the folder on each call, so they also work after the server has ended.
 */
#include "net/testing/NginxServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace net::testing {

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks again.
constexpr auto kPollSlice = std::chrono::milliseconds(20);
constexpr int kStopMs = 10000;
constexpr int kPortAttempts = 5;

// Port and address go in network byte order. Port 0 is meant for bind(), where the kernel then
// chooses a free port.
sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A port on 127.0.0.1 that was free a moment ago.
std::uint16_t freePort() {
    // Close-on-exec keeps this descriptor out of an nginx that another thread may be forking at
    // the same moment.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    // Stays 0 when bind() or getsockname() fails, which start() reports as having no port.
    std::uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// Connects and hangs up without sending a request, just to see whether something listens on the
// port.
bool accepts(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const sockaddr_in address = loopback(port);
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// A file that does not exist reads as an empty string, so callers can poll for files nginx has yet
// to write.
std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The regular-file test matters because access() with X_OK also succeeds for a folder that may be
// searched.
bool executable(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Each path points into folder, so nginx needs no rights on its system-wide folders. nginx creates
// the five temp folders itself but not their parent, which the constructor has to make first.
std::string configuration(const std::string& folder, std::uint16_t port, const NginxOptions& options) {
    const std::string temp = folder + "/temp";
    std::string conf;
    conf += "pid " + folder + "/nginx.pid;\n";
    conf += "error_log " + folder + "/error.log info;\n";
    conf += "events { worker_connections 256; }\n";
    conf += "http {\n";
    conf += "  types { text/plain txt; application/octet-stream bin; }\n";
    conf += "  default_type application/octet-stream;\n";
    // The order and quoting of these fields must match the regular expression in accessLog(); a
    // change to one needs the same change in the other, or no line will parse.
    conf +=
        "  log_format counted '$connection $status \"$request\" $body_bytes_sent "
        "\"$sent_http_content_encoding\" \"$sent_http_content_range\"';\n";
    conf += "  access_log " + folder + "/access.log counted;\n";
    conf += "  client_body_temp_path " + temp + "/body;\n";
    conf += "  proxy_temp_path " + temp + "/proxy;\n";
    conf += "  fastcgi_temp_path " + temp + "/fastcgi;\n";
    conf += "  uwsgi_temp_path " + temp + "/uwsgi;\n";
    conf += "  scgi_temp_path " + temp + "/scgi;\n";
    conf += "  sendfile on;\n";
    // Generous limits keep nginx from closing a connection in mid-test, which would show up as an
    // extra connection number in the log.
    conf += "  keepalive_timeout 120s;\n";
    conf += "  keepalive_requests 100000;\n";
    if (options.gzip) {
        conf += "  gzip on;\n";
        conf += "  gzip_types text/plain application/octet-stream;\n";
        // Without this nginx leaves answers under 20 bytes uncompressed.
        conf += "  gzip_min_length 1;\n";
    } else {
        conf += "  gzip off;\n";
    }
    conf += "  server {\n";
    conf += "    listen 127.0.0.1:" + std::to_string(port) + ";\n";
    conf += "    root " + folder + "/www;\n";
    // Inserted as it is, so each directive must bring its own semicolon. A syntax error makes
    // nginx exit, and start() then reports its message.
    conf += options.serverLines;
    conf += "  }\n";
    conf += "}\n";
    return conf;
}

// The exit of pid within milliseconds: true once it has been reaped.
bool reapWithin(pid_t pid, int milliseconds) {
    const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        // ECHILD means there is no such child left to wait for, which counts as ended too.
        if (done == pid || (done < 0 && errno == ECHILD)) return true;
        // Checked after waitpid(), so even a limit of 0 looks once.
        if (Clock::now() >= until) return false;
        std::this_thread::sleep_for(kPollSlice);
    }
}

}  // namespace

// The two fixed folders come last, so an nginx on PATH wins; they help users whose PATH leaves out
// the sbin folders.
std::string NginxServer::program() {
    std::string path = "/usr/sbin:/sbin";
    if (const char* env = std::getenv("PATH")) path = std::string(env) + ":" + path;
    std::stringstream folders(path);
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (folder.empty()) continue;
        const std::string candidate = folder + "/nginx";
        if (executable(candidate)) return candidate;
    }
    return std::string();
}

// folder itself must exist, since mkdir() makes one level only. Reusing a folder is fine: mkdir()
// then fails and changes nothing.
NginxServer::NginxServer(const std::string& folder, const NginxOptions& options) : folder_(folder) {
    const std::string binary = program();
    if (binary.empty()) {
        failure_ = "no nginx program (scripts/setup.sh installs nginx-light)";
        return;
    }
    ::mkdir((folder_ + "/www").c_str(), 0755);
    ::mkdir((folder_ + "/temp").c_str(), 0755);
    // start() returning false with failure_ still empty means that the port was lost to someone
    // else; only then is another attempt made.
    for (int attempt = 0; attempt < kPortAttempts; ++attempt)
        if (start(binary, options) || !failure_.empty()) return;
    failure_ = "no free port for nginx after " + std::to_string(kPortAttempts) + " attempts";
}

NginxServer::~NginxServer() { stop(); }

bool NginxServer::start(const std::string& binary, const NginxOptions& options) {
    const std::uint16_t port = freePort();
    if (port == 0) {
        failure_ = "no port on 127.0.0.1";
        return false;
    }
    // A pid file left by an earlier run could name the new child's pid by chance and make it look
    // ready too early.
    const std::string pidFile = folder_ + "/nginx.pid";
    ::unlink(pidFile.c_str());
    if (!writeWholeFile(folder_ + "/nginx.conf", configuration(folder_, port, options))) {
        failure_ = "cannot write " + folder_ + "/nginx.conf";
        return false;
    }

    // With daemon and master process off, the forked process is itself the server, so pid_ is the
    // one to compare, signal and reap. The strings are built before the fork because allocating
    // memory in the child could deadlock on a lock held by another thread.
    std::vector<std::string> args = {binary,
                                     "-p",
                                     folder_ + "/",
                                     "-c",
                                     folder_ + "/nginx.conf",
                                     "-e",
                                     folder_ + "/error.log",
                                     "-g",
                                     "daemon off; master_process off;"};
    // Holds pointers into args, which must stay unchanged until execv(). The closing null marks
    // the end of the list.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string outputPath = folder_ + "/nginx.out";
    const pid_t parent = ::getpid();
    // Only calls that are safe between fork and exec in a process with
    // threads run in the child; the kernel ends it if this process dies
    // first, so that a crashed test leaves no server behind.
    const pid_t child = ::fork();
    if (child < 0) {
        failure_ = "fork failed";
        return false;
    }
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl() took effect, no signal would ever come; the changed
        // parent pid reveals that case. _exit() skips the exit handlers and stream buffers copied
        // from the parent.
        if (::getppid() != parent) ::_exit(127);
        const int out = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    pid_ = child;

    const auto until = Clock::now() + std::chrono::milliseconds(options.readyMs);
    for (;;) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child is reaped, so its pid may be reused; forgetting it keeps stop() from
            // signalling a stranger.
            pid_ = -1;
            const std::string said = readWholeFile(outputPath) + errorLog();
            // Someone took the port between its choice and nginx's bind.
            if (said.find("Address already in use") != std::string::npos) return false;
            failure_ = "nginx ended before it listened: " + said;
            return false;
        }
        // The pid file is written once the listening socket is bound, so
        // the port that accepts is this server's.
        const std::string written = readWholeFile(pidFile);
        // atoi() stops at the line end, so "4711\n" gives 4711. The connection is tried last, once
        // the pid matches.
        if (!written.empty() && std::atoi(written.c_str()) == pid_ && accepts(port)) {
            port_ = port;
            return true;
        }
        if (Clock::now() >= until) {
            // The message is put together before stop(), and being non-empty it also ends the
            // constructor's attempts.
            failure_ = "nginx did not listen within " + std::to_string(options.readyMs) +
                       " ms: " + readWholeFile(outputPath) + errorLog();
            stop();
            return false;
        }
        std::this_thread::sleep_for(kPollSlice);
    }
}

// Does nothing when no child is left, so the destructor may follow an explicit call.
void NginxServer::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    if (!reapWithin(pid_, kStopMs)) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        // SIGKILL cannot be caught, so this wait ends soon; it is repeated only when a signal
        // interrupts it.
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    pid_ = -1;
    port_ = 0;
}

std::string NginxServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<NginxLogEntry> NginxServer::accessLog(std::size_t count, int milliseconds) const {
    // Matches lines such as: 3 200 "GET /a.txt HTTP/1.1" 5 "-" "-". nginx writes a quote inside a
    // value as \x22, so a quoted field ends at the next quote.
    static const std::regex line(R"re(^(\d+) (\d+) "([^"]*)" (\d+) "([^"]*)" "([^"]*)"$)re");
    const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
    std::vector<NginxLogEntry> entries;
    for (;;) {
        // The whole file is parsed anew in each round; without clearing, earlier lines would be
        // counted twice.
        entries.clear();
        std::stringstream log(readWholeFile(folder_ + "/access.log"));
        for (std::string text; std::getline(log, text);) {
            std::smatch match;
            // A last line that is only half written does not match and is picked up in a later
            // round.
            if (!std::regex_match(text, match, line)) continue;
            NginxLogEntry entry;
            entry.connection = std::stoull(match[1]);
            entry.status = std::stoi(match[2]);
            entry.request = match[3];
            entry.bodyBytes = std::stoull(match[4]);
            entry.contentEncoding = match[5];
            entry.contentRange = match[6];
            entries.push_back(entry);
        }
        // Each line is written once its answer is out, which may be just
        // after the client has read the answer's last byte.
        if (entries.size() >= count || Clock::now() >= until) return entries;
        std::this_thread::sleep_for(kPollSlice);
    }
}

std::string NginxServer::errorLog() const { return readWholeFile(folder_ + "/error.log"); }

std::string pseudoRandomBytes(std::size_t count, std::uint32_t seed) {
    std::string bytes(count, '\0');
    // xorshift32: never 0 once started from a non-zero state.
    std::uint32_t state = seed * 2654435761u + 1u;
    // Zero would stay zero through each shift and xor and give nothing but zero bytes. Seed 0
    // starts from 1, and its first round gives 270369, whose top byte is 0.
    if (state == 0) state = 1;
    for (std::size_t i = 0; i < count; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = static_cast<char>(state >> 24);
    }
    return bytes;
}

bool writeWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open or write leaves the stream in a failed state, so one test at the end covers
    // them all. Flushing first brings out errors, such as a full disk, that buffering would hide.
    return static_cast<bool>(out.flush());
}

}  // namespace net::testing
