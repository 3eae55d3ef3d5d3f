#include <memory>
#include <string>
#include <utility>

#include "app/content/ContentFolders.h"
#include "app/host/ApplicationHost.h"
#include "app/startup/StartupOptions.h"
#include "app/window/Display.h"
#include "app/window/PlatformWindow.h"
#include "app/window/Window.h"
#include "base/files/Path.h"
#include "base/text/Encoding.h"
#include "base/text/Translate.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/RichTextDocument.h"
#include "program/dialogs/HeadlessQuestions.h"
#include "program/dialogs/SplashWindow.h"
#include "program/glue/ScreenOrientationHolder.h"
#include "program/root/CommandLine.h"
#include "program/root/Navigator.h"
#include "render/draw/Skin.h"
#include "render/draw/SkinHolder.h"
#include "settings/Settings.h"
#include "skin/package/PackageSkinServices.h"
#include "ui/core/Toolkit.h"
#include "ui/core/WidgetFrames.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/keyboard/KeyboardLayoutSet.h"
#include "ui/richtext/RichTextMarkup.h"

namespace program {

namespace {

// The skin as the application holds it: the package with its image cache,
// the one holder of the skin object built from it (with the factory that
// builds it), and the widget frames over the image cache.  Drawing code finds
// them through the toolkit and the current skin services once they are
// installed; the holder makes its skin the current skin services whenever a
// full load builds one.
class SkinPackageHolder final : public app::Service {
public:
    SkinPackageHolder()
        : package_(os::RefPtr<skin::PackageSkinServices>::adopt(new skin::PackageSkinServices())) {
        render::SkinObjectFactory::install();
        holder_.install();
        // The pictures of the variant before go when the other is shown.
        holder_.setVariantChanged([cache = &package_->imageCache()] { cache->flush(); });
    }
    // The package goes first, while the holder is still installed: closing
    // it drops the skin object that borrows it.
    ~SkinPackageHolder() override {
        uninstall();
        frames_.reset();
        package_ = nullptr;
        holder_.uninstall();
        render::SkinObjectFactory::uninstall();
    }
    SkinPackageHolder(const SkinPackageHolder&) = delete;
    SkinPackageHolder& operator=(const SkinPackageHolder&) = delete;

    skin::PackageSkinServices& package() { return *package_; }

    // The pictures serve from the splash pass on; the skin object only once
    // the whole package is loaded.
    void install() {
        ui::Toolkit::setImageCache(&package_->imageCache());
        ui::Toolkit::setSkinProvider(&package_->resources());
        if (!frames_) frames_ = std::make_unique<ui::WidgetFrames>(package_->imageCache());
        graphics::FrameServices::setCurrent(frames_.get());
        graphics::setMarkupParser(&ui::parseRichTextDocument);
        ui::setUnseenQuestions(&answerUnseenQuestion);
        // Before a skin the platform's box tells on standard error itself.
        ui::setUnseenMessages(&tellUnseenMessage);
        installed_ = true;
    }

private:
    void uninstall() {
        if (!installed_) return;
        if (graphics::FrameServices::current() == frames_.get()) graphics::FrameServices::setCurrent(nullptr);
        if (ui::Toolkit::imageCache() == &package_->imageCache()) {
            ui::Toolkit::setImageCache(nullptr);
            ui::Toolkit::setSkinProvider(nullptr);
        }
        installed_ = false;
    }

    render::SkinHolder holder_;
    os::RefPtr<skin::PackageSkinServices> package_;
    std::unique_ptr<ui::WidgetFrames> frames_;
    bool installed_ = false;
};

// What the splash needs of the navigator.
class NavigatorSplashHost final : public SplashHost {
public:
    explicit NavigatorSplashHost(Navigator& navigator) : navigator_(navigator) {}

