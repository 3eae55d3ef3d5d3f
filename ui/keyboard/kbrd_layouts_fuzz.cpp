// A layout file comes from the skin package, which anyone can make: whatever
// it holds, reading must end in layouts or in the program's error, and every
// layout read must lay out its keys inside the area it is given and ask for
// no more than the whole screen's height.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/system/Exception.h"
#include "ui/keyboard/KeyboardLayoutSet.h"

namespace {

void check(ui::KeyboardLayout& layout) {
    // {width, height, x0, y0}: the key rectangles must stay inside the area
    // wherever it lies.
    static const std::int32_t areas[][4] = {{800, 480, 0, 0}, {240, 320, 7, 3}, {1, 1, 0, 0}, {0, 0, 5, 5}};
    std::vector<os::Rect> rects;
    for (const auto& area : areas) {
        layout.chooseSheet(area[0], area[1]);
        if (layout.currentSheet() < 0 ||
            (layout.currentSheet() > 0 &&
             static_cast<std::size_t>(layout.currentSheet()) >= layout.sheets().size()))
            std::abort();
        layout.computeKeyRects(rects, area[2], area[3], area[0], area[1]);
        if (rects.size() != static_cast<std::size_t>(layout.keyCount())) std::abort();
        for (const os::Rect& r : rects) {
            if (r.x0 == 0 && r.y0 == 0 && r.x1 == 0 && r.y1 == 0) continue;  // a key without a cell
            if (r.x0 < area[2] || r.y0 < area[3] || r.x1 > area[2] + area[0] || r.y1 > area[3] + area[1] ||
                r.x0 > r.x1 || r.y0 > r.y1)
                std::abort();
        }
        const double fraction = layout.heightFraction(area[0], area[1]);
        if (!(fraction >= 0 && fraction <= 1)) std::abort();
    }
    for (std::int32_t i = 0; i < layout.keyCount(); ++i)
        if (!layout.key(i)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > ui::KeyboardLayoutSet::kMaxFileBytes) return 0;
    static ui::KeyboardLayoutSet* set = new ui::KeyboardLayoutSet();
    for (bool alphabetic : {true, false}) {
        set->reset();
        try {
            set->readFile(data, size, alphabetic, os::String(u"0409 0419 ffff"), os::String(u"QWERTY v3"));
        } catch (const os::IOException&) {
        }
        for (std::int32_t kind : {0, 2, 3, 4})
            for (std::int32_t i = 0; i < set->count(kind); ++i)
                if (ui::KeyboardLayout* layout = set->layout(i, kind)) check(*layout);
    }
    return 0;
}
