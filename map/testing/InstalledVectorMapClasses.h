// The vector map classes installed in the format registry for as long as
// one lives, and whatever was installed before put back afterwards, so that
// tests that open maps through the registry leave it as they found it.
#pragma once

#include <cstdint>
#include <vector>

#include "map/formats/MapFormatRegistry.h"
#include "map/formats/VectorMapClasses.h"

namespace map::testing {

class InstalledVectorMapClasses {
public:
    InstalledVectorMapClasses() {
        for (std::uint32_t i = 0; i < kMapClassCount; ++i)
            previous_.push_back(MapFormatRegistry::factory(static_cast<MapClass>(i)));
        registerVectorMapClasses();
    }
    ~InstalledVectorMapClasses() {
        for (std::uint32_t i = 0; i < kMapClassCount; ++i)
            MapFormatRegistry::setFactory(static_cast<MapClass>(i), previous_[i]);
    }
    InstalledVectorMapClasses(const InstalledVectorMapClasses&) = delete;
    InstalledVectorMapClasses& operator=(const InstalledVectorMapClasses&) = delete;

private:
    std::vector<MapFactory> previous_;
};

}  // namespace map::testing
