// Reading track files fix by fix, for the demo track.  The track formats
// live above the GPS area; they install their opener here at start-up.
// Until one is installed no file opens, and the demo track ends as it does
// for a file it cannot read.
#pragma once

#include <cstdint>
#include <memory>

#include "app/fixdispatch/GpsFix.h"

namespace os {
class FormatList;
class String;
}  // namespace os

namespace gps {

class TrackReader {
public:
    virtual ~TrackReader() = default;
    // Fills into fix what the file holds for its next point, leaving the
    // rest of fix as the caller prepared it; false at the end of the file.
    // A damaged file throws os::FormatException.
    virtual bool readFix(app::GpsFix& fix) = 0;
    // How far reading has come through the file, in percent.
    virtual std::int32_t progressPercent() = 0;
    // Back to the first point.
    virtual void rewind() = 0;
};

class TrackFormats {
public:
    virtual ~TrackFormats() = default;
    // A reader of the file in the first registered format that takes it;
    // null when none does.  Shows no error box.
    virtual std::unique_ptr<TrackReader> open(const os::String& path) = 0;
    // The registered formats in registration order, for the file choosers;
    // none unless the formats say otherwise.
    virtual const os::FormatList& formats();
};

// The formats stay the caller's; null removes them.
void installTrackFormats(TrackFormats* formats);
// Null while no formats are installed or none takes the file.
std::unique_ptr<TrackReader> openTrackFile(const os::String& path);
// The installed formats' list; an empty one while none are installed.
const os::FormatList& trackFormatRegistry();

}  // namespace gps
