// The producers of composed pictures: the shaded disc, boxed images and the
// kinds the window layer and the friends service make (through fakes of
// theirs), and skin vector images alone or inside a frame, with their sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/imagecache/ImageProducers.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/pictures/GuidancePicture.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Image.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/ImageSpec.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/SkinFileServer.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {
namespace {

using testing::nativeAt;

// The cache side: answers getBitmap by producing with the same producers (as the cache
// does on a miss) and remembers what it was asked.
class ProducingCache : public BitmapSource {
public:
    ProducingCache(ImageProducers& producers, SkinProvider* skin) : producers_(producers), skin_(skin) {}
    os::RefPtr<Bitmap> getBitmap(const ImageSpec& descriptor) override {
        asked.push_back(descriptor);
        return producers_.make(descriptor, *this, skin_);
    }
    PictureList& pictures() override { return pictures_; }
    std::vector<ImageSpec> asked;

private:
    ImageProducers& producers_;
    SkinProvider* skin_;
    PictureList pictures_;
};

os::RefPtr<Bitmap> produce(const ImageSpec& descriptor, SkinProvider* skin = nullptr) {
    ImageProducers producers;
    ProducingCache cache(producers, skin);
    return producers.make(descriptor, cache, skin);
}

std::uint32_t alphaOf(std::uint32_t v) { return v >> 24; }

// Channel by channel within a few steps: blurs, blends and coverage round.
bool near(Color a, Color b, int steps = 4) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d > steps || d < -steps) return false;
    }
    return true;
}

// --- Kind 4 ---------------------------------------------------------------------

constexpr Color kLight = 0xFFF0E0C0u;
constexpr Color kDark = 0xFF602010u;
constexpr Color kMark = 0xFF204080u;

TEST(ShadedDiscProducer, ShadedDiscInsideATransparentSquare) {
    const std::int32_t r = 24, side = 2 * r + 1;
    const os::RefPtr<Bitmap> disc = produce(ImageSpec::shadedDisc(r, kLight, kDark, kMark));
    ASSERT_TRUE(disc);
    ASSERT_EQ(disc->width(), side);
    ASSERT_EQ(disc->height(), side);
    // Corners lie outside the disc and its soft rim.
    for (const auto& [x, y] :
         {std::pair{0, 0}, std::pair{side - 1, 0}, std::pair{0, side - 1}, std::pair{side - 1, side - 1}})
        EXPECT_EQ(nativeAt(*disc, x, y), 0u) << x << "," << y;
    // Inside it is opaque, lighter up and left than down and right.
    const auto brightness = [&](std::int32_t x, std::int32_t y) {
        const std::uint32_t v = nativeAt(*disc, x, y);
        return (v & 0xFF) + ((v >> 8) & 0xFF) + ((v >> 16) & 0xFF);
    };
    for (std::int32_t y = 6; y < side - 6; ++y) EXPECT_EQ(alphaOf(nativeAt(*disc, r + 5, y)), 255u) << y;
    EXPECT_GT(brightness(r - 9, r - 9), brightness(r + 9, r + 9) + 60);
    // The axes cross the centre in the mark colour.
    EXPECT_TRUE(near(nativeAt(*disc, r, r - 10), kMark));
    EXPECT_TRUE(near(nativeAt(*disc, r - 10, r), kMark));
    testing::saveForLooking(*disc, "producer_shaded_disc");
}

// Small discs have no room for a grid (and must not loop looking for one).
TEST(ShadedDiscProducer, SmallAndInvalidRadii) {
    for (const std::int32_t r : {0, 1, 2, 3, 4, 5, 6}) {
        const os::RefPtr<Bitmap> disc = produce(ImageSpec::shadedDisc(r, kLight, kDark, kMark));
        ASSERT_TRUE(disc) << r;
        EXPECT_EQ(disc->width(), 2 * r + 1);
        EXPECT_EQ(disc->height(), 2 * r + 1);
    }
    EXPECT_FALSE(produce(ImageSpec::shadedDisc(-1, kLight, kDark, kMark)));
}

// --- Kind 5 ---------------------------------------------------------------------

constexpr Color kRoad = 0xFFC8C8C8u, kOutline = 0xFF404040u, kRoute = 0xFF10A0F0u;

