// The start-up's door to the atlas files: which locations hold maps, where
// an atlas's index lies and whether it must be built again.  Opening an
// atlas and building its index are not part of the program yet: this says
// in the log what it would open or build, and builds nothing.
#pragma once

#include "app/core/Services.h"
#include "base/text/String.h"

namespace program {

class AtlasIndexAccess final : public app::AtlasAccess {
public:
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
    // Always false: the index building comes with the atlas.
    bool buildAtlas(const os::Vector<os::String>& locations) override;

    // The last location handed to storeLocation.
    const os::String& storedLocation() const { return stored_; }

private:
    os::String stored_;
};

}  // namespace program
