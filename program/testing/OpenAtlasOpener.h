// An atlas already open, handed to the current map module as the program's
// atlas opener would hand it over; once.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "app/map/MapAccess.h"
#include "map/atlas/Atlas.h"
#include "program/glue/AtlasMapOpener.h"

namespace program::testing {

class OpenAtlasOpener final : public app::MapOpener {
public:
    explicit OpenAtlasOpener(std::unique_ptr<map::Atlas> atlas) : atlas_(std::move(atlas)) {}
    std::unique_ptr<app::OpenedMap> open(const app::PathAndIndex&, std::uint16_t, std::uint16_t) override {
        if (atlas_ == nullptr) return nullptr;
        return std::make_unique<OpenedAtlas>(std::move(atlas_));
    }

private:
    std::unique_ptr<map::Atlas> atlas_;
};

}  // namespace program::testing
