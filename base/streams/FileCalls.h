// The system calls beneath os::FileReader and os::FileWriter.  Tests replace
// them to make a call fail with a chosen device error (a full disk, a path
// that vanished) that a real file system will not produce on demand.
//
// Every call reports failure by its result and leaves the device error in
// platform::lastFileError (platform/FileSystem.h).
#pragma once

#include <cstdint>

namespace os {

struct FileCalls {
    // Opens a device path (open(2) flags); -1 on failure.
    int (*open)(const char* devicePath, int flags, int mode);
    // Reads up to count bytes, fewer only at the end of the file; -1 on failure.
    std::int64_t (*read)(int handle, void* buffer, std::uint32_t count);
    // Writes all count bytes or fails; a failure after some bytes went
    // returns those.  -1 on failure with nothing written.
    std::int64_t (*write)(int handle, const void* buffer, std::uint32_t count);
    // lseek(2); -1 on failure.
    std::int64_t (*seek)(int handle, std::int64_t offset, int whence);
    // The size of the open file; false on failure or for a folder (error 5).
    bool (*size)(int handle, std::uint64_t* size);
    bool (*flush)(int handle);
    bool (*close)(int handle);
};

// The calls in use.
const FileCalls& fileCalls();
// The system's own calls, for fakes that pass most requests on.
const FileCalls& systemFileCalls();
// Installs calls (null: the system's) and returns the previous ones.  Not
// for use while files are open on other threads.
FileCalls setFileCalls(const FileCalls* calls);

}  // namespace os
