// Buttons drawn from skin images.  A ClickableImage shows one image in the look
// of its state (pressed, disabled, selected, focused); an ImageButton stretches
// its image around a caption; a CheckButton switches between two image pairs;
// an OverlayButton draws an icon into the content area of a generic face; an
// IconButton centres a drawable on a blank face.  A tap posts a command on the
// event for the owning dialog.
//
// The main image is copied into the widget; pressed, selected and disabled
// images are pointers to descriptors that outlive it (the registered skin
// images) and may be null.
#pragma once

#include <cstdint>
#include <memory>

#include "base/memory/RefObject.h"
#include "base/text/String.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/skin/ImageSpec.h"
#include "ui/core/Widget.h"

namespace graphics {
class SharedImage;
class TextLayoutBase;
}  // namespace graphics

namespace ui {

class ClickableImage : public Widget {
public:
    // Posted with the widget by a tap (and by each hold while repeating).
    static constexpr std::int32_t kClickCommand = 1;

    // The look a state is drawn with.
    enum VisualState : std::int32_t { kNormal = 1, kFocused = 2, kPressed = 3, kDisabled = 4, kSelected = 5 };
    // The image cache's drawing effects used for missing images.
    static constexpr std::int32_t kEffectHighlighted = 1;
    static constexpr std::int32_t kEffectGrey = 2;

    // The widget takes the image's size.
    ClickableImage(Widget* parent, const graphics::ImageSpec& image,
                   const graphics::ImageSpec* pressedImage = nullptr,
                   const graphics::ImageSpec* disabledImage = nullptr);

    bool setHidden(bool hidden) override;
    void setDisabled(bool disabled) override;
    // A button takes the keyboard focus while it is enabled and shown: its
    // focused look and Enter on a focused button depend on it.
    bool canFocus(Widget* candidate) override;
    // Keeps the image's size whatever is asked.
    void setSize(const Size& size) override;
    bool isAnimated() override;
    void onClick(UIEvent& event) override;
    void onPress(UIEvent& event) override;
    void onRelease(UIEvent& event) override;
    void onHold(UIEvent& event) override;
    void onType9(UIEvent& event) override;
    void paint(graphics::Canvas& canvas) override;

    // --- Virtual operations after the widget's ---------------------------------------
    virtual void setSelected(std::uint8_t selected);
    // Selected and a selected image exists.
    virtual bool isSelected();
    virtual bool isPressed();
    // Clears the selected image, the pressed state and repeating.
    virtual void setImages(const graphics::ImageSpec& image, const graphics::ImageSpec* pressedImage,
                           const graphics::ImageSpec* disabledImage);
    // setImages without a disabled image.
    virtual void setImage(const graphics::ImageSpec& image, const graphics::ImageSpec* pressedImage);
    virtual void setSelectedImage(const graphics::ImageSpec* image);
    virtual std::int32_t visualState();
    // The descriptor to draw for the current state: a missing state image is the main
    // image with a drawing effect.
    virtual graphics::ImageSpec imageForState();

    // Every hold event posts another click while set.
    void setRepeatWhileHeld(bool repeat) { repeatWhileHeld_ = repeat ? 1 : 0; }
    const graphics::ImageSpec& image() const { return image_; }
    const graphics::ImageSpec& drawnImage() const { return drawnImage_; }

protected:
    // New images start unselected, unpressed and without repeat-while-held.
    void forgetTapState();
    // Stores a size without laying out (these widgets have no children to place).
    void storeSize(const Size& size);

    const graphics::ImageSpec* pressedImage_ = nullptr;
    const graphics::ImageSpec* selectedImage_ = nullptr;
    const graphics::ImageSpec* disabledImage_ = nullptr;
    graphics::ImageSpec image_;
    std::uint8_t pressed_ = 0;
    std::uint8_t selected_ = 0;
    graphics::ImageSpec drawnImage_;
    std::uint8_t repeatWhileHeld_ = 0;
};

// What a layout asks a button for: the size of its content with the caption fitted (fit
// set) to at least minWidth.
class ButtonMeasure {
public:
    virtual ~ButtonMeasure();
    virtual Size invoke(bool fit, std::int32_t minWidth) = 0;
};

// An image stretched around a caption drawn in the image's content area.
class ImageButton : public ClickableImage, public ButtonMeasure {
public:
    // The size is the frame around an empty caption.
    ImageButton(Widget* parent, const os::String& caption, const graphics::ImageSpec& image,
                const graphics::ImageSpec* pressedImage, std::int32_t fontIndex);
    ImageButton(Widget* parent, const os::String& caption, const graphics::ImageSpec& image,
                const graphics::ImageSpec* pressedImage, const graphics::ImageSpec* disabledImage,
                std::int32_t fontIndex);
    ~ImageButton() override;

