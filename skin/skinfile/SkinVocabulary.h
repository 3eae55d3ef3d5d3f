// The fixed words of the skin file language: the signature of the first
// line, the boolean words, the section names and the parameter names of the
// "general" section.  A parameter's id is its position in its own table.
#pragma once

#include <cstdint>

#include "base/text/String.h"

namespace skin {

inline constexpr std::uint32_t kSkinFileVersion = 2;

inline constexpr std::uint32_t kSectionCount = 16;
inline constexpr std::uint32_t kGeneralIntegerCount = 15;
inline constexpr std::uint32_t kGeneralRealCount = 2;
inline constexpr std::uint32_t kGeneralFlagCount = 4;

// Ids of the general integers that have their own range.
inline constexpr std::uint32_t kLogPixelId = 0;
inline constexpr std::uint32_t kOutlineWidthId = 12;
inline constexpr std::uint32_t kInvisibleRouteOpacityId = 13;
inline constexpr std::uint32_t kPassedRouteOpacityId = 14;

extern const os::String kSignatureWords[3];
extern const os::String kTrueWord;
extern const os::String kFalseWord;
extern const os::String kSectionNames[kSectionCount];
extern const os::String kGeneralIntegerNames[kGeneralIntegerCount];
extern const os::String kGeneralRealNames[kGeneralRealCount];
extern const os::String kGeneralFlagNames[kGeneralFlagCount];

// Positions of the sections in kSectionNames.
enum class Section : std::uint32_t {
    General,
    Fonts,
    Colors,
    Pens,
    Polygons,
    Polylines,
    Points,
    Events,
    Warns,
    BrandPoints,
    PointsStarsRating,
    InterfaceIcons,
    InterfaceBrandPoints,
    Images3d,
    GlFogs,
    Gl3dBuildingsOpacities
};

}  // namespace skin
