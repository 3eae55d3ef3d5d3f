/*
 * Plays the server side of the friends service on top of a TalkPeer, answering from an account
 * that tests can change while it runs. A packet comes in through a handler, is decoded, answered
 * unless the peer is silent, recorded, and then shown to the observer. Two locks share the work:
 * the gate keeps handlers from touching an object that is being destroyed, and lock_ guards the
 * account, the codes and the records. lock_ is not recursive, so methods copy what they need,
 * release it and only then send, call the observer or call another method that locks. Tests wait
 * on the records through one condition variable.
 */
#include "services/friends/testing/FriendsPeer.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <utility>
#include <variant>

#include "base/text/Encoding.h"
#include "services/testing/TalkPeer.h"

namespace services::testing {
namespace {

// The requests answered with a packet of their own.
constexpr std::uint8_t kLoginType = 0;
constexpr std::uint8_t kSendMessageType = 22;
constexpr std::uint8_t kHistoryType = 28;
constexpr std::uint8_t kFindUsersType = 30;
constexpr std::uint8_t kDeviceOwnersType = 43;
constexpr std::uint8_t kFindGroupsType = 47;
constexpr std::uint8_t kMembersType = 57;
constexpr std::uint8_t kCreateGroupType = 59;
constexpr std::uint8_t kUsersInfoType = 71;
constexpr std::uint8_t kBannedType = 77;
constexpr std::uint8_t kBanFlagType = 80;

// Decoded requests and the plain account fields hold UTF-8, while the wire records hold
// os::String, so texts pass through here on their way into a record.
os::String text(const std::string& utf8) { return os::fromUtf8(utf8.data(), utf8.size()); }

ProfileChange textEntry(std::uint32_t field, const std::string& value) {
    ProfileChange entry;
    entry.index = static_cast<std::int32_t>(field);
    entry.value.text = text(value);
    return entry;
}

ProfileChange nicknameEntry(const std::string& nickname) { return textEntry(kNicknameField, nickname); }

// Entry first × size on, at most size of them.
template <typename T>
std::vector<T> pageOf(const std::vector<T>& all, std::uint32_t size, std::uint32_t number) {
    // Widened before multiplying, since two 32-bit numbers can overflow 32 bits. Three entries
    // with size 2 and number 1 give first 2 and last 3, so one entry. Pages count from 0.
    const std::uint64_t first = static_cast<std::uint64_t>(number) * size;
    // A page past the end is empty, not an error, and this also keeps the iterators below in
    // range.
    if (first >= all.size()) return {};
    const std::uint64_t last = std::min<std::uint64_t>(all.size(), first + size);
    return std::vector<T>(all.begin() + static_cast<std::ptrdiff_t>(first),
                          all.begin() + static_cast<std::ptrdiff_t>(last));
}

// The history's messages of the asked conversation, in the history's order.
std::vector<WireMessage> conversationHistory(const std::vector<WireMessage>& history,
                                             const GetHistoryRequest& request) {
    // Filter tag 1 names the peer and tag 3 an upper time limit. Other tags are ignored, and of
    // two filters with one tag the later wins.
    std::optional<std::uint32_t> peer, before;
    for (const GetHistoryRequest::Filter& filter : request.filters) {
        if (filter.tag == 1) peer = filter.value;
        if (filter.tag == 3) before = filter.value;
    }
    std::vector<WireMessage> out;
    for (const WireMessage& m : history) {
        if (m.kind != request.conversationKind) continue;
        // A message of kind 1 belongs to its group, any other to its user, so the peer is compared
        // with a different field for each.
        const std::int32_t id = m.kind == 1 ? m.groupId : m.userId;
        // Without a peer filter nothing matches, so the history comes back empty and not whole.
        if (!peer || static_cast<std::uint32_t>(id) != *peer) continue;
        // The limit itself is excluded: with 16, a message of time 15 stays and one of time 16 is
        // dropped. A client can therefore pass the time of its oldest message without getting that
        // one again.
        if (before && static_cast<std::uint32_t>(m.time) >= *before) continue;
        out.push_back(m);
    }
    return out;
}

}  // namespace

// Spreads one friend over four lists of the account, which must agree on the ids: the friend
// record with its device, the device's and the user's online state, and the position. Nothing
// looks for an existing entry, so adding the same user twice gives two of each.
void addFriend(FriendsPeerAccount& account, std::int32_t userId, const std::string& nickname,
               std::uint64_t deviceId, const std::string& deviceName, std::uint32_t x, std::uint32_t y,
               std::uint32_t time, const std::string& avatarUrl) {
    FriendListEntry entry;
    entry.record.id = userId;
    entry.record.hasPrivacy = 1;
    entry.record.privacy = kLocationExact;
    entry.record.hasProfile = 1;
    entry.record.replaceProfile = 1;
    entry.record.profile.push_back(nicknameEntry(nickname));
    // An empty URL adds no entry at all, which is not the same as an entry with an empty text.
    if (!avatarUrl.empty()) entry.record.profile.push_back(textEntry(kAvatarUrlField, avatarUrl));
    entry.record.hasDevices = 1;
    entry.record.replaceDevices = 1;
    DeviceRecord device;
    device.id = deviceId;
    device.hasListed = 1;
    device.listed = 1;
    device.hasServerName = 1;
    device.serverName = text(deviceName);
    entry.record.devices.push_back(device);
    account.friends.push_back(entry);
    account.devicesOnline.push_back(DeviceOnline{deviceId, 1});
    account.usersOnline.push_back(UserOnline{userId, 1});

    PositionEntry position;
    position.deviceId = deviceId;
    position.x = x;
    position.y = y;
    position.time = time;
    account.friendPositions.push_back(position);
}

// Adds a position for every call but keeps one owner entry per user: two devices of owner 7 give
// two positions and one entry with two devices. That entry is what a device owners request is
// answered from.
void addDeviceAround(FriendsPeerAccount& account, std::uint64_t deviceId, std::uint32_t x, std::uint32_t y,
                     std::uint32_t time, std::int32_t ownerId, const std::string& nickname,
                     const std::string& deviceName) {
    PositionEntry position;
    position.deviceId = deviceId;
    position.x = x;
    position.y = y;
    position.time = time;
    account.aroundPositions.push_back(position);
    const auto owner = std::find_if(account.owners.begin(), account.owners.end(),
                                    [&](const UserDevicesEntry& entry) { return entry.userId == ownerId; });
    // A reference, so the lines below change the entry inside the account. It holds only while
    // owners does not grow, and nothing after this line adds to it.
    UserDevicesEntry& entry = owner != account.owners.end() ? *owner : account.owners.emplace_back();
    entry.userId = ownerId;
    // The nickname of the first call stays; a later call for the same owner with another nickname
    // does not change it.
    if (entry.profile.empty()) entry.profile.push_back(nicknameEntry(nickname));
    entry.devices.push_back(NamedDevice{deviceId, text(deviceName)});
}

FriendsPeer::FriendsPeer(TalkPeer& peer, FriendsPeerAccount account)
    : peer_(peer), gate_(std::make_shared<Gate>()), account_(std::move(account)) {
    using Member = void (FriendsPeer::*)(const TalkPeerPacket&);
    // Each handler holds its own share of the gate, so the gate outlives this object for as long
    // as a copy of the handler exists, and this is touched only once the gate is found open. The
    // gate's lock is held through the whole handling, so packets are handled one at a time, and an
    // observer called from there must not destroy the FriendsPeer: the destructor needs the same
    // lock.
    const auto handler = [this](Member member) {
        return [this, member, gate = gate_](TalkPeer&, const TalkPeerPacket& packet) {
            std::lock_guard<std::mutex> open(gate->lock);
            if (gate->open) (this->*member)(packet);
        };
    };
    // Set in the body, after all members are initialised, because a packet may come in as soon as
    // a handler is there. The peer is kept by reference and must outlive this object, whose
    // destructor uses it again.
    peer_.setHandler(kService, handler(&FriendsPeer::onFriendsPacket));
    peer_.setHandler(kPositionService, handler(&FriendsPeer::onPositionPacket));
    peer_.setHandler(kPresenceService, handler(&FriendsPeer::onPresencePacket));
}

FriendsPeer::~FriendsPeer() {
    {
        // Waits for a packet being handled; the peer's thread may still
        // hold a copy of a handler after it was taken away.
        std::lock_guard<std::mutex> closing(gate_->lock);
        // Closed before the handlers are taken away: a copy that starts in between finds the gate
        // shut and returns without touching this object.
        gate_->open = false;
    }
    peer_.setHandler(kService, nullptr);
    peer_.setHandler(kPositionService, nullptr);
    peer_.setHandler(kPresenceService, nullptr);
}

// Replaces everything, the counters for the next message and group ids included. It affects later
// answers only; nothing is sent to the client.
void FriendsPeer::setAccount(const FriendsPeerAccount& account) {
    std::lock_guard<std::mutex> guard(lock_);
    account_ = account;
}

// The change runs with lock_ held, so it sees and leaves a consistent account, but it must not
// call methods of this object that lock.
void FriendsPeer::changeAccount(const std::function<void(FriendsPeerAccount&)>& change) {
    std::lock_guard<std::mutex> guard(lock_);
    change(account_);
}

FriendsPeerAccount FriendsPeer::account() const {
    std::lock_guard<std::mutex> guard(lock_);
    return account_;
}

// With a code, logins are answered with it whatever their name and secret; without one they are
// checked against the account. A code set for the login type through setResultCode comes before
// both.
void FriendsPeer::setLoginCode(std::optional<std::uint8_t> code) {
    std::lock_guard<std::mutex> guard(lock_);
    loginCode_ = code;
}

// The fallback code, used for requests that have neither a code for their type nor a packet of
// their own.
void FriendsPeer::setResultCode(std::uint8_t code) {
    std::lock_guard<std::mutex> guard(lock_);
    resultCode_ = code;
}

// A code for a type replaces its usual answer, even where that would be a packet: set one for 28
// and history requests get a bare result. No code restores the usual answer.
void FriendsPeer::setResultCode(std::uint8_t type, std::optional<std::uint8_t> code) {
    std::lock_guard<std::mutex> guard(lock_);
    if (code)
        typeCodes_[type] = *code;
    else
        typeCodes_.erase(type);
}

void FriendsPeer::setSilent(bool silent) {
    std::vector<FriendsRequest> held;
    Observer observer;
    {
        std::lock_guard<std::mutex> guard(lock_);
        silent_ = silent;
        // Moved out under the lock and answered after it is released, because answer locks again.
        // Turning silence on leaves requests already held where they are.
        if (!silent) held.swap(held_);
        observer = observer_;
    }
    for (const FriendsRequest& request : held) {
        answer(request);
        // The observer already saw this request when it arrived, so a held request reaches it
        // twice, the second time after its answer. It is recorded only once, on arrival.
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

bool FriendsPeer::pushMessages(std::vector<WireMessage> messages) {
    {
        // Ids are filled in on the parameter itself, so the history and the packet sent below
        // carry the same ones. They come from the counter that also numbers accepted messages; an
        // id that is not 0 is kept.
        std::lock_guard<std::mutex> guard(lock_);
        for (WireMessage& m : messages)
            if (m.id == 0) m.id = account_.nextMessageId++;
        // The batch goes in front in reverse, so its last message becomes the first: pushing A, B
        // onto C gives B, A, C. It is stored before the packet goes out, so a client that reacts
        // with a history request finds it.
        account_.history.insert(account_.history.begin(), messages.rbegin(), messages.rend());
    }
    return sendPacket(messagesPacket(messages));
}

bool FriendsPeer::sendLoginAccepted(std::uint32_t requestId) {
    FriendsPeerAccount account;
    {
        std::lock_guard<std::mutex> guard(lock_);
        account = account_;
    }
    // The account's own nickname and device come first, and the extra entries follow them. Neither
    // list is checked for duplicates.
    std::vector<ProfileChange> profile{nicknameEntry(account.nickname)};
    profile.insert(profile.end(), account.profile.begin(), account.profile.end());
    std::vector<NamedDevice> devices{NamedDevice{account.deviceId, text(account.deviceName)}};
    devices.insert(devices.end(), account.ownDevices.begin(), account.ownDevices.end());
    return sendPacket(loginAcceptedPacket(requestId, account.userId, account.deviceId,
                                          text(account.sessionKey), profile, devices));
}

// Sends the account's state as a row of packets, leaving out those with nothing in them. An
// account with nothing to send gives true.
bool FriendsPeer::sendWorld() {
    FriendsPeerAccount account;
    {
        std::lock_guard<std::mutex> guard(lock_);
        account = account_;
    }
    bool sent = true;
    const auto send = [&](bool has, const FriendsPacketBytes& packet) {
        // sendPacket stands before sent so that it runs even after an earlier failure; the other
        // way round, one failed packet would stop all later ones. The result is true only if every
        // attempt succeeded.
        if (has) sent = sendPacket(packet) && sent;
    };
    send(!account.friends.empty(), friendListPacket(1, account.friends));
    // One packet carries both lists, so it goes out when either has an entry, and the other may be
    // empty. The positions packet below works the same way with three.
    send(!account.devicesOnline.empty() || !account.usersOnline.empty(),
         presencePacket(account.devicesOnline, account.usersOnline));
    send(!account.ownPositions.empty() || !account.friendPositions.empty() ||
             !account.aroundPositions.empty(),
         positionsPacket(account.ownPositions, account.friendPositions, account.aroundPositions));
    send(!account.ownProfile.empty(), ownProfilePacket(1, account.ownProfile));
    send(!account.ownDeviceStates.empty(), ownDeviceStatesPacket(account.ownDeviceStates));
    send(!account.requests.empty(), friendshipRequestsPacket(account.requests));
    send(!account.messages.empty(), messagesPacket(account.messages));
    send(!account.groups.empty(), groupListPacket(1, account.groups));
    return sent;
}

bool FriendsPeer::sendResult(std::uint32_t requestId, std::uint8_t code) {
    // The cast keeps the bits, so an id of 0xFFFFFFFD passes as -3 and goes out as fd ff ff ff.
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
            // A packet that cannot be decoded is only counted: it is not recorded, answered or
            // shown to the observer. Waiters are still woken, so that a condition on the count is
            // tested again.
            ++malformed_;
        }
        changed_.notify_all();
        return;
    }
    bool silent = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        silent = silent_;
        // A request without an id has no answer to hold back, so it is recorded below but not kept
        // here.
        if (silent && request.requestId) held_.push_back(request);
    }
    // Answered before it is recorded, so once waitForRequests sees a request, its answer has
    // already been handed to the peer, unless the peer was silent.
    if (!silent) answer(request);
    Observer observer;
    {
        std::lock_guard<std::mutex> guard(lock_);
        requests_.push_back(request);
        observer = observer_;
    }
    changed_.notify_all();
    // Called without lock_, so an observer may read the records or change the account; the request
    // it is given is already among them.
    if (observer) observer(request);
}

