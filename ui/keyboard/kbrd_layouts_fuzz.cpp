// A layout file comes from the skin package, which anyone can make: whatever
// it holds, reading must end in layouts or in the program's error, and every
// layout read must lay out its keys inside the rectangles of its own keys.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/system/Exception.h"
#include "ui/keyboard/KeyboardLayoutSet.h"

namespace {

void check(ui::KeyboardLayout& layout) {
    static const std::int32_t sizes[][2] = {{800, 480}, {240, 320}, {1, 1}, {0, 0}};
    std::vector<os::Rect> rects;
    for (const auto& size : sizes) {
        layout.chooseSheet(size[0], size[1]);
        if (layout.currentSheet() < 0 ||
            (layout.currentSheet() > 0 && static_cast<std::size_t>(layout.currentSheet()) >= layout.sheets().size()))
            std::abort();
        layout.computeKeyRects(rects, 0, 0, size[0], size[1]);
        if (rects.size() != static_cast<std::size_t>(layout.keyCount())) std::abort();
        (void)layout.heightFraction(size[0], size[1]);
    }
    for (std::int32_t i = 0; i < layout.keyCount(); ++i)
        if (!layout.key(i)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 256 * 1024) return 0;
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
