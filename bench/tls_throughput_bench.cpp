// TLS read throughput: our TlsConnection beside OpenSSL's s_client, both
// against one OpenSSL s_server that the bench starts with a certificate for
// "localhost" signed by a CA made at start (the net tests' own), serving a
// file of 64 MiB of pseudo-random bytes with -WWW.  Each side connects,
// checks the server's certificate and name against that CA (ours through
// the TrustedCAFile setting, s_client through -CAfile), asks for the file
// with HTTP/1.0 and reads until the server closes; both speak TLS 1.2, the
// only version ours has, on the suite ours agreed on first.
//
// Each side is timed from the first byte it receives to the last, so that
// neither s_client's start nor either handshake counts; the bytes are the
// same (the server's short head and the file), checked before the runs.  It
// prints MB/s from the medians of five runs and ours / s_client; the aim is
// at least 0.8x.  Run it pinned (taskset) on a quiet machine.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "base/system/Exception.h"
#include "base/testing/TempDeviceRoot.h"
#include "bench/RatioReporter.h"
#include "net/socket/DnsResolver.h"
#include "net/socket/StreamExceptions.h"
#include "net/socket/TcpEndpoint.h"
#include "net/testing/TestCertificates.h"
#include "net/tls/NetStream.h"
#include "net/tls/TlsConnection.h"
#include "settings/Settings.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kFileBytes = 64u << 20;
constexpr std::size_t kReadBlock = 256 * 1024;
const char kRequest[] = "GET /large.bin HTTP/1.0\r\n\r\n";
// What s_server -WWW puts before a file.  It keeps the connection after the
// file until the client ends it, so each side reads this and the file, and
// then closes.
constexpr char kHead[] = "HTTP/1.0 200 ok\r\nContent-type: text/plain\r\n\r\n";
constexpr std::size_t kHeadBytes = sizeof kHead - 1;
constexpr std::size_t kExpected = kHeadBytes + kFileBytes;

