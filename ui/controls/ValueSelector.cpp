/*
 * Builds a composite widget from a track bar, two picture buttons and two range labels, places
 * them and turns button taps into steps of the bar's low thumb. Both constructors end in
 * buildParts, which makes the parts and subscribes to the bar last. After that, changes take two
 * separate paths. An announcement from the bar goes through barChanged to the virtual
 * onValueChanged, which the slider variant uses to refresh its row's caption. A button tap is
 * recognised in handleEvent by the click command its children left in the event, and ends in the
 * bar's own valueChanged hook.
 */
#include "ui/controls/ValueSelector.h"

#include "base/system/Exception.h"
#include "base/threads/EventHandlers.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/SliderRow.h"
#include "ui/controls/TrackBar.h"
#include "ui/core/PictureTools.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/core/WrappingTextLayout.h"
#include "ui/layouts/TextLabel.h"

namespace ui {

namespace img = graphics::img;

namespace {

// Opposite alignments put the two texts at the outer edges of the selector, as each label takes
// one half of its width.
constexpr std::int32_t kLowTextFlags = Widget::kAlignLeft | Widget::kAlignTop | Widget::kFillWidth;
constexpr std::int32_t kHighTextFlags = Widget::kAlignRight | Widget::kAlignTop | Widget::kFillWidth;

// The colours of the group box body, which the range texts stand on.
TextColors bodyColours() {
    graphics::Picture picture;
    // Without an image cache the picture keeps its initial colours, so the labels can still be
    // made.
    if (graphics::ImageCache* cache = Toolkit::imageCache())
        setPictureImage(*cache, picture, img::kNpGroupBoxBody);
    return TextColors{picture.colours[0], picture.colours[1], picture.colours[2]};
}

// Gives 0 when there is no current skin or the skin has no font 0.
std::int32_t defaultFontHeight() {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    graphics::Font* font = skin ? skin->font(0) : nullptr;
    return font ? font->lineHeight() : 0;
}

TextLabel* rangeLabel(Widget* parent, const os::String& text, std::int32_t flags) {
    const TextColors colours = bodyColours();
    TextLabel* label =
        TextLabel::TextLabelWithStyle(parent, text, colours.text, colours.shadow, colours.outline,
                                      defaultFontHeight(), flags, ValueSelector::kRangeFont, false,
                                      new WrappingTextLayout(), false);
    // Set before layout(), so that this first layout already sees it.
    label->autoHeight = 1;
    label->layout();
    return label;
}

}  // namespace

ValueSelector::ValueSelector(Widget* parent, std::int32_t minimum, std::int32_t maximum,
                             const os::String& lowText, const os::String& highText, bool twoThumbs)
    : Widget(parent, kFillWidth) {
    // Made without a parent: buildParts adds it as a child, just as it does with a bar passed in.
    trackBar_ = new TrackBar(nullptr, minimum, maximum, twoThumbs);
    buildParts(lowText, highText);
}

ValueSelector::ValueSelector(WithBar, Widget* parent, TrackBar* trackBar, const os::String& lowText,
                             const os::String& highText)
    : Widget(parent, kFillWidth), trackBar_(trackBar) {
    buildParts(lowText, highText);
}

ValueSelector* ValueSelector::ValueSelectorWithBar(Widget* parent, TrackBar* trackBar,
                                                   const os::String& lowText, const os::String& highText) {
    return new ValueSelector(WithBar{}, parent, trackBar, lowText, highText);
}

ValueSelector::~ValueSelector() {
    if (connections_) connections_->clear();
    os::EventConnections::destroy(connections_);
}

void ValueSelector::buildParts(const os::String& lowText, const os::String& highText) {
    // Checked before any part is made, since both addChild and the subscription need the bar.
    if (!trackBar_) throw os::Exception(u"A value selector needs a track bar");
    addChild(trackBar_);
    minusButton_ = new ClickableImage(this, img::kDsTrackLeft, &img::kDsTrackLeftP);
    plusButton_ = new ClickableImage(this, img::kDsTrackRight, &img::kDsTrackRightP);
    lowLabel_ = rangeLabel(this, lowText, kLowTextFlags);
    highLabel_ = rangeLabel(this, highText, kHighTextFlags);
    // The pointer given here is the one barChanged gets back as its void pointer and casts to
    // ValueSelector.
    connections_ = new os::EventConnections(this);
    TrackBar::addListener(*connections_, trackBar_->changedEvents(), &ValueSelector::barChanged);
}

void ValueSelector::barChanged(void* selector, TrackBarChanged&) {
    static_cast<ValueSelector*>(selector)->onValueChanged();
}

void ValueSelector::updateTextColours() {
    // Read anew on each layout, so a changed group box picture reaches the labels with the next
    // one.
    const TextColors colours = bodyColours();
    lowLabel_->setColors(colours);
    highLabel_->setColors(colours);
}

// With a width of 300 and buttons of 30 x 20, the bar is offered 300 - 2 * 30 = 240 pixels from x_
// + 30, and the labels get 150 each. The labels are sized first because the selector's height
// depends on the taller one.
void ValueSelector::layout() {
    const std::int32_t w = width_;
    const std::int32_t h = height_;
    updateTextColours();
    lowLabel_->setSize(Size{w / 2, h});
    highLabel_->setSize(Size{w / 2, h});
    const std::int32_t labels =
        lowLabel_->height() > highLabel_->height() ? lowLabel_->height() : highLabel_->height();
    height_ = plusButton_->height() + labels;

    // Assumes button pictures of equal height: the texts start below the minus button, while
    // height_ and the bar's height count the plus button.
    const std::int32_t below = y_ + minusButton_->height();
    lowLabel_->setPosition({x_, below});
    highLabel_->setPosition({x_ + w / 2, below});
    minusButton_->setPosition({x_, y_});
    plusButton_->setPosition({x_ + w - plusButton_->width(), y_});

    // A one-pixel image stands for no button.
    const std::int32_t g = minusButton_->width() == 1 ? 0 : minusButton_->width();
    // The minus button's width is kept free at both ends.
    const std::int32_t room = w - 2 * g;
    trackBar_->setPosition({x_ + g, y_});
    trackBar_->setSize(Size{room, plusButton_->height()});
    if (trackBar_->width() != room) {
        // The bar snapped to whole track images: centred, the buttons at its ends.
        trackBar_->setPosition({x_ + g + (room - trackBar_->width()) / 2, y_});
        // A bar of 200 in a room of 240 moves right by 20, and both buttons move inwards to touch
        // it.
        minusButton_->setPosition({trackBar_->x() - g, y_});
        plusButton_->setPosition({trackBar_->x() + trackBar_->width(), y_});
    }
    dirty_ = 1;
}

void ValueSelector::setDisabled(bool disabled) {
    // Goes through the virtual partCount and part, so a subclass that overrides them has its own
    // parts covered; null entries are skipped.
    for (std::int32_t i = 0; i < partCount(); ++i) {
        if (Widget* p = part(i)) p->setDisabled(disabled);
    }
}

void ValueSelector::handleEvent(UIEvent& event) {
    // Has to come first: the children handle the tap here and add the command that is examined
    // next.
    Widget::handleEvent(event);
    if (!event.handled || event.commands.size() == 0) return;
    // Only the newest command counts; the check above makes sure there is one.
    if (event.commands[event.commands.size() - 1]->id != ClickableImage::kClickCommand) return;
    std::int32_t step = 0;
    if (event.path.indexOf(minusButton_) >= 0)
        step = -1;
    else if (event.path.indexOf(plusButton_) >= 0)
        step = 1;
    if (step == 0) return;
    const std::int32_t before = trackBar_->lowValue();
    // The bar keeps its value inside the range, so at a maximum of 10 a plus step asks for 11 and
    // leaves 10; the comparison below then skips the hook.
    trackBar_->setValue(before + step, 0);
    // A step is the user's change as much as a key's: a bar bound to a
    // setting writes it, or the thumb would move and the setting stay.
    if (trackBar_->lowValue() != before) trackBar_->valueChanged(0, before);
}

std::int32_t ValueSelector::partCount() const { return 5; }

// The indices must agree with partCount, which bounds the loop in setDisabled.
Widget* ValueSelector::part(std::int32_t index) const {
    switch (index) {
    case 0:
        return minusButton_;
    case 1:
        return plusButton_;
    case 2:
        return trackBar_;
    case 3:
        return lowLabel_;
    case 4:
        return highLabel_;
    default:
        return nullptr;
    }
}

void ValueSelector::onValueChanged() {}

// Does not run layout() itself, which is where height_ is worked out from the label heights.
void ValueSelector::setRangeTexts(const os::String& low, const os::String& high) {
    lowLabel_->setText(low);
    highLabel_->setText(high);
}

// --- SliderValueSelector -----------------------------------------------------------------------

SliderValueSelector::SliderValueSelector(SliderRow* owner, TrackBar* trackBar, const os::String& lowText,
                                         const os::String& highText)
    : ValueSelector(WithBar{}, nullptr, trackBar, lowText, highText), owner_(owner) {}

void SliderValueSelector::onValueChanged() { valueChanged(); }

// A row without an owner is tolerated. Button steps do not arrive here by way of setValue, as that
// does not announce.
void SliderValueSelector::valueChanged() {
    if (owner_) owner_->refreshCaption();
}

}  // namespace ui
