#include "skin/testing/RecordingSkinFactory.h"

#include <utility>

#include "graphics/raster/core/Painter.h"
#include "graphics/testing/FakeSkin.h"

namespace skin::testing {

namespace {
void takeOver(graphics::SkinData& to, graphics::SkinData& from) {
    for (graphics::PolygonStyle& style : to.polygons) {
        delete style.pattern;
        style.pattern = nullptr;
    }
    to.iconNumbers = from.iconNumbers;
    to.fonts = std::move(from.fonts);
    to.colours = std::move(from.colours);
    to.routeStyles = std::move(from.routeStyles);
    to.defaultPolygonColour = from.defaultPolygonColour;
    to.polygons = std::move(from.polygons);
    to.defaultPolylineColour = from.defaultPolylineColour;
    to.polylines = std::move(from.polylines);
    to.events = std::move(from.events);
    to.warnings = std::move(from.warnings);
    to.points = std::move(from.points);
    to.starPoints = std::move(from.starPoints);
    to.brandPoints = std::move(from.brandPoints);
    to.brandNames = std::move(from.brandNames);
    to.defaultPointIcon = from.defaultPointIcon;
    to.interfacePoints = from.interfacePoints;
    to.interfacePolygons = from.interfacePolygons;
    to.interfacePolylines = from.interfacePolylines;
    to.interfaceIcons = std::move(from.interfaceIcons);
    to.interfaceBrandIcons = std::move(from.interfaceBrandIcons);
    to.interfaceBrandNames = std::move(from.interfaceBrandNames);
    to.default3dColour = from.default3dColour;
    to.images3d = std::move(from.images3d);
    to.fogs = std::move(from.fogs);
    to.buildingOpacities = std::move(from.buildingOpacities);
    to.generalNumbers = std::move(from.generalNumbers);
    to.generalFloats = std::move(from.generalFloats);
    to.generalFlags = std::move(from.generalFlags);
}
}  // namespace

RecordingSkinFactory::RecordingSkinFactory() : previous_(graphics::SkinFactory::current()) {
    graphics::SkinFactory::setCurrent(this);
}

RecordingSkinFactory::~RecordingSkinFactory() {
    if (graphics::SkinFactory::current() == this) graphics::SkinFactory::setCurrent(previous_);
}

os::RefPtr<graphics::SkinServices> RecordingSkinFactory::create(graphics::SkinProvider& provider,
                                                                graphics::SkinData& data) {
    ++calls_;
    provider_ = &provider;
    if (outOfMemory_) return nullptr;
    takeOver(received_, data);
    auto skin = os::RefPtr<graphics::testing::FakeSkin>::adopt(new graphics::testing::FakeSkin);
    return os::RefPtr<graphics::SkinServices>(skin.get());
}

}  // namespace skin::testing
