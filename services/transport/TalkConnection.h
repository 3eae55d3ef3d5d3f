// The talk connection: the long-lived connection to the services host that
// carries the small packets of up to six services (1 traffic jams, 2 and 5
// friends, 3 position sharing, 4 road events) in one server session.
//
// The server names the session; every packet the client sends carries a
// 16-bit sequence number and stays in a resend store for a while, so that
// after a reconnection the client continues its session and sends again what
// the server missed.  The connection's thread runs while the connection is
// enabled and has a status listener; it does all reading and writing, and
// the services' handlers and sources run on it under the service lock.
//
// The program derives its own class, which writes the hello's identity,
// version and kind blocks.  A derived class stops the thread (stop()) in
// its own destructor: the thread calls its hooks.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "app/core/Services.h"
#include "base/settingsfile/Setting.h"
#include "base/text/String.h"
#include "base/threads/Event.h"
#include "base/threads/Mutex.h"
#include "base/threads/Thread.h"
#include "net/tls/NetStream.h"
#include "services/transport/TalkListeners.h"
#include "services/transport/TalkProtocol.h"

namespace app {
class TrafficCounters;
}
namespace os {
class DataWriter;
}

namespace services {

// Where the connection reads the time and waits; tests put their own in so
// that no test waits out a second or five minutes.
class TalkClock {
public:
    virtual ~TalkClock() = default;
    // Seconds since 1970 (UTC).
    virtual std::uint32_t now();
    // Waits up to milliseconds for the event; true when it was set.
    virtual bool wait(os::Event& event, std::uint32_t milliseconds);

    // The system's clock.
    static TalkClock& system();
};

// One outgoing packet, shared by the send queue and the resend store.
struct TalkPacket {
    std::int16_t sequence = 0;
    // Seconds since 1970.
    std::uint32_t created = 0;
    std::vector<std::uint8_t> header;
    std::vector<std::uint8_t> body;
    std::uint32_t size() const { return static_cast<std::uint32_t>(header.size() + body.size()); }
};

class TalkConnection : public app::Service, public os::Thread {
public:
    static constexpr std::uint32_t kConnectRetryMs = 1000;
    static constexpr std::uint32_t kHandshakePollMs = 1000;
    static constexpr std::uint32_t kExchangePollMs = 100;
    static constexpr std::uint32_t kGoodbyeWaitMs = 1500;
    // The resend store keeps what is younger and fits in the bytes.
    static constexpr std::uint32_t kResendAgeSeconds = 300;
    static constexpr std::uint32_t kResendBytes = 32768;
    // The network status.
    static constexpr std::int32_t kStatusUnknown = 0;
    static constexpr std::int32_t kStatusForbidden = 1;
    static constexpr std::int32_t kStatusAllowed = 2;

    // Neither the connection, the clock (null: the system's) nor the
    // counters (null: none) are owned.  Listens to InetPermission; not
    // enabled, no thread.
    TalkConnection(net::NetConnection& connection, std::uint32_t sessionId, TalkClock* clock = nullptr,
                   app::TrafficCounters* counters = nullptr);
    // Stops the thread and waits for it.
    ~TalkConnection() override;

    // The connection loop sends pending packets at once.
    virtual void wake();
    using os::Thread::stopEvent;
    virtual void writeClientIdentity(os::OutputStream& output) = 0;
    virtual std::uint32_t sessionId();
    // The session id is not 0 and equals id.
    virtual bool isCurrentSession(std::uint32_t id);
    // Any thread.  The first listener of an enabled connection starts the
    // thread; removing the last one asks it to stop without waiting.
    virtual void addStatusListener(TalkStatusListener* listener);
    virtual void removeStatusListener(TalkStatusListener* listener);
    // Enabling with a listener present starts the thread; disabling stops
    // it and waits.
    virtual void enable();
    virtual void disable();
    virtual void writeClientVersion(os::DataWriter& writer) = 0;
    virtual void writeClientKind(os::DataWriter& writer) = 0;

