// An output stream that keeps its data in memory while it is small and moves
// it to a swap file in a given folder as soon as it would grow beyond a
// threshold; afterwards it hands out input streams over whichever place holds
// the data.
#pragma once

#include <cstdint>

#include "base/files/Path.h"
#include "base/streams/Stream.h"

namespace os {

class BufferedOutputStream;
class CBufferOutputStream;
class FileStreamSource;

class SwapOutputStream : public OutputStream {
public:
    // Up to threshold bytes stay in memory.  The swap file is
    // "swap<address of the object>.tmp" in folder; it is made only at the
    // spill, as a new file (a leftover of that name from an earlier run is
    // removed first, never written through).
    SwapOutputStream(const Path& folder, std::uint32_t threshold);
    // Closes.
    ~SwapOutputStream() override;

    // Drops the data and removes the swap file.
    void close() override;
    const String& name() const override;
    void flush() override;
    void writeByte(std::uint8_t byte) override;
    std::uint32_t write(const void* buffer, std::uint32_t count) override;
    std::int64_t tell() override;
    void seek(std::int64_t offset, std::int32_t origin) override;

    // Flushes and finishes the stream on the first call, then returns a new
    // input stream over all the data, owned by the caller; null after close.
    // The input stream must be deleted before this stream, which is not to be
    // written again.
    InputStream* toInputStream();

    const Path& path() const { return path_; }
    bool inMemory() const { return memory_ != nullptr; }

private:
    void spill();

    bool finished_;
    std::uint32_t threshold_;
    CBufferOutputStream* memory_;
    Path path_;
    BufferedOutputStream* file_;
    FileStreamSource* source_;
    bool created_;  // the swap file is ours to remove
};

}  // namespace os
