/*
 * Checks the painting of the avatar header by recording the calls it makes and comparing their
 * order and arguments. A fake frame service and a fake header append to the same list, owned by
 * the fixture, which makes the order across the two comparable. Their drawing calls also fill
 * rectangles on a real bitmap, which is saved for a look by eye. The frame service has to be
 * installed before painting, and the fixture takes it out again after each test.
 */
#include "screens/friends/common/AvatarHeaderPaint.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "graphics/imagecache/ImageServices.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Image.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/ImageSpec.h"
#include "graphics/testing/LookPng.h"

namespace screens {
namespace {

using graphics::Canvas;
using graphics::ImageSpec;
using graphics::Picture;
using graphics::Rect;

// One call of the painting, with what it was given.
struct Call {
    // Canvas and rectangle can be left out because setImage receives neither.
    Call(std::string what, const Canvas* canvas = nullptr, Rect rect = Rect())
        : what(std::move(what)), canvas(canvas), rect(rect) {}

    std::string what;
    const Canvas* canvas = nullptr;
    Rect rect;
    // A copy, because the frame descriptor is a local of paint and is gone when the test compares
    // it.
    ImageSpec descriptor;
    // Serves only to compare identities: the picture is a local of paint, so this pointer must not
    // be followed once paint has returned.
    const Picture* picture = nullptr;
    std::int32_t number = -1;  // the avatar flag or the content state
    // For setImage the size asked for, for drawTexts the picture's size at that moment. Copied,
    // since the picture cannot be read afterwards.
    std::int32_t width = 0, height = 0;
};

// One colour for each part, so that the parts can be told apart in the saved image.
constexpr graphics::Color kFrameColour = 0xFFC08040;
constexpr graphics::Color kGreyFrameColour = 0xFF909090;
constexpr graphics::Color kBorderColour = 0xFF303030;
constexpr graphics::Color kAvatarColour = 0xFF40A0F0;
constexpr graphics::Color kStatusColour = 0xFF20C020;
constexpr graphics::Color kTextColour = 0xFF202020;
// Where the fake window layer puts the content of a frame.
constexpr std::int32_t kContentLeft = 76;

// The window layer's frames, recorded; each call also draws a stand-in so the
// result can be looked at.
class RecordingFrames : public graphics::FrameServices {
public:
    // Keeps a reference, so the list must outlive this object.
    explicit RecordingFrames(std::vector<Call>& calls) : calls_(calls) {}

    os::RefPtr<graphics::Bitmap> renderScaled(graphics::PictureList&, const ImageSpec&) override {
        // Records a failure without ending the test; the empty result lets the caller carry on.
        ADD_FAILURE() << "renderScaled is not part of painting a header";
        return {};
    }
    os::RefPtr<graphics::SharedImage> makeScaledImage(const ImageSpec&, graphics::Point, float, float,
                                                      std::int32_t) override {
        ADD_FAILURE() << "makeScaledImage is not part of painting a header";
        return {};
    }
    void resolvePicture(graphics::PictureList&, Picture&, const ImageSpec&) override {
        ADD_FAILURE() << "resolvePicture is not part of painting a header";
    }
    void setImage(Picture& picture, const ImageSpec& descriptor, std::int32_t width,
                  std::int32_t height) override {
        Call call{"setImage"};
        call.descriptor = descriptor;
        call.picture = &picture;
        call.width = width;
        call.height = height;
        calls_.push_back(call);
        // Marks the picture as laid out. FakeHeader::drawTexts later reads these values, which
        // shows whether it was handed this picture or an untouched one.
        picture.width = width;
        picture.height = height;
        picture.left = kContentLeft;
    }
    void drawBox(Canvas& canvas, const Rect& rect, const ImageSpec& frame) override {
        Call call{"drawBox", &canvas, rect};
        call.descriptor = frame;
        calls_.push_back(call);
        // Effect 2 is drawn grey, so the disabled header looks different in the saved image as
        // well as in the record.
        canvas.fillRectBordered(rect, frame.effect == 2 ? kGreyFrameColour : kFrameColour, kBorderColour);
    }
    void drawContent(Canvas& canvas, const Rect& rect, const Picture& picture, const ImageSpec& content,
                     std::int32_t state) override {
        Call call{"drawContent", &canvas, rect};
        call.descriptor = content;
        call.picture = &picture;
        call.number = state;
        calls_.push_back(call);
        // A square of 16 by 16, set 6 in from the top right corner: for bounds of (10, 20, 230,
        // 92) it covers (208, 26, 224, 42).
        canvas.fillRect(Rect(rect.x1 - 22, rect.y0 + 6, rect.x1 - 6, rect.y0 + 22), kStatusColour);
    }

private:
    std::vector<Call>& calls_;
};

// Gives fixed answers about the widget's state and records the two drawing calls that paint makes
// on the widget itself. The images are held by reference, so the descriptors must outlive the
// header; it also means that paint gets the fixture's own frame descriptor, and the test can see
// whether that one was changed.
class FakeHeader : public AvatarHeader {
public:
    FakeHeader(std::vector<Call>& calls, Rect bounds, bool disabled, const ImageSpec& frame,
               const ImageSpec& status)
        : calls_(calls), bounds_(bounds), disabled_(disabled), frame_(frame), status_(status) {}

