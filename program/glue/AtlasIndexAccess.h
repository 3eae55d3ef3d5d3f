// The start-up's door to the atlas files: which locations hold maps, where
// an atlas's index lies and whether it must be built again; the building
// itself is the atlas creation dialog, which then opens the atlas it built.
#pragma once

#include "app/core/Services.h"
#include "base/text/String.h"

namespace program {

class Navigator;

class AtlasIndexAccess final : public app::AtlasAccess {
public:
    // Without a navigator the access builds nothing.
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
    // Runs the atlas creation dialog over the locations (the navigator's
    // Dialog::AtlasBuilding), which indexes them one after another and
    // opens the first atlas built; true when one was.  Without a navigator,
    // and while the dialog runs already (a map path another start handed
    // over is opened from its message loop), nothing is built.
    bool buildAtlas(const os::Vector<os::String>& locations) override;

    // The last location handed to storeLocation.
    const os::String& storedLocation() const { return stored_; }

private:
    Navigator* navigator_;
    os::String stored_;
    bool building_ = false;
};

}  // namespace program
