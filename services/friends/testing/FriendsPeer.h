// The friends server's side of talk services 2, 3 and 5 on a TalkPeer: it
// answers each login as the account it holds says (accepted with the own
// user, device and session key, or refused with a result code), then sends
// what the account's world holds (friends with their devices and
// positions, friendship requests, messages, groups); it answers history
// requests with the world's page and every other request with a result
// code, and records what the client sends on all three services.  It can
// go silent (answer nothing) and come back.  Written from the wire format
// with the friends byte builders and request decoders, apart from the
// client.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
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

    std::vector<FriendListEntry> friends;        // type 3, complete
    std::vector<PositionEntry> friendPositions;  // type 12, second section
    std::vector<RequestEntry> requests;          // type 34
    std::vector<WireMessage> messages;           // type 24
    std::vector<GroupEntry> groups;              // type 51, complete
    // The page every history request (type 28) is answered with.
    std::vector<WireMessage> history;
};

// A friend with one named device at a point, as FriendsPeerAccount holds it.
void addFriend(FriendsPeerAccount& account, std::int32_t userId, const std::string& nickname,
               std::uint64_t deviceId, const std::string& deviceName, std::uint32_t x, std::uint32_t y,
               std::uint32_t time);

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
    // Every login from now on is refused with this code whatever it says;
    // nullopt returns to checking the account.
    void setLoginCode(std::optional<std::uint8_t> code);
    // The code every other request is answered with (0 at first).
    void setResultCode(std::uint8_t code);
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
    bool silent_ = false;
    Observer observer_;
    std::vector<FriendsRequest> requests_;
    std::vector<FriendsRequest> held_;
    std::vector<PresenceRequest> presence_;
    std::vector<std::string> positions_;
    std::size_t malformed_ = 0;
};

}  // namespace services::testing
