// The pictures of the warnings: a road sign for every warning type (a red
// ring for a prohibition, a red triangle for a hazard, a blue plate for a
// lane or a service), the speed-limit signs with their numbers, the camera
// bases the camera signs stand on, the cone of a camera's direction, and the
// road strip of the notify gauge with its rays.  The vector images come back as SVG text on a 24-unit grid,
// the list icons as the SVG they are rendered from.
#pragma once

#include <memory>
#include <string>

#include "tools/skinmaker/IconFont.h"

namespace skin::maker {

// The list icons "pm_warn_<type>.png", one per user-visible warning type.
inline constexpr int kWarningTypeIconCount = 43;
inline constexpr int kWarningTypeIconSide = 48;

// The digits of the speed signs, as a font the icon code can trace: the
// bold text font with "digit_0".."digit_9" naming its figures.  The list of
// names is written into folder, which must exist.
std::unique_ptr<IconFont> openDigitFont(const std::string& fontFile, const std::string& folder);

// The SVG of a warnings vector image by its name ("re_warn_21.vgpb",
// "re_warn_0_50.vgpb", "camera_base.vgpb", "re_road_blue_fadein.vgpb", ...);
// empty for a name that is not one of them.
std::string warningVectorSvg(const IconFont& icons, const IconFont& digits, const std::string& name);

// The list icon of a warning type: its sign, and for the camera types (0 to
// 17) a camera badge in the lower right corner.  Types outside 0 to 42 are
// refused with std::invalid_argument.
std::string warningTypeIconSvg(const IconFont& icons, int type);

}  // namespace skin::maker
