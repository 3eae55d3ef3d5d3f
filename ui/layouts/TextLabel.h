// A widget that shows one piece of text in a skin font: titles, captions,
// value texts, messages.  The text is measured and drawn by a replaceable
// text drawer, so a dialog can give a label a wrapping or rich layout without
// deriving from it.  The label places its text rectangle by its own layout
// flags and can grow to fit the text in either direction.
#pragma once

#include <cstdint>
#include <memory>

#include "base/text/String.h"
#include "graphics/raster/core/PixelFormat.h"
#include "ui/core/Widget.h"

namespace graphics {
class Font;
class TextLayoutBase;
}  // namespace graphics

namespace ui {

class UIEvent;

// The colour record that skin frame pictures carry and setColors takes.
struct TextColors {
    graphics::Color text = 0;
    graphics::Color outline = 0;
    graphics::Color shadow = 0;
};

class TextLabel : public Widget {
public:
    // Drawer flags the label passes besides the alignment bits.
    static constexpr std::uint32_t kTextParagraph = 0x10;
    static constexpr std::uint32_t kTextSingleRun = 0x20;
    static constexpr std::uint32_t kTextShorten = 0x1000;
    // The text engine's measuring reads this bit as "do not wrap", while its
    // single-line drawing reads the same bit as strike-through.
    static constexpr std::uint32_t kTextNoWrap = 0x2000;
    // What postClickCommand posts, with the label as its value.
    static constexpr std::int32_t kClickedCommand = 6;

    struct WithStyle {};

    // A null textLayout gives the label a plain drawer of its own.  The label
    // owns the drawer either way.
    TextLabel(Widget* parent, const os::String& text, std::int32_t height, std::int32_t layoutFlags,
              std::int32_t fontIndex, graphics::Color colour, bool singleLine,
              graphics::TextLayoutBase* textLayout = nullptr, bool framed = false);
    // The same with the shadow and outline colours given.
    TextLabel(WithStyle, Widget* parent, const os::String& text, graphics::Color colour,
              graphics::Color shadowColour, graphics::Color outlineColour, std::int32_t height,
              std::int32_t layoutFlags, std::int32_t fontIndex, bool singleLine,
              graphics::TextLayoutBase* textLayout = nullptr, bool framed = false);
    static TextLabel* TextLabelWithStyle(Widget* parent, const os::String& text, graphics::Color colour,
                                         graphics::Color shadowColour, graphics::Color outlineColour,
                                         std::int32_t height, std::int32_t layoutFlags,
                                         std::int32_t fontIndex, bool singleLine,
                                         graphics::TextLayoutBase* textLayout = nullptr, bool framed = false);
    ~TextLabel() override;

    // Moves the text rectangle along without measuring again.
    void setPosition(const Point& position) override;
    void layout() override;
    // A label never takes the focus.
    bool canFocus(Widget* candidate) override;
    void setFlags(std::int32_t flags) override;
    void paint(graphics::Canvas& canvas) override;
    // Replaces (and deletes) the drawer; null installs a plain one.
    virtual void setTextLayout(graphics::TextLayoutBase* textLayout);

    void setText(const os::String& text);
    const os::String& text() const { return text_; }
    // Colour, outline and shadow; an effect colour of 0 is off.
    void setColors(const TextColors& colours);
    // The text measured into the available size and placed inside the
    // widget by its flags; normal false asks the drawer not to wrap.
    void measure(Rect& out, bool normal);
    // Makes the font smaller, a point a step, until the text fits width; a
    // text that never fits ends at maxSteps + 1 steps.  Runs no layout.
    void fitToWidth(std::int32_t width, std::uint32_t maxSteps);
    // For clickable labels' onClick: posts kClickedCommand and takes the event.
    void postClickCommand(UIEvent& event);

    const Rect& textRect() const { return textRect_; }
    graphics::TextLayoutBase* textLayout() const { return textLayout_.get(); }
    std::int32_t leftInset() const { return leftInset_; }
    std::int32_t rightInset() const { return rightInset_; }
    std::uint32_t shrinkSteps() const { return shrinkSteps_; }
    void setShrinkSteps(std::uint32_t steps) { shrinkSteps_ = steps; }
    graphics::Color colour() const { return colour_; }
    // Takes effect at the next layout or paint.
    void setFontIndex(std::int32_t fontIndex) { fontIndex_ = fontIndex; }
    std::int32_t fontIndex() const { return fontIndex_; }
    graphics::Color shadowColour() const { return shadowColour_; }
    graphics::Color outlineColour() const { return outlineColour_; }

    // Set directly by the code that builds a dialog; read at the next layout
    // (autoHeight, autoWidth) or paint (shorten, noWrap).
    std::uint8_t autoHeight = 0;
    std::uint8_t autoWidth = 0;
    std::uint8_t shorten = 0;
    std::uint8_t noWrap = 0;

private:
    void construct();
    // The skin font of fontIndex, shrinkSteps points smaller; null without a
    // skin or without that font.
    graphics::Font* currentFont() const;

    os::String text_;
    std::int32_t fontIndex_;
    graphics::Color colour_;
    std::uint8_t singleLine_;
    std::int32_t leftInset_ = 0;
    std::int32_t rightInset_ = 0;
    std::uint8_t framed_;
    Rect textRect_{0, 0, 0, 0};
    std::unique_ptr<graphics::TextLayoutBase> textLayout_;
    std::uint32_t shrinkSteps_ = 0;
    graphics::Color shadowColour_ = 0;
    graphics::Color outlineColour_ = 0;
};

}  // namespace ui