// Picks the answer in a fixed order: a code set for the type, the login check, a packet from
// answerOf, and last the general result code. A request without an id gets none, since there is
// nothing to address an answer to.
void FriendsPeer::answer(const FriendsRequest& request) {
    if (!request.requestId) return;
    const std::uint32_t id = *request.requestId;
    std::optional<std::uint8_t> code;
    {
        std::lock_guard<std::mutex> guard(lock_);
        const auto found = typeCodes_.find(request.type);
        // The code is copied and the lock released at the end of the block, because the branches
        // below take it again.
        if (found != typeCodes_.end()) code = found->second;
    }
    if (code) {
        sendResult(id, *code);
    } else if (request.type == kLoginType) {
        answerLogin(id, std::get<LoginRequest>(request.body));
    } else if (const std::optional<FriendsPacketBytes> packet = answerOf(request)) {
        sendPacket(*packet);
    } else {
        std::uint8_t resultCode = 0;
        {
            std::lock_guard<std::mutex> guard(lock_);
            resultCode = resultCode_;
        }
        sendResult(id, resultCode);
    }
}

// Builds the answer and leaves sending to the caller, so lock_ can be held throughout. The request
// must have an id, which answer has checked. Some cases also change the account: sending a message
// uses up an id, and creating a group stores it.
std::optional<FriendsPacketBytes> FriendsPeer::answerOf(const FriendsRequest& request) {
    const auto id = static_cast<std::int32_t>(*request.requestId);
    std::lock_guard<std::mutex> guard(lock_);
    FriendsPeerAccount& a = account_;
    switch (request.type) {
    case kSendMessageType:
        // The sent message itself is not added to the history; a test that wants it there puts it
        // into the account. A messageTime of 0 stands for the current clock, while any other value
        // makes the answer predictable.
        return messageAcceptedPacket(id, a.nextMessageId++,
                                     a.messageTime != 0 ? a.messageTime
                                                        : static_cast<std::int32_t>(std::time(nullptr)));
    case kHistoryType: {
        const auto& asked = std::get<GetHistoryRequest>(request.body);
        // Filtered first and paged afterwards, so page numbers count matching messages only.
        return messageHistoryPacket(id, pageOf(conversationHistory(a.history, asked), asked.pageSize,
                                               asked.page));
    }
    case kFindUsersType:
        return usersFoundPacket(id, a.foundUsers);
    case kDeviceOwnersType: {
        const auto& asked = std::get<GetDeviceOwnersRequest>(request.body).deviceIds;
        std::vector<UserDevicesEntry> owners;
        for (const UserDevicesEntry& owner : a.owners) {
            // Starts with the owner's profile and no devices, then takes over just the devices
            // asked about. If an owner has devices 1 and 2 and only 2 is asked for, the answer
            // lists 2.
            UserDevicesEntry answer{owner.userId, owner.profile, {}};
            for (const NamedDevice& device : owner.devices)
                if (std::find(asked.begin(), asked.end(), device.id) != asked.end())
                    answer.devices.push_back(device);
            // An owner with none of the asked devices is left out entirely. The order is that of
            // the account, not of the request.
            if (!answer.devices.empty()) owners.push_back(answer);
        }
        return userDevicesPacket(id, owners);
    }
    case kFindGroupsType:
        return groupsFoundPacket(*request.requestId, a.foundGroups);
    case kMembersType:
    case kBannedType: {
        const auto& asked = std::get<GroupPageRequest>(request.body);
        // Both requests have the same body and the same answer packet; only the list they read
        // differs.
        const auto& lists = request.type == kMembersType ? a.members : a.banned;
        const auto found = lists.find(static_cast<std::int32_t>(asked.groupId));
        // A group the account does not know gets an empty page, not an error code.
        return groupMembersPacket(id, found == lists.end()
                                          ? std::vector<MemberEntry>{}
                                          : pageOf(found->second, asked.pageSize, asked.pageNumber));
    }
    case kCreateGroupType: {
        const auto& asked = std::get<CreateGroupRequest>(request.body);
        GroupEntry group;
        group.record.groupId = a.nextGroupId++;
        group.record.name = text(asked.name);
        group.record.description = text(asked.description);
        group.record.type = asked.groupType;
        group.record.ownerId = a.userId;
        group.record.membership = 3;
        // Each field filled above, apart from the group id, gets its present flag here; one added
        // above needs its flag in this list too.
        for (std::uint32_t field : {kGroupName, kGroupDescription, kGroupType, kGroupOwner, kGroupMembership})
            group.record.present[field] = 1;
        // Kept in the account, so a later sendWorld includes the group in its list.
        a.groups.push_back(group);
        return groupCreatedPacket(id, group);
    }
    case kUsersInfoType: {
        std::vector<UserInfoEntry> users;
        // Follows the order of the request: unknown ids are skipped, and an id asked twice is
        // answered twice.
        for (std::uint32_t asked : std::get<GetUsersInfoRequest>(request.body).userIds) {
            const auto found = std::find_if(a.users.begin(), a.users.end(), [&](const UserInfoEntry& user) {
                return user.userId == static_cast<std::int32_t>(asked);
            });
            if (found != a.users.end()) users.push_back(*found);
        }
        return usersInfoPacket(id, users);
    }
    case kBanFlagType: {
        const auto& asked = std::get<GroupUserRequest>(request.body);
        const auto found = a.banned.find(static_cast<std::int32_t>(asked.groupId));
        bool banned = false;
        if (found != a.banned.end())
            for (const MemberEntry& entry : found->second)
                banned =
                    banned || (entry.userId == static_cast<std::int32_t>(asked.userId) && entry.banned == 1);
        return groupFlagPacket(id, banned ? 1 : 0);
    }
    default:
        // No packet of its own: answer then sends the general result code.
        return std::nullopt;
    }
}

