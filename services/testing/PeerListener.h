// The listening side of the service peers: a socket on 127.0.0.1 with a
// port of the system's choosing whose thread accepts connections, makes the
// TLS handshake with the test certificates (net/testing/TestCertificates.h)
// and hands each connection to the serve function on a thread of its own.
// A handshake that fails or takes longer than ten seconds drops the
// connection and is counted.  Everything waits in slices of at most 100 ms
// that look at the stop flag, so stop() never hangs.
//
// Also the stream over one end of a memory connection pair, for the engine
// tests that run without sockets.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "net/testing/ScriptedHttpServer.h"
#include "net/testing/TestCertificates.h"
#include "net/testing/TlsServerStream.h"

namespace net {
class NetConnection;
}

namespace services::testing {

// A stream a peer serves.  A connection that the client can open again
// after closing it (the memory pair) reports reopens(): a close is then the
// end of one connection, not of the stream.
class PeerConnection : public net::testing::PeerStream {
public:
    virtual bool reopens() const { return false; }
};

class PeerListener {
public:
    static constexpr int kHandshakeLimitMs = net::testing::TlsServerStream::kHandshakeLimitMs;

    using Serve = std::function<void(PeerConnection& connection)>;

    // Listens at once; throws std::runtime_error when it cannot.
    explicit PeerListener(Serve serve,
                          net::testing::ServerIdentity identity = net::testing::ServerIdentity::kTrusted);
    ~PeerListener();
    PeerListener(const PeerListener&) = delete;
    PeerListener& operator=(const PeerListener&) = delete;

    std::uint16_t port() const { return port_; }
    int handshakes() const { return tls_.handshakes(); }
    int failedHandshakes() const { return tls_.failedHandshakes(); }
    // Set once stop() begins: serve functions end their loops on it.
    const std::atomic<bool>& stopping() const { return stopping_; }

    // Ends the listener and waits for every connection's thread; the serve
    // functions must return once stopping() is set.  Further calls do
    // nothing.
    void stop();

private:
    void acceptLoop();

    Serve serve_;
    net::testing::TlsServerConfig tls_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex lock_;
    // Each connection's thread and whether it has ended; ended ones are
    // joined at the next accept, so that a long run of reconnections does
    // not pile up threads.
    struct Served {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    std::vector<Served> connections_;
    std::thread acceptThread_;
    bool stopped_ = false;
};

// The peer's side of a memory pair: reads wait in slices on stopping; the
// client may close its end and open it again.
class MemoryPeerConnection final : public PeerConnection {
public:
    MemoryPeerConnection(std::unique_ptr<net::NetConnection> end, const std::atomic<bool>& stopping);
    ~MemoryPeerConnection() override;

    int read(char* buffer, std::size_t size, int milliseconds) override;
    bool write(const char* data, std::size_t size) override;
    bool reopens() const override { return true; }

private:
    std::unique_ptr<net::NetConnection> end_;
    const std::atomic<bool>& stopping_;
};

}  // namespace services::testing
