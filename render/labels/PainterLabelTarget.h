// The labels' drawing target over a frame's painter and the skin's fonts
// and icons: what the label tiles and the layout draw ends up in pixels.
#pragma once

#include <cstdint>

#include "base/memory/RefObject.h"
#include "render/labels/LabelDrawTarget.h"

namespace graphics {
class Font;
class Painter;
}  // namespace graphics

namespace render {

class Skin;

class PainterLabelTarget final : public LabelDrawTarget {
public:
    PainterLabelTarget() = default;
    PainterLabelTarget(graphics::Painter* painter, Skin* skin);

    // The frame's painter (null: measures only) and skin (null: no fonts);
    // neither is owned, both must live while labels are drawn.
    void setFrame(graphics::Painter* painter, Skin* skin);

    bool ready() const override;
    os::Point measureText(const os::String& text, std::int32_t font) override;
    std::int32_t lineHeight(std::int32_t font) override;
    void drawText(const os::String& text, const LabelTextLook& look, const os::Rect& box,
                  std::int32_t alignment) override;
    void drawTextAlong(const os::String& text, const LabelTextLook& look, const os::Point* points,
                       std::int32_t count) override;
    void fillBox(const os::Rect& box, std::uint32_t fill, std::uint32_t frame) override;
    os::RefPtr<graphics::Bitmap> iconImage(const graphics::IconDescription& icon) override;
    void drawImage(const graphics::Bitmap& image, const os::Point& at) override;

private:
    graphics::Font* fontOf(std::int32_t font);

    graphics::Painter* painter_ = nullptr;
    Skin* skin_ = nullptr;
};

}  // namespace render
