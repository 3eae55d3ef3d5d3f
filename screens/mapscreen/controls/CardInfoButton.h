// The information line of the map's message card: an on-map button whose
// caption is the text of the card it belongs to, drawn in the button's
// frame at a fixed width.  A card with nothing to show leaves the caption
// empty.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "screens/mapscreen/controls/FramedButtons.h"

namespace screens {

class CardTextSource;

class CardInfoButton final : public FramedButton {
public:
    // The button's command when it is tapped.
    static constexpr std::int32_t kCommand = 21;
    // "MapContextWidgetFont".
    static constexpr std::int32_t kCaptionFont = 32;

    // The source is not owned; null shows no caption.
    CardInfoButton(ui::Widget* parent, CardTextSource* source);

    // The card's text, empty when the card has none.
    os::String caption() const override;
    // The picture over the whole button and the caption inside it, also
    // for the icon picture, which takes no caption of its own.
    void paint(graphics::Canvas& canvas) override;
    // The caption in the content rectangle of the picture, laid out at the
    // rectangle's width, a line for each of its own lines, in the picture's
    // colours and placement.
    void drawCaption(graphics::Canvas& canvas, const graphics::ImageSpec& image,
                     const os::String& text) override;

    void setSource(CardTextSource* source) { source_ = source; }
    // The caption as it was last read from the card, and where its lines
    // break.
    const os::String& captionRecord() const { return captionRecord_; }
    const os::Vector<std::uint32_t>& lineBreaks() const { return lineBreaks_; }

private:
    CardTextSource* source_;
    mutable os::String captionRecord_;
    mutable os::Vector<std::uint32_t> lineBreaks_;
};

}  // namespace screens
