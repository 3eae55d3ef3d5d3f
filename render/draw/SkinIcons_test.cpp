// The skin's icons: which icon a POI category gets (brand record, interface
// icon ranges, point style), the frame icons of line and area types with
// their style sample inside, and the numbered images with their fallback.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Image.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/testing/LookPng.h"
#include "render/draw/Skin.h"
#include "render/draw/SkinHolder.h"
#include "render/testing/SkinFilesProvider.h"
#include "render/view/MapViewport.h"
#include "skin/testing/SkinTextWriter.h"

namespace render {
namespace {

using testing::SkinFilesProvider;

constexpr graphics::Color kBlack = 0xFF000000u;
constexpr graphics::Color kWhite = 0xFFFFFFFFu;
constexpr graphics::Color kFrameBlue = 0xFF3060A0u;

// Icon 3 of the package is position 0 of its POI numbers, icon 5 position 1.
// The preferred widths tell the items apart.
constexpr const char* kInterfaceIcons =
    "interfacepoints 3 5 24 24 FS\n"
    "interfacepolygons 5 -1 24 24 NCA\n"
    "interfacepolylines 3 -1 24 24 NIA\n"
    "0x0064 0x0000 3 -1 10 10 FS\n"
    "0x012c 0x0136 5 -1 20 20 FS\n"
    "0x0190 0x0000 5 3 30 30 FS\n";
constexpr const char* kBrandIcons = "FUEL 0x0064 0x0000 3 5 7 1 40 40\n";
constexpr const char* kHeadersOnly =
    "interfacepoints 3 5 24 24 FS\n"
    "interfacepolygons -1 -1 24 24 NCA\n"
    "interfacepolylines -1 -1 24 24 NIA\n";

class SkinIconsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(provider_.regularFont.empty() || provider_.boldFont.empty())
            << "fonts-dejavu-core is missing: run scripts/setup.sh";
        SkinObjectFactory::install();
    }
    void TearDown() override { SkinObjectFactory::uninstall(); }

    // The skin of the provider's day file with these interface sections.
    Skin& load(const char* interfaceIcons, const char* brandIcons) {
        EXPECT_TRUE(skin::testing::replaceSection(provider_.day, "interface_icons", interfaceIcons));
        EXPECT_TRUE(skin::testing::replaceSection(provider_.day, "interface_brand_points", brandIcons));
        EXPECT_TRUE(holder_.reload(provider_));
        return *holder_.skin();
    }

    SkinFilesProvider provider_;
    SkinHolder holder_;
};

TEST_F(SkinIconsTest, APoiFindsItsBrandRecordOrItsInterfaceIconRange) {
    Skin& skin = load(kInterfaceIcons, kBrandIcons);
    const std::uint16_t kInterfacePoints = 24;
    struct Case {
        std::uint16_t type;
        const char16_t* brand;
        std::uint16_t width;  // of the icon found
    };
    const Case cases[] = {
        {100, u"", 10},
        {300, u"", 20},
        {305, u"", 20},
        {310, u"", 20},
        {311, u"", kInterfacePoints},
        {299, u"", kInterfacePoints},
        {400, u"", 30},
        {401, u"", kInterfacePoints},  // last type 0: only the first matches
        {50, u"", kInterfacePoints},
        {100, u"FUEL", 40},
        {100, u"fuel", 10},  // brands are kept as written
        {305, u"FUEL", 20},  // the brand record is for type 100 only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.type << " " << std::u16string(c.brand).size());
        IconSpec found;
        skin.poiIconSpec(c.type, c.brand, found);
        EXPECT_EQ(found.widthA, c.width);
        IconSpec forwarded;
        skin.poiIconForward(c.type, c.brand, forwarded);
        EXPECT_EQ(forwarded.widthA, c.width);
    }
    EXPECT_EQ(skin.interfaceBrandIcon(100, u""), nullptr);

    // With the brand record its brand icon replaces the first icon; without,
    // the first icon is 0.
    IconSpec found;
    skin.poiIconSpecWithBrand(100, u"FUEL", found);
    EXPECT_EQ(found.iconB, 7);
    EXPECT_EQ(found.widthA, 40);
    skin.poiIconSpecWithBrand(305, u"", found);
    EXPECT_EQ(found.iconB, 0);
    EXPECT_EQ(found.widthA, 20);
}

