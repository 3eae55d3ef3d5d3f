// The friends server's side of talk services 2, 3 and 5 on a TalkPeer: it
// answers each login as the account it holds says (accepted with the own
// user, profile, devices and session key, or refused with a result code),
// then sends what the account's world holds (friends with their devices,
// presence and positions, the own profile and device states, devices
// around, friendship requests, messages, groups).  It answers each request
// that has an answer of its own from that world (message sends, history
// pages, device owners, user and group searches, users' profiles, member
// and ban pages, created groups, ban flags) and every other request with a
// result code; a type can be made to fail with a code of its own.  It
// records what the client sends on all three services and can go silent
// (answer nothing) and come back.  Written from the wire format with the
// friends byte builders and request decoders, apart from the client.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "services/friends/testing/FriendsPacketBuilder.h"
#include "services/friends/testing/FriendsPacketDecoder.h"

namespace services::testing {

class TalkPeer;
struct TalkPeerPacket;

// The account the peer knows and what it sends after each accepted login
// (empty lists are not sent).
struct FriendsPeerAccount {
    std::string login = "driver";
    // The password, or the session key handed out, logs in.
    std::string password = "secret";
    std::int32_t userId = 1001;
    std::string nickname = "Driver";
    std::uint64_t deviceId = 0x0000000100000002ull;
    std::string deviceName = "Orvalis test device";
    // Handed to the client at each accepted login; empty: none.
    std::string sessionKey = "session-key";

    // The login answer's own profile after the nickname, and the own
    // devices after this one.
    std::vector<ProfileChange> profile;
    std::vector<NamedDevice> ownDevices;

    std::vector<FriendListEntry> friends;        // type 3, complete
    std::vector<DeviceOnline> devicesOnline;     // type 8
    std::vector<UserOnline> usersOnline;         // type 8
    std::vector<PositionEntry> ownPositions;     // type 12, first section
    std::vector<PositionEntry> friendPositions;  // type 12, second section
    std::vector<PositionEntry> aroundPositions;  // type 12, third section
    std::vector<ProfileChange> ownProfile;       // type 84, complete
    std::vector<DeviceState> ownDeviceStates;    // type 54
    std::vector<RequestEntry> requests;          // type 34
    std::vector<WireMessage> messages;           // type 24
    std::vector<GroupEntry> groups;              // type 51, complete

    // The messages the server keeps, newest first.  A history request
    // (type 28) is answered (type 29) with its page (page × page size on)
    // of those in its conversation: kind 0 the messages whose user id is
    // the asked peer, kind 1 those whose group id is; with a before time,
    // only the older ones.
    std::vector<WireMessage> history;
    // The owners of devices: a type 43 request is answered (type 44) with
    // each owner of an asked device, listing only the asked devices.
    std::vector<UserDevicesEntry> owners;
    // Every user search (type 30) is answered with these (type 31).
    std::vector<FoundUser> foundUsers;
    // The profiles a type 71 request is answered from (type 72), for the
    // asked ids known here, in the order asked.
    std::vector<UserInfoEntry> users;
    // Every group search (type 47) is answered with these (type 48).
    std::vector<GroupRecord> foundGroups;
    // Member (type 57) and ban (type 77) pages by group id, answered as
    // type 70 from entry page × page size on; a ban flag request (type 80)
    // finds its user banned when the group's ban list bans it (type 81).
    std::map<std::int32_t, std::vector<MemberEntry>> members;
    std::map<std::int32_t, std::vector<MemberEntry>> banned;
    // A sent message (type 22) is accepted (type 23) with the next id from
    // here, at this time (0: the clock's); a created group (type 59, answered with type 60)
    // gets the next group id from here, the own user as owner, and joins
    // the groups.
    std::uint64_t nextMessageId = 900001;
    std::int32_t messageTime = 1800000000;
    std::int32_t nextGroupId = 5001;
};

// A friend with one listed, online device at a point, as FriendsPeerAccount
// holds it; avatarUrl, when not empty, is its profile field 3.
void addFriend(FriendsPeerAccount& account, std::int32_t userId, const std::string& nickname,
               std::uint64_t deviceId, const std::string& deviceName, std::uint32_t x, std::uint32_t y,
               std::uint32_t time, const std::string& avatarUrl = {});
// A device around at a point (type 12, third section) and its owner with
// that device for the owners' answer.
void addDeviceAround(FriendsPeerAccount& account, std::uint64_t deviceId, std::uint32_t x, std::uint32_t y,
                     std::uint32_t time, std::int32_t ownerId, const std::string& nickname,
                     const std::string& deviceName);

class FriendsPeer {
public:
    static constexpr std::uint8_t kService = 2;
    static constexpr std::uint8_t kPositionService = 3;
    static constexpr std::uint8_t kPresenceService = 5;
    // The result code of a wrong login or password.
    static constexpr std::uint8_t kWrongPassword = 23;

