// What the transport's tests run it with: the services host's side of the
// connection as frames (over the in-memory pair or any byte pipe), a client
// of any service that records what it is told, an account session that hands
// out set credentials, and an identity.  The test thread is the application
// thread; every wait is bounded.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/collections/ByteBuffer.h"
#include "base/streams/MemoryStreams.h"
#include "base/streams/ProtobufMessage.h"
#include "base/streams/ProtobufStreams.h"
#include "base/testing/FakeApplication.h"
#include "base/text/Encoding.h"
#include "net/tls/NetConnection.h"
#include "proto/CommonHeader.pb.h"
#include "services/account/AccountSession.h"
#include "services/transport/MessageBatch.h"
#include "services/transport/NetFrame.h"
#include "services/transport/NetService.h"
#include "services/transport/NetServiceClient.h"
#include "services/transport/TransportIdentity.h"

namespace services::testing {

inline constexpr std::chrono::milliseconds kPatience{10000};

inline std::string utf8(const os::String& text) { return os::toUtf8String(text); }

// The texts of the boxes that only tell, for ui::setUnseenMessages.
inline std::vector<std::string>& shownBoxes() {
    static std::vector<std::string> boxes;
    return boxes;
}
inline bool recordBox(const os::String&, const os::String& text) {
    shownBoxes().push_back(utf8(text));
    return true;
}

// Delivers the application's messages until the condition holds; false when
// it did not within the patience (a hung test, not a measurement).
inline bool pumpUntil(os::testing::FakeApplication& application, const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
        application.deliver();
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The same within the given time: for a condition that may fairly not come.
inline bool pumpFor(os::testing::FakeApplication& application, int milliseconds,
                    const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        application.deliver();
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// One frame as the host builds it: the header has exactly the fields given.
struct HostFrame {
    std::optional<std::int32_t> serviceId;
    std::optional<std::int32_t> messageId;
    std::optional<std::int32_t> transactionId;
    std::optional<std::int32_t> bodySize;  // default: the body's length, when not empty
    std::string body;
};

inline std::string frameBytes(const HostFrame& frame) {
    proto::common::MessageHeader header;
    if (frame.serviceId) header.set_service_id(static_cast<proto::ServiceIds>(*frame.serviceId));
    if (frame.messageId) header.set_message_id(*frame.messageId);
    if (frame.bodySize)
        header.set_body_size(*frame.bodySize);
    else if (!frame.body.empty())
        header.set_body_size(static_cast<std::int32_t>(frame.body.size()));
    if (frame.transactionId) header.set_transaction_id(*frame.transactionId);
    os::ByteBuffer encoded;
    os::protobuf::serializeToBuffer(header, encoded);
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(encoded.size() >> (8 * i));
    bytes.append(reinterpret_cast<const char*>(encoded.data()), encoded.size());
    return bytes + frame.body;
}

inline std::string bodyOf(const os::protobuf::Message& message) {
    os::ByteBuffer encoded;
    os::protobuf::serializeToBuffer(message, encoded);
    return std::string(reinterpret_cast<const char*>(encoded.data()), encoded.size());
}

template <class M>
M parsed(const os::ByteBuffer& body) {
    M message;
    EXPECT_TRUE(os::protobuf::parseFromData(message, body.data(), body.size()));
    return message;
}

// The host's end of the connection, seen as frames.  Reads gather bytes
// until a whole frame is in; a moment without bytes (the client closing
// and opening again) is waited out.
class HostPipe {
public:
    virtual ~HostPipe() = default;
    // Bytes read (> 0), or 0 when none came within the time.
    virtual int readSome(std::uint8_t* buffer, std::size_t size, int milliseconds) = 0;
    virtual bool writeAll(const std::string& bytes) = 0;
    // Whether bytes wait to be read.
    virtual bool readable() = 0;
    bool dataWaiting() { return !pending_.empty() || readable(); }

    // The next whole frame, or false after the patience.
    bool nextFrame(NetFrame& frame) {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        for (;;) {
            if (takeFrame(frame)) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            if (whileWaiting) whileWaiting();
            std::uint8_t chunk[4096];
            const int n = readSome(chunk, sizeof chunk, 5);
            if (n > 0) pending_.insert(pending_.end(), chunk, chunk + n);
        }
    }
    // The next frame of that service and message, skipping others (which
    // are kept in skipped).
    bool nextFrameOf(std::int32_t serviceId, std::int32_t messageId, NetFrame& frame) {
        while (nextFrame(frame)) {
            if (frame.serviceId == serviceId && frame.messageId == messageId) return true;
            skipped.push_back({frame.serviceId, frame.messageId});
        }
        return false;
    }
    bool send(const HostFrame& frame) { return writeAll(frameBytes(frame)); }
    bool send(std::int32_t serviceId, std::int32_t messageId, std::optional<std::int32_t> transactionId,
              const std::string& body = {}) {
        return send(HostFrame{serviceId, messageId, transactionId, std::nullopt, body});
    }
    // Bytes that arrived and are not yet part of a taken frame.
    std::size_t pendingBytes() const { return pending_.size(); }
    // Reads for a while, expecting nothing whole to come.
    bool quietFor(int milliseconds, NetFrame& frame) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end) {
            if (takeFrame(frame)) return false;
            std::uint8_t chunk[4096];
            const int n = readSome(chunk, sizeof chunk, 20);
            if (n > 0) pending_.insert(pending_.end(), chunk, chunk + n);
        }
        return !takeFrame(frame);
    }

    std::vector<std::pair<std::int32_t, std::int32_t>> skipped;
    // Run while a frame is awaited (the application's deliveries: a status
    // may be what lets the client send).
    std::function<void()> whileWaiting;

private:
    bool takeFrame(NetFrame& frame) {
        if (pending_.size() < 4) return false;
        const std::uint32_t headerSize = std::uint32_t(pending_[0]) | std::uint32_t(pending_[1]) << 8 |
                                         std::uint32_t(pending_[2]) << 16 | std::uint32_t(pending_[3]) << 24;
        if (pending_.size() < 4 + headerSize) return false;
        std::vector<std::uint8_t> header(pending_.begin() + 4, pending_.begin() + 4 + headerSize);
        proto::common::MessageHeader parsedHeader;
        if (!os::protobuf::parseFromData(parsedHeader, header.data(), header.size())) return false;
        const std::size_t whole = 4 + headerSize + static_cast<std::size_t>(parsedHeader.body_size());
        if (pending_.size() < whole) return false;
        std::vector<std::uint8_t> bytes(pending_.begin(),
                                        pending_.begin() + static_cast<std::ptrdiff_t>(whole));
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(whole));
        os::CMemoryInputStream input(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        readNetFrame(input, frame);
        return true;
    }

    std::deque<std::uint8_t> pending_;
};

// The host's end of an in-memory pair.
class MemoryHostPipe final : public HostPipe {
public:
    explicit MemoryHostPipe(net::NetConnection& end) : end_(end) { end_.open(nullptr, nullptr); }
    int readSome(std::uint8_t* buffer, std::size_t size, int milliseconds) override {
        if (!end_.waitReadable(static_cast<std::uint32_t>(milliseconds))) return 0;
        const std::int32_t n = end_.read(buffer, static_cast<std::uint32_t>(size));
        if (n <= 0) {
            // The client's end is closed for a moment: let it open again.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return 0;
        }
        return n;
    }
    bool readable() override { return end_.waitReadable(0); }
    bool writeAll(const std::string& bytes) override {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < end) {
            if (end_.write(bytes.data(), static_cast<std::uint32_t>(bytes.size())) > 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

private:
    net::NetConnection& end_;
};

// An identity with fixed texts; records its listeners.
class FakeIdentity final : public TransportIdentity {
public:
    FakeIdentity() {
        for (std::size_t i = 0; i < info.clientId.size(); ++i)
            info.clientId[i] = static_cast<std::uint8_t>(i + 1);
        info.appVersion = os::String(u"9.8.7");
        info.platformName = os::String(u"Linux");
        info.deviceName = os::String(u"test device");
        info.osName = os::String(u"Linux");
    }
    TransportClientInfo clientInfo() override {
        std::lock_guard<std::mutex> guard(lock);
        return info;
    }
    void addListener(Listener* listener) override {
        listeners.push_back(listener);
        listener->identityChanged();
    }
    void removeListener(Listener* listener) override { std::erase(listeners, listener); }
    void change(std::uint8_t first) {
        {
            std::lock_guard<std::mutex> guard(lock);
            info.clientId[0] = first;
        }
        for (Listener* listener : listeners) listener->identityChanged();
    }

    std::mutex lock;
    TransportClientInfo info;
    std::vector<Listener*> listeners;
};

// Hands the set credentials to each request at once (on the asking thread),
// or keeps the request waiting while none are set.
class FakeAccountSession final : public AccountSession {
public:
    void requestCredentials(AccountSessionClient* client, std::int32_t reason) override {
        AccountCredentials answer;
        {
            std::lock_guard<std::mutex> guard(lock);
            requests.push_back(reason);
            if (!credentials) {
                waiting.push_back(client);
                return;
            }
            answer = *credentials;
        }
        client->login(answer);
    }
    void rejectCredentials(const AccountCredentials& rejectedOnes) override {
        std::lock_guard<std::mutex> guard(lock);
        rejected.push_back(rejectedOnes);
    }
    void removeClient(AccountSessionClient* client) override {
        std::lock_guard<std::mutex> guard(lock);
        std::erase(waiting, client);
    }
    bool hasRememberedCredentials() override { return false; }
    bool hasRememberedPassword() override { return false; }
    void storeSecret(const os::String& text, std::int32_t kind) override {
        std::lock_guard<std::mutex> guard(lock);
        secrets.emplace_back(utf8(text), kind);
    }
    void forget() override {}

    std::size_t requestCount() {
        std::lock_guard<std::mutex> guard(lock);
        return requests.size();
    }

    std::mutex lock;
    std::optional<AccountCredentials> credentials;
    std::vector<std::int32_t> requests;
    std::vector<AccountSessionClient*> waiting;
    std::vector<AccountCredentials> rejected;
    std::vector<std::pair<std::string, std::int32_t>> secrets;
};

inline AccountCredentials passwordCredentials(const char16_t* login, const char16_t* password,
                                              std::int32_t kind = AccountCredentials::kPassword) {
    AccountCredentials credentials;
    credentials.login = os::String(login);
    credentials.secret = os::String(password);
    credentials.kind = kind;
    return credentials;
}

// A client of any service: sends what is queued (a request when it has a
// transaction) and records its status, messages and failures.
class RecordingClient final : public NetServiceClient {
public:
    explicit RecordingClient(std::int32_t serviceId) : NetServiceClient(serviceId) {}
    ~RecordingClient() override { detach(); }

    struct Outgoing {
        std::int32_t messageId;
        std::optional<std::int32_t> transactionId;
        std::string body;
    };
    void queue(Outgoing message) {
        std::lock_guard<std::mutex> guard(lock);
        outbox.push_back(std::move(message));
    }
    void poll(MessageBatch& batch) override {
        std::lock_guard<std::mutex> guard(lock);
        ++polls;
        for (const Outgoing& message : outbox) {
            const os::ByteBuffer body(static_cast<std::uint32_t>(message.body.size()), message.body.data());
            const MessageDescriptor descriptor{message.messageId, message.transactionId.value_or(0),
                                               message.transactionId.has_value()};
            if (message.transactionId)
                batch.sendRequest(descriptor, body, NetService::kRequestTimeoutSeconds);
            else
                batch.send(descriptor, body);
        }
        outbox.clear();
    }
    void onConnectionStatus(std::int32_t code, const os::String& text) override {
        std::lock_guard<std::mutex> guard(lock);
        statuses.emplace_back(code, utf8(text));
    }

    std::vector<std::pair<std::int32_t, std::string>> statusList() {
        std::lock_guard<std::mutex> guard(lock);
        return statuses;
    }
    bool sawStatus(std::int32_t code) {
        std::lock_guard<std::mutex> guard(lock);
        for (const auto& status : statuses)
            if (status.first == code) return true;
        return false;
    }
    std::int32_t lastStatus() {
        std::lock_guard<std::mutex> guard(lock);
        return statuses.empty() ? -1 : statuses.back().first;
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> failureList() {
        std::lock_guard<std::mutex> guard(lock);
        return failures;
    }
    std::vector<MessageDescriptor> messageList() {
        std::lock_guard<std::mutex> guard(lock);
        return messages;
    }
    int pollCount() {
        std::lock_guard<std::mutex> guard(lock);
        return polls;
    }

protected:
    void handleMessage(os::InputStream&, const MessageDescriptor& descriptor) override {
        std::lock_guard<std::mutex> guard(lock);
        messages.push_back(descriptor);
    }
    void handleTransactionFailure(std::int32_t transactionId, std::int32_t reason) override {
        std::lock_guard<std::mutex> guard(lock);
        failures.emplace_back(transactionId, reason);
    }

private:
    std::mutex lock;
    std::vector<Outgoing> outbox;
    std::vector<std::pair<std::int32_t, std::string>> statuses;
    std::vector<std::pair<std::int32_t, std::int32_t>> failures;
    std::vector<MessageDescriptor> messages;
    int polls = 0;
};

}  // namespace services::testing
