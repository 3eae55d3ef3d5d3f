// A dialog with a title, two title buttons and a bar of two buttons, drawn
// with the default skin at 800 x 480 and saved as a PNG to be looked at
// (dialog_look.png in the look folder).  The test checks that the title band
// and the bar were drawn, not the pixels.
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
#include "ui/core/Toolkit.h"
#include "ui/core/WidgetFrames.h"
#include "ui/dialogs/BaseDlg.h"
#include "ui/layouts/BoxLayout.h"

namespace skin {
namespace {

constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 480;

class DialogLook : public testing::DefaultSkinLook {
protected:
    DialogLook() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kWidth, kHeight) {}
};

TEST_F(DialogLook, TitleButtonsAndBarAreDrawn) {
    namespace img = graphics::img;
    ui::BaseDlg dlg(u"Route options", u"Route options", true, true, false, false);
    dlg.addLeftButton(1, u"");
    dlg.addRightButton(2, u"");
    dlg.setButtonBar(true, false);
    dlg.addDialogButton(u"Save", img::kSmDialogButton, &img::kSmDialogButtonP, &img::kSmDialogButtonD, 1);
    dlg.addDialogButton(u"Discard", img::kSmDialogButton, &img::kSmDialogButtonP, &img::kSmDialogButtonD, 2);
    dlg.setScreenSize(kWidth, kHeight);

    const graphics::Color blank = 0xFF00FF00u;
    graphics::Painter page(graphics::Argb32, kWidth, kHeight);
    page.fillRect(graphics::Rect(0, 0, kWidth, kHeight), blank);
    dlg.paint(page);
    graphics::testing::saveForLooking(page, "dialog_look");

    const ui::Widget* panel = dlg.titlePanel();
    ASSERT_GT(panel->height(), 0);
    EXPECT_EQ(panel->y(), 0);
    EXPECT_GT(pixelsOtherThan(page, panel->bounds(), blank), panel->width() * panel->height() / 2);
    const ui::Widget* bar = dlg.barBox();
    ASSERT_GT(bar->height(), 0);
    EXPECT_EQ(bar->y() + bar->height(), kHeight);
    EXPECT_EQ(bar->width(), kWidth);
    EXPECT_GT(pixelsOtherThan(page, bar->bounds(), blank), 0);
    EXPECT_EQ(dlg.dialogButtons().size(), 2u);
}

}  // namespace
}  // namespace skin
