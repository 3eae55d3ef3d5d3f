// The server side of the talk connection for tests, in the test process:
// over the peer's end of a net::testing::MemoryConnectionPair, or on
// 127.0.0.1 (an ephemeral port) behind TLS with the test CA's certificate
// for "localhost".  It reads the packets on a thread of its own, written from
// the wire format alone so that it judges the client instead of sharing its
// mistakes: it reads each hello, answers it (by default as a server would:
// mode 0 a new session, mode 1 kind 1, mode 2 kind 2 with the last sequence
// number it received), records every packet of services 1 to 6 with its
// sequence number, and hands it to the handler registered for its service.
// Tests send control replies, breaks, packets with and without sequence
// numbers, and raw bytes.  Every wait is bounded; the destructor stops it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace net {
class NetConnection;
}
namespace net::testing {
class TlsServerConfig;
}

namespace services::testing {

// A packet as it came or goes: the header's fields and the body.
struct TalkPeerPacket {
    std::uint8_t service = 0;
    std::uint8_t type = 0;
    std::uint8_t version = 0;
    std::uint8_t flags = 0;
    std::optional<std::int16_t> sequence;
    std::string body;
};

// The client's hello as read.
struct TalkPeerHello {
    // The packet's own bytes, header included.
    std::string bytes;
    std::uint8_t version = 0;
    std::uint32_t reserved = 0;
    std::uint8_t marker = 0;
    std::string identity;
    std::string clientVersion;
    std::string kind;
    std::uint8_t mode = 0;
    std::uint32_t session = 0;
    std::int16_t lastSequence = -1;
    // The body held what its mode says and nothing more.
    bool wellFormed = false;
};

// The header and body bytes of a packet (flags 4 when it has a sequence).
std::string encodeTalkPacket(const TalkPeerPacket& packet);

class TalkPeer {
public:
    // The identity block the program writes.
    static constexpr std::size_t kIdentitySize = 32;
    static constexpr int kWaitMs = 10000;

    using Handler = std::function<void(TalkPeer& peer, const TalkPeerPacket& packet)>;

    // Serves the end, which stays the caller's and is opened here.
    explicit TalkPeer(net::NetConnection& end);
    // Listens on 127.0.0.1; throws std::runtime_error when it cannot.
    TalkPeer();
    ~TalkPeer();
    TalkPeer(const TalkPeer&) = delete;
    TalkPeer& operator=(const TalkPeer&) = delete;

    // The TLS form's port; 0 over a memory end.
    std::uint16_t port() const { return port_; }
    // Handshakes that succeeded and failed (TLS form).
    int handshakes() const;
    int failedHandshakes() const;

    // Hellos are answered as a server would (the default) or not at all.
    void setAnswering(bool answering);
    // The next hello gets this control reply instead (kind, session id,
    // sequence number for kind 2).
    void answerNextHello(std::uint8_t kind, std::uint32_t session, std::int16_t sequence = -1);
    // The session id the next new session gets (77 at first; then counted up).
    void setNextSessionId(std::uint32_t session);
    // The handler of a service's packets, on the peer's thread; null removes it.
    // Off the peer's thread it returns once a call of the handler it replaced
    // has ended, so that the owner of that handler may go.
    void setHandler(std::uint8_t service, Handler handler);
    // Told of every hello after it was answered, on the peer's thread; null
    // removes it (waiting as setHandler does).
    using HelloHandler = std::function<void(TalkPeer& peer, const TalkPeerHello& hello)>;
    void setHelloHandler(HelloHandler handler);

    // What the peer sends; false when no client is connected.
    bool sendControl(std::uint8_t kind, std::uint32_t session, std::int16_t sequence = -1,
                     std::uint8_t version = 1);
    bool sendBreak();
    bool sendPacket(const TalkPeerPacket& packet);
    bool sendRaw(const std::string& bytes);
    // Ends the current client's connection (TLS form).
    void dropConnection();

    // Waits until that many have come in all; false after kWaitMs.
    bool waitForHellos(std::size_t count);
    bool waitForPackets(std::size_t count);
    std::vector<TalkPeerHello> hellos() const;
    // The client's packets of services other than 0, in arrival order.
    std::vector<TalkPeerPacket> packets() const;
    // The sequence numbers of those packets.
    std::vector<std::int16_t> sequences() const;
    // Bytes that broke the format (the connection was then dropped).
    int malformed() const { return malformed_.load(); }

private:
    class Channel;
    class MemoryChannel;
    class TlsChannel;

    void serveMemory();
    void acceptLoop();
    void serve(Channel& channel);
    // Cuts packets off the front of buffer; false when the bytes break the
    // format.
    bool consume(std::string& buffer);
    void onPacket(const TalkPeerPacket& packet, const std::string& raw);
    void answerHello(const TalkPeerHello& hello);
    bool send(const std::string& bytes);
    bool waitFor(const std::function<bool()>& done);

    net::NetConnection* end_ = nullptr;
    std::unique_ptr<net::testing::TlsServerConfig> tls_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> malformed_{0};

    mutable std::mutex lock_;
    std::condition_variable changed_;
    Channel* current_ = nullptr;
    bool answering_ = true;
    std::deque<TalkPeerPacket> scriptedAnswers_;
    std::uint32_t nextSession_ = 77;
    std::optional<std::int16_t> lastClientSequence_;
    Handler handlers_[7];
    HelloHandler helloHandler_;
    std::vector<TalkPeerHello> hellos_;
    std::vector<TalkPeerPacket> packets_;
    std::mutex sendLock_;
    // Held by the peer's thread while a handler runs.
    std::mutex calling_;
    std::thread thread_;
};

}  // namespace services::testing