// The producer draws what the junction drawing gives for the descriptor's fields, with
// antialiasing on, in the road, outline and route colours (the fourth takes no part).
TEST(GuidancePictureProducer, DrawsTheJunctionOfTheDescriptor) {
    const struct {
        const char* name;
        std::int32_t turn, type;
        std::uint8_t flag;
        std::uint32_t exits;
    } cases[] = {
        {"right_with_exits", 90, 2, 0, 0xFF5A2D87u},
        {"straight_type0", -60, 0, 0, 0xFFFFFF00u},
        {"roundabout_left", 120, 7, 1, 0xFF5A2D00u},
        {"uturn_9", 180, 9, 0, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        const ImageSpec d = ImageSpec::guidancePicture(Point{96, 72}, c.turn, c.type, c.flag, c.exits, kRoad,
                                                       kOutline, kRoute, 0xFF00FF00u);
        const os::RefPtr<Bitmap> made = produce(d);
        ASSERT_TRUE(made) << c.name;
        ASSERT_EQ(made->width(), 96);
        ASSERT_EQ(made->height(), 72);

        Bitmap direct(96, 72);
        direct.fillRect(Rect{0, 0, 96, 72}, 0);
        direct.setAntialias(1, 1);
        GuidancePicture::draw(direct, Rect{0, 0, 96, 72}, static_cast<float>(c.turn), c.type, c.flag,
                              &c.exits, kRoad, kOutline, kRoute);
        std::int32_t routePixels = 0;
        for (std::int32_t y = 0; y < 72; ++y) {
            for (std::int32_t x = 0; x < 96; ++x) {
                ASSERT_EQ(nativeAt(*made, x, y), nativeAt(direct, x, y)) << c.name << " " << x << "," << y;
                if (nativeAt(*made, x, y) == kRoute) ++routePixels;
            }
        }
        EXPECT_GT(routePixels, 100) << c.name;
        testing::saveForLooking(*made, std::string("producer_guidance_") + c.name);
    }
}

// A picture without width or height has no scale to draw at: it stays an empty picture.
TEST(GuidancePictureProducer, NoAreaGivesAnEmptyPicture) {
    for (const Point size : {Point{0, 40}, Point{40, 0}, Point{0, 0}}) {
        const os::RefPtr<Bitmap> made =
            produce(ImageSpec::guidancePicture(size, 45, 2, 0, 0xFFFFFFFFu, kRoad, kOutline, kRoute, 0));
        ASSERT_TRUE(made);
        EXPECT_EQ(made->width(), size.x);
        EXPECT_EQ(made->height(), size.y);
    }
    EXPECT_FALSE(produce(
        ImageSpec::guidancePicture(Point{-5, 40}, 45, 2, 0, 0xFFFFFFFFu, kRoad, kOutline, kRoute, 0)));
}

// --- The window layer's kinds -------------------------------------------------------

// Draws boxes as fills of the frame's id and content as fills of the content id, and
// records every call.
class FakeFrames : public FrameServices {
public:
    os::RefPtr<Bitmap> renderScaled(PictureList& pictures, const ImageSpec& scaled) override {
        scaledList = &pictures;
        os::RefPtr<Bitmap> b =
            os::RefPtr<Bitmap>::adopt(new Bitmap(scaled.scaled.width, scaled.scaled.height));
        b->fillRect(Rect{0, 0, scaled.scaled.width, scaled.scaled.height}, 0xFF123456u);
        return b;
    }
    os::RefPtr<SharedImage> makeScaledImage(const ImageSpec&, Point, float, float, std::int32_t) override {
        return nullptr;
    }
    void resolvePicture(PictureList&, Picture&, const ImageSpec&) override {}
    void setImage(Picture& picture, const ImageSpec& descriptor, std::int32_t width,
                  std::int32_t height) override {
        picture.imageId = descriptor.named.id;
        picture.width = width;
        picture.height = height;
        picture.left = picture.top = picture.right = picture.bottom = 4;
        setImages.push_back(descriptor);
    }
    void drawBox(Canvas& canvas, const Rect& rect, const ImageSpec& frame) override {
        boxes.push_back(frame);
        canvas.fillRect(rect, 0xFF000000u | static_cast<Color>(frame.named.id));
    }
    void drawContent(Canvas& canvas, const Rect& rect, const Picture& picture, const ImageSpec& content,
                     std::int32_t state) override {
        contents.push_back(content);
        EXPECT_EQ(picture.imageId, boxes.back().named.id);
        EXPECT_EQ(state, 0);
        canvas.fillRect(Rect{rect.x0 + picture.left, rect.y0 + picture.top, rect.x1 - picture.right,
                             rect.y1 - picture.bottom},
                        0xFF000000u | static_cast<Color>(content.named.id));
    }
    PictureList* scaledList = nullptr;
    std::vector<ImageSpec> boxes, contents, setImages;
};

class InstalledFrames {
public:
    InstalledFrames() { FrameServices::setCurrent(&frames); }
    ~InstalledFrames() { FrameServices::setCurrent(nullptr); }
    FakeFrames frames;
};

ImageSpec namedById(std::int32_t id) {
    ImageSpec d;
    d.initNamedById(id, 0, 4, nullptr);
    return d;
}

TEST(BoxedImageProducer, FrameStretchedWithTheContentInside) {
    const std::int32_t content = 0x77;
    const ImageSpec boxed = ImageSpec::scaledFrame(Point{30, 20}, namedById(0x55), &content, 0.5f, -1.0f);
    {
        // Without a window layer: the cleared bitmap of the size.
        const os::RefPtr<Bitmap> bare = produce(boxed);
        ASSERT_TRUE(bare);
        EXPECT_EQ(bare->width(), 30);
        EXPECT_EQ(bare->height(), 20);
        EXPECT_EQ(nativeAt(*bare, 15, 10), 0u);
    }
    InstalledFrames installed;
    const os::RefPtr<Bitmap> box = produce(boxed);
    ASSERT_TRUE(box);
    ASSERT_EQ(installed.frames.boxes.size(), 1u);
    ASSERT_EQ(installed.frames.contents.size(), 1u);
    ASSERT_EQ(installed.frames.setImages.size(), 1u);
    // Both go as still, required kind-1 images, whatever the frame's own record said.
    for (const ImageSpec* d :
         {&installed.frames.boxes[0], &installed.frames.contents[0], &installed.frames.setImages[0]}) {
        EXPECT_EQ(d->kind, 1);
        EXPECT_EQ(d->named.required, 1);
        EXPECT_EQ(d->named.frames, 1);
    }
    EXPECT_EQ(installed.frames.boxes[0].named.id, 0x55);
    EXPECT_EQ(installed.frames.contents[0].named.id, content);
    EXPECT_EQ(nativeAt(*box, 1, 1), 0xFF000055u);
    EXPECT_EQ(nativeAt(*box, 15, 10), 0xFF000077u);
    EXPECT_EQ(nativeAt(*box, 26, 16), 0xFF000055u);
}

TEST(ImageProducers, ScaledImagesAndAvatarsComeFromTheirLayers) {
    const ImageSpec scaled = ImageSpec::scaledImage(Point{12, 8}, namedById(3), 0.5f, 0.5f);
    const ImageSpec friendAvatar = ImageSpec::friendAvatarImage(42, 7);
    const ImageSpec sourceAvatar = ImageSpec::sourceAvatarImage(0xABCD, 16, 16, 0);
    // Nothing installed: no image.
    EXPECT_FALSE(produce(scaled));
    EXPECT_FALSE(produce(friendAvatar));
    EXPECT_FALSE(produce(sourceAvatar));

    class FakeAvatars : public AvatarSource {
    public:
        os::RefPtr<Bitmap> makeFriendAvatar(const ImageSpec& d) override {
            friendOwner = d.friendAvatar.owner;
            return os::RefPtr<Bitmap>::adopt(new Bitmap(5, 5));
        }
        os::RefPtr<Bitmap> makeSourceAvatar(const ImageSpec& d) override {
            sourceKey = d.sourceAvatar.sourceKey;
            return os::RefPtr<Bitmap>::adopt(new Bitmap(d.sourceAvatar.width, d.sourceAvatar.height));
        }
        void cancelPending() override {}
        std::uint32_t friendOwner = 0, sourceKey = 0;
    } avatars;
    AvatarSource::setCurrent(&avatars);
    InstalledFrames installed;

    ImageProducers producers;
    ProducingCache cache(producers, nullptr);
    const os::RefPtr<Bitmap> s = producers.make(scaled, cache, nullptr);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->width(), 12);
    EXPECT_EQ(installed.frames.scaledList, &cache.pictures());
    const os::RefPtr<Bitmap> f = producers.make(friendAvatar, cache, nullptr);
    ASSERT_TRUE(f);
    EXPECT_EQ(avatars.friendOwner, 42u);
    const os::RefPtr<Bitmap> a = producers.make(sourceAvatar, cache, nullptr);
    ASSERT_TRUE(a);
    EXPECT_EQ(avatars.sourceKey, 0xABCDu);
    EXPECT_EQ(a->width(), 16);
    AvatarSource::setCurrent(nullptr);
}