// A program with its input and output on pipes of ours (stderr to a file),
// started in a folder, ended by its process id, and by the kernel should
// the bench die first.
class Child {
public:
    Child(const std::vector<std::string>& args, const std::string& folder, const std::string& errorPath) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0) return;
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]), ::close(in[1]);
            return;
        }
        std::vector<std::string> copy = args;
        std::vector<char*> argv;
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(127);
            if (::chdir(folder.c_str()) != 0) ::_exit(127);
            const int err = ::open(errorPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            if (err >= 0) ::dup2(err, STDERR_FILENO);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
        if (pid_ < 0) {
            closeInput();
            ::close(output_);
            output_ = -1;
        }
    }
    ~Child() {
        stop();
        if (output_ >= 0) ::close(output_);
    }
    // Ends the program (SIGTERM, SIGKILL after ten seconds) and reaps it.
    void stop() {
        closeInput();
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        const auto until = Clock::now() + std::chrono::seconds(10);
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (Clock::now() >= until) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid_ = -1;
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    int output() const { return output_; }
    bool write(const std::string& bytes) {
        return input_ >= 0 && ::write(input_, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    }
    void closeInput() {
        if (input_ >= 0) ::close(input_);
        input_ = -1;
    }
    // Up to size bytes, waiting at most milliseconds: a count, 0 at the
    // end, -1 when nothing came in time.
    ssize_t read(char* buffer, std::size_t size, int milliseconds) const {
        pollfd p{output_, POLLIN, 0};
        const int ready = ::poll(&p, 1, milliseconds);
        if (ready <= 0) return -1;
        const ssize_t n = ::read(output_, buffer, size);
        return n < 0 ? -1 : n;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
};

// The server, its port, and what it says (read on a thread of its own, so
// that its output never fills the pipe).
class Server {
public:
    // extra: more options of s_server ("-WWW" serves the folder's files).
    Server(const std::string& folder, const std::vector<std::string>& extra)
        : child_(arguments(folder, extra), folder, folder + "/server.err") {
        if (!child_.started()) return;
        reader_ = std::thread([this] { drain(); });
        const auto until = Clock::now() + std::chrono::seconds(30);
        std::unique_lock<std::mutex> hold(lock_);
        static const std::regex accept("ACCEPT 127\\.0\\.0\\.1:([0-9]+)");
        while (port_ == 0 && !ended_ && Clock::now() < until) {
            std::smatch match;
            if (std::regex_search(said_, match, accept))
                port_ = std::stoi(match[1]);
            else
                changed_.wait_for(hold, std::chrono::milliseconds(100));
        }
    }
    ~Server() {
        stopping_ = true;
        // The child's end closes its output, which ends the reader.
        child_.stop();
        if (reader_.joinable()) reader_.join();
    }
    int port() const { return port_; }
    std::string said() {
        std::lock_guard<std::mutex> hold(lock_);
        return said_;
    }

private:
    static std::vector<std::string> arguments(const std::string& folder,
                                              const std::vector<std::string>& extra) {
        std::vector<std::string> args = {"openssl", "s_server",
                                         "-accept", "127.0.0.1:0",
                                         "-cert",   folder + "/server.pem",
                                         "-key",    folder + "/key.pem"};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    void drain() {
        char buffer[4096];
        for (;;) {
            const ssize_t n = child_.read(buffer, sizeof buffer, 100);
            if (n == 0) break;
            if (n < 0) {
                if (stopping_) break;
                continue;
            }
            std::lock_guard<std::mutex> hold(lock_);
            // Only the start, with the port, is of interest.
            if (said_.size() < 64 * 1024) said_.append(buffer, std::size_t(n));
            changed_.notify_all();
        }
        std::lock_guard<std::mutex> hold(lock_);
        ended_ = true;
        changed_.notify_all();
    }

    Child child_;
    std::thread reader_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::string said_;
    int port_ = 0;
    bool ended_ = false;
    std::atomic<bool> stopping_{false};
};

struct Setup {
    os::testing::TempDeviceRoot root;
    std::string file;
    std::unique_ptr<Server> server;
    std::string failure;
    // The suite ours agrees on with s_server, which s_client is held to.
    std::string suite;

    Setup() {
        std::mt19937 random(20261231);
        file.resize(kFileBytes);
        for (char& c : file) c = static_cast<char>(random() >> 24);
        const net::testing::CertificateSet& set = net::testing::testCertificates();
        root.writeFile("large.bin", file);
        root.writeFile("key.pem", set.serverKey);
        root.writeFile("server.pem", set.trustedServerCertificate);
        if (!net::testing::writeCaFile(root.hostOf("ca.pem"))) {
            failure = "cannot write the CA file";
            return;
        }
        settings::Settings::instance().TrustedCAFile.set(os::Path(u"\\ca.pem"));
        suite = agreedSuite();
        server = std::make_unique<Server>(root.hostPath(),
                                          std::vector<std::string>{"-WWW", "-http_server_binmode"});
        if (server->port() == 0) failure = "openssl s_server did not start: " + server->said();
    }

    // The suite a server of the same certificate agrees on with ours, from
    // its status page ("Cipher is ..."); empty when it cannot be told.
    std::string agreedSuite() {
        Server status(root.hostPath(), {"-www", "-naccept", "1"});
        if (status.port() == 0) return std::string();
        net::NetStream stream(std::make_unique<net::TlsConnection>(
                                  std::make_unique<net::TCPSocket>(os::String(u"localhost"),
                                                                   static_cast<std::uint16_t>(status.port())),
                                  nullptr),
                              nullptr);
        if (!stream.connection().open(nullptr, nullptr)) return std::string();
        const std::string request = "GET / HTTP/1.0\r\n\r\n";
        os::OutputStream::writeAll(stream.output(), request.data(),
                                   static_cast<std::uint32_t>(request.size()));
        std::string page;
        try {
            while (page.size() < 64 * 1024 && page.find("</HTML>") == std::string::npos) {
                const std::int32_t byte = stream.input().readByte();
                if (byte < 0) break;
                page.push_back(static_cast<char>(byte));
            }
        } catch (const net::EStreamException&) {
        }
        stream.connection().close();
        static const std::regex cipher("Cipher is ([A-Za-z0-9_-]+)");
        std::smatch match;
        return std::regex_search(page, match, cipher) ? std::string(match[1]) : std::string();
    }
    std::string folder() const { return root.hostPath(); }
};

Setup& setup() {
    static Setup s;
    return s;
}

// What one transfer gave: its bytes (when kept) and count, and the time
// from the first byte to the last.
struct Transfer {
    std::size_t bytes = 0;
    double seconds = 0;
    std::string kept;
};

Transfer ourTransfer(bool keep) {
    Transfer t;
    net::NetStream stream(std::make_unique<net::TlsConnection>(
                              std::make_unique<net::TCPSocket>(os::String(u"localhost"),
                                                               std::uint16_t(setup().server->port())),
                              nullptr),
                          nullptr);
    if (!stream.connection().open(nullptr, nullptr)) return t;
    os::OutputStream::writeAll(stream.output(), kRequest, sizeof kRequest - 1);
    std::vector<char> block(kReadBlock);
    std::size_t total = 0;
    Clock::time_point first;
    try {
        // The first read waits for the server's answer.
        std::uint32_t got = stream.input().read(block.data(), 1);
        first = Clock::now();
        while (got > 0) {
            total += got;
            if (keep) t.kept.append(block.data(), got);
            if (total == kExpected) break;
            const std::size_t want = std::min(block.size(), kExpected - total);
            got = stream.input().read(block.data(), static_cast<std::uint32_t>(want));
        }
    } catch (const net::EStreamException&) {
        // A close before the end: the count tells.
    }
    t.seconds = std::chrono::duration<double>(Clock::now() - first).count();
    t.bytes = total;
    stream.connection().close();
    return t;
}

Transfer openSslTransfer(bool keep) {
    Transfer t;
    const std::string folder = setup().folder();
    std::vector<std::string> args = {"openssl",
                                     "s_client",
                                     "-connect",
                                     "127.0.0.1:" + std::to_string(setup().server->port()),
                                     "-servername",
                                     "localhost",
                                     "-verify_hostname",
                                     "localhost",
                                     "-CAfile",
                                     folder + "/ca.pem",
                                     "-verify_return_error",
                                     "-quiet",
                                     "-tls1_2"};
    if (!setup().suite.empty()) args.insert(args.end(), {"-cipher", setup().suite});
    Child client(args, folder, folder + "/client.err");
    if (!client.started() || !client.write(kRequest)) return t;
    std::vector<char> block(kReadBlock);
    std::size_t total = 0;
    Clock::time_point first;
    while (total < kExpected) {
        const std::size_t want = total == 0 ? 1 : std::min(block.size(), kExpected - total);
        const ssize_t n = client.read(block.data(), want, 30000);
        if (n <= 0) return t;
        if (total == 0) first = Clock::now();
        total += std::size_t(n);
        if (keep) t.kept.append(block.data(), std::size_t(n));
    }
    t.seconds = std::chrono::duration<double>(Clock::now() - first).count();
    t.bytes = total;
    return t;
}

// The server's head ("HTTP/1.0 200 ok ...") and then the file.
bool rightBytes(const std::string& got) {
    return got.size() == kExpected && got.compare(0, kHeadBytes, kHead) == 0 &&
           got.compare(kHeadBytes, std::string::npos, setup().file) == 0;
}

bool ready(benchmark::State& state) {
    if (!setup().failure.empty()) {
        state.SkipWithError(setup().failure.c_str());
        return false;
    }
    return true;
}

void BM_OursTlsRead(benchmark::State& state) {
    if (!ready(state)) return;
    const Transfer check = ourTransfer(true);
    if (!rightBytes(check.kept)) {
        state.SkipWithError("our TLS client did not read the file exactly");
        return;
    }
    for (auto _ : state) {
        const Transfer t = ourTransfer(false);
        if (t.bytes != kExpected) {
            state.SkipWithError("a transfer came short");
            break;
        }
        state.SetIterationTime(t.seconds);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kExpected));
}
BENCHMARK(BM_OursTlsRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5)->Repetitions(5);

void BM_OpenSslTlsRead(benchmark::State& state) {
    if (!ready(state)) return;
    const Transfer check = openSslTransfer(true);
    if (!rightBytes(check.kept)) {
        state.SkipWithError("s_client did not read the file exactly (see client.err)");
        return;
    }
    for (auto _ : state) {
        const Transfer t = openSslTransfer(false);
        if (t.bytes != kExpected) {
            state.SkipWithError("a transfer came short");
            break;
        }
        state.SetIterationTime(t.seconds);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kExpected));
}
BENCHMARK(BM_OpenSslTlsRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5)->Repetitions(5);

class TlsRateReporter final : public RatioReporter {
public:
    TlsRateReporter() : RatioReporter(0) {}

    void printRates() const {
        std::printf("\nTLS 1.2 over loopback from one s_server, suite %s (medians of 5 runs)\n",
                    setup().suite.c_str());
        const double ours = medianSeconds("BM_OursTlsRead");
        const double reference = medianSeconds("BM_OpenSslTlsRead");
        const double mb = static_cast<double>(kFileBytes) / 1e6;
        if (ours > 0) std::printf("%-30s %10.0f MB/s\n", "64 MiB, ours", mb / ours);
        if (reference > 0) std::printf("%-30s %10.0f MB/s\n", "64 MiB, openssl s_client", mb / reference);
        if (ours > 0 && reference > 0)
            std::printf("%-30s %10.2fx (aim >= 0.8x)\n", "throughput, ours / s_client", reference / ours);
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const std::shared_ptr<net::DnsResolver> resolver = net::DnsResolver::instance();
    resolver->start();
    setup();
    {
        TlsRateReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.printRates();
    }
    const int status = setup().failure.empty() ? 0 : 1;
    if (status != 0) std::fprintf(stderr, "%s\n", setup().failure.c_str());
    setup().server.reset();
    settings::Settings::instance().TrustedCAFile.set(os::Path(u""));
    resolver->stop();
    net::DnsResolver::releaseInstance();
    benchmark::Shutdown();
    return status;
}