void FriendsPeer::answerLogin(std::uint32_t requestId, const LoginRequest& login) {
    FriendsPeerAccount account;
    std::optional<std::uint8_t> code;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Copied so that the check and the sending run without the lock. sendLoginAccepted and
        // sendWorld each take a fresh copy of their own.
        account = account_;
        code = loginCode_;
    }
    if (!code) {
        // The login must match, and the secret may be either the password or the session key. An
        // empty session key is ruled out first, or an empty secret would match an account that has
        // none.
        const bool known = login.login == account.login &&
                           (login.secret == account.password ||
                            (!account.sessionKey.empty() && login.secret == account.sessionKey));
        if (!known) code = kWrongPassword;
    }
    if (code) {
        sendResult(requestId, *code);
        return;
    }
    // The acceptance goes out before the state, so the client knows its user and device ids when
    // the lists arrive.
    sendLoginAccepted(requestId);
    sendWorld();
}

void FriendsPeer::onPresencePacket(const TalkPeerPacket& packet) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        try {
            // Nothing is sent back for presence. Decoding under the lock is fine because the
            // decoder never touches this object, and a bad record only raises the count shared
            // with the friends requests.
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
        // Kept as raw bytes: position packets are not decoded here, so a broken one is recorded
        // like any other and does not count as malformed.
        positions_.push_back(packet.body);
    }
    changed_.notify_all();
}

