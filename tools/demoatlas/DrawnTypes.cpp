#include "tools/demoatlas/DrawnTypes.h"

#include "tools/demoatlas/ClassicMapOutput.h"

namespace map::demo {

namespace {
constexpr RoadKind kRoadKinds[] = {RoadKind::Motorway,  RoadKind::MotorwayLink, RoadKind::Primary,
                                   RoadKind::Secondary, RoadKind::Tertiary,     RoadKind::Residential,
                                   RoadKind::Service,   RoadKind::Footway};
}  // namespace

std::uint16_t roadLineType(RoadKind kind) {
    switch (kind) {
    case RoadKind::Motorway:
        return 0x01;
    case RoadKind::MotorwayLink:
        return 0x0B;
    case RoadKind::Primary:
        return 0x02;
    case RoadKind::Secondary:
        return 0x03;
    case RoadKind::Tertiary:
        return 0x04;
    case RoadKind::Residential:
        return 0x06;
    case RoadKind::Service:
        return 0x07;
    case RoadKind::Footway:
        return 0x16;
    }
    return 0x06;
}

std::uint16_t areaType(Area::Kind kind) { return kind == Area::Kind::Park ? 0x17 : 0x3C; }

std::vector<DrawnType> drawnTypes() {
    std::vector<DrawnType> out = {{DrawnKind::Area, kLandAreaType},
                                  {DrawnKind::Area, kBuildingAreaType},
                                  {DrawnKind::Area, areaType(Area::Kind::Park)},
                                  {DrawnKind::Area, areaType(Area::Kind::Water)},
                                  {DrawnKind::Line, kRiverLineType}};
    for (RoadKind kind : kRoadKinds) out.push_back({DrawnKind::Line, roadLineType(kind)});
    for (int c = 0; c < kPoiCategoryCount; ++c) {
        const auto code = static_cast<std::uint16_t>(poiCategoryType(static_cast<PoiCategory>(c)).typeCode);
        out.push_back({DrawnKind::Point, code});
    }
    out.push_back({DrawnKind::Point, static_cast<std::uint16_t>(kHouseTypeCode)});
    return out;
}

}  // namespace map::demo
