// What the process writes to standard error while the capture lives: the
// descriptor is pointed at a file of the capture's own and put back after.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "base/testing/TempFolder.h"

namespace app::testing {

class StandardErrorCapture {
public:
    StandardErrorCapture() {
        std::fflush(stderr);
        saved_ = dup(2);
        const int file = open(folder_.hostOf("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(file, 2);
        close(file);
    }
    ~StandardErrorCapture() { restore(); }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    // Ends the capture and returns what was written.
    std::string text() {
        restore();
        std::string out;
        if (std::FILE* f = std::fopen(folder_.hostOf("stderr").c_str(), "rb")) {
            char buffer[512];
            std::size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
            std::fclose(f);
        }
        return out;
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }

    os::testing::TempFolder folder_{"stderr"};
    int saved_ = -1;
};

}  // namespace app::testing
