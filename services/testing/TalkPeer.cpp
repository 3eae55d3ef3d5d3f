/*
 * Runs the server side of a small framed packet protocol on a background thread, so that a test
 * can play the peer a client talks to, either over an in-memory connection or over TLS on a
 * loopback port. Bytes read from a channel gather in a buffer, are cut into packets, then
 * recorded, answered or handed to a handler. Test threads wait on those records and send through
 * the same channel. Three mutexes are taken in the order calling_, sendLock_, lock_: the first
 * covers a running handler, the second a write, the third the shared state.
 */
#include "services/testing/TalkPeer.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

#include "net/testing/ScriptedHttpServer.h"
#include "net/testing/TlsServerStream.h"
#include "net/tls/NetConnection.h"

namespace services::testing {

namespace {

// Largest length a packet header may declare; consume rejects a larger one before waiting for its
// bytes.
constexpr std::uint32_t kMaxLength = 16 * 1024 * 1024;
// Longest single wait for input, which bounds how long the peer's thread takes to notice stopping_
// while idle.
constexpr int kSliceMs = 50;

// Reads little-endian, highest byte first: 01 02 00 00 gives 0x0201, or 513. The caller must have
// checked that four bytes exist at the offset.
std::uint32_t le32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

std::uint16_t le16(const std::string& bytes, std::size_t at) {
    // The casts to unsigned stop a byte of 0x80 or more from being sign-extended into the other
    // half.
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                      (static_cast<std::uint8_t>(bytes[at + 1]) << 8));
}

void put32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void put16(std::string& out, std::uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

// The body is four zero bytes, the kind at index 4, then the session: nine bytes, or eleven for
// kind 2, the only one that carries the sequence. answerHello relies on the kind's position.
TalkPeerPacket controlPacket(std::uint8_t kind, std::uint32_t session, std::int16_t sequence,
                             std::uint8_t version) {
    TalkPeerPacket packet;
    packet.service = 0;
    packet.type = 1;
    packet.version = version;
    put32(packet.body, 0);
    packet.body.push_back(static_cast<char>(kind));
    put32(packet.body, session);
    if (kind == 2) put16(packet.body, static_cast<std::uint16_t>(sequence));
    return packet;
}

// Decodes as far as the body reaches. Each early return keeps the fields read so far and never
// gets to the line that sets wellFormed, so a cut-off hello can still be recorded and inspected.
TalkPeerHello parseHello(const TalkPeerPacket& packet, const std::string& raw) {
    TalkPeerHello hello;
    hello.bytes = raw;
    hello.version = packet.version;
    const std::string& body = packet.body;
    std::size_t at = 0;
    const auto has = [&](std::size_t n) { return at + n <= body.size(); };
    if (!has(5 + TalkPeer::kIdentitySize)) return hello;
    hello.reserved = le32(body, 0);
    hello.marker = static_cast<std::uint8_t>(body[4]);
    hello.identity = body.substr(5, TalkPeer::kIdentitySize);
    at = 5 + TalkPeer::kIdentitySize;
    // Both texts carry a one-byte length in front, so 03 'a' 'b' 'c' moves the position on by
    // four. A length of zero gives an empty text.
    for (std::string* text : {&hello.clientVersion, &hello.kind}) {
        if (!has(1)) return hello;
        const std::size_t length = static_cast<std::uint8_t>(body[at++]);
        if (!has(length)) return hello;
        *text = body.substr(at, length);
        at += length;
    }
    if (!has(1)) return hello;
    hello.mode = static_cast<std::uint8_t>(body[at++]);
    // The mode decides the tail: nothing for 0, a session for 1, a session and a two-byte sequence
    // for 2.
    if (hello.mode >= 1) {
        if (!has(4)) return hello;
        hello.session = le32(body, at);
        at += 4;
    }
    if (hello.mode == 2) {
        if (!has(2)) return hello;
        hello.lastSequence = static_cast<std::int16_t>(le16(body, at));
        at += 2;
    }
    // Leftover bytes make a hello malformed, as does a mode above 2, even though its session was
    // read.
    hello.wellFormed = at == body.size() && hello.mode <= 2;
    return hello;
}

// False means a timeout or a failed poll. A signal restarts the wait with the full time, and error
// or hang-up events also count as ready.
bool pollSocket(int socket, short events, int milliseconds) {
    pollfd entry{socket, events, 0};
    for (;;) {
        const int result = ::poll(&entry, 1, milliseconds);
        if (result >= 0) return result > 0;
        if (errno != EINTR) return false;
    }
}

}  // namespace

// Writes a nine-byte header and the body. A sequence forces the flags to 4 and is counted in the
// length: a three-byte body with a sequence declares 5 and takes 14 bytes in all.
std::string encodeTalkPacket(const TalkPeerPacket& packet) {
    std::string out;
    out.push_back(1);
    out.push_back(static_cast<char>(packet.service));
    out.push_back(static_cast<char>(packet.type));
    out.push_back(static_cast<char>(packet.version));
    out.push_back(static_cast<char>(packet.sequence ? 4 : packet.flags));
    put32(out, static_cast<std::uint32_t>(packet.body.size() + (packet.sequence ? 2 : 0)));
    if (packet.sequence) put16(out, static_cast<std::uint16_t>(*packet.sequence));
    out += packet.body;
    return out;
}

// --- Channels ------------------------------------------------------------------------------

class TalkPeer::Channel {
public:
    virtual ~Channel() = default;
    // Bytes read, 0 when none came within the time, -1 when the client is
    // gone.
    virtual int read(char* buffer, std::size_t size, int milliseconds) = 0;
    // True only once all the bytes have been accepted.
    virtual bool write(const char* data, std::size_t size) = 0;
    // Does nothing unless overridden, so dropConnection has no effect on a memory channel.
    virtual void close() {}
};

// Borrows the connection, which must outlive the channel.
class TalkPeer::MemoryChannel final : public Channel {
public:
    explicit MemoryChannel(net::NetConnection& end) : end_(end) {}

