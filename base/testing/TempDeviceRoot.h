// A temporary folder serving as the device root for the length of a test, so
// that file tests never touch the user's own folders.  Device paths ("\a\b")
// then name entries inside it.
#pragma once

#include <string>

#include "base/testing/TempFolder.h"

namespace os::testing {

class TempDeviceRoot {
public:
    TempDeviceRoot();
    // Removes the folder with everything in it (links are not followed) and
    // puts the root from the environment back.
    ~TempDeviceRoot();
    TempDeviceRoot(const TempDeviceRoot&) = delete;
    TempDeviceRoot& operator=(const TempDeviceRoot&) = delete;

    const std::string& hostPath() const { return folder_.path(); }
    // The host path of a path relative to the root ("a/b").
    std::string hostOf(const std::string& relative) const;

    // Host-side helpers, independent of the code under test.
    void makeFolder(const std::string& relative) const;
    void writeFile(const std::string& relative, const std::string& bytes) const;
    // As the two above, making the missing parent folders first.
    void makeFolders(const std::string& relative) const;
    void putFile(const std::string& relative, const std::string& bytes) const;
    // "<missing>" when the file cannot be read.
    std::string readFile(const std::string& relative) const;
    bool existsOnHost(const std::string& relative) const;

private:
    TempFolder folder_{"root"};
};

}  // namespace os::testing