    // Takes the size asked for, then lays out.
    void setSize(const Size& size) override;
    // Fill-both buttons keep their size; the other sides follow the caption.
    void layout() override;
    // The image or the caption changed since the last paint.
    bool isAnimated() override;
    void paint(graphics::Canvas& canvas) override;
    graphics::ImageSpec imageForState() override;
    Size invoke(bool fit, std::int32_t minWidth) override;

    // --- Virtual operations after ClickableImage's -------------------------------------
    virtual void setText(const os::String& text);
    virtual const os::String& text();
    virtual void drawCaption(graphics::Canvas& canvas, const Rect& rect, const graphics::Picture& picture,
                             const os::String& caption, std::int32_t fontIndex,
                             graphics::TextLayoutBase* layout);

    // The size of a button on image with caption in the skin font of that index: the
    // image's natural size, grown to the caption and its margins.  With fit the caption
    // is wrapped (by layout, or at spaces and punctuation when null) within the larger of
    // minWidth and the image's width.
    static Size measure(const graphics::ImageSpec& image, const os::String& caption, std::int32_t fontIndex,
                        bool fit, std::int32_t minWidth, graphics::TextLayoutBase* layout);

    // The caption's own layout, owned from here on; null draws with a plain one.
    void setTextLayout(graphics::TextLayoutBase* layout);
    graphics::TextLayoutBase* textLayout() const { return textLayout_.get(); }
    void setCaption(const os::String& caption) { setText(caption); }
    const os::String& caption() const { return caption_; }
    // A second text the owner keeps with the button (empty unless set).
    void setSecondText(const os::String& text) { secondText_ = text; }
    const os::String& secondText() const { return secondText_; }
    // A byte of state the owner sets and reads; 0 at construction.
    void setStateByte(std::uint8_t state) { stateByte_ = state; }
    std::uint8_t stateByte() const { return stateByte_; }
    std::uint16_t commandId() const { return commandId_; }
    void setCommandId(std::uint16_t id) { commandId_ = id; }
    std::int32_t fontIndex() const { return fontIndex_; }

protected:
    // The picture of the state's image laid out for the button's size.
    void facePicture(const graphics::ImageSpec& face, graphics::Picture& out) const;
    // Draws the face and caption for the state's image; out is the face's picture.
    void paintFace(graphics::Canvas& canvas, graphics::Picture& out);
    // paintFace without the caption.
    void paintFaceImage(graphics::Canvas& canvas, graphics::Picture& out);

    std::uint16_t commandId_ = 0;
    std::int32_t fontIndex_;
    std::unique_ptr<graphics::TextLayoutBase> textLayout_;
    os::String caption_;
    os::String drawnCaption_;
    os::String secondText_;
    std::uint8_t stateByte_ = 0;
};

// A caption with a check mark beside it; tapping it flips the check.
class CheckButton : public ImageButton {
public:
    // Posted with the button after a tap flipped it.
    static constexpr std::int32_t kToggledCommand = 9;

    // Style 0 the plain check box, 1 the classic one; other styles have no images.
    CheckButton(Widget* parent, const os::String& caption, std::int32_t style, std::int32_t fontIndex);

    void onClick(UIEvent& event) override;
    void onDrag(UIEvent& event) override;
    // Counts only on the side of the image that holds the check mark.
    void onPress(UIEvent& event) override;