// --- Kind 12 --------------------------------------------------------------------

// A frame 100 x 60 whose content area (NCA) is 80 x 40 at (10, 10) and whose inner
// area (NIA) is 60 x 30 at (20, 15): a grey plate with a dark rim.
const char* const kFrameSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="60" viewBox="0 0 100 60">
  <rect x="0" y="0" width="100" height="60" fill="#303030"/>
  <rect x="4" y="4" width="92" height="52" fill="#b0b0b0"/>
  <rect id="NCA" x="10" y="10" width="80" height="40" fill="none"/>
  <rect id="NIA" x="20" y="15" width="60" height="30" fill="none"/>
</svg>)";

// A red disc on a 40 x 40 canvas.
const char* const kContentSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40" viewBox="0 0 40 40">
  <circle cx="20" cy="20" r="20" fill="#ff0000"/>
</svg>)";

constexpr std::int16_t kFrameId = 7, kContentId = 5;

struct VectorSkin {
    VectorSkin() {
        files.put(kFrameId, std::string(kFrameSvg));
        files.put(0, std::string(kFrameSvg));
        files.put(kContentId, std::string(kContentSvg));
        files.put(11, std::string(
                          "<svg width=\"10\" height=\"10\"><rect x=\"1\" y=\"1\" width=\"5\""));  // cut short
        // Binary, cut short inside its shapes (a whole header, no count) and inside its header.
        std::string header("VGPB\x01\x00\x00\x00", 8);
        for (int i = 0; i < 10; ++i) header += std::string("\x00\x00\x20\x41", 4);  // 10.0f
        files.put(12, header);
        files.put(13, header.substr(0, 10));
    }
    testing::SkinFileServer files;
};

