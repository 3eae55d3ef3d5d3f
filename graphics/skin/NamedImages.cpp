#include "graphics/skin/NamedImages.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "base/system/StaticInit.h"

namespace graphics {

namespace {
// Before any static of this unit: the string pool and the memory-holder registry must exist
// when kSplashText is built and the list first grows, and outlive both at exit.
[[maybe_unused]] const bool gBaseServicesReady = (os::ensureBaseServices(), true);
}  // namespace

// Zero before the first initialiser of any unit runs; this unit's exit destructor gives the
// list's storage back (the descriptors themselves are never destroyed).
std::int32_t ImageSpec::ms_nextImageNumber = 0;
constinit os::Vector<const ImageSpec*> ImageSpec::ms_registeredImages;

const os::String kSplashText(u"splash_");

// The registrations, in the order of the table: it fixes the numbers.
namespace img {
#define ORVALIS_NAMED_IMAGE(ident, name, required, frames, parent) \
    const ImageSpec ident(name, ImageSpec::ms_nextImageNumber++, required, 1, 0, frames, parent);
#include "graphics/skin/NamedImages.inc"
#undef ORVALIS_NAMED_IMAGE
}  // namespace img

namespace {

constexpr std::int32_t kBlockSizes[] = {64, 4096, 4096, 4096, 2048, 223, 256, 1024, 3072, 1024};
static_assert(std::size(kBlockSizes) + 1 == static_cast<std::size_t>(SkinImageBlock::Count));

bool gSorted = false;

// Code-unit order of the names, as wcscmp gives it; a null name is the empty one.  key is not
// terminated: it ends after length units.
int compareName(const char16_t* name, const char16_t* key, std::uint32_t length) {
    if (!name) name = u"";
    for (std::uint32_t i = 0;; ++i) {
        if (i == length) return name[i] == 0 ? 0 : 1;
        if (name[i] == 0) return -1;
        if (name[i] != key[i]) return name[i] < key[i] ? -1 : 1;
    }
}

std::uint32_t nameLength(const char16_t* name) {
    std::uint32_t n = 0;
    if (name) {
        while (name[n]) ++n;
    }
    return n;
}

// Equal names stay in the order of their numbers, so the sorted list is the same in every run.
bool sortsBefore(const ImageSpec* a, const ImageSpec* b) {
    const char16_t* bName = b->named.name ? b->named.name : u"";
    int c = compareName(a->named.name, bName, nameLength(bName));
    return c != 0 ? c < 0 : a->named.id < b->named.id;
}

}  // namespace

const ImageSpec& ImageSpec::noImage() { return img::kNoImage; }

void ImageSpec::sortRegisteredImages() {
    if (gSorted) return;
    gSorted = true;
    std::sort(ms_registeredImages.begin(), ms_registeredImages.end(), sortsBefore);
}

std::int32_t ImageSpec::findRegistered(const char16_t* name, std::uint32_t length) {
    sortRegisteredImages();
    // Lower bound: the first slot whose name does not sort before the key.
    std::uint32_t lo = 0, hi = ms_registeredImages.size();
    while (lo < hi) {
        std::uint32_t mid = lo + (hi - lo) / 2;
        if (compareName(ms_registeredImages[mid]->named.name, name, length) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == ms_registeredImages.size()) return -1;
    return compareName(ms_registeredImages[lo]->named.name, name, length) == 0 ? static_cast<std::int32_t>(lo)
                                                                               : -1;
}

std::int32_t skinImageBlockFirst(SkinImageBlock block) {
    struct Layout {
        std::int32_t first[static_cast<std::size_t>(SkinImageBlock::Count)];
        Layout() {
            first[0] = ImageSpec::ms_nextImageNumber;
            for (std::size_t i = 1; i < std::size(first); ++i) first[i] = first[i - 1] + kBlockSizes[i - 1];
        }
    };
    static const Layout layout;
    auto i = static_cast<std::int32_t>(block);
    if (i < 0 || i >= static_cast<std::int32_t>(SkinImageBlock::Count)) return -1;
    return layout.first[i];
}

std::int32_t skinImageBlockSize(SkinImageBlock block) {
    const auto i = static_cast<std::int32_t>(block);
    if (i < 0 || i >= static_cast<std::int32_t>(SkinImageBlock::Count)) return 0;
    if (i < static_cast<std::int32_t>(std::size(kBlockSizes))) return kBlockSizes[i];
    return INT32_MAX - skinImageBlockFirst(block);
}

}  // namespace graphics
