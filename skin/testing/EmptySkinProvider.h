// A skin provider with no package: every file is absent, every answer empty.
// Tests derive from it to offer just the files they are about.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/text/String.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/SkinData.h"
#include "graphics/skin/SkinProvider.h"

namespace skin {

namespace testing {

// Answers each provider query with a fixed value, so calls may come in any order and none changes
// a later answer. Streams and bitmaps come back as null, status numbers as 0, yes/no questions as
// false and a flag lookup as -1. A derived class overrides the few calls its test is about, and
// the rest go on answering as if nothing were found.
class EmptySkinProvider : public graphics::SkinProvider {
public:
    int switchSkin(const os::String&, const graphics::ScreenTriple&, bool) override { return 0; }
    int reloadForScreen(const graphics::ScreenTriple&) override { return 0; }
    int switchPackage(const os::String&) override { return 0; }
    os::InputStream* openRootFile(const os::String&) override { return nullptr; }
    os::InputStream* openKeyboardLayout(const os::String&, std::int32_t) override { return nullptr; }
    os::InputStream* openSkinFile(bool) override { return nullptr; }
    os::InputStream* openBrushes() override { return nullptr; }
    os::InputStream* openFile(std::int32_t) override { return nullptr; }
    void writeImageIndex(const os::String&) override {}
    bool hasImage(std::int32_t) override { return false; }
    os::RefPtr<graphics::Bitmap> waypointBitmap(std::int32_t) override { return nullptr; }
    os::RefPtr<graphics::Bitmap> textureBitmap(std::int32_t) override { return nullptr; }
    os::RefPtr<graphics::Bitmap> mapElementBitmap(std::int32_t) override { return nullptr; }
    // Sets the out rectangle as well as returning null, so a caller that reads it without testing
    // the bitmap finds an empty area, not leftover values.
    os::RefPtr<graphics::Bitmap> iconBitmap(const graphics::IconDescription&, os::Rect& out) override {
        out = {0, 0, 0, 0};
        return nullptr;
    }
    std::int32_t findFlag(const os::String&) override { return -1; }
    // Returns a reference, so the vector has to be a member: a local one would be gone before the
    // caller read it. It is private and stays empty, so a derived class that wants numbers
    // overrides this.
    const os::Vector<std::int32_t>& poiNumbers() const override { return numbers_; }
    bool primaryResolution(graphics::ScreenTriple&) const override { return false; }
    // The vector is left as the caller passed it, not cleared.
    bool resolutions(os::Vector<graphics::ScreenTriple>&) const override { return false; }
    const os::String& packagePath() const override { return os::String::emptyString(); }
    std::int32_t loadTime() const override { return 0; }

private:
    os::Vector<std::int32_t> numbers_;
};

}  // namespace testing

}  // namespace skin
