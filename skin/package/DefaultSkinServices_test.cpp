// The skin double that look tests draw widgets with: fonts, "LogPixel" and
// colours as the default package's day skin file gives them, real glyphs
// from the package's fonts, and its pictures through the image cache.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "base/system/Exception.h"
#include "base/testing/TempDeviceRoot.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/TextDrawing.h"
#include "graphics/text/Font.h"
#include "graphics/text/TextDraw.h"
#include "skin/skinfile/SkinFileParserExceptions.h"
#include "skin/testing/DefaultSkinServices.h"
#include "skin/testing/SkinPackageBuilder.h"
#include "skin/testing/SkinTextWriter.h"

namespace skin {
namespace {

using testing::DefaultSkinServices;

class DefaultSkinServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ifstream in(ORVALIS_DEFAULT_SKIN, std::ios::binary);
        std::ostringstream read;
        read << in.rdbuf();
        const std::string bytes = read.str();
        ASSERT_FALSE(bytes.empty()) << "no package at " << ORVALIS_DEFAULT_SKIN;
        root_.makeFolder("Program");
        // Through the program's own writer, so that no package an earlier test
        // wrote under the same name is still in the file block cache.
        testing::writeDeviceFile(u"\\Program\\Orvalis.ys2", bytes);
    }

    os::testing::TempDeviceRoot root_;
};

std::int32_t inkedPixels(const graphics::Painter& page) {
    std::int32_t n = 0;
    for (std::int32_t y = 0; y < page.height(); ++y)
        for (std::int32_t x = 0; x < page.width(); ++x)
            n += (*page.target->pixel32(x, y) & 0xFFFFFF) != 0xFFFFFF;
    return n;
}

TEST_F(DefaultSkinServicesTest, FontsAndValuesComeFromTheDaySkinFile) {
    const auto skin = os::RefPtr<DefaultSkinServices>::adopt(
        new DefaultSkinServices(u"\\Program\\Orvalis.ys2", {800, 480, 32}));
    EXPECT_EQ(skin->logPixel(), 1);
    EXPECT_EQ(skin->horizontalMargin(), 4);
    EXPECT_EQ(skin->bottomMargin(), 4);
    // The keyboard's flags as the default skin file sets them ("ShowKeyboardHints true").
    EXPECT_TRUE(skin->keyboardHints());
    EXPECT_FALSE(skin->flatKeyboard());
    // Red sits in the low byte, as the file's colours are stored: the day
    // background is F4 F4 F0 (red, green, blue).
    EXPECT_EQ(skin->colour(0), 0xFFF0F4F4u);
    EXPECT_EQ(skin->colour(2), 0xFF1A1A1Au);  // TextColor
    EXPECT_EQ(skin->colour(-1), 0u);
    EXPECT_EQ(skin->colour(100000), 0u);

    // Skin font ids are 1-based positions in the font list.
    struct Case {
        std::int32_t id;
        std::uint32_t size;
        std::uint8_t bold;
    };
    for (const Case& c : {Case{4, 14, 0}, Case{9, 22, 1}, Case{8, 12, 1}, Case{57, 14, 0}}) {
        graphics::Font* font = skin->font(c.id);
        ASSERT_NE(font, nullptr) << c.id;
        EXPECT_EQ(font->descriptor()->pixelSize, c.size) << c.id;
        EXPECT_EQ(font->descriptor()->bold, c.bold) << c.id;
        EXPECT_GE(font->metrics()->lineHeight, static_cast<std::int16_t>(c.size)) << c.id;
    }
    EXPECT_EQ(skin->font(0), nullptr);
    EXPECT_EQ(skin->font(static_cast<std::int32_t>(skin->data().fonts.size())), nullptr);
    // The font cache hands out one font per size and weight.
    EXPECT_EQ(skin->getFont(14, 0, 1, 1), skin->font(4));
    EXPECT_NE(skin->getFont(14, 1, 1, 1), skin->font(4));

    // Real glyphs: the bold face inks more than the regular one.
    std::int32_t inked[2] = {};
    for (std::uint8_t bold : {0, 1}) {
        graphics::Painter page = graphics::testing::white(120, 30);
        graphics::TextPen pen = graphics::testing::penOn(page);
        graphics::drawTextInBox(*skin->getFont(16, bold, 1, 1), pen, u"Menu", -1,
                                graphics::Rect(0, 0, 120, 30), graphics::kTextCenter, skin->colour(2), 0,
                                false, nullptr, 0x10000, nullptr, 0);
        inked[bold] = inkedPixels(page);
    }
    EXPECT_GT(inked[0], 20);
    EXPECT_GT(inked[1], inked[0]);
}

