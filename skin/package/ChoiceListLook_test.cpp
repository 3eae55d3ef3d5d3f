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
#include "graphics/images/ImageCache.h"
#include "graphics/images/ImageServices.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/testing/LookPng.h"
#include "skin/testing/DefaultSkinServices.h"
#include "skin/testing/SkinPackageBuilder.h"
#include "ui/core/Toolkit.h"
#include "ui/core/WidgetFrames.h"
#include "ui/controls/ChoiceButton.h"
#include "ui/lists/ListView.h"

namespace skin {
namespace {

constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 480;

std::string hostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ChoiceListLook : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string bytes = hostFile(ORVALIS_DEFAULT_SKIN);
        ASSERT_FALSE(bytes.empty()) << "no package at " << ORVALIS_DEFAULT_SKIN;
        root_.makeFolder("Program");
        testing::writeDeviceFile(u"\\Program\\Orvalis.ys2", bytes);
        try {
            skin_ = os::RefPtr<testing::DefaultSkinServices>::adopt(
                new testing::DefaultSkinServices(u"\\Program\\Orvalis.ys2", {kWidth, kHeight, 32}));
        } catch (const os::Exception& e) {
            const std::u16string message(e.message());
            FAIL() << "the default skin did not load: " << std::string(message.begin(), message.end());
        }
        graphics::SkinServices::setCurrent(skin_.get());
        ui::Toolkit::setImageCache(&skin_->imageCache());
        ui::Toolkit::setSkinProvider(&skin_->resources());
        frames_ = std::make_unique<ui::WidgetFrames>(skin_->imageCache());
        graphics::FrameServices::setCurrent(frames_.get());
    }
    void TearDown() override {
        graphics::FrameServices::setCurrent(nullptr);
        ui::Toolkit::setSkinProvider(nullptr);
        ui::Toolkit::setImageCache(nullptr);
        graphics::SkinServices::setCurrent(nullptr);
    }

    // Pixels of the rectangle that differ from colour.
    static std::int32_t pixelsOtherThan(const graphics::Painter& page, const graphics::Rect& r,
                                        graphics::Color colour) {
        std::int32_t n = 0;
        for (std::int32_t y = r.y0; y < r.y1; ++y)
            for (std::int32_t x = r.x0; x < r.x1; ++x) n += *page.target->pixel32(x, y) != colour;
        return n;
    }

    os::testing::TempDeviceRoot root_;
    os::RefPtr<testing::DefaultSkinServices> skin_;
    std::unique_ptr<ui::WidgetFrames> frames_;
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
