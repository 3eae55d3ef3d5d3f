// The road events' pictures: the map icons "event_0.vgpb" to
// "event_25.vgpb", a disc in the type's colour with the type's glyph
// (an accident, a speed camera, roadworks, a warning for every other type,
// a question mark for none), and the type icons "pmevent_1.png" to
// "pmevent_4.png" that the road event dialogs show the types with: the same
// glyphs on rounded tiles of the same colours.  The vector images come back as SVG text on a
// 24-unit grid, the type icons as the SVG they are rendered from.
#pragma once

#include <string>

#include "tools/skinmaker/IconFont.h"

namespace skin::maker {

// The highest road event type a map icon is drawn for, and the types the
// dialog's icons stand for (1 to 4).
inline constexpr int kRoadEventLastType = 25;
inline constexpr int kRoadEventTypeIconCount = 4;
inline constexpr int kRoadEventTypeIconSide = 40;
// The height of the dialog's type segments and lane toggles.
inline constexpr int kRoadEventButtonSide = 52;

// The SVG of "event_<type>.vgpb" for a type 0 to 25; empty for any other name.
std::string roadEventVectorSvg(const IconFont& icons, const std::string& name);

// The glyph of a type 1 to 4 on its tile; other types are refused with
// std::invalid_argument.
std::string roadEventTypeIconSvg(const IconFont& icons, int type);

}  // namespace skin::maker