    // Services 0 to 6 (0 stays empty); null unregisters.  Any thread.
    void setServiceHandler(TalkPacketHandler* handler, std::uint32_t service);
    void setServiceListener(TalkPacketSource* source, std::uint32_t service);
    // The network status (kStatus...) and the permission's refusal text.
    std::int32_t status(os::String& text);
    // Why the connection cannot reach the server now: the permission's
    // refusal, else the connection's last failure; empty when neither.
    os::String connectionErrorText();
    // Lets every service send its final packet: asks the thread to stop and
    // waits up to kGoodbyeWaitMs until the final packets are queued.
    void stopGracefully();
    bool isEnabled() const { return enabled_.load(); }
    // Also cancels a connection attempt and the connection's input and
    // output, which a graceful stop leaves running for the final packets.
    void stop() override;

protected:
    virtual void readHeader(os::InputStream& input, TalkHeader& header);
    virtual void processPacket(TalkPacketStream& packet, const TalkHeader& header);
    virtual void readControl(TalkPacketStream& packet, TalkControl& control);
    virtual void handleControl(const TalkControl& control);
    virtual void readPacket();
    // Writes the send queue, oldest first (stopAware: until a stop is
    // asked), each packet whole, into the resend store, then prunes it.
    virtual void flush(bool stopAware);
    // These call the listeners directly under the listener lock, on the
    // connection's thread.
    virtual void notifyStatus(bool allowed, const os::String& text);
    virtual void notifySessionStarted();
    virtual void notifySessionReset();

    void run() override;

    // A copy of the listener list.
    std::vector<TalkStatusListener*> listeners();
    // The resume mode of the last hello (0, 1 or 2).
    std::uint8_t lastResumeMode() const { return resumeMode_; }
    TalkClock& clock() { return *clock_; }

    // For tests of what the queues hold.
    std::uint32_t resendCount() const { return static_cast<std::uint32_t>(resend_.size()); }
    std::uint32_t resendBytes() const;

private:
    class PermissionListener final : public os::SettingListener {
    public:
        explicit PermissionListener(TalkConnection& owner) : owner_(owner) {}
        void settingsChanged(const os::List<os::Setting*>& settings) override;

    private:
        TalkConnection& owner_;
    };

    // Under the listener lock, each listener that is still registered when
    // its turn comes (one may remove another, or itself, when told).
    void tellListeners(const std::function<void(TalkStatusListener&)>& tell);
    void connectLoop();
    void exchange();
    void finish();
    void sendHello();
    bool sendPending();
    void sendFinal();
    bool queuePacket(TalkPacketSource& source, std::uint32_t service, bool final);
    void resetSession();
    void setSessionId(std::uint32_t id);
    void startThread();
    void setPermissionText(const os::String& text);
    bool mayRun();

    PermissionListener permissionListener_;
    os::Setting* permissionSetting_ = nullptr;
    net::NetConnection& connection_;
    net::NetInputStream input_;
    net::NetOutputStream output_;
    TalkClock* clock_;
    os::Mutex sessionLock_;
    std::uint32_t sessionId_;
    os::Mutex listenerLock_;
    std::vector<TalkStatusListener*> listeners_;
    os::Mutex textLock_;
    os::String permissionText_;
    os::Mutex serviceLock_;
    TalkPacketSource* sources_[kTalkServiceCount] = {};
    TalkPacketHandler* handlers_[kTalkServiceCount] = {};
    // Touched by the connection's thread only.
    std::uint8_t resumeMode_ = 1;
    bool established_ = false;
    bool sequenceReceived_ = false;
    std::int16_t lastReceived_ = -1;
    std::uint16_t nextSequence_ = 0;
    std::deque<std::shared_ptr<TalkPacket>> sendQueue_;
    // Newest first.
    std::deque<std::shared_ptr<TalkPacket>> resend_;
    bool goodbyeAllowed_ = true;
    std::int32_t lastStatus_ = 0;
    os::String lastText_;
    // Written by the thread and by the permission listener.
    std::atomic<std::int32_t> networkStatus_{kStatusUnknown};
    os::Event wake_{true, false};
    // Handed to the connection: set by every stop but the graceful one.
    os::Event cancel_{true, false};
    std::atomic<bool> goodbyeRequested_{false};
    os::Event goodbyeDone_{true, false};
    std::atomic<bool> enabled_{false};
    // Serialises the decisions to start the thread.
    os::Mutex runLock_;
};

}  // namespace services
