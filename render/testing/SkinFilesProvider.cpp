/*
 * Feeds a skin from strings and bitmaps held in memory. The constructor fills both skin files,
 * both fonts and the icon numbers with usable defaults, and a test may overwrite them before the
 * calls it checks. The two open functions wrap the string as it is at that moment in a new stream.
 * The image functions answer from the frame and the numbered map.
 */
#include "render/testing/SkinFilesProvider.h"

#include <fstream>
#include <sstream>

#include "base/streams/MemoryStreams.h"
#include "graphics/skin/NamedImages.h"
#include "skin/testing/SkinTextWriter.h"

namespace render::testing {

namespace {

// An empty string gives null rather than a stream of length 0, which is how a test makes a file
// absent.
os::InputStream* streamOver(const std::string& bytes) {
    if (bytes.empty()) return nullptr;
    return new os::CMemoryInputStream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

}  // namespace

// A path that cannot be opened puts nothing into the string stream, so the result is empty and the
// font then counts as absent.
std::string hostFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

os::RefPtr<graphics::Bitmap> solidBitmap(std::int32_t width, std::int32_t height, graphics::Color colour) {
    auto bitmap = os::RefPtr<graphics::Bitmap>::adopt(new graphics::Bitmap(width, height));
    bitmap->fillRect(graphics::Rect(0, 0, width, height), colour);
    return bitmap;
}

SkinFilesProvider::SkinFilesProvider()
    : day(skin::testing::writeSkinFile()),
      night(skin::testing::writeSkinFile({.night = true})),
      regularFont(hostFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")),
      boldFont(hostFile("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")) {
    // The night file is written with only the night flag changed, so the default icon numbers hold
    // for it too.
    const skin::testing::SkinTextOptions options;
    poiIcons.pushBack(options.iconA);
    poiIcons.pushBack(options.iconB);
}

os::InputStream* SkinFilesProvider::openSkinFile(bool isDay) {
    // Noted before the string is looked at, so a request for an absent file is recorded as well.
    skinFilesOpened.push_back(isDay);
    return streamOver(isDay ? day : night);
}

os::InputStream* SkinFilesProvider::openRootFile(const os::String& name) {
    if (name.equals(u"Font.ttf")) return streamOver(regularFont);
    if (name.equals(u"FontBD.ttf")) return streamOver(boldFont);
    return nullptr;
}

os::RefPtr<graphics::Bitmap> SkinFilesProvider::iconBitmap(const graphics::IconDescription& icon,
                                                           os::Rect& out) {
    iconsAsked.push_back(icon);
    out = {0, 0, 0, 0};
    // One non-negative number is enough: iconA -1 with iconB 7 gets the frame, -1 with -1 gets
    // null and leaves out all zero.
    if ((icon.iconA < 0 && icon.iconB < 0) || frame == nullptr) return nullptr;
    out = frameInner;
    return frame;
}

bool SkinFilesProvider::hasImage(std::int32_t imageId) {
    // The map is keyed by the number within the block, the same n that waypointBitmap takes: image
    // first + 3 is looked up as 3.
    const std::int32_t first = graphics::skinImageBlockFirst(graphics::SkinImageBlock::Wp);
    return numbered.count(imageId - first) != 0;
}

os::RefPtr<graphics::Bitmap> SkinFilesProvider::waypointBitmap(std::int32_t n) {
    const auto found = numbered.find(n);
    return found != numbered.end() ? found->second : nullptr;
}

}  // namespace render::testing
