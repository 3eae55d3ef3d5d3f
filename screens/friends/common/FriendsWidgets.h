// The small widgets the friends and groups screens share: the avatar with
// its online look, the picture button with a caption, a second line and a
// badge, and the bar that covers a friends screen while the friends service
// is unavailable.
//
// Owned by their parents in the widget tree.  Application thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "base/memory/RefObject.h"
#include "base/text/String.h"
#include "graphics/skin/ImageSpec.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/Widget.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"

namespace graphics {
class SharedImage;
class TextLayout;
}  // namespace graphics

namespace screens {

class AvatarDecoration;

// "Service is unavailable" beside its icon, across the bottom of a friends
// screen's content.  Its text takes the panel's text style at each layout.
class ServiceUnavailableBar final : public ui::ImageWidget {
public:
    explicit ServiceUnavailableBar(ui::Widget* parent);

    // Both style the text from the panel first.
    void setSize(const ui::Size& size) override;
    void layout() override;

    ui::TextLabel* label() const { return label_; }

private:
    void applyStyle();

    ui::TextLabel* label_ = nullptr;
};

// An avatar picture (as the avatar images request it) with the online look
// of value; the widget is as large as the drawing needs.
class AvatarWidget : public ui::Widget {
public:
    AvatarWidget(ui::Widget* parent, const graphics::ImageSpec& picture, std::int32_t value);
    ~AvatarWidget() override;

    void paint(graphics::Canvas& canvas) override;

    // Draws into box, or with a null canvas grows box to what it needs.
    virtual void drawIn(graphics::Canvas* canvas, graphics::Rect& box);
    // Measured on no canvas; each side at least 0.
    void updateSize();
    void setPicture(const graphics::ImageSpec& picture, std::int32_t value);
    // The widget owns the decoration; the one before is deleted.
    void setDecoration(AvatarDecoration* decoration);

    const graphics::ImageSpec& picture() const { return picture_; }
    std::int32_t value() const { return value_; }
    AvatarDecoration* decoration() const { return decoration_.get(); }

protected:
    graphics::ImageSpec picture_;
    std::int32_t value_;
    std::unique_ptr<AvatarDecoration> decoration_;
};

// The group information header's avatar: the group's picture, or the
// default group picture when it has none.
class GroupAvatarWidget final : public AvatarWidget {
public:
    using AvatarWidget::AvatarWidget;
    void drawIn(graphics::Canvas* canvas, graphics::Rect& box) override;
};

// A picture button on a fixed frame with a caption and a second line under
// the picture and an optional badge over it.  While the badge is shown the
// second set of pictures stands in for the first.
class CaptionedImageButton final : public ui::ClickableImage {
public:
    static constexpr std::int32_t kBadgeFont = 30;
    static constexpr std::int32_t kCaptionFont = 10;
    static constexpr std::int32_t kSecondTextFont = 2;

    // The same three pictures (normal, pressed, disabled) serve both sets.
    CaptionedImageButton(ui::Widget* parent, const os::String& caption, const graphics::ImageSpec& normal,
                         const graphics::ImageSpec& pressed, const graphics::ImageSpec& disabled);
    CaptionedImageButton(ui::Widget* parent, const os::String& caption, const graphics::ImageSpec& normal,
                         const graphics::ImageSpec& pressed, const graphics::ImageSpec& disabled,
                         const graphics::ImageSpec& badgeNormal, const graphics::ImageSpec& badgePressed,
                         const graphics::ImageSpec& badgeDisabled);

    void setSize(const ui::Size& size) override;
    void layout() override;
    void paint(graphics::Canvas& canvas) override;

    void setSecondText(const os::String& text);
    // Three characters or more show as the first one and "..".
    void setBadgeText(const os::String& text);
    void setPictures(const graphics::ImageSpec& normal, const graphics::ImageSpec& pressed,
                     const graphics::ImageSpec& disabled);

    // The picture and the frame of the current state.
    const graphics::ImageSpec& pictureForState();
    const graphics::ImageSpec& frameForState();
    // Draws the frame, the picture, the texts and the badge into box; with a
    // null canvas only moves box's bottom to what the texts need.
    void drawIn(graphics::Canvas* canvas, graphics::Rect& box);

    const os::String& caption() const { return caption_; }
    const os::String& secondText() const { return secondText_; }
    const os::String& badgeText() const { return badgeText_; }
    std::int32_t fontIndex() const { return font_; }

private:
    void applySize(const ui::Size& size);

    os::String caption_;
    os::String secondText_;
    os::String badgeText_;
    std::int32_t font_ = kBadgeFont;
    graphics::ImageSpec first_[3];
    graphics::ImageSpec second_[3];
};

// A text label with an image in one of its corners, its text flowing
// around the image.  The corner follows the alignment: 6 bottom-left,
// 9 top-right, 10 bottom-right, any other value top-left.  The label is at
// least as high as the image.
class IconTextLabel final : public ui::TextLabel {
public:
    static constexpr std::int32_t kBottomLeft = 6;
    static constexpr std::int32_t kTopRight = 9;
    static constexpr std::int32_t kBottomRight = 10;
    static constexpr std::int32_t kTopLeft = 5;

    // In the skin's default font; the image comes from the toolkit's image
    // cache and is kept until the label goes.
    IconTextLabel(ui::Widget* parent, const os::String& text, const graphics::ImageSpec& image,
                  std::int32_t alignment, graphics::Color colour, std::int32_t height,
                  std::int32_t layoutFlags);
    ~IconTextLabel() override;

    void layout() override;
    void paint(graphics::Canvas& canvas) override;

    // 5, 6, 9 or 10.
    std::int32_t corner() const { return corner_; }
    // Where the image is drawn.
    graphics::Rect imageRect() const;
    // The room kept free for the image: its size and the frame's margins.
    graphics::Point reservedBox() const { return reserved_; }

private:
    std::int32_t corner_;
    os::RefPtr<graphics::SharedImage> image_;
    graphics::Point imageSize_{0, 0};
    graphics::Point reserved_{0, 0};
    graphics::TextLayout* flow_ = nullptr;  // owned by the label
};

}  // namespace screens
