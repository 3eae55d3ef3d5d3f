#include "services/friends/testing/FriendsPeer.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <utility>
#include <variant>

#include "base/text/Encoding.h"
#include "services/testing/TalkPeer.h"

namespace services::testing {
namespace {

constexpr std::uint8_t kLoginType = 0;
constexpr std::uint8_t kHistoryType = 28;

os::String text(const std::string& utf8) { return os::fromUtf8(utf8.data(), utf8.size()); }

ProfileChange nicknameEntry(const std::string& nickname) {
    ProfileChange entry;
    entry.index = static_cast<std::int32_t>(kNicknameField);
    entry.value.text = text(nickname);
    return entry;
}

}  // namespace

void addFriend(FriendsPeerAccount& account, std::int32_t userId, const std::string& nickname,
               std::uint64_t deviceId, const std::string& deviceName, std::uint32_t x, std::uint32_t y,
               std::uint32_t time) {
    FriendListEntry entry;
    entry.record.id = userId;
    entry.record.hasPrivacy = 1;
    entry.record.privacy = kLocationExact;
    entry.record.hasProfile = 1;
    entry.record.replaceProfile = 1;
    entry.record.profile.push_back(nicknameEntry(nickname));
    entry.record.hasDevices = 1;
    entry.record.replaceDevices = 1;
    DeviceRecord device;
    device.id = deviceId;
    device.hasServerName = 1;
    device.serverName = text(deviceName);
    entry.record.devices.push_back(device);
    account.friends.push_back(entry);

    PositionEntry position;
    position.deviceId = deviceId;
    position.x = x;
    position.y = y;
    position.time = time;
    account.friendPositions.push_back(position);
}

FriendsPeer::FriendsPeer(TalkPeer& peer, FriendsPeerAccount account)
    : peer_(peer), gate_(std::make_shared<Gate>()), account_(std::move(account)) {
    using Member = void (FriendsPeer::*)(const TalkPeerPacket&);
    const auto handler = [this](Member member) {
        return [this, member, gate = gate_](TalkPeer&, const TalkPeerPacket& packet) {
            std::lock_guard<std::mutex> open(gate->lock);
            if (gate->open) (this->*member)(packet);
        };
    };
    peer_.setHandler(kService, handler(&FriendsPeer::onFriendsPacket));
    peer_.setHandler(kPositionService, handler(&FriendsPeer::onPositionPacket));
    peer_.setHandler(kPresenceService, handler(&FriendsPeer::onPresencePacket));
}

FriendsPeer::~FriendsPeer() {
    {
        // Waits for a packet being handled; the peer's thread may still
        // hold a copy of a handler after it was taken away.
        std::lock_guard<std::mutex> closing(gate_->lock);
        gate_->open = false;
    }
    peer_.setHandler(kService, nullptr);
    peer_.setHandler(kPositionService, nullptr);
    peer_.setHandler(kPresenceService, nullptr);
}

void FriendsPeer::setAccount(const FriendsPeerAccount& account) {
    std::lock_guard<std::mutex> guard(lock_);
    account_ = account;
}

void FriendsPeer::setLoginCode(std::optional<std::uint8_t> code) {
    std::lock_guard<std::mutex> guard(lock_);
    loginCode_ = code;
}

void FriendsPeer::setResultCode(std::uint8_t code) {
    std::lock_guard<std::mutex> guard(lock_);
    resultCode_ = code;
}

void FriendsPeer::setSilent(bool silent) {
    std::vector<FriendsRequest> held;
    Observer observer;
    {
        std::lock_guard<std::mutex> guard(lock_);
        silent_ = silent;
        if (!silent) held.swap(held_);
        observer = observer_;
    }
    for (const FriendsRequest& request : held) {
        answer(request);
        if (observer) observer(request);
    }
}

bool FriendsPeer::isSilent() const {
    std::lock_guard<std::mutex> guard(lock_);
    return silent_;
}

void FriendsPeer::setObserver(Observer observer) {
    std::lock_guard<std::mutex> guard(lock_);
    observer_ = std::move(observer);
}

bool FriendsPeer::sendPacket(const FriendsPacketBytes& packet) {
    TalkPeerPacket out;
    out.service = kService;
    out.type = packet.type;
    out.version = packet.version;
    out.body = packet.body;
    return peer_.sendPacket(out);
}

bool FriendsPeer::sendLoginAccepted(std::uint32_t requestId) {
    FriendsPeerAccount account;
    {
        std::lock_guard<std::mutex> guard(lock_);
        account = account_;
    }
    return sendPacket(loginAcceptedPacket(requestId, account.userId, account.deviceId,
                                          text(account.sessionKey), {nicknameEntry(account.nickname)},
                                          {NamedDevice{account.deviceId, text(account.deviceName)}}));
}

bool FriendsPeer::sendResult(std::uint32_t requestId, std::uint8_t code) {
    return sendPacket(requestResultPacket(static_cast<std::int32_t>(requestId), code));
}

bool FriendsPeer::sendSessionClosed() { return sendPacket(sessionClosedPacket()); }

// ---- what the client sends ----

void FriendsPeer::onFriendsPacket(const TalkPeerPacket& packet) {
    FriendsRequest request;
    try {
        request = decodeFriendsRequest(packet);
    } catch (const std::runtime_error&) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            ++malformed_;
        }
        changed_.notify_all();
        return;
    }
    bool silent = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        silent = silent_;
        if (silent && request.requestId) held_.push_back(request);
    }
    if (!silent) answer(request);
    Observer observer;
    {
        std::lock_guard<std::mutex> guard(lock_);
        requests_.push_back(request);
        observer = observer_;
    }
    changed_.notify_all();
    if (observer) observer(request);
}

