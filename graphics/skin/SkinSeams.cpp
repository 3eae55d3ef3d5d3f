#include <utility>

#include "graphics/raster/core/Painter.h"
#include "graphics/skin/SkinData.h"
#include "graphics/skin/SkinProvider.h"
#include "graphics/skin/SkinServices.h"

namespace graphics {

namespace {
// Both are set by the application thread while it builds or drops the skin and read by the
// same thread when a package loads.
SkinHolderSeam* gHolder = nullptr;
SkinFactory* gFactory = nullptr;
}  // namespace

SkinProvider::~SkinProvider() = default;

SkinHolderSeam::~SkinHolderSeam() {
    if (gHolder == this) gHolder = nullptr;
}
SkinHolderSeam* SkinHolderSeam::current() { return gHolder; }
void SkinHolderSeam::setCurrent(SkinHolderSeam* holder) { gHolder = holder; }

SkinFactory::~SkinFactory() {
    if (gFactory == this) gFactory = nullptr;
}
SkinFactory* SkinFactory::current() { return gFactory; }
void SkinFactory::setCurrent(SkinFactory* factory) { gFactory = factory; }

void SkinData::releasePatterns() {
    for (std::uint32_t i = 0; i < polygons.size(); ++i) {
        delete polygons[i].pattern;
        polygons[i].pattern = nullptr;
    }
}

SkinData& SkinData::operator=(SkinData&& other) noexcept {
    if (this != &other) {
        releasePatterns();
        SkinDataTables::operator=(std::move(other));
    }
    return *this;
}

SkinData::~SkinData() { releasePatterns(); }

}  // namespace graphics
