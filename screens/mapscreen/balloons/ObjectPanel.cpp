/*
 * Builds the balloon for an object card and keeps its tip in place. The panel's constructor turns
 * the card into a left widget, an item with text and perhaps stars, and an arrow while PlaceSearch
 * offers details. The anchor starts at the card's position; unless the balloon is fixed, each
 * reposition first moves it to the selection rectangle the render context reports. The panel
 * copies the card but only points to the context, which must outlive it.
 */
#include "screens/mapscreen/balloons/ObjectPanel.h"

#include "base/text/Translate.h"
#include "graphics/skin/NamedImages.h"
#include "map/formats/objects/ComposedText.h"
#include "render/context/MapRenderContext.h"
#include "render/view/MapViewport.h"
#include "screens/mapscreen/balloons/BalloonServices.h"
#include "screens/mapscreen/cards/ObjectDescription.h"
#include "screens/mapscreen/mapcontrol/MapControlServices.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"

namespace screens {

namespace img = graphics::img;

namespace {

const graphics::ImageSpec* starsImage(std::uint32_t stars) {
    static const graphics::ImageSpec* const kStars[] = {&img::kDsRatingStars0, &img::kDsRatingStars1,
                                                        &img::kDsRatingStars2, &img::kDsRatingStars3,
                                                        &img::kDsRatingStars4, &img::kDsRatingStars5};
    // The table covers ratings 0 to 5. A higher one gives null, so a caller that dereferences the
    // result must rule it out first.
    return stars <= 5 ? kStars[stars] : nullptr;
}

// Area types whose balloon shows an object icon as a point's would.
bool areaWithPointIcon(std::uint16_t type) {
    switch (type) {
    case 6:
    case 19:
    case 108:
    case 109:
    case 110:
    case 111:
        return true;
    default:
        return false;
    }
}

}  // namespace

// --- Item ---------------------------------------------------------------------------------------------

os::String ObjectPanelItem::textOf(const ObjectCard& card) {
    map::ComposedText description;
    ObjectDescription::build(card, description, true);
    if (description.text().isEmpty()) return os::tr(u"N/A");
    return description.text();
}

// True for "A\nB", since the line feed is 10; false for letters parted by 30 or 31 and for empty
// text.
bool ObjectPanelItem::needsPlainLayout(const os::String& text) {
    for (std::uint32_t i = 0; i < text.length(); ++i) {
        const char16_t c = text.c_str()[i];
        if (c < 32 && c != 30 && c != 31) return true;
    }
    return false;
}

ObjectPanelItem::ObjectPanelItem(const ObjectCard& card)
    : PanelTextItem(img::kNpEventMessageBody, img::kNpEventMessageBodyP, kFont) {
    const os::String text = textOf(card);
    label_ = makeLabel(text, kFont, kMaxLines, needsPlainLayout(text));
    rows().addLabel(label_);
    // The stars are added after the label, which puts their row below it. ObjectCard::stars()
    // turns down a rating such as 6, so starsImage() is asked only for a picture it has.
    std::uint32_t stars = 0;
    if (ObjectCard::stars(card, stars)) {
        auto* box = new ui::ImageBox(nullptr, *starsImage(stars));
        box->setFlags(ui::Widget::kAlignLeft);
        box->layout();
        stars_ = box;
        rows().addImage(box);
    }
}

// --- Balloon ------------------------------------------------------------------------------------------

ui::Widget* ObjectPanel::createIconButton(const BalloonArea& area, std::int32_t cardKind,
                                          std::int32_t cardSource, std::uint16_t objectType,
                                          const os::String& name) {
    switch (cardKind) {
    case 0:
        return new PanelIconButton(cardSource, objectType, name);
    case 1:
        return new PanelSymbolButton(area, objectType);
    case 2:
    case 3:
        // For areas the source is looked at before the type. A map object of type 19 is then
        // passed on as kCardAddress and gets that source's icon; type 20 is not in the list and
        // takes the skin's point icon.
        if (cardSource == kCardAddress || cardSource == kCardSearchItem8)
            return new PanelIconButton(cardSource, objectType, name);
        if (cardSource == kCardMapObject && areaWithPointIcon(objectType))
            return new PanelIconButton(kCardAddress, objectType, name);
        return new PanelSkinIconButton(MapObjectLooks::current().pointIconOf(objectType));
    case 4:
        return makeFaceButton(img::kNpPoiBalloonIcon, img::kNpPoiBalloonIconP);
    default:
        return nullptr;
    }
}

ObjectPanel::ObjectPanel(const BalloonArea& area, const render::MapRenderContext& frame,
                         const ObjectCard& card, bool fixed, std::uint16_t balloonType)
    : OverlayPanel(area, card.position), frame_(&frame), card_(card), fixed_(fixed ? 1 : 0) {
    ui::Widget* right = PlaceSearch::current().offersDetails()
                            ? makeFaceButton(img::kNpPoiBalloonArrow, img::kNpPoiBalloonArrowP)
                            : nullptr;
    ui::Widget* left = createIconButton(area, card.kind, card.source, balloonType, card.name);
    setContents(new ObjectPanelItem(card_), left, right);
    // Comes last because the override reads frame_ and fixed_; without a view there is nothing to
    // place against yet.
    if (area.view != nullptr) reposition(*area.view);
}

void ObjectPanel::reposition(const render::MapViewport& view) {
    os::Rect drawn;
    // A drawn rectangle from x 100 to 140 with its top at 80 puts the tip at screen point (120,
    // 80), kept in map coordinates. Without a rectangle the anchor stays where it was.
    if (!fixed_ && frame_->selectionRect(drawn)) {
        os::Point top;
        view.screenToMap((drawn.x0 + drawn.x1) / 2, drawn.y0, top);
        setAnchor(top);
    }
    OverlayPanel::reposition(view);
}

}  // namespace screens