    Rect getBounds() const override { return bounds_; }
    bool isDisabled() const override { return disabled_; }
    const ImageSpec& frameImage() const override { return frame_; }
    const ImageSpec& statusImage() const override { return status_; }
    void drawAvatar(Canvas& canvas, const Rect& rect, std::int32_t flag) override {
        Call call{"drawAvatar", &canvas, rect};
        call.number = flag;
        calls_.push_back(call);
        // Always 56 wide, with 8 free above and below: 56 by 56 in a header 72 high, 56 by 48 in
        // one 64 high.
        canvas.fillRect(Rect(rect.x0 + 8, rect.y0 + 8, rect.x0 + 8 + 56, rect.y1 - 8), kAvatarColour);
    }
    void drawTexts(Canvas& canvas, const Rect& rect, const Picture& picture) override {
        Call call{"drawTexts", &canvas, rect};
        call.picture = &picture;
        call.width = picture.width;
        call.height = picture.height;
        calls_.push_back(call);
        // Two text lines from the picture's content margin (1 px without one).
        const std::int32_t x = rect.x0 + (picture.left ? picture.left : 1);
        // For a header at (10, 20) with a laid out picture, x is 10 + 76 = 86, clear of the
        // avatar, which ends at 74.
        canvas.fillRect(Rect(x, rect.y0 + 14, x + 90, rect.y0 + 24), kTextColour);
        canvas.fillRect(Rect(x, rect.y0 + 34, x + 60, rect.y0 + 42), kTextColour);
    }

private:
    std::vector<Call>& calls_;
    Rect bounds_;
    bool disabled_;
    const ImageSpec& frame_;
    const ImageSpec& status_;
};

// Reduces the record to names, so that one comparison covers both the order and the number of
// calls, and a mismatch prints readably.
std::vector<std::string> namesOf(const std::vector<Call>& calls) {
    std::vector<std::string> names;
    for (const Call& call : calls) names.push_back(call.what);
    return names;
}

class AvatarHeaderPaintTest : public ::testing::Test {
protected:
    // The installed service is a local of the test body. Left in place it would be a dangling
    // pointer, and the test that needs no service would find one. This runs after a failed
    // assertion too.
    void TearDown() override { graphics::FrameServices::setCurrent(nullptr); }

