// A popup that points at a spot of the screen: a skin frame whose pointer
// part sits over the target while the frame stays wholly on the screen.  It
// holds one content widget.  Dialogs show it with BaseDlg::showBalloon.
#pragma once

#include <cstdint>

#include "ui/core/Widget.h"

namespace ui {

class ImageWidget;

class Balloon : public Widget {
public:
    // Takes content.
    Balloon(std::int32_t targetX, std::int32_t targetY, Widget* content);
    ~Balloon() override;

    // Sizes the body to at most three quarters of the screen, puts its top
    // edge at the target and turns its pointer towards the target's x.
    void layout() override;
    // A press on the balloon is the balloon's, so it never reaches what lies
    // beneath and never counts as a press outside the popup.
    void handleEvent(UIEvent& event) override;
    void collectRects(os::Vector<Rect>& list) override;

    std::int32_t targetX() const { return targetX_; }
    std::int32_t targetY() const { return targetY_; }
    ImageWidget* body() const { return body_; }
    // The smallest share of the stretch left of the pointer: any positive
    // share puts the pointer right after the body's left stretch.
    static constexpr float kLeastPointerRatio = 1.0e-6f;

    // Where the pointer was put last: the share of the stretch on its left,
    // in [kLeastPointerRatio, 1] (0.5 for a body without stretch).
    float pointerRatio() const { return pointerRatio_; }

private:
    std::int32_t targetX_;
    std::int32_t targetY_;
    ImageWidget* body_;
    float pointerRatio_ = 0.5f;
};

}  // namespace ui
