#include "program/dialogs/SplashWindow.h"

#include <algorithm>
#include <utility>

#include "base/system/VersionInfo.h"
#include "base/text/Translate.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "graphics/text/TextDraw.h"
#include "graphics/text/TextTypes.h"
#include "ui/core/Toolkit.h"

namespace program {

namespace {

namespace img = graphics::img;

// The skin font the status and version lines are written in ("Font"), and
// the colour-list entry of their text ("TextColor").
constexpr std::int32_t kSplashFont = 4;
constexpr std::int32_t kTextColour = 2;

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

bool isEmpty(const graphics::Rect& r) { return r.width() == 0 || r.height() == 0; }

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

SplashWindow::~SplashWindow() { host_.killTimer(timerId_); }

void SplashWindow::setSize(std::int32_t width, std::int32_t height) { onResize(width, height); }

void SplashWindow::rebuild(std::int32_t width, std::int32_t height) {
    {
        os::MutexLock guard(lock_);
        painter_.reset();
        fadedFrame_.reset();
        framesBuilt_ = false;
        if (width <= 0 || height <= 0) return;
        painter_ = std::make_unique<graphics::Painter>(graphics::Argb32, width, height);
        measureText(height);
        painter_->fillRect(graphics::Rect(0, 0, width, height), backgroundColour_);
    }
    const bool rows = buildFrames();
    paintStatic();
    if (rows) host_.requestRedraw();
}

graphics::Point SplashWindow::backgroundPosition() const {
    const os::RefPtr<graphics::Bitmap> background = skinBitmap(img::kSplashBg);
    if (!background || !painter_) return {0, 0};
    const std::int32_t w = painter_->width();
    const std::int32_t h = painter_->height();
    return {std::max(0, (w - background->width()) / 2), std::max(0, (h / 2 - background->height()) / 2)};
}

void SplashWindow::paintBackgroundIn(const graphics::Rect& area) {
    painter_->fillRect(area, backgroundColour_);
    const os::RefPtr<graphics::Bitmap> background = skinBitmap(img::kSplashBg);
    if (!background) return;
    const graphics::Point at = backgroundPosition();
    const graphics::Rect picture(at.x, at.y, at.x + background->width(), at.y + background->height());
    const graphics::Rect part(std::max(area.x0, picture.x0), std::max(area.y0, picture.y0),
                              std::min(area.x1, picture.x1), std::min(area.y1, picture.y1));
    if (isEmpty(part)) return;
    graphics::Painter::blitAlpha(*background, *painter_, part, {part.x0 - at.x, part.y0 - at.y}, 255, true);
}

void SplashWindow::paintStatic() {
    os::MutexLock guard(lock_);
    if (!painter_) return;
    const os::RefPtr<graphics::Bitmap> background = skinBitmap(img::kSplashBg);
    if (background) graphics::Painter::blit(*background, *painter_, backgroundPosition(), 255, true);
    paintFrames();
}

void SplashWindow::measureText(std::int32_t height) {
    if (graphics::SkinServices* skin = loadedSkin()) {
        const std::int32_t spacing = skin->logPixel();
        textHeight_ = skin->font(kSplashFont)->measureRun(u"W", 1).height;
        textTop_ = spacing * 10;
        textBottom_ = height - 3 * textHeight_ - spacing * 10;
    } else {
        textHeight_ = 0;
        textTop_ = 10;
        textBottom_ = height - 10;
    }
}

bool SplashWindow::buildFrames() {
    os::MutexLock guard(lock_);
    if (!painter_ || loadedSkin() == nullptr) return false;
    // The skin may have come after the splash was built.
    measureText(painter_->height());
    const std::int32_t w = painter_->width();
    const auto sizeOf = [](const graphics::ImageSpec& image) {
        const os::RefPtr<graphics::Bitmap> bitmap = skinBitmap(image);
        return bitmap ? graphics::Point{bitmap->width(), bitmap->height()} : graphics::Point{0, 0};
    };
    const graphics::Point version = sizeOf(img::kSplashVersion);
    const graphics::Point status = sizeOf(img::kSplashStatus);
    const graphics::Point copy = sizeOf(img::kSplashCopy);
    // One column at the foot of the screen, ending where the three lines
    // of text may end and never above the top margin.
    const std::int32_t bottom = textBottom_ + 3 * textHeight_;
    std::int32_t y = std::max(textTop_, bottom - (version.y + status.y + copy.y));
    const auto place = [&](const graphics::Point& size) {
        const std::int32_t x = std::max(0, (w - size.x) / 2);
        const graphics::Rect r(x, y, x + size.x, y + size.y);
        y += size.y;
        return r;
    };
    versionFrame_ = place(version);
    statusFrame_ = place(status);
    copyFrame_ = place(copy);
    // A line may be wider than its frame: its row spans the screen.
    statusRow_ = graphics::Rect(0, statusFrame_.y0, w, statusFrame_.y1);
    copyRow_ = graphics::Rect(0, copyFrame_.y0, w, copyFrame_.y1);
    framesBuilt_ = true;
    if (status_.isEmpty()) status_ = os::tr(u"Loading..");
    return true;
}

void SplashWindow::paintText(const graphics::Rect& row, const os::String& text) {
    graphics::SkinServices* skin = loadedSkin();
    if (skin == nullptr || isEmpty(row) || text.isEmpty()) return;
    graphics::TextPen pen;
    pen.painter = painter_.get();
    graphics::drawTextPlain(*skin->font(kSplashFont), pen, text.c_str(),
                            static_cast<std::int32_t>(text.length()), row,
                            graphics::kTextCenter | graphics::kTextMiddle | graphics::kTextSingleLine,
                            skin->colour(kTextColour));
}

void SplashWindow::blitFrame(const graphics::ImageSpec& image, const graphics::Rect& at) {
    if (isEmpty(at)) return;
    if (const os::RefPtr<graphics::Bitmap> bitmap = skinBitmap(image))
        graphics::Painter::blit(*bitmap, *painter_, {at.x0, at.y0}, 255, true);
}

void SplashWindow::paintFrames() {
    if (!framesBuilt_ || !painter_) return;
    blitFrame(img::kSplashVersion, versionFrame_);
    blitFrame(img::kSplashStatus, statusFrame_);
    paintText(statusRow_, status_);
    blitFrame(img::kSplashCopy, copyFrame_);
    paintText(copyRow_, versionText_);
}

void SplashWindow::setStatus(const os::String& text, std::intptr_t) {
    const bool fresh = !framesBuilt_ && buildFrames();
    status_ = text;
    os::MutexLock guard(lock_);
    if (!painter_ || !framesBuilt_) return;
    if (fresh) {
        // The whole skin arrived after the splash was drawn: all three rows.
        paintFrames();
        return;
    }
    // The whole row is drawn again, the splash picture's part in it too: the
    // old line may have been wider than the frame, and so may the new one.
    paintBackgroundIn(statusRow_);
    blitFrame(img::kSplashStatus, statusFrame_);
    paintText(statusRow_, status_);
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