    int read(char* buffer, std::size_t size, int milliseconds) override {
        // A timeout has to be told apart here, because after this point a read without data is
        // reported as the client being gone.
        if (!end_.waitReadable(static_cast<std::uint32_t>(milliseconds))) return 0;
        const std::int32_t n = end_.read(buffer, static_cast<std::uint32_t>(size));
        return n > 0 ? n : -1;
    }

    bool write(const char* data, std::size_t size) override {
        // The connection may take only part of the data, so the rest is offered again until it is
        // all written or a write makes no progress.
        while (size > 0) {
            const std::int32_t n = end_.write(data, static_cast<std::uint32_t>(size));
            if (n <= 0) return false;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    net::NetConnection& end_;
};

// Reads wait outside the stream's lock, so that a test's send goes out
// while the peer's thread reads.
class TalkPeer::TlsChannel final : public Channel {
public:
    TlsChannel(const net::testing::TlsServerConfig& config, int socket, const std::atomic<bool>& stopping)
        : stream_(config, socket, stopping) {}

    bool handshake() { return stream_.handshake(); }

    int read(char* buffer, std::size_t size, int milliseconds) override {
        const int n = stream_.read(buffer, size, milliseconds);
        if (n > 0) return n;
        // Only the stream's timeout value becomes 0; other results without data end the
        // connection.
        return n == net::testing::PeerStream::kTimedOut ? 0 : -1;
    }

    bool write(const char* data, std::size_t size) override { return stream_.write(data, size); }

    void close() override { stream_.shutdown(); }

private:
    net::testing::TlsServerStream stream_;
};

// --- The peer ------------------------------------------------------------------------------

TalkPeer::TalkPeer(net::NetConnection& end) : end_(&end) {
    end_->open(nullptr, nullptr);
    thread_ = std::thread([this] { serveMemory(); });
}

TalkPeer::TalkPeer()
    : tls_(std::make_unique<net::testing::TlsServerConfig>(net::testing::ServerIdentity::kTrusted,
                                                           "talk peer")) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname reads back below. Listening
    // starts before the thread does, so a client can connect as soon as the constructor returns.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listener_ < 0 ||
        ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // The destructor does not run when a constructor throws, so the socket is closed here.
        if (listener_ >= 0) ::close(listener_);
        throw std::runtime_error("talk peer: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { acceptLoop(); });
}

// The thread is joined before the listener is closed, so acceptLoop never polls a descriptor that
// is already gone. A handler still running must return before the join can finish.
TalkPeer::~TalkPeer() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
}

int TalkPeer::handshakes() const { return tls_ ? tls_->handshakes() : 0; }

int TalkPeer::failedHandshakes() const { return tls_ ? tls_->failedHandshakes() : 0; }

void TalkPeer::serveMemory() {
    MemoryChannel channel(*end_);
    while (!stopping_.load()) {
        serve(channel);
        // The client closed its end; it opens it again for its next
        // connection.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Serves one client at a time; others wait in the listen queue until the current one is done.
void TalkPeer::acceptLoop() {
    while (!stopping_.load()) {
        if (!pollSocket(listener_, POLLIN, kSliceMs)) continue;
        // The listener is non-blocking, so a client that vanished between the poll and this call
        // cannot stall the loop.
        const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (socket < 0) continue;
        {
            // The inner scope destroys the channel before its socket is closed. The loop owns the
            // socket and closes it after a failed handshake too.
            TlsChannel channel(*tls_, socket, stopping_);
            if (channel.handshake()) serve(channel);
        }
        ::close(socket);
    }
}

// Publishes the channel for send, then reads until the client goes, the bytes are malformed or the
// peer stops. The buffer is local, so half a packet never carries over to the next connection.
void TalkPeer::serve(Channel& channel) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        current_ = &channel;
    }
    std::string buffer;
    std::vector<char> chunk(16384);
    while (!stopping_.load()) {
        const int n = channel.read(chunk.data(), chunk.size(), kSliceMs);
        if (n == 0) continue;
        if (n < 0) break;
        buffer.append(chunk.data(), static_cast<std::size_t>(n));
        if (!consume(buffer)) {
            ++malformed_;
            break;
        }
    }
    // Taking sendLock_ waits for a write in progress, so no other thread still uses the channel
    // when the caller destroys it.
    std::lock_guard<std::mutex> sending(sendLock_);
    std::lock_guard<std::mutex> guard(lock_);
    current_ = nullptr;
}

// Handles the complete packets at the front of the buffer and leaves a partial one for the next
// read. True means more bytes may follow; false means the stream cannot be parsed further.
bool TalkPeer::consume(std::string& buffer) {
    while (!buffer.empty()) {
        if (static_cast<std::uint8_t>(buffer[0]) != 1) return false;
        if (buffer.size() < 9) return true;
        const std::uint8_t flags = static_cast<std::uint8_t>(buffer[4]);
        const std::uint32_t length = le32(buffer, 5);
        const bool sequenced = flags == 4;
        // A sequenced packet needs at least its two sequence bytes; with a length of 1, the
        // subtraction below would wrap round.
        if (length > kMaxLength || (sequenced && length < 2)) return false;
        const std::size_t total = 9 + static_cast<std::size_t>(length);
        if (buffer.size() < total) return true;
        TalkPeerPacket packet;
        packet.service = static_cast<std::uint8_t>(buffer[1]);
        packet.type = static_cast<std::uint8_t>(buffer[2]);
        packet.version = static_cast<std::uint8_t>(buffer[3]);
        packet.flags = flags;
        if (sequenced) packet.sequence = static_cast<std::int16_t>(le16(buffer, 9));
        // With flags 4 and length 5 the packet takes 14 bytes: the sequence at 9 and 10, then
        // three body bytes from 11.
        packet.body = buffer.substr(sequenced ? 11 : 9, sequenced ? length - 2 : length);
        const std::string raw = buffer.substr(0, total);
        buffer.erase(0, total);
        onPacket(packet, raw);
    }
    return true;
}

void TalkPeer::onPacket(const TalkPeerPacket& packet, const std::string& raw) {
    if (packet.service == 0) {
        // Other packets of service 0 are dropped without being recorded.
        if (packet.type != 0) return;
        const TalkPeerHello hello = parseHello(packet, raw);
        // Answered before it is counted: a test that waited for the hello
        // sends what follows the answer.
        answerHello(hello);
        // Taken before the handler is, so that one replaced meanwhile is
        // never called.
        std::lock_guard<std::mutex> calling(calling_);
        HelloHandler told;
        {
            std::lock_guard<std::mutex> guard(lock_);
            hellos_.push_back(hello);
            told = helloHandler_;
        }
        changed_.notify_all();
        if (told) told(*this, hello);
        return;
    }
    // Held while the handler runs, whereas lock_ is not, so a handler may send or read the
    // records. The packet is recorded first, so waitForPackets can return before its handler has
    // finished.
    std::lock_guard<std::mutex> calling(calling_);
    Handler handler;
    {
        std::lock_guard<std::mutex> guard(lock_);
        packets_.push_back(packet);
        if (packet.sequence) lastClientSequence_ = packet.sequence;
        // Packets of service 7 and above are recorded but have no handler.
        if (packet.service < 7) handler = handlers_[packet.service];
    }
    changed_.notify_all();
    if (handler) handler(*this, packet);
}

// A scripted answer goes first, even to a malformed hello or with answering off. Otherwise modes
// 0, 1 and 2 get the kind of the same number. If the client's last sequence was 5 and it sends
// mode 2 with session 7, the reply is kind 2, session 7, sequence 5; with no sequence known it
// carries -1.
void TalkPeer::answerHello(const TalkPeerHello& hello) {
    std::optional<TalkPeerPacket> reply;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!scriptedAnswers_.empty()) {
            reply = scriptedAnswers_.front();
            scriptedAnswers_.pop_front();
        } else if (answering_ && hello.wellFormed) {
            if (hello.mode == 0)
                reply = controlPacket(0, nextSession_++, -1, 1);
            else if (hello.mode == 1)
                reply = controlPacket(1, hello.session, -1, 1);
            else
                reply = controlPacket(2, hello.session, lastClientSequence_.value_or(-1), 1);
        }
        // A new session forgets what the client sent in the old one.
        if (reply && reply->body.size() > 4 && reply->body[4] != 2) lastClientSequence_.reset();
    }
    // Sent after lock_ is released, because send takes that lock itself.
    if (reply) send(encodeTalkPacket(*reply));
}

