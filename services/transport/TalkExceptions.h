// The exceptions of the talk connection and of the services that run over
// it.  A packet that cannot be parsed is dropped and the connection stays; a
// broken talk starts a new hello; anything else a handler throws ends the
// connection's thread.
#pragma once

#include <cstdint>

#include "base/system/Exception.h"
#include "base/text/String.h"
#include "base/text/Translate.h"

namespace services {

// The server broke the talk (its break packet, a wrong meta version, a
// resume point the client no longer holds).
class TalkBrokenException : public os::Exception {
public:
    TalkBrokenException() : os::Exception(u"Talk with the server has been broken") {}
};

// A packet body that does not read as its type says.
class PacketParsingException : public os::IOException {
public:
    PacketParsingException() : os::IOException(os::tr(u"Bad server packet"), -1) {}

protected:
    explicit PacketParsingException(const os::String& message) : os::IOException(message, -1) {}
};

// Thrown by a service's handler for a packet version it does not read.
class WrongPacketVersionException : public PacketParsingException {
public:
    explicit WrongPacketVersionException(std::int32_t service)
        : PacketParsingException(
              os::String::format(os::tr(u"Received wrong packet version (service %d)").c_str(), service)),
          service_(service) {}

    std::int32_t service() const { return service_; }

private:
    std::int32_t service_;
};

// Thrown by a packet source for a packet it cannot write; that packet is
// dropped and the source asked for the next one.
class PacketEncodeException : public os::IOException {
public:
    explicit PacketEncodeException(const os::String& message) : os::IOException(message, -1) {}
};

// What a handler's failure becomes: it ends the connection's thread.
class PacketProcessingException : public os::Exception {
public:
    explicit PacketProcessingException(const os::String& message) : os::Exception(message) {}
};

}  // namespace services
