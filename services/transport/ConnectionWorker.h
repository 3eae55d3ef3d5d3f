// The pump of one long-lived connection: connects (after the permission
// check the connection makes), retries every second while it cannot, and
// keeps the state its owner reports.  The owner's thread runs the loop; the
// worker's stop event ends a pending attempt and the pause between two.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "base/settingsfile/Setting.h"
#include "base/threads/Event.h"
#include "base/threads/Mutex.h"

namespace app {
class TrafficCounters;
}

namespace net {
class NetConnection;
class NetStream;
}  // namespace net

namespace os {
class InputStream;
class OutputStream;
}  // namespace os

namespace services {

class ConnectionWorker : public os::SettingListener {
public:
    enum State : std::int32_t {
        STATE_IDLE = 0,
        STATE_CONNECTING = 1,
        // The last attempt failed although internet use is allowed.
        STATE_RETRYING = 2,
        // The permission check refused the last attempt.
        STATE_FORBIDDEN = 3,
        STATE_CONNECTED = 4,
    };
    static constexpr std::int32_t kRetryPauseMs = 1000;

    // Takes the connection; the counters (may be null) stay the caller's.
    // Listens to InetPermission.
    ConnectionWorker(std::unique_ptr<net::NetConnection> connection, app::TrafficCounters* counters);
    ~ConnectionWorker() override;
    ConnectionWorker(const ConnectionWorker&) = delete;
    ConnectionWorker& operator=(const ConnectionWorker&) = delete;

    // InetPermission changed: the connection's permission check decides
    // whether serving may go on.
    void settingsChanged(const os::List<os::Setting*>& settings) override;

    std::int32_t state() const { return state_.load(std::memory_order_acquire); }
    // The status clients see: 0 idle, 1 connecting, 2 retrying or forbidden
    // (with the connection's text), 3 connected.
    std::int32_t statusCode() const;
    os::String statusText();
    bool internetAllowed();

protected:
    // Reads and handles one incoming message.
    virtual void readMessage(os::InputStream& input) = 0;
    // Writes everything waiting to be sent.
    virtual void writeMessages(os::OutputStream& output) = 0;
    // Connection thread, after each change of the state.
    virtual void onStateChanged() {}

    // Until it connects (true) or the stop event is set (false).
    bool connect();
    // The connection loop, for the owner's thread.
    void runLoop();
    void setState(std::int32_t state);

    net::NetStream& stream() { return *stream_; }
    os::Event& workerStopEvent() { return stopEvent_; }

private:
    void setInternetAllowed(bool allowed);

    std::unique_ptr<net::NetStream> stream_;
    bool internetAllowed_ = true;
    os::Mutex internetAllowedLock_;
    os::Event stopEvent_{true, false};
    std::atomic<std::int32_t> state_{STATE_IDLE};
    bool listening_ = false;
};

}  // namespace services