// sendLock_ is held through the write, so packets from the test and from the peer's thread never
// interleave and serve cannot retire the channel midway. Returns false when no channel is being
// served.
bool TalkPeer::send(const std::string& bytes) {
    std::lock_guard<std::mutex> sending(sendLock_);
    Channel* channel = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock_);
        channel = current_;
    }
    return channel != nullptr && channel->write(bytes.data(), bytes.size());
}

void TalkPeer::setAnswering(bool answering) {
    std::lock_guard<std::mutex> guard(lock_);
    answering_ = answering;
}

// Each call queues one answer, used up by one hello in the order queued.
void TalkPeer::answerNextHello(std::uint8_t kind, std::uint32_t session, std::int16_t sequence) {
    std::lock_guard<std::mutex> guard(lock_);
    scriptedAnswers_.push_back(controlPacket(kind, session, sequence, 1));
}

void TalkPeer::setNextSessionId(std::uint32_t session) {
    std::lock_guard<std::mutex> guard(lock_);
    // Used by the next unscripted answer to a mode 0 hello, then counted up: 100, then 101.
    nextSession_ = session;
}

// Takes services 1 to 6 and ignores others; an empty handler removes the current one. From another
// thread it waits for a running handler, so a handler must not itself wait for that thread.
void TalkPeer::setHandler(std::uint8_t service, Handler handler) {
    if (service == 0 || service >= 7) return;
    std::unique_lock<std::mutex> calling(calling_, std::defer_lock);
    // On the peer's own thread the caller is a handler, which already runs under calling_; locking
    // it again would deadlock.
    if (std::this_thread::get_id() != thread_.get_id()) calling.lock();
    std::lock_guard<std::mutex> guard(lock_);
    handlers_[service] = std::move(handler);
}