void FriendsPeer::answer(const FriendsRequest& request) {
    if (!request.requestId) return;
    std::uint8_t resultCode = 0;
    std::vector<WireMessage> history;
    {
        std::lock_guard<std::mutex> guard(lock_);
        resultCode = resultCode_;
        history = account_.history;
    }
    const std::uint32_t id = *request.requestId;
    if (request.type == kLoginType)
        answerLogin(id, std::get<LoginRequest>(request.body));
    else if (request.type == kHistoryType)
        sendPacket(messageHistoryPacket(static_cast<std::int32_t>(id), history));
    else
        sendResult(id, resultCode);
}

void FriendsPeer::answerLogin(std::uint32_t requestId, const LoginRequest& login) {
    FriendsPeerAccount account;
    std::optional<std::uint8_t> code;
    {
        std::lock_guard<std::mutex> guard(lock_);
        account = account_;
        code = loginCode_;
    }
    if (!code) {
        const bool known = login.login == account.login &&
                           (login.secret == account.password ||
                            (!account.sessionKey.empty() && login.secret == account.sessionKey));
        if (!known) code = kWrongPassword;
    }
    if (code) {
        sendResult(requestId, *code);
        return;
    }
    sendLoginAccepted(requestId);
    if (!account.friends.empty()) sendPacket(friendListPacket(1, account.friends));
    if (!account.friendPositions.empty()) sendPacket(positionsPacket({}, account.friendPositions, {}));
    if (!account.requests.empty()) sendPacket(friendshipRequestsPacket(account.requests));
    if (!account.messages.empty()) sendPacket(messagesPacket(account.messages));
    if (!account.groups.empty()) sendPacket(groupListPacket(1, account.groups));
}

void FriendsPeer::onPresencePacket(const TalkPeerPacket& packet) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        try {
            presence_.push_back(decodePresence(packet));
        } catch (const std::runtime_error&) {
            ++malformed_;
        }
    }
    changed_.notify_all();
}

void FriendsPeer::onPositionPacket(const TalkPeerPacket& packet) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        positions_.push_back(packet.body);
    }
    changed_.notify_all();
}

// ---- the records ----

bool FriendsPeer::waitFor(const std::function<bool()>& done) {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, std::chrono::milliseconds(TalkPeer::kWaitMs), done);
}

bool FriendsPeer::waitForRequests(std::uint8_t type, std::size_t count) {
    return waitFor([&] {
        return static_cast<std::size_t>(
                   std::count_if(requests_.begin(), requests_.end(),
                                 [&](const FriendsRequest& r) { return r.type == type; })) >= count;
    });
}

bool FriendsPeer::waitForPresence(std::size_t count) {
    return waitFor([&] { return presence_.size() >= count; });
}

bool FriendsPeer::waitForPositions(std::size_t count) {
    return waitFor([&] { return positions_.size() >= count; });
}

std::vector<FriendsRequest> FriendsPeer::requests() const {
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
}

std::vector<FriendsRequest> FriendsPeer::requestsOf(std::uint8_t type) const {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<FriendsRequest> found;
    for (const FriendsRequest& request : requests_)
        if (request.type == type) found.push_back(request);
    return found;
}

std::vector<PresenceRequest> FriendsPeer::presence() const {
    std::lock_guard<std::mutex> guard(lock_);
    return presence_;
}

std::vector<std::string> FriendsPeer::positions() const {
    std::lock_guard<std::mutex> guard(lock_);
    return positions_;
}

std::size_t FriendsPeer::malformed() const {
    std::lock_guard<std::mutex> guard(lock_);
    return malformed_;
}

}  // namespace services::testing
