// The TLS client against servers of other TLS implementations, run by the
// test as child processes on ports of the system's choosing: OpenSSL's
// s_server and a Python ssl server.  Each trusts nothing but the test CA
// the setting names; each child is bounded and ended by its process id.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "base/testing/Programs.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"
#include "net/socket/StreamExceptions.h"
#include "net/testing/FakeLookup.h"
#include "net/testing/TestCertificates.h"
#include "net/tls/NetStream.h"
#include "net/tls/TlsConnection.h"
#include "settings/Settings.h"

// POSIX leaves the declaration of this variable to the program. It is handed to posix_spawnp so
// that the child inherits the test's environment.
extern char** environ;

namespace net {
namespace {

using testing::FakeLookup;
using testing::ScopedResolver;

std::string text(const os::String& s) { return os::toUtf8String(s); }

// A server program whose output names its port.  The port is read from the
// first output line that matches portPattern (its first group), within
// 20 seconds; an empty pattern reads none.
class ChildServer {
public:
    // Starts the program with its output on a pipe and, given a pattern, blocks until the port is
    // known. Failures do not throw: port() stays 0 and waitForExit gives -1, so callers must check
    // one of them.
    ChildServer(const std::vector<std::string>& argv, const std::string& portPattern) {
        int pipeEnds[2];
        // Close-on-exec keeps these two descriptors out of the child. The copies made by dup2 do
        // not inherit the flag, so descriptors 1 and 2 stay open there.
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
        // Errors go to the same pipe, so a port line is found on either stream and failure
        // messages can show both.
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        // The argument array must end with a null pointer. The others point into argv's strings,
        // which outlive the spawn call.
        args.push_back(nullptr);
        // Returns an error number instead of setting errno. After a failure pid_ is set back to
        // -1, so nothing later waits for or signals a process that was not started.
        if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[1]);
        // The parent's own write end was closed just above; while it stayed open, the read end
        // would not report the end of output after the child exits.
        output_ = pipeEnds[0];
        if (pid_ > 0 && !portPattern.empty()) readPort(std::regex(portPattern));
    }
    // Asks the child to end, gives it about 2 seconds (200 pauses of 10 ms) and then kills it,
    // collecting its status in either case so that no zombie remains.
    ~ChildServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            for (int i = 0; i < 200 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            // Zero means the child still runs. If the loop above has already collected it, waitpid
            // returns -1 here and the kill is skipped.
            if (::waitpid(pid_, &status, WNOHANG) == 0) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
            }
        }
        if (output_ >= 0) ::close(output_);
    }
    ChildServer(const ChildServer&) = delete;
    ChildServer& operator=(const ChildServer&) = delete;

    std::uint16_t port() const { return port_; }
    // The exit status once the program ended within milliseconds, else -1.
    int waitForExit(int milliseconds) {
        // Timed by the clock: once the child has closed its output, reading
        // returns at once and would not count the time.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (pid_ > 0) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                // The system may give a collected process id to another process, so it is
                // forgotten here and the destructor sends it no signal.
                pid_ = -1;
                // A child ended by a signal has no exit status and gives -1, the same as one that
                // is still running.
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (std::chrono::steady_clock::now() >= until) break;
            // Keeps emptying the pipe while waiting. A child that writes more than the pipe holds
            // would otherwise block and not exit.
            readFor(10);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return -1;
    }
    // What the program wrote so far, and up to milliseconds more.
    const std::string& output(int milliseconds = 0) {
        // Even 0 makes one attempt, which may wait up to 50 ms for output. The returned reference
        // is to the growing buffer, so its text changes with later reads.
        readFor(milliseconds);
        return seen_;
    }

private:
    void readPort(const std::regex& pattern) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (port_ == 0 && std::chrono::steady_clock::now() < until) {
            readFor(100);
            std::smatch match;
            // Searches everything read so far and not just the newest piece, because a line may
            // arrive in several reads.
            if (std::regex_search(seen_, match, pattern))
                port_ = static_cast<std::uint16_t>(std::stoi(match[1]));
        }
    }
    // Appends what arrives to seen_ until the time is up. It tries at least once and may overrun
    // by one poll of 50 ms.
    void readFor(int milliseconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        do {
            pollfd p{output_, POLLIN, 0};
            // In a do-while loop continue jumps to the condition, so a quiet poll still checks the
            // time.
            if (::poll(&p, 1, 50) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(output_, buffer, sizeof buffer);
            // Zero is the end of output, which comes once the child's copies of the pipe are
            // closed; returning avoids spinning until the time is up.
            if (n <= 0) return;
            seen_.append(buffer, static_cast<std::size_t>(n));
        } while (std::chrono::steady_clock::now() < until);
    }

    // Positive just while there is a child whose status has not been collected by waitForExit.
    pid_t pid_ = -1;
    int output_ = -1;
    std::uint16_t port_ = 0;
    std::string seen_;
};

