// The friends protocol's incoming side (talk service 2): the talk
// connection hands every packet of the service to the dispatcher, which
// parses its body whole and then calls the registered listeners in the order
// they were added.
#pragma once

#include <cstdint>
#include <vector>

#include "services/transport/TalkListeners.h"

namespace services {

class FriendsPacketListener;

class FriendsPacketDispatcher final : public TalkPacketHandler {
public:
    // The talk service number, which a wrong version names.
    static constexpr std::int32_t kService = 2;

    FriendsPacketDispatcher() = default;
    FriendsPacketDispatcher(const FriendsPacketDispatcher&) = delete;
    FriendsPacketDispatcher& operator=(const FriendsPacketDispatcher&) = delete;

    // Called on the connection's thread with a stream over the body.  An
    // unknown type throws PacketParsingException and a version the type does
    // not have WrongPacketVersionException, both before anything is read; a
    // body that does not read as its type says throws PacketParsingException.
    // Listeners already called for an earlier step of the packet keep what
    // they got; an exception a listener throws passes through.
    void handlePacket(os::InputStream& packet, std::uint8_t version, std::uint8_t type,
                      std::int32_t length) override;

    // Not owned, not checked for duplicates.  The set changes only while the
    // dispatcher is not installed on the connection, or from a listener on
    // the connection's thread; no lock is taken.  Returns whether it was
    // added.
    bool addListener(FriendsPacketListener* listener);
    // 1 when the first occurrence was removed, 0 when it was not registered.
    std::int32_t removeListener(FriendsPacketListener* listener);

private:
    std::vector<FriendsPacketListener*> listeners_;
};

}  // namespace services
