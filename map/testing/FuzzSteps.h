// Steps of a fuzz target that may refuse their input.  Header-only, so that
// fuzz targets need no test library.
#pragma once

#include "base/system/Exception.h"

namespace map::testing {

// Runs the step; the program's own exception ends it, as it would end the
// program's read of a damaged file.  Anything else reaches the fuzzer.
template <typename Step>
void guarded(Step step) {
    try {
        step();
    } catch (const os::Exception&) {
    }
}

}  // namespace map::testing