TEST_F(DefaultSkinServicesTest, PicturesComeThroughTheImageCache) {
    const auto skin = os::RefPtr<DefaultSkinServices>::adopt(
        new DefaultSkinServices(u"\\Program\\Orvalis.ys2", {800, 480, 32}));
    // A frame of the package, not the 1 x 1 stand-in of a missing file.
    const os::RefPtr<graphics::Bitmap> text = skin->imageCache().getBitmap(graphics::img::kNpText);
    ASSERT_TRUE(text);
    EXPECT_GT(text->width(), 2);
    EXPECT_GT(text->height(), 2);
    EXPECT_TRUE(skin->resources().hasImage(graphics::img::kNpText.named.id));
}

TEST_F(DefaultSkinServicesTest, AMissingOrBrokenPackageThrows) {
    EXPECT_THROW(DefaultSkinServices(u"\\Program\\None.ys2", {800, 480, 32}), os::IOException);
    testing::writeDeviceFile(u"\\Program\\Broken.ys2", "not a zip");
    EXPECT_THROW(DefaultSkinServices(u"\\Program\\Broken.ys2", {800, 480, 32}), os::IOException);
}

// A package that loads, but whose day skin file or fonts cannot be read: the
// reader's own exception comes out, not a skin with holes.
TEST_F(DefaultSkinServicesTest, ABadDaySkinOrFontGivesTheReadersException) {
    const auto complete = [](const std::string& day) {
        testing::SkinPackageBuilder package;
        package.resolution("800x480x32")
            .registeredImages("800x480x32", testing::RegisteredImages::Required)
            .images("800x480x32", testing::SkinPackageBuilder::requiredTextures())
            .images("800x480x32", {"poi3.png", "poi5.png"})
            .skinFiles("800x480x32", day, testing::writeSkinFile({true}));
        return package.bytes();
    };
    // The builder's fonts are placeholder bytes.
    testing::writeDeviceFile(u"\\Program\\NoFonts.ys2", complete(testing::writeSkinFile()));
    EXPECT_THROW(DefaultSkinServices(u"\\Program\\NoFonts.ys2", {800, 480, 32}), os::FormatException);
    testing::writeDeviceFile(u"\\Program\\BadSkin.ys2", complete("Orvalis Skin Version 2\nnonsense\n"));
    EXPECT_THROW(DefaultSkinServices(u"\\Program\\BadSkin.ys2", {800, 480, 32}),
                 SkinFileParserFormatException);
}

// A skin that turns the keyboard's hints off and its own background away.
TEST(PackageSkinKeyboardFlags, TheFlagsComeFromTheSkinFile) {
    os::testing::TempDeviceRoot root;
    root.makeFolder("Program");
    const auto hostFile = [](const char* path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    };
    const std::string regular = hostFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    const std::string bold = hostFile("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    ASSERT_FALSE(regular.empty() || bold.empty()) << "fonts-dejavu-core is missing: run scripts/setup.sh";
    std::string day = testing::writeSkinFile();
    ASSERT_NE(testing::replaceLine(day, "ShowKeyboardHints ", "ShowKeyboardHints false"), 0u);
    ASSERT_NE(testing::replaceLine(day, "FlatKeyboardStyle ", "FlatKeyboardStyle true"), 0u);
    testing::SkinPackageBuilder package;
    package.rootFile("Font.ttf", regular)
        .rootFile("FontBD.ttf", bold)
        .resolution("800x480x32")
        .registeredImages("800x480x32", testing::RegisteredImages::Required)
        .images("800x480x32", testing::SkinPackageBuilder::requiredTextures())
        .images("800x480x32", {"poi3.png", "poi5.png"})
        .skinFiles("800x480x32", day, testing::writeSkinFile({.night = true}));
    testing::writeDeviceFile(u"\\Program\\FlatKeyboard.ys2", package.bytes());

    const DefaultSkinServices services(u"\\Program\\FlatKeyboard.ys2", {800, 480, 32});
    EXPECT_FALSE(services.keyboardHints());
    EXPECT_TRUE(services.flatKeyboard());
}

}  // namespace
}  // namespace skin
