#include "ui/dialogs/Balloon.h"

#include <algorithm>

#include "app/base/ApplicationBase.h"
#include "graphics/skin/ImageSpec.h"
#include "graphics/skin/NamedImages.h"
#include "ui/core/UIEvent.h"
#include "ui/layouts/ImageWidgets.h"

namespace ui {

namespace {

Size screenSize() {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (!application) return {};
    const app::ScreenSize screen = application->screenSize();
    return {screen.width, screen.height};
}

}  // namespace

Balloon::Balloon(std::int32_t targetX, std::int32_t targetY, Widget* content)
    : Widget(nullptr, 0), targetX_(targetX), targetY_(targetY) {
    // The body's own flags place it under its parent: it does not hand them
    // to the text.
    body_ = new ImageWidget(this, graphics::img::kNpBalloonBody, 0, 1);
    if (content) body_->addChild(content);
    layout();
}

Balloon::~Balloon() = default;

void Balloon::layout() {
    const Size screen = screenSize();
    body_->setSize({screen.width * 3 / 4, screen.height * 3 / 4});
    const std::int32_t w = body_->width();
    const std::int32_t h = body_->height();

    std::int32_t left = std::max(0, targetX_ - w / 2);
    if (left + w > screen.width) left = screen.width - w;
    const std::int32_t offset = std::clamp(targetX_ - left, 0, std::max(0, w));

    // The body stretches on both sides of its fixed pointer part; the ratio
    // shares the stretch out so that the pointer's middle is over the target.
    const std::int32_t fixed = body_->picture().fixedWidth;
    float ratio = 0.5f;
    // A body no wider than its fixed part has no stretch to share out.
    if (w != 0 && w - fixed > 0) {
        ratio = static_cast<float>(offset - fixed / 2) / static_cast<float>(w - fixed);
        // Near the left edge the share is 0 or below, which the frame takes
        // for no ratio at all and centres the pointer; near the right edge it
        // passes 1 and would push the pointer off the body.
        ratio = std::clamp(ratio, kLeastPointerRatio, 1.0f);
    }
    pointerRatio_ = ratio;
    body_->setImage(graphics::ImageSpec::scaledImage({w, h}, graphics::img::kNpBalloonBody, ratio, -1.0f));
    body_->setFlags(kAlignTop);

    // Widget's layout moves the children along with the balloon.
    setPosition({left, targetY_});
    if (width_ != w || height_ != h) {
        width_ = w;
        height_ = h;
        dirty_ = 1;
    }
    Widget::layout();
}

void Balloon::handleEvent(UIEvent& event) {
    Widget::handleEvent(event);
    if (event.type == UIEvent::kPress && !event.handled && !event.target) {
        event.handled = 1;
        event.target = this;
    }
}

void Balloon::collectRects(os::Vector<Rect>&) {}

}  // namespace ui
