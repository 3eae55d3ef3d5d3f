// A stream together with the source it was opened from, for data that a map
// reads from a second place on first use.
#pragma once

#include <memory>

#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"

namespace map {

class StreamHolder {
public:
    StreamHolder(os::StreamSource* source, os::InputStream* stream) : source_(source), stream_(stream) {}

    os::StreamSource* source() const { return source_.get(); }
    os::InputStream* stream() const { return stream_.get(); }

private:
    // The source is declared first so that the stream opened from it goes
    // first.
    std::unique_ptr<os::StreamSource> source_;
    std::unique_ptr<os::InputStream> stream_;
};

}  // namespace map
