/*
 * Checks the errno-to-Winsock mapping through a table of pairs, then sets errno by hand to check
 * that lastSocketError reads and converts it.
 */
#include "platform/SocketError.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(SocketError, ErrnoToWinsock) {
    struct Case {
        int error;
        std::int32_t code;
    } const cases[] = {
        {0, 0},
        {EWOULDBLOCK, 10035},
        {EAGAIN, 10035},
        {EINPROGRESS, 10035},
        {EALREADY, 10037},
        {ENOTSOCK, 10038},
        {EADDRINUSE, 10048},
        {ENETUNREACH, 10051},
        {ECONNABORTED, 10053},
        {ECONNRESET, 10054},
        {EPIPE, 10054},
        {ENOTCONN, 10057},
        {ETIMEDOUT, 10060},
        {ECONNREFUSED, 10061},
        {EHOSTUNREACH, 10065},
        {EINVAL, 10022},
        {EIO, 10107},
    };
    // The errno value is streamed so that a failing row can be told from the others.
    for (const Case& c : cases) EXPECT_EQ(c.code, winsockErrorFromErrno(c.error)) << c.error;
    errno = ECONNREFUSED;
    EXPECT_EQ(10061, lastSocketError());
}

}  // namespace
}  // namespace platform
