// The "Map buttons" list: one row per offered map-button group, and under
// each group with several states one row per state, with a check look that
// shows whether the button (or the button in that state) is shown on the
// map.  The choices are read once when the list is built, edited in memory
// by toggleRow and written back only by applying the selections.
#pragma once

#include <cstdint>

#include "app/mapbuttons/MapButtons.h"
#include "ui/lists/ArrayListAdapter.h"

namespace screens {

class MapButtonListAdapter : public ui::ArrayListAdapter {
public:
    // A node id holds the group id in its low 16 bits and, for a state row,
    // the state id + 1 above them.
    static constexpr std::int32_t kStateShift = 16;
    // The skin font of the row texts: "TreeListItemLabelFont".
    static constexpr std::int32_t kTreeLabelFont = 60;
    static std::int32_t nodeId(std::int32_t groupId, std::int32_t stateId) {
        return groupId | (stateId + 1) << kStateShift;
    }

    // Builds the rows of the groups offered by the installed availability
    // (MapButtons::setAvailability) and loads their selections.
    MapButtonListAdapter();
    ~MapButtonListAdapter() override;

    // Taps the row's group or state; nothing for a row that does not exist.
    void toggleRow(std::int32_t row);
    // By group id; a group that is not offered keeps groupId -1.  Null
    // outside the table's ids.
    app::MapButtonSelection* selection(std::int32_t groupId) {
        return groupId >= 0 && groupId < app::kMapButtonGroupCount ? &selections_[groupId] : nullptr;
    }

    // The row's group; null for a row that does not exist.
    const app::MapButtonGroup* groupAt(std::int32_t row) const;
    // The row's state id, or -1 for a group row.
    std::int32_t positionAt(std::int32_t row) const;

    const graphics::ImageSpec* leadingImage() override;
    // The expander of a row with children.
    const graphics::ImageSpec* checkImage(bool pressed) override;
    const graphics::ImageSpec* rowFrame(bool pressed) override;
    const graphics::ImageSpec* icon() override;
    const graphics::ImageSpec* trailingImage() override;
    // The check look, by the selection's stateOf for the row.
    const graphics::ImageSpec* innerFrame() override;
    // The translated caption of the row's group or state, on one line in the
    // middle of the row.
    void drawText(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;

private:
    app::MapButtonSelection selections_[app::kMapButtonGroupCount];
};

}  // namespace screens
