// Name resolution for the program's TCP endpoints: the IPv4 addresses of a
// host in the order the system's resolver gives them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

using IPv4Address = std::array<std::uint8_t, 4>;  // network order

// Each address once; empty when the name does not resolve.  Blocks while
// the system's resolver works.
std::vector<IPv4Address> resolveIPv4(const std::string& host);

}  // namespace platform
