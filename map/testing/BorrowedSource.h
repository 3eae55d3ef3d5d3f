// A map file that the caller holds in memory, for tests and fuzz targets that
// open maps over bytes they own: streams and clones borrow the bytes, which
// must outlive them.  Header-only, so that fuzz targets need no test library.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/streams/MemoryStreams.h"
#include "base/streams/StreamSource.h"
#include "base/text/String.h"

namespace map::testing {

class BorrowedSource final : public os::StreamSource {
public:
    BorrowedSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    os::InputStream* openStream(std::uint64_t offset, std::uint32_t length) override {
        if (offset > size_) return nullptr;
        std::uint64_t n = size_ - offset;
        if (length != 0 && length < n) n = length;
        return new os::CMemoryInputStream(data_ + offset, static_cast<std::uint32_t>(n));
    }
    os::StreamSource* clone() override { return new BorrowedSource(data_, size_); }
    std::uint64_t size() override { return size_; }
    const os::String& name() const override { return os::String::emptyString(); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

}  // namespace map::testing
