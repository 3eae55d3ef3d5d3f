/*
 * Wraps one control in a skin-drawn body panel and, when a caption image is given, stacks a
 * caption panel above it in a one-column grid. The building constructors and init all end in
 * build, which makes the parts once and leaves the outermost one in inner_. From then on layout
 * hands the row's flags, position and size to that part and takes the resulting size back. The
 * control's flags are the source of the row's own, so a change to them shows only after the next
 * layout.
 */
#include "ui/controls/LabeledRow.h"

#include "base/system/Exception.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/skin/ImageSpec.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "ui/core/Frame.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"

namespace ui {

using graphics::ImageSpec;
namespace img = graphics::img;

namespace {

// Called in the argument list of the Widget base, so a null control throws before the base
// constructor runs and the parent never sees the row.
std::int32_t controlFlags(const Widget* control) {
    if (!control) throw os::Exception(u"A labelled row needs a control");
    return control->getFlags();
}

// Style counts only without a caption: true with style 1 gives the same body as true with style 0.
const ImageSpec& bodyFor(bool hasCaption, std::uint8_t style) {
    if (hasCaption) return img::kNpGroupBoxBody;
    return style ? img::kNpGroupBoxBodyWithoutHeader : img::kNpGroupBoxBodyWithoutSpaces;
}

TextColors coloursOf(const graphics::Picture& picture) {
    return TextColors{picture.colours[0], picture.colours[1], picture.colours[2]};
}

// The first value of the skin font's metrics; 0 without a skin or that font.
std::int32_t fontHeight(std::int32_t fontIndex) {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    graphics::Font* font = skin ? skin->font(fontIndex) : nullptr;
    return font ? font->lineHeight() : 0;
}

}  // namespace

LabeledRow::LabeledRow(Widget* parent, const os::String& caption, Widget* control, bool hasCaption,
                       std::uint8_t style, std::int32_t fontIndex)
    : Widget(parent, controlFlags(control)) {
    build(caption, control, bodyFor(hasCaption, style), hasCaption ? &img::kNpGroupBoxHeader : nullptr,
          fontIndex);
}

LabeledRow::LabeledRow(WithImages, Widget* parent, const os::String& caption, Widget* control,
                       const ImageSpec& bodyImage, const ImageSpec* captionImage, std::int32_t fontIndex)
    : Widget(parent, controlFlags(control)) {
    build(caption, control, bodyImage, captionImage, fontIndex);
}

LabeledRow* LabeledRow::LabeledRowWithImages(Widget* parent, const os::String& caption, Widget* control,
                                             const ImageSpec& bodyImage, const ImageSpec* captionImage,
                                             std::int32_t fontIndex) {
    return new LabeledRow(WithImages{}, parent, caption, control, bodyImage, captionImage, fontIndex);
}

LabeledRow::LabeledRow() : Widget(nullptr, 0) {}

void LabeledRow::init(Widget* parent, const os::String& caption, Widget* control, const ImageSpec& bodyImage,
                      const ImageSpec* captionImage, std::int32_t fontIndex) {
    // Reading the flags first makes a null control throw before the row has joined the parent.
    layoutFlags_ = controlFlags(control);
    if (parent) parent->addChild(this);
    build(caption, control, bodyImage, captionImage, fontIndex);
}

// inner_ is set last, so a layout that arrives while the parts are still being joined returns at
// once.
void LabeledRow::build(const os::String& caption, Widget* control, const ImageSpec& bodyImage,
                       const ImageSpec* captionImage, std::int32_t fontIndex) {
    hasCaption_ = captionImage ? 1 : 0;
    control_ = control;
    bodyPanel_ = new ImageWidget(nullptr, bodyImage, 1, 1);
    bodyPanel_->addChild(control);
    if (!captionImage) {
        addChild(bodyPanel_);
        inner_ = bodyPanel_;
        return;
    }
    const std::int32_t flags = control->getFlags();
    auto* grid = new GridLayout(this, 0, 0, flags);
    captionPanel_ = new ImageWidget(nullptr, *captionImage, 1, 1);
    const graphics::Picture& frame = captionPanel_->picture();
    captionLabel_ = TextLabel::TextLabelWithStyle(captionPanel_, caption, frame.colours[0], frame.colours[2],
                                                  frame.colours[1], fontHeight(fontIndex),
                                                  static_cast<std::int32_t>(Frame::flags(frame)) | kFillWidth,
                                                  fontIndex, true, nullptr, false);
    // The first layout runs before shorten is switched on here.
    captionLabel_->autoHeight = 1;
    captionLabel_->layout();
    captionLabel_->shorten = 1;
    // Done before the panels enter the grid, so they join it with the control's fill bit already
    // in place.
    followFill();
    grid->addWidget(captionPanel_, 0, 0);
    grid->addWidget(bodyPanel_, 0, 1);
    inner_ = grid;
}

void LabeledRow::layout() {
    if (!inner_) return;
    // This call is virtual: in an OptionList it also writes the same flags back to the control.
    setFlags(control_->getFlags());
    inner_->setFlags(layoutFlags_);
    followFill();
    inner_->setPosition(position());
    inner_->setSize(size());
    // The part may end up larger than the size offered, so its result is read back. The fields are
    // written directly because setSize on the row leads into layout again.
    width_ = inner_->width();
    height_ = inner_->height();
    if (captionLabel_) captionLabel_->setColors(coloursOf(captionPanel_->picture()));
}

void LabeledRow::followFill() {
    // Inside the grid the panels are cells, which the grid places by their
    // own flags: they must fill the width with the control, or a row around
    // a fill-width control would shrink to the frames' natural width.
    if (!captionPanel_) return;
    const std::int32_t fill = control_->getFlags() & kFillWidth;
    // Swaps just the fill-width bit and keeps the panel's other flags; a control without the bit
    // clears it in both panels.
    captionPanel_->setFlags((captionPanel_->getFlags() & ~kFillWidth) | fill);
    bodyPanel_->setFlags((bodyPanel_->getFlags() & ~kFillWidth) | fill);
}

void LabeledRow::setCaptionText(const os::String& text) {
    if (hasCaption_ && captionLabel_) captionLabel_->setText(text);
}

}  // namespace ui