    std::int32_t startTimer(std::uint32_t periodMs, os::Functor* target) override {
        return navigator_.startTimer(periodMs, target);
    }
    void killTimer(std::int32_t id) override { navigator_.killTimer(id); }
    void postCommand(std::int32_t id) override { navigator_.postMessage(id, 0); }
    void requestRedraw() override { navigator_.requestUpdate(); }
    bool drawMapWindow(graphics::Painter& painter) override {
        app::Window* window = navigator_.topWindow();
        if (navigator_.mapWindow() == nullptr || window == nullptr) return false;
        window->paint(painter);
        return true;
    }
    app::ScreenSize screenSize() override { return navigator_.screenSize(); }
    std::unique_ptr<ScreenOrientationHolder> orientationHolder() override {
        return std::make_unique<ScreenOrientationHolder>(navigator_.events(),
                                                         navigator_.host().isMainWindowShown(),
                                                         *navigator_.stateFlag(),
                                                         DesktopRotation::instance());
    }

private:
    Navigator& navigator_;
};

constexpr const char16_t* kPackageName = u"Orvalis.ys2";

}  // namespace

void Navigator::skinScreen(std::int32_t& width, std::int32_t& height, std::int32_t& depth) {
    width = screenWidth_;
    height = screenHeight_;
    // The mode's third value is the display's colour depth.
    depth = screenScale_;
    app::Display* display = nullptr;
    if (app::PlatformWindow* platform = app::PlatformWindow::instance()) display = platform->display();
    if (width <= 0 || height <= 0) {
        // Before the first mode arrives the display already knows the screen.
        if (display != nullptr) {
            const app::Display::Metrics metrics = display->metrics();
            width = metrics.width;
            height = metrics.height;
        } else {
            const app::ScreenSize size = screenSize();
            width = size.width;
            height = size.height;
        }
    }
    if (depth != 16 && depth != 32)
        depth = display != nullptr && display->pixelFormat() != app::Display::kFormat32 ? 16 : 32;
}

void Navigator::makeSkinHolder() {
    if (skinResources_) return;
    auto holder = std::make_unique<SkinPackageHolder>();
    skin::SkinResources& resources = holder->package().resources();
    // Layouts read from the package that was left are dropped: the
    // keyboards read them again from the new one.  A set not made yet has
    // read nothing.
    resources.setKeyboardReset([this] {
        if (keyboardLayoutSet_ != nullptr) keyboardLayoutSet_->reset();
    });
    // Whichever switch loaded a skin, the pictures of the one before are
    // dropped and the screen is drawn again.
    resources.setSkinChanged([this, cache = &holder->package().imageCache()] {
        cache->flush();
        requestUpdate();
    });
    // The index cache files live in the content root.
    resources.setCacheFolder(app::ContentFolders::root().text());
    skinResources_ = std::move(holder);
}

bool Navigator::loadSkin(bool first) {
    makeSkinHolder();
    auto& holder = static_cast<SkinPackageHolder&>(*skinResources_);
    settings::Settings& settings = settings::Settings::instance();
    const os::Path configured(settings.Skin.get());
    graphics::ScreenTriple screen;
    skinScreen(screen.width, screen.height, screen.depth);
    if (holder.package().switchSkin(configured.text(), screen, first) == 0 && !openSkinPackage(first))
        return false;
    holder.install();
    notifySkinChanged();
    settings.Skin.set(holder.package().resources().packagePath());
    return true;
}

bool Navigator::openSkinPackage(bool first) {
    makeSkinHolder();
    auto& holder = static_cast<SkinPackageHolder&>(*skinResources_);
    graphics::ScreenTriple screen;
    skinScreen(screen.width, screen.height, screen.depth);
    os::Vector<os::Path> packages;
    app::ContentFolders::findSkinPackages(kPackageName, packages);
    std::string tried;
    for (const os::Path& package : packages) {
        if (holder.package().switchSkin(package.text(), screen, first) != 0) return true;
        tried += (tried.empty() ? "" : ", ") + hostPathOf(package.text());
    }
    if (tried.empty())
        failStart("cannot start: no skin package " + os::toUtf8String(os::String(kPackageName)) + " in " +
                  hostPathOf(os::Path::applicationFolder().text()) + "; reinstall the program's files");
    else
        failStart("cannot start: the skin package " + tried + " cannot be opened for a " +
                  std::to_string(screen.width) + "x" + std::to_string(screen.height) +
                  " screen; reinstall the program's files");
    showErrorBox(
        os::tr(u"Failed to open Skin Orvalis.ys2 due to errors. Please, reinstall the application.").c_str());
    return false;
}

void Navigator::onSkinSettingChanged() {
    if (loadSkin(false)) {
        redrawMap();
        refreshHotelTypeFilter();
    } else {
        quit(true, false);
    }
}

void Navigator::onScreenSizeChanged(const app::ScreenSize& size) {
    const app::ScreenMode global = app::screenMode();
    if (size.width == global.width && size.height == global.height) return;
    // The global record follows the screen.  The application's own mode is
    // the device's, which the skin's resolution serves: only a turn of the
    // screen (640 x 480 to 480 x 640) changes it, as its pair swapped, so
    // that the skin's other resolution serves the turned screen.
    std::int32_t modeWidth = screenWidth_;
    std::int32_t modeHeight = screenHeight_;
    if ((size.height < size.width) != (modeHeight < modeWidth)) std::swap(modeWidth, modeHeight);
    setScreenMode(size.width, size.height, screenScale_);
    screenWidth_ = modeWidth;
    screenHeight_ = modeHeight;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t depth = 0;
    skinScreen(width, height, depth);
    if (!skinResources_) return;
    auto& holder = static_cast<SkinPackageHolder&>(*skinResources_);
    if (holder.package().resources().packagePath().isEmpty()) return;
    if (holder.package().reloadForScreen({width, height, depth}) == 2) {
        holder.install();
        notifySkinChanged();
    }
}

void Navigator::createSplash() {
    if (const app::StartupOptions* options = startupOptions();
        options != nullptr && (options->startInBackground() || options->suppressMessages()))
        return;
    // The base's own operation takes a new splash; the application's
    // override only brings a stepped-aside one back.
    app::ApplicationBase::showSplash(new SplashWindow(std::make_unique<NavigatorSplashHost>(*this)));
    requestUpdate();
}

}  // namespace program
