// Sets (or, with null, removes) an environment variable for one scope and
// puts the old value back when the scope ends.
#pragma once

#include <string>

namespace os::testing {

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    bool had_ = false;
    std::string old_;
};

}  // namespace os::testing
