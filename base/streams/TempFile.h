// A uniquely named scratch file: written once through a buffered binary
// writer, then read back through a file source, and removed with the object.
#pragma once

#include <cstdint>

#include "base/files/Path.h"

namespace os {

class BufferedOutputStream;
class DataWriter;
class FileStreamSource;

class TempFile {
public:
    // Buffer of the write stream.
    static constexpr std::uint32_t BufferSize = 65536;

    // Creates a new empty file with a unique name in folder, beginning with
    // prefix; the path is empty when none could be made.
    TempFile(const Path& folder, const String& prefix);
    enum class Naming { kShortPrefix, kPrivate };
    // kPrivate: the whole prefix and an unguessable tail, owner-only access
    // (File::privateTempFileName).
    TempFile(const Path& folder, const String& prefix, Naming naming);
    // Removes the file; streams opened from the source must be gone.
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Closes the source when one is open.  The first call opens the file for
    // writing; later calls return the same writer.
    DataWriter& openWrite(bool truncate);
    // Writes out and closes the file (a failure to write out throws), then
    // returns the source for reading, owned by the temporary file.
    FileStreamSource& openRead();
    void closeSource();

    const Path& path() const { return path_; }

private:
    void closeWriter();

    Path path_;
    BufferedOutputStream* stream_;
    DataWriter* writer_;
    FileStreamSource* source_;
};

}  // namespace os
