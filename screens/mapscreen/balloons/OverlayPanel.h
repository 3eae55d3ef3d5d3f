// A balloon over the map: three parts in a row (a widget on the left, a text
// item in the middle, a widget on the right) above a tail whose tip points at
// one map position.  The balloon keeps itself on the screen where it can,
// moves the tip along its foot when the anchor lies near an edge, and
// follows the anchor when the view moves.  A tap on one of its parts adds a
// balloon command with that part's code for the host to act on.
//
// The balloon owns its parts.  Application thread only.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"
#include "graphics/skin/ImageSpec.h"
#include "ui/core/UIEvent.h"
#include "ui/core/Widget.h"

namespace render {
class MapViewport;
}

namespace screens {

class OverlayPanel;

// The drawing area of the host view a balloon lies over.  The host keeps it
// up to date; the balloon reads it at each layout.
struct BalloonArea {
    std::int32_t width = 0;
    std::int32_t height = 0;
    const render::MapViewport* view = nullptr;
};

// A skin image's natural size through the toolkit's image cache; 0, 0
// without a cache or for no image.
os::Point balloonImageSize(const graphics::ImageSpec& image);
// A stretching picture's own size, its marker border left out.
os::Point balloonFrameSize(const graphics::ImageSpec& image);

// What a tap on a balloon's part posts: its value is the balloon.
class BalloonCommand final : public ui::Command {
public:
    static constexpr std::int32_t kId = 25;

    BalloonCommand(const OverlayPanel* balloon, std::uint16_t partCode);

    OverlayPanel* balloon() const;

    std::uint16_t code;
};

// One of the balloon's two tail halves: its image stretched over the box.
class BalloonTail final : public ui::Widget {
public:
    explicit BalloonTail(const graphics::ImageSpec& image) : ui::Widget(nullptr, 0), image_(image) {}

    void place(const os::Rect& rect);
    void setImage(const graphics::ImageSpec& image) { image_ = image; }
    const graphics::ImageSpec& image() const { return image_; }
    void layout() override {}
    void paint(graphics::Canvas& canvas) override;

private:
    graphics::ImageSpec image_;
};

class OverlayPanel : public ui::Widget {
public:
    // What kind() answers.
    enum Kind : std::int32_t { kRoadEvent = 1, kMapObject = 2, kFriend = 3, kVehicle = 4 };

    OverlayPanel(const BalloonArea& area, const os::Point& anchor);
    ~OverlayPanel() override;

    // The balloon's place from its anchor on the screen: centred over the
    // tip, or pushed inside the nearer edge with the tip moved along the
    // foot; fits() is cleared when the balloon cannot lie wholly on the
    // screen.
    void layout() override;
    // Taps on the parts post their codes.
    void handleEvent(ui::UIEvent& event) override;

    // --- The balloon's own operations ------------------------------------------------
    virtual std::int32_t kind() const = 0;
    // Hidden while the anchor is out of the view, else laid out again when
    // the anchor moved on the screen.
    virtual void reposition(const render::MapViewport& view);
    // The host's screen is active again.
    using ui::Widget::onActivate;
    virtual void onActivate() {}
    virtual std::uint16_t leftCode() const = 0;
    virtual std::uint16_t rightCode() const = 0;
    virtual std::uint16_t middleCode() const = 0;

    // Takes the three parts (any side may be null), deletes the ones they
    // replace and lays the balloon out.  The middle item wraps its content
    // to the width it is given and takes its own height.
    void setContents(ui::Widget* middle, ui::Widget* left, ui::Widget* right);
    // The middle item's width: two thirds of the area, less the sides.
    void fitItemWidth();
    void setTailImages(const graphics::ImageSpec& left, const graphics::ImageSpec& right);
    // Lays the balloon out for its anchor at that screen point.
    void placeAt(const os::Point& screen);

    const os::Point& anchor() const { return anchor_; }
    void setAnchor(const os::Point& anchor) { anchor_ = anchor; }
    bool fits() const { return fits_ != 0; }
    const os::Point& anchorOnScreen() const { return anchorOnScreen_; }
    std::int32_t sideWidth() const { return sideWidth_; }
    ui::Widget* leftPart() const { return left_; }
    ui::Widget* rightPart() const { return right_; }
    ui::Widget* middlePart() const { return middle_; }
    const BalloonTail& leftTail() const { return *leftTail_; }
    const BalloonTail& rightTail() const { return *rightTail_; }
    const BalloonArea& area() const { return *area_; }

protected:
    // Maps the anchor to the screen through view and lays out when it moved.
    void followAnchor(const render::MapViewport& view);

private:
    const BalloonArea* area_;
    os::Point anchor_;
    ui::Widget* left_ = nullptr;
    ui::Widget* right_ = nullptr;
    ui::Widget* middle_ = nullptr;
    std::uint8_t fits_ = 1;
    BalloonTail* leftTail_;
    BalloonTail* rightTail_;
    os::Point anchorOnScreen_{0, 0};
    std::int32_t sideWidth_ = 0;
};

}  // namespace screens
