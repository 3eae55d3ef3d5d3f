#include "services/friends/service/FriendsService.h"

#include <utility>

#include "app/host/TimerService.h"
#include "app/servertalk/ClientIdentity.h"
#include "app/sound/SoundItems.h"
#include "app/sound/SoundModuleSeam.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/ApplicationBaseSeam.h"
#include "base/text/Translate.h"
#include "services/friends/protocol/FriendsPacketDispatcher.h"
#include "services/friends/protocol/FriendsPacketSender.h"
#include "services/friends/protocol/PositionSharingStream.h"
#include "services/friends/protocol/PresenceConnection.h"
#include "services/friends/service/FriendsServiceUi.h"
#include "services/transport/TalkConnection.h"
#include "settings/Settings.h"

namespace services {
namespace {

class StateEvent final : public ListenerEvent<FriendsServiceListener> {
public:
    explicit StateEvent(std::int32_t state) : state_(state) {}

protected:
    void deliver(FriendsServiceListener& listener) override { listener.onStateChanged(state_); }

private:
    std::int32_t state_;
};

// One piece of work for the application thread.
class MainWork final : public os::Functor {
public:
    explicit MainWork(std::function<void()> work) : work_(std::move(work)) {}
    void invoke(std::int32_t, std::intptr_t) override { work_(); }

private:
    std::function<void()> work_;
};

}  // namespace

FriendsService::FriendsService(const FriendsServiceParts& parts)
    : talk_(parts.talk),
      account_(parts.account),
      settings_(parts.settings),
      timers_(parts.timers),
      ui_(parts.ui),
      sharing_(parts.sharing),
      cancelAvatarDownloads_(parts.cancelAvatarDownloads),
      sound_(parts.sound),
      pending_(this, parts.clock) {
    sender_ = std::make_unique<FriendsPacketSender>(&talk_, &pending_);
    presence_ = std::make_unique<PresenceConnection>(&talk_);
    dispatcher_ = std::make_unique<FriendsPacketDispatcher>();
    dispatcher_->addListener(this);
    if (parts.managers != nullptr) managers_ = parts.managers->makeManagers(*sender_, pending_, *dispatcher_);

    talk_.setServiceHandler(dispatcher_.get(), kTalkService);
    talk_.setServiceListener(presence_->asPacketSource(), kPresenceService);
    sentPackets_ = std::make_unique<SentPackets>(*sender_->asPacketSource(), sentInSession_);
    talk_.setServiceListener(sentPackets_.get(), kTalkService);

    os::SettingsRegistry& registry = settings_.registry();
    registry.addListener(this, settings_.FriendsServiceEnabled);
    registry.addListener(this, settings_.PositionsExchangeFrequency);
    registry.addListener(this, settings_.FriendsUseFakePosition);
    registry.addListener(this, settings_.FriendsFakePositionX);
    registry.addListener(this, settings_.FriendsFakePositionY);
}

FriendsService::~FriendsService() {
    account_.removeClient(this);
    settings_.registry().removeListenerFromAll(this);
    {
        os::MutexLock held(lock_);
        // The program turns the service off before it goes; a service that
        // is still on leaves the connection and the timer here.
        if (turnedOn_.load()) {
            turnedOn_ = false;
            timers_.killTimer(timerId_);
            timerId_ = -1;
            if (sharing_ != nullptr) sharing_->stop(false, true);
            talk_.removeStatusListener(this);
        }
    }
    talk_.setServiceHandler(nullptr, kTalkService);
    talk_.setServiceListener(nullptr, kPresenceService);
    talk_.setServiceListener(nullptr, kTalkService);
    managers_.reset();
    sentPackets_.reset();
    dispatcher_.reset();
    sender_.reset();
    presence_.reset();
}

// ---- on and off ----

void FriendsService::turnOn() {
    if (turnedOn_.load()) return;
    // What went out before (a logout) belongs to no session of ours.
    sentInSession_ = false;
    // Outside the lock: the first client starts the connection's thread,
    // which first waits for a run that is still ending, and that run may be
    // waiting for the lock in a packet listener.  Only the application
    // thread turns the service on and off.
    talk_.addStatusListener(this);
    os::MutexLock held(lock_);
    if (turnedOn_.load()) return;
    turnedOn_ = true;
    lastError_ = os::String();
    timerId_ = timers_.startTimer(kSweepIntervalMs, &sweeper_);
    if (sharing_ != nullptr) sharing_->start(false, true);
    account_.requestCredentials(this, AccountSession::kPlainRequest);
    postState(kStarting);
}

void FriendsService::turnOff(bool sendLogout) {
    os::MutexLock held(lock_);
    if (!turnedOn_.load()) return;
    turnedOn_ = false;
    resetSession();
    if (sendLogout) sender_->sendLogout();
    timers_.killTimer(timerId_);
    timerId_ = -1;
    if (sharing_ != nullptr) sharing_->stop(false, true);
    postState(kTurnedOff);
    talk_.removeStatusListener(this);
    if (cancelAvatarDownloads_) cancelAvatarDownloads_();
}

void FriendsService::restart() {
    os::MutexLock held(lock_);
    restartSession();
}

void FriendsService::resetSession() {
    authorized_ = false;
    pending_.cancelAll();
    if (managers_) managers_->resetSession();
}

void FriendsService::restartSession() {
    // A restart that was posted before the service was turned off has
    // nothing left to restart.
    if (!turnedOn_.load()) return;
    resetSession();
    postState(kTurnedOff);
    account_.requestCredentials(this, AccountSession::kPlainRequest);
    postState(kStarting);
}

void FriendsService::postState(std::int32_t state) { notifier_.post(new StateEvent(state)); }

void FriendsService::postToMain(std::function<void()> work) {
    mainQueue_.post(new MainWork(std::move(work)));
}

// ---- state ----

std::int32_t FriendsService::state() const {
    if (authorized_.load()) return kAuthorized;
    return turnedOn_.load() ? kStarting : kTurnedOff;
}

std::int32_t FriendsService::stateText(os::String& text) {
    takeLastError(text);
    const std::int32_t current = state();
    if (text.isEmpty()) {
        static constexpr const char16_t* kNames[] = {u"Starting", u"Authorized", u"Turned off"};
        text = os::tr(kNames[current]);
    }
    return current;
}

void FriendsService::takeLastError(os::String& text) {
    os::MutexLock held(lock_);
    if (!talk_.connectionErrorText().isEmpty())
        text = os::tr(u"Server is unavailable. Check your Internet connection.");
    else
        text = lastError_;
    lastError_ = os::String();
}

std::int32_t FriendsService::notificationCount() { return managers_ ? managers_->notificationCount() : 0; }

void FriendsService::removeFriend(std::int32_t userId) {
    if (managers_) managers_->removeFriend(userId);
}

void FriendsService::addListener(FriendsServiceListener* listener) { notifier_.addListener(listener); }

void FriendsService::removeListener(FriendsServiceListener* listener) { notifier_.removeListener(listener); }

UserDirectory* FriendsService::userDirectory() { return managers_ ? managers_->userDirectory() : nullptr; }
PrivateMessagesChannel* FriendsService::privateMessages() {
    return managers_ ? managers_->privateMessages() : nullptr;
}
FriendsListManager* FriendsService::friendsList() { return managers_ ? managers_->friendsList() : nullptr; }
FriendshipRequestsManager* FriendsService::requests() { return managers_ ? managers_->requests() : nullptr; }
DevicesAroundDirectory* FriendsService::devicesAround() {
    return managers_ ? managers_->devicesAround() : nullptr;
}
OwnAccountManager* FriendsService::ownAccount() { return managers_ ? managers_->ownAccount() : nullptr; }
GroupsManager* FriendsService::groups() { return managers_ ? managers_->groups() : nullptr; }
GroupMessagesChannel* FriendsService::groupMessages() {
    return managers_ ? managers_->groupMessages() : nullptr;
}
DevicePlaceNames* FriendsService::placeNames() { return managers_ ? managers_->placeNames() : nullptr; }

// ---- presence ----

void FriendsService::setExchangeInterval(std::int32_t seconds) {
    PresenceRecord record;
    record.hasInterval = true;
    record.interval = static_cast<std::uint32_t>(seconds);
    record.hasPosition = false;
    record.gpsPosition = true;
    presence_->sendPresence(record);
}

void FriendsService::setPositionMode(bool gps, const os::Point& point) {
    PresenceRecord record;
    record.hasInterval = false;
    record.interval = 10;
    record.hasPosition = true;
    record.gpsPosition = gps;
    record.x = static_cast<std::uint32_t>(point.x);
    record.y = static_cast<std::uint32_t>(point.y);
    presence_->sendPresence(record);
}

bool FriendsService::usesFakePosition() { return settings_.FriendsUseFakePosition.get(); }

os::Point FriendsService::fakePosition() {
    // The settings hold twice the map coordinate.
    const auto x = static_cast<std::int32_t>(settings_.FriendsFakePositionX.get());
    const auto y = static_cast<std::int32_t>(settings_.FriendsFakePositionY.get());
    return os::Point{x >> 1, y >> 1};
}

void FriendsService::sendPresenceFromSettings() {
    const os::Point point = fakePosition();
    PresenceRecord record;
    record.hasInterval = true;
    record.interval = settings_.PositionsExchangeFrequency.get();
    record.hasPosition = true;
    record.gpsPosition = !usesFakePosition();
    record.x = static_cast<std::uint32_t>(point.x);
    record.y = static_cast<std::uint32_t>(point.y);
    presence_->sendPresence(record);
}

void FriendsService::settingsChanged(const os::List<os::Setting*>& changed) {
    bool modeChanged = false;
    bool pointChanged = false;
    for (os::Setting* setting : changed) {
        if (setting == &settings_.PositionsExchangeFrequency) {
            setExchangeInterval(static_cast<std::int32_t>(settings_.PositionsExchangeFrequency.get()));
        } else if (setting == &settings_.FriendsServiceEnabled) {
            if (settings_.FriendsServiceEnabled.get())
                turnOn();
            else
                turnOff(true);
        } else if (setting == &settings_.FriendsUseFakePosition) {
            modeChanged = true;
        } else if (setting == &settings_.FriendsFakePositionX || setting == &settings_.FriendsFakePositionY) {
            pointChanged = true;
        }
    }
    const bool fake = usesFakePosition();
    if (modeChanged || (pointChanged && fake)) setPositionMode(!fake, fakePosition());
}

// ---- login ----

void FriendsService::login(const AccountCredentials& credentials) {
    os::MutexLock held(lock_);
    // An answer of the account session that comes after a turnOff would
    // log in a session nobody wants.
    if (!turnedOn_.load()) return;
    credentials_ = credentials;
    sender_->sendLogin(credentials.login, credentials.kind, credentials.secret, app::deviceIdentifier(),
                       PendingTerms{kLoginKind, kLoginTimeoutSeconds, this});
}

void FriendsService::cancelled() { settings_.FriendsServiceEnabled.set(false); }

void FriendsService::onLoginAccepted(std::uint32_t requestId, const UserRecord& ownUser,
                                     std::uint64_t ownDeviceId, const os::String& ownDeviceName,
                                     const os::String& sessionKey) {
    {
        // Taken under the lock, as a reset empties the table under it: a
        // login that a turnOff or a restart dropped cannot authorize the
        // session after it.
        os::MutexLock held(lock_);
        if (!pending_.take(requestId, kLoginKind)) return;
        authorized_ = true;
    }
    if (!sessionKey.isEmpty()) account_.storeSecret(sessionKey, AccountCredentials::kToken);
    settings_.FriendsShowRegisterButton.set(false);
    if (managers_) managers_->loginAccepted(ownUser, ownDeviceId, ownDeviceName);
    os::MutexLock held(lock_);
    // A reset meanwhile has told its own state already.
    if (authorized_.load()) postState(kAuthorized);
}

// ---- results and failures ----

void FriendsService::onRequestResult(std::int32_t requestId, std::uint8_t code) {
    PendingRequestRef request =
        pending_.take(static_cast<std::uint32_t>(requestId), PendingRequestTable::kAnyKind);
    if (request) pending_.resolve(*request, code);
}

bool FriendsService::onResult(PendingRequest& request, std::int32_t code) {
    if (code == PendingRequestTable::kSessionReset) return true;
    const std::int32_t kind = request.kind();
    if (code == 0 && kind != kLoginKind) return true;
    postToMain([this, kind, code] { handleFailure(kind, code); });
    return true;
}

void FriendsService::handleFailure(std::int32_t kind, std::int32_t code) {
    // A failure that waited in the queue while the service was turned off
    // belongs to a session nobody wants any more.
    if (!turnedOn_.load()) return;
    // The boxes are shown without the lock: the talk thread's callbacks take
    // it, and a box stays open as long as the user likes.
    if (kind != kLoginKind) {
        if (code == 0) return;
        os::String reason;
        if (code == 10)
            reason = os::tr(u"Session expired");
        else if (code == PendingRequestTable::kTimedOut)
            reason = os::tr(u"Server does not respond");
        else
            reason = os::String::format(os::tr(u"Unexpected error occured (code %d)").c_str(), code);
        os::String shown;
        {
            os::MutexLock held(lock_);
            lastError_ = os::tr(u"Orvalis.Friends connection has been broken: ") + reason;
            shown = lastError_;
        }
        ui_.showError(shown);
        restart();
        return;
    }
    switch (code) {
    case 21:
    case 23: {
        {
            os::MutexLock held(lock_);
            lastError_ = os::tr(u"Authentication failed: wrong login/password");
        }
        os::String text;
        takeLastError(text);
        ui_.showFriendsError(text, false);
        os::MutexLock held(lock_);
        account_.rejectCredentials(credentials_);
        // The box runs the application's messages: a service turned off
        // while it stood asks for no login.
        if (turnedOn_.load()) account_.requestCredentials(this, AccountSession::kPlainRequest);
        break;
    }
    case 22:
        account_.requestCredentials(this, AccountSession::kDeviceNotRegistered);
        break;
    case PendingRequestTable::kTimedOut: {
        os::MutexLock held(lock_);
        lastError_ = os::tr(u"Authentication timed out");
        if (os::ApplicationBaseSeam* application = os::ApplicationBaseSeam::instance())
            application->postMessage(kLoginTimedOutMessage, 0);
        restartSession();
        break;
    }
    default: {
        {
            os::MutexLock held(lock_);
            lastError_ =
                os::String::format(os::tr(u"Unexpected authentication error occured (code %d)").c_str(),
                                   code);
        }
        os::String text;
        takeLastError(text);
        if (ui_.askRetry(text))
            restart();
        else
            settings_.FriendsServiceEnabled.set(false);
        break;
    }
    }
}

void FriendsService::sweep() { pending_.sweep(); }

// ---- other packets ----

void FriendsService::onFriends(bool, const std::vector<UserRecord>&, const std::vector<std::int32_t>&) {
    if (state() == kAuthorized) sendPresenceFromSettings();
}

void FriendsService::onFriendshipRequests(const std::vector<FriendshipRequest>&,
                                          const std::vector<FriendshipRequest>& added,
                                          const std::vector<std::int32_t>&) {
    if (state() != kAuthorized || added.empty() || sound_ == nullptr) return;
    sound_->enqueue(new app::FriendsSoundItem(0), false);
}

void FriendsService::onSessionClosed() {
    postToMain([this] { restart(); });
}

void FriendsService::onSessionReset() {
    // The connection reports a reset also when it opens its first session,
    // and again when it opens a new one after the server broke the last:
    // only a session that carried friends packets took the friends session
    // with it.  What still waits in the sender goes out in the new one.
    if (!sentInSession_.exchange(false)) return;
    postToMain([this] { restart(); });
}

bool FriendsService::SentPackets::nextPacket(os::OutputStream& body, std::uint8_t& version,
                                             std::uint8_t& type) {
    if (!source_.nextPacket(body, version, type)) return false;
    sent_ = true;
    return true;
}

}  // namespace services
