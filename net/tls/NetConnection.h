// The byte-stream connection the long-lived service connections and the
// HTTPS client program against.  Closed until open(); read, write, flush
// and waitReadable on a closed connection throw os::IOException
// "IO Exception".  Used by one thread at a time; errorText from any.
#pragma once

#include <cstdint>

#include "base/text/String.h"

namespace os {
class Event;
}

namespace net {

class TCPSocket;

class NetConnection {
public:
    virtual ~NetConnection() = default;
    // Bytes read (at least 1), 0 for a length of 0, or a negative result:
    // -1 when the transport failed, was closed or timed out, else an error
    // code of the TLS library.
    virtual std::int32_t read(void* buffer, std::uint32_t length) = 0;
    // Bytes accepted (possibly fewer than length), or a negative result.
    virtual std::int32_t write(const void* data, std::uint32_t length) = 0;
    // 0 or a negative result.
    virtual std::int32_t flush() = 0;
    // True when the connection is open (already, or now).  cancel and
    // permissionCode may be null; permissionCode gets the code of the
    // permission check when one was made.
    virtual bool open(os::Event* cancel, std::int32_t* permissionCode) = 0;
    virtual bool checkPermission(std::int32_t* permissionCode) = 0;
    virtual void close() = 0;
    virtual bool waitReadable(std::uint32_t milliseconds) = 0;
    // The endpoint talked to; its host and port decide whether a request
    // may reuse the connection.
    virtual TCPSocket* endpoint() = 0;
    // The text of the last failure.
    virtual os::String errorText() = 0;

protected:
    NetConnection() = default;
    NetConnection(const NetConnection&) = delete;
    NetConnection& operator=(const NetConnection&) = delete;
};

}  // namespace net
