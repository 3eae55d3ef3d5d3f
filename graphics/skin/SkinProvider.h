// What the skin package offers the code that draws with it: the package's
// files and images for the chosen screen, and the holder that keeps the skin
// object built from them.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/memory/RefObject.h"
#include "base/text/String.h"
#include "graphics/raster/core/GeometryNames.h"

namespace os {
class InputStream;
}

namespace graphics {

class Bitmap;
struct IconDescription;

// A screen as the resolution folders name it: width x height x colour depth (16 or 32).
struct ScreenTriple {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t depth = 0;
    friend constexpr bool operator==(const ScreenTriple&, const ScreenTriple&) = default;
};

// The package, its resolution folders and its image index.  Switch and reload answer 0 when
// nothing usable was loaded, 1 when the same package and screen were already loaded, 2 when
// a skin was loaded.  Streams returned are the caller's to delete; null when absent.
class SkinProvider {
public:
    virtual ~SkinProvider();
    virtual int switchSkin(const os::String& path, const ScreenTriple& screen, bool splashOnly) = 0;
    virtual int reloadForScreen(const ScreenTriple& screen) = 0;
    virtual int switchPackage(const os::String& path) = 0;
    virtual os::InputStream* openRootFile(const os::String& name) = 0;
    virtual os::InputStream* openKeyboardLayout(const os::String& name, std::int32_t n) = 0;
    virtual os::InputStream* openSkinFile(bool day) = 0;
    virtual os::InputStream* openBrushes() = 0;
    virtual os::InputStream* openFile(std::int32_t imageId) = 0;
    virtual void writeImageIndex(const os::String& path) = 0;
    virtual bool hasImage(std::int32_t imageId) = 0;
    // Bitmaps through the image cache: image n of the waypoint, texture and map-element
    // groups (n counted from the group's first number), and the image of a POI icon
    // description with its content rectangle.  Null without an image cache or an image.
    virtual os::RefPtr<Bitmap> waypointBitmap(std::int32_t n) = 0;
    virtual os::RefPtr<Bitmap> textureBitmap(std::int32_t n) = 0;
    virtual os::RefPtr<Bitmap> mapElementBitmap(std::int32_t n) = 0;
    virtual os::RefPtr<Bitmap> iconBitmap(const IconDescription& icon, Rect& out) = 0;
    virtual std::int32_t findFlag(const os::String& code) = 0;
    virtual const os::Vector<std::int32_t>& poiNumbers() const = 0;
    virtual bool primaryResolution(ScreenTriple& out) const = 0;
    virtual bool resolutions(os::Vector<ScreenTriple>& out) const = 0;
    virtual const os::String& packagePath() const = 0;
    virtual std::int32_t loadTime() const = 0;
    // The screen whose resolution folder was loaded; all 0 when none was.
    virtual ScreenTriple loadedScreen() const { return {}; }
    // The drawn size of the default flag image; 0 x 0 when there is none.
    virtual Point defaultFlagSize() { return {0, 0}; }
};

// Keeps the skin object built from a provider.  Installed by whoever owns the skin object;
// a package load fails while none is installed.
class SkinHolderSeam {
public:
    virtual ~SkinHolderSeam();
    // Builds the held variant again from the provider; true when a skin is held afterwards.
    virtual bool reload(SkinProvider& provider) = 0;
    virtual void release() = 0;        // the package was closed
    virtual bool isNight() const = 0;  // the night variant is wanted (night alternates of images)
    static SkinHolderSeam* current();
    static void setCurrent(SkinHolderSeam* holder);  // not owned; null clears
};

}  // namespace graphics