    // Shows the pair of that state; painting follows isAnimated.
    virtual void setChecked(std::uint8_t checked);
    bool isChecked() const { return checked_ != 0; }

private:
    const graphics::ImageSpec* unchecked_ = nullptr;
    const graphics::ImageSpec* uncheckedPressed_ = nullptr;
    const graphics::ImageSpec* checkedImage_ = nullptr;
    const graphics::ImageSpec* checkedPressed_ = nullptr;
    std::uint8_t checked_ = 0;
};

// A generic face with an icon drawn into the face's content area of state 1,
// or, on a face without one, beside or below the caption in its area (the
// caption then on one line, shortened with the ellipsis).  setImages and
// setImage change the icons and leave the face alone.
class OverlayButton : public ImageButton {
public:
    OverlayButton(Widget* parent, const os::String& caption, const graphics::ImageSpec& image,
                  const graphics::ImageSpec* pressedImage, const graphics::ImageSpec& icon,
                  const graphics::ImageSpec* pressedIcon, std::int32_t fontIndex);
    // A face without an icon whose owner handles its tap: the handler and
    // argument say to the owner what the tap means (a balloon's button).
    OverlayButton(Widget* parent, const os::String& caption, const graphics::ImageSpec& image,
                  const graphics::ImageSpec* pressedImage, std::intptr_t handler, std::int32_t argument,
                  std::int32_t fontIndex);
    // With disabled images for the face and the icon.
    OverlayButton(Widget* parent, const os::String& caption, const graphics::ImageSpec& image,
                  const graphics::ImageSpec* pressedImage, const graphics::ImageSpec* disabledImage,
                  const graphics::ImageSpec& icon, const graphics::ImageSpec* pressedIcon,
                  const graphics::ImageSpec* disabledIcon, std::int32_t fontIndex);

    void paint(graphics::Canvas& canvas) override;
    // Sets the three icons; the face's disabled image stays.
    void setImages(const graphics::ImageSpec& icon, const graphics::ImageSpec* pressedIcon,
                   const graphics::ImageSpec* disabledIcon) override;
    // Sets the normal and pressed icons and drops the disabled icon and disabled face.
    void setImage(const graphics::ImageSpec& icon, const graphics::ImageSpec* pressedIcon) override;

    // --- Virtual operation after ImageButton's -----------------------------------------
    // Draws the icon at rect, the place paint gave it; picture is the face's.
    virtual void drawIcon(graphics::Canvas& canvas, const Rect& rect, const graphics::Picture& picture,
                          const graphics::ImageSpec& icon);

    const graphics::ImageSpec& icon() const { return icon_; }
    std::intptr_t handler() const { return handler_; }
    std::int32_t argument() const { return argument_; }

private:
    void iconsChanged();

    std::intptr_t handler_ = 0;
    std::int32_t argument_ = 0;

    graphics::ImageSpec icon_;
    const graphics::ImageSpec* pressedIcon_ = nullptr;
    const graphics::ImageSpec* disabledIcon_ = nullptr;
};

// A blank face with a drawable centred on it.
class IconButton : public ClickableImage {
public:
    explicit IconButton(Widget* parent);
    ~IconButton() override;

    void paint(graphics::Canvas& canvas) override;
    // Replaces the icon (null: none) and asks for a screen update.
    void setIcon(const os::RefPtr<graphics::SharedImage>& icon);

private:
    os::RefPtr<graphics::SharedImage> icon_;
};

// A button showing icon with caption: the icon itself when its picture has a
// content area with room around it (it is a complete face, takesCaption),
// else the face image with the icon drawn into it.
ImageButton* createButton(Widget* parent, const os::String& caption, const graphics::ImageSpec& image,
                          const graphics::ImageSpec* pressedImage, const graphics::ImageSpec& icon,
                          const graphics::ImageSpec* pressedIcon, std::int32_t fontIndex);
ImageButton* createButtonWithIcons(Widget* parent, const os::String& caption,
                                   const graphics::ImageSpec& image, const graphics::ImageSpec* pressedImage,
                                   const graphics::ImageSpec* disabledImage, const graphics::ImageSpec& icon,
                                   const graphics::ImageSpec* pressedIcon,
                                   const graphics::ImageSpec* disabledIcon, std::int32_t fontIndex);

}  // namespace ui
