#include "settings/SkinResolutionRanking.h"

#include <algorithm>

namespace settings {

namespace {

// Folder sizes come from names in the package ("99999x99999x32"): products
// are taken in 64 bits so that no area wraps.
struct Screen {
    std::int64_t width;
    std::int64_t height;
    std::int64_t depth;
};

bool isScalable(const ResolutionFolder& f) { return f.width == 0; }

bool fits(const Screen& s, const ResolutionFolder& f) {
    if (f.width <= 0 || f.height <= 0) return false;
    const bool upright = f.width <= s.width && f.height <= s.height;
    const bool turned = f.height <= s.width && f.width <= s.height;
    return upright || turned;
}

std::int64_t sameOrientation(const Screen& s, const ResolutionFolder& f) {
    return (f.height >= f.width) == (s.height >= s.width) ? 1 : 0;
}

std::int64_t area(const ResolutionFolder& f) { return std::int64_t(f.width) * f.height; }

// The folder's picture scaled to the screen with its shape kept.  Only called
// for folders that fit, so neither divisor is 0.
std::int64_t scaledArea(const Screen& s, const ResolutionFolder& f) {
    const std::int64_t scaledHeight = std::int64_t(f.height) * s.width / f.width;
    if (s.height < scaledHeight) return s.height * (s.height * f.width / f.height);
    return scaledHeight * s.width;
}

std::int64_t shapeDifference(const Screen& s, const ResolutionFolder& f) {
    // A folder that fits has a width above 0, and then so has the screen.
    const std::int64_t screenShape = s.height * 10000 / s.width;
    const std::int64_t folderShape = std::int64_t(f.height) * 10000 / f.width;
    return screenShape > folderShape ? screenShape - folderShape : folderShape - screenShape;
}

// Negative when a ranks first, positive when b does, 0 when the keys agree.
int larger(std::int64_t a, std::int64_t b) { return a > b ? -1 : a < b ? 1 : 0; }
int smaller(std::int64_t a, std::int64_t b) { return -larger(a, b); }

// The criteria in their order: scalable, fits at the screen's depth, fits.
int compare(const Screen& s, const ResolutionFolder& a, const ResolutionFolder& b) {
    const bool scalableA = isScalable(a);
    const bool scalableB = isScalable(b);
    if (scalableA != scalableB) return scalableA ? -1 : 1;

    const bool fitsA = fits(s, a);
    const bool fitsB = fits(s, b);
    const bool exactA = fitsA && a.depth == s.depth;
    const bool exactB = fitsB && b.depth == s.depth;
    if (exactA != exactB) return exactA ? -1 : 1;
    if (exactA) {
        if (int c = larger(area(a), area(b))) return c;
        if (int c = larger(sameOrientation(s, a), sameOrientation(s, b))) return c;
    }

    if (fitsA != fitsB) return fitsA ? -1 : 1;
    if (!fitsA) return 0;
    const auto depthDistance = [&](const ResolutionFolder& f) {
        const std::int64_t d = std::int64_t(f.depth) - s.depth;
        return d < 0 ? -d : d;
    };
    if (int c = smaller(depthDistance(a), depthDistance(b))) return c;
    if (int c = larger(area(a), area(b))) return c;
    if (int c = larger(scaledArea(s, a), scaledArea(s, b))) return c;
    if (int c = larger(sameOrientation(s, a), sameOrientation(s, b))) return c;
    return smaller(shapeDifference(s, a), shapeDifference(s, b));
}

}  // namespace

void rankResolutions(std::int32_t screenWidth, std::int32_t screenHeight, std::int32_t screenDepth,
                     os::Vector<ResolutionFolder*>& folders) {
    const Screen screen{screenWidth, screenHeight, screenDepth};
    std::stable_sort(folders.begin(), folders.end(),
                     [&](const ResolutionFolder* a, const ResolutionFolder* b) {
                         return compare(screen, *a, *b) < 0;
                     });
    for (ResolutionFolder* f : folders) f->usable = isScalable(*f) || fits(screen, *f) ? 1 : 0;
}

}  // namespace settings
