// Small drawing and list helpers that the gauge panels and the choosers
// share with the rest of the screens.
//
// Shared off-screen painters are held through os::RefPtr<graphics::Painter>
// (graphics/raster/core/BitmapCounting.h): release drops the holder's
// reference and destroys the painter with the last one.  A painter over a
// shared surface of a given size is graphics::Painter(size, surface), and
// ui::Widget::isDescendantOf walks a widget's parents.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/raster/core/GeometryNames.h"
#include "ui/lists/ListAdapter.h"

namespace screens {

// out = the overlap of a and b, written even when they do not overlap (then
// inverted or of zero width); the result is whether they share a pixel
// (right and bottom exclusive).  out may be a or b.
bool intersect(graphics::Rect& out, const graphics::Rect& a, const graphics::Rect& b);

// A list adapter whose rows are pointers to items it does not own.
template <class T>
class PtrListAdapter : public ui::ListAdapter {
public:
    explicit PtrListAdapter(bool fixedSize) : ui::ListAdapter(fixedSize) {}

    std::int32_t count() override { return static_cast<std::int32_t>(items_.size()); }

    // The item of the current row; null with no current row (-1) or a row
    // past the end.
    T* currentItem() {
        const auto row = static_cast<std::uint32_t>(currentRow());
        // The vector's size guards a count that a derived adapter widened.
        if (row >= static_cast<std::uint32_t>(count()) || row >= items_.size()) return nullptr;
        return items_[row];
    }

    std::vector<T*>& items() { return items_; }
    const std::vector<T*>& items() const { return items_; }

private:
    std::vector<T*> items_;
};

}  // namespace screens
