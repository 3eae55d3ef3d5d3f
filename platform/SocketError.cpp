/*
 * Translates errno values into Winsock error numbers, so that callers can test socket failures by
 * one numbering. The mapping is a pure switch, and lastSocketError feeds it the calling thread's
 * current errno. Several errno values share one result, so the original cannot be recovered from
 * it.
 */
#include "platform/SocketError.h"

#include <cerrno>

namespace platform {

std::int32_t winsockErrorFromErrno(int error) {
    switch (error) {
    case 0:
        return 0;
    case EINTR:
        return 10004;
    case EBADF:
        return 10009;
    case EACCES:
    case EPERM:
        return 10013;
    case EFAULT:
        return 10014;
    case EINVAL:
        return 10022;
    case EMFILE:
    case ENFILE:
        return 10024;
#if EWOULDBLOCK != EAGAIN
    // Compiled only where the two values differ, as equal case labels in one switch are an error.
    // On Linux they are equal.
    case EWOULDBLOCK:
#endif
    case EAGAIN:
    // A non-blocking connect that has started reports EINPROGRESS, which gets the same answer as a
    // read with no data yet.
    case EINPROGRESS:
        return kWsaEWouldBlock;
    case EALREADY:
        return 10037;
    case ENOTSOCK:
        return 10038;
    case EDESTADDRREQ:
        return 10039;
    case EMSGSIZE:
        return 10040;
    case EPROTOTYPE:
        return 10041;
    case ENOPROTOOPT:
        return 10042;
    case EPROTONOSUPPORT:
        return 10043;
    case ESOCKTNOSUPPORT:
        return 10044;
    case EOPNOTSUPP:
        return 10045;
    case EPFNOSUPPORT:
        return 10046;
    case EAFNOSUPPORT:
        return 10047;
    case EADDRINUSE:
        return 10048;
    case EADDRNOTAVAIL:
        return 10049;
    case ENETDOWN:
        return 10050;
    case ENETUNREACH:
        return 10051;
    case ENETRESET:
        return 10052;
    case ECONNABORTED:
        return 10053;
    // A send on a connection the peer has closed.
    case EPIPE:
    case ECONNRESET:
        return 10054;
    case ENOBUFS:
    case ENOMEM:
        return 10055;
    case EISCONN:
        return 10056;
    case ENOTCONN:
        return 10057;
    case ESHUTDOWN:
        return 10058;
    case ETOOMANYREFS:
        return 10059;
    case ETIMEDOUT:
        return 10060;
    case ECONNREFUSED:
        return 10061;
    case ELOOP:
        return 10062;
    case ENAMETOOLONG:
        return 10063;
    case EHOSTDOWN:
        return 10064;
    case EHOSTUNREACH:
        return 10065;
    default:
        return kWsaSysCallFailure;
    }
}

// Call it directly after the failed call: any library call in between may overwrite errno, and a
// successful call does not reset it to 0.
std::int32_t lastSocketError() { return winsockErrorFromErrno(errno); }

}  // namespace platform
