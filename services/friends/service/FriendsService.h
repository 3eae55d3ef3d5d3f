// The friends session ("Orvalis.Friends") on talk service 2: the service
// turns the session on and off, logs in with what the account session hands
// it, tracks the session's state, turns every failed request into a text for
// the user and starts the session again when the server or the connection
// loses it.  It owns the friends packet sender and dispatcher, the presence
// connection (talk service 5), the table of requests waiting for an answer
// and the managers the factory makes.
//
// Threads: turnOn, turnOff, restart, login, the settings hook, the time-out
// sweep and the failure handling run on the application thread; the packet
// listener operations and the request results on the talk connection's
// thread, which hands anything that shows a box or restarts the session to
// the application thread through the main queue.  The service's lock is
// re-entrant.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "base/geometry/Geometry.h"
#include "base/settingsfile/Setting.h"
#include "base/system/Functor.h"
#include "base/text/String.h"
#include "base/threads/MainThreadQueue.h"
#include "base/threads/Mutex.h"
#include "services/account/AccountSession.h"
#include "services/friends/protocol/FriendsPacketListener.h"
#include "services/friends/service/FriendsManagers.h"
#include "services/friends/service/PendingRequest.h"
#include "services/notify/AsyncNotifier.h"
#include "services/transport/TalkListeners.h"

namespace app {
class SoundModuleSeam;
class TimerService;
}  // namespace app
namespace settings {
class Settings;
}

namespace services {

class FriendsPacketDispatcher;
class FriendsPacketSender;
class FriendsServiceUi;
class PositionSharingStream;
class PresenceConnection;
class TalkConnection;

class FriendsServiceListener {
public:
    virtual ~FriendsServiceListener() = default;
    // FriendsService::kStarting, kAuthorized or kTurnedOff.
    virtual void onStateChanged(std::int32_t state) = 0;
};

// What the service works with; none of it is owned, all of it outlives the
// service.
struct FriendsServiceParts {
    FriendsServiceParts(TalkConnection& talkConnection, AccountSession& accountSession,
                        settings::Settings& settingsObject, app::TimerService& timerService,
                        FriendsServiceUi& userInterface)
        : talk(talkConnection),
          account(accountSession),
          settings(settingsObject),
          timers(timerService),
          ui(userInterface) {}