class TlsPeersTest : public ::testing::Test {
protected:
    // Both host names lead to the loopback address the child servers listen on. The certificates
    // and the key are written as files because those programs take paths, not bytes.
    TlsPeersTest() {
        lookup.answer("localhost", {{127, 0, 0, 1}});
        lookup.answer("elsewhere.invalid", {{127, 0, 0, 1}});
        const testing::CertificateSet& set = testing::testCertificates();
        write("key.pem", set.serverKey);
        write("trusted.pem", set.trustedServerCertificate);
        write("untrusted.pem", set.untrustedServerCertificate);
        write("other.pem", set.otherNameServerCertificate);
        EXPECT_TRUE(testing::writeCaFile(root.hostOf("ca.pem")));
        settings::Settings::instance().TrustedCAFile.set(os::Path(u"\\ca.pem"));
    }
    // Empties the process-wide setting, which would otherwise name a file in a device root that is
    // gone.
    ~TlsPeersTest() override { settings::Settings::instance().TrustedCAFile.set(os::Path(u"")); }

    void write(const std::string& name, const std::string& bytes) { root.writeFile(name, bytes); }

    static std::unique_ptr<NetStream> streamTo(const char16_t* host, std::uint16_t port) {
        return std::make_unique<NetStream>(
            std::make_unique<TlsConnection>(std::make_unique<TCPSocket>(os::String(host), port), nullptr),
            nullptr);
    }

    FakeLookup lookup;
    // Declared after lookup because it refers to it.
    ScopedResolver scoped{lookup};
    os::testing::TempDeviceRoot root;
};

// Reads until count bytes came or the stream ended.
std::string readUpTo(NetInputStream& input, std::uint32_t count) {
    // Sized in advance so that read can fill it in place, and cut to n at the end. An exception
    // ends the loop but keeps the bytes that came before it, so a short answer shows up as a
    // mismatch in the caller's comparison.
    std::string got(count, '\0');
    std::uint32_t n = 0;
    try {
        while (n < count) {
            const std::uint32_t part = input.read(got.data() + n, count - n);
            if (part == 0) break;
            n += part;
        }
    } catch (const EStreamException&) {
    }
    got.resize(n);
    return got;
}

TEST_F(TlsPeersTest, OpenSslServerIsReachedOnlyWithATrustedCertificateForItsName) {
    ASSERT_TRUE(os::testing::programInstalled("openssl"));
    // A certificate that signs itself, for the right name.
    {
        // Passes no pattern, since this program announces no port; it runs to its end, and its
        // exit status tells whether the files were made.
        ChildServer maker({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                           root.hostOf("self-key.pem"), "-out", root.hostOf("self.pem"), "-subj",
                           "/CN=localhost", "-addext", "subjectAltName=DNS:localhost", "-days", "2"},
                          "");
        ASSERT_EQ(maker.waitForExit(30000), 0) << maker.output();
    }
    ASSERT_TRUE(root.existsOnHost("self.pem"));
    struct Case {
        const char* certificate;
        const char* key;
        const char16_t* host;
        std::vector<std::string> options;
        bool accepted;
    };
    // Protocol versions before TLS 1.2 are refused even where the server
    // would still speak them.
    const std::vector<std::string> oldProtocol{"-tls1_1", "-cipher", "DEFAULT:@SECLEVEL=0"};
    // The self-signed row carries the right host name and fails on trust alone; the last row has a
    // trusted certificate and the right name and fails on the protocol alone.
    const Case cases[] = {
        {"trusted.pem", "key.pem", u"localhost", {}, true},
        {"untrusted.pem", "key.pem", u"localhost", {}, false},
        {"other.pem", "key.pem", u"localhost", {}, false},
        {"other.pem", "key.pem", u"elsewhere.invalid", {}, true},
        {"self.pem", "self-key.pem", u"localhost", {}, false},
        {"trusted.pem", "key.pem", u"localhost", oldProtocol, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.certificate) + (c.options.empty() ? "" : " " + c.options[0]));
        // Port 0 lets the system choose, so parallel runs do not collide, and the server prints
        // the port it got. With -www it answers a GET with a status page, and -naccept 1 makes it
        // end after one connection, which is why each row starts its own.
        std::vector<std::string> argv{
            "openssl", "s_server",         "-accept", "127.0.0.1:0", "-cert", root.hostOf(c.certificate),
            "-key",    root.hostOf(c.key), "-www",    "-naccept",    "1"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        ChildServer server(argv, "ACCEPT 127\\.0\\.0\\.1:([0-9]+)");
        // Port 0 means the line with the port did not appear in time; the output then shows why.
        ASSERT_NE(server.port(), 0) << server.output();
        auto stream = streamTo(c.host, server.port());
        const bool opened = stream->connection().open(nullptr, nullptr);
        ASSERT_EQ(opened, c.accepted) << text(stream->errorText());
        if (!c.accepted) {
            EXPECT_TRUE(
                std::regex_match(text(stream->errorText()), std::regex("Connection failed: -[0-9]+")));
            continue;
        }
        const std::string request = "GET / HTTP/1.0\r\n\r\n";
        os::OutputStream::writeAll(stream->output(), request.data(),
                                   static_cast<std::uint32_t>(request.size()));
        // The status page names the cipher the two agreed on.
        // It keeps the connection after the page, so the page's end is
        // looked for byte by byte.
        std::string page;
        // The limit of 64 KiB ends the loop if the closing tag does not come. A larger read would
        // wait for bytes after the page that the server does not send.
        while (page.size() < 64 * 1024 && page.find("</HTML>") == std::string::npos) {
            const std::int32_t byte = stream->input().readByte();
            if (byte < 0) break;
            page.push_back(static_cast<char>(byte));
        }
        EXPECT_EQ(page.rfind("HTTP/1.0 200 ok", 0), 0u) << page.substr(0, 200);
        EXPECT_NE(page.find("Ciphers supported in s_server binary"), std::string::npos);
        EXPECT_NE(page.find("</HTML>"), std::string::npos);
    }
}

