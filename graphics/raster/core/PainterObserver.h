// Told of what the map drawing hands a painter: the polygons of its batches
// and fills, segments and lines, textured and coverage fills, mode changes.
// The tests of the band, arrow and road drawing attach one to a real painter
// to see the exact 24.8 polygons next to the pixels they made.  A painter
// without an observer pays one pointer test per call.
#pragma once

#include <cstdint>

#include "graphics/raster/core/GeometryNames.h"
#include "graphics/raster/core/PixelFormat.h"

namespace graphics {

struct PainterCall {
    enum Kind : std::uint8_t {
        Mode,              // a = mode
        BatchBegin,        //
        BatchPolygon,      // points; colour = fill colour, a = fill kind
        BatchEnd,          //
        FillPolygon,       // points; colour
        FillOutlined,      // points; colour fill, colour2 outline
        FillStyled,        // points; colour, a = fill kind
        TexturedPolygon,   // points; corners = the four corner indices, a = edge mask
        CoverPolygon,      // points; a = to mask
        ResolveCoverage,   // a = to mask
        CoverLine,         // points (2); a = to mask
        Segment,           // points (2); colour
        Polyline,          // points; colour, a = width
        DashedPolyline,    // points; colour, a = pattern, b = period
        OutlinedPolyline,  // points; colour, colour2 outline, a = width, b = outline width
        LineEffect,        // a = kind, colour, b = mask, c = period
        RoundCaps,         // a = flag
        Other,             // a free-form code for calls the list does not name
    };

    Kind kind = Other;
    const Point* points = nullptr;
    std::uint32_t count = 0;
    Color colour = 0;
    Color colour2 = 0;
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t c = 0;
    std::int32_t corners[4] = {0, 0, 0, 0};
};

class PainterObserver {
public:
    virtual ~PainterObserver() = default;
    // The points are valid for the length of the call only.
    virtual void painterCall(const PainterCall& call) = 0;
};

}  // namespace graphics
