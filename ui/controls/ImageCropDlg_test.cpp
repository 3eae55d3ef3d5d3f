// The crop dialog and cropImage: a picture file fitted into the dialog's
// body inside the skin's margins, fitted again when the dialog is shown,
// the unknown-picture path that closes before the run, and OK and Cancel
// through the window stack with a drag of the square in between.
#include "ui/controls/ImageCropDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/testing/HostFakes.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeSkin.h"
#include "graphics/testing/PngWriter.h"
#include "ui/controls/FileImageSource.h"
#include "ui/controls/ImageCropView.h"
#include "ui/core/Toolkit.h"
#include "ui/core/WidgetFrames.h"
#include "ui/dialogs/DialogHooks.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/testing/NinePatchBuilder.h"

namespace ui {
namespace {

namespace img = graphics::img;
using testing::FixtureImageCache;
using testing::NinePatchBuilder;

// The two margins differ, so a mix-up between them changes the expected sizes. The picture gives
// up 2 x 5 columns on either side, 20 in all, and 4 rows above plus 8 below, 12 in all.
constexpr std::int32_t kHorizontalMargin = 5;
constexpr std::int32_t kBottomMargin = 4;

// These two are globals because the hooks that fill them are lambdas without captures. The
// fixture's constructor empties both, so a test does not see what an earlier one left.
std::vector<std::u16string> gErrors;
std::int32_t gUpdates = 0;

// The colours follow the position: red is the column and green the row, each cut to 8 bits, so
// that column 300 gets red 44.
std::string pngOf(std::uint32_t width, std::uint32_t height) {
    graphics::testing::PngPicture picture;
    picture.width = width;
    picture.height = height;
    picture.colorType = 2;
    for (std::uint32_t y = 0; y < height; ++y) {
        std::vector<std::uint8_t> row;
        for (std::uint32_t x = 0; x < width; ++x) {
            row.push_back(static_cast<std::uint8_t>(x));
            row.push_back(static_cast<std::uint8_t>(y));
            row.push_back(0x80);
        }
        picture.rows.push_back(row);
    }
    const std::vector<std::uint8_t> bytes = graphics::testing::writePng(picture);
    return std::string(bytes.begin(), bytes.end());
}

// Command numbers that a test posts before it calls cropImage; the fixture's onCommand turns them
// into pointer input once the dialog is the top window.
constexpr std::int32_t kTapRight = 1;
constexpr std::int32_t kTapLeft = 2;
constexpr std::int32_t kDragSquare = 3;  // parameter: pixels to the right

// Brings up the host with a skin, an image cache and hooks that record what the dialogs ask for.
// The services are reached through global pointers to members of this object, so the constructor
// sets them and the destructor clears them before the members die.
class ImageCropDlgTest : public app::testing::HostTest {
protected:
    ImageCropDlgTest() : frames_(cache_) {
        app.onCommand = [this](std::int32_t id, std::intptr_t parameter) { onCommand(id, parameter); };
        bringUp();
        graphics::FrameServices::setCurrent(&frames_);
        Toolkit::setImageCache(&cache_);
        skin_.skin().setLogPixel(1);
        skin_.skin().setHorizontalMargin(kHorizontalMargin);
        skin_.skin().setBottomMargin(kBottomMargin);
        for (const graphics::ImageSpec* named :
             {&img::kTmOk, &img::kTmOkP, &img::kTmOkD, &img::kTmCancel, &img::kTmCancelP, &img::kTmCancelD})
            cache_.add(named->named.id, NinePatchBuilder(40, 20).build());
        // The title band stretches across the screen, as a skin's does.
        cache_.add(
            img::kDlgTitle.named.id,
            NinePatchBuilder(40, 20).stretchColumns(10, 20).contentColumns(0, 40).contentRows(0, 20).build());
        // The content starts 6 columns and 4 rows in, which gives the crop view handles of 6 x 4
        // and a minimum of 18 x 16. The 50 x 50 square of a 200 x 100 picture is above that
        // minimum, and its centre lies outside the corner zones, so a drag from there moves it as
        // a whole.
        cache_.add(img::kNpImageCropFrame.named.id, NinePatchBuilder(24, 20)
                                                        .stretchColumns(8, 8)
                                                        .stretchRows(6, 8)
                                                        .contentColumns(6, 12)
                                                        .contentRows(4, 12)
                                                        .build());
        gErrors.clear();
        gUpdates = 0;
        setErrorBox([](const os::String& caption, const os::String& text) {
            gErrors.push_back(std::u16string(caption.c_str(), caption.length()) + u"|" +
                              std::u16string(text.c_str(), text.length()));
        });
        DialogServices::setUpdateRequest([](bool) { ++gUpdates; });
    }
    ~ImageCropDlgTest() override {
        DialogServices::setUpdateRequest(nullptr);
        setErrorBox(nullptr);
        Toolkit::setImageCache(nullptr);
        graphics::FrameServices::setCurrent(nullptr);
    }

