#include "render/labels/LabelGrid.h"

#include <cstring>

namespace render {

bool LabelGrid::resize(std::int32_t columns, std::int32_t rows) {
    if (columns <= 0 || rows <= 0) {
        release();
        return true;
    }
    const std::uint64_t count = static_cast<std::uint64_t>(columns) * static_cast<std::uint64_t>(rows);
    // Offsets and byte counts stay in 32 bits.
    if (count > UINT32_MAX / sizeof(GridCell)) {
        release();
        return false;
    }
    const auto n = static_cast<std::uint32_t>(count);
    if (n != cells_.size()) {
        // Exactly the cells asked for, so that the byte count the layout
        // budgets with is what the grid holds.
        cells_.clearAndFree();
        if (!cells_.resizeNoInit(n)) {
            columns_ = rows_ = 0;
            return false;
        }
    }
    columns_ = columns;
    rows_ = rows;
    clear();
    return true;
}

std::uint32_t LabelGrid::release() {
    const std::uint32_t bytes = cells_.capacity() * sizeof(GridCell);
    cells_.clearAndFree();
    columns_ = rows_ = 0;
    return bytes;
}

void LabelGrid::clear() {
    if (!cells_.isEmpty()) std::memset(cells_.data(), 0, cells_.size() * sizeof(GridCell));
}

}  // namespace render
