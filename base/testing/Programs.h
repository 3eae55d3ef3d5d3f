// Outside programs that tests run as independent judges (cjpeg, djpeg,
// rsvg-convert, ImageMagick's convert, ...).  scripts/setup.sh installs every
// one of them, so a missing judge is a broken set-up: such a test fails on it
// rather than skipping, which would let the broken set-up pass unseen.
#pragma once

#include <gtest/gtest.h>

namespace os::testing {

// Success when the program can be started by name from PATH; otherwise a
// failure that names it and says where it comes from.  Use as
//     ASSERT_TRUE(os::testing::programInstalled("djpeg"));
::testing::AssertionResult programInstalled(const char* program);

}  // namespace os::testing
