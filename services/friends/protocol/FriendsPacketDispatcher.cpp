/*
 * Turns one incoming packet into calls on the registered listeners. The type is looked up in a
 * table that gives its version and parser, the body is copied out of the connection's stream, and
 * the parser reads the copy and calls a snapshot of the listeners. The checks run in a fixed
 * order, type, version, then body, so a refused packet leaves the stream unread. The checked
 * reader and the listener snapshot that the parsers share are implemented here as well.
 */
#include "services/friends/protocol/FriendsPacketDispatcher.h"

#include <algorithm>
#include <new>

#include "base/streams/Stream.h"
#include "services/friends/protocol/FriendsIncoming.h"
#include "services/friends/protocol/FriendsPacketListener.h"
#include "services/transport/TalkExceptions.h"
#include "services/transport/TalkString.h"

namespace services {

namespace {

// No 8-bit version can equal -1, which is why the table keeps versions as 32-bit numbers.
constexpr std::int32_t kAnyVersion = -1;

struct IncomingType {
    std::uint8_t type;
    std::int32_t version;
    // Null for the types whose body is never read.
    FriendsParser parse;
};

void closeSession(FriendsBody&, const FriendsListeners& listeners) {
    listeners.each([](FriendsPacketListener& listener) { listener.onSessionClosed(); });
}

constexpr std::uint8_t kSessionClosed = 21;
constexpr std::uint8_t kMessagesRead = 25;

// One row per type: the lookup stops at the first match, so a second row of the same type would
// never be used.
const IncomingType kIncomingTypes[] = {
    {1, 1, parseLoginAccepted},
    {2, 1, parseRequestResult},
    {3, 1, parseFriendList},
    {8, 1, parsePresence},
    {12, 2, parsePositions},
    {kSessionClosed, kAnyVersion, closeSession},
    {23, 1, parseMessageAccepted},
    {24, 2, parseMessages},
    // The server's read marks: nothing in the program asks for them.
    {kMessagesRead, kAnyVersion, nullptr},
    {29, 2, parseMessageHistory},
    {31, 1, parseUsersFound},
    {34, 1, parseFriendshipRequests},
    {44, 1, parseUserDevices},
    {48, 1, parseGroupsFound},
    {51, 1, parseGroupList},
    {54, 1, parseOwnDeviceStates},
    {60, 1, parseGroupCreated},
    {70, 2, parseGroupMembers},
    {72, 1, parseUsersInfo},
    {81, 1, parseGroupFlag},
    {84, 1, parseOwnProfile},
};

const IncomingType* incomingType(std::uint8_t type) {
    for (const IncomingType& entry : kIncomingTypes)
        if (entry.type == type) return &entry;
    return nullptr;
}

// The body as bytes of its own, so that every read of the parsers is
// checked against its end whatever stream the connection handed over.
std::vector<std::uint8_t> bodyBytes(os::InputStream& packet, std::int32_t length) {
    // Tested before the cast, which would turn -1 into 4294967295.
    if (length < 0) throw PacketParsingException();
    std::vector<std::uint8_t> bytes;
    const auto wanted = static_cast<std::uint32_t>(length);
    // Grown by what really came, in steps, never by the length alone.
    constexpr std::uint32_t kStep = 64 * 1024;
    while (bytes.size() < wanted) {
        const std::size_t at = bytes.size();
        // A length of 150000 is read as 65536, 65536 and 18928, so a false length costs at most
        // one step more than what arrived.
        const std::uint32_t ask = std::min<std::uint32_t>(kStep, wanted - static_cast<std::uint32_t>(at));
        bytes.resize(at + ask);
        std::uint32_t done = 0;
        while (done < ask) {
            // A read may give less than asked; 0 means the stream ended before the promised
            // length.
            const std::uint32_t got = packet.read(bytes.data() + at + done, ask - done);
            if (got == 0) throw PacketParsingException();
            done += got;
        }
    }
    return bytes;
}

}  // namespace

FriendsBody::FriendsBody(const std::uint8_t* data, std::uint32_t size)
    : stream_(data, size), reader_(stream_) {
    reader_.setStringMode(os::DataReader::kUtf8);
}

os::String FriendsBody::text() { return TalkString::read16(reader_); }

std::uint32_t FriendsBody::entries(std::int64_t count, std::uint32_t minBytes) {
    if (count < 0) throw PacketParsingException();
    // Multiplied in 64 bits, so 0x7FFFFFFF entries of 10 bytes do not wrap. 3 entries of 10 bytes
    // with 29 bytes left throw.
    if (minBytes > 0 && static_cast<std::uint64_t>(count) * minBytes > left()) throw PacketParsingException();
    return static_cast<std::uint32_t>(count);
}

bool FriendsListeners::stillRegistered(const FriendsPacketListener* listener) const {
    // Compares addresses and never follows the pointer, so it may be asked about a listener
    // already destroyed.
    return std::find(registered_.begin(), registered_.end(), listener) != registered_.end();
}

void FriendsPacketDispatcher::handlePacket(os::InputStream& packet, std::uint8_t version, std::uint8_t type,
                                           std::int32_t length) {
    const IncomingType* entry = incomingType(type);
    if (entry == nullptr) throw PacketParsingException();
    if (entry->version != kAnyVersion && entry->version != version)
        throw WrongPacketVersionException(kService);
    // Reached after the version check, with the body left in the stream.
    if (entry->parse == nullptr) return;
    const FriendsListeners listeners(listeners_);
    if (type == kSessionClosed) {
        // Its body, if the server sent one, means nothing.
        FriendsBody none(nullptr, 0);
        entry->parse(none, listeners);
        return;
    }
    const std::vector<std::uint8_t> bytes = bodyBytes(packet, length);
    FriendsBody body(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    entry->parse(body, listeners);
}

bool FriendsPacketDispatcher::addListener(FriendsPacketListener* listener) {
    try {
        listeners_.push_back(listener);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

std::int32_t FriendsPacketDispatcher::removeListener(FriendsPacketListener* listener) {
    const auto found = std::find(listeners_.begin(), listeners_.end(), listener);
    if (found == listeners_.end()) return 0;
    // Takes out the first occurrence and keeps the others in their order.
    listeners_.erase(found);
    return 1;
}

}  // namespace services
