// The pictures of the route alternatives screen: the faces of the list's
// buttons ("ar_button*", with their separator and the shadows of the
// selected one), the small feature icons they carry ("route_vignette",
// "route_payment", "route_unpaved", "route_ferry"), the avoid toggles
// ("route_<kind>_allow", "route_<kind>_avoid"), the vehicle button
// ("route_type_<vehicle>", the pedestrian keeping the skin's spelling
// "pedestrain"), the spacer of the button bar, the "Go!" face
// ("cm_go_to_alt") and the marker of a border crossing ("default_flag").
// The faces that take a caption or a text carry the frame markers of the
// skin's nine-part pictures.
#pragma once

#include <memory>
#include <string>

#include "graphics/raster/core/Painter.h"
#include "tools/skinmaker/IconFont.h"

namespace skin::maker {

// Sizes of the pictures, without the marker border of the frames.
inline constexpr int kAlternativeFaceWidth = 100;
inline constexpr int kAlternativeFaceHeight = 62;
inline constexpr int kFeatureIconSide = 18;
inline constexpr int kRouteToggleSide = 48;
inline constexpr int kGoFaceWidth = 72;
inline constexpr int kGoFaceHeight = 46;
inline constexpr int kBorderFlagSide = 28;
inline constexpr int kAlternativeMarkSide = 12;

// The name (with its state suffixes and extension) is one of these pictures.
bool isRoutePicture(const std::string& name);

// One of them that is a face with frame markers (the list's buttons and
// "Go!"); the others keep their border clear.
bool isRouteFrame(const std::string& name);

// The picture of such a name; std::invalid_argument for any other name.
std::unique_ptr<graphics::Bitmap> routePicture(const IconFont& icons, const std::string& name, bool night);

}  // namespace skin::maker
