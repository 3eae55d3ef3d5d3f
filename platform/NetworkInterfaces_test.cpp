#include "platform/NetworkInterfaces.h"

#include <gtest/gtest.h>

#include <net/if.h>

#include <set>
#include <string>

namespace platform {
namespace {

// The kernel's own list: every interface once, the loopback among them as
// a loopback, and the flags as the interface index knows them.
TEST(NetworkInterfaces, TheKernelsListHasEachInterfaceOnceAndTheLoopbackAsSuch) {
    const std::vector<NetworkInterface> interfaces = networkInterfaces();
    std::set<std::string> names;
    bool sawLoopback = false;
    for (const NetworkInterface& item : interfaces) {
        EXPECT_TRUE(names.insert(item.name).second) << item.name << " listed twice";
        EXPECT_NE(if_nametoindex(item.name.c_str()), 0u) << item.name;
        if (item.name == "lo") {
            sawLoopback = true;
            EXPECT_TRUE(item.loopback);
            EXPECT_TRUE(item.up);
            EXPECT_FALSE(item.wwan);
        }
    }
    EXPECT_TRUE(sawLoopback);
}

}  // namespace
}  // namespace platform