// Natural sizes (1 x 1 asks for the image's own): the whole image 100 x 60, its NCA
// 80 x 40, its NIA 60 x 30.  The first fit mode is for frame ids above 0 only.
TEST(VectorImageProducer, FitModeByFrameId) {
    VectorSkin skin;
    const struct {
        std::int16_t frame, content;
        Point size;
    } cases[] = {
        {-1, kContentId, {40, 40}},  // content alone, second mode (NIA) of an image without one
        {0, -1, {60, 30}},           // frame 0: second mode, NIA
        {kFrameId, -1, {80, 40}},    // frame above 0: first mode, NCA
        {-1, 0, {60, 30}},           // image 0 as content: second mode
    };
    for (const auto& c : cases) {
        const ImageSpec d = ImageSpec::vectorImage(c.frame, c.content, 1, 1, 1, 2, 0.0f, 0.0f);
        ImageProducers producers;
        EXPECT_EQ(producers.vectorImageSize(d, &skin.files), c.size) << c.frame << "/" << c.content;
        ProducingCache cache(producers, &skin.files);
        const os::RefPtr<Bitmap> b = producers.make(d, cache, &skin.files);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->width(), c.size.x) << c.frame << "/" << c.content;
        EXPECT_EQ(b->height(), c.size.y) << c.frame << "/" << c.content;
        EXPECT_TRUE(cache.asked.empty());
    }
    // A given width: the height follows from it (mode 0, the whole image).
    const ImageSpec wide = ImageSpec::vectorImage(kFrameId, -1, 50, 1, 0, 2, 0.0f, 0.0f);
    const os::RefPtr<Bitmap> half = produce(wide, &skin.files);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->width(), 50);
    EXPECT_EQ(half->height(), 30);
    EXPECT_TRUE(near(nativeAt(*half, 25, 15), 0xFFB0B0B0u));
    EXPECT_TRUE(near(nativeAt(*half, 1, 15), 0xFF303030u));
    testing::saveForLooking(*half, "producer_vector_frame");
}

