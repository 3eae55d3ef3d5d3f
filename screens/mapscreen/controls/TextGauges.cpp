/*
 * Draws value-and-unit gauges over the map and fits a row of status buttons into a given width.
 * For a gauge, changed() compares fresh texts with the drawn copies, and painting renews those
 * copies, so a paint path that skipped this would be asked to repaint again. The status bar's row
 * holds a leading filler, then the items with one spacer between neighbours, and item() and
 * spacerAfter() compute their indexes from that order. fit() hides what has no room and records it
 * in dropped_, which applyHidden() and hideWhenEmpty() consult so that updates and layouts do not
 * undo each other.
 */
#include "screens/mapscreen/controls/TextGauges.h"

#include <cmath>
#include <vector>

#include "app/core/Application.h"
#include "app/core/Services.h"
#include "app/route/RouteManagerSeam.h"
#include "app/route/RouteRecords.h"
#include "base/system/Exception.h"
#include "base/text/Units.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "screens/mapscreen/controls/GaugeDrawing.h"
#include "screens/mapscreen/controls/OnMapButton.h"
#include "screens/mapscreen/controls/SmallWidgets.h"
#include "settings/Settings.h"
#include "ui/core/Frame.h"
#include "ui/layouts/BoxLayout.h"

namespace screens {

namespace img = graphics::img;
using graphics::ImageSpec;

namespace {

bool isEmptyImage(const ImageSpec& image) {
    return image.kind == 0 || ImageSpec::equals(image, ImageSpec::noImage());
}

// The status strip holds status buttons and the spare controls of slots
// without one, which have no width and stay hidden.
StatusButton* statusButtonOf(ui::Widget* widget) { return dynamic_cast<StatusButton*>(widget); }

std::int32_t naturalWidthOf(ui::Widget* widget) {
    StatusButton* button = statusButtonOf(widget);
    return button != nullptr ? button->imageSize().width : widget->width();
}

std::int32_t slotWidthOf(ui::Widget* widget) {
    StatusButton* button = statusButtonOf(widget);
    return button != nullptr ? button->slotWidth() : widget->width();
}

// A free function because it runs in the initialiser list, before the base widget exists. The
// second test assigns rather than adds, and setFixedSize() repeats the same rule, so the two have
// to stay in step.
std::int32_t layoutFlagsFor(std::int32_t width, std::int32_t height) {
    std::int32_t flags = 0;
    if (width == 0) flags = ui::Widget::kFillWidth;
    if (height == 0) flags = ui::Widget::kFillHeight;
    return flags;
}

}  // namespace

// --- TextGauge -----------------------------------------------------------------------------------

TextGauge::TextGauge(ui::Widget* parent, std::int32_t width, std::int32_t height, std::int32_t valueFont,
                     std::int32_t unitFont)
    : ui::Widget(parent, layoutFlagsFor(width, height)), valueFont_(valueFont), unitFont_(unitFont) {
    width_ = width;
    height_ = height;
}

TextGauge::TextGauge(ui::Widget* parent, const ImageSpec& image, std::int32_t valueFont,
                     std::int32_t unitFont)
    : ui::Widget(parent, 0), image_(image), valueFont_(valueFont), unitFont_(unitFont) {
    const ui::Size size = gaugeImageSize(image_);
    width_ = size.width;
    height_ = size.height;
}

// The texts go into locals so that asking leaves the record of the last paint untouched. The image
// is compared first, which spares a call to texts() when it alone decides.
bool TextGauge::changed() {
    if (ImageSpec::differs(image_, drawnImage_)) return true;
    os::String value;
    os::String unit;
    texts(value, unit);
    return !value.equals(drawnValue_) || !unit.equals(drawnUnit_);
}

void TextGauge::paint(graphics::Canvas& canvas) {
    drawBackground(canvas);
    drawTexts(canvas);
}

void TextGauge::onParentSet(ui::Widget* parent) {
    ui::Widget::onParentSet(parent);
    // Without an image there is nothing to measure, and the size given at construction has to
    // stay.
    if (isEmptyImage(image_)) return;
    const ui::Size size = gaugeImageSize(image_);
    width_ = size.width;
    height_ = size.height;
}

graphics::Color TextGauge::textColour() const {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    return skin ? skin->colour(kTextColour) : 0xFFFFFFFFu;
}

void TextGauge::drawTexts(graphics::Canvas& canvas) {
    // Fetched straight into the drawn copies and ahead of the early return, so that two empty
    // texts are recorded as painted too.
    texts(drawnValue_, drawnUnit_);
    if (drawnValue_.length() == 0 && drawnUnit_.length() == 0) return;
    drawValueUnit(canvas, bounds(), drawnValue_, drawnUnit_, valueFont_, unitFont_, textColour(), 0, 0, 1,
                  false);
}

void TextGauge::drawBackground(graphics::Canvas& canvas) {
    if (isEmptyImage(image_)) return;
    drawnImage_ = image_;
    drawGaugeImage(canvas, image_, position());
}

void TextGauge::setFixedSize(std::int32_t width, std::int32_t height) {
    width_ = width;
    height_ = height;
    layoutFlags_ = 0;
    if (width == 0) layoutFlags_ = kFillWidth;
    if (height == 0) layoutFlags_ = kFillHeight;
}

// --- TextGaugeFill, FramedTextGauge --------------------------------------------------------------

TextGaugeFill::TextGaugeFill(ui::Widget* parent, std::int32_t height, std::int32_t valueFont,
                             std::int32_t unitFont)
    : TextGauge(parent, 0, height, valueFont, unitFont) {}

FramedTextGauge::FramedTextGauge(ui::Widget* parent, const ImageSpec& frame, std::int32_t valueFont,
                                 std::int32_t unitFont)
    : TextGaugeFill(parent, 1, valueFont, unitFont), frame_(frame) {
    // The base got width 0 and height 1 so that kFillWidth alone is set; the real size is the
    // frame's natural one. frame_ is read directly because a subclass's frame() cannot be reached
    // during construction.
    const ui::Size size = gaugeNaturalSize(frame_);
    width_ = size.width;
    height_ = size.height;
}

// Asks frame() rather than frame_, so a subclass that switches frames is repainted. The unit is
// fetched but not compared: a new unit beside the same value does not count as a change.
bool FramedTextGauge::changed() {
    if (ImageSpec::differs(frame(), drawnFrame_)) return true;
    os::String value;
    os::String unit;
    texts(value, unit);
    return !value.equals(drawnValue_);
}

void FramedTextGauge::drawBackground(graphics::Canvas& canvas) {
    drawnFrame_ = frame();
    drawGaugeBox(canvas, bounds(), drawnFrame_);
}

ui::Size FramedTextGauge::defaultSize() const { return ui::Widget(nullptr, 0).size(); }

void FramedTextGauge::layout() {
    const ui::Size natural = gaugeNaturalSize(frame());
    const graphics::Picture picture = gaugePicture(frame());
    // Bit value 1 of stretch lets the width exceed the natural size, bit value 2 the height. With
    // a natural 40x20, a present 100x10 and stretch 1, the result is 100x20.
    width_ = (picture.stretch & 1) != 0 && width_ > natural.width ? width_ : natural.width;
    height_ = (picture.stretch & 2) != 0 && height_ > natural.height ? height_ : natural.height;
}

// --- InfoBarGauge, BottomInfoBar -----------------------------------------------------------------

InfoBarGauge::InfoBarGauge(ui::Widget* parent, const ImageSpec& frame)
    : FramedTextGauge(parent, frame, kStreetFont, kUnitsFont) {
    setContainer(true);
}

os::String InfoBarGauge::valueText() {
    os::String value;
    os::String unit;
    texts(value, unit);
    return value;
}

// A request to hide passes straight through; a request to show depends on the text at this moment.
// A bar refused for want of text has to be asked to show again once there is some.
bool InfoBarGauge::setHidden(bool hidden) {
    if (!hidden) {
        try {
            hidden = valueText().length() == 0;
        } catch (const os::Exception&) {
            hidden = true;
        }
    }
    return FramedTextGauge::setHidden(hidden);
}

void InfoBarGauge::paint(graphics::Canvas& canvas) {
    if (valueText().length() == 0) {
        // Nothing is what was painted: an empty bar does not ask again.
        drawnValue_ = os::String();
        drawnUnit_ = os::String();
        drawnFrame_ = frame();
        return;
    }
    drawBackground(canvas);
    drawTexts(canvas);
}

ui::Rect InfoBarGauge::textRect() const {
    const graphics::Picture picture = gaugePicture(frame(), width_, height_);
    return ui::Frame::innerRect(picture, bounds(), 0);
}

void InfoBarGauge::drawTexts(graphics::Canvas& canvas) {
    texts(drawnValue_, drawnUnit_);
    ui::Rect area = textRect();
    if (drawnValue_.length() == 0 || area.isEmpty()) return;
    if (textAnchor_ >= 1) {
        // Centred on the anchor as far as the bar allows.
        const std::int32_t half = std::min(textAnchor_ - area.x0, area.x1 - textAnchor_);
        // half is the distance to the nearer edge, so the narrowed area stays inside the bar. With
        // an area from 10 to 210 and the anchor at 60, half is 50 and the text is centred in 10 to
        // 110. An anchor on or beyond an edge keeps the full area.
        if (half > 0) area = ui::Rect(textAnchor_ - half, area.y0, textAnchor_ + half, area.y1);
    }
    drawValueUnit(canvas, area, drawnValue_, drawnUnit_, valueFont_, unitFont_, textColour(), 0, 0, 1, false);
}

// Calls ui::Widget's version directly, past TextGauge's, because the height comes from the frame
// and not from image_. Width 0 sets kFillWidth.
void InfoBarGauge::onParentSet(ui::Widget* parent) {
    ui::Widget::onParentSet(parent);
    setFixedSize(0, gaugeNaturalSize(frame()).height);
}

BottomInfoBar::BottomInfoBar(ui::Widget* parent) : InfoBarGauge(parent, img::kNpBottomInfoBarEdged) {}

void BottomInfoBar::texts(os::String& value, os::String& unit) {
    // drawTexts() passes in the strings of the last paint, so both are emptied first; otherwise an
    // old street name could outlive its road.
    unit = os::String();
    value = os::String();
    app::Application* application = app::Application::instance();
    app::RouteManagerSeam* route = application != nullptr ? application->routeManager() : nullptr;
    // An active route rules out the road lookup even when its street name is empty; that case goes
    // on to the compass text.
    if (route != nullptr && route->hasRoute()) {
        value = route->currentStreetName();
    } else if (route != nullptr && settings::Settings::instance().LockOnRoad.get() != 0) {
        app::RoadCandidate road;
        if (route->firstCandidate(road)) value = road.name;
    }
    if (value.length() != 0) return;
    app::FixProcessorAccess* fixes = application != nullptr ? application->fixProcessorAccess() : nullptr;
    const float heading = fixes != nullptr ? fixes->currentHeading() : 0.0f;
    os::Units::compassPointText(value, static_cast<std::int32_t>(os::Units::compassSector(heading)));
}

// --- StatusBar -----------------------------------------------------------------------------------

float statusBarStretch(std::int32_t left, std::int32_t slots, std::int32_t inner) {
    // inner - left is the sum of the natural widths, so the divisor is how much wider the slots
    // are than the items. With natural widths of 100, slots of 200 and an inner width of 120, left
    // is 20 and f = 20 / (200 + 20 - 120) = 0.2.
    const float f = static_cast<float>(left) /
                    (static_cast<float>(slots) + static_cast<float>(left) - static_cast<float>(inner));
    // Not a usable number (a division by 0, or beyond the float range): no
    // stretch at all.
    if (!(std::fabs(f) > 1.17549435e-38f) || !(std::fabs(f) < 3.40282347e38f)) return 0.0f;
    // The tests above are negated comparisons so that NaN, as from 0 / 0, fails them and gives 0
    // too.
    return f;
}

StatusBar::StatusBar(ui::Widget* parent) : ui::ImageWidget(parent, img::kMbStatusBar, 0, 1) {
    layoutFlags_ = kFillWidth;
    // The frame sizes itself as the row joins it: the row is not there to
    // fit yet.
    ui::HBox* row = new ui::HBox(this, 0, kFillBoth);
    row_ = row;
    leading_ = new ui::Widget(nullptr, kFillBoth);
    row_->addWidget(leading_, 1);
}

// The filler, n items and n - 1 spacers make 2n entries, so half of them is n; the filler alone
// gives 1 / 2 = 0. row_ is still null while the constructor adds the row, and a sizing at that
// time must find no items.
std::uint32_t StatusBar::itemCount() const { return row_ != nullptr ? row_->entryCount() / 2 : 0; }

ui::Widget* StatusBar::item(std::uint32_t index) const { return row_->entryAt(1 + 2 * index); }

ui::Widget* StatusBar::spacerAfter(std::uint32_t index) const {
    const std::uint32_t at = 2 + 2 * index;
    return at < row_->entryCount() ? row_->entryAt(at) : nullptr;
}

void StatusBar::addItem(ui::Widget* item) {
    if (row_->entryCount() > 1) row_->addWidget(new ui::Widget(nullptr, kFillWidth), 1);
    row_->addWidget(item, 1);
}

bool StatusBar::wasDropped(const ui::Widget* widget) const {
    for (const ui::Widget* w : dropped_)
        if (w == widget) return true;
    return false;
}

bool StatusBar::showSpacers() {
    const std::uint32_t count = itemCount();
    if (count < 2) return false;
    // Decided first and set once: a spacer shown by one rule and hidden by
    // the next would report a change on every call.
    std::vector<bool> hidden(count - 1);
    for (std::uint32_t i = 0; i + 1 < count; ++i) hidden[i] = item(i)->isHidden();
    // The last item has no spacer of its own: the nearest shown one in front
    // of it follows it.
    for (std::uint32_t i = count - 1; i-- > 0;) {
        // With A shown, B hidden and C shown, the search from the right skips B, and A's spacer
        // follows C: one spacer stays between A and C. Were C hidden, A's spacer would go too and
        // none would trail behind A.
        if (hidden[i]) continue;
        hidden[i] = item(count - 1)->isHidden();
        break;
    }
    bool changed = false;
    for (std::uint32_t i = 0; i + 1 < count; ++i) changed |= spacerAfter(i)->setHidden(hidden[i]);
    return changed;
}

bool StatusBar::applyHidden(bool hide) {
    bool changed = false;
    const std::uint32_t count = itemCount();
    for (std::uint32_t i = 0; i < count; ++i) {
        // What the last fit left out is the next fit's to bring back: shown
        // here, it would be dropped again by every layout and the bar would
        // never settle.
        if (!hide && wasDropped(item(i))) continue;
        changed |= item(i)->setHidden(hide);
    }
    // Once everything is hidden the old drops no longer matter: the next request to show brings
    // back all items and leaves the choice to the next fit.
    if (hide) dropped_.resize(0);
    // showSpacers() stands first so that it runs even when an item has already changed.
    return showSpacers() || changed;
}

bool StatusBar::hideWhenEmpty() {
    bool empty = true;
    // Dropped items are hidden for lack of room but still wanted, so they keep the bar from
    // counting as empty.
    for (std::uint32_t i = 0; i < itemCount(); ++i)
        if (!item(i)->isHidden() || wasDropped(item(i))) empty = false;
    return setHidden(empty);
}

// Brings back earlier drops, measures, drops from the right while left is negative, then aligns
// and stretches. With an inner width of 100 and three droppable items of 40, left starts at -20;
// dropping the third makes it 20, and the second becomes the right-aligned end.
void StatusBar::fit(std::int32_t width) {
    const graphics::Picture frame =
        gaugePicture(img::kMbStatusBar, width, gaugeNaturalSize(img::kMbStatusBar).height);
    const std::int32_t inner = width - ui::Frame::horizontalMargins(frame, 0);
    std::int32_t left = inner;
    std::int32_t slots = 0;
    // A fit depends on the width alone: what an earlier, narrower pass of
    // the layout left out may fit now.
    for (ui::Widget* w : dropped_) w->setHidden(false);
    dropped_.resize(0);
    showSpacers();
    const std::int32_t count = static_cast<std::int32_t>(itemCount());
    std::int32_t first = -1;
    std::int32_t lastOther = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        ui::Widget* entry = item(i);
        StatusButton* button = statusButtonOf(entry);
        // Reset on every fit, since the first and last shown items may have changed, and done
        // before the slot width is measured below.
        if (button != nullptr) button->setAlignMode(StatusButton::kCentred);
        if (entry->isHidden()) continue;
        if (first < 0) {
            first = i;
            if (button != nullptr) button->setAlignMode(StatusButton::kLeft);
        } else {
            lastOther = i;
        }
        left -= naturalWidthOf(entry);
        slots += slotWidthOf(entry);
    }
    std::int32_t stop = -1;
    for (std::int32_t i = count - 1; i >= 0; --i) {
        ui::Widget* entry = item(i);
        if (entry->isHidden()) continue;
        if (left >= 0) {
            stop = i;
            break;
        }
        StatusButton* button = statusButtonOf(entry);
        // A button that may not be dropped is passed over and the items to its left are tried, so
        // left can still be negative when the loop ends.
        if (button != nullptr && !button->droppable()) continue;
        const std::int32_t natural = naturalWidthOf(entry);
        const std::int32_t slot = slotWidthOf(entry);
        entry->setHidden(true);
        dropped_.pushBack(entry);
        if (ui::Widget* spacer = spacerAfter(i)) spacer->setHidden(true);
        left += natural;
        slots -= slot;
    }
    if (stop < 0) stop = lastOther;
    if (stop > 0) {
        if (StatusButton* button = statusButtonOf(item(stop))) {
            // The old slot width is taken out before the mode changes and the new one added after,
            // which keeps the sum right if the width depends on the mode.
            slots -= button->slotWidth();
            button->setAlignMode(StatusButton::kRight);
            slots += button->slotWidth();
        }
    }
    const float stretch = statusBarStretch(left, slots, inner);
    std::int32_t shown = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        if (StatusButton* button = statusButtonOf(item(i))) button->setStretch(stretch);
        if (!item(i)->isHidden()) ++shown;
    }
    if (leading_ != nullptr) leading_->setHidden(shown > 1);
    // The spacers left as applyHidden would leave them, so that the next
    // update finds nothing to change.
    showSpacers();
}