    void onCommand(std::int32_t id, std::intptr_t parameter) {
        auto* dlg = dynamic_cast<ImageCropDlg*>(app.topWindow());
        ASSERT_NE(dlg, nullptr);
        if (id == kTapRight || id == kTapLeft) {
            const Rect r = (id == kTapRight ? dlg->rightButton : dlg->leftButton)->bounds();
            const std::int32_t x = (r.x0 + r.x1) / 2, y = (r.y0 + r.y1) / 2;
            EXPECT_TRUE(dlg->pointerDown(x, y));
            dlg->pointerUp(x, y);
        }
        if (id == kDragSquare) {
            const ImageCropView* view = dlg->view();
            const Rect c = view->cropPixels();
            const std::int32_t x = view->x() + (c.x0 + c.x1) / 2, y = view->y() + (c.y0 + c.y1) / 2;
            dlg->pointerDown(x, y);
            dlg->pointerMove(x + static_cast<std::int32_t>(parameter), y, app::Window::kPointerContact);
            dlg->pointerUp(x + static_cast<std::int32_t>(parameter), y);
            // Copied now, because the test cannot reach the dialog's view once cropImage has
            // returned; it compares this copy with the answer.
            seenCrop = view->crop();
        }
    }
    // Writes the file under the temporary root and returns its device path, which is the name
    // behind one backslash. Each char is widened by itself, so names must be plain ASCII.
    os::String file(const std::string& name, const std::string& bytes) {
        root_.writeFile(name, bytes);
        std::u16string device(u"\\");
        for (const char ch : name) device += static_cast<char16_t>(ch);
        return os::String(device.c_str());
    }

