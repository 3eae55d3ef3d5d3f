/*
 * Opens the skin package and keeps it for the navigator. loadSkin() adds an error box to
 * openSkinPackage(), which builds a SkinPackage, switches its resources to the package file and
 * stores it only on success. A SkinPackage registers itself as the current skin holder, and its
 * reload() parses the skin file into data.
 */
#include <memory>

#include "app/window/Display.h"
#include "app/window/PlatformWindow.h"
#include "base/files/Path.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "graphics/skin/SkinData.h"
#include "graphics/skin/SkinProvider.h"
#include "program/Navigator.h"
#include "skin/package/SkinResources.h"
#include "skin/skinfile/SkinFileParser.h"

namespace program {

namespace {

// The skin package as the application holds its members, and the holder
// that builds the skin when the package loads: the day skin file parsed.
class SkinPackage final : public app::Service, public graphics::SkinHolderSeam {
public:
    SkinPackage() { graphics::SkinHolderSeam::setCurrent(this); }
    ~SkinPackage() override {
        // Unregisters only itself: if another holder has registered since, that one stays current.
        if (graphics::SkinHolderSeam::current() == this) graphics::SkinHolderSeam::setCurrent(nullptr);
    }
    SkinPackage(const SkinPackage&) = delete;
    SkinPackage& operator=(const SkinPackage&) = delete;

    bool reload(graphics::SkinProvider& provider) override {
        const std::unique_ptr<os::InputStream> file(provider.openSkinFile(true));
        if (!file || file->size() == 0) return false;
        try {
            // Parsed into a local first, so a file that throws halfway leaves the earlier data as
            // it was.
            graphics::SkinData parsed;
            skin::SkinFileParser(*file, provider.poiNumbers()).parseInto(parsed);
            data = std::move(parsed);
            return true;
        } catch (const os::Exception&) {
            return false;
        }
    }
    void release() override {}
    bool isNight() const override { return false; }

    skin::SkinResources resources;
    graphics::SkinData data;
};

}  // namespace

bool Navigator::loadSkin(bool first) {
    if (openSkinPackage(first)) return true;
    showErrorBox(u"Failed to open Skin Orvalis.ys2 due to errors. Please, reinstall the application.");
    return false;
}

bool Navigator::openSkinPackage(bool first) {
    // An open package is reused unless first is set, which forces a new one.
    if (!first && skinResources_ != nullptr) return true;
    // The window may not show yet: the display knows the screen already.
    app::ScreenSize size = screenSize();
    if (app::PlatformWindow* platform = app::PlatformWindow::instance(); platform != nullptr && platform->display()) {
        const app::Display::Metrics metrics = platform->display()->metrics();
        size = {metrics.width, metrics.height};
    }
    // The old package goes before the new one registers as holder. If opening then fails,
    // skinResources_ stays null, so a later call with first false tries again.
    skinResources_.reset();
    // Held locally until switchSkin() answers 2; on any other answer the return destroys it, which
    // also unregisters it.
    auto package = std::make_unique<SkinPackage>();
    const os::Path folder = os::Path::applicationFolder();
    package->resources.setCacheFolder(folder.text());
    if (package->resources.switchSkin(folder.join(u"Orvalis.ys2").text(), {size.width, size.height, 32}, false) != 2)
        return false;
    skinResources_ = std::move(package);
    return true;
}

void Navigator::onScreenSizeChanged(const app::ScreenSize& size) {
    // Only the size is new; the scale in use is passed on unchanged.
    setScreenMode(size.width, size.height, screenScale_);
}

void Navigator::createSplash() {}

}  // namespace program
