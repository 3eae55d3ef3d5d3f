// nginx as an outside HTTP server for tests and benches: a child process of
// the caller, in the foreground and in one process, with a configuration
// written into a folder of the caller's, where its pid file, logs and
// temporary files stay too.  It serves the files of "<folder>/www" on
// 127.0.0.1 and a port found free just before, with keep-alive on.
//
// The access log names each request's connection, so that a test can tell
// how many connections its requests took, and the Content-Encoding and
// Content-Range that went out with each answer.
//
// Every wait is bounded; the child is ended by its process id when the
// object goes, and by the kernel when the process that started it dies.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace net::testing {

// One line of the access log.  Headers that were not sent read "-".
struct NginxLogEntry {
    std::uint64_t connection = 0;
    int status = 0;
    std::string request;
    std::uint64_t bodyBytes = 0;
    std::string contentEncoding;
    std::string contentRange;
};

struct NginxOptions {
    // gzip for every served type, from the first byte on.
    bool gzip = true;
    // More directives for the server block ("location ... { ... }").
    std::string serverLines;
    // How long the server may take to listen.
    int readyMs = 30000;
};

class NginxServer {
public:
    // The nginx program on PATH, in /usr/sbin or in /sbin; empty when there
    // is none.
    static std::string program();

    // Writes the configuration into folder and starts nginx; running()
    // says whether it listens.  A port taken by someone else between its
    // choice and nginx's bind is replaced by another, a few times.
    NginxServer(const std::string& folder, const NginxOptions& options);
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    bool running() const { return pid_ > 0 && port_ != 0; }
    // Why it is not running, with what nginx wrote.
    const std::string& failure() const { return failure_; }
    std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by path.
    std::string url(const std::string& path) const;
    // Where the served files go.
    std::string documentRoot() const { return folder_ + "/www"; }

    // The access log once it holds at least count lines, waiting up to
    // milliseconds; what it holds then otherwise.
    std::vector<NginxLogEntry> accessLog(std::size_t count, int milliseconds = 30000) const;
    // What nginx wrote into its error log.
    std::string errorLog() const;

    // Ends nginx: SIGTERM, then SIGKILL after ten seconds.
    void stop();

private:
    bool start(const std::string& binary, const NginxOptions& options);

    std::string folder_;
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
    std::string failure_;
};

// count pseudo-random bytes, the same for the same seed.
std::string pseudoRandomBytes(std::size_t count, std::uint32_t seed);

// Writes bytes into path; false when it cannot.
bool writeWholeFile(const std::string& path, const std::string& bytes);

}  // namespace net::testing
