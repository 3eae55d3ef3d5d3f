/*
 * Turns the town model's road, area and point-of-interest kinds into the codes of the drawn maps,
 * and builds the text that a road's line carries. The functions share no mutable state.
 * drawnTypes() takes its road and area codes from roadLineType() and areaType(), so a code changed
 * there reaches the list by itself.
 */
#include "tools/demoatlas/DrawnTypes.h"

#include <algorithm>

#include "tools/demoatlas/ClassicMapOutput.h"

namespace map::demo {

namespace {
// drawnTypes() walks this array, since an enum can't be iterated. A new RoadKind needs an entry
// here as well as a case in roadLineType(), or its line type is absent from the list.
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
    // Reached only by a value outside the cases above, which then draws like a residential road.
    return 0x06;
}

std::uint8_t shieldKind(RoadKind kind) {
    switch (kind) {
    case RoadKind::Motorway:
    case RoadKind::MotorwayLink:
        return 1;
    case RoadKind::Primary:
        return 2;
    default:
        return 3;
    }
}

std::u16string drawnRoadName(const Road& road) {
    if (!road.name.de.empty()) return road.name.de;
    if (!road.name.en.empty()) return road.name.en;
    std::u16string out;
    const auto shield = static_cast<char16_t>(shieldKind(road.kind));
    std::size_t from = 0;
    // After the last ';' find gives npos, which min cuts to the ref's length; from then becomes
    // size + 1 and the loop ends. An empty ref still makes one pass, with an empty piece.
    while (from <= road.ref.size()) {
        const std::size_t end = std::min(road.ref.find(u';', from), road.ref.size());
        std::u16string number;
        // A control character would end the number early or start a part
        // of its own in the drawn name.
        for (std::size_t i = from; i < end; ++i)
            if (road.ref[i] >= 0x20) number.push_back(road.ref[i]);
        const std::size_t first = number.find_first_not_of(u' ');
        // A blank piece adds no shield code, so a code never stands without a number. For " B 3 "
        // first is 1 and the last non-blank 3, giving three characters.
        if (first != std::u16string::npos) {
            out.push_back(shield);
            out.append(number, first, number.find_last_not_of(u' ') - first + 1);
        }
        from = end + 1;
    }
    return out;
}

std::uint16_t areaType(Area::Kind kind) { return kind == Area::Kind::Park ? 0x17 : 0x3C; }

std::vector<DrawnType> drawnTypes() {
    std::vector<DrawnType> out = {{DrawnKind::Area, kLandAreaType},
                                  {DrawnKind::Area, kBuildingAreaType},
                                  {DrawnKind::Area, areaType(Area::Kind::Park)},
                                  {DrawnKind::Area, areaType(Area::Kind::Water)},
                                  {DrawnKind::Line, kRiverLineType}};
    for (RoadKind kind : kRoadKinds) out.push_back({DrawnKind::Line, roadLineType(kind)});
    // Relies on the categories being numbered from 0 without gaps.
    for (int c = 0; c < kPoiCategoryCount; ++c) {
        const auto code = static_cast<std::uint16_t>(poiCategoryType(static_cast<PoiCategory>(c)).typeCode);
        out.push_back({DrawnKind::Point, code});
    }
    out.push_back({DrawnKind::Point, static_cast<std::uint16_t>(kHouseTypeCode)});
    return out;
}

}  // namespace map::demo
