// A scratch file of the atlas creation written as a stream (with its
// position known, for files whose records point at each other) and then read
// back.  The file is made with an unguessable name beginning with the given
// prefix and owner-only access, and is removed with the object.
#pragma once

#include <cstdint>
#include <memory>

#include "base/files/Path.h"
#include "base/streams/BitWriter.h"

namespace os {
class BufferedOutputStream;
class FileOutputStream;
class InputStream;
class OutputStream;
class String;
class TempFile;
}  // namespace os

namespace search {

class ScratchStream {
public:
    // A folder where no file can be made throws os::IOException.
    ScratchStream(const os::Path& folder, const os::String& prefix);
    ~ScratchStream();
    ScratchStream(const ScratchStream&) = delete;
    ScratchStream& operator=(const ScratchStream&) = delete;

    os::OutputStream& out();
    os::BitWriter& bits() { return *bits_; }
    std::uint32_t position();

    // Writes out and closes the file; afterwards only reads are allowed.
    void finishWriting();
    // A new stream over [offset, offset + length) (length 0: to the end),
    // owned by the caller; finishes writing first.
    std::unique_ptr<os::InputStream> read(std::uint64_t offset, std::uint32_t length);
    // Copies the whole file to target.
    void copyTo(os::OutputStream& target);
    std::uint64_t size();

    const os::Path& path() const;

private:
    std::unique_ptr<os::TempFile> file_;
    std::unique_ptr<os::FileOutputStream> raw_;
    std::unique_ptr<os::BufferedOutputStream> buffered_;
    std::unique_ptr<os::BitWriter> bits_;
    bool writing_ = true;
};

// The copy buffer of the builder's copies.
inline constexpr std::uint32_t kScratchCopyChunk = 0x4000;

}  // namespace search
