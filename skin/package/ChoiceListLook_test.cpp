// The list of a choice button's choices, drawn with the default skin at
// 800 x 480 and saved as a PNG to be looked at (choice_list_look.png in the
// look folder).  The test checks that the rows were drawn, not the pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "base/system/Exception.h"
#include "base/testing/TempDeviceRoot.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/testing/LookPng.h"
#include "skin/testing/DefaultSkinLook.h"
#include "skin/testing/DefaultSkinServices.h"
#include "skin/testing/SkinPackageBuilder.h"
#include "ui/controls/ChoiceButton.h"
#include "ui/core/Toolkit.h"
#include "ui/core/WidgetFrames.h"
#include "ui/lists/ListView.h"

namespace skin {
namespace {

constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 480;

class ChoiceListLook : public testing::DefaultSkinLook {
protected:
    ChoiceListLook() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kWidth, kHeight) {}
};

TEST_F(ChoiceListLook, TheChoicesAreDrawnAsRows) {
    ui::ChoiceButton button(nullptr, {u"Distance units", nullptr}, false);
    button.addChoice(u"Kilometres", 1);
    button.addChoiceWithDetail(u"Miles", u"Feet for short distances", 2);
    button.addChoiceWithDetail(u"Miles", u"Yards for short distances", 3);
    button.addChoice(u"Nautical miles", 4);
    button.selectValue(2);
    ui::ChoiceListDlg dlg(&button, true);
    dlg.setScreenSize(kWidth, kHeight);
    dlg.show();

    const graphics::Color blank = 0xFF00FF00u;
    graphics::Painter page(graphics::Argb32, kWidth, kHeight);
    page.fillRect(graphics::Rect(0, 0, kWidth, kHeight), blank);
    dlg.paint(page);
    graphics::testing::saveForLooking(page, "choice_list_look");

    const ui::ListView* list = dlg.list();
    ASSERT_GT(list->height(), 0);
    EXPECT_EQ(list->width(), kWidth);
    EXPECT_GT(pixelsOtherThan(page, list->bounds(), blank), 0);
    EXPECT_EQ(list->adapter()->selectedRow(), 1);
}

}  // namespace
}  // namespace skin
