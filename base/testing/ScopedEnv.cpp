/*
 * Saves the variable's old state on construction and restores it on destruction, with had_ telling
 * an empty value from an unset one.
 */
#include "base/testing/ScopedEnv.h"

#include <cstdlib>

namespace os::testing {

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
        had_ = true;
        // Copied, because changing the environment may invalidate getenv's pointer.
        old_ = old;
    }
    if (value != nullptr)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (had_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

}  // namespace os::testing
