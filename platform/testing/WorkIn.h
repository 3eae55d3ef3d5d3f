// Tests that resolve relative paths run in a folder of their choosing for
// one scope, and are put back where they were after it.
#pragma once

#include <unistd.h>

#include <string>

namespace platform::testing {

// Works in another folder for one scope.
class WorkIn {
public:
    explicit WorkIn(const std::string& folder) {
        char here[4096];
        if (getcwd(here, sizeof here)) old_ = here;
        ok_ = chdir(folder.c_str()) == 0;
    }
    ~WorkIn() {
        if (!old_.empty()) (void)chdir(old_.c_str());
    }
    WorkIn(const WorkIn&) = delete;
    WorkIn& operator=(const WorkIn&) = delete;
    bool ok() const { return ok_; }

private:
    std::string old_;
    bool ok_ = false;
};

}  // namespace platform::testing
