// The crop dialog over a photograph, drawn with the default skin at
// 800 x 480 and saved as a PNG to be looked at (crop_dialog_look.png in the
// look folder).  The photograph is made here (a sky, hills, a sun and grass)
// and saved as a JPEG, as a camera would.  The test checks that the picture
// is darkened outside the square and not inside it, and that the frame and
// title were drawn, not the pixels themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/testing/HostFakes.h"
#include "base/files/Path.h"
#include "graphics/codecs/JpegFileWriter.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/testing/LookPng.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/controls/ImageCropDlg.h"
#include "ui/controls/ImageCropView.h"

namespace skin {
namespace {

constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 480;

std::uint8_t channel(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

graphics::Color rgb(double r, double g, double b) {
    // Red in the low byte, as the surface keeps it.
    return 0xFF000000u | (static_cast<graphics::Color>(channel(b)) << 16) |
           (static_cast<graphics::Color>(channel(g)) << 8) | channel(r);
}

// A landscape: a sky paling towards the horizon, a sun with a glow, two
// ranges of hills and grass with a fine texture and a little noise.
void paintLandscape(graphics::Painter& photo) {
    const std::int32_t w = photo.width(), h = photo.height();
    std::uint32_t seed = 2024;
    const auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>((seed >> 24) % 17) - 8.0;
    };
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            const double fx = double(x) / w, fy = double(y) / h;
            const double far = 0.55 + 0.06 * std::sin(fx * 7.0 + 1.0) + 0.03 * std::sin(fx * 23.0);
            const double near = 0.68 + 0.09 * std::sin(fx * 4.0 + 2.5) + 0.02 * std::cos(fx * 31.0);
            double r, g, b;
            if (fy < far) {
                // Sky and sun.
                r = 70 + 140 * fy;
                g = 120 + 110 * fy;
                b = 200 + 50 * fy;
                const double dx = fx - 0.72, dy = (fy - 0.22) * h / w;
                const double d = std::sqrt(dx * dx + dy * dy);
                if (d < 0.05) {
                    r = 255, g = 240, b = 190;
                } else if (d < 0.16) {
                    const double glow = (0.16 - d) / 0.11;
                    r += (255 - r) * glow * 0.7, g += (230 - g) * glow * 0.6, b += (170 - b) * glow * 0.3;
                }
            } else if (fy < near) {
                // Distant hills, bluish with haze.
                const double shade = (fy - far) / (near - far);
                r = 70 + 30 * shade, g = 100 + 40 * shade, b = 120 - 20 * shade;
                r += noise() * 0.5, g += noise() * 0.5;
            } else {
                // Grass in the front: stripes of blades and noise.
                const double depth = (fy - near) / (1.0 - near);
                const double blades = 18 * std::sin(x * 0.9 + std::sin(y * 0.21) * 3.0);
                r = 60 + 40 * depth + blades * 0.4 + noise();
                g = 120 + 50 * (1 - depth) + blades + noise();
                b = 40 + noise() * 0.5;
            }
            *photo.target->pixel32(x, y) = rgb(r, g, b);
        }
    }
}

class CropDialogLook : public testing::DefaultSkinLook {
protected:
    CropDialogLook() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kWidth, kHeight) {}
};

double brightness(graphics::Color c) { return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF); }

TEST_F(CropDialogLook, ThePhotoIsDarkenedAroundTheFramedSquare) {
    graphics::Painter photo(graphics::Argb32, 640, 480);
    paintLandscape(photo);
    ASSERT_TRUE(graphics::saveJpeg(os::Path(u"\\photo.jpg"), photo));

    // The dialog takes its body's size from the application's screen.
    app::testing::TestApplication application;
    application.host().setScreenSize({kWidth, kHeight}, true);
    ui::ImageCropDlg dlg(os::String(u"\\photo.jpg"), {u"Choose a picture", nullptr});
    ASSERT_FALSE(dlg.closed);
    dlg.setScreenSize(kWidth, kHeight);
    dlg.show();

    const graphics::Color blank = 0xFF00FF00u;
    graphics::Painter page(graphics::Argb32, kWidth, kHeight);
    page.fillRect(graphics::Rect(0, 0, kWidth, kHeight), blank);
    dlg.paint(page);
    graphics::testing::saveForLooking(page, "crop_dialog_look");

    const ui::ImageCropView* view = dlg.view();
    ASSERT_GT(view->width(), 300);
    ASSERT_GT(view->height(), 200);
    const ui::Rect square = view->cropPixels();
    // The same spot of sky, once inside the square and once (moved by the
    // square's width) outside it: the outside is darker.
    const std::int32_t x = view->x() + square.x0 + square.width() / 2;
    const std::int32_t y = view->y() + square.y0 + square.height() / 4;
    const double inside = brightness(*page.target->pixel32(x, y));
    const double outside = brightness(*page.target->pixel32(x - square.width(), y));
    EXPECT_LT(outside, inside * 0.75);
    // The frame's line lies on the square's edge: the skin draws it white.
    const std::int32_t middle = view->y() + (square.y0 + square.y1) / 2;
    EXPECT_GT(brightness(*page.target->pixel32(view->x() + square.x0, middle)), 700);
    EXPECT_GT(brightness(*page.target->pixel32(view->x() + square.x1 - 1, middle)), 700);
    const ui::Widget* title = dlg.titlePanel();
    EXPECT_GT(pixelsOtherThan(page, title->bounds(), blank), title->width() * title->height() / 2);
}

}  // namespace
}  // namespace skin
