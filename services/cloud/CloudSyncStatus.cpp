/*
 * Reduces three inputs, the switch, the connection and the channels' state, to one code and one
 * text. Setters store a value only when it differs and then call announce(), which writes the log
 * line and posts the application message. The code is not stored but worked out from the inputs at
 * each read, so it can't lag behind them. Public methods take the one mutex; the helpers ending in
 * Locked, and announce(), expect the caller to hold it already.
 */
#include "services/cloud/CloudSyncStatus.h"

#include "base/log/Log.h"
#include "base/system/ApplicationBaseSeam.h"
#include "base/text/Translate.h"
#include "services/cloud/CloudSyncControl.h"

namespace services {

void CloudSyncStatus::setTurnedOn(bool on) {
    os::MutexLock hold(lock_);
    if (turnedOn_ == on) return;
    turnedOn_ = on;
    announce();
}

void CloudSyncStatus::setConnection(std::int32_t code, const os::String& text) {
    os::MutexLock hold(lock_);
    // The text counts as well as the code: a second failure with another text is a change and is
    // announced again.
    if (connectionState_ == code && errorText_.equals(text)) return;
    connectionState_ = code;
    errorText_ = text;
    announce();
}

void CloudSyncStatus::setSyncState(std::int32_t state) {
    os::MutexLock hold(lock_);
    if (syncState_ == state) return;
    syncState_ = state;
    announce();
}

bool CloudSyncStatus::turnedOn() {
    os::MutexLock hold(lock_);
    return turnedOn_;
}

std::int32_t CloudSyncStatus::connectionState() {
    os::MutexLock hold(lock_);
    return connectionState_;
}

std::int32_t CloudSyncStatus::syncState() {
    os::MutexLock hold(lock_);
    return syncState_;
}

std::int32_t CloudSyncStatus::code() {
    os::MutexLock hold(lock_);
    return codeLocked();
}

std::int32_t CloudSyncStatus::codeAndText(os::String& text) {
    os::MutexLock hold(lock_);
    return codeAndTextLocked(text);
}

std::int32_t CloudSyncStatus::codeAndTextLocked(os::String& text) const {
    const std::int32_t code = codeLocked();
    switch (code) {
    case CloudSyncControl::kStatusOff:
        text = os::tr(u"Turned off");
        break;
    case CloudSyncControl::kStatusSynchronized:
        text = os::tr(u"Synchronized");
        break;
    case CloudSyncControl::kStatusInProgress:
        text = os::tr(u"Synchronization in progress");
        break;
    default:
        // A failure of the channels lands here too, so it shows the connection's text if one is
        // stored and the general wording only when that is empty.
        text = errorText_.isEmpty() ? os::tr(u"Synchronization error") : errorText_;
        break;
    }
    return code;
}

std::int32_t CloudSyncStatus::codeLocked() const {
    // The order ranks the inputs: with the switch on, connection 2 and channels at 3 give the
    // error, not progress.
    if (!turnedOn_) return CloudSyncControl::kStatusOff;
    if (connectionState_ == 2) return CloudSyncControl::kStatusError;
    switch (syncState_) {
    case 0:
    case 1:
        return CloudSyncControl::kStatusSynchronized;
    case 3:
        return CloudSyncControl::kStatusInProgress;
    default:
        return CloudSyncControl::kStatusError;
    }
}

void CloudSyncStatus::announce() {
    // The log tells each status as the user would read it, once per change
    // of what is shown; the texts carry no account data.
    os::String text;
    const std::int32_t code = codeAndTextLocked(text);
    // The message below goes out even when this finds nothing new, as when the connection moves
    // from 1 to 3 while the shown status stays the same.
    if (code != loggedCode_ || !text.equals(loggedText_)) {
        loggedCode_ = code;
        loggedText_ = text;
        os::Log::printf(u"cloud: status \"%ls\"", text);
    }
    if (os::ApplicationBaseSeam* application = os::ApplicationBaseSeam::instance())
        application->postMessage(kChangedMessage, 0);
}

}  // namespace services
