/*
 * Shows the route alternatives as a row or column of buttons, each with the length, time and
 * feature icons it reads from the shared RoutePlanning. The list makes its buttons once, and
 * setOrientation puts them into a box of the wanted direction. When the planning changes,
 * updateVisibility decides how many buttons show, refreshes their features and lays them out
 * again. A click leaves the list as a command with the button's index; the selected look changes
 * separately, through select().
 */
#include "screens/dialogs/route/RouteAlternativeList.h"

#include <algorithm>

#include "base/collections/Vector.h"
#include "base/system/Registry.h"
#include "base/text/Units.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "screens/dialogs/route/RoutePlanning.h"
#include "screens/mapscreen/controls/SmallWidgets.h"
#include "ui/core/Frame.h"
#include "ui/core/Toolkit.h"
#include "ui/layouts/BoxLayout.h"

namespace screens {

namespace img = graphics::img;

namespace {

// Lengths are shown to the nearest 20 metres.
constexpr std::int32_t kLengthStep = 20;
// The box keeps no room between its buttons.
constexpr std::int32_t kButtonSpacing = 0;

// Without an image cache a picture counts as 0 by 0, so the layouts that add up sizes still work.
graphics::Point imageSizeOf(const graphics::ImageSpec& image) {
    graphics::ImageCache* cache = ui::Toolkit::imageCache();
    return cache != nullptr ? cache->imageSize(image) : graphics::Point{0, 0};
}

std::int32_t fontHeight(std::int32_t index) {
    // The font is a plain pointer obtained from the skin, so the reference to the skin is held
    // until the height has been read.
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    graphics::Font* font = skin ? skin->font(index) : nullptr;
    return font != nullptr ? font->lineHeight() : 0;
}

// The picture at its own size with its top-left corner at the point.
void drawAt(graphics::Canvas& canvas, const graphics::ImageSpec& image, std::int32_t x, std::int32_t y) {
    graphics::ImageCache* cache = ui::Toolkit::imageCache();
    if (cache == nullptr) return;
    const graphics::Point size = cache->imageSize(image);
    ui::Frame::drawBox(*cache, canvas, {x, y, x + size.x, y + size.y}, image);
}

}  // namespace

// --- The button ---------------------------------------------------------------------------------

AlternativeButton::AlternativeButton(ui::Widget* parent, RoutePlanning& planning, std::int32_t index)
    : ui::ImageButton(parent, os::String(), img::kArButton, &img::kArButtonP, kValueFont),
      planning_(planning),
      index_(index) {
    applyLayoutFlags();
}

// Replaces the flags as a whole from the hidden state and the orientation. It has to run after
// either of them changes, as the box would otherwise go on with the old ones.
void AlternativeButton::applyLayoutFlags() {
    if (isHidden())
        layoutFlags_ = kHiddenFlags;
    else
        layoutFlags_ = orientation_ == kVertical ? kVerticalFlags : kHorizontalFlags;
}

bool AlternativeButton::setHidden(bool hidden) {
    // The base class goes first, because applyLayoutFlags asks isHidden() for the new state.
    const bool changed = ui::ImageButton::setHidden(hidden);
    applyLayoutFlags();
    // A button that comes back must not look held down from before it was hidden.
    if (!hidden) pressed_ = 0;
    return changed;
}

void AlternativeButton::setOrientation(std::int32_t orientation) {
    orientation_ = orientation;
    applyLayoutFlags();
}

void AlternativeButton::setSelected(std::uint8_t selected) {
    ui::ImageButton::setSelected(selected);
    setImage(selected != 0 ? img::kArButtonS : img::kArButton, &img::kArButtonP);
    // setImage forgets the selected state; the list's mark stays.
    selected_ = selected;
    markDirty();
}

void AlternativeButton::update() {
    // An index past the routes there are has no features. This is the case for the extra button
    // shown while a route is still being calculated, and it also clears what an earlier route left
    // behind.
    const std::uint32_t features =
        index_ >= 0 && static_cast<std::uint32_t>(index_) < planning_.alternativeCount()
            ? planning_.alternativeFeatures(static_cast<std::uint32_t>(index_))
            : 0u;
    tollRoad_ = (features & RoutePlanning::kTollRoad) != 0 ? 1 : 0;
    ferry_ = (features & RoutePlanning::kFerry) != 0 ? 1 : 0;
    unpavedRoad_ = (features & RoutePlanning::kUnpavedRoad) != 0 ? 1 : 0;
    vignette_ = (features & RoutePlanning::kVignette) != 0 ? 1 : 0;
    markDirty();
}

// Starts with dashes and replaces them as far as the planning has data. A button without a route
// returns both dashes; a route without a positive length keeps the dash for its distance but still
// shows its time.
AlternativeTexts AlternativeButton::texts() const {
    AlternativeTexts out;
    out.distanceValue = u"-";
    out.timeValues.push_back(os::String(u"-"));
    out.timeUnits.push_back(os::String());
    if (index_ < 0 || static_cast<std::uint32_t>(index_) >= planning_.alternativeCount()) return out;
    const auto i = static_cast<std::uint32_t>(index_);
    const os::SettingsUnitPreferences units;
    const std::int32_t metres = planning_.alternativeLength(i);
    if (metres > 0) {
        // Adding half a step before the division rounds to the nearest one: 1234 becomes 1244 / 20
        // = 62 steps, so 1240, while 1229 becomes 61 steps, so 1220.
        const std::int32_t rounded = (metres + kLengthStep / 2) / kLengthStep * kLengthStep;
        os::Units::distancePartsAlt(out.distanceValue, out.distanceUnit, static_cast<float>(rounded), units);
    }
    // A negative time is raised to 0 before the cast, which would otherwise turn it into a huge
    // unsigned number.
    const std::int32_t seconds = std::max(planning_.alternativeSeconds(i), 0);
    os::Vector<os::String> values, unitParts;
    os::Units::durationParts(values, unitParts, static_cast<std::uint32_t>(seconds));
    // The placeholder has to go first, or the dash would stand in front of the real parts.
    out.timeValues.clear();
    out.timeUnits.clear();
    for (const os::String& v : values) out.timeValues.push_back(v);
    for (const os::String& u : unitParts) out.timeUnits.push_back(u);
    return out;
}

// The order of the candidates is their priority, as there is room for three. A route with all four
// features shows vignette, toll and unpaved road, and the ferry is left out.
std::vector<const graphics::ImageSpec*> AlternativeButton::featureIcons() const {
    std::vector<const graphics::ImageSpec*> icons;
    const std::pair<std::uint8_t, const graphics::ImageSpec*> candidates[] = {
        {vignette_, &img::kRouteVignette},
        {tollRoad_, &img::kRoutePayment},
        {unpavedRoad_, &img::kRouteUnpaved},
        {ferry_, &img::kRouteFerry},
    };
    for (const auto& [flag, image] : candidates) {
        if (flag == 0) continue;
        icons.push_back(image);
        if (icons.size() == 3) break;
    }
    return icons;
}

// The selected or pressed face stands without decorations. The button behind the selected one gets
// a shadow at its leading edge, and the others a separator, apart from the first, which has no
// neighbour there.
const graphics::ImageSpec* AlternativeButton::leadingDecoration() const {
    if (selected_ != 0 || pressed_ != 0) return nullptr;
    if (followsSelected_ != 0) return &img::kArButtonShad1;
    return index_ != 0 ? &img::kArButtonSep : nullptr;
}

const graphics::ImageSpec* AlternativeButton::trailingDecoration() const {
    if (selected_ != 0 || pressed_ != 0) return nullptr;
    return precedesSelected_ != 0 ? &img::kArButtonShad2 : nullptr;
}

void AlternativeButton::drawContent(graphics::Canvas& canvas) {
    graphics::Picture face;
    facePicture(pressed_ != 0 ? img::kArButtonP : image_, face);
    // A face squeezed below its natural size keeps its content inside.
    ui::Rect inner = ui::Frame::innerRect(face, bounds(), 0);
    inner.x1 = std::min(inner.x1, x() + width());
    inner.y1 = std::min(inner.y1, y() + height());
    const std::int32_t p = fontHeight(kValueFont);
    // The height left by the two lines is split into three equal gaps: above, between and below.
    // With 80 pixels inside and lines of 25 each gap is 10, so the lines start at 10 and 45.
    const std::int32_t g = (std::max(inner.height(), 0) - 2 * p) / 3;
    // The feature icons keep a column of their own at the far side, so
    // that no text runs under them.
    const std::vector<const graphics::ImageSpec*> icons = featureIcons();
    std::int32_t iconColumn = 0;
    // The widest icon sets the column, so that the texts end at the same place whichever icons
    // there are.
    for (const graphics::ImageSpec* icon : icons) iconColumn = std::max(iconColumn, imageSizeOf(*icon).x);
    const std::int32_t textRight = iconColumn > 0 ? inner.x1 - iconColumn - 2 : inner.x1;
    ui::Rect distance{inner.x0, inner.y0 + g, textRight, inner.y0 + g + p};
    ui::Rect time{inner.x0, inner.y0 + 2 * g + p, textRight, inner.y0 + 2 * g + 2 * p};

    const AlternativeTexts t = texts();
    os::Vector<os::String> timeValues, timeUnits;
    for (const os::String& v : t.timeValues) timeValues.pushBack(v);
    for (const os::String& u : t.timeUnits) timeUnits.pushBack(u);
    const graphics::Color colour = face.colours[0], outline = face.colours[1], shadow = face.colours[2];

    // Upright, the two lines stand as one block in the middle; turned on
    // its side the display keeps them at the full width.
    const std::uint32_t rotation = os::screenOrientation();
    if (rotation == 0 || rotation == 2) {
        // This pass serves to find out how wide each line comes out. The drawing calls after the
        // block use the narrowed rectangles.
        const ui::Rect a = drawValueUnit(canvas, distance, t.distanceValue, t.distanceUnit, kValueFont,
                                         kUnitFont, colour, shadow, outline, 0, true);
        const ui::Rect b = drawValueUnit(canvas, time, timeValues, timeUnits, kValueFont, kUnitFont, colour,
                                         shadow, outline, 0, true);
        const std::int32_t w = std::max(a.width(), b.width());
        // Both lines get the same margin, taken from the wider one. In 200 pixels with lines of 80
        // and 120 the margin is 40, so both run from 40 to 160. A line wider than its place gives
        // a margin of 0, not a negative one.
        const std::int32_t side = std::max((distance.width() - w) / 2, 0);
        distance.x0 += side;
        distance.x1 -= side;
        time.x0 += side;
        time.x1 -= side;
    }
    drawValueUnit(canvas, distance, t.distanceValue, t.distanceUnit, kValueFont, kUnitFont, colour, shadow,
                  outline, 0, false);
    drawValueUnit(canvas, time, timeValues, timeUnits, kValueFont, kUnitFont, colour, shadow, outline, 0,
                  false);

    if (icons.empty()) return;
    std::int32_t total = 0;
    for (const graphics::ImageSpec* icon : icons) total += imageSizeOf(*icon).y;
    // One gap more than there are icons, so the space above, between and below them is equal. Two
    // icons of 24 in a height of 90 leave gaps of 14 and start at 14 and 52.
    const std::int32_t gap = (inner.height() - total) / static_cast<std::int32_t>(icons.size() + 1);
    std::int32_t y = inner.y0 + gap;
    for (const graphics::ImageSpec* icon : icons) {
        const graphics::Point size = imageSizeOf(*icon);
        // Each in a band as wide as the button, at its far side.
        drawAt(canvas, *icon, inner.x1 - size.x, y);
        y += size.y + gap;
    }
}

// Draws from back to front: the face, the texts and icons, then the shadows or separator over the
// edges. The pressed face takes precedence over the selected or normal one.
void AlternativeButton::paint(graphics::Canvas& canvas) {
    graphics::Picture picture;
    if (graphics::ImageCache* cache = ui::Toolkit::imageCache())
        ui::Frame::drawBox(*cache, canvas, bounds(), pressed_ != 0 ? img::kArButtonP : image_);
    drawnImage_ = pressed_ != 0 ? img::kArButtonP : image_;
    drawContent(canvas);
    if (const graphics::ImageSpec* leading = leadingDecoration()) drawAt(canvas, *leading, x(), y());
    if (const graphics::ImageSpec* trailing = trailingDecoration()) {
        // The trailing shadow sits against the edge that touches the next button: the bottom one
        // in a column, the right one in a row.
        const graphics::Point size = imageSizeOf(*trailing);
        if (orientation_ == kVertical)
            drawAt(canvas, *trailing, x(), y() + height() - size.y);
        else
            drawAt(canvas, *trailing, x() + width() - size.x, y());
    }
}

// --- The list -----------------------------------------------------------------------------------

AlternativeListWidget::AlternativeListWidget(ui::Widget* parent, RoutePlanning& planning,
                                             std::int32_t layoutFlags)
    : ui::Widget(parent, layoutFlags), planning_(planning) {
    // At least one button is made even if the limit is 0. Later changes hide and show these
    // buttons and create no new ones, so the limit is read just this once.
    const std::int32_t n = std::max(planning_.alternativeLimit(), 1);
    for (std::int32_t i = 0; i < n; ++i) buttons_.push_back(new AlternativeButton(this, planning_, i));
}

// The buttons go with the box or with the list, whichever holds them.
AlternativeListWidget::~AlternativeListWidget() = default;

// Tells each button its place relative to the selected one, which is what its edge decorations
// depend on. With s = 1 of three, button 0 precedes it, button 1 is selected and button 2 follows
// it.
void AlternativeListWidget::select(std::int32_t s) {
    for (AlternativeButton* b : buttons_) {
        const std::int32_t i = b->index();
        b->setFollowsSelected(i == s + 1);
        b->setSelected(i == s ? 1 : 0);
        b->setPrecedesSelected(i + 1 == s);
    }
    markDirty();
}

void AlternativeListWidget::setOrientation(std::int32_t orientation) {
    // Asking for the current orientation again changes nothing and keeps the box.
    if (orientation == orientation_) return;
    orientation_ = orientation;
    const bool vertical = orientation == AlternativeButton::kVertical;
    layoutFlags_ = vertical ? AlternativeButton::kVerticalFlags : AlternativeButton::kHorizontalFlags;
    ui::BoxLayout* box = vertical
                             ? static_cast<ui::BoxLayout*>(
                                   new ui::VBox(nullptr, kButtonSpacing, AlternativeButton::kVerticalFlags))
                             : new ui::HBox(nullptr, kButtonSpacing, AlternativeButton::kHorizontalFlags);
    // The buttons move into the new box before the old one is deleted. A box takes the buttons it
    // holds with it, so deleting first would leave dangling pointers in buttons_.
    for (AlternativeButton* b : buttons_) {
        b->setOrientation(orientation);
        box->addWidget(b, 1);
    }
    delete box_;
    box_ = box;
    addChild(box_);
    // Same size, new direction: this places the buttons along the other axis.
    setSize(size());
}

void AlternativeListWidget::setSize(const ui::Size& size) {
    // Each button keeps its face's natural size across the box; along it
    // the shown buttons share what they take.
    ui::Size natural{0, 0};
    for (AlternativeButton* b : buttons_) {
        // Hidden buttons add nothing to the natural size, so the list shrinks with them when no
        // length is given.
        if (b->isHidden()) continue;
        const graphics::Point face = imageSizeOf(img::kArButton);
        if (orientation_ == AlternativeButton::kVertical) {
            natural.width = std::max(natural.width, face.x);
            natural.height += face.y;
        } else {
            natural.width += face.x;
            natural.height = std::max(natural.height, face.y);
        }
    }
    // Along the list the buttons share the length given (their natural
    // one when none is); across it the list is as thick as a face.
    ui::Size own = size;
    if (orientation_ == AlternativeButton::kVertical) {
        own.width = natural.width;
        if (own.height <= 0) own.height = natural.height;
    } else if (orientation_ == AlternativeButton::kHorizontal) {
        if (own.width <= 0) own.width = natural.width;
        own.height = natural.height;
    }
    ui::Widget::setSize(own);
    // Before the first setOrientation there is no box, so the list has a size but nothing to
    // place.
    if (box_ == nullptr) return;
    box_->setPosition(position());
    box_->setSize(own);
    // The shown buttons share the length evenly, the last taking what the
    // division leaves, whatever their faces' natural sizes.
    const std::int32_t shown = visibleCount();
    if (shown == 0) return;
    const bool vertical = orientation_ == AlternativeButton::kVertical;
    const std::int32_t length = vertical ? own.height : own.width;
    std::int32_t at = 0, placed = 0;
    for (AlternativeButton* b : buttons_) {
        if (b->isHidden()) continue;
        ++placed;
        // The last shown button takes the rest of the division: a length of 100 for three gives
        // 33, 33 and 34, with no strip left uncovered at the end.
        const std::int32_t part = placed == shown ? length - at : length / shown;
        // Positions start from the list's own corner, since the buttons are placed in the same
        // coordinates as the list.
        b->setPosition(vertical ? os::Point{x(), y() + at} : os::Point{x() + at, y()});
        b->setSize(vertical ? ui::Size{own.width, part} : ui::Size{part, own.height});
        at += part;
    }
}

// The base class handles the event first, so the click command of a button is already among the
// event's commands when they are searched here.
void AlternativeListWidget::handleEvent(ui::UIEvent& event) {
    ui::Widget::handleEvent(event);
    if (event.type != ui::UIEvent::kClick) return;
    for (AlternativeButton* b : buttons_) {
        if (b->isHidden()) continue;
        for (const ui::Command* command : event.commands) {
            // The command carries the address of the clicked widget as its value. The button is
            // cast to ui::Widget before the comparison, so that both sides are addresses of the
            // same base.
            if (command->id != ui::ClickableImage::kClickCommand ||
                command->value != reinterpret_cast<std::intptr_t>(static_cast<const ui::Widget*>(b)))
                continue;
            // Returns right after posting, so one click yields at most one pick and the loop does
            // not go on over the commands after adding to the event.
            event.postCommand(new AlternativePickedCommand(this, b->index()));
            return;
        }
    }
}

void AlternativeListWidget::updateVisibility() {
    const auto n = static_cast<std::int32_t>(planning_.alternativeCount());
    // While the calculation runs, one more button than there are routes is shown, with dashes for
    // the one to come. Two routes with a limit of three show three buttons at first and two once
    // the planning is ready. The number of buttons caps this.
    const std::int32_t wanted = planning_.planningState() == RoutePlanning::kReady ? n : n + 1;
    const std::int32_t visible = std::min(wanted, buttonCount());
    for (AlternativeButton* b : buttons_) {
        b->setHidden(b->index() >= visible);
        b->update();
    }
    // The count of shown buttons may have changed, so the length is divided anew among those that
    // are left.
    setSize(size());
    markDirty();
}

std::int32_t AlternativeListWidget::visibleCount() const {
    return static_cast<std::int32_t>(
        std::count_if(buttons_.begin(), buttons_.end(),
                      [](const AlternativeButton* b) { return !b->isHidden(); }));
}

}  // namespace screens
