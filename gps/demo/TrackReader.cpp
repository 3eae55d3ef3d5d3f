/*
 * Holds the one installed TrackFormats in an atomic pointer and sends file opening and format
 * lists through it, with null or an empty list until one is set.
 */
#include "gps/demo/TrackReader.h"

#include <atomic>

#include "base/files/FileFormat.h"

namespace gps {

namespace {

std::atomic<TrackFormats*> installedFormats{nullptr};

const os::FormatList& noFormats() {
    // One static list serves these callers, so the reference stays valid after the call.
    static const os::FormatList none;
    return none;
}

}  // namespace

const os::FormatList& TrackFormats::formats() { return noFormats(); }

void installTrackFormats(TrackFormats* formats) {
    installedFormats.store(formats, std::memory_order_release);
}

std::unique_ptr<TrackReader> openTrackFile(const os::String& path) {
    TrackFormats* const formats = installedFormats.load(std::memory_order_acquire);
    return formats != nullptr ? formats->open(path) : nullptr;
}

const os::FormatList& trackFormatRegistry() {
    TrackFormats* const formats = installedFormats.load(std::memory_order_acquire);
    return formats != nullptr ? formats->formats() : noFormats();
}

}  // namespace gps
