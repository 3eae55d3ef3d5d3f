// Built twice: linked through the area helper's WHOLE_ARCHIVE option the
// registering unit is kept and its class numbered; linked as a plain static
// library the linker drops the unit, registration and all.  The second build
// shows that the first proves something.
#include <gtest/gtest.h>

#include "base/system/StaticInit.h"

namespace registration_check {
namespace {

TEST(WholeArchive, RegistrationsOfUnreferencedUnitsAreSeen) {
    EXPECT_EQ(os::moduleClassCount(), std::uint32_t{ORVALIS_EXPECTED_REGISTRATIONS});
}

}  // namespace
}  // namespace registration_check
