/*
 * Turns a segment into a call of one line routine, chosen from state that stays fixed for the
 * whole segment. Painter::drawThinLine first returns for painters that are not drawable, then
 * resolves the surface format to a pixel type, and the template picks the walk and its plotting
 * policies from borderWidth, mode and antialias. The policies are template arguments, so the
 * choice is made once per segment and not per pixel.
 */
#include "graphics/raster/lines/ThinLine.h"

#include "graphics/raster/lines/BorderedLine.h"

namespace graphics {

std::int32_t aaLineTableWidth(const Painter& p) {
    // A negative border width falls through to the pen rule: -4 with a pen of 1 gives 2.
    if (p.borderWidth > 0) return p.borderWidth;
    return p.penWidth >= 1 ? 2 : 1;
}

namespace {

template <class Px>
void drawThinLineIn(Painter& p, const Point& from, const Point& to) {
    const std::uint32_t pen = p.penColor;
    const bool aa = p.antialias != 0;
    const std::int32_t mode = p.mode;

    // Exactly 0 selects the borderless lines; a negative width goes on to the bordered branch
    // below.
    if (p.borderWidth == 0) {
        switch (mode) {
        case DrawModeNormal:
        case DrawModeUnmask:
            if (aa)
                aaColumnLine<&plotAlpha<Px>>(p, from, to, pen);
            else
                thinLineWalk<&plotStore<Px>>(p, from, to, pen);
            return;
        case DrawModeOnce:
            if (!aa)
                thinLineWalk<&plotUnderMask<Px>>(p, from, to, pen);
            else if (p.penWidth > 0)
                aaColumnLine<&plotAlphaOnce<Px>>(p, from, to, pen);
            else
                aaColumnLine<&plotAlphaUnderMask<Px>>(p, from, to, pen);
            return;
        case DrawModeMarkLine:
            if (aa)
                aaColumnLine<&plotAlphaUnderMask<Px>>(p, from, to, pen);
            else
                thinLineWalk<&plotMark<Px>>(p, from, to, pen);
            return;
        case DrawModeUnderLine:
            if (aa)
                aaColumnLine<&plotAlphaUnderMask<Px>>(p, from, to, pen);
            else
                thinLineWalk<&plotUnderMask<Px>>(p, from, to, pen);
            return;
        default:
            return;  // 3, 4 and unknown modes draw no thin lines
        }
    }

    // DrawModeMarkLine and DrawModeUnderLine draw without a border but give nothing once
    // borderWidth differs from 0.
    if (mode != DrawModeNormal && mode != DrawModeOnce && mode != DrawModeUnmask) return;
    if (aa) {
        drawBorderedLineAA(p, from, to, pen, p.borderColor);
        return;
    }
    if (mode == DrawModeOnce)
        thinLineBordered<&plotMark<Px>, &plotUnderMask<Px>>(p, from, to, pen, p.borderColor);
    else
        thinLineBordered<&plotStore<Px>, &plotStore<Px>>(p, from, to, pen, p.borderColor);
}

}  // namespace

void Painter::drawThinLine(const Point& from, const Point& to) {
    if (!drawable(*this)) return;
    withPixelType(target->format, [&](auto px) {
        using Px = decltype(px);
        drawThinLineIn<Px>(*this, from, to);
    });
}

}  // namespace graphics
