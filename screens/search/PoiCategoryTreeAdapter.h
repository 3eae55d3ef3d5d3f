// The point-of-interest category tree as list rows: the groups and the rows
// that start a block of types, each under the nearest row before it of a
// smaller level, with their pictures, fold toggles and names.  The category
// screen and the filter's group list both list it; each adds its own rows
// and looks around it.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/skin/ImageSpec.h"
#include "ui/lists/ArrayListAdapter.h"

namespace screens {

class PoiCategoryTreeAdapter : public ui::ArrayListAdapter {
public:
    // The skin font of the category names: "TreeListItemLabelFont".
    static constexpr std::int32_t kCategoryFont = 60;

    ~PoiCategoryTreeAdapter() override;

    // The category of a row (a node's id is its category); -1 for a row
    // that does not exist.
    std::int32_t categoryAt(std::int32_t row) const;

    // The row stands indented by its category's level.
    const graphics::ImageSpec* leadingImage() override;
    // The fold toggle of a row with children.
    const graphics::ImageSpec* checkImage(bool pressed) override;
    const graphics::ImageSpec* rowFrame(bool pressed) override;
    // The category's own picture; "All types" has its vector picture.
    const graphics::ImageSpec* icon() override;
    void drawText(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;

protected:
    PoiCategoryTreeAdapter();

    // Adds the category tree in table order under top.
    void addCategoryTree(ui::TreeListNode& top);
    // The picture of a category (the all-types one for 0); null for one
    // without a picture of its own.
    const graphics::ImageSpec* categoryPicture(std::int32_t category);

private:
    // By category: its picture, kind 0 for a category without one.
    std::vector<graphics::ImageSpec> pictures_;
    graphics::ImageSpec allTypes_;
};

}  // namespace screens
