// The exceptions the socket and TLS streams and the HTTP code throw above
// the socket calls (which report failures as results).  Each carries its
// message and the error code -1.
#pragma once

#include "base/system/Exception.h"
#include "base/text/String.h"

namespace net {

class EStreamException : public os::IOException {
public:
    explicit EStreamException(const os::String& message) : os::IOException(message, -1) {}
    explicit EStreamException(const char16_t* message) : os::IOException(message, -1) {}
};

class EStreamReadTimeout final : public EStreamException {
public:
    EStreamReadTimeout() : EStreamException(u"Stream read timeout") {}
};

class EStreamWriteFailed final : public EStreamException {
public:
    EStreamWriteFailed() : EStreamException(u"Stream write failed") {}
};

class SocketException final : public os::IOException {
public:
    explicit SocketException(const os::String& message) : os::IOException(message, -1) {}
};

class HTTPProtocolException final : public os::IOException {
public:
    explicit HTTPProtocolException(const os::String& message) : os::IOException(message, -1) {}
};

}  // namespace net
