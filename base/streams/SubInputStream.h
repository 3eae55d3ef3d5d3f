// A window on another input stream.  The window moves its source to its own
// position before every read, so several windows may share one source, one
// after the other (not from two threads at once).
#pragma once

#include <cstdint>

#include "base/streams/Stream.h"

namespace os {

class SubInputStream : public InputStream {
public:
    // The bytes [start, start + length) of source.  With ownsSource the
    // window deletes the source with itself.  A null source throws
    // os::IOException "IO Exception".
    SubInputStream(InputStream* source, std::uint64_t start, std::uint32_t length, bool ownsSource = true);
    ~SubInputStream() override;

    // Nothing to release: the source belongs to the window's owner or goes
    // with the window.
    void close() override {}
    const String& name() const override;
    std::uint64_t size() override { return length_; }
    bool atEnd() override { return position_ >= length_; }
    std::uint32_t read(void* buffer, std::uint32_t count) override;
    std::int32_t readByte() override;
    // A target outside [0, length] throws "File seek exception, file: %ls".
    void seek(std::int64_t offset, std::int32_t origin) override;
    std::int64_t tell() override { return position_; }
    // A window on the same source that does not own it, so it must go before
    // this one; length 0 means up to the end.  Null when it would not lie
    // within this window.
    InputStream* subStream(std::uint64_t offset, std::uint32_t length) override;

private:
    InputStream* ownedSource_;
    InputStream* source_;
    std::uint64_t start_;
    std::uint32_t position_;
    std::uint32_t length_;
};

}  // namespace os
