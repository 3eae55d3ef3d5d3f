// The server half of TLS for the test servers and peers: a configuration
// that shows one of the test certificates (TestCertificates.h) and counts
// the handshakes made with it, and a stream over one accepted non-blocking
// socket.  The stream's handshake is bounded; reads wait at most the time
// asked for, writes send everything or give up after a stall; every wait
// ends early once the owner's stop flag is set.
//
// One thread may read while another writes: the library's state is kept
// under a lock that reads drop while they wait for the socket.  A write
// holds it until all of its bytes are out.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "net/testing/ScriptedHttpServer.h"
#include "net/testing/TestCertificates.h"

namespace net::testing {

class TlsServerConfig {
public:
    // Throws std::runtime_error ("<owner>: <what> failed") when the library
    // refuses a piece of it.  With cacheSessions, clients may resume their
    // sessions.
    explicit TlsServerConfig(ServerIdentity identity, const std::string& owner = "test TLS server",
                             bool cacheSessions = false);
    ~TlsServerConfig();
    TlsServerConfig(const TlsServerConfig&) = delete;
    TlsServerConfig& operator=(const TlsServerConfig&) = delete;

    // Handshakes made through streams of this configuration: those that
    // succeeded (resumed ones among them), those that failed or ran out
    // of time, and those that resumed a cached session.
    int handshakes() const { return handshakes_.load(); }
    int failedHandshakes() const { return failed_.load(); }
    int resumedHandshakes() const { return resumed_.load(); }

private:
    friend class TlsServerStream;
    struct State;

    std::unique_ptr<State> state_;
    // Counted by the streams, which see the configuration as const.
    mutable std::atomic<int> handshakes_{0};
    mutable std::atomic<int> failed_{0};
    mutable std::atomic<int> resumed_{0};
};

class TlsServerStream final : public PeerStream {
public:
    static constexpr int kHandshakeLimitMs = 10000;
    // The longest a write waits for the socket to take more bytes.
    static constexpr int kWriteStallMs = 5000;

    // Sees every byte the client sent, as it came off the socket (still
    // encrypted).
    using ReceiveTap = std::function<void(const char* data, std::size_t size)>;

    // The socket stays the caller's: it is closed after the stream goes.
    TlsServerStream(const TlsServerConfig& config, int socket, const std::atomic<bool>& stopping,
                    ReceiveTap tap = {});
    // Sends a close_notify when the handshake was made, for clients that
    // look for one.
    ~TlsServerStream() override;
    TlsServerStream(const TlsServerStream&) = delete;
    TlsServerStream& operator=(const TlsServerStream&) = delete;

    // Within kHandshakeLimitMs; false when it failed, ran out of time or the
    // stop flag was set.  Counted in the configuration.
    bool handshake();
    bool resumed() const { return resumed_; }

    int read(char* buffer, std::size_t size, int milliseconds) override;
    bool write(const char* data, std::size_t size) override;
    // Whether decrypted bytes wait to be read.
    bool buffered();
    // Shuts the socket down both ways (from any thread): a read that waits
    // then sees the connection closed.
    void shutdown();

private:
    struct State;

    bool shake();
    bool wait(int want, int milliseconds, bool buffered);

    const TlsServerConfig& config_;
    int socket_;
    const std::atomic<bool>& stopping_;
    std::unique_ptr<State> state_;
    bool established_ = false;
    bool resumed_ = false;
};

}  // namespace net::testing
