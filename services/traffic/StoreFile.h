// The file rules of the traffic stores.  A store file is never rewritten in
// place: SafeFileWriter writes a temporary file beside it and then renames
// that over it under the owner's lock, and LockedFileReader holds the same
// lock while the file is open, so a reader sees the old file or the new one
// but never half of one.
#pragma once

#include <cstdint>
#include <memory>

#include "base/files/Path.h"
#include "base/text/String.h"

namespace os {
class BufferedInputStream;
class BufferedOutputStream;
class DataReader;
class DataWriter;
class InputStream;
class Mutex;
class MutexLock;
class OutputStream;
}  // namespace os

namespace services::traffic {

class SafeFileWriter {
public:
    static constexpr std::uint32_t kBufferSize = 4096;

    // Creates the temporary file in the target's folder, its name beginning
    // with the target's file name.  The file is readable by its owner alone,
    // and so is the target once committed.  lock may be null for files that
    // no one reads while they are replaced.  failure is the message of the
    // os::IOException thrown when the file cannot be made or put in place.
    SafeFileWriter(const os::Path& target, os::Mutex* lock, const os::String& failure);
    // Deletes the temporary file when it is still there.
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // A buffered writer over the temporary file; write failures throw
    // os::IOException.
    os::DataWriter& writer();
    // The buffered stream under the writer, for seeking back.
    os::OutputStream& stream();
    // Writes the rest out, closes the temporary file and renames it over the
    // target under the lock, in one step: the target is never missing.
    void commit();

    const os::Path& target() const { return target_; }
    const os::Path& temporary() const { return temporary_; }

private:
    void closeStream();

    os::Path target_;
    os::Path temporary_;
    os::Mutex* lock_;
    os::String failure_;
    std::unique_ptr<os::BufferedOutputStream> stream_;
    std::unique_ptr<os::DataWriter> writer_;
};

class LockedFileReader {
public:
    static constexpr std::uint32_t kBufferSize = 4096;

    // fileSource: read through the shared file-source stream (the block
    // cache) rather than a plain file stream.
    LockedFileReader(const os::Path& path, os::Mutex* lock, bool fileSource);
    // Closes.
    ~LockedFileReader();
    LockedFileReader(const LockedFileReader&) = delete;
    LockedFileReader& operator=(const LockedFileReader&) = delete;

    // Takes the lock and opens the file through a buffered stream; the lock
    // is held until close.  A missing file throws os::FileNotFoundException,
    // other failures os::IOException, and the lock is let go again.
    os::InputStream& open();
    void close();

    bool isOpen() const { return stream_ != nullptr; }
    // The open stream's reader.
    os::DataReader& reader();
    // Bytes of the open file.
    std::uint64_t size();

private:
    os::Path path_;
    os::Mutex* lock_;
    std::unique_ptr<os::MutexLock> held_;
    bool fileSource_;
    std::unique_ptr<os::BufferedInputStream> stream_;
    std::unique_ptr<os::DataReader> reader_;
};

// Deletes the plain files of folder whose names match pattern; folders stay.
void removeFilesMatching(const os::Path& folder, const os::String& pattern);

// Copies every plain file of source that destination lacks.  True when every
// plain file of source is in destination afterwards; false when source is
// not a folder.
bool copyMissingFiles(const os::Path& destination, const os::Path& source);

}  // namespace services::traffic