    os::testing::TempDeviceRoot root_;
    graphics::testing::ScopedSkin skin_;
    FixtureImageCache cache_;
    WidgetFrames frames_;
    Rect seenCrop;
};

// A picture larger than the room shrinks by its tighter side: with 780 x 300 free, 1600 x 400
// becomes 780 x 195 and 300 x 2000 becomes 45 x 300.
TEST_F(ImageCropDlgTest, ThePictureFitsTheBodyInsideTheMargins) {
    const struct Case {
        const char* what;
        std::uint32_t width, height;
        bool widthBound, heightBound;
    } cases[] = {
        {"wide: the width decides", 1600, 400, true, false},
        {"tall: the height decides", 300, 2000, false, true},
        {"small: never enlarged", 64, 48, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each picture in a file of its own: the cache keeps pictures by path.
        ImageCropDlg dlg(file(std::to_string(c.width) + ".png", pngOf(c.width, c.height)),
                         {u"Crop", nullptr});
        dlg.setScreenSize(800, 480);
        dlg.show();
        const Widget* body = dlg.contentWidget();
        // More than 100 rows leave at least 89 after the margins, enough for the 48-row picture.
        // In a much lower body the third case would be scaled and its expectation would not hold.
        ASSERT_GT(body->height(), 100);
        const std::int32_t maxWidth = body->width() - 4 * kHorizontalMargin;
        const std::int32_t maxHeight = body->height() - 3 * kBottomMargin;
        EXPECT_EQ(dlg.image().kind, 11);
        // The descriptor carries the box that the picture may fill, not the size it ends up with:
        // for the small picture it still says maxWidth while the view is 64 wide.
        EXPECT_EQ(dlg.image().sourceAvatar.width, maxWidth);
        EXPECT_EQ(dlg.image().sourceAvatar.height, maxHeight);
        const ImageCropView* view = dlg.view();
        if (c.widthBound) {
            EXPECT_EQ(view->width(), maxWidth);
            EXPECT_EQ(view->height(), static_cast<std::int32_t>(c.height * maxWidth / c.width));
        } else if (c.heightBound) {
            EXPECT_EQ(view->height(), maxHeight);
            EXPECT_EQ(view->width(), static_cast<std::int32_t>(c.width * maxHeight / c.height));
        } else {
            EXPECT_EQ(view->size(),
                      (Size{static_cast<std::int32_t>(c.width), static_cast<std::int32_t>(c.height)}));
        }
        EXPECT_EQ(dlg.padding()->left(), 2 * kHorizontalMargin);
        EXPECT_EQ(dlg.padding()->right(), 2 * kHorizontalMargin);
        EXPECT_EQ(dlg.padding()->top(), kBottomMargin);
        EXPECT_EQ(dlg.padding()->bottom(), 2 * kBottomMargin);
        EXPECT_GE(view->x(), body->x() + 2 * kHorizontalMargin);
        EXPECT_GE(view->y(), body->y() + kBottomMargin);
        EXPECT_FALSE(dlg.closed);
        EXPECT_TRUE(gErrors.empty());
    }
}

// The dialog is built before this screen size is set, so show has to fit the picture once more, or
// the view would keep a size made for another body.
TEST_F(ImageCropDlgTest, ShowingFitsThePictureToTheBodyAsItIsThen) {
    ImageCropDlg dlg(file("p.png", pngOf(1600, 400)), {u"Crop", nullptr});
    dlg.setScreenSize(400, 480);
    const std::int32_t updates = gUpdates;
    dlg.show();
    const std::int32_t maxWidth = dlg.contentWidget()->width() - 4 * kHorizontalMargin;
    EXPECT_EQ(dlg.image().sourceAvatar.width, maxWidth);
    EXPECT_EQ(dlg.view()->width(), maxWidth);
    EXPECT_EQ(dlg.view()->height(), 400 * maxWidth / 1600);
    EXPECT_GT(gUpdates, updates);
    // The square keeps its place as a share of the picture.
    const std::int32_t side = dlg.view()->height() / 2;
    // The starting square is half the shorter side, here the height. Its edges are kept as
    // truncated fractions and rounded to pixels at the new size, so left and right may round
    // differently; hence the tolerance of one pixel.
    EXPECT_NEAR(dlg.view()->cropPixels().x1 - dlg.view()->cropPixels().x0, side, 1);
}

// Each case takes two routes: a dialog built by itself, to see the state its constructor leaves,
// and cropImage, to see what the caller gets.
TEST_F(ImageCropDlgTest, AFileThatIsNoPictureIsReportedAndEndsBeforeTheRun) {
    const struct Case {
        const char* what;
        bool write;
        // The broken PNG keeps 40 bytes: the 8-byte signature, the 25-byte header chunk and 7
        // bytes of the next chunk. Its size can be read, but there is no pixel data.
        std::string bytes;
    } cases[] = {
        {"not a picture", true, "this is no picture at all"},
        {"an empty file", true, ""},
        {"a broken PNG", true, pngOf(40, 30).substr(0, 40)},
        {"no such file", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gErrors.clear();
        const os::String path = c.write ? file("bad.bin", c.bytes) : os::String(u"\\missing.png");
        {
            ImageCropDlg dlg(path, {u"Crop", nullptr});
            EXPECT_TRUE(dlg.closed);
            EXPECT_EQ(dlg.answer, 0);
            EXPECT_EQ(dlg.result, 0);
            EXPECT_EQ(dlg.view()->size(), (Size{0, 0}));
        }
        // Emptied again, because the dialog above has reported its own error; the list checked
        // below must hold just the one that cropImage causes.
        gErrors.clear();
        // Nonzero to begin with, so that the zeros checked below must have been written by
        // cropImage.
        os::Rect out(1, 2, 3, 4);
        EXPECT_FALSE(cropImage(path, out, {u"Crop", nullptr}));
        EXPECT_EQ(out, os::Rect(0, 0, 0, 0));
        EXPECT_EQ(gErrors, (std::vector<std::u16string>{u"|Error: unknown image format."}));
        EXPECT_TRUE(app.windowStack().isEmpty());
    }
}

TEST_F(ImageCropDlgTest, OkGivesTheSquareAsFractionsAndCancelRefuses) {
    const os::String path = file("photo.png", pngOf(200, 100));
    const struct Case {
        const char* what;
        std::int32_t tap;
        bool accepted;
    } cases[] = {{"Ok", kTapRight, true}, {"Cancel", kTapLeft, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both messages are queued before the call, because cropImage does not return until the
        // dialog is closed. The drag must come first: after the tap there is no dialog left to
        // drag in.
        app.postMessage(kDragSquare, 20);
        app.postMessage(c.tap, 0);
        os::Rect out;
        // The square is written to out on Cancel as well, so a caller must go by the return value
        // and not by out.
        EXPECT_EQ(cropImage(path, out, {u"Crop", nullptr}), c.accepted);
        // The square, moved 20 pixels right from {75, 25, 125, 75}.
        EXPECT_EQ(seenCrop,
                  os::Rect(95 * 65536 / 200, 25 * 65536 / 100, 145 * 65536 / 200, 75 * 65536 / 100));
        // In numbers this is {31129, 16384, 47513, 49152}: 95 x 65536 / 200 is 31129.6 and
        // truncates.
        EXPECT_EQ(out, seenCrop);
        EXPECT_TRUE(gErrors.empty());
        EXPECT_TRUE(app.windowStack().isEmpty());
    }
}

// A photo replaced under the same name is a new picture: the dialog must
// not show the old one from the cache, nor crop by its shape.
TEST_F(ImageCropDlgTest, AFileReplacedUnderTheSameNameIsANewPicture) {
    const os::String path = file("photo.png", pngOf(200, 100));
    const graphics::ImageSpec first = FileImageSource::describe(path, 400, 400);
    const os::RefPtr<graphics::Bitmap> before = FileImageSource::decodeFitted(path, 400, 400);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->width(), 200);
    file("photo.png", pngOf(60, 90));
    const graphics::ImageSpec second = FileImageSource::describe(path, 400, 400);
    // The path is the same but the key is not, so a descriptor made before the replacement does
    // not stand for the new file. The new key must still lead back to the path.
    EXPECT_NE(second.sourceAvatar.sourceKey, first.sourceAvatar.sourceKey);
    EXPECT_TRUE(FileImageSource::pathOf(second.sourceAvatar.sourceKey).equals(path));
    const os::RefPtr<graphics::Bitmap> after = FileImageSource::decodeFitted(path, 400, 400);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->width(), 60);
    EXPECT_EQ(after->height(), 90);
}

TEST(FileImageSourceTest, PathsAreKeptUnderTheCrcOfTheirUtf16Bytes) {
    // The high byte of each code unit takes part: "a" is hashed as the
    // two bytes 61 00, whose CRC-32 differs from that of the one byte 61.
    const os::String path(u"\\pictures\\a.png");
    // No file is written for this test: the descriptor is made from the path alone. The box is
    // clamped to 0..65535 rather than wrapped; 70000 cut to 16 bits would give 4464.
    const graphics::ImageSpec d = FileImageSource::describe(path, 70000, -3);
    EXPECT_EQ(d.kind, 11);
    EXPECT_EQ(d.sourceAvatar.sourceKey, FileImageSource::keyOf(path));
    EXPECT_EQ(d.sourceAvatar.width, 65535);
    EXPECT_EQ(d.sourceAvatar.height, 0);
    EXPECT_EQ(d.sourceAvatar.asynchronous, 0);
    EXPECT_TRUE(FileImageSource::pathOf(d.sourceAvatar.sourceKey).equals(path));
    EXPECT_EQ(FileImageSource::keyOf(os::String(u"a")), 0x3D3F4819u);
    EXPECT_NE(FileImageSource::keyOf(os::String(u"\\pictures\\b.png")), d.sourceAvatar.sourceKey);
}

// The tighter side sets the scale, and neither side falls below 1: for 1000 x 10 in a box of 7 x
// 50 the height would be 10 x 7 / 1000, which truncates to 0 and is held at 1.
TEST(FileImageSourceTest, PicturesAreFittedIntoTheBoxKeepingTheirProportions) {
    const struct Case {
        const char* what;
        std::int32_t width, height, maxWidth, maxHeight;
        Size expected;  // {0, 0}: no picture
    } cases[] = {
        {"fits: kept as it is", 40, 30, 40, 30, {40, 30}},
        {"wider than the box", 1600, 400, 100, 100, {100, 25}},
        {"taller than the box", 300, 2000, 200, 100, {15, 100}},
        {"one side needs many halvings", 1000, 10, 7, 50, {7, 1}},
        {"a line never becomes nothing", 1000, 1, 10, 10, {10, 1}},
        {"a box of no width", 40, 30, 0, 30, {0, 0}},
        {"a box of negative height", 40, 30, 40, -1, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto picture = os::RefPtr<graphics::Bitmap>::adopt(new graphics::Bitmap(c.width, c.height));
        picture->fillRect(graphics::Rect(0, 0, c.width, c.height), 0xFF3366CCu);
        const os::RefPtr<graphics::Bitmap> fitted =
            FileImageSource::fitInto(picture, c.maxWidth, c.maxHeight);
        if (c.expected == Size{0, 0}) {
            EXPECT_FALSE(fitted);
            continue;
        }
        ASSERT_TRUE(fitted);
        EXPECT_EQ((Size{fitted->width(), fitted->height()}), c.expected);
        if (c.width <= c.maxWidth && c.height <= c.maxHeight) {
            // A picture that already fits comes back as the same object, not a copy, so drawing
            // into the result would change the source too.
            EXPECT_EQ(fitted.get(), picture.get());
        }
        // A plain picture stays the same colour however it is shrunk.
        graphics::Color corner = 0;
        fitted->getPixel(corner, fitted->width() - 1, fitted->height() - 1);
        EXPECT_EQ(corner, 0xFF3366CCu);
    }
    EXPECT_FALSE(FileImageSource::fitInto(nullptr, 10, 10));
}

}  // namespace
}  // namespace ui