TEST_F(SkinIconsTest, WithoutInterfaceIconsAPoiTakesItsPointStyleOrTheInterfacePointsIcon) {
    Skin& skin = load(kHeadersOnly, kBrandIcons);
    IconSpec found;
    skin.poiIconSpec(0x1234, u"", found);
    EXPECT_EQ(found.iconA, 0);
    EXPECT_EQ(found.iconB, 1);
    EXPECT_EQ(found.widthA, 24) << "no point style: the interfacepoints icon";
    // Type 0x2f10 has a point style whose A pair is {icon 5, icon 3} and no B pair.
    skin.poiIconSpec(0x2f10, u"", found);
    EXPECT_EQ(found.iconA, 1) << "A 2D";
    EXPECT_EQ(found.iconB, -1) << "B 2D";
    EXPECT_EQ(found.widthA, found.widthB) << "both numbers are the band's";
}

// A blue frame three pixels wide around a transparent middle.
os::RefPtr<graphics::Bitmap> frameIcon() {
    auto frame = testing::solidBitmap(24, 24, kFrameBlue);
    frame->fillRect(graphics::Rect(3, 3, 21, 21), 0);
    return frame;
}

TEST_F(SkinIconsTest, AFrameIconOfALineTypeShowsTheLineOnWhiteInsideTheFrame) {
    provider_.frame = frameIcon();
    provider_.frameInner = {3, 3, 21, 21};
    Skin& skin = load(kInterfaceIcons, kBrandIcons);
    graphics::Painter page(graphics::Argb32, 40, 40);
    page.fillRect(graphics::Rect(0, 0, 40, 40), kBlack);
    graphics::PainterCanvas canvas(&page);
    ASSERT_TRUE(skin.drawObjectIconDefault(MapViewport::main(), canvas, 1, 1, u"", 8, 8, 24, 24));
    graphics::testing::saveForLooking(page, "skin_line_frame_icon");

    ASSERT_FALSE(provider_.iconsAsked.empty());
    EXPECT_EQ(provider_.iconsAsked.back().iconA, 0) << "the interfacepolylines icon";
    const auto at = [&](std::int32_t x, std::int32_t y) { return *page.target->pixel32(8 + x, 8 + y); };
    EXPECT_EQ(*page.target->pixel32(4, 4), *page.target->pixel32(39, 39)) << "nothing outside the icon";
    EXPECT_EQ(at(1, 1), at(22, 22)) << "the frame";
    EXPECT_NE(at(1, 1), at(5, 5));
    // Inner rectangle 3..20 high 18: the line's middle row is 3 + 9 - 1.
    const std::uint32_t white = at(5, 5);
    for (const std::int32_t y : {4, 6, 16, 19}) EXPECT_EQ(at(11, y), white) << "white at row " << y;
    for (const std::int32_t x : {4, 11, 19}) EXPECT_NE(at(x, 11), white) << "the line at column " << x;
    EXPECT_NE(at(11, 11), at(1, 1));
}

