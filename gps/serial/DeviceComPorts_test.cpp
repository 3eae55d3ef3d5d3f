/*
 * Points the port list variable at one existing and one missing device, then checks both queries
 * for listed, unlisted and out-of-range ports.
 */
#include "gps/serial/DeviceComPorts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace gps {
namespace {

TEST(DeviceComPorts, APortIsUsableWhenItsDeviceExistsAndIsNamedByItsPath) {
    const char* const before = std::getenv("ORVALIS_COM_PORTS");
    // Copied because the pointer from getenv may not survive the setenv below.
    const std::string saved = before ? before : "";
    setenv("ORVALIS_COM_PORTS", "/dev/null:/nonexistent/ttyUSB9", 1);
    DeviceComPorts ports;
    struct Case {
        std::int32_t port;
        bool usable;
        const char16_t* name;
    } const cases[] = {
        {1, true, u"/dev/null"}, {2, false, u"/nonexistent/ttyUSB9"},
        {3, false, u""},         {0, false, u""},
        {-1, false, u""},        {20, false, u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.usable, ports.isUsable(c.port)) << c.port;
        EXPECT_EQ(std::u16string(c.name), ports.friendlyName(c.port).c_str()) << c.port;
    }
    if (before) {
        setenv("ORVALIS_COM_PORTS", saved.c_str(), 1);
    } else {
        unsetenv("ORVALIS_COM_PORTS");
    }
}

}  // namespace
}  // namespace gps
