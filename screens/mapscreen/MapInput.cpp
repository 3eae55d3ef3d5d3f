#include "screens/mapscreen/MapInput.h"

#include "ui/core/SkinMetrics.h"

namespace screens {

std::int32_t panSlopPixels() {
    // Without a skin the base resolution's factor of 1.
    const std::int32_t factor = ui::skinLogPixel();
    return 4 * (factor > 0 ? factor : 1);
}

}  // namespace screens
