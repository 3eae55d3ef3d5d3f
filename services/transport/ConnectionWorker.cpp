/*
 * Runs a connect-and-pump loop: runLoop gets an open connection from connect, then passes the
 * stream's input and output to the subclass hooks until the stop event, a withdrawn permission or
 * an I/O error ends that round. settingsChanged meets the loop through internetAllowed_, which
 * connect also rewrites after an attempt, so the flag sits behind a mutex. State changes go
 * through an atomic, which lets other threads read the status without that lock.
 */
#include "services/transport/ConnectionWorker.h"

#include "app/online/ConnectionPermission.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/Exception.h"
#include "net/tls/NetConnection.h"
#include "net/tls/NetStream.h"
#include "settings/Settings.h"

namespace services {

ConnectionWorker::ConnectionWorker(std::unique_ptr<net::NetConnection> connection,
                                   app::TrafficCounters* counters)
    : stream_(std::make_unique<net::NetStream>(std::move(connection), counters)) {
    settings::Settings& all = settings::Settings::instance();
    all.registry().addListener(this, all.InetPermission);
    listening_ = true;
}

ConnectionWorker::~ConnectionWorker() {
    if (listening_)
        settings::Settings::instance().removeListener(this, settings::Settings::instance().InetPermission);
}

void ConnectionWorker::settingsChanged(const os::List<os::Setting*>& settings) {
    settings::Settings& all = settings::Settings::instance();
    bool ours = false;
    // Settings are matched by address, so the object in the list has to be the very one the
    // constructor registered for.
    for (const os::Setting* setting : settings) ours = ours || setting == &all.InetPermission;
    if (!ours) return;
    std::int32_t code = app::ConnectionPermission::kAllowed;
    stream_->connection().checkPermission(&code);
    setInternetAllowed(code == app::ConnectionPermission::kAllowed);
}

std::int32_t ConnectionWorker::statusCode() const {
    switch (state()) {
    case STATE_CONNECTING:
        return 1;
    case STATE_RETRYING:
    case STATE_FORBIDDEN:
        return 2;
    case STATE_CONNECTED:
        return 3;
    default:
        return 0;
    }
}

os::String ConnectionWorker::statusText() {
    if (statusCode() != 2) return os::String();
    return stream_->connection().errorText();
}

bool ConnectionWorker::internetAllowed() {
    os::MutexLock lock(internetAllowedLock_);
    return internetAllowed_;
}

void ConnectionWorker::setInternetAllowed(bool allowed) {
    os::MutexLock lock(internetAllowedLock_);
    internetAllowed_ = allowed;
}

void ConnectionWorker::setState(std::int32_t state) {
    // The exchange yields the previous state, so a second failed attempt in a row (RETRYING to
    // RETRYING) does not call the hook again.
    if (state_.exchange(state, std::memory_order_acq_rel) != state) onStateChanged();
}

bool ConnectionWorker::connect() {
    setState(STATE_CONNECTING);
    for (;;) {
        if (stopEvent_.isSet()) return false;
        std::int32_t code = app::ConnectionPermission::kAllowed;
        const bool opened = stream_->connection().open(&stopEvent_, &code);
        const bool refused = !opened && (code == app::ConnectionPermission::kForbidden ||
                                         code == app::ConnectionPermission::kCellularForbidden ||
                                         code == app::ConnectionPermission::kRoamingForbidden);
        // Written on success too: a false left by an earlier refusal would make runLoop skip its
        // inner loop and close the fresh connection.
        setInternetAllowed(!refused);
        if (opened) {
            setState(STATE_CONNECTED);
            return true;
        }
        setState(refused ? STATE_FORBIDDEN : STATE_RETRYING);
        // Setting the stop event cuts this pause short, and the check at the top of the loop then
        // returns false.
        stopEvent_.wait(kRetryPauseMs);
    }
}

void ConnectionWorker::runLoop() {
    net::NetConnection& connection = stream_->connection();
    while (!stopEvent_.isSet()) {
        if (!connect()) break;
        try {
            while (!stopEvent_.isSet() && internetAllowed()) {
                // Writing does not depend on input having arrived, so queued messages still go out
                // while the peer is silent.
                if (connection.waitReadable(100)) readMessage(stream_->input());
                writeMessages(stream_->output());
            }
            if (!internetAllowed()) connection.close();
        } catch (const os::IOException&) {
            connection.close();
        }
    }
    connection.close();
    stopEvent_.set();
    setState(STATE_IDLE);
}

}  // namespace services
