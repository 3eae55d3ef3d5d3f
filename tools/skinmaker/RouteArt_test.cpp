// The route alternatives screen's pictures: every name the screen and its
// list draw is registered and gets a picture of its own kind, the faces
// that take texts carry frame markers, the avoid toggles differ from the
// allow ones, and a sheet of them is kept as a golden.
#include "tools/skinmaker/RouteArt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/GoldenPng.h"
#include "graphics/testing/LookPng.h"
#include "tools/skinmaker/SkinArt.h"

namespace skin::maker {
namespace {

// The static local builds the font on the first call and shares it between the tests; both paths
// are macros that the build must define.
const IconFont& routeIcons() {
    static const IconFont font(ORVALIS_ICON_FONT, ORVALIS_ICON_CODEPOINTS);
    return font;
}

// Returns the raw surface word, with alpha in the top byte and red in the low one, so a colour
// written as 0xAARRGGBB cannot be compared with it directly unless its red and blue are equal.
std::uint32_t routePixel(const graphics::Bitmap& bmp, int x, int y) { return *bmp.target->pixel32(x, y); }
// Only an alpha of zero counts as clear; the faintest shadow pixel counts as drawn.
bool routeClear(const graphics::Bitmap& bmp, int x, int y) { return (routePixel(bmp, x, y) >> 24) == 0; }

// The names the route screen and its list draw.
std::vector<std::string> routeScreenNames() {
    // The loops below add 6 vehicle and 16 toggle names to these 14, 36 in all.
    std::vector<std::string> names = {"ar_button.png",      "ar_button_p.png",      "ar_button_s.png",
                                      "ar_button_sep.png",  "ar_button_shad1.png",  "ar_button_shad2.png",
                                      "route_vignette.png", "route_payment.png",    "route_unpaved.png",
                                      "route_ferry.png",    "cm_go_to_alt.png",     "cm_go_to_alt_p.png",
                                      "default_flag.png",   "route_type_spacer.png"};
    for (const char* vehicle : {"car", "pedestrain", "bicycle"})
        for (const char* state : {"", "_p"})
            names.push_back(std::string("route_type_") + vehicle + state + ".png");
    // The "_p" has to come last, as in "route_payment_avoid_p.png": routeNameOf strips it from the
    // end before the mode is looked for.
    for (const char* kind : {"highway", "payment", "unpaved", "vignette"})
        for (const char* mode : {"_allow", "_avoid"})
            for (const char* state : {"", "_p"})
                names.push_back(std::string("route_") + kind + mode + state + ".png");
    return names;
}

// Collects the names by expanding the list with a macro that inserts each entry's name and ignores
// its other arguments. The macro must be defined before the include, and is undefined after it so
// that it can be defined differently elsewhere.
std::set<std::u16string> registeredNames() {
    std::set<std::u16string> out;
#define ORVALIS_NAMED_IMAGE(ident, name, required, frames, parent) out.insert(name);
#include "graphics/skin/NamedImages.inc"
#undef ORVALIS_NAMED_IMAGE
    return out;
}

TEST(RouteArt, EveryPictureTheRouteScreenDrawsIsRegisteredAndDrawnHere) {
    const std::set<std::u16string> registered = registeredNames();
    for (const std::string& name : routeScreenNames()) {
        SCOPED_TRACE(name);
        // Copying char by char into UTF-16 is enough because these names are plain ASCII.
        EXPECT_TRUE(registered.count(std::u16string(name.begin(), name.end())) == 1) << "not a skin image";
        // This one is an ASSERT because routePicture throws for a name that isRoutePicture
        // refuses.
        ASSERT_TRUE(isRoutePicture(name));
        const std::unique_ptr<graphics::Bitmap> bmp = routePicture(routeIcons(), name, false);
        ASSERT_NE(bmp, nullptr);
        // Something inside the border; a picture that is no frame keeps its
        // border clear, or it would be read as frame markers.
        const int W = bmp->target->width, H = bmp->target->height;
        // Counts drawn pixels separately for the outermost ring and for the area within it; the
        // conditional below selects which counter is increased.
        int inside = 0, border = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const bool edge = x == 0 || y == 0 || x == W - 1 || y == H - 1;
                (edge ? border : inside) += !routeClear(*bmp, x, y);
            }
        EXPECT_GT(inside, 0) << "an empty picture";
        // Frames are left out because their ring holds the stretch and content markers on purpose.
        if (!isRouteFrame(name)) {
            EXPECT_EQ(border, 0) << "the border of a picture that is no frame";
        }
    }
    // Names of other pictures stay with the skin's general drawing.
    for (const char* other : {"route_gauge_bg.png", "route_gauge_sep_h.png", "route_icon.png",
                              "route_highway.png", "route_type_plane.png", "cm_go_to.png", "ar_other.png"}) {
        // Several of these come close to a valid name: "route_highway" is a known road but has
        // toggles only and no feature icon, and "route_type_plane" has the right prefix but no
        // entry among the vehicles.
        EXPECT_FALSE(isRoutePicture(other)) << other;
        EXPECT_THROW(routePicture(routeIcons(), other, false), std::invalid_argument) << other;
    }
}

TEST(RouteArt, FacesThatTakeTextsCarryFrameMarkersAndTheFlagIsTheHitBox) {
    // The sizes here leave out the marker border, as the header's constants do.
    struct Case {
        const char* name;
        int innerWidth;
        int innerHeight;
    };
    const Case faces[] = {{"ar_button.png", kAlternativeFaceWidth, kAlternativeFaceHeight},
                          {"ar_button_s.png", kAlternativeFaceWidth, kAlternativeFaceHeight},
                          {"cm_go_to_alt.png", kGoFaceWidth, kGoFaceHeight}};
    for (const Case& c : faces) {
        SCOPED_TRACE(c.name);
        const auto bmp = routePicture(routeIcons(), c.name, false);
        // One marker pixel on each side makes the 100 x 62 button face a 102 x 64 bitmap.
        ASSERT_EQ(bmp->target->width, c.innerWidth + 2);
        ASSERT_EQ(bmp->target->height, c.innerHeight + 2);
        // Stretch markers on the top and left, content markers on the
        // bottom and right, each a run inside the border.
        const int W = bmp->target->width, H = bmp->target->height;
        // The middle of each side lies within its marker run: on the 102-pixel button the top run
        // goes from 7 to 94 and W / 2 is 51. Opaque black is the same word in either channel
        // order.
        for (const auto& [x, y] :
             std::vector<std::pair<int, int>>{{W / 2, 0}, {0, H / 2}, {W / 2, H - 1}, {W - 1, H / 2}})
            EXPECT_EQ(routePixel(*bmp, x, y), 0xFF000000u) << x << "," << y;
        // Column 2 comes before the first stretch marker, at 7 or 9 depending on the face. Column
        // 0 would not do, since the corner pixel carries the text colour.
        EXPECT_TRUE(routeClear(*bmp, 2, 0)) << "the corners stay fixed";
    }
    // The flag is no frame, so its bitmap has exactly the constant's size, without the two extra
    // pixels.
    const auto flag = routePicture(routeIcons(), "default_flag.png", false);
    EXPECT_EQ(flag->target->width, kBorderFlagSide);
    EXPECT_EQ(flag->target->height, kBorderFlagSide);
}

TEST(RouteArt, TogglesShowWhetherTheRoadIsAvoidedAndThePressedFaceDiffers) {
    for (const char* kind : {"highway", "payment", "unpaved", "vignette"}) {
        SCOPED_TRACE(kind);
        const std::string base = std::string("route_") + kind;
        const auto allow = routePicture(routeIcons(), base + "_allow.png", false);
        const auto avoid = routePicture(routeIcons(), base + "_avoid.png", false);
        const auto pressed = routePicture(routeIcons(), base + "_allow_p.png", false);
        // One pair of loops can index all three bitmaps because every toggle is a square of
        // kRouteToggleSide.
        int differing = 0, red = 0, pressedDiffering = 0;
        for (int y = 0; y < allow->target->height; ++y)
            for (int x = 0; x < allow->target->width; ++x) {
                differing += routePixel(*allow, x, y) != routePixel(*avoid, x, y);
                pressedDiffering += routePixel(*allow, x, y) != routePixel(*pressed, x, y);
                // The surface keeps red in its low byte.
                const std::uint32_t p = routePixel(*avoid, x, y);
                // High red alone would also match the light face, 0xFFF4F4F2, so green must be low
                // too. The bar's 0xFFD32F2F passes with 0xD3 and 0x2F.
                red += (p & 0xFFu) > 0xC0u && ((p >> 8) & 0xFFu) < 0x60u;
            }
        EXPECT_GT(differing, 50);
        // The bar is 5 pixels thick over 48 * 5 / 8 = 30 columns, 150 red pixels, so the limit
        // leaves ample room.
        EXPECT_GT(red, 20) << "the avoided road is struck through in red";
        EXPECT_GT(pressedDiffering, 100);
    }
}

TEST(RouteArt, TheSheetOfRoutePictures) {
    // The faces in a row of their own, then one of each other kind.
    constexpr int kCell = 50, kColumns = 6, kFaceRow = kAlternativeFaceHeight + 4;
    // The face row is 62 + 4 = 66 high and the 18 cells fill three rows of six, giving 320 x 216.
    // A 19th cell would start at y = 217 and be cropped away without an error, so more cells need
    // a taller sheet.
    graphics::Painter sheet(graphics::Argb32, 320, kFaceRow + 3 * kCell);
    sheet.fillRect(graphics::Rect(0, 0, sheet.width(), sheet.height()), 0xFF808890u);
    // Blends one picture over the sheet with its top left corner at (x0, y0). Whatever passes the
    // right or bottom edge is cropped; negative positions are not checked for.
    const auto place = [&](const std::string& name, int x0, int y0) {
        const auto bmp = routePicture(routeIcons(), name, false);
        for (int y = 0; y < bmp->target->height && y0 + y < sheet.height(); ++y)
            for (int x = 0; x < bmp->target->width && x0 + x < sheet.width(); ++x) {
                const std::uint32_t p = routePixel(*bmp, x, y);
                const std::uint32_t a = p >> 24;
                if (a == 0) continue;
                graphics::Color under = 0;
                sheet.getPixel(under, x0 + x, y0 + y);
                std::uint32_t out = 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8) {
                    // Source-over blending by channel, with 127 added to round to the nearest
                    // value. A shadow pixel of alpha 96 and colour 0 over 136 gives (136 * 159 +
                    // 127) / 255 = 85. The result cannot pass 255, so no channel spills into the
                    // next.
                    const std::uint32_t c = (p >> shift) & 0xFF, d = (under >> shift) & 0xFF;
                    out |= ((c * a + d * (255 - a) + 127) / 255) << shift;
                }
                sheet.setPixel(x0 + x, y0 + y, out);
            }
    };
    place("ar_button.png", 1, 1);
    // The first face ends at x = 102, so this one starts right beside it at 103; the third starts
    // at 205.
    place("ar_button_s.png", kAlternativeFaceWidth + 3, 1);
    place("cm_go_to_alt.png", 2 * kAlternativeFaceWidth + 5, 1);
    // The order fixes each picture's place on the sheet, so reordering or inserting names changes
    // the golden.
    const char* const cells[] = {"route_highway_allow.png",  "route_highway_avoid.png",
                                 "route_payment_allow.png",  "route_payment_avoid.png",
                                 "route_unpaved_allow.png",  "route_unpaved_avoid.png",
                                 "route_vignette_allow.png", "route_vignette_avoid.png",
                                 "route_type_car.png",       "route_type_pedestrain.png",
                                 "route_type_bicycle.png",   "default_flag.png",
                                 "route_vignette.png",       "route_payment.png",
                                 "route_unpaved.png",        "route_ferry.png",
                                 "ar_button_sep.png",        "ar_button_shad1.png"};
    int cell = 0;
    for (const char* name : cells) {
        // Cell 7, for example, falls in column 1 of row 1 and is drawn at (51, 117). A 48-pixel
        // toggle leaves one pixel free on each side of its 50-pixel cell.
        place(name, (cell % kColumns) * kCell + 1, kFaceRow + (cell / kColumns) * kCell + 1);
        ++cell;
    }
    // Saved before the comparison, so the sheet can be looked at even when the golden does not
    // match.
    graphics::testing::saveForLooking(sheet, "route_pictures");
    EXPECT_EQ(graphics::testing::compareWithGolden(sheet, __FILE__, "route_pictures"), "");
}

}  // namespace
}  // namespace skin::maker