// ---- the records ----

bool FriendsPeer::waitFor(const std::function<bool()>& done) {
    std::unique_lock<std::mutex> guard(lock_);
    // Tests the condition at once and again after each wake, so a record that came before the call
    // is not missed. It returns false if the condition still fails when the time is up. The
    // condition runs with lock_ held, so it must read the members directly; calling requests() in
    // it would lock twice.
    return changed_.wait_for(guard, std::chrono::milliseconds(TalkPeer::kWaitMs), done);
}

// Counts from the start of the peer, not from this call, as records are never removed. After two
// requests of a type, waiting for the next one means asking for 3.
bool FriendsPeer::waitForRequests(std::uint8_t type, std::size_t count) {
    return waitFor([&] {
        return static_cast<std::size_t>(
                   std::count_if(requests_.begin(), requests_.end(),
                                 [&](const FriendsRequest& r) { return r.type == type; })) >= count;
    });
}

bool FriendsPeer::waitForPresence(std::size_t count) {
    // Only records that decoded count; a malformed one wakes the wait without satisfying it.
    return waitFor([&] { return presence_.size() >= count; });
}

bool FriendsPeer::waitForPositions(std::size_t count) {
    return waitFor([&] { return positions_.size() >= count; });
}

// Returns a copy, as the getters below do, so a test can go through it while the peer's thread
// adds more.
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