TEST(VectorImageProducer, ImagesThatCannotBeHadGiveOnePixel) {
    VectorSkin skin;
    // Sizes come from headers alone: a binary file cut inside its shapes still has one
    // (and a size given in full needs nothing more of it); one cut inside its header has
    // none, and text broken before its end does not parse at all.
    const struct {
        const char* what;
        std::int16_t frame, content;
        SkinProvider* provider;
        Point size;
    } cases[] = {
        {"no provider", -1, kContentId, nullptr, {0, 0}},
        {"no file", -1, 99, &skin.files, {0, 0}},
        {"no ids", -1, -1, &skin.files, {0, 0}},
        {"damaged text", -1, 11, &skin.files, {0, 0}},
        {"binary cut in its shapes", 12, -1, &skin.files, {30, 30}},
        {"binary cut in its header", 13, -1, &skin.files, {0, 0}},
        {"framed, content missing", kFrameId, 99, &skin.files, {30, 30}},
        {"framed, frame missing", 98, kContentId, &skin.files, {0, 0}},
        {"framed, frame damaged", 11, kContentId, &skin.files, {0, 0}},
    };
    for (const auto& c : cases) {
        const ImageSpec d = ImageSpec::vectorImage(c.frame, c.content, 30, 30, 1, 2, 0.0f, 0.0f);
        const os::RefPtr<Bitmap> b = produce(d, c.provider);
        ASSERT_TRUE(b) << c.what;
        EXPECT_EQ(b->width(), 1) << c.what;
        EXPECT_EQ(b->height(), 1) << c.what;
        EXPECT_EQ(nativeAt(*b, 0, 0), 0u) << c.what;
        ImageProducers producers;
        EXPECT_EQ(producers.vectorImageSize(d, c.provider), c.size) << c.what;
    }
}

// Content in a frame: the frame's rendering comes from the cache as the frame alone, and
// the content is centred and fitted into the frame's inner area of a copy of it.
TEST(VectorImageProducer, ContentInsideAFrame) {
    VectorSkin skin;
    ImageProducers producers;
    ProducingCache cache(producers, &skin.files);
    const ImageSpec framed = ImageSpec::vectorImage(kFrameId, kContentId, 100, 60, 0, 0, 0.3f, 0.1f);
    const os::RefPtr<Bitmap> b = producers.make(framed, cache, &skin.files);
    ASSERT_TRUE(b);
    ASSERT_EQ(cache.asked.size(), 1u);
    EXPECT_TRUE(ImageSpec::equals(cache.asked[0], ImageSpec::frameOnly(framed)));
    EXPECT_EQ(cache.asked[0].vector.contentId, -1);
    ASSERT_EQ(b->width(), 100);
    ASSERT_EQ(b->height(), 60);
    // The NIA (20, 15, 60 x 30) holds a 30 x 30 disc centred at (50, 30).
    EXPECT_TRUE(near(nativeAt(*b, 50, 30), 0xFF0000FFu));
    EXPECT_TRUE(near(nativeAt(*b, 50, 17), 0xFF0000FFu));
    EXPECT_TRUE(near(nativeAt(*b, 50, 12), 0xFFB0B0B0u));
    EXPECT_TRUE(near(nativeAt(*b, 30, 30), 0xFFB0B0B0u));
    EXPECT_TRUE(near(nativeAt(*b, 1, 1), 0xFF303030u));
    testing::saveForLooking(*b, "producer_vector_framed_content");

    // The cached frame is not drawn into.
    const os::RefPtr<Bitmap> frame = producers.make(ImageSpec::frameOnly(framed), cache, &skin.files);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(near(nativeAt(*frame, 50, 30), 0xFFB0B0B0u));
}

// Headers are read once per id and kept until cleared; the inner rectangle comes from
// the same header.
TEST(VectorImageProducer, HeadersAreKeptUntilCleared) {
    VectorSkin skin;
    ImageProducers producers;
    const ImageSpec d = ImageSpec::vectorImage(kFrameId, -1, 200, 1, 0, 2, 0.0f, 0.0f);
    EXPECT_EQ(producers.vectorImageSize(d, &skin.files), (Point{200, 120}));
    EXPECT_EQ(skin.files.opens, 1);
    EXPECT_EQ(producers.vectorImageSize(d, &skin.files), (Point{200, 120}));
    EXPECT_EQ(producers.vectorImageInnerRect(d, &skin.files), Rect(40, 30, 160, 90));
    EXPECT_EQ(skin.files.opens, 1);
    // Even a skin gone: the header is still known.
    EXPECT_EQ(producers.vectorImageSize(d, nullptr), (Point{200, 120}));
    producers.clearVectorHeaders();
    EXPECT_EQ(producers.vectorImageSize(d, nullptr), (Point{0, 0}));
    EXPECT_EQ(producers.vectorImageInnerRect(d, nullptr), Rect(0, 0, 0, 0));
    EXPECT_EQ(producers.vectorImageSize(d, &skin.files), (Point{200, 120}));
    EXPECT_EQ(skin.files.opens, 2);

    // Loading a whole image for a picture records its header as well.
    producers.clearVectorHeaders();
    ProducingCache cache(producers, &skin.files);
    ASSERT_TRUE(producers.make(d, cache, &skin.files));
    EXPECT_EQ(producers.vectorImageSize(d, nullptr), (Point{200, 120}));
}

}  // namespace
}  // namespace graphics
