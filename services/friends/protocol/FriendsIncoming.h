// What the parsers of the incoming friends packets share: a checked reader
// over one packet's body and the listeners a packet is delivered to.  Only
// the dispatcher and the parser files of each packet family include it.
#pragma once

#include <cstdint>
#include <vector>

#include "base/streams/DataReader.h"
#include "base/text/String.h"
#include "services/transport/TalkProtocol.h"

namespace services {

class FriendsPacketListener;
struct DeviceRecord;

// Every read past the body's end throws PacketParsingException, and so does
// a count that promises more entries than the bytes left can hold: the
// parsers never size anything by a count before the bytes are there.
class FriendsBody {
public:
    FriendsBody(const std::uint8_t* data, std::uint32_t size);
    FriendsBody(const FriendsBody&) = delete;
    FriendsBody& operator=(const FriendsBody&) = delete;

    std::uint8_t u8() { return reader_.readU8(); }
    std::uint16_t u16() { return reader_.readU16(); }
    std::int16_t s16() { return reader_.readS16(); }
    std::uint32_t u32() { return reader_.readU32(); }
    std::int32_t s32() { return reader_.readS32(); }
    std::uint64_t u64() { return reader_.readU64(); }
    // The wire's bool: only 1 is true.
    bool exactlyOne() { return u8() == 1; }
    // The flags that count any value but 0 as true.
    bool nonZero() { return u8() != 0; }
    // A talk string: unsigned 16-bit byte count, then UTF-8.
    os::String text();

    // count as a number of entries of at least minBytes each; throws when
    // the bytes left cannot hold them.
    std::uint32_t entries(std::int64_t count, std::uint32_t minBytes);
    std::uint32_t left() const { return stream_.remaining(); }

    // For the profile list readers, which take the reader itself.
    os::DataReader& reader() { return reader_; }

private:
    TalkPacketStream stream_;
    os::DataReader reader_;
};

// The listeners of one packet.  The set is taken once when the packet
// arrives, so that one added while it is delivered waits for the next packet;
// one removed meanwhile is skipped, since its owner may already be gone.
class FriendsListeners {
public:
    explicit FriendsListeners(const std::vector<FriendsPacketListener*>& registered)
        : registered_(registered), taken_(registered) {}
    FriendsListeners(const FriendsListeners&) = delete;
    FriendsListeners& operator=(const FriendsListeners&) = delete;

    template <class Call>
    void each(Call&& call) const {
        for (std::size_t i = 0; i < taken_.size(); ++i)
            if (stillRegistered(taken_[i])) call(*taken_[i]);
    }

private:
    bool stillRegistered(const FriendsPacketListener* listener) const;

    const std::vector<FriendsPacketListener*>& registered_;
    const std::vector<FriendsPacketListener*> taken_;
};

// A device of the login reply and of the device owners reply: its id and
// its server name, which the record marks present.
inline constexpr std::uint32_t kNamedDeviceBytes = 10;
DeviceRecord readNamedDevice(FriendsBody& body);

// One parser per incoming type: it checks nothing of the version (the
// dispatcher has), reads the whole body (or a section of it, for the types
// delivered in steps) and then calls the listeners.
using FriendsParser = void (*)(FriendsBody& body, const FriendsListeners& listeners);

// Session and own account.
void parseLoginAccepted(FriendsBody& body, const FriendsListeners& listeners);    // 1
void parseRequestResult(FriendsBody& body, const FriendsListeners& listeners);    // 2
void parseOwnDeviceStates(FriendsBody& body, const FriendsListeners& listeners);  // 54
void parseOwnProfile(FriendsBody& body, const FriendsListeners& listeners);       // 84
// Users, friends and positions.
void parseFriendList(FriendsBody& body, const FriendsListeners& listeners);          // 3
void parsePresence(FriendsBody& body, const FriendsListeners& listeners);            // 8
void parsePositions(FriendsBody& body, const FriendsListeners& listeners);           // 12
void parseUsersFound(FriendsBody& body, const FriendsListeners& listeners);          // 31
void parseFriendshipRequests(FriendsBody& body, const FriendsListeners& listeners);  // 34
void parseUserDevices(FriendsBody& body, const FriendsListeners& listeners);         // 44
void parseUsersInfo(FriendsBody& body, const FriendsListeners& listeners);           // 72
// Messages.
void parseMessageAccepted(FriendsBody& body, const FriendsListeners& listeners);  // 23
void parseMessages(FriendsBody& body, const FriendsListeners& listeners);         // 24
void parseMessageHistory(FriendsBody& body, const FriendsListeners& listeners);   // 29
// Groups.
void parseGroupsFound(FriendsBody& body, const FriendsListeners& listeners);   // 48
void parseGroupList(FriendsBody& body, const FriendsListeners& listeners);     // 51
void parseGroupCreated(FriendsBody& body, const FriendsListeners& listeners);  // 60
void parseGroupMembers(FriendsBody& body, const FriendsListeners& listeners);  // 70
void parseGroupFlag(FriendsBody& body, const FriendsListeners& listeners);     // 81

}  // namespace services