// The line sample runs through the middle row of its rectangle: a solid
// double line as wide as its outer pen, a dashed line one pixel high with
// gaps, nothing for a type without a line style.
TEST_F(SkinIconsTest, ALineSampleRunsThroughTheMiddleRowInTheTypesPens) {
    Skin& skin = load(kInterfaceIcons, kBrandIcons);
    struct Case {
        const char* name;
        std::uint16_t type;
        std::int32_t rowsInked;  // rows with ink around the middle one
        bool gaps;               // the middle row has white pixels inside the line
    };
    const Case cases[] = {
        {"solid double line", 0x0001, 8, false},  // pen 1 is 8 pixels wide in this skin
        {"dashed line", 0x0010, 1, true},
        {"no line style", 0x0020, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        graphics::Painter page(graphics::Argb32, 40, 21);
        page.fillRect(graphics::Rect(0, 0, 40, 21), kWhite);
        // x 5, y 2, 30 x 15: the middle row is 2 + 7 + 1 - 1.
        skin.drawLineSample(MapViewport::main(), page, 5, 2, 30, 15, c.type);
        const std::uint32_t white = *page.target->pixel32(0, 0);
        std::int32_t rows = 0;
        for (std::int32_t y = 0; y < 21; ++y) {
            bool inked = false;
            for (std::int32_t x = 0; x < 40; ++x) inked = inked || *page.target->pixel32(x, y) != white;
            rows += inked;
        }
        EXPECT_EQ(rows, c.rowsInked);
        if (c.rowsInked == 0) continue;
        EXPECT_NE(*page.target->pixel32(6, 9), white);
        bool gap = false;
        for (std::int32_t x = 6; x < 33; ++x) gap = gap || *page.target->pixel32(x, 9) == white;
        EXPECT_EQ(gap, c.gaps);
        EXPECT_EQ(*page.target->pixel32(3, 9), white) << "nothing before the rectangle";
        EXPECT_EQ(*page.target->pixel32(36, 9), white) << "nothing after it";
    }
}

TEST_F(SkinIconsTest, AnAreaIconIsFilledWithTheAreaColourAndALoneSampleIsFramedInThePen) {
    provider_.frame = frameIcon();
    provider_.frameInner = {3, 3, 21, 21};
    Skin& skin = load(kInterfaceIcons, kBrandIcons);
    graphics::Painter page(graphics::Argb32, 64, 32);
    page.fillRect(graphics::Rect(0, 0, 64, 32), kBlack);
    graphics::PainterCanvas canvas(&page);
    ASSERT_TRUE(skin.drawObjectIconDefault(MapViewport::main(), canvas, 2, 1, u"", 0, 0, 24, 24));
    // The same with no interfacepolygons icon: the sample alone in the grey pen.
    ASSERT_TRUE(skin.drawStyleSample(MapViewport::main(), canvas, 3, 1, skin.greyPen(), 32, 0, 20, 20));
    graphics::testing::saveForLooking(page, "skin_area_icons");

    graphics::Painter expected(graphics::Argb32, 4, 4);
    expected.fillRect(graphics::Rect(0, 0, 4, 4), skin.polygonFillColor(1));
    expected.fillRect(graphics::Rect(1, 0, 2, 1), skin.greyPen().color);
    const std::uint32_t fill = *expected.target->pixel32(0, 0);
    const std::uint32_t grey = *expected.target->pixel32(1, 0);
    EXPECT_EQ(*page.target->pixel32(12, 12), fill);
    EXPECT_EQ(*page.target->pixel32(42, 10), fill);
    EXPECT_EQ(*page.target->pixel32(32, 0), grey);
    EXPECT_EQ(*page.target->pixel32(51, 19), grey);
    EXPECT_EQ(*page.target->pixel32(52, 20), *page.target->pixel32(63, 31)) << "nothing past the sample";

    // A sample is only of lines and areas.
    for (const std::int32_t kind : {0, 4, -1})
        EXPECT_FALSE(skin.drawStyleSample(MapViewport::main(), canvas, kind, 1, skin.greyPen(), 0, 0, 8, 8));
    EXPECT_FALSE(skin.drawObjectIconDefault(MapViewport::main(), canvas, 4, 1, u"", 0, 0, 8, 8));
    provider_.frame = nullptr;
    EXPECT_FALSE(skin.drawObjectIconDefault(MapViewport::main(), canvas, 0, 100, u"", 0, 0, 24, 24))
        << "an icon the package cannot give";
}

TEST_F(SkinIconsTest, ANumberWithoutAnImageGetsImage18) {
    provider_.numbered[2] = testing::solidBitmap(3, 3, 0xFF2040C0u);
    provider_.numbered[18] = testing::solidBitmap(4, 5, 0xFFC04020u);
    Skin& skin = load(kInterfaceIcons, kBrandIcons);
    const graphics::Bitmap* two = provider_.numbered[2].get();
    const graphics::Bitmap* fallback = provider_.numbered[18].get();
    struct Case {
        std::int32_t n;
        const graphics::Bitmap* expected;
    };
    for (const Case& c :
         {Case{2, two}, Case{18, fallback}, Case{3, fallback}, Case{-1, fallback}, Case{1 << 20, fallback}}) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(skin.numberedImage(c.n).get(), c.expected);
        const auto copy = skin.numberedImageCopy(c.n);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy.get(), static_cast<const graphics::Painter*>(c.expected)) << "a copy of its own";
        EXPECT_EQ(copy->width(), c.expected->width());
        EXPECT_EQ(*copy->target->pixel32(0, 0), *c.expected->target->pixel32(0, 0));
        ASSERT_NE(skin.numberedBitmapImage(c.n), nullptr);
        EXPECT_EQ(skin.numberedBitmapImage(c.n)->bitmap(), c.expected);
    }

    graphics::Painter page(graphics::Argb32, 16, 8);
    page.fillRect(graphics::Rect(0, 0, 16, 8), kBlack);
    graphics::PainterCanvas canvas(&page);
    skin.drawNumberedImageAt(canvas, 1, 1, 2);
    skin.drawNumberedImage(page, graphics::Point{6, 1}, 9);
    EXPECT_TRUE(skin.drawImageById(canvas, 11, 1, 2));
    EXPECT_EQ(*page.target->pixel32(2, 2), *two->target->pixel32(0, 0));
    EXPECT_EQ(*page.target->pixel32(9, 5), *fallback->target->pixel32(0, 0));
    EXPECT_EQ(*page.target->pixel32(12, 2), *two->target->pixel32(0, 0));
    EXPECT_EQ(*page.target->pixel32(0, 0), *page.target->pixel32(15, 7));

    // Without image 18 either, nothing is drawn.
    provider_.numbered.clear();
    EXPECT_EQ(skin.numberedImage(2), nullptr);
    EXPECT_EQ(skin.numberedImageCopy(2), nullptr);
    EXPECT_FALSE(skin.drawImageById(canvas, 0, 0, 2));
}

