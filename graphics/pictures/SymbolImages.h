// Descriptors of the small pictures that lists and route points show: route
// point icons, country flags, the vector images by index, and the tool bar
// background the window layer draws when the skin has no picture for it.
#pragma once

#include <cstdint>
#include <functional>

#include "base/memory/RefObject.h"
#include "base/text/String.h"
#include "graphics/raster/core/GeometryNames.h"

namespace graphics {

class Canvas;
class SharedImage;
class SkinProvider;
struct ImageSpec;

// How these builders reach the image cache: the counted image of a descriptor, or null.
// The application passes its cache's lookup.
using ImageGetter = std::function<os::RefPtr<SharedImage>(const ImageSpec&)>;

// What an icon shows of a route point; the routing subsystem fills it from its own record.
struct RoutePointIconData {
    std::int32_t kind = 0;                // 0 start, 1 intermediate, 2 finish, 3 via point
    std::int32_t pictureType = 0;         // 11: a country's flag; else as guidance pictures
    os::String country;                   // country code of the flag
    std::uint8_t vectorImageIndex = 255;  // 255: none
    std::int32_t turnAngle = 0;           // heading degrees
    std::uint8_t trafficOnLeft = 0;
    std::uint32_t exitWord = 0xFFFFFFFFu;
};

class SymbolImages {
public:
    // The flag of a country code ("flag_<code>.vgpb", else "flag_default.vgpb") as a kind-12
    // image of that width whose height follows; a width of 0 is the skin's font height.  An
    // all-zero descriptor (kind 0) when the skin has neither flag.
    static ImageSpec flag(const os::String& code, std::int32_t width, SkinProvider* skin);
    // Vector image 1 is "vig_01.vgpb", every other index "vig_default.vgpb"; sized as flags.
    static ImageSpec vectorByIndex(std::int32_t index, std::int32_t width);
};

class RoutePointIcon {
public:
    // The icon of a route point: the coloured pin of start, intermediate and finish points,
    // the symbol of a via point; null for a via point without a symbol and for other kinds.
    static os::RefPtr<SharedImage> image(std::int32_t width, std::int32_t height,
                                         const RoutePointIconData& point, SkinProvider* skin,
                                         const ImageGetter& getImage);
    // The symbol of a via point at that size: its country's flag (picture type 11), its
    // vector image, or the guidance picture of its maneuver in the skin's route colours.
    static void symbolDescriptor(std::int32_t size, const RoutePointIconData& point, SkinProvider* skin,
                                 ImageSpec& out);
};

class ToolBarBackground {
public:
    // The tool bar style's colours over the rectangle: one colour filled, two as a fade from
    // the second to the first.  Nothing without a loaded skin.
    static void paint(Canvas& canvas, const Rect& rect, const ImageGetter& getImage);
};

}  // namespace graphics
