// The device root of a fuzz target's process: a folder of its own under
// /tmp, so that targets which read files never touch the user's folders and
// two runs side by side never share one.  Header-only, so that fuzz targets
// need no test library.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/streams/FileStreams.h"

namespace map::testing {

namespace detail {
// Never destroyed: the exit handler still needs it.
inline std::string& fuzzDeviceRootPath() {
    static std::string& path = *new std::string;
    return path;
}
}  // namespace detail

// Makes the root on the first call ("/tmp/<name>_XXXXXX") and points
// ORVALIS_ROOT at it; later calls return the same folder.
inline const std::string& fuzzDeviceRoot(const char* name) {
    std::string& path = detail::fuzzDeviceRootPath();
    if (path.empty()) {
        path = std::string("/tmp/") + name + "_XXXXXX";
        if (!mkdtemp(path.data())) std::abort();
        setenv("ORVALIS_ROOT", path.c_str(), 1);
    }
    return path;
}

// For the target's exit handler: removes the device folder the target
// works in, with everything in it, and then the root.
inline void removeFuzzDeviceRoot(const char16_t* folder) {
    os::File::remove(os::Path(folder), true);
    // The code under test may leave files beside the folder (its log): the
    // root is the target's own, and goes with all it holds.
    std::error_code ignored;
    std::filesystem::remove_all(detail::fuzzDeviceRootPath(), ignored);
}

// Writes a file of the device afresh: a seed's map, index or table.
inline void writeFuzzFile(const os::Path& path, const std::uint8_t* data, std::size_t size) {
    os::FileOutputStream out(path.text(), true);
    os::OutputStream::writeAll(out, data, static_cast<std::uint32_t>(size));
    out.close();
}
inline void writeFuzzFile(const os::Path& path, const std::vector<std::uint8_t>& bytes) {
    writeFuzzFile(path, bytes.data(), bytes.size());
}

}  // namespace map::testing
