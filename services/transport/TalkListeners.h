// What the services that run over the talk connection implement: the
// status listener, and per service a handler of incoming packets and a
// source of outgoing ones.
#pragma once

#include <cstdint>

#include "base/text/String.h"

namespace os {
class InputStream;
class OutputStream;
}  // namespace os

namespace services {

class TalkStatusListener {
public:
    virtual ~TalkStatusListener() = default;
    // The server session is gone: whatever was sent in it is forgotten.
    virtual void onSessionReset() = 0;
    // The server began a new session.
    virtual void onSessionStarted() = 0;
    // Whether internet use is allowed; text is the refusal's when not.
    virtual void onStatus(bool allowed, const os::String& text) = 0;
};

// Called on the connection's thread under its service lock.
class TalkPacketHandler {
public:
    virtual ~TalkPacketHandler() = default;
    // packet holds the body (length bytes); reading past it throws
    // PacketParsingException, which drops the packet.
    virtual void handlePacket(os::InputStream& packet, std::uint8_t version, std::uint8_t type,
                              std::int32_t length) = 0;
};

// Called on the connection's thread under its service lock; version and
// type start as 0.
class TalkPacketSource {
public:
    virtual ~TalkPacketSource() = default;
    virtual bool hasPackets() = 0;
    // True when a packet body was written.
    virtual bool nextPacket(os::OutputStream& body, std::uint8_t& version, std::uint8_t& type) = 0;
    // The last packet before the program ends; true when one was written.
    virtual bool finalPacket(os::OutputStream& body, std::uint8_t& version, std::uint8_t& type) = 0;
    // Around the calls of one round.
    virtual void lock() = 0;
    virtual void unlock() = 0;
};

}  // namespace services