    // Registers for services 2, 3 and 5 on peer, which must outlive it.
    explicit FriendsPeer(TalkPeer& peer, FriendsPeerAccount account = {});
    // Unregisters.
    ~FriendsPeer();
    FriendsPeer(const FriendsPeer&) = delete;
    FriendsPeer& operator=(const FriendsPeer&) = delete;

    void setAccount(const FriendsPeerAccount& account);
    // Changes the account in place, under the peer's lock, so that what
    // the peer changed itself (ids handed out, groups created) stays;
    // change must not call the peer.
    void changeAccount(const std::function<void(FriendsPeerAccount&)>& change);
    FriendsPeerAccount account() const;
    // Every login from now on is refused with this code whatever it says;
    // nullopt returns to checking the account.
    void setLoginCode(std::optional<std::uint8_t> code);
    // The code every request without an answer of its own is answered
    // with (0 at first).
    void setResultCode(std::uint8_t code);
    // Every request of the type is answered with code (type 2) in place of
    // its answer, a login included; nullopt gives the type its answer back.
    void setResultCode(std::uint8_t type, std::optional<std::uint8_t> code);
    // Silent: nothing the client sends is answered (it is still recorded).
    // Coming back, the peer answers what it held back meanwhile, in the
    // order it came, as a slow server would; the observer is told of each
    // again once it is answered.
    void setSilent(bool silent);
    bool isSilent() const;

    // The server's own packets; false when no client is connected.
    bool sendLoginAccepted(std::uint32_t requestId);
    bool sendResult(std::uint32_t requestId, std::uint8_t code);
    bool sendSessionClosed();
    bool sendPacket(const FriendsPacketBytes& packet);
    // Incoming messages (type 24, user and group ones alike), the last the
    // newest: a message without an id takes the next message id, and each
    // joins the history before the older ones, so that later history pages
    // hold it as the server's would.
    bool pushMessages(std::vector<WireMessage> messages);
    // What follows an accepted login: the account's world, each packet
    // that has something to say.
    bool sendWorld();

    // Told of every service-2 request after the peer answered it, on the
    // peer's thread; null removes it.
    using Observer = std::function<void(const FriendsRequest& request)>;
    void setObserver(Observer observer);

    // Bounded waits (TalkPeer::kWaitMs): until that many of the type came
    // in all.
    bool waitForRequests(std::uint8_t type, std::size_t count);
    bool waitForPresence(std::size_t count);
    bool waitForPositions(std::size_t count);
    // Service 2, decoded, in arrival order.
    std::vector<FriendsRequest> requests() const;
    std::vector<FriendsRequest> requestsOf(std::uint8_t type) const;
    std::vector<PresenceRequest> presence() const;
    // The position sharing packets' bodies (service 3).
    std::vector<std::string> positions() const;
    // Packets that did not decode.
    std::size_t malformed() const;

private:
    void onFriendsPacket(const TalkPeerPacket& packet);
    void onPresencePacket(const TalkPeerPacket& packet);
    void onPositionPacket(const TalkPeerPacket& packet);
    void answer(const FriendsRequest& request);
    void answerLogin(std::uint32_t requestId, const LoginRequest& login);
    // The packet answering a request that has an answer of its own, from
    // the account (which it may change); nullopt for the others.
    std::optional<FriendsPacketBytes> answerOf(const FriendsRequest& request);
    bool waitFor(const std::function<bool()>& done);

    // Closed by the destructor, so that no handler runs past it.
    struct Gate {
        std::mutex lock;
        bool open = true;
    };

    TalkPeer& peer_;
    std::shared_ptr<Gate> gate_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    FriendsPeerAccount account_;
    std::optional<std::uint8_t> loginCode_;
    std::uint8_t resultCode_ = 0;
    std::map<std::uint8_t, std::uint8_t> typeCodes_;
    bool silent_ = false;
    Observer observer_;
    std::vector<FriendsRequest> requests_;
    std::vector<FriendsRequest> held_;
    std::vector<PresenceRequest> presence_;
    std::vector<std::string> positions_;
    std::size_t malformed_ = 0;
};

}  // namespace services::testing
