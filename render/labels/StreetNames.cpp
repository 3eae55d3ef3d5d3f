// Placing one street name in its tile: the label path from the name's
// chain set, smoothed, cut into free runs; runs leaving the tile first, so
// that a name crossing the edge is written once across it, continued in
// the neighbour; then the shortest inside run long enough.  Drawing takes
// the placed path to the screen every frame, lets the screen label set
// decide, and writes the name along it upright.
#include <cmath>
#include <cstdlib>
#include <new>

#include "base/system/IntMath.h"
#include "graphics/raster/core/Clippers.h"
#include "graphics/raster/lines/PolylineOffset.h"
#include "graphics/text/ArabicLetters.h"
#include "graphics/text/BidiIterator.h"
#include "render/context/MapRenderContext.h"
#include "render/labels/LabelGrid.h"
#include "render/labels/LabelTile.h"
#include "render/labels/PathRunFinder.h"
#include "render/labels/ScreenLabelSet.h"
#include "render/labels/StreetChains.h"
#include "render/labels/StreetPaths.h"

namespace render {

namespace {

// The tile as the chain sets see it while they build a label path.
class ChainPathTile : public StreetPathTile {
public:
    explicit ChainPathTile(const LabelTile& tile) : tile_(tile) {}
    bool confined() const override { return tile_.confined(); }
    PathPoint mapToPixelZ(const os::Point3& p) const override { return tile_.mapToPixelZ({p.x, p.y, p.z}); }

private:
    const LabelTile& tile_;
};

std::int32_t variantWidth(const StreetLabel& label) {
    return label.variant() == StreetLabel::kMainText ? label.mainWidth : label.fullWidth;
}

std::int64_t squaredSpan(const PathPoint& a, const PathPoint& b) {
    const std::int64_t dx = std::int64_t{b.x} - a.x, dy = std::int64_t{b.y} - a.y,
                       dz = std::int64_t{b.z} - a.z;
    // Heights are 16.16 and may be far apart; the sum saturates instead of
    // wrapping.
    const auto sq = [](std::int64_t v) {
        const std::uint64_t m = static_cast<std::uint64_t>(v < 0 ? -v : v);
        return m > 0xB504F333u ? static_cast<std::uint64_t>(INT64_MAX) : m * m;
    };
    const std::uint64_t sum = sq(dx) + sq(dy) + sq(dz);
    return sum > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(sum);
}

// The text as it is drawn glyph by glyph along the path: letters in their
// contextual forms, in visual order for the interface's direction.  Left
// alone when memory runs out.
void toDisplayForm(os::String& text) {
    const std::uint32_t n = text.length();
    if (n == 0) return;
    os::Vector<char16_t> shaped, shown;
    if (!shaped.resize(n) || !shown.resize(n + 1)) return;
    const char16_t* chars = text.c_str();
    for (std::uint32_t i = 0; i < n; ++i) shaped[i] = graphics::shapeChar(chars, chars + n - 1, chars + i);
    graphics::toVisualOrder(os::String(shaped.data(), n), shown.data());
    text = os::String(shown.data(), n);
}

bool appendFrom(Path& to, const Path& from, std::uint32_t first) {
    for (std::uint32_t i = first; i < from.size(); ++i)
        if (!to.pushBack(from[i])) return false;
    return true;
}

}  // namespace

void PathRunFinderDelete::operator()(PathRunFinder* finder) const { delete finder; }

PathRunFinderPtr makePathRunFinder(LabelTile& /*tile*/) {
    return PathRunFinderPtr(new (std::nothrow) PathRunFinder());
}

StreetLabel* LabelTile::newStreetLabel() {
    StreetLabel* label = owner_->recordPools().streets.take();
    if (label == nullptr) return nullptr;
    if (!streets_.pushBack(label)) {
        owner_->recordPools().streets.giveBack(label);
        return nullptr;
    }
    return label;
}

bool LabelTile::placeStreetLabel(std::int32_t orderIndex, const MapViewport& view) {
    if (orderIndex < 0 || static_cast<std::uint32_t>(orderIndex) >= streetOrder_.size()) return false;
    const std::int32_t index = streetOrder_[static_cast<std::uint32_t>(orderIndex)];
    if (!buildStreetRuns(index, view)) return false;
    streetsSuspended_ = false;
    std::int32_t runLength = 0;
    bool suspended = false;
    StreetLabel& label = *streets_[static_cast<std::uint32_t>(index)];
    if (fitStreetText(index, runLength, suspended)) {
        const std::uint32_t start = placedPaths_.size();
        // The piece is found by 16-bit start and count.
        if (start + fittedPath_.size() >= StreetLabel::kUnplaced ||
            !appendFrom(placedPaths_, fittedPath_, 0)) {
            placedPaths_.resize(start);
            return false;
        }
        label.pathStart = static_cast<std::uint16_t>(start);
        label.pathCount = static_cast<std::uint16_t>(fittedPath_.size());
        const std::int32_t needed = streetTextRoom(variantWidth(label), cellWidth_);
        const std::int32_t offset = runLength > needed ? (runLength - needed) / 2 : 0;
        reserveStreetPath(fittedPath_.data(), static_cast<std::int32_t>(fittedPath_.size()), needed, index,
                          offset);
        // The text drawn from now on is the chosen variant's, in main; the
        // whole name is ordered for display at once.
        if (label.variant() == StreetLabel::kFullText &&
            (!label.prefix.isEmpty() || !label.suffix.isEmpty())) {
            os::String full = label.prefix;
            full.append(label.main);
            full.append(label.suffix);
            label.main = full;
        }
        toDisplayForm(label.prefix);
        toDisplayForm(label.main);
        toDisplayForm(label.suffix);
        return false;
    }
    if (suspended) {
        streetsSuspended_ = true;
        suspendedStreet_ = orderIndex;
        return true;
    }
    return false;
}

bool LabelTile::buildStreetRuns(std::int32_t index, const MapViewport& /*view*/) {
    if (index < 0 || static_cast<std::uint32_t>(index) >= streets_.size() || !runFinder_) return false;
    const StreetLabel& label = *streets_[static_cast<std::uint32_t>(index)];
    const std::int32_t width = label.mainWidth != 0 ? label.mainWidth : label.fullWidth;
    // The map length of width pixels at the tile's scale.
    const std::int32_t wantedLength = scaleNum_ == 0 ? 0 : os::mulDiv(width, scaleDen_, scaleNum_);
    StreetRegistry* registry = owner_->streetRegistry();
    if (registry == nullptr || label.chains == nullptr) return false;
    const ChainPathTile pathTile(*this);
    registry->pathFor(mapRect_, label.chains, wantedLength, pathA_, pathTile);
    if (pathA_.isEmpty()) return false;
    if (squaredSpan(pathA_[0], pathA_.back()) < std::int64_t{width} * width / 32) return false;

    // Only the tile and its eight neighbours matter.
    os::Vector<os::Point3>& in = runFinder_->clipIn;
    os::Vector<os::Point3>& out = runFinder_->clipOut;
    if (!in.resize(pathA_.size()) || !out.resize(2 * pathA_.size())) return false;
    for (std::uint32_t i = 0; i < pathA_.size(); ++i) in[i] = {pathA_[i].x, pathA_[i].y, pathA_[i].z};
    const graphics::Rect around{-pixelWidth_, -pixelHeight_, 2 * pixelWidth_, 2 * pixelHeight_};
    const std::int32_t kept =
        graphics::clipPolylineToRect(in.data(), static_cast<std::int32_t>(in.size()), around, out.data());
    if (!pathA_.resize(static_cast<std::uint32_t>(kept < 0 ? 0 : kept))) return false;
    for (std::uint32_t i = 0; i < pathA_.size(); ++i) pathA_[i] = {out[i].x, out[i].y, out[i].z};

    treatCorners(pathA_);
    runFinder_->setTile(pixelWidth_, pixelHeight_, cellWidth_, cellHeight_);
    return runFinder_->build(pathA_, label.height, *fineGrid_);
}

void LabelTile::treatCorners(Path& path) {
    const std::int64_t line = owner_->drawTarget().lineHeight(kTinyFont);
    const std::int64_t m = line * line;
    // Every pass either advances or removes a point; rounding adds at most
    // a dozen, so this bounds the walk even on a damaged path.
    std::uint32_t budget = 16 * path.size() + 64;
    std::uint32_t i = 1;
    while (i + 1 < path.size() && budget-- > 0) {
        const PathPoint& p0 = path[i - 1];
        const PathPoint& p1 = path[i];
        const PathPoint& p2 = path[i + 1];
        const std::int64_t ux = std::int64_t{p1.x} - p0.x, uy = std::int64_t{p1.y} - p0.y;
        const std::int64_t vx = std::int64_t{p2.x} - p1.x, vy = std::int64_t{p2.y} - p1.y;
        // Legs of a damaged path may span 33 bits: their squares take 128.
        const __int128 a = static_cast<__int128>(ux) * ux + static_cast<__int128>(uy) * uy;
        const __int128 b = static_cast<__int128>(vx) * vx + static_cast<__int128>(vy) * vy;
        // Both legs tiny, or a repeated point: the point goes.
        if ((a <= m && b <= m) || a == 0 || b == 0) {
            path.eraseAt(i);
            continue;
        }
        const float cosTheta =
            static_cast<float>(static_cast<__int128>(ux) * vx + static_cast<__int128>(uy) * vy) /
            std::sqrt(static_cast<float>(a) * static_cast<float>(b));
        if (cosTheta >= 0.70710677f) {
            ++i;
            continue;
        }
        std::uint32_t next = i;
        if (roundPathCorner(path, i, next) && next > 0) {
            i = next;
        } else {
            ++i;
        }
    }
}

bool LabelTile::fitStreetText(std::int32_t index, std::int32_t& outRunLength, bool& outSuspended) {
    outSuspended = false;
    if (index < 0 || static_cast<std::uint32_t>(index) >= streets_.size() || !runFinder_) return false;
    StreetLabel& label = *streets_[static_cast<std::uint32_t>(index)];
    PathRunFinder& finder = *runFinder_;
    finder.sortRuns();
    RunParts& parts = finder.parts;
    for (std::uint8_t variant = StreetLabel::kFullText; variant <= StreetLabel::kMainText; ++variant) {
        if (variant == StreetLabel::kMainText && label.mainWidth == 0) break;
        label.setVariant(variant);
        const std::int32_t needed = streetTextRoom(variantWidth(label), cellWidth_);
        for (std::uint32_t r = 0; r < finder.runs().size(); ++r) {
            const PathRun& run = finder.runs()[r];
            if ((run.flags & PathRunFinder::kRunInside) != 0) {
                outRunLength = run.length;
                if (run.length >= needed && finder.runPoints(r, fittedPath_) && fittedPath_.size() > 1)
                    return true;
                continue;
            }
            if ((run.flags & PathRunFinder::kRunOutside) != 0) continue;
            if (!finder.splitRunAtEdge(r, parts) || !fittedPath_.assign(parts.inside)) continue;
            outRunLength = parts.insideLength;
            if (fittedPath_.size() <= 1) continue;
            if (parts.insideLength >= needed) return true;
            if (confined_) continue;
            const std::int32_t missing = needed - parts.insideLength;
            const bool useBefore = parts.beforeLength >= missing;
            if (!useBefore && parts.afterLength < missing) continue;
            Path& outside = useBefore ? parts.before : parts.after;
            trimPath(outside, 0, missing);
            bool suspended = false;
            const bool reserved = owner_->reserveLinePath(*this, label.key, label.height / 2, outside.data(),
                                                          outside.size(), suspended);
            if (suspended) outSuspended = true;
            if (!reserved) continue;
            // Joined at their common point, which occurs once; before the
            // tile the path runs from the inside's far end out through the
            // entry point.
            if (useBefore) fittedPath_.reverse();
            if (!appendFrom(fittedPath_, outside, 1)) continue;
            return true;
        }
    }
    return false;
}

void LabelTile::drawStreetLabel(std::int32_t index, StreetLabel& label, MapRenderContext& frame,
                                ScreenLabelSet& screenSet) {
    if (!label.hasStyle || label.pathStart == StreetLabel::kUnplaced) return;
    const std::uint32_t start = label.pathStart, count = label.pathCount;
    if (count < 2 || start + count > placedPaths_.size()) return;
    if (!screenPoints_.resize(count)) return;
    std::int32_t length = 0;
    bool anyOutside = false, anyCrossing = false;
    const std::int32_t kept =
        projectStreetPath(frame.view(), placedPaths_.data() + start, static_cast<std::int32_t>(count),
                          screenPoints_.data(), length, anyOutside, anyCrossing, true);
    screenPoints_.resize(static_cast<std::uint32_t>(kept));
    if (kept < 2 || (anyOutside && !anyCrossing)) return;

    const std::int64_t textLength = std::int64_t{variantWidth(label)} * 65536;
    if (std::int64_t{length} + std::int64_t{cellWidth_} * 65536 < textLength) return;
    if (textLength < length) {
        trimPath(screenPoints_, static_cast<std::int32_t>((length - textLength) / 2),
                 static_cast<std::int32_t>(textLength));
    }
    if (screenPoints_.size() < 2) return;
    if (!pathReadsForward(screenPoints_.data(), static_cast<std::int32_t>(screenPoints_.size())))
        screenPoints_.reverse();

    // The band the text covers: its height around the path.
    const std::int32_t half = std::int32_t{label.height} * 32768;
    const auto n = static_cast<std::int32_t>(screenPoints_.size());
    if (!outlineA_.resize(static_cast<std::uint32_t>(2 * n)) ||
        !outlineB_.resize(static_cast<std::uint32_t>(2 * n)))
        return;
    std::int32_t countA = 0, countB = 0;
    graphics::offsetPolyline(screenPoints_.data(), n, half, outlineA_.data(), countA, -half, outlineB_.data(),
                             countB, nullptr, 2 * n);
    if (countA < 2 || countB < 2) return;
    const bool accepted =
        screenSet.placeShape(outlineA_.data(), countA, outlineB_.data(), countB, label.hidden(),
                             ScreenLabelSet::kTestRects | ScreenLabelSet::kTestStreetShapes);
    label.setHidden(!accepted);
    if (!accepted) return;
    drawStreetText(owner_->drawTarget(), outlineB_.data(), countB, index);
}

}  // namespace render
