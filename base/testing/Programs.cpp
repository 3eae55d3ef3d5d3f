/*
 * Asks the shell to look the program up with command -v and turns exit status 0 into success,
 * anything else into a failure with a set-up hint.
 */
#include "base/testing/Programs.h"

#include <cstdlib>
#include <string>

namespace os::testing {

::testing::AssertionResult programInstalled(const char* program) {
    const std::string command = std::string("command -v '") + program + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << program << " is not installed; scripts/setup.sh installs it, run that first";
}

}  // namespace os::testing
