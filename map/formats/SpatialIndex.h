// The reader of one spatial index of a classic vector map.  The map classes
// only open and close their indexes here; the index header, its nodes and the
// queries over them are read by the index readers built on this class.
#pragma once

#include <cstdint>
#include <memory>

namespace os {
class InputStream;
class StreamSource;
}  // namespace os

namespace map {

class SpatialIndex {
public:
    SpatialIndex();
    ~SpatialIndex();
    SpatialIndex(const SpatialIndex&) = delete;
    SpatialIndex& operator=(const SpatialIndex&) = delete;

    // Keeps the source (borrowed; it must outlive the index or the next
    // close) and opens the index's own stream at offset; length 0 reaches to
    // the end of the source.  An offset past the end of the source leaves
    // the index closed.
    void open(os::StreamSource* source, std::uint32_t offset, std::uint32_t length, bool hasVersionByte,
              std::uint8_t defaultVariant);
    // Forgets the source and deletes the stream.
    void close();

    bool isOpen() const { return stream_ != nullptr; }
    os::StreamSource* source() const { return source_; }
    os::InputStream* stream() const { return stream_.get(); }
    std::uint32_t offset() const { return offset_; }
    bool hasVersionByte() const { return hasVersionByte_; }
    std::uint8_t gridVariant() const { return gridVariant_; }

private:
    os::StreamSource* source_ = nullptr;
    std::unique_ptr<os::InputStream> stream_;
    std::uint32_t offset_ = 0;
    bool hasVersionByte_ = false;
    std::uint8_t gridVariant_ = 0;
};

}  // namespace map
