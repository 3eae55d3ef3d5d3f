#include "gps/demo/TrackReader.h"

#include <atomic>

namespace gps {

namespace {

std::atomic<TrackFormats*> installedFormats{nullptr};

}  // namespace

void installTrackFormats(TrackFormats* formats) {
    installedFormats.store(formats, std::memory_order_release);
}

std::unique_ptr<TrackReader> openTrackFile(const os::String& path) {
    TrackFormats* const formats = installedFormats.load(std::memory_order_acquire);
    return formats != nullptr ? formats->open(path) : nullptr;
}

}  // namespace gps