    // A highlighted frame, to show that painting sets the effect itself.
    const ImageSpec frame_{u"friends_header_frame.png", 41, 1, 0, 1, 1, nullptr};
    const ImageSpec status_{u"friends_status_online.png", 42, 1, 0, 0, 1, nullptr};
    std::vector<Call> calls_;
};

TEST_F(AvatarHeaderPaintTest, FrameAvatarContentAndTextsInOrder) {
    struct Case {
        const char* look;
        bool disabled;
        std::int32_t effect;
    };
    for (const Case& c : {Case{"AvatarHeader-Enabled", false, 0}, Case{"AvatarHeader-Disabled", true, 2}}) {
        SCOPED_TRACE(c.look);
        // The fakes only append, so the calls of the previous case have to go before the fixed
        // indexes below can hold.
        calls_.clear();
        RecordingFrames frames(calls_);
        graphics::FrameServices::setCurrent(&frames);
        // Away from the origin and wider than high, so that a lost offset or swapped sides would
        // show.
        const Rect bounds(10, 20, 10 + 220, 20 + 72);
        FakeHeader header(calls_, bounds, c.disabled, frame_, status_);
        graphics::Bitmap bitmap(240, 100);
        graphics::PainterCanvas canvas(&bitmap);
        canvas.fillRect(Rect(0, 0, 240, 100), 0xFFFFFFFF);

        header.paint(canvas);
        graphics::testing::saveForLooking(bitmap, c.look);

        // An assertion that ends the test, because the checks below index the list up to 4.
        ASSERT_EQ(namesOf(calls_), (std::vector<std::string>{"drawBox", "drawAvatar", "setImage",
                                                             "drawContent", "drawTexts"}));
        for (const Call& call : calls_) {
            // Its record has neither canvas nor rectangle to compare.
            if (call.what == "setImage") continue;
            EXPECT_EQ(call.canvas, &canvas) << call.what;
            EXPECT_EQ(call.rect, bounds) << call.what;
        }
        // The frame is the state's frame with the effect of the enabled state.
        ImageSpec expectedFrame = frame_;
        expectedFrame.effect = c.effect;
        EXPECT_TRUE(ImageSpec::equals(calls_[0].descriptor, expectedFrame));
        EXPECT_EQ(calls_[0].descriptor.effect, c.effect);
        EXPECT_EQ(frame_.effect, 1) << "the widget's own descriptor stays as it was";

        EXPECT_EQ(calls_[1].number, 0);

        // One picture, laid out for the widget's size, serves content and texts.
        const Call& set = calls_[2];
        EXPECT_TRUE(ImageSpec::equals(set.descriptor, expectedFrame));
        EXPECT_EQ(set.width, 220);
        EXPECT_EQ(set.height, 72);
        const Call& content = calls_[3];
        EXPECT_EQ(content.picture, set.picture);
        EXPECT_TRUE(ImageSpec::equals(content.descriptor, status_));
        // The content state is 1 for the disabled header too; being disabled shows only in the
        // frame's effect.
        EXPECT_EQ(content.number, 1);
        const Call& texts = calls_[4];
        EXPECT_EQ(texts.picture, set.picture);
        EXPECT_EQ(texts.width, 220);
        EXPECT_EQ(texts.height, 72);
    }
}

// No service is installed here, so paint has to leave out the frame and the status image and still
// call the widget's own two drawing methods.
TEST_F(AvatarHeaderPaintTest, WithoutFrameServicesOnlyTheWidgetDraws) {
    const Rect bounds(0, 0, 200, 64);
    FakeHeader header(calls_, bounds, false, frame_, status_);
    graphics::Bitmap bitmap(200, 64);
    graphics::PainterCanvas canvas(&bitmap);
    canvas.fillRect(Rect(0, 0, 200, 64), 0xFFFFFFFF);

    header.paint(canvas);
    graphics::testing::saveForLooking(bitmap, "AvatarHeader-NoFrames");

    ASSERT_EQ(namesOf(calls_), (std::vector<std::string>{"drawAvatar", "drawTexts"}));
    EXPECT_EQ(calls_[0].rect, bounds);
    // The texts get the picture as made, never laid out.
    EXPECT_EQ(calls_[1].width, 1);
    EXPECT_EQ(calls_[1].height, 1);
}

}  // namespace
}  // namespace screens
