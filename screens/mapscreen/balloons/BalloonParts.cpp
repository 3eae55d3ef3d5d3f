/*
 * Supplies the pieces a balloon is put together from: a text body whose height follows its rows,
 * the side buttons, and the badge for an old position. A width given to the text item is reduced
 * by the frame margins, the rows are measured at that inner width, and the item takes the
 * resulting height. The buttons share one pattern in paint: paintFace draws the background and
 * fills in a picture, whose margins then place the icon, symbol or avatar. Missing skins, fonts
 * and images are tolerated: the affected part takes no height or is not drawn.
 */
#include "screens/mapscreen/balloons/BalloonParts.h"

#include <algorithm>
#include <memory>

#include "base/text/Translate.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Image.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/MarkedText.h"
#include "graphics/text/TextLayout.h"
#include "screens/mapscreen/balloons/BalloonServices.h"
#include "screens/mapscreen/balloons/OverlayPanel.h"
#include "ui/core/Frame.h"
#include "ui/core/Toolkit.h"
#include "ui/layouts/TextLabel.h"

namespace screens {

namespace img = graphics::img;
using graphics::ImageSpec;

namespace {

// The balloon buttons' kind.
constexpr std::int32_t kButtonKind = 10;
// The skin's icon pairs start at this image number.
constexpr std::int32_t kIconPairBase = -30000;
// The caption under a friend's avatar.
constexpr std::int32_t kAvatarCaptionFont = 7;

graphics::TextLayoutBase* defaultLayout(std::int32_t maxLines, bool plain) {
    if (plain) return new graphics::PlainTextLayout(maxLines, nullptr);
    return new graphics::TextLayout(maxLines);
}

// Never null: setLayoutMaker puts the default back when given null, so makeLayout calls it
// unchecked. A change affects only layouts made afterwards.
PanelTextItem::LayoutMaker gLayoutMaker = &defaultLayout;

// Null when there is no current skin; callers then count the text as having no height.
graphics::Font* skinFont(std::int32_t id) {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    return skin ? skin->font(id) : nullptr;
}

void drawImageAt(graphics::Canvas& canvas, const ImageSpec& image, const os::Point& at) {
    graphics::ImageCache* cache = ui::Toolkit::imageCache();
    // Kind 0 marks an image spec that names no picture.
    if (cache == nullptr || image.kind == 0) return;
    if (os::RefPtr<graphics::SharedImage> shared = cache->get(image, 1))
        canvas.drawImage(*shared, at, 255, 1);
}

}  // namespace

// --- Rows ------------------------------------------------------------------------------------------

void PanelRows::addLabel(ui::TextLabel* label) {
    // The child list does the drawing, while rows_ keeps the order from top to bottom and whether
    // the widget is a label. rowHeight relies on that flag for its static_cast, so a label must be
    // added here and not through addImage.
    addChild(label);
    rows_.pushBack(Row{label, true});
}

void PanelRows::addImage(ui::Widget* image) {
    addChild(image);
    rows_.pushBack(Row{image, false});
}

std::int32_t PanelRows::rowHeight(const Row& row, std::int32_t width) {
    if (!row.label) {
        // An image row is its picture's height, whatever it was given last.
        row.widget->layout();
        return row.widget->height();
    }
    auto* label = static_cast<ui::TextLabel*>(row.widget);
    graphics::Font* font = skinFont(label->fontIndex());
    // An empty label takes no height, so the rows below it move up and leave no gap.
    if (font == nullptr || label->text().isEmpty() || label->textLayout() == nullptr) return 0;
    // The width goes in and the wrapped height comes back in the same struct. A negative width is
    // measured as 0.
    graphics::TextSize size{std::max(0, width), 0};
    label->textLayout()->measureString(label->text(), *font, size, ui::TextLabel::kTextParagraph);
    return size.height;
}

// Measures without placing anything. It shares rowHeight with layout, so the total agrees with
// where the rows end when both use the same width.
std::int32_t PanelRows::heightFor(std::int32_t width) {
    std::int32_t height = 0;
    for (const Row& row : rows_) height += rowHeight(row, width);
    return height;
}

void PanelRows::layout() {
    std::int32_t y = y_;
    for (const Row& row : rows_) {
        const std::int32_t h = rowHeight(row, width_);
        // A label spans the full width so that its text wraps there; an image keeps its own width,
        // which rowHeight has just refreshed through the widget's layout.
        const std::int32_t w = row.label ? width_ : row.widget->width();
        row.widget->setPosition(os::Point{x_, y});
        row.widget->setSize(ui::Size{w, h});
        // Rows follow without spacing: from y 5, heights of 20 and 14 put the first row at 5 and
        // the second at 25.
        y += h;
    }
}

// --- Text item ---------------------------------------------------------------------------------------

void PanelTextItem::setLayoutMaker(LayoutMaker maker) { gLayoutMaker = maker ? maker : &defaultLayout; }

graphics::TextLayoutBase* PanelTextItem::makeLayout(std::int32_t maxLines, bool plain) {
    return gLayoutMaker(maxLines, plain);
}

PanelTextItem::PanelTextItem(const ImageSpec& body, const ImageSpec& pressedBody, std::int32_t fontId)
    : ui::DataListItem(nullptr, &body, &pressedBody, nullptr), fontId_(fontId), rows_(new PanelRows()) {
    addChild(rows_);
    graphics::Font* font = skinFont(fontId);
    const std::int32_t lineHeight = font != nullptr ? font->lineHeight() : 0;
    // A provisional height of kMaxLines lines, until setSize replaces it with the measured one.
    height_ = lineHeight * kMaxLines;
}

ui::TextLabel* PanelTextItem::makeLabel(const os::String& text, std::int32_t fontId, std::int32_t lines,
                                        bool plain) {
    return new ui::TextLabel(nullptr, text, 0, ui::Widget::kAlignLeft | ui::Widget::kAlignTop, fontId, 0,
                             false, makeLayout(lines, plain));
}

void PanelTextItem::setText(const os::String& text) {
    // The item's single label is made at the first call. Items that build their own rows, such as
    // the friend's, never need it and leave label_ null.
    if (label_ == nullptr) {
        label_ = makeLabel(text, fontId_, kMaxLines, false);
        rows_->addLabel(label_);
    } else {
        label_->setText(text);
    }
}

const os::String& PanelTextItem::text() const { return label_ ? label_->text() : os::String::emptyString(); }

void PanelTextItem::setSize(const ui::Size& size) {
    // Comes first, because both the margins and the text colours are read from picture_.
    resolvePicture();
    const std::int32_t horizontal = ui::Frame::horizontalMargins(picture_, 0);
    const std::int32_t vertical = ui::Frame::verticalMargins(picture_, 0);
    // A body narrower than its margins gives an inner width of 0, not a negative one.
    const std::int32_t inner = std::max(0, size.width - horizontal);
    const std::int32_t textHeight = rows_->heightFor(inner);
    // The labels take the body's text colours.
    const ui::TextColors colours{picture_.colours[0], picture_.colours[1], picture_.colours[2]};
    for (std::uint32_t i = 0; i < rows_->childCount(); ++i) {
        // Image rows fail the cast and are passed over, as they have no text colour.
        if (auto* label = dynamic_cast<ui::TextLabel*>(rows_->childAt(i))) label->setColors(colours);
    }
    // The requested height is ignored. Width 200 with horizontal margins of 20 measures the rows
    // at 180; if they need 34 and the vertical margins are 10, the item becomes 200 by 44.
    ui::DataListItem::setSize(ui::Size{size.width, textHeight + vertical});
}

// --- Buttons -----------------------------------------------------------------------------------------

ui::OverlayButton* makeFaceButton(const ImageSpec& face, const ImageSpec& pressed) {
    auto* button = new ui::OverlayButton(nullptr, os::String(), face, &pressed, 0, 0, kButtonKind);
    button->layout();
    return button;
}

PanelIconFace::PanelIconFace()
    : ui::OverlayButton(nullptr, os::String(), img::kNpPoiBalloonIcon, &img::kNpPoiBalloonIconP, 0, 0,
                        kButtonKind) {
    layout();
}

PanelIconButton::PanelIconButton(std::int32_t iconKind, std::uint16_t objectType, const os::String& name)
    : iconKind_(iconKind), objectType_(objectType), name_(name) {
    buildIcon();
}

// The skin decides the style's images, so the icon is chosen again from the stored kind, type and
// name.
void PanelIconButton::onSkinChanged() {
    // The old pair goes first: the new style may name none.
    normal_ = ImageSpec::noImage();
    pressed_ = ImageSpec::noImage();
    buildIcon();
    markDirty();
}

void PanelIconButton::buildIcon() {
    const MapObjectLooks& looks = MapObjectLooks::current();
    // The standard face is set for every kind first; only kind 0 with a style icon of its own
    // replaces it below.
    ui::ClickableImage::setImages(img::kNpPoiBalloonIcon, &img::kNpPoiBalloonIconP, nullptr);
    switch (iconKind_) {
    case 0:
    case 5: {
        const ObjectStyle style = looks.objectStyle(objectType_, name_);
        // Kind 5 shares the style lookup but keeps the standard face. An icon number below 1 means
        // the style names no pair.
        if (iconKind_ == 0 && style.icon >= 1) {
            // Icons come in pairs, normal then pressed: style icon 3 gives 2 * 3 - 30000 = -29994
            // and -29993.
            normal_.initNamedById(2 * style.icon + kIconPairBase, 0, 1, nullptr);
            pressed_.initNamedById(2 * style.icon + kIconPairBase + 1, 0, 1, nullptr);
            ui::ClickableImage::setImages(normal_, &pressed_, nullptr);
        }
        if (style.style == looks.noStyle()) {
            iconImage_ = img::kPoiUnknown;
        } else {
            const ImageSpec styleImage = looks.styleImage(style.style);
            // A style with a box has its picture scaled to that box; if either side is 0 or less
            // the picture keeps its own size.
            iconImage_ = style.box.x > 0 && style.box.y > 0
                             ? ImageSpec::scaledImage(graphics::Point{style.box.x, style.box.y}, styleImage,
                                                      1.0f, 1.0f)
                             : styleImage;
        }
        break;
    }
    case 2:
        iconImage_ = img::kPoiBuilding;
        break;
    case 3:
        iconImage_ = img::kPoiCrossroad;
        break;
    case 4:
        // For this kind objectType_ is handed over as the key of a waypoint symbol, not of an
        // object style.
        iconImage_ = looks.waypointSymbol(objectType_);
        break;
    case 6:
        iconImage_ = img::kDispatchCar;
        break;
    default:
        // Any other kind clears the icon, and paint then draws the face alone.
        iconImage_ = ImageSpec::noImage();
        break;
    }
    setImage(iconImage_, nullptr);
}

void PanelIconButton::paint(graphics::Canvas& canvas) {
    graphics::Picture picture;
    // Has to run before drawContent, which places the icon by the picture filled in here.
    paintFace(canvas, picture);
    graphics::ImageCache* cache = ui::Toolkit::imageCache();
    if (cache == nullptr || iconImage_.kind == 0) return;
    ui::Frame::drawContent(*cache, canvas, bounds(), picture, iconImage_, 0);
}

PanelSkinIconButton::PanelSkinIconButton(std::int32_t icon) : icon_(icon) {}

void PanelSkinIconButton::paint(graphics::Canvas& canvas) {
    graphics::Picture picture;
    paintFace(canvas, picture);
    const graphics::Rect inner = ui::Frame::innerRect(picture, bounds(), 0);
    // Drawn directly at each paint, so this button has no cached picture to refresh.
    MapObjectLooks::current().drawPointIcon(canvas, inner, icon_);
}

// Only the address of the area is kept, so the area must outlive the button. Its view is read
// later, in setSize.
PanelSymbolButton::PanelSymbolButton(const BalloonArea& area, std::uint16_t objectType)
    : area_(&area), objectType_(objectType) {}

// The button owns target_, the off-screen picture made in setSize.
PanelSymbolButton::~PanelSymbolButton() { delete target_; }

void PanelSymbolButton::setSize(const ui::Size& size) {
    ui::OverlayButton::setSize(size);
    graphics::Picture picture;
    facePicture(imageForState(), picture);
    const graphics::Rect inner = ui::Frame::innerRect(picture, bounds(), 0);
    const os::Rect local(0, 0, inner.width(), inner.height());
    // The symbol is painted in coordinates that start at (0, 0), so a mere move keeps the picture
    // and only updates where paint puts it.
    if (target_ != nullptr && local == os::Rect(0, 0, inner_.width(), inner_.height())) {
        inner_ = inner;
        return;
    }
    inner_ = inner;
    delete target_;
    // Cleared before the early return, so that with no room or no view paint sees null and not a
    // deleted painter.
    target_ = nullptr;
    if (local.width() <= 0 || local.height() <= 0 || area_->view == nullptr) return;
    target_ = new graphics::Painter(graphics::Argb32, local.width(), local.height());
    graphics::PainterCanvas canvas(target_);
    // Starts fully transparent, so the button's face shows around the symbol when paint blends it.
    canvas.fillRect(local, 0);
    MapObjectLooks::current().drawSymbol(canvas, local, objectType_, *area_->view);
}

void PanelSymbolButton::paint(graphics::Canvas& canvas) {
    graphics::Picture picture;
    paintFace(canvas, picture);
    if (target_ == nullptr) return;
    graphics::Painter::blitAlpha(*target_, canvas.painter(), inner_, os::Point{0, 0}, 255, true);
}

FriendAvatarButton::FriendAvatarButton(bool hasAvatar, std::int32_t avatarId, bool online)
    : ui::OverlayButton(nullptr, os::String(),
                        online ? img::kNpFriendBalloonIconOnline : img::kNpFriendBalloonIconOffline,
                        online ? &img::kNpFriendBalloonIconOnlineP : &img::kNpFriendBalloonIconOfflineP, 0, 0,
                        kButtonKind),
      online_(online ? 1 : 0),
      hasAvatar_(hasAvatar ? 1 : 0),
      avatarId_(avatarId),
      caption_(os::tr(online ? u"online" : u"offline", u"Friends")),
      captionLayout_(PanelTextItem::makeLayout(1, false)) {
    layout();
    // Requested at once so that the picture can be on its way before the first paint.
    requestAvatar();
}

FriendAvatarButton::~FriendAvatarButton() = default;

void FriendAvatarButton::requestAvatar() {
    if (hasAvatar_) FriendsAccess::current().requestAvatar(avatarId_);
}

ImageSpec FriendAvatarButton::shownAvatar() const {
    ImageSpec avatar;
    if (hasAvatar_ && FriendsAccess::current().avatarImage(avatarId_, avatar)) return avatar;
    return online_ ? img::kNpAvatarNoOnlineSmall : img::kNpAvatarNoOfflineSmall;
}

void FriendAvatarButton::paint(graphics::Canvas& canvas) {
    graphics::Picture picture;
    paintFace(canvas, picture);
    const graphics::Rect inner = ui::Frame::innerRect(picture, bounds(), 0);
    const ImageSpec avatar = shownAvatar();
    const os::Point size = balloonImageSize(avatar);
    graphics::Font* font = skinFont(kAvatarCaptionFont);
    const std::int32_t captionHeight = font != nullptr ? font->lineHeight() : 0;
    // Centres the avatar in the space above the caption: inner height 60, caption 12 and avatar 40
    // leave 8, so it starts 4 below the top. An avatar too tall for the space starts at the top
    // edge.
    const std::int32_t top = inner.y0 + std::max(0, (inner.height() - captionHeight - size.y) / 2);
    drawImageAt(canvas, avatar, os::Point{inner.x0 + (inner.width() - size.x) / 2, top});
    if (font == nullptr || captionLayout_ == nullptr) return;
    // The caption takes the lowest line of the inner area, whatever the avatar's height.
    const graphics::Rect line(inner.x0, inner.y1 - captionHeight, inner.x1, inner.y1);
    const graphics::TextRange range{caption_.c_str(), caption_.c_str() + caption_.length()};
    captionLayout_->drawOnCanvas(canvas, line, *font, picture.colours[0], picture.colours[2],
                                 picture.colours[1], range, ui::TextLabel::kTextSingleRun);
}

// --- Position age --------------------------------------------------------------------------------------

std::int32_t PositionAgeBadge::classOf(std::int64_t ageSeconds) {
    // The limits are ten minutes, an hour and a day, and each belongs to the older class: 599
    // gives 0 and 600 gives 1. A negative age, from a position dated in the future, counts as
    // fresh.
    if (ageSeconds < 600) return 0;
    if (ageSeconds < 3600) return 1;
    if (ageSeconds < 86400) return 2;
    return 3;
}

const ImageSpec* PositionAgeBadge::imageOf(std::int32_t ageClass, bool online) {
    // A fresh position has no badge. Offline friends get the same gray one for classes 1 to 3, so
    // the class shows only while online.
    if (ageClass <= 0) return nullptr;
    if (!online) return &img::kPmFriendsPositionAgeGray;
    if (ageClass == 1) return &img::kPmFriendsPositionAgeOld;
    if (ageClass == 2) return &img::kPmFriendsPositionAgeOlder;
    return &img::kPmFriendsPositionAgeOldest;
}

void PositionAgeBadge::draw(graphics::Canvas& canvas, const os::Rect& rect, bool online) {
    const ImageSpec* image = imageOf(ageClass_, online);
    if (image == nullptr) return;
    const os::Point size = balloonImageSize(*image);
    // The badge hangs a third of its size over the top right corner: 24 by 24 at a corner of (200,
    // 50) is drawn from (184, 42).
    drawImageAt(canvas, *image, os::Point{rect.x1 - 2 * size.x / 3, rect.y0 - size.y / 3});
}

}  // namespace screens
