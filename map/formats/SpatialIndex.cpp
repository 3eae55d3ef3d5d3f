#include "map/formats/SpatialIndex.h"

#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"

namespace map {

SpatialIndex::SpatialIndex() = default;

SpatialIndex::~SpatialIndex() { close(); }

void SpatialIndex::open(os::StreamSource* source, std::uint32_t offset, std::uint32_t length,
                        bool hasVersionByte, std::uint8_t defaultVariant) {
    close();
    offset_ = offset;
    hasVersionByte_ = hasVersionByte;
    gridVariant_ = defaultVariant;
    if (!source) return;
    // The offset comes from the map header: a stream past the end would read
    // nothing but zeros, which a node reader cannot tell from an empty index.
    if (offset >= source->size()) return;
    source_ = source;
    stream_.reset(source->openStream(offset, length));
}

void SpatialIndex::close() {
    stream_.reset();
    source_ = nullptr;
}

}  // namespace map
