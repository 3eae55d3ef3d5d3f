// The start-up's door to the atlas files: which locations hold maps, where
// an atlas's index lies, whether it must be built again, and the building
// itself, which then opens the atlas it built.
#pragma once

#include <vector>

#include "app/core/Services.h"
#include "base/text/String.h"

namespace map {
struct LeftOutMap;
}

namespace program {

class Navigator;

class AtlasIndexAccess final : public app::AtlasAccess {
public:
    // Without a navigator the building waits for its worker on the calling
    // thread and opens nothing.
    explicit AtlasIndexAccess(Navigator* navigator = nullptr) : navigator_(navigator) {}

    // The index path of the location's atlas: the versioned index name
    // with withIndex 1, the plain one with 0; empty when the location holds
    // no maps.
    void collectAtlas(const os::String& location, std::int32_t withIndex, os::String& indexPath) override;
    // The atlas of the versioned index name, or of the plain one when the
    // versioned index is missing; mayOpen tells whether an up-to-date index
    // is there to open.
    bool isOutOfDate(const os::String& location, bool& mayOpen) override;
    bool isMapLocation(const os::String& path) override;
    void storeLocation(const os::String& location) override;
    // Builds the index of the first location on a worker thread behind a
    // status entry whose Cancel stops it; the application thread goes on
    // handling its messages meanwhile.  Then the navigator opens the atlas.
    // True when the index was built (and, with a navigator, the atlas
    // opened); a failure is shown in the error box.  A call while a build
    // runs builds nothing and gives false.
    bool buildAtlas(const os::Vector<os::String>& locations) override;

    // The last location handed to storeLocation.
    const os::String& storedLocation() const { return stored_; }

private:
    // Logs every file left out and shows them under heading.
    void reportLeftOut(const std::vector<map::LeftOutMap>& leftOut, const os::String& heading);

    Navigator* navigator_;
    os::String stored_;
    bool building_ = false;
};

}  // namespace program
