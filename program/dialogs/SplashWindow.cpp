#include "program/dialogs/SplashWindow.h"

#include <algorithm>
#include <utility>

#include "base/system/VersionInfo.h"
#include "base/text/Translate.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "ui/core/Frame.h"
#include "ui/core/Toolkit.h"
#include "ui/core/Widget.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"

namespace program {

namespace {

namespace img = graphics::img;

// The skin font the status and version lines are written in ("Font").
constexpr std::int32_t kSplashFont = 4;

os::RefPtr<graphics::Bitmap> skinBitmap(const graphics::ImageSpec& image) {
    graphics::ImageCache* cache = ui::Toolkit::imageCache();
    if (cache == nullptr) return {};
    return cache->getBitmap(image);
}

// The skin services when a whole skin is loaded (its fonts are there), else
// null: a splash drawn after the splash pictures alone has no text yet.
graphics::SkinServices* loadedSkin() {
    graphics::SkinServices* skin = graphics::SkinServices::current().get();
    if (skin == nullptr || skin->font(kSplashFont) == nullptr) return nullptr;
    return skin;
}

// A frame fills its row's width, and its height too when its picture
// stretches in height: that row takes the room the others leave.
std::int32_t frameFlags(const graphics::Picture& picture) {
    return ui::Widget::kFillWidth | ((picture.stretch & 2u) != 0 ? ui::Widget::kFillHeight : 0);
}

}  // namespace

std::uint8_t SplashWindow::fadeOpacity(std::uint32_t step, bool fadingIn) {
    const std::int32_t s = static_cast<std::int32_t>(std::min(step, kFadeSteps));
    const std::int32_t d = fadingIn ? 255 * s / 10 : (2550 - 255 * s) / 10 + 50;
    return static_cast<std::uint8_t>(std::clamp(d, 0, 255));
}

SplashWindow::SplashWindow(std::unique_ptr<SplashHost> host)
    : ownedHost_(std::move(host)), host_(*ownedHost_) {
    versionText_ = os::tr(u"version ");
    versionText_.appendChars(os::VersionInfo::instance().versionText());
    if (os::RefPtr<graphics::Bitmap> colour = skinBitmap(img::kSplashColor);
        colour && colour->width() > 0 && colour->height() > 0) {
        graphics::Color pixel = 0;
        colour->getPixel(pixel, 0, 0);
        backgroundColour_ = pixel | 0xFF000000u;
    }
    const app::ScreenSize size = host_.screenSize();
    width_ = size.width;
    height_ = size.height;
    rebuild(width_, height_);
    orientation_ = host_.orientationHolder();
    if (orientation_) orientation_->hold();
}

SplashWindow::~SplashWindow() {
    host_.killTimer(timerId_);
    os::MutexLock guard(lock_);
    dropLayout();
}

void SplashWindow::dropLayout() {
    root_.reset();
    grid_ = nullptr;
    versionFrame_ = statusFrame_ = copyFrame_ = nullptr;
    statusLabel_ = versionLabel_ = nullptr;
}

void SplashWindow::setSize(std::int32_t width, std::int32_t height) { onResize(width, height); }

void SplashWindow::rebuild(std::int32_t width, std::int32_t height) {
    {
        os::MutexLock guard(lock_);
        painter_.reset();
        fadedFrame_.reset();
        dropLayout();
        if (width <= 0 || height <= 0) return;
        painter_ = std::make_unique<graphics::Painter>(graphics::Argb32, width, height);
    }
    const bool rows = buildFrames();
    compose();
    if (rows) host_.requestRedraw();
}

graphics::Point SplashWindow::backgroundPosition() const {
    const os::RefPtr<graphics::Bitmap> background = skinBitmap(img::kSplashBg);
    if (!background || !painter_) return {0, 0};
    const std::int32_t w = painter_->width();
    const std::int32_t h = painter_->height();
    return {std::max(0, (w - background->width()) / 2), std::max(0, (h / 2 - background->height()) / 2)};
}

void SplashWindow::compose() {
    os::MutexLock guard(lock_);
    if (!painter_) return;
    painter_->fillRect(graphics::Rect(0, 0, painter_->width(), painter_->height()), backgroundColour_);
    const os::RefPtr<graphics::Bitmap> background = skinBitmap(img::kSplashBg);
    if (background) graphics::Painter::blit(*background, *painter_, backgroundPosition(), 255, true);
    if (!root_) return;
    graphics::PainterCanvas canvas(painter_.get());
    root_->render(canvas);
}

bool SplashWindow::buildFrames() {
    os::MutexLock guard(lock_);
    graphics::SkinServices* skin = loadedSkin();
    if (!painter_ || skin == nullptr) return false;
    const std::int32_t lineHeight = skin->font(kSplashFont)->lineHeight();
    root_ = std::make_unique<ui::Widget>(nullptr, ui::Widget::kFillBoth);
    grid_ = new ui::GridLayout(root_.get(), 0, 0, ui::Widget::kFillBoth);
    versionFrame_ = new ui::ImageWidget(nullptr, img::kSplashVersion, 1, 1);
    statusFrame_ = new ui::ImageWidget(nullptr, img::kSplashStatus, 1, 1);
    copyFrame_ = new ui::ImageWidget(nullptr, img::kSplashCopy, 1, 1);
    // Each line in the text style its frame's picture gives.
    const auto styledLabel = [lineHeight](ui::ImageWidget* frame, const os::String& text, bool singleLine) {
        const graphics::Picture& style = frame->picture();
        return ui::TextLabel::TextLabelWithStyle(frame, text, style.colours[0], style.colours[2],
                                                 style.colours[1], lineHeight,
                                                 static_cast<std::int32_t>(ui::Frame::flags(style)),
                                                 kSplashFont, singleLine);
    };
    statusLabel_ = styledLabel(statusFrame_, os::String(), true);
    versionLabel_ = styledLabel(copyFrame_, versionText_, false);
    std::uint32_t row = 0;
    for (ui::ImageWidget* frame : {versionFrame_, statusFrame_, copyFrame_}) {
        frame->setFlags(frameFlags(frame->picture()));
        grid_->addWidget(frame, 0, row++);
    }
    if (status_.isEmpty()) status_ = os::tr(u"Loading..");
    statusLabel_->setText(status_);
    root_->setPosition({0, 0});
    root_->setSize({painter_->width(), painter_->height()});
    root_->layout();
    return true;
}

graphics::Rect SplashWindow::statusRow() const {
    if (statusFrame_ == nullptr) return graphics::Rect();
    return graphics::Rect(statusFrame_->x(), statusFrame_->y(), statusFrame_->x() + statusFrame_->width(),
                          statusFrame_->y() + statusFrame_->height());
}

void SplashWindow::setStatus(const os::String& text, std::intptr_t) {
    const bool built = root_ != nullptr || buildFrames();
    status_ = text;
    if (!built) return;
    {
        os::MutexLock guard(lock_);
        statusLabel_->setText(status_);
        root_->layout();
    }
    // A line wider than the one before may have drawn over the picture: the
    // whole splash is composed again.
    compose();
}

void SplashWindow::paint(graphics::Painter& target) {
    if (drawMapFirst_ && host_.drawMapWindow(target)) drawMapFirst_ = false;
    os::MutexLock guard(lock_);
    const graphics::Painter* source = fadedFrame_ ? fadedFrame_.get() : painter_.get();
    if (source == nullptr) return;
    graphics::Painter::blit(*source, target, {0, 0}, 255, false);
}

void SplashWindow::setMode(std::int32_t mode, std::intptr_t) {
    if (mode == 0) {
        drawMapFirst_ = true;
        fadeStep_ = 0;
        fadingIn_ = false;
        host_.killTimer(timerId_);
        timerId_ = host_.startTimer(kFadeIntervalMs, &fadeTimer_);
        // No timer can run the fade: the splash goes at once rather than
        // wait for an end that never comes.
        if (timerId_ == -1) host_.postCommand(kFadeEndCommand);
    } else if (mode == 1) {
        std::int32_t w;
        std::int32_t h;
        {
            os::MutexLock guard(lock_);
            // Nothing to build again before there is a picture.
            if (!painter_) return;
            w = painter_->width();
            h = painter_->height();
        }
        rebuild(w, h);
    }
}

void SplashWindow::onFadeTimer() {
    // A tick that arrives while one still runs (a redraw that pumps) is
    // dropped.  The flag goes down however the tick ends, a throw included:
    // left up, it would drop every later tick and the fade would never end.
    if (fadeTickRunning_) return;
    fadeTickRunning_ = true;
    struct Lower {
        bool& flag;
        ~Lower() { flag = false; }
    } lower{fadeTickRunning_};
    if (fadeStep_ > kFadeSteps - 1) {
        // The last faded frame stays until the splash goes: without it the
        // whole splash would show again for the frames before command 31
        // is handled.
        host_.killTimer(timerId_);
        timerId_ = -1;
        host_.postCommand(kFadeEndCommand);
        return;
    }
    ++fadeStep_;
    {
        os::MutexLock guard(lock_);
        // The tenth step draws nothing: its frame would be the last one
        // seen for as long as command 31 waits, fainter than the fade meant.
        if (painter_ && fadeStep_ < kFadeSteps) {
            if (!fadedFrame_)
                fadedFrame_ = std::make_unique<graphics::Painter>(graphics::Argb32, painter_->width(),
                                                                  painter_->height());
            lastOpacity_ = fadeOpacity(fadeStep_, fadingIn_);
            fadedFrame_->fillRect(graphics::Rect(0, 0, fadedFrame_->width(), fadedFrame_->height()),
                                  backgroundColour_);
            graphics::Painter::blit(*painter_, *fadedFrame_, {0, 0}, lastOpacity_, false);
        }
    }
    host_.requestRedraw();
}

void SplashWindow::onResize(std::int32_t width, std::int32_t height) {
    width_ = width;
    height_ = height;
    if (aside_) return;
    {
        os::MutexLock guard(lock_);
        if (painter_ && painter_->width() == width && painter_->height() == height) return;
    }
    rebuild(width, height);
}

void SplashWindow::setHidden(bool hidden) {
    aside_ = hidden;
    // The base draws the window stack only while the splash is closed: a
    // splash stepped aside for a dialog must let the dialog be seen.
    closed = hidden;
    if (hidden) {
        if (orientation_) orientation_->release();
        return;
    }
    bool stale;
    {
        os::MutexLock guard(lock_);
        stale = !painter_ || painter_->width() != width_ || painter_->height() != height_;
    }
    if (stale) onResize(width_, height_);
    if (orientation_) orientation_->hold();
}

}  // namespace program