void TalkPeer::setHelloHandler(HelloHandler handler) {
    std::unique_lock<std::mutex> calling(calling_, std::defer_lock);
    if (std::this_thread::get_id() != thread_.get_id()) calling.lock();
    std::lock_guard<std::mutex> guard(lock_);
    helloHandler_ = std::move(handler);
}

bool TalkPeer::sendControl(std::uint8_t kind, std::uint32_t session, std::int16_t sequence,
                           std::uint8_t version) {
    return send(encodeTalkPacket(controlPacket(kind, session, sequence, version)));
}

bool TalkPeer::sendBreak() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Cleared before the packet goes out, so that a sequence the client sends in response is
        // not wiped. It stays cleared even if the send fails.
        lastClientSequence_.reset();
    }
    TalkPeerPacket packet;
    packet.type = 2;
    packet.version = 1;
    return send(encodeTalkPacket(packet));
}

bool TalkPeer::sendPacket(const TalkPeerPacket& packet) { return send(encodeTalkPacket(packet)); }

// Skips the encoder, so a test can send partial or invalid packets.
bool TalkPeer::sendRaw(const std::string& bytes) { return send(bytes); }

// Waits for a write in progress, then closes the channel. current_ stays set until serve leaves
// its loop.
void TalkPeer::dropConnection() {
    std::lock_guard<std::mutex> sending(sendLock_);
    std::lock_guard<std::mutex> guard(lock_);
    if (current_ != nullptr) current_->close();
}

// The condition runs with lock_ held, so it must read the members directly and not call methods
// that take the lock. Returns false if it still does not hold after kWaitMs.
bool TalkPeer::waitFor(const std::function<bool()>& done) {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, std::chrono::milliseconds(kWaitMs), done);
}

// Counts all hellos since the peer was created, not just new ones. Each is recorded after its
// answer was attempted.
bool TalkPeer::waitForHellos(std::size_t count) {
    return waitFor([&] { return hellos_.size() >= count; });
}

bool TalkPeer::waitForPackets(std::size_t count) {
    return waitFor([&] { return packets_.size() >= count; });
}

// Returns a copy, so the caller can go through it while the peer's thread records more.
std::vector<TalkPeerHello> TalkPeer::hellos() const {
    std::lock_guard<std::mutex> guard(lock_);
    return hellos_;
}

std::vector<TalkPeerPacket> TalkPeer::packets() const {
    std::lock_guard<std::mutex> guard(lock_);
    return packets_;
}

std::vector<std::int16_t> TalkPeer::sequences() const {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<std::int16_t> out;
    // A packet without a sequence appears as -1, which keeps the positions in line with packets().
    for (const TalkPeerPacket& packet : packets_) out.push_back(packet.sequence.value_or(-1));
    return out;
}

}  // namespace services::testing