TEST_F(TlsPeersTest, PythonServerExchangesDataAndResumesTheSession) {
    ASSERT_TRUE(os::testing::programInstalled("python3"));
    // The script takes the certificate, the key and the number of connections. It flushes its
    // prints because Python buffers output to a pipe, and the port would otherwise not be seen in
    // time. For each connection it reads up to a newline, logs whether the session was reused and
    // how many bytes came, then sends that count and 50000 patterned bytes. One context serves
    // both connections, so the second can resume the first's session.
    write("server.py", R"(import socket, ssl, sys
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[1], sys.argv[2])
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(4)
listener.settimeout(30)
print("PORT", listener.getsockname()[1], flush=True)
for _ in range(int(sys.argv[3])):
    connection, _ = listener.accept()
    connection.settimeout(10)
    try:
        with context.wrap_socket(connection, server_side=True) as tls:
            data = b""
            while not data.endswith(b"\n"):
                chunk = tls.recv(65536)
                if not chunk:
                    break
                data += chunk
            print("RESUMED" if tls.session_reused else "FULL", len(data), flush=True)
            tls.sendall(b"%d\n" % len(data) + bytes(i % 251 for i in range(50000)))
    except Exception as error:
        print("ERROR", error, flush=True)
)");
    ChildServer server({"python3", root.hostOf("server.py"), root.hostOf("trusted.pem"),
                        root.hostOf("key.pem"), "2"},
                       "PORT ([0-9]+)");
    ASSERT_NE(server.port(), 0) << server.output();

    auto stream = streamTo(u"localhost", server.port());
    std::string expected;
    // The same pattern as the script's. Its period of 251 does not divide a record or buffer size
    // such as 16384, so lost or repeated blocks show up.
    for (int i = 0; i < 50000; ++i) expected.push_back(static_cast<char>(i % 251));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // In the first round there is nothing to close. In the second it ends the first connection
        // but keeps its session, which the open below offers again.
        stream->connection().close();
        ASSERT_TRUE(stream->connection().open(nullptr, nullptr)) << text(stream->errorText());
        // 39999 letters and the newline the script waits for make 40000 bytes. That is more than
        // one write takes, so writeAll needs three: 16384, 16384 and 7232.
        std::string line(39999, 'x');
        line.push_back('\n');
        os::OutputStream::writeAll(stream->output(), line.data(), static_cast<std::uint32_t>(line.size()));
        char head[6] = {};
        // The count "40000" and its newline are 6 bytes; reading exactly these leaves the pattern
        // for the next read.
        ASSERT_EQ(stream->input().read(head, 6), 6u);
        EXPECT_EQ(std::string(head, 6), "40000\n");
        EXPECT_EQ(readUpTo(stream->input(), 50000), expected);
    }
    // Waits up to half a second more so that the script's last lines are in the log.
    const std::string& log = server.output(500);
    EXPECT_NE(log.find("FULL 40000"), std::string::npos) << log;
    // One line of each kind is expected: the first round logs FULL and the second RESUMED, with
    // the same byte count.
    EXPECT_NE(log.find("RESUMED 40000"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}

}  // namespace
}  // namespace net
