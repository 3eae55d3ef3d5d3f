// The pair of buttons at the foot of a notification balloon over the map,
// and the text label those balloons use.  The balloon builds its body and
// its grid; this part adds the buttons' row to that grid: two picture
// buttons side by side, or two text buttons of one height over a spacer.
// What a button's handler and argument mean is the balloon owner's choice;
// the buttons only carry them.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "base/memory/RefObject.h"
#include "base/text/String.h"
#include "ui/layouts/TextLabel.h"

namespace ui {
class GridLayout;
class OverlayButton;
class Widget;
}  // namespace ui

namespace screens {

struct BalloonButtons {
    // The balloon's grid; the row of buttons is appended to it.
    ui::GridLayout* grid = nullptr;
    ui::OverlayButton* second = nullptr;  // the right one
    ui::OverlayButton* first = nullptr;   // the left one
    os::String firstCaption;
    os::String secondCaption;
    // The text variant's buttons again, and the spacer under them.
    ui::OverlayButton* textFirst = nullptr;
    ui::OverlayButton* textSecond = nullptr;
    ui::Widget* spacer = nullptr;

    // The two picture buttons, left then right, in a row of their own.
    void addImageButtons(std::intptr_t leftHandler, std::int32_t leftArgument, std::intptr_t rightHandler,
                         std::int32_t rightArgument, std::int32_t kind);
    // The two text buttons, made as high as each other, over a spacer.
    void addTextButtons(std::intptr_t leftHandler, std::int32_t leftArgument, std::intptr_t rightHandler,
                        std::int32_t rightArgument, std::int32_t kind);
};

// A balloon's label that keeps the object it tells of alive while it shows.
class BalloonLabel final : public ui::TextLabel {
public:
    BalloonLabel(const os::String& text, std::int32_t fontIndex, graphics::Color colour,
                 os::RefPtr<os::RefObject> attached);
    ~BalloonLabel() override;

    os::RefObject* attached() const { return attached_.get(); }

private:
    os::RefPtr<os::RefObject> attached_;
};

}  // namespace screens