void StatusBar::sizeFrame(const ui::Size& size) {
    // The bar is never lower than its tallest shown button with the frame
    // around it: a button taller than the bar would stand out of it, above
    // the screen's top edge where the bar sits there.
    std::int32_t tallest = 0;
    // Hidden items do not count, so fit() has to run first: a button it is about to drop could
    // otherwise still raise the bar.
    for (std::uint32_t i = 0; i < itemCount(); ++i)
        if (!item(i)->isHidden()) tallest = std::max(tallest, item(i)->height());
    const std::int32_t least =
        tallest > 0 ? tallest + ui::Frame::verticalMargins(gaugePicture(img::kMbStatusBar), 0) : 0;
    const ui::Size wanted{size.width, std::max(size.height, least)};
    ui::ImageWidget::setSize(wanted);
    // The bar takes the size it is given even while its row is empty: a
    // bar that shrank to its row would offer the next fit no room at all.
    if (size.width > 0 && (width_ != wanted.width || height_ != wanted.height)) {
        width_ = wanted.width;
        height_ = wanted.height;
        dirty_ = 1;
    }
}

void StatusBar::setSize(const ui::Size& size) {
    fit(size.width);
    sizeFrame(size);
}

StatusBarBox::StatusBarBox(ui::Widget* parent) : StatusBar(parent) { layoutFlags_ = kAlignTop; }

// The width passed in is ignored. With margins of 10 and shown items of 30 and 40 the bar takes
// 80, or 100 if that is the minimum, and the surplus is left for fit() to spread.
void StatusBarBox::setSize(const ui::Size& size) {
    const graphics::Picture frame = gaugePicture(img::kMbStatusBar);
    std::int32_t width = ui::Frame::horizontalMargins(frame, 0);
    for (std::uint32_t i = 0; i < itemCount(); ++i)
        if (!item(i)->isHidden()) width += naturalWidthOf(item(i));
    if (width < minimumWidth_) width = minimumWidth_;
    fit(width);
    sizeFrame(ui::Size{width, size.height});
}

// Only stores the value, which takes effect at the next setSize(); the result tells whether it
// differs from before.
bool StatusBarBox::setMinimumWidth(std::int32_t width) {
    if (width == minimumWidth_) return false;
    minimumWidth_ = width;
    return true;
}

}  // namespace screens
