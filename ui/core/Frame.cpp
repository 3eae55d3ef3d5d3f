/*
 * Turns skin bitmaps with a one-pixel marker border into frames, and sizes, places and draws
 * content inside them. Visible pixels on the top row and left column mark what stretches, runs on
 * the bottom row and right column mark the content area of each state, and the corners give
 * placement and colours. Building a picture reads that border, splits both axes into segments and
 * grows the margins with them. The rectangle helpers then need only the finished Picture, while
 * render lays the segments out again to paint a scaled bitmap.
 */
#include "ui/core/Frame.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "graphics/imagecache/ImageCache.h"
#include "graphics/imagecache/ImageProducerKinds.h"
#include "graphics/imagecache/ImageProducers.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Image.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/ImageSpec.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/TextTypes.h"
#include "ui/core/PictureTools.h"
#include "ui/core/WrappingTextLayout.h"

namespace ui {

using graphics::Color;
using graphics::ImageSpec;
using graphics::Picture;
using graphics::Point;
using graphics::Rect;

namespace {

constexpr Color kOpaqueBlack = 0xFF000000u;
constexpr Color kOpaqueWhite = 0xFFFFFFFFu;
// State 0 keeps its margins in left, right, top and bottom, states 1 and 2 in stateLead and
// stateTrail. A higher limit needs more slots there and a wider range in stateMargins.
constexpr std::int32_t kMaxStates = 3;

std::int32_t clampToInt32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// What a picture list entry is keyed by.
struct PictureKey {
    std::int32_t id = 0;
    std::uint8_t required = 0;
    std::int32_t width = 1, height = 1;
    float ratioX = -1.0f, ratioY = -1.0f;
};

// Handles the two descriptor kinds that name a skin image. A plain named one (1) gets size 1 by 1
// and no ratios, which makes layoutAxis keep each segment at its source length; a scaled one (6)
// brings its own. For other kinds key is left untouched.
bool keyOf(const ImageSpec& descriptor, PictureKey& key) {
    if (descriptor.kind == 6) {
        const ImageSpec::Scaled& s = descriptor.scaled;
        key = PictureKey{s.base.id, s.base.required, s.width, s.height, s.xScale, s.yScale};
        return true;
    }
    if (descriptor.kind == 1) {
        key = PictureKey{descriptor.named.id, descriptor.named.required, 1, 1, -1.0f, -1.0f};
        return true;
    }
    return false;
}

ImageSpec namedById(std::int32_t id, std::uint8_t required) {
    ImageSpec d;
    d.initNamedById(id, required, 1, nullptr);
    return d;
}

// The image's marker border only exists around at least one pixel of picture.
bool hasBorder(const graphics::Painter& source) {
    return graphics::drawable(source) && source.width() >= 3 && source.height() >= 3;
}

Color pixelAt(const graphics::Painter& source, std::int32_t x, std::int32_t y) {
    Color c = 0;
    source.getPixel(c, x, y);
    return c;
}

// A run of marker pixels on the bottom row or the right column, in image coordinates.
struct MarkerRun {
    std::int32_t first = 0, last = 0;
    Color firstPixel = 0, beforeLastPixel = 0, lastPixel = 0;
    std::int32_t length() const { return last - first + 1; }
};

// The runs of the bottom row (horizontal) or the right column, corners left out.
os::Vector<MarkerRun> contentRuns(const graphics::Painter& source, bool horizontal) {
    // The callers check hasBorder first, so there is at least one pixel between the corners. A run
    // ends at a fully transparent pixel; any other alpha continues it.
    os::Vector<MarkerRun> runs;
    const std::int32_t n = (horizontal ? source.width() : source.height()) - 2;
    const auto at = [&](std::int32_t i) {
        return horizontal ? pixelAt(source, i, source.height() - 1) : pixelAt(source, source.width() - 1, i);
    };
    for (std::int32_t i = 1; i <= n; ++i) {
        if (graphics::color::alpha(at(i)) == 0) continue;
        MarkerRun run;
        run.first = i;
        while (i + 1 <= n && graphics::color::alpha(at(i + 1)) != 0) ++i;
        run.last = i;
        run.firstPixel = at(run.first);
        run.lastPixel = at(run.last);
        run.beforeLastPixel = at(run.last > run.first ? run.last - 1 : run.first);
        if (!runs.pushBack(run)) break;
    }
    return runs;
}

// Lead and trail margins of a run measured from the picture edges; natural = size - 2.
void marginsOf(const MarkerRun& run, std::int32_t imageSize, std::int32_t& lead, std::int32_t& trail) {
    // Example: an image 12 wide holds a picture of 10, and a run from 3 to 8 gives lead 2 and
    // trail 11 - 9 = 2.
    lead = run.first - 1;
    trail = (imageSize - 1) - (run.last + 1);
}

// A marker colour: straight alpha, and opaque meaning "no colour".
Color markerColour(Color pixel) {
    // A colour can therefore be given only by a translucent marker; an opaque one yields 0
    // whatever its colour.
    const Color c = unpremultiply(pixel);
    return graphics::color::alpha(c) == 255 ? 0 : c;
}

// Grows a margin pair of the source picture by what the stretching segments of the axis
// add inside it.
void convertMargins(const FrameSegments& segments, std::int32_t natural, std::int32_t& lead,
                    std::int32_t& trail) {
    // Segments are in image coordinates, so 1 is taken off to match margins, which count from the
    // picture's edge. A segment wholly inside a margin adds all its growth, one cut by the
    // margin's edge a proportional share. With lead 4 and a segment at 2 to 5 that grows by 20,
    // lead gains 20 * 2 / 4 = 10 and becomes 14.
    const std::int64_t trailStart = static_cast<std::int64_t>(natural) - trail;
    std::int64_t trailGrowth = 0, leadGrowth = 0;
    for (const FrameSegment& s : segments) {
        if (s.kind != FrameSegment::kStretching) continue;
        const std::int64_t first = s.sourceFirst - 1, last = s.sourceLast - 1;
        const std::int64_t length = last - first + 1;
        const std::int64_t growth = static_cast<std::int64_t>(s.destLength()) - length;
        if (trail > 0) {
            if (trailStart <= first)
                trailGrowth += growth;
            else if (trailStart <= last)
                trailGrowth += growth * (last - trailStart + 1) / length;
        }
        if (lead > 0) {
            if (last < lead)
                leadGrowth += growth;
            else if (first < lead)
                leadGrowth += growth * (lead - first) / length;
        }
    }
    trail = clampToInt32(trail + trailGrowth);
    if (leadGrowth > 0) lead = clampToInt32(lead + leadGrowth);
}

// Reads the content runs into the picture's state margins, mode and count.
void readContent(const graphics::Painter& source, Picture& p) {
    const os::Vector<MarkerRun> bottom = contentRuns(source, true);
    const os::Vector<MarkerRun> right = contentRuns(source, false);
    const std::int32_t w = source.width(), h = source.height();
    if (!bottom.isEmpty()) marginsOf(bottom[0], w, p.left, p.right);
    if (!right.isEmpty()) marginsOf(right[0], h, p.top, p.bottom);

    const os::Vector<MarkerRun>* states = nullptr;
    std::int32_t imageSize = 0;
    // Several runs on the right column mean states stacked vertically (3), and they win when the
    // bottom row has several too. Several on the bottom row need exactly one on the right to mean
    // states side by side (2). One on each edge is a single state (1); an edge without runs means
    // no content area (0).
    if (right.size() >= 2 && !bottom.isEmpty()) {
        p.stateMode = 3;
        states = &right;
        imageSize = h;
    } else if (bottom.size() >= 2 && right.size() == 1) {
        p.stateMode = 2;
        states = &bottom;
        imageSize = w;
    } else if (bottom.size() == 1 && right.size() == 1) {
        p.stateMode = 1;
        p.stateCount = 1;
        return;
    } else {
        p.stateMode = 0;
        p.stateCount = 0;
        return;
    }
    p.stateCount = std::min<std::int32_t>(static_cast<std::int32_t>(states->size()), kMaxStates);
    for (std::int32_t s = 1; s < p.stateCount; ++s)
        marginsOf((*states)[static_cast<std::uint32_t>(s)], imageSize, p.stateLead[s - 1],
                  p.stateTrail[s - 1]);
    // The default state is marked by an opaque black first pixel: it trades margins with
    // state 0, so that a widget's plain look is the marked one.
    for (std::int32_t s = 1; s < p.stateCount; ++s) {
        if ((*states)[static_cast<std::uint32_t>(s)].firstPixel != kOpaqueBlack) continue;
        std::int32_t& lead0 = p.stateMode == 2 ? p.left : p.top;
        std::int32_t& trail0 = p.stateMode == 2 ? p.right : p.bottom;
        std::swap(lead0, p.stateLead[s - 1]);
        std::swap(trail0, p.stateTrail[s - 1]);
        break;
    }
}

// The segments of one axis.
bool layoutAxis(const graphics::Painter& source, bool horizontal, std::int32_t target, float ratio,
                FrameSegments& out) {
    // Splits the pixels between the corners into runs of one kind, then gives each a place within
    // target. An image without a marker border succeeds with no segments, so render paints nothing
    // from it; false means that a segment could not be appended.
    out.resize(0);
    if (!hasBorder(source)) return true;
    const std::int32_t n = (horizontal ? source.width() : source.height()) - 2;
    const auto stretches = [&](std::int32_t i) {
        return graphics::color::alpha(horizontal ? pixelAt(source, i, 0) : pixelAt(source, 0, i)) != 0;
    };
    std::int64_t stretching = 0, fixed = 0;
    for (std::int32_t i = 1; i <= n; ++i) {
        const std::int32_t kind = stretches(i) ? FrameSegment::kStretching : FrameSegment::kFixed;
        (kind == FrameSegment::kStretching ? stretching : fixed) += 1;
        // Neighbours of the same kind merge, so kinds alternate and at most one segment, a fixed
        // one, follows the last stretching one. The placement below relies on that.
        if (!out.isEmpty() && out.back().kind == kind) {
            out.back().sourceLast = i;
            continue;
        }
        FrameSegment s;
        s.kind = kind;
        s.sourceFirst = s.sourceLast = i;
        if (!out.pushBack(s)) return false;
    }

    std::int32_t stretchCount = 0, lastStretch = -1;
    for (std::uint32_t k = 0; k < out.size(); ++k) {
        if (out[k].kind != FrameSegment::kStretching) continue;
        ++stretchCount;
        lastStretch = static_cast<std::int32_t>(k);
    }
    const std::int64_t t = std::max(target, 1);
    // What the stretching segments share: target less the fixed pixels, but not below their source
    // length, so a target that is too small can leave the layout longer than target.
    const std::int64_t space = std::max(t - fixed, stretching);
    const std::int32_t finalIndex = static_cast<std::int32_t>(out.size()) - 1;
    std::int64_t position = 0;
    for (std::int32_t k = 0; k <= finalIndex; ++k) {
        FrameSegment& s = out[static_cast<std::uint32_t>(k)];
        const std::int64_t length = s.sourceLength();
        const std::int64_t natural = position + length - 1;
        std::int64_t end = natural;
        if (s.kind == FrameSegment::kStretching) {
            // The last stretching segment takes whatever is left before the final fixed one, and
            // so absorbs rounding. With target 100, 20 fixed pixels and stretching lengths 4 and
            // 12, the first gets 4 * 80 / 16 = 20 pixels and the last the remaining 60.
            if (k == lastStretch && t > 1) {
                end = t - 1;
                if (k != finalIndex) end -= out[static_cast<std::uint32_t>(finalIndex)].sourceLength();
            } else if (ratio > 0.0f && stretchCount == 2) {
                // With exactly two stretching segments the ratio is the first one's share of
                // space: 0.25 of 80 at position 5 ends at floor(20 + 5 - 1) = 24, which is 20
                // pixels.
                end = static_cast<std::int64_t>(
                    std::floor(static_cast<float>(space) * ratio + static_cast<float>(position) - 1.0f));
            } else {
                end = position + length * space / stretching - 1;
            }
            end = std::max(end, natural);  // never below the source length
        }
        s.destFirst = clampToInt32(position);
        s.destLast = clampToInt32(end);
        position = end + 1;
    }
    return true;
}

std::int32_t fixedLength(const FrameSegments& segments) {
    std::int64_t sum = 0;
    for (const FrameSegment& s : segments)
        if (s.kind == FrameSegment::kFixed) sum += s.destLength();
    return clampToInt32(sum);
}

bool anyStretching(const FrameSegments& segments) {
    for (const FrameSegment& s : segments)
        if (s.kind == FrameSegment::kStretching) return true;
    return false;
}

// Margins {lead, trail} of a state on one axis.
void stateMargins(const Picture& p, std::int32_t state, bool horizontal, std::int32_t& lead,
                  std::int32_t& trail) {
    // Only the axis along which the states lie has margins per state; the other axis, and a state
    // other than 1 or 2, use the pair of state 0.
    lead = horizontal ? p.left : p.top;
    trail = horizontal ? p.right : p.bottom;
    const bool varies = horizontal ? p.stateMode == 2 : p.stateMode == 3;
    if (state > 0 && state <= 2 && varies) {
        lead = p.stateLead[state - 1];
        trail = p.stateTrail[state - 1];
    }
}

bool hasState(const Picture& p, std::int32_t state) {
    return p.stateMode != 0 && state >= 0 && state < p.stateCount;
}

// Converts 1/256 pixel units to whole pixels, halves upwards: 384, or 1.5 pixels, becomes (384 +
// 128) >> 8 = 2. The 64-bit sum cannot overflow near the top of the range.
std::int32_t roundFixed(std::int32_t v) { return clampToInt32((static_cast<std::int64_t>(v) + 128) >> 8); }

// Each edge rounds by itself, so rectangles that share a fixed-point edge still meet at the same
// pixel.
Rect pixelRect(const Rect& fixed) {
    return Rect{roundFixed(fixed.x0), roundFixed(fixed.y0), roundFixed(fixed.x1), roundFixed(fixed.y1)};
}

}  // namespace

// --- Building pictures ------------------------------------------------------------

bool Frame::find(graphics::BitmapSource& images, graphics::PictureList& list, Picture& picture,
                 const ImageSpec& descriptor) {
    // A miss has build append the entry, which is why back() is the right one afterwards. On
    // failure picture is untouched and nothing is remembered, so the next call with the same
    // descriptor tries again.
    PictureKey key;
    if (!keyOf(descriptor, key)) return false;
    for (const Picture& entry : list) {
        if (entry.imageId == key.id && entry.width == key.width && entry.height == key.height &&
            entry.ratioX == key.ratioX && entry.ratioY == key.ratioY) {
            picture = entry;
            return true;
        }
    }
    if (!build(images, list, descriptor)) return false;
    picture = list.back();
    return true;
}

// Appends without looking for an existing entry, which is find's job. The order of steps matters:
// readContent gives margins in source pixels, layoutSegments tells how far each part grows, and
// only then can convertMargins carry the margins over to the target size. A failure on the way
// adds no entry.
bool Frame::build(graphics::BitmapSource& images, graphics::PictureList& list, const ImageSpec& descriptor) {
    PictureKey key;
    if (!keyOf(descriptor, key)) return false;
    const os::RefPtr<graphics::Bitmap> bitmap = images.getBitmap(namedById(key.id, key.required));
    if (!bitmap || !graphics::drawable(*bitmap)) return false;
    const graphics::Painter& source = *bitmap;

    Picture p(key.width, key.height);
    p.imageId = key.id;
    p.ratioX = key.ratioX;
    p.ratioY = key.ratioY;
    if (hasBorder(source)) readContent(source, p);

    FrameSegments columns, rows;
    if (!layoutSegments(source, Point{key.width, key.height}, key.ratioX, key.ratioY, columns, rows))
        return false;
    p.fixedWidth = fixedLength(columns);
    p.fixedHeight = fixedLength(rows);

    const std::int32_t naturalWidth = std::max(source.width() - 2, 0);
    const std::int32_t naturalHeight = std::max(source.height() - 2, 0);
    convertMargins(columns, naturalWidth, p.left, p.right);
    convertMargins(rows, naturalHeight, p.top, p.bottom);
    if (p.stateMode == 2 || p.stateMode == 3) {
        const FrameSegments& axis = p.stateMode == 2 ? columns : rows;
        const std::int32_t natural = p.stateMode == 2 ? naturalWidth : naturalHeight;
        for (std::int32_t s = 0; s + 1 < p.stateCount; ++s)
            convertMargins(axis, natural, p.stateLead[s], p.stateTrail[s]);
    }
    p.stretch = (anyStretching(rows) ? 2u : 0u) | (anyStretching(columns) ? 1u : 0u);
    readColours(source, p);

    if (list.size() == list.capacity()) {
        const std::uint32_t grown = list.isEmpty() ? 16 : list.size() + list.size() / 2;
        if (!list.reserve(grown)) return false;
    }
    return list.pushBack(p);
}

bool Frame::layoutSegments(const graphics::Painter& source, Point target, float ratioX, float ratioY,
                           FrameSegments& columns, FrameSegments& rows) {
    return layoutAxis(source, true, target.x, ratioX, columns) &&
           layoutAxis(source, false, target.y, ratioY, rows);
}

// Depends on the source alone, not on the target size. The colours form three sets of three, each
// with a corner colour, one from the right column and one from the bottom row; drawText uses the
// first set. An image without a border stays centred with white corner colours.
void Frame::readColours(const graphics::Painter& source, Picture& p) {
    p.naturalWidth = std::max(source.width() - 2, 0);
    p.naturalHeight = std::max(source.height() - 2, 0);
    p.placement = 5;
    p.colours[0] = p.colours[3] = p.colours[6] = kOpaqueWhite;
    if (!hasBorder(source)) return;

    const os::Vector<MarkerRun> right = contentRuns(source, false);
    const os::Vector<MarkerRun> bottom = contentRuns(source, true);
    if (!right.isEmpty()) {
        p.colours[1] = markerColour(right[0].firstPixel);
        if (right[0].length() > 2) {
            p.colours[4] = markerColour(right[0].beforeLastPixel);
            p.colours[7] = markerColour(right[0].lastPixel);
        }
    }
    if (!bottom.isEmpty()) {
        p.colours[2] = markerColour(bottom[0].firstPixel);
        if (bottom[0].length() > 2) {
            p.colours[5] = markerColour(bottom[0].beforeLastPixel);
            p.colours[8] = markerColour(bottom[0].lastPixel);
        }
    }

    const std::int32_t w = source.width() - 1, h = source.height() - 1;
    // Each visible corner becomes the first set's colour and pushes the earlier ones back a set.
    // With all four visible the sets hold top-left, top-right and bottom-right, and the
    // bottom-left colour drops out.
    const auto corner = [&p](Color pixel) {
        p.colours[6] = p.colours[3];
        p.colours[3] = p.colours[0];
        p.colours[0] = unpremultiply(pixel);
    };
    // Placement starts at 5, centred both ways: bits 1 and 4 centre, 2 and 8 mean right and
    // bottom, and neither means left or top. Bottom-left asks for right, bottom-right for bottom,
    // top-right for top and top-left for left. The last two look for the opposite side's bit and
    // go back to centred if it is set, so these four blocks must keep their order.
    if (const Color c = pixelAt(source, 0, h); graphics::color::alpha(c) != 0) {  // bottom-left
        p.placement = 6;
        corner(c);
    }
    if (const Color c = pixelAt(source, w, h); graphics::color::alpha(c) != 0) {  // bottom-right
        p.placement = (p.placement & ~12u) | 8u;
        corner(c);
    }
    if (const Color c = pixelAt(source, w, 0); graphics::color::alpha(c) != 0) {  // top-right
        p.placement = (p.placement & 8u) != 0 ? (p.placement & ~12u) | 4u : p.placement & ~4u;
        corner(c);
    }
    if (const Color c = pixelAt(source, 0, 0); graphics::color::alpha(c) != 0) {  // top-left
        p.placement = (p.placement & 2u) != 0 ? (p.placement & ~3u) | 1u : p.placement & ~1u;
        corner(c);
    }
}

// --- Sizes and rectangles -----------------------------------------------------------

std::int32_t Frame::horizontalMargins(const Picture& picture, std::int32_t state) {
    std::int32_t lead = 0, trail = 0;
    stateMargins(picture, state, true, lead, trail);
    return lead + trail;
}

std::int32_t Frame::verticalMargins(const Picture& picture, std::int32_t state) {
    std::int32_t lead = 0, trail = 0;
    stateMargins(picture, state, false, lead, trail);
    return lead + trail;
}

Point Frame::outerSize(const Picture& picture, Point size, std::int32_t state) {
    // Here size is the content's. A stretching axis adds the margins but stays at least natural:
    // with natural 10 and margins of 5, content 3 gives 10 and content 20 gives 25. A fixed axis
    // ignores the content.
    Point outer{picture.naturalWidth, picture.naturalHeight};
    if (picture.stretch & 1)
        outer.x = std::max(picture.naturalWidth, size.x + horizontalMargins(picture, state));
    if (picture.stretch & 2)
        outer.y = std::max(picture.naturalHeight, size.y + verticalMargins(picture, state));
    return outer;
}

Point Frame::innerSize(const Picture& picture, Point size, std::int32_t state) {
    // Here size is the frame's, raised to the natural length before the margins come off; a fixed
    // axis ignores it.
    if (!(picture.stretch & 1)) size.x = picture.naturalWidth;
    if (!(picture.stretch & 2)) size.y = picture.naturalHeight;
    return Point{std::max(size.x, picture.naturalWidth) - horizontalMargins(picture, state),
                 std::max(size.y, picture.naturalHeight) - verticalMargins(picture, state)};
}

Rect Frame::innerRect(const Picture& picture, const Rect& rect, std::int32_t state) {
    return graphics::frameInnerRect(picture, rect, state);
}

Rect Frame::innerRectFixed(const Picture& picture, const Rect& rect, std::int32_t state) {
    Rect inner = rect;
    const auto axis = [&](std::int32_t& first, std::int32_t& last, bool horizontal) {
        std::int32_t lead = 0, trail = 0;
        stateMargins(picture, state, horizontal, lead, trail);
        const std::int64_t natural = horizontal ? picture.naturalWidth : picture.naturalHeight;
        const bool stretches = (picture.stretch & (horizontal ? 1u : 2u)) != 0;
        const std::int64_t widthPixels = (static_cast<std::int64_t>(last) - first + 128) >> 8;
        const std::int64_t newFirst = static_cast<std::int64_t>(first) + lead * 256LL;
        if (stretches && widthPixels > natural) {
            last = clampToInt32(static_cast<std::int64_t>(last) - trail * 256LL);
        } else {
            // The content keeps its natural length, cut off at the rectangle's end. With natural
            // 10, lead 2 and trail 3, a rectangle from 0 to 5120 gives 512 to 512 - 1280 + 2560 =
            // 1792, or pixels 2 to 7.
            last = clampToInt32(
                std::min<std::int64_t>(last, newFirst - (static_cast<std::int64_t>(lead) + trail) * 256 +
                                                 natural * 256));
        }
        first = clampToInt32(newFirst);
    };
    axis(inner.x0, inner.x1, true);
    axis(inner.y0, inner.y1, false);
    return inner;
}

Rect Frame::outerRect(const Picture& picture, const Rect& rect, std::int32_t state) {
    Rect outer = rect;
    const auto axis = [&](std::int32_t& first, std::int32_t& last, bool horizontal) {
        std::int32_t lead = 0, trail = 0;
        stateMargins(picture, state, horizontal, lead, trail);
        const std::uint32_t centre = horizontal ? 1u : 4u, far = horizontal ? 2u : 8u;
        const std::int32_t natural = horizontal ? picture.naturalWidth : picture.naturalHeight;
        // A stretching axis wraps the content in its margins. A fixed one has its natural length,
        // and placement decides how it lines up with the content: centred on content from 10 to 20
        // with natural 16, first moves by (10 - 16) / 2 = -3, giving 7 to 23.
        if ((picture.stretch & (horizontal ? 1u : 2u)) != 0) {
            first -= lead;
            last += trail;
        } else if (picture.placement & centre) {
            first += (last - first - natural) / 2;
            last = first + natural;
        } else if (picture.placement & far) {
            last += trail;
            first = last - natural;
        } else {
            first -= lead;
            last = first + natural;
        }
    };
    axis(outer.x0, outer.x1, true);
    axis(outer.y0, outer.y1, false);
    return outer;
}

// Translates placement, where left and top are the absence of bits, into flags where each side has
// its own bit and centred has none: placement 5 gives 0, 6 gives 2, and 0 gives 1 | 4 = 5.
std::uint32_t Frame::flags(const Picture& picture) {
    const std::uint32_t p = picture.placement;
    std::uint32_t f = 0;
    if (p & 2u)
        f |= 2u;
    else if (!(p & 1u))
        f |= 1u;
    if (p & 8u)
        f |= 8u;
    else if (!(p & 4u))
        f |= 4u;
    return f;
}

bool Frame::contentRect(graphics::ImageCache& cache, Rect& rect, const Picture& picture,
                        const ImageSpec& descriptor, std::int32_t state) {
    // On entry rect is the frame, on success the place of the content at its natural size, even
    // where that is larger than the inner rectangle. When the picture lacks the state, rect stays
    // as it was.
    if (!hasState(picture, state)) return false;
    const Rect inner = innerRect(picture, rect, state);
    Point size;
    if (descriptor.kind == 12) {
        size = Point{descriptor.vector.width, descriptor.vector.height};
    } else if (descriptor.kind == 1 || descriptor.kind == 6) {
        Picture content;
        setPictureImage(cache, content, descriptor);
        size = Point{content.naturalWidth, content.naturalHeight};
    } else {
        size = cache.naturalSize(descriptor);
    }
    Point at;
    placeInRect(at, inner, size, picture.placement);
    rect = Rect{at.x, at.y, at.x + size.x, at.y + size.y};
    return true;
}

// --- Drawing ------------------------------------------------------------------------

void Frame::drawBox(graphics::ImageCache& cache, graphics::Canvas& canvas, const Rect& rect,
                    const ImageSpec& descriptor, std::uint8_t alpha) {
    // Leaving before the cache is asked keeps sizes that would not be seen from being rendered and
    // stored.
    if (rect.isEmpty() || !rect.overlapsPixels(canvas.getBounds())) return;
    os::RefPtr<graphics::SharedImage> image;
    // Only kinds 12 and 1 are drawn here; for others image stays null. Kind 12 takes just the
    // top-left corner from rect, not its size.
    if (descriptor.kind == 12) {
        image = cache.get(descriptor, 0);
    } else if (descriptor.kind == 1) {
        Picture picture;
        setPictureImage(cache, picture, descriptor);
        Point size{rect.width(), rect.height()};
        // A fixed axis asks for the natural length, so rectangles that differ only along it share
        // one cached bitmap.
        if (!(picture.stretch & 1)) size.x = picture.naturalWidth;
        if (!(picture.stretch & 2)) size.y = picture.naturalHeight;
        ImageSpec scaled = ImageSpec::scaledImage(size, descriptor, -1.0f, -1.0f);
        scaled.effect = descriptor.effect;
        // Rendered once per size and kept by the cache, so that the descriptor's effect
        // (grey, highlighted) is applied to the stretched picture.
        image = cache.get(scaled, 1);
    }
    if (image) canvas.drawImage(*image, Point{rect.x0, rect.y0}, alpha, 1);
}

void Frame::drawBoxFixed(graphics::ImageCache& cache, graphics::Canvas& canvas, const Rect& rect,
                         const ImageSpec& descriptor) {
    drawBox(cache, canvas, pixelRect(rect), descriptor);
}

void Frame::drawImage(graphics::ImageCache& cache, graphics::Canvas& canvas, const Picture& picture,
                      const Rect& rect, const ImageSpec& descriptor, std::int32_t state, std::uint8_t alpha) {
    Rect placed = rect;
    if (!contentRect(cache, placed, picture, descriptor, state)) return;
    // A skin image is placed by its picture proper: its marker border is not drawn.
    if (descriptor.kind == 1 || descriptor.kind == 12) {
        drawBox(cache, canvas, placed, descriptor, alpha);
    } else if (os::RefPtr<graphics::SharedImage> image = cache.get(descriptor, 1)) {
        // Other kinds are drawn as the cache delivers them, since drawBox would skip them.
        canvas.drawImage(*image, Point{placed.x0, placed.y0}, alpha, 1);
    }
}

void Frame::drawContent(graphics::ImageCache& cache, graphics::Canvas& canvas, const Rect& rect,
                        const Picture& picture, const ImageSpec& descriptor, std::int32_t state) {
    Rect placed = rect;
    if (contentRect(cache, placed, picture, descriptor, state)) drawBox(cache, canvas, placed, descriptor);
}

void Frame::drawText(graphics::Canvas& canvas, const Rect& rect, const Picture& picture,
                     const os::String& text, std::int32_t fontIndex, graphics::TextLayoutBase* layout) {
    if (text.length() == 0 || picture.stateMode == 0) return;
    // The reference is held until the drawing is done, since font is a bare pointer obtained from
    // this object.
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    graphics::Font* font = skin ? skin->font(fontIndex) : nullptr;
    if (!font) return;
    const Rect inner = innerRect(picture, rect, 0);
    WrappingTextLayout wrapping;
    graphics::TextLayoutBase& drawer = layout ? *layout : wrapping;
    drawer.drawOnCanvas(canvas, inner, *font, picture.colours[0], picture.colours[2], picture.colours[1],
                        graphics::TextRange(text), picture.placement);
}

void Frame::drawTextFixed(graphics::Canvas& canvas, const Rect& rect, const Picture& picture,
                          const os::String& text, std::int32_t fontIndex, graphics::TextLayoutBase* layout) {
    drawText(canvas, pixelRect(rect), picture, text, fontIndex, layout);
}

os::RefPtr<graphics::Bitmap> Frame::render(graphics::BitmapSource& images, graphics::PictureList& list,
                                           const ImageSpec& descriptor) {
    // Null means another descriptor kind or a failed allocation; a missing source image still
    // gives a transparent bitmap of the requested size.
    if (descriptor.kind != 6) return nullptr;
    const ImageSpec::Scaled& s = descriptor.scaled;
    const Point target{std::max(s.width, 1), std::max(s.height, 1)};
    // Cleared: whatever the segments do not reach stays transparent.
    os::RefPtr<graphics::Bitmap> bitmap = graphics::newClearedBitmap(target.x, target.y);
    if (!bitmap) return nullptr;
    const os::RefPtr<graphics::Bitmap> source = images.getBitmap(namedById(s.base.id, s.base.required));
    if (!source || !graphics::drawable(*source)) return bitmap;
    Picture picture;
    // The picture is not used below; what counts is that list then holds an entry for this
    // descriptor, unless building it fails.
    find(images, list, picture, descriptor);
    FrameSegments columns, rows;
    if (!layoutSegments(*source, target, s.xScale, s.yScale, columns, rows)) return bitmap;
    // Each row segment crossed with each column segment is one patch: fixed by fixed keeps its
    // size, the others stretch along one axis or both. Source segments start at 1, which leaves
    // the marker border out, while destinations start at 0.
    for (const FrameSegment& r : rows)
        for (const FrameSegment& c : columns)
            graphics::Painter::stretchBlend(*source, *bitmap, c.destFirst, r.destFirst, c.destLength(),
                                            r.destLength(), c.sourceFirst, r.sourceFirst, c.sourceLength(),
                                            r.sourceLength(), 255, false);
    return bitmap;
}

}  // namespace ui
