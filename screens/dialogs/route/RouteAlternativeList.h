// The calculated alternatives of "My route" as a row (portrait) or a column
// (landscape) of buttons over the screen's map: each shows its route's
// length and travel time and small icons for what the route holds
// (vignette, toll road, unpaved road, ferry); the selected button has a face
// of its own and its neighbours draw the shadows it casts.  A click on a
// button tells the screen which alternative was picked.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "base/text/String.h"
#include "graphics/skin/ImageSpec.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/core/Widget.h"

namespace screens {

class RoutePlanning;

// The command the list posts for its dialog when a button is clicked.
class AlternativePickedCommand final : public ui::Command {
public:
    static constexpr std::int32_t kId = 22;

    AlternativePickedCommand(const ui::Widget* list, std::int32_t alternative)
        : ui::Command(kId, list), index(alternative) {}

    std::int32_t index;
};

// A button's two lines: distance value and unit, the time's value and unit
// parts.
struct AlternativeTexts {
    os::String distanceValue;
    os::String distanceUnit;
    std::vector<os::String> timeValues;
    std::vector<os::String> timeUnits;
};

class AlternativeButton : public ui::ImageButton {
public:
    // Orientation values, of the button and of the list.
    static constexpr std::int32_t kHorizontal = 0;
    static constexpr std::int32_t kVertical = 1;
    static constexpr std::int32_t kUnset = 5;
    // Layout flags while hidden, in a vertical and in a horizontal list.
    static constexpr std::int32_t kHiddenFlags = 5;
    static constexpr std::int32_t kVerticalFlags = 21;
    static constexpr std::int32_t kHorizontalFlags = 41;
    // Skin fonts of the values and of the units.
    static constexpr std::int32_t kValueFont = 28;
    static constexpr std::int32_t kUnitFont = 29;
    // Button kind of the face.
    static constexpr std::int32_t kKind = 10;

    AlternativeButton(ui::Widget* parent, RoutePlanning& planning, std::int32_t index);

    // Reapplies the layout flags; showing it forgets a press.
    bool setHidden(bool hidden) override;
    void paint(graphics::Canvas& canvas) override;
    // The feature flags again from the alternative's route.
    virtual void update();

    // The normal face becomes "ar_button_s.png" when selected and
    // "ar_button.png" when not; the pressed face stays "ar_button_p.png".
    void setSelected(std::uint8_t selected) override;
    void setOrientation(std::int32_t orientation);
    void setFollowsSelected(bool follows) { followsSelected_ = follows ? 1 : 0; }
    void setPrecedesSelected(bool precedes) { precedesSelected_ = precedes ? 1 : 0; }

    // The texts from the alternative at the button's index ("-" while there
    // is none, or its length or time is unknown).
    AlternativeTexts texts() const;
    // The feature pictures drawn, in drawing order (vignette, toll road,
    // unpaved road, ferry; at most three).
    std::vector<const graphics::ImageSpec*> featureIcons() const;
    // The picture drawn over the top-left corner (the shadow of the
    // selected button before it, or the separator), and the one at the far
    // edge (the shadow of the selected button after it); null for none.
    const graphics::ImageSpec* leadingDecoration() const;
    const graphics::ImageSpec* trailingDecoration() const;

    // The face while pressed.
    const graphics::ImageSpec* pressedImage() const { return pressedImage_; }
    std::int32_t index() const { return index_; }
    std::int32_t orientation() const { return orientation_; }
    bool selected() const { return selected_ != 0; }
    bool followsSelected() const { return followsSelected_ != 0; }
    bool precedesSelected() const { return precedesSelected_ != 0; }
    bool hasVignette() const { return vignette_ != 0; }
    bool hasTollRoad() const { return tollRoad_ != 0; }
    bool hasFerry() const { return ferry_ != 0; }
    bool hasUnpavedRoad() const { return unpavedRoad_ != 0; }

private:
    void applyLayoutFlags();
    void drawContent(graphics::Canvas& canvas);

    RoutePlanning& planning_;
    std::int32_t index_;
    std::int32_t orientation_ = kUnset;
    std::uint8_t followsSelected_ = 0;
    std::uint8_t precedesSelected_ = 0;
    std::uint8_t vignette_ = 0;
    std::uint8_t tollRoad_ = 0;
    std::uint8_t ferry_ = 0;
    std::uint8_t unpavedRoad_ = 0;
};

class AlternativeListWidget : public ui::Widget {
public:
    // The planner must outlive the list.  One button per alternative the
    // planner may give (its alternative limit at construction).
    AlternativeListWidget(ui::Widget* parent, RoutePlanning& planning, std::int32_t layoutFlags = 0);
    ~AlternativeListWidget() override;

    // After the base sizing the list takes the size of its box.
    void setSize(const ui::Size& size) override;
    // A click on one of the buttons posts AlternativePickedCommand.
    void handleEvent(ui::UIEvent& event) override;

    // Marks button s selected and its neighbours as its neighbours.
    void select(std::int32_t s);
    // AlternativeButton::kVertical or kHorizontal; nothing when unchanged.
    void setOrientation(std::int32_t orientation);
    // n + 1 buttons while the planner is not ready, n when it is, never more
    // than there are; each shown button reads its features again.
    void updateVisibility();
    // Buttons visible now.
    std::int32_t visibleCount() const;

    std::int32_t orientation() const { return orientation_; }
    std::int32_t buttonCount() const { return static_cast<std::int32_t>(buttons_.size()); }
    AlternativeButton* button(std::int32_t i) const { return buttons_[static_cast<std::size_t>(i)]; }
    ui::Widget* box() const { return box_; }

private:
    RoutePlanning& planning_;
    std::vector<AlternativeButton*> buttons_;
    ui::Widget* box_ = nullptr;
    std::int32_t orientation_ = AlternativeButton::kUnset;
};

}  // namespace screens
