// Where one map lies: its file, the byte offset of the map inside that file
// (0 for a map file of its own) and, while it is being created, the stream
// source it is read through.
#pragma once

#include <cstdint>

#include "base/text/String.h"

namespace os {
class StreamSource;
}

namespace map {

struct MapFileLocation {
    os::String path;
    std::int32_t offset = 0;
    // Not owned by the record: whoever fills it says who owns the source.
    os::StreamSource* streamSource = nullptr;
};

}  // namespace map
