// A fresh folder under the system's temporary folder ($TMPDIR, else /tmp) for
// the length of a test, removed with everything in it at the end.
#pragma once

#include <string>

namespace os::testing {

class TempFolder {
public:
    // The folder is named "orvalis-<name>-XXXXXX", so that one left behind by
    // a killed run tells which test made it.  Throws when it cannot be made.
    explicit TempFolder(const std::string& name = "test");
    // Removes the folder and everything in it.  Links are removed, never
    // followed, and folders a test made read-only are emptied too.
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The host path of the folder, without a trailing slash.
    const std::string& path() const { return path_; }
    // The host path of an entry inside it ("a/b").
    std::string hostOf(const std::string& relative) const { return path_ + "/" + relative; }

private:
    std::string path_;
};

}  // namespace os::testing