// The skin services' icon answers that lists, dialogs and the map's legend
// boxes draw with.
TEST_F(SkinIconsTest, TheSkinServicesIconAnswersDrawTheObjectIcons) {
    provider_.frame = frameIcon();
    provider_.frameInner = {3, 3, 21, 21};
    provider_.numbered[0] = testing::solidBitmap(6, 7, 0xFF2040C0u);
    Skin& skin = load(kInterfaceIcons, kBrandIcons);
    graphics::SkinServices& services = skin;
    EXPECT_EQ(services.poiIconSize(), (graphics::Point{24, 24}));
    EXPECT_EQ(services.mapIconSize(), (graphics::Point{24, 24}));
    EXPECT_EQ(services.smallIconSize(), (graphics::Point{6, 7}));

    graphics::Painter page(graphics::Argb32, 96, 32);
    page.fillRect(graphics::Rect(0, 0, 96, 32), kBlack);
    graphics::PainterCanvas canvas(&page);
    EXPECT_TRUE(services.drawPoiIcon(canvas, 1, 1, 0, 0, 0, 0, 24, 24));
    EXPECT_TRUE(services.drawMapIcon(canvas, graphics::Point{32, 0}, 100));
    services.drawLegendSample(canvas, 2, 1, 0, os::String(), graphics::Point{64, 0}, graphics::Point{24, 24});
    graphics::testing::saveForLooking(page, "skin_services_icons");
    const std::uint32_t frame = *page.target->pixel32(1, 1);
    EXPECT_NE(frame, *page.target->pixel32(95, 31));
    EXPECT_EQ(*page.target->pixel32(33, 1), frame) << "the map icon in its frame";
    EXPECT_EQ(*page.target->pixel32(65, 1), frame) << "the legend sample in its frame";
    EXPECT_NE(*page.target->pixel32(76, 12), *page.target->pixel32(95, 31)) << "the area's colour inside";
}

}  // namespace
}  // namespace render
