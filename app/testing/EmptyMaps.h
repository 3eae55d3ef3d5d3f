// A map that holds nothing and an opener that opens one for any location,
// for tests (and fuzz targets) that need a map to be open but read nothing
// of it.  Header-only, so that fuzz targets need no test library.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/map/MapAccess.h"

namespace app::testing {

class EmptyMap final : public OpenedMap {
public:
    void setLanguage(std::uint16_t) override {}
    std::vector<OpenedMapDescription> descriptions() override { return {}; }
};

class EmptyMapOpener final : public MapOpener {
public:
    std::unique_ptr<OpenedMap> open(const PathAndIndex&, std::uint16_t, std::uint16_t) override {
        return std::make_unique<EmptyMap>();
    }
};

}  // namespace app::testing
