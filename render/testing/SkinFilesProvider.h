// A skin provider for tests of the skin object and its holder: the day and
// night skin files and the two fonts are strings the test sets (empty =
// absent), the icon frame and the numbered images are bitmaps it hands over.
// It records which skin files were asked for.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/memory/RefObject.h"
#include "graphics/raster/core/Painter.h"
#include "skin/testing/EmptySkinProvider.h"

namespace render::testing {

class SkinFilesProvider : public skin::testing::EmptySkinProvider {
public:
    // Valid day and night skin files of the skin text writer and the
    // DejaVu fonts of fonts-dejavu-core.
    SkinFilesProvider();

    os::InputStream* openSkinFile(bool day) override;
    os::InputStream* openRootFile(const os::String& name) override;
    // The icon frame for every description that names an icon; out is the
    // frame's inner rectangle.
    os::RefPtr<graphics::Bitmap> iconBitmap(const graphics::IconDescription& icon, os::Rect& out) override;
    bool hasImage(std::int32_t imageId) override;
    // The POI icon numbers the skin text writer's files name.
    const os::Vector<std::int32_t>& poiNumbers() const override { return poiIcons; }
    os::RefPtr<graphics::Bitmap> waypointBitmap(std::int32_t n) override;

    os::Vector<std::int32_t> poiIcons;
    std::string day;
    std::string night;
    std::string regularFont;
    std::string boldFont;
    // The frame of icons and the area inside it where a sample goes.
    os::RefPtr<graphics::Bitmap> frame;
    os::Rect frameInner;
    // Numbered images by number.
    std::map<std::int32_t, os::RefPtr<graphics::Bitmap>> numbered;
    // The day flag of every skin file asked for, in order.
    std::vector<bool> skinFilesOpened;
    // Icon descriptions asked for, in order.
    std::vector<graphics::IconDescription> iconsAsked;
};

// The whole host file; empty when it cannot be read.
std::string hostFile(const char* path);
// A bitmap of one colour.
os::RefPtr<graphics::Bitmap> solidBitmap(std::int32_t width, std::int32_t height, graphics::Color colour);

}  // namespace render::testing
