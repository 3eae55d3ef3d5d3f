// The balloon of a map object (or an address, a waypoint, an online point):
// the object's icon on the left, its description with its rating stars in
// the middle and an arrow on the right.  A balloon that is not fixed stands
// on the object as the map drew it highlighted; a fixed one stays at the
// card's position.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "screens/mapscreen/balloons/BalloonParts.h"
#include "screens/mapscreen/balloons/OverlayPanel.h"
#include "screens/mapscreen/cards/ObjectCard.h"

namespace render {
class MapRenderContext;
}

namespace screens {

class ObjectPanelItem final : public PanelTextItem {
public:
    static constexpr std::int32_t kFont = 21;
    explicit ObjectPanelItem(const ObjectCard& card);
    // The card's full description, "N/A" when it has none.
    static os::String textOf(const ObjectCard& card);
    // Text with control characters (but the two spaces 30 and 31) takes the
    // plain layout, which keeps its line breaks.
    static bool needsPlainLayout(const os::String& text);
    // The stars' picture under the text; null without a rating.
    ui::Widget* stars() const { return stars_; }

private:
    ui::Widget* stars_ = nullptr;
};

class ObjectPanel final : public OverlayPanel {
public:
    ObjectPanel(const BalloonArea& area, const render::MapRenderContext& frame, const ObjectCard& card,
                bool fixed, std::uint16_t balloonType);

    std::int32_t kind() const override { return kMapObject; }
    std::uint16_t leftCode() const override { return 0; }
    std::uint16_t rightCode() const override { return 0; }
    std::uint16_t middleCode() const override { return 0; }
    // A balloon that is not fixed moves its tip to the middle of the top of
    // the selected object as last drawn.
    void reposition(const render::MapViewport& view) override;

    // The left widget for a card: an object icon for points, a map symbol for
    // lines, an icon or the skin's point icon for areas, the bare face for
    // kind 4, none else.
    static ui::Widget* createIconButton(const BalloonArea& area, std::int32_t cardKind,
                                        std::int32_t cardSource, std::uint16_t objectType,
                                        const os::String& name);

    const ObjectCard& card() const { return card_; }
    bool fixed() const { return fixed_ != 0; }

private:
    const render::MapRenderContext* frame_;
    ObjectCard card_;
    std::uint8_t fixed_;
};

}  // namespace screens
