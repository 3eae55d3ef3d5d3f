// The scratch folder of one fuzzing process, "<temp>/<name>.<pid>": made when
// it is first needed and removed, with everything in it, when the process
// exits, so that the test command's short runs of every target leave nothing
// behind in the temporary folder.  A run that crashes keeps it, for a look.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace os::testing {

class FuzzScratch {
public:
    explicit FuzzScratch(const char* name)
        : root_(std::filesystem::temp_directory_path() /
                (std::string(name) + "." + std::to_string(::getpid()))) {
        std::filesystem::create_directories(root_);
    }
    ~FuzzScratch() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    FuzzScratch(const FuzzScratch&) = delete;
    FuzzScratch& operator=(const FuzzScratch&) = delete;

    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
};

}  // namespace os::testing