    TalkConnection& talk;
    AccountSession& account;
    settings::Settings& settings;
    app::TimerService& timers;
    FriendsServiceUi& ui;
    // Null: the program has no position sharing stream.
    PositionSharingStream* sharing = nullptr;
    // Null: no sounds.
    app::SoundModuleSeam* sound = nullptr;
    // Null: the service runs without managers.
    FriendsManagerFactory* managers = nullptr;
    // The current UTC time; empty: the system's.
    PendingRequestTable::UtcClock clock;
    // Stops the avatar downloads when the service goes off, so that no
    // picture of the ended session keeps arriving; empty: none to stop.
    std::function<void()> cancelAvatarDownloads;
};

class FriendsService final : public FriendsPacketListener,
                             public PendingRequestHandler,
                             public TalkStatusListener,
                             public AccountSessionClient,
                             private os::SettingListener {
public:
    static constexpr std::int32_t kStarting = 0;
    static constexpr std::int32_t kAuthorized = 1;
    static constexpr std::int32_t kTurnedOff = 2;
    static constexpr std::uint32_t kTalkService = 2;
    static constexpr std::uint32_t kPresenceService = 5;
    static constexpr std::uint32_t kSweepIntervalMs = 5000;
    static constexpr std::int32_t kLoginKind = 0;
    static constexpr std::uint32_t kLoginTimeoutSeconds = 180;
    // Application message: the login timed out.
    static constexpr std::int32_t kLoginTimedOutMessage = 47;

    // Application thread, after the application exists.  Builds the
    // sender, the presence connection, the dispatcher (the service its
    // first listener) and the managers, installs them on talk services 2
    // and 5 and listens to the settings.  Not turned on.
    explicit FriendsService(const FriendsServiceParts& parts);
    ~FriendsService() override;
    FriendsService(const FriendsService&) = delete;
    FriendsService& operator=(const FriendsService&) = delete;

    void turnOn();
    void turnOff() { turnOff(false); }
    void turnOff(bool sendLogout);
    void restart();
    // The last failure's text once (takeLastError), else the state's name.
    std::int32_t stateText(os::String& text);
    std::int32_t state() const;
    void setExchangeInterval(std::int32_t seconds);
    void setPositionMode(bool gps, const os::Point& point);
    std::int32_t notificationCount();
    // The connection's own failure when it has one, else the last failure;
    // either way the stored text is cleared.
    void takeLastError(os::String& text);
    void removeFriend(std::int32_t userId);
    void addListener(FriendsServiceListener* listener);
    void removeListener(FriendsServiceListener* listener);

    UserDirectory* userDirectory();
    PrivateMessagesChannel* privateMessages();
    FriendsListManager* friendsList();
    FriendshipRequestsManager* requests();
    DevicesAroundDirectory* devicesAround();
    OwnAccountManager* ownAccount();
    GroupsManager* groups();
    GroupMessagesChannel* groupMessages();
    DevicePlaceNames* placeNames();
    bool isAuthorized() const { return authorized_.load(); }

    FriendsPacketSender& sender() { return *sender_; }
    FriendsPacketDispatcher& dispatcher() { return *dispatcher_; }
    PresenceConnection& presence() { return *presence_; }
    PendingRequestTable& pending() { return pending_; }

    // --- FriendsPacketListener (talk thread) ---
    void onLoginAccepted(std::uint32_t requestId, const UserRecord& ownUser, std::uint64_t ownDeviceId,
                         const os::String& ownDeviceName, const os::String& sessionKey) override;
    void onRequestResult(std::int32_t requestId, std::uint8_t code) override;
    void onFriends(bool complete, const std::vector<UserRecord>& users,
                   const std::vector<std::int32_t>& removedUserIds) override;
    void onFriendshipRequests(const std::vector<FriendshipRequest>& current,
                              const std::vector<FriendshipRequest>& added,
                              const std::vector<std::int32_t>& removedUserIds) override;
    void onSessionClosed() override;

    // --- the default result handler: always takes the code ---
    bool onResult(PendingRequest& request, std::int32_t code) override;

    // --- TalkStatusListener (talk thread) ---
    void onSessionReset() override;
    void onSessionStarted() override {}
    void onStatus(bool, const os::String&) override {}

    // --- AccountSessionClient (application thread) ---
    void login(const AccountCredentials& credentials) override;
    void cancelled() override;

    // A failed request's consequences, on the application thread.
    void handleFailure(std::int32_t kind, std::int32_t code);
    // The time-out sweep the timer runs.
    void sweep();

private:
    class Sweeper final : public os::Functor {
    public:
        explicit Sweeper(FriendsService& owner) : owner_(owner) {}
        void invoke(std::int32_t, std::intptr_t) override { owner_.sweep(); }

    private:
        FriendsService& owner_;
    };

    // The sender's packets on their way to the connection: notes that the
    // session in the server's hands holds some of them.
    class SentPackets final : public TalkPacketSource {
    public:
        SentPackets(TalkPacketSource& source, std::atomic<bool>& sent) : source_(source), sent_(sent) {}
        bool hasPackets() override { return source_.hasPackets(); }
        bool nextPacket(os::OutputStream& body, std::uint8_t& version, std::uint8_t& type) override;
        bool finalPacket(os::OutputStream& body, std::uint8_t& version, std::uint8_t& type) override {
            return source_.finalPacket(body, version, type);
        }
        void lock() override { source_.lock(); }
        void unlock() override { source_.unlock(); }

    private:
        TalkPacketSource& source_;
        std::atomic<bool>& sent_;
    };

    void settingsChanged(const os::List<os::Setting*>& changed) override;
    void resetSession();
    void restartSession();
    void postState(std::int32_t state);
    void postToMain(std::function<void()> work);
    void sendPresenceFromSettings();
    os::Point fakePosition();
    bool usesFakePosition();

    TalkConnection& talk_;
    AccountSession& account_;
    settings::Settings& settings_;
    app::TimerService& timers_;
    FriendsServiceUi& ui_;
    PositionSharingStream* sharing_;
    std::function<void()> cancelAvatarDownloads_;
    app::SoundModuleSeam* sound_;

    os::Mutex lock_;
    os::String lastError_;
    std::int32_t timerId_ = -1;
    std::atomic<bool> turnedOn_{false};
    std::atomic<bool> authorized_{false};
    AccountCredentials credentials_;
    AsyncNotifier notifier_;
    os::MainThreadQueue mainQueue_;
    PendingRequestTable pending_;
    Sweeper sweeper_{*this};

    std::unique_ptr<PresenceConnection> presence_;
    std::unique_ptr<FriendsPacketSender> sender_;
    std::unique_ptr<FriendsPacketDispatcher> dispatcher_;
    // Talk thread: a friends packet went out in the current talk session.
    std::atomic<bool> sentInSession_{false};
    std::unique_ptr<SentPackets> sentPackets_;
    std::unique_ptr<FriendsManagers> managers_;
};

}  // namespace services
