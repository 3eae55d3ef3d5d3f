// Reading what a test's child process or a handler left in a host file.
#pragma once

#include <string>

namespace platform::testing {

// The whole file at a host path; "" when it is missing or unreadable.
std::string readHostFile(const std::string& path);

}  // namespace platform::testing
