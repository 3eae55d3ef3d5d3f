// The end-user agreement as the program ships it, drawn with the default
// skin at 800 x 480 and saved as agreement_look.png in the look folder.  The
// test checks that the text is drawn and wrapped inside its panel and where
// the Accept button lies: the end-to-end run clicks that very point.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "base/text/Encoding.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/testing/LookPng.h"
#include "screens/agreement/AgreementScreen.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/controls/ImageButtons.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"
#include "ui/lists/ScrollView.h"

namespace screens {
namespace {

constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 480;
// The Accept button's centre in screen pixels at 800 x 480 with the default
// skin.  The end-to-end run clicks here; change both together.
constexpr graphics::Point kAcceptButtonCentre{759, 18};

std::string shippedAgreement() {
    std::string path = __FILE__;
    path.erase(path.rfind("screens/agreement/"));
    path += "program/files/License Agreement (en).txt";
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class AgreementLook : public skin::testing::DefaultSkinLook {
protected:
    AgreementLook() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kWidth, kHeight) {}

    static void draw(AgreementScreen& screen, graphics::Painter& page) {
        page.fillRect(graphics::Rect(0, 0, kWidth, kHeight), kBlank);
        screen.setScreenSize(kWidth, kHeight);
        screen.paint(page);
    }
    static std::int32_t differing(const graphics::Painter& a, const graphics::Painter& b,
                                  const graphics::Rect& r) {
        std::int32_t n = 0;
        for (std::int32_t y = r.y0; y < r.y1; ++y)
            for (std::int32_t x = r.x0; x < r.x1; ++x)
                n += *a.target->pixel32(x, y) != *b.target->pixel32(x, y);
        return n;
    }

    static int luminance(graphics::Color c) {
        namespace colour = graphics::color;
        return static_cast<int>(colour::red(c) * 3 + colour::green(c) * 6 + colour::blue(c)) / 10;
    }
    // The share, in percent, of the panel's pixels whose brightness is far from the text's.
    static int readableShare(const graphics::Painter& panel, const graphics::Rect& r, graphics::Color text) {
        const int ink = luminance(text);
        std::int64_t far = 0, all = 0;
        for (std::int32_t y = r.y0; y < r.y1; ++y)
            for (std::int32_t x = r.x0; x < r.x1; ++x, ++all)
                far += std::abs(luminance(*panel.target->pixel32(x, y)) - ink) > 100;
        return all == 0 ? 0 : static_cast<int>(far * 100 / all);
    }

    static constexpr graphics::Color kBlank = 0xFF00FF00u;
};

TEST_F(AgreementLook, TheShippedTextIsDrawnWrappedUnderTheTitleWithAcceptAtItsPlace) {
    const std::string bytes = shippedAgreement();
    ASSERT_FALSE(bytes.empty()) << "the program's agreement file is missing";
    const os::String text = os::fromUtf8(bytes.data(), bytes.size());
    ASSERT_FALSE(text.isEmpty()) << "the program's agreement file is not UTF-8";

    AgreementScreen screen(text);
    graphics::Painter page(graphics::Argb32, kWidth, kHeight);
    draw(screen, page);
    graphics::testing::saveForLooking(page, "agreement_look");

    // The same screen without its text, to tell the text's pixels.
    AgreementScreen empty{os::String()};
    graphics::Painter emptyPage(graphics::Argb32, kWidth, kHeight);
    draw(empty, emptyPage);

    const ui::ScrollView* view = screen.scrollView();
    const ui::Rect viewport = view->bounds();
    ASSERT_GT(viewport.height(), 100);
    EXPECT_GE(viewport.y0, screen.titlePanel()->y() + screen.titlePanel()->height());
    EXPECT_GT(differing(page, emptyPage, {viewport.x0, viewport.y0, viewport.x1, viewport.y1}), 5000)
        << "the text is drawn";
    const ui::TextLabel* label = screen.textLabel();
    EXPECT_LE(label->width(), viewport.width()) << "the text is wrapped to the panel";
    EXPECT_GT(label->height(), viewport.height() / 2) << "the paragraphs take many lines";
    EXPECT_GE(readableShare(emptyPage, {viewport.x0, viewport.y0, viewport.x1, viewport.y1}, label->colour()),
              95)
        << "the text stands out from the panel under it";

    const ui::Rect accept = screen.rightButton()->bounds();
    const ui::Rect title = screen.titlePanel()->bounds();
    EXPECT_GE(accept.y0, title.y0);
    EXPECT_LE(accept.y1, title.y1);
    EXPECT_GT(accept.x0, kWidth / 2);
    EXPECT_EQ((graphics::Point{(accept.x0 + accept.x1) / 2, (accept.y0 + accept.y1) / 2}),
              kAcceptButtonCentre);
    const ui::Rect back = screen.leftButton()->bounds();
    EXPECT_LT(back.x1, kWidth / 2);

    // Copyrights puts OK where Accept was, drawn differently.
    CopyrightsScreen copyrights(text);
    graphics::Painter copyrightsPage(graphics::Argb32, kWidth, kHeight);
    draw(copyrights, copyrightsPage);
    EXPECT_GT(differing(page, copyrightsPage, {accept.x0, accept.y0, accept.x1, accept.y1}), 0);
}

}  // namespace
}  // namespace screens
