// What the skin file parser reads out of a skin file: fonts, colours, pens,
// general parameters and the styles of map objects, icons and 3D, handed to
// the skin object that is built from it.
#pragma once

#include <cstdint>
#include <utility>

#include "base/collections/Vector.h"
#include "base/memory/RefObject.h"
#include "base/text/String.h"

namespace graphics {
class Bitmap;
class SkinProvider;
class SkinServices;

// Colours here are four bytes R, G, B, A (red in the low byte), as the file gives them.
struct SkinFontRecord {
    std::uint32_t size = 0;
    std::uint8_t bold = 0;
    std::uint8_t antialiased = 0;
    std::uint32_t outline = 0;
};
struct WidthPair {
    std::uint8_t first = 0;
    std::uint8_t second = 0;
    std::uint8_t flags = 0;  // bit 0 always set, bit 1 when the second width was given
};
struct RouteStyle {
    std::uint32_t colour = 0;
    WidthPair width;
};
// In the file icon A and its width come first; here icon B and its width do.
struct IconDescription {
    std::int16_t iconB = -1;
    std::int16_t iconA = -1;
    std::uint16_t widthB = 0;
    std::uint16_t widthA = 0;
    std::uint8_t set = 0;
    std::uint8_t layer = 0;
};
struct PolygonStyle {
    std::uint16_t typeBegin = 0, typeEnd = 0, subBegin = 0, subEnd = 0;
    std::int32_t n2 = 0, n1 = 0;
    std::uint32_t c1 = 0, c2 = 0, c6 = 0, c7 = 0, c3 = 0, cn = 0;
    std::int32_t one = 1, zero = 0;
    Bitmap* pattern = nullptr;  // owned; the skin object may fill it
    std::int32_t font = 0;
    std::uint32_t c4 = 0, c5 = 0;
    std::int32_t skinField = 0;
    std::int8_t patternIndex = -1;
};
struct PolylineStyle {
    std::uint16_t typeBegin = 0, typeEnd = 0, subBegin = 0, subEnd = 0;
    std::int32_t n = 0;
    std::uint32_t c9 = 0, t2 = 0, t3 = 0, t1 = 0;
    WidthPair main;
    std::uint32_t outlineColour = 0;
    WidthPair outline;
    std::int32_t skinFields[6] = {};
    std::int16_t pen = 0, outlinePen = 0;
    std::int32_t font = 0;
    std::uint32_t c7 = 0, c8 = 0;
    std::uint8_t flag = 0;
};
struct EventStyle {
    std::uint16_t zero[4] = {};
    std::uint16_t preferredWidth = 0;
    std::uint32_t numberAndFlag = 0;  // bits 0-30 the number, bit 31 the flag
};
struct PointStyle {
    std::uint16_t type = 0, rangeEnd = 0;
    std::int16_t group = 0, zero = 0;
    std::int32_t n = 0;
    std::int16_t p1[2] = {-1, -1}, p2[2] = {-1, -1}, p3[2] = {-1, -1};
    std::uint16_t preferredWidth = 0;
    std::uint8_t f1 = 0, f2 = 0, l1 = 0, l2 = 0;
    std::int32_t font = 0;
    std::uint32_t c1 = 0, c2 = 0;
    std::uint8_t f3 = 0;
};
struct InterfaceIcon {
    std::uint16_t type = 0, rangeEnd = 0;
    IconDescription icon;
};
struct InterfaceBrandIcon {
    std::uint16_t type = 0;
    std::int16_t brand = 0;
    IconDescription icon;
    std::int16_t brandPoiA = 0, brandPoiB = 0;
};
struct Image3dStyle {
    std::uint16_t typeBegin = 0, typeEnd = 0, zero[2] = {};
    std::int32_t n2 = 0, n1 = 0;
    std::uint32_t colour = 0;  // its alpha byte is the opacity
};
struct FogRecord {
    std::uint32_t u = 0;
    std::int32_t n = 0;
    std::uint32_t colour = 0;
    std::int16_t d1 = 0, d2 = 0;
};
struct BuildingOpacity {
    std::uint32_t u = 0, o1 = 0, o2 = 0;
};

// The tables of a parse result; SkinData below adds the ownership of the patterns.
struct SkinDataTables {
    const os::Vector<std::int32_t>* iconNumbers = nullptr;
    os::Vector<SkinFontRecord> fonts;
    os::Vector<std::uint32_t> colours;
    os::Vector<RouteStyle> routeStyles;
    std::uint32_t defaultPolygonColour = 0;
    os::Vector<PolygonStyle> polygons;
    std::uint32_t defaultPolylineColour = 0;
    os::Vector<PolylineStyle> polylines;
    os::Vector<EventStyle> events;
    os::Vector<EventStyle> warnings;
    os::Vector<PointStyle> points;
    os::Vector<PointStyle> starPoints;
    os::Vector<PointStyle> brandPoints;
    os::Vector<os::String> brandNames;
    IconDescription defaultPointIcon;
    IconDescription interfacePoints;
    IconDescription interfacePolygons;
    IconDescription interfacePolylines;
    os::Vector<InterfaceIcon> interfaceIcons;
    os::Vector<InterfaceBrandIcon> interfaceBrandIcons;
    os::Vector<os::String> interfaceBrandNames;
    std::uint32_t default3dColour = 0;
    os::Vector<Image3dStyle> images3d;
    os::Vector<FogRecord> fogs;
    os::Vector<BuildingOpacity> buildingOpacities;
    os::Vector<std::uint32_t> generalNumbers;
    os::Vector<double> generalFloats;
    os::Vector<std::uint8_t> generalFlags;
};

// The whole parse result, handed to the skin object.  Owns the polygon patterns; a move
// hands them over (the moved-from tables are left empty) and an assignment drops its own.
struct SkinData : SkinDataTables {
    SkinData() = default;
    SkinData(const SkinData&) = delete;
    SkinData& operator=(const SkinData&) = delete;
    SkinData(SkinData&& other) noexcept : SkinDataTables(std::move(other)) {}
    SkinData& operator=(SkinData&& other) noexcept;
    ~SkinData();

private:
    void releasePatterns();
};

// Builds the skin object from a provider and a parse result (taking what it keeps out of
// it).  Installed by the skin object's owner; null from create means no memory.
class SkinFactory {
public:
    virtual ~SkinFactory();
    virtual os::RefPtr<SkinServices> create(SkinProvider& provider, SkinData& data) = 0;
    static SkinFactory* current();
    static void setCurrent(SkinFactory* factory);  // not owned; null clears
};

}  // namespace graphics
