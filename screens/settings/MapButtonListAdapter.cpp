/*
 * Turns the map-button table into a two-level tree of rows and answers which images and caption
 * belong to a row. The constructor adds the offered groups and their states as nodes whose ids
 * pack group and state together, and groupAt and positionAt unpack them again for the other
 * methods. Taps go through toggleRow into the selection held for the group, which innerFrame later
 * reads back as a check look. The drawing methods take no row and work on currentIndex(), so the
 * row has to be made current before they are called.
 */
#include "screens/settings/MapButtonListAdapter.h"

#include <algorithm>
#include <memory>

#include "base/text/Locale.h"
#include "base/text/String.h"
#include "base/text/Translate.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/TextLayout.h"
#include "graphics/text/TextTypes.h"

namespace screens {

namespace img = graphics::img;
using app::MapButtonGroup;
using app::MapButtonSelection;

MapButtonListAdapter::MapButtonListAdapter() {
    setIncludeRoot(false);
    // The root gets no row of its own, but it is marked expanded so that the groups under it are
    // listed.
    root().expanded = 1;
    const app::MapButtonAvailability& availability = app::MapButtons::availability();
    for (const MapButtonGroup* group : app::mapButtonGroups) {
        if (!app::MapButtons::isOffered(*group, availability)) continue;
        ui::TreeListNode* node = addNode(root(), std::make_unique<ui::TreeListNode>(group->id));
        // Indexed by group id, not by row: rows shift when a group is not offered or is expanded,
        // ids do not.
        selections_[group->id].load(group->id);
        // A group with a single state stays a leaf; its own row stands for that state.
        if (group->stateCount < 2) continue;
        for (std::uint32_t i = 0; i < group->stateCount; ++i)
            addNode(*node, std::make_unique<ui::TreeListNode>(nodeId(group->id, group->states[i].id)));
    }
    clear();
}

MapButtonListAdapter::~MapButtonListAdapter() = default;

const MapButtonGroup* MapButtonListAdapter::groupAt(std::int32_t row) const {
    const ui::TreeListNode* node = nodeAt(row);
    if (node == nullptr || node->id < 0) return nullptr;
    return app::MapButtons::findGroup(node->id & 0xFFFF);
}

std::int32_t MapButtonListAdapter::positionAt(std::int32_t row) const {
    const ui::TreeListNode* node = nodeAt(row);
    if (node == nullptr || node->id < 0) return -1;
    // Group 5 with state 4 has id 5 | 5 << 16 = 327685, which gives 5 - 1 = 4 here; a plain group
    // id gives 0 - 1 = -1. A missing row also yields -1, so callers check groupAt first.
    return (node->id >> kStateShift) - 1;
}

void MapButtonListAdapter::toggleRow(std::int32_t row) {
    const MapButtonGroup* group = groupAt(row);
    if (group == nullptr) return;
    // Position -1 makes this a tap on the whole group.
    selections_[group->id].toggle(positionAt(row));
}

const graphics::ImageSpec* MapButtonListAdapter::leadingImage() {
    const std::int32_t row = currentIndex();
    if (hasChildren(row) || groupAt(row) == nullptr) return nullptr;
    // A state row stands indented under its group.
    return positionAt(row) >= 0 ? &img::kPoiGroupSpace1 : nullptr;
}

const graphics::ImageSpec* MapButtonListAdapter::checkImage(bool pressed) {
    const ui::TreeListNode* node = nodeAt(currentIndex());
    if (node == nullptr || node->children().empty()) return nullptr;
    if (node->expanded) return pressed ? &img::kPoiGroupTreeUnfoldP : &img::kPoiGroupTreeUnfold;
    return pressed ? &img::kPoiGroupTreeFoldP : &img::kPoiGroupTreeFold;
}

const graphics::ImageSpec* MapButtonListAdapter::rowFrame(bool pressed) {
    // The same hasChildren test picks the cut or round check look in innerFrame, so the two shapes
    // match.
    if (hasChildren(currentIndex())) return pressed ? &img::kPoiGroupBgCutP : &img::kPoiGroupBgCut;
    return pressed ? &img::kPoiGroupBgRoundP : &img::kPoiGroupBgRound;
}

const graphics::ImageSpec* MapButtonListAdapter::icon() {
    const std::int32_t row = currentIndex();
    const MapButtonGroup* group = groupAt(row);
    if (group == nullptr) return nullptr;
    const std::int32_t position = positionAt(row);
    // The position is a state id, not an index into group->states, hence the lookup.
    return position < 0 ? group->image : app::MapButtons::findState(*group, position).image;
}

const graphics::ImageSpec* MapButtonListAdapter::trailingImage() { return nullptr; }

const graphics::ImageSpec* MapButtonListAdapter::innerFrame() {
    const std::int32_t row = currentIndex();
    const MapButtonGroup* group = groupAt(row);
    if (group == nullptr) return nullptr;
    const bool cut = hasChildren(row);
    switch (selections_[group->id].stateOf(positionAt(row))) {
    case MapButtonSelection::kAllShown:
        return cut ? &img::kInterfaceSelectCutOn : &img::kInterfaceSelectRoundOn;
    case MapButtonSelection::kAllHidden:
        return cut ? &img::kInterfaceSelectCutOff : &img::kInterfaceSelectRoundOff;
    case MapButtonSelection::kSomeShown:
        return cut ? &img::kInterfaceSelectCutPart : &img::kInterfaceSelectRoundPart;
    // A selection that was not loaded gets no check look.
    default:
        return nullptr;
    }
}

void MapButtonListAdapter::drawText(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
    if (measureOnly || canvas == nullptr) {
        // Measuring only moves the bottom edge down: with a font 22 high, y0 = 10 and y1 = 10 give
        // 32, while y1 = 60 stays.
        rect.y1 = std::max(rect.y1, rect.y0 + ui::skinFontHeight(kTreeLabelFont));
        return;
    }
    const std::int32_t row = currentIndex();
    const MapButtonGroup* group = groupAt(row);
    if (group == nullptr) return;
    // Held until the function returns, because the raw font pointer below comes from this skin.
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    graphics::Font* font = skin ? skin->font(kTreeLabelFont) : nullptr;
    if (font == nullptr) return;
    const std::int32_t position = positionAt(row);
    const os::TrText& caption =
        position < 0 ? group->caption : app::MapButtons::findState(*group, position).caption;
    // One line in the middle of the row, on the right in right-to-left interfaces.
    std::uint32_t flags = graphics::kTextSingleLine | graphics::kTextMiddle;
    if (os::Locale::instance().isRightToLeft()) flags |= graphics::kTextRight;
    const graphics::Picture& background = currentBackground();
    graphics::TextLayout layout(1);
    const os::String text = os::tr(caption);
    layout.drawOnCanvas(*canvas, rect, *font, background.colours[0], background.colours[2],
                        background.colours[1], graphics::TextRange(text), flags);
}

}  // namespace screens
