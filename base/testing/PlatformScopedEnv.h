// Sets (or, with null, removes) an environment variable for one scope and
// puts the old value back when the scope ends: platform's, for the areas
// above it.
#pragma once

#include "platform/testing/ScopedEnv.h"

namespace os::testing {

using platform::testing::ScopedEnv;

}  // namespace os::testing
