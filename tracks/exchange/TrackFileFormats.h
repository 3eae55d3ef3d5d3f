// The track formats the demo track plays: the track import list (gdb, gpx,
// mps, plt) behind the GPS area's opener, which installs them at start-up.
#pragma once

#include <memory>

#include "gps/demo/TrackReader.h"

namespace tracks {

class TrackFileFormats final : public gps::TrackFormats {
public:
    static TrackFileFormats& instance();

    // The file's format is found from its content; null for a file that
    // does not open or that no format takes.
    std::unique_ptr<gps::TrackReader> open(const os::String& path) override;
    const os::FormatList& formats() override;

private:
    TrackFileFormats();
    std::unique_ptr<os::FormatList> formats_;
};

}  // namespace tracks
