// What the render context's drawing entry points hand to drawing that lives
// further up: line objects drawn with their skin line style.  It is
// installed once by the code that draws it; while it is absent the entry
// point that needs it draws nothing.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "base/text/String.h"

namespace render {

class MapRenderContext;

// Draws a line object of map points with the line style of its type and
// subtype, for the context's view, on the context's painter.
class StyledPolylineDrawer {
public:
    virtual ~StyledPolylineDrawer() = default;
    virtual void drawPolylineStyled(MapRenderContext& ctx, const os::Point* points, std::uint32_t count,
                                    std::uint16_t type, std::uint16_t subtype) = 0;

    // The installed drawer (not owned; null: none).
    static StyledPolylineDrawer* installed();
    static void install(StyledPolylineDrawer* drawer);
};

// Two names whose line labels are placed before all others, set by the
// code that decides them; empty names give no label that rank.
class ReservedLabelNames {
public:
    static const os::String& first();
    static const os::String& second();
    static void set(const os::String& first, const os::String& second);
    // The first name is set and the text equals one of the two.
    static bool reserves(const os::String& text);
};

}  // namespace render
