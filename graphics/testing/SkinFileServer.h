// A skin provider for tests of the code that reads skin files by image id: it
// serves the bytes a test put under an id, and counts the opens.  Everything
// else of a package is absent.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/skin/SkinData.h"
#include "graphics/skin/SkinProvider.h"

namespace graphics {

namespace testing {

class SkinFileServer : public SkinProvider {
public:
    void put(std::int32_t id, std::string bytes) { files_[id] = std::move(bytes); }
    void put(std::int32_t id, const std::vector<std::uint8_t>& bytes) {
        files_[id] = std::string(bytes.begin(), bytes.end());
    }
    // Flags by code: findFlag answers the number put here, -1 for others.
    void putFlag(const os::String& code, std::int32_t number) {
        flags_[std::u16string(code.c_str())] = number;
    }

    int switchSkin(const os::String&, const ScreenTriple&, bool) override { return 0; }
    int reloadForScreen(const ScreenTriple&) override { return 0; }
    int switchPackage(const os::String&) override { return 0; }
    os::InputStream* openRootFile(const os::String&) override { return nullptr; }
    os::InputStream* openKeyboardLayout(const os::String&, std::int32_t) override { return nullptr; }
    os::InputStream* openSkinFile(bool) override { return nullptr; }
    os::InputStream* openBrushes() override { return nullptr; }
    // A stream over the bytes put under the id (kept by the server), or null.
    os::InputStream* openFile(std::int32_t imageId) override;
    void writeImageIndex(const os::String&) override {}
    bool hasImage(std::int32_t imageId) override { return files_.count(imageId) != 0; }
    // Served files only: no image cache behind these.
    os::RefPtr<Bitmap> waypointBitmap(std::int32_t) override { return nullptr; }
    os::RefPtr<Bitmap> textureBitmap(std::int32_t) override { return nullptr; }
    os::RefPtr<Bitmap> mapElementBitmap(std::int32_t) override { return nullptr; }
    os::RefPtr<Bitmap> iconBitmap(const IconDescription&, Rect& out) override {
        out = {0, 0, 0, 0};
        return nullptr;
    }
    std::int32_t findFlag(const os::String& code) override;
    const os::Vector<std::int32_t>& poiNumbers() const override { return numbers_; }
    bool primaryResolution(ScreenTriple&) const override { return false; }
    bool resolutions(os::Vector<ScreenTriple>&) const override { return false; }
    const os::String& packagePath() const override { return os::String::emptyString(); }
    std::int32_t loadTime() const override { return 0; }

    std::int32_t opens = 0;

private:
    std::map<std::int32_t, std::string> files_;
    std::map<std::u16string, std::int32_t> flags_;
    os::Vector<std::int32_t> numbers_;
};

}  // namespace testing

}  // namespace graphics
