// The parts the map balloons are made of: the framed text item in the
// middle, the icon buttons on the left (an object's icon, a skin icon, a
// line's map symbol, a friend's avatar), the arrow buttons on the right, and
// the badge that tells how old a friend's position is.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "app/core/AppListener.h"
#include "base/collections/Vector.h"
#include "base/text/String.h"
#include "graphics/skin/ImageSpec.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/ImageListItems.h"
#include "ui/core/Widget.h"

namespace graphics {
class Canvas;
class Font;
class Painter;
class TextLayoutBase;
}  // namespace graphics

namespace ui {
class TextLabel;
}

namespace screens {

struct BalloonArea;
struct FriendEntry;

// The rows of a text item, top to bottom, each as wide as the item.
class PanelRows final : public ui::Widget {
public:
    PanelRows() : ui::Widget(nullptr, 0) {}

    // A label wrapped to the width, or an image at its own size.
    void addLabel(ui::TextLabel* label);
    void addImage(ui::Widget* image);
    // The rows' height for a width.
    std::int32_t heightFor(std::int32_t width);
    void layout() override;

private:
    struct Row {
        ui::Widget* widget;
        bool label;
    };
    std::int32_t rowHeight(const Row& row, std::int32_t width);
    os::Vector<Row> rows_;
};

// A framed text item: its text wraps to the width the balloon gives it, and
// the item is as high as its text inside the body frame's margins.
class PanelTextItem : public ui::DataListItem {
public:
    static constexpr std::int32_t kMaxLines = 3;
    // How the items lay their text out (a wrapping layout of that many
    // lines, or a plain one for text with control characters); tests put
    // in layouts that record what is drawn.
    using LayoutMaker = graphics::TextLayoutBase* (*)(std::int32_t maxLines, bool plain);
    static void setLayoutMaker(LayoutMaker maker);
    static graphics::TextLayoutBase* makeLayout(std::int32_t maxLines, bool plain);

    PanelTextItem(const graphics::ImageSpec& body, const graphics::ImageSpec& pressedBody,
                  std::int32_t fontId);

    // Keeps the width; the height follows the text.
    void setSize(const ui::Size& size) override;

    void setText(const os::String& text);
    const os::String& text() const;
    std::int32_t fontId() const { return fontId_; }
    PanelRows& rows() { return *rows_; }
    ui::TextLabel& label() { return *label_; }

protected:
    // A label of the item in a skin font, wrapped to at most lines lines.
    ui::TextLabel* makeLabel(const os::String& text, std::int32_t fontId, std::int32_t lines, bool plain);

    std::int32_t fontId_;
    PanelRows* rows_;
    ui::TextLabel* label_ = nullptr;
};

// --- Left-hand buttons ---------------------------------------------------------------------------

// The common face of the icon buttons: "np_poi_balloon_icon.png".
class PanelIconFace : public ui::OverlayButton {
public:
    PanelIconFace();
};

// An object's icon by icon kind: the skin's object style (0 and 5), an
// address (2), a crossroad (3), a waypoint symbol (4), a dispatch car (6).
// The icon is made again whenever the skin changes.
class PanelIconButton final : public PanelIconFace, public app::AppListener {
public:
    PanelIconButton(std::int32_t iconKind, std::uint16_t objectType, const os::String& name);

    void onSkinChanged() override;
    // The face, then the icon stretched over the face's content.
    void paint(graphics::Canvas& canvas) override;

    std::int32_t iconKind() const { return iconKind_; }
    std::uint16_t objectType() const { return objectType_; }
    const graphics::ImageSpec& iconImage() const { return iconImage_; }

private:
    void buildIcon();

    std::int32_t iconKind_;
    std::uint16_t objectType_;
    os::String name_;
    graphics::ImageSpec iconImage_;
    // The skin's own pair for the object, when its style names one.
    graphics::ImageSpec normal_;
    graphics::ImageSpec pressed_;
};

// The skin's point icon of a number inside the face.
class PanelSkinIconButton final : public PanelIconFace {
public:
    explicit PanelSkinIconButton(std::int32_t icon);
    void paint(graphics::Canvas& canvas) override;
    std::int32_t icon() const { return icon_; }

private:
    std::int32_t icon_;
};

// A line's map symbol as the map draws it, inside the face.
class PanelSymbolButton final : public PanelIconFace {
public:
    PanelSymbolButton(const BalloonArea& area, std::uint16_t objectType);
    ~PanelSymbolButton() override;

    void setSize(const ui::Size& size) override;
    void paint(graphics::Canvas& canvas) override;
    std::uint16_t objectType() const { return objectType_; }

private:
    const BalloonArea* area_;
    std::uint16_t objectType_;
    graphics::Painter* target_ = nullptr;
    os::Rect inner_{0, 0, 0, 0};
};

// A friend's avatar in a frame of the online state, with the state's caption.
class FriendAvatarButton final : public ui::OverlayButton {
public:
    FriendAvatarButton(bool hasAvatar, std::int32_t avatarId, bool online);
    ~FriendAvatarButton() override;

    void paint(graphics::Canvas& canvas) override;
    // Asks the friends service for the avatar again.
    void requestAvatar();
    bool online() const { return online_ != 0; }
    // What the button shows: the avatar once the cache holds it, else the
    // state's empty avatar.
    graphics::ImageSpec shownAvatar() const;

private:
    std::uint8_t online_;
    std::uint8_t hasAvatar_;
    std::int32_t avatarId_;
    // The caption never changes for a button: its text and layout are made
    // once rather than at every draw.
    os::String caption_;
    std::unique_ptr<graphics::TextLayoutBase> captionLayout_;
};

// A plain face button (the arrows, the vote buttons, the bare icon).
ui::OverlayButton* makeFaceButton(const graphics::ImageSpec& face, const graphics::ImageSpec& pressed);

// --- The friend's position age ----------------------------------------------------------------------

class PositionAgeBadge {
public:
    // Age classes: 0 fresh (under 600 s, or from the future), 1 under an hour,
    // 2 under a day, 3 older.
    static std::int32_t classOf(std::int64_t ageSeconds);
    // The badge of a class (none for 0); grey for an offline friend.
    static const graphics::ImageSpec* imageOf(std::int32_t ageClass, bool online);

    explicit PositionAgeBadge(std::int32_t ageClass) : ageClass_(ageClass) {}
    virtual ~PositionAgeBadge() = default;
    // Over the top right corner of rect: its left edge two thirds of its
    // width left of the corner, its top a third of its height above it.
    virtual void draw(graphics::Canvas& canvas, const os::Rect& rect, bool online);
    virtual std::int32_t reserved() const { return 0; }
    std::int32_t ageClass() const { return ageClass_; }

private:
    std::int32_t ageClass_;
};

}  // namespace screens
