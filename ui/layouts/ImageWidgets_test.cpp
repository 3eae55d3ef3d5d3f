// Picture and background widgets sized and drawn through an image cache of
// marker-bordered test pictures and a fake skin.
#include "ui/layouts/ImageWidgets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Image.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeSkin.h"
#include "graphics/testing/SkinFileServer.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/core/WidgetFrames.h"
#include "ui/testing/NinePatchBuilder.h"
#include "ui/testing/RecordingCanvas.h"
#include "ui/testing/TestWidget.h"

namespace ui {
namespace {

using graphics::ImageSpec;
using graphics::Point;
using graphics::Rect;
using testing::FixtureImageCache;
using testing::NinePatchBuilder;
using testing::RecordingCanvas;
using testing::TestWidget;

constexpr graphics::Color kRun = 0x40000000u;  // content runs that carry no default-state swap

// The toolkit as the application sets it up: the image cache with the frames installed, and a skin.
class ImageWidgetsTest : public ::testing::Test {
protected:
    ImageWidgetsTest() : frames_(cache_) {
        graphics::FrameServices::setCurrent(&frames_);
        Toolkit::setImageCache(&cache_);
    }
    // The globals point into this fixture, so they are cleared before its members are destroyed.
    // The skin provider is cleared as well, for the test that installs one.
    ~ImageWidgetsTest() override {
        Toolkit::setImageCache(nullptr);
        Toolkit::setSkinProvider(nullptr);
        graphics::FrameServices::setCurrent(nullptr);
    }

    // 20 x 12, stretching inside its content area; content margins 3 left and right, 2 top
    // and bottom.
    static NinePatchBuilder panel() {
        // Each pair is a start and a length. Content columns 3 to 17 of 20 leave 3 on the right,
        // and content rows 2 to 10 of 12 leave 2 below.
        NinePatchBuilder b(20, 12);
        b.stretchColumns(5, 10).stretchRows(4, 4).contentColumns(3, 14, kRun).contentRows(2, 8, kRun);
        return b;
    }

    // The image the cache hands out for a descriptor (it keeps one per descriptor).
    graphics::Image* imageOf(const ImageSpec& image, std::int32_t flag = 1) {
        // The temporary reference ends here, so the raw pointer relies on the cache still holding
        // the image. It serves for comparing identity, and the flag must match the one the widget
        // passes.
        return cache_.get(image, flag).get();
    }

    // Declared before frames_, which is built from it: members are constructed in this order and
    // destroyed in reverse, so the cache outlives its user.
    FixtureImageCache cache_;
    WidgetFrames frames_;
    graphics::testing::ScopedSkin skin_;
    RecordingCanvas canvas_;
};

// --- ImageBox -----------------------------------------------------------------------------

TEST_F(ImageWidgetsTest, ImageBoxTakesItsImagesSize) {
    // The marker border adds one pixel on each side, so a 13 x 7 body measures 15 x 9 as a plain
    // image.
    const ImageSpec named = cache_.add(40, NinePatchBuilder(13, 7).build());
    struct Case {
        const char* what;
        ImageSpec image;
        Size size;
    };
    const Case cases[] = {
        {"kind 0", ImageSpec(), {0, 0}},
        {"the image with the empty name", ImageSpec::noImage(), {0, 0}},
        {"a named image: its natural size", named, {15, 9}},
        {"a vector image: its own halves", ImageSpec::vectorImage(-1, 5, 40, 12, 0, 0, 0.0f, 0.0f), {40, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageBox box(nullptr, c.image);
        EXPECT_EQ(box.size(), c.size);
        box.setSize(Size{100, 100});  // its layout puts the image's size back
        EXPECT_EQ(box.size(), c.size);
    }
    // The vector box was sized without making an image.
    EXPECT_EQ(cache_.bitmapCount(), 1u);

    // A box of kind 0 must not reach the canvas at all, whether or not a cache is installed.
    ImageBox box(nullptr, ImageSpec());
    canvas_.take();
    box.paint(canvas_);
    EXPECT_TRUE(canvas_.calls().empty());
    // Rendering clears the dirty flag, so the flag checked below must come from setImage.
    box.render(canvas_);
    box.setImage(named);
    EXPECT_EQ(box.size(), (Size{15, 9}));
    EXPECT_TRUE(box.isDirty());
}

// The two images differ in size, 15 x 9 and 32 x 22 with their borders, so a box that wrongly
// followed the second one would show it.
TEST_F(ImageWidgetsTest, ImageBoxDrawsAtItsOwnSizeAndCanKeepTheBoxSize) {
    const ImageSpec first = cache_.add(41, NinePatchBuilder(13, 7).build());
    const ImageSpec second = cache_.add(42, NinePatchBuilder(30, 20).build());
    ImageBox box(nullptr, first);
    box.setPosition(Point{10, 20});
    box.render(canvas_);
    // Without this the dirty check after setImageKeepSize could pass on a flag left over from
    // construction.
    ASSERT_FALSE(box.isDirty());
    box.setImageKeepSize(second);
    EXPECT_EQ(box.size(), (Size{15, 9}));
    EXPECT_TRUE(box.isDirty());

    canvas_.take();
    box.paint(canvas_);
    ASSERT_EQ(canvas_.calls().size(), 1u);
    const RecordingCanvas::Call& call = canvas_.calls()[0];
    EXPECT_EQ(call.op, "image");
    EXPECT_EQ(call.image, imageOf(second));
    EXPECT_EQ(call.rect, (Rect{10, 20, 42, 42}));  // the whole image, wider than the box
    EXPECT_EQ(call.extra, 255u);
    EXPECT_EQ(call.perPixelAlpha, 1);

    graphics::Picture picture;
    box.picture(picture);
    EXPECT_EQ(picture.width, 15);
    EXPECT_EQ(picture.height, 9);
    // The laid-out picture counts the body without its marker border, hence 30 here although the
    // image drawn above is 32 wide.
    EXPECT_EQ(picture.naturalWidth, 30);
}

// --- BackgroundBox ------------------------------------------------------------------------

TEST_F(ImageWidgetsTest, BackgroundBoxIsNeverSmallerThanItsImage) {
    NinePatchBuilder frame(24, 24);
    frame.stretchColumns(8, 8).stretchRows(8, 8);
    const ImageSpec image = cache_.add(43, frame.build());
    TestWidget root(nullptr, "root");
    // The root is moved off the origin to show that the new box's position is set to 0, 0 and not
    // taken from its parent.
    root.setPosition(Point{5, 5});
    auto* box = new BackgroundBox(&root, image, Widget::kFillWidth);
    EXPECT_EQ(box->size(), (Size{24, 24}));
    EXPECT_EQ(box->position(), (Point{0, 0}));
    EXPECT_EQ(box->getFlags(), Widget::kFillWidth);

    // The middle case mixes the axes: the width asked is large enough and is kept, while the
    // height is raised to the image's 24.
    const struct {
        Size asked, got;
    } cases[] = {{{10, 10}, {24, 24}}, {{30, 10}, {30, 24}}, {{40, 50}, {40, 50}}};
    for (const auto& c : cases) {
        box->setSize(c.asked);
        EXPECT_EQ(box->size(), c.got);
    }

    // Stretched over the whole box.
    box->setPosition(Point{3, 4});
    canvas_.take();
    box->paint(canvas_);
    ASSERT_EQ(canvas_.calls().size(), 1u);
    // The last size asked was 40 x 50, so from 3, 4 the box reaches 43, 54.
    EXPECT_EQ(canvas_.calls()[0].rect, (Rect{3, 4, 43, 54}));
}

// --- ImageWidget --------------------------------------------------------------------------

TEST_F(ImageWidgetsTest, ImageWidgetWithoutChildTakesTheFramesSizeWhereItDoesNotStretch) {
    const ImageSpec stretching = cache_.add(50, panel().build());
    ImageWidget widget(nullptr, stretching, 1, 1);
    EXPECT_EQ(widget.size(), (Size{20, 12}));
    // The descriptor handed in was of kind 1; the panel wrapped it in one that carries a size.
    EXPECT_EQ(widget.frame().kind, 6);
    widget.setSize(Size{50, 30});
    EXPECT_EQ(widget.size(), (Size{50, 30}));
    // setSize writes the size through the descriptor's general words, and here it is read back
    // through the scaled view.
    EXPECT_EQ(widget.frame().scaled.width, 50);
    EXPECT_EQ(widget.frame().scaled.height, 30);
    EXPECT_EQ(widget.picture().width, 50);
    // Less than the frame can shrink to, so the panel stops at the frame's 20 x 12.
    widget.setSize(Size{4, 4});
    EXPECT_EQ(widget.size(), (Size{20, 12}));

    // No stretch runs are marked, so this frame cannot grow and a larger request falls back to 16
    // x 10.
    NinePatchBuilder rigid(16, 10);
    rigid.contentColumns(2, 12, kRun).contentRows(2, 6, kRun);
    ImageWidget fixed(nullptr, cache_.add(51, rigid.build()), 1, 1);
    fixed.setSize(Size{50, 30});
    EXPECT_EQ(fixed.size(), (Size{16, 10}));
}

TEST_F(ImageWidgetsTest, ImageWidgetPutsItsChildInsideTheFrameMargins) {
    const ImageSpec image = cache_.add(52, panel().build());
    ImageWidget widget(nullptr, image, 1, 1);
    widget.setPosition(Point{100, 50});

    // A child of 30 x 20 makes the panel the frame around it.
    auto* child = new TestWidget(&widget, "child");
    child->setSize(Size{30, 20});
    // The child joined the panel in its constructor, before it had a size. Calling the hook again
    // makes the panel measure the 30 x 20 child: 30 + 6 by 20 + 4 is 36 x 24.
    widget.onChildAdded(child);
    EXPECT_EQ(widget.size(), (Size{36, 24}));
    EXPECT_EQ(child->position(), (Point{103, 52}));
    EXPECT_EQ(child->size(), (Size{30, 20}));

    // The child takes what the margins leave of a new size.
    widget.setSize(Size{60, 40});
    EXPECT_EQ(widget.size(), (Size{60, 40}));
    EXPECT_EQ(widget.position(), (Point{100, 50}));
    EXPECT_EQ(child->position(), (Point{103, 52}));
    // The margins take 6 across and 4 down from 60 x 40.
    EXPECT_EQ(child->size(), (Size{54, 36}));

    // Laying out again from the child keeps a filling child off the frame.
    ImageWidget filled(nullptr, image, 1, 1);
    filled.setPosition(Point{100, 50});
    auto* fill = new TestWidget(nullptr, "fill", nullptr, Widget::kFillBoth);
    filled.addChild(fill);
    filled.setSize(Size{60, 40});
    EXPECT_EQ(fill->bounds(), (Rect{103, 52, 157, 88}));
    // Starts the layout at the child, the route by which Widget's own layout would spread it over
    // the whole panel. The bounds must come out the same as before.
    fill->relayoutUp();
    EXPECT_EQ(fill->bounds(), (Rect{103, 52, 157, 88}));
    EXPECT_EQ(filled.bounds(), (Rect{100, 50, 160, 90}));
    // The same check with the panel's layout called directly.
    filled.layout();
    EXPECT_EQ(fill->bounds(), (Rect{103, 52, 157, 88}));
}

TEST_F(ImageWidgetsTest, AChildAddedWithFillWidthKeepsThePanelsWidth) {
    const ImageSpec image = cache_.add(53, panel().build());
    ImageWidget widget(nullptr, image, 1, 1);
    widget.setSize(Size{80, 12});
    auto* child = new TestWidget(nullptr, "child", nullptr, Widget::kFillWidth);
    child->setSize(Size{10, 30});
    widget.addChild(child);
    // The width stays at the panel's 80 because the child fills it; the height follows the child,
    // 30 plus margins of 2 and 2.
    EXPECT_EQ(widget.size(), (Size{80, 34}));
    // The child asked for 10 but is given the content width, 80 less 6.
    EXPECT_EQ(child->size(), (Size{74, 30}));
}

TEST_F(ImageWidgetsTest, ARefusingChildIsAlignedByTheFrameWithItsFillBitsKept) {
    // The bottom-right corner places content centred across and at the bottom.
    NinePatchBuilder b = panel();
    b.corner(NinePatchBuilder::Corner::BottomRight, 0xFFFFFFFFu);
    const ImageSpec image = cache_.add(54, b.build());
    ImageWidget widget(nullptr, image, 1, 1);
    // The positions checked below rest on this: if the corner were not read as a placement, they
    // would say nothing about the frame's alignment.
    ASSERT_EQ(widget.picture().placement, 9u);
    widget.setPosition(Point{100, 50});

    // Refuses any width but takes heights; left- and top-aligned by its own flags.
    const std::int32_t own = Widget::kFillHeight | Widget::kAlignLeft | Widget::kAlignTop;
    auto* child = new TestWidget(nullptr, "child", nullptr, own);
    // A side other than 0 is held whatever size is set, and a 0 lets that side change. The width
    // therefore stays 10 while the height follows the panel.
    child->keptSize = Size{10, 0};
    child->setSize(Size{10, 4});
    widget.addChild(child);
    widget.setSize(Size{60, 40});

    EXPECT_EQ(widget.size(), (Size{20, 40}));        // the frame's width around the narrow child
    EXPECT_EQ(child->size(), (Size{10, 36}));        // its fill-height still honoured
    // The content area is 20 less 6, or 14 wide. The child leaves 4 of it, half of that goes on
    // the left, and 100 + 3 + 2 is 105.
    EXPECT_EQ(child->position(), (Point{105, 52}));  // centred across, not left-aligned
    EXPECT_EQ(child->getFlags(), own);

    // A child that does not fill height sits at the bottom of the content area.
    auto* low = new TestWidget(nullptr, "low", nullptr, Widget::kAlignTop);
    low->keptSize = Size{10, 4};
    ImageWidget second(nullptr, image, 1, 1);
    second.setPosition(Point{0, 0});
    second.addChild(low);
    second.setSize(Size{20, 30});
    // The child keeps 10 x 4, which with margins needs 16 x 8, so the frame's smallest size of 20
    // x 12 decides.
    EXPECT_EQ(second.size(), (Size{20, 12}));
    // Across, 3 plus half of the spare 4 gives 5. Down, the content area ends at 10 and the child
    // is 4 high, which puts it at 6 in spite of its own top alignment.
    EXPECT_EQ(low->position(), (Point{5, 6}));
    EXPECT_EQ(low->getFlags(), Widget::kAlignTop);
}

TEST_F(ImageWidgetsTest, AChangedFrameRepaintsWithoutTheDirtyFlag) {
    const ImageSpec first = cache_.add(55, panel().build());
    // Same measures as the first frame but painted differently, so changing to it cannot alter the
    // panel's size and set the dirty flag that way.
    const ImageSpec second = cache_.add(56, panel().paint(Rect{0, 0, 20, 12}, 0xFF0000FFu).build());
    TestWidget root(nullptr, "root");
    root.setSize(Size{200, 100});
    // The cache flag is 0 here, so the images compared below are fetched with 0 too.
    auto* widget = new ImageWidget(&root, first, 1, 0);
    widget->setSize(Size{40, 20});
    widget->setPosition(Point{10, 10});

    canvas_.take();
    root.render(canvas_);
    ASSERT_EQ(canvas_.callsOf("image").size(), 1u);
    EXPECT_EQ(canvas_.callsOf("image")[0].image, imageOf(widget->frame(), 0));
    EXPECT_EQ(canvas_.callsOf("image")[0].rect, (Rect{10, 10, 50, 30}));
    // Painting stored the frame as the last one drawn, so nothing is pending until the next
    // change.
    EXPECT_FALSE(widget->isAnimated());
    EXPECT_FALSE(root.isDirtyIn(Rect{0, 0, 200, 100}));

    widget->setImage(second);
    EXPECT_FALSE(widget->isDirty());
    EXPECT_TRUE(widget->isAnimated());
    // The root learns of the change through isAnimated, as the widget's own flag is still clear.
    EXPECT_TRUE(root.isDirtyIn(Rect{0, 0, 200, 100}));
    EXPECT_EQ(widget->frame().scaled.base.id, 56);
    // The new frame is wrapped at once for the panel's present width.
    EXPECT_EQ(widget->frame().scaled.width, 40);

    canvas_.take();
    root.render(canvas_);
    ASSERT_EQ(canvas_.callsOf("image").size(), 1u);
    EXPECT_EQ(canvas_.callsOf("image")[0].image, imageOf(widget->frame(), 0));
    EXPECT_FALSE(widget->isAnimated());
}

// The flags slot belongs to the child only when the panel delegates and has
// one; otherwise the panel keeps the value itself.
TEST_F(ImageWidgetsTest, ImageWidgetFlagsGoToTheChildOnlyWhenDelegating) {
    const ImageSpec image = cache_.add(57, panel().build());
    struct Case {
        std::uint8_t delegate;
        bool withChild;
        bool childTakes;
    };
    // Delegating with a child, delegating without one, and a child without delegating: only the
    // first may change the child.
    const Case cases[] = {{1, true, true}, {1, false, false}, {0, true, false}};
    for (const Case& c : cases) {
        // The cast prints the flag as a digit; a std::uint8_t would be streamed as a character.
        SCOPED_TRACE(::testing::Message() << int(c.delegate) << c.withChild);
        ImageWidget widget(nullptr, image, c.delegate, 1);
        TestWidget* child = nullptr;
        if (c.withChild) child = new TestWidget(&widget, "child", nullptr, Widget::kAlignLeft);
        widget.setFlags(Widget::kFillWidth);
        // Holds in all three cases, because getFlags picks the same holder as setFlags.
        EXPECT_EQ(widget.getFlags(), Widget::kFillWidth);
        if (child) {
            EXPECT_EQ(child->getFlags(), c.childTakes ? Widget::kFillWidth : Widget::kAlignLeft);
        }
    }
}

TEST_F(ImageWidgetsTest, ImageWidgetTakesANewFrameWithItsScalesAndSizesAgain) {
    // Neither frame has stretch runs, so the panel's size shows directly which frame is in use.
    NinePatchBuilder small(16, 10);
    small.contentColumns(2, 12, kRun).contentRows(2, 6, kRun);
    NinePatchBuilder large(24, 14);
    large.contentColumns(2, 20, kRun).contentRows(2, 10, kRun);
    const ImageSpec first = cache_.add(58, small.build());
    const ImageSpec second = cache_.add(59, large.build());
    ImageWidget widget(nullptr, first, 0, 1);
    EXPECT_EQ(widget.size(), (Size{16, 10}));

    widget.setImage(second, 0.5f, 2.0f);
    EXPECT_EQ(widget.frame().kind, 6);
    EXPECT_EQ(widget.frame().scaled.base.id, 59);
    EXPECT_EQ(widget.frame().scaled.xScale, 0.5f);
    // Images are never enlarged by a scale.
    EXPECT_EQ(widget.frame().scaled.yScale, 1.0f);
    // The panel takes the new frame's 24 x 14; the scale of 0.5 is kept in the descriptor but does
    // not halve the panel.
    EXPECT_EQ(widget.size(), (Size{24, 14}));

    // A scale of -1 passes through unchanged, and the panel can shrink again when the new frame is
    // smaller.
    widget.setImage(first, -1.0f, -1.0f);
    EXPECT_EQ(widget.frame().scaled.base.id, 58);
    EXPECT_EQ(widget.frame().scaled.xScale, -1.0f);
    EXPECT_EQ(widget.size(), (Size{16, 10}));
}

// --- ColourBox ----------------------------------------------------------------------------

TEST_F(ImageWidgetsTest, AFocusedColourBoxDrawsARingOfTwiceTheSizeUnit) {
    // With a unit of 2 the ring is 4 pixels thick, drawn as four outlines of one pixel each.
    skin_.skin().setLogPixel(2);
    TestWidget root(nullptr, "root");
    auto* box = new ColourBox(&root, 0xFF336699u, 1);
    box->setSize(Size{20, 16});
    box->setPosition(Point{10, 10});
    EXPECT_EQ(box->getFlags(), Widget::kFillBoth);
    // The box's fill flags do not make it focusable; setSelectable does.
    EXPECT_FALSE(box->canFocus(box));
    box->setSelectable(true);
    EXPECT_TRUE(box->canFocus(box));

    // Unfocused: the fill and, highlighted, one black outline.
    canvas_.take();
    box->paint(canvas_);
    ASSERT_EQ(canvas_.calls().size(), 2u);
    EXPECT_EQ(canvas_.calls()[0].op, "fill");
    EXPECT_EQ(canvas_.calls()[0].rect, (Rect{10, 10, 30, 26}));
    EXPECT_EQ(canvas_.calls()[0].colour, 0xFF336699u);
    EXPECT_EQ(canvas_.calls()[1].op, "frame");
    EXPECT_EQ(canvas_.calls()[1].colour, ColourBox::kHighlight);

    // From here the highlight outline gives way to the ring, although the box was made with
    // highlight on.
    ASSERT_TRUE(root.setFocus(box));
    for (const bool active : {true, false}) {
        SCOPED_TRACE(active ? "active" : "inactive");
        box->setActive(active);
        canvas_.take();
        box->paint(canvas_);
        const std::vector<RecordingCanvas::Call> rings = canvas_.callsOf("frame");
        ASSERT_EQ(rings.size(), 4u);
        for (std::size_t i = 0; i < rings.size(); ++i) {
            const std::int32_t in = static_cast<std::int32_t>(i);
            // The outlines step inwards by one pixel on each side, from 10, 10, 30, 26 to 13, 13,
            // 27, 23.
            EXPECT_EQ(rings[i].rect, (Rect{10 + in, 10 + in, 30 - in, 26 - in}));
            EXPECT_EQ(rings[i].colour, active ? ColourBox::kActiveRing : ColourBox::kInactiveRing);
            EXPECT_EQ(rings[i].extra, 1u);
        }
    }

    // A box smaller than the ring stops when nothing is left inside.
    box->setSize(Size{3, 3});
    canvas_.take();
    box->paint(canvas_);
    // The outlines are 3 x 3 and then 1 x 1; one more step would leave an empty rectangle.
    EXPECT_EQ(canvas_.callsOf("frame").size(), 2u);
}

TEST_F(ImageWidgetsTest, AColourBoxTapPostsItself) {
    ColourBox box(nullptr, 0xFF000000u, 0);
    UIEvent click(UIEvent::kClick, Point{1, 1});
    box.onClick(click);
    EXPECT_EQ(click.handled, 1);
    ASSERT_EQ(click.commands.size(), 1u);
    EXPECT_EQ(click.commands[0]->id, ColourBox::kTappedCommand);
    // The receiver gets the box's address as the command's value, which tells several swatches
    // with the same command apart.
    EXPECT_EQ(click.commands[0]->value, reinterpret_cast<std::intptr_t>(&box));
    // Press and release are consumed without a command, so one tap does not post more than once.
    for (const std::int32_t type : {UIEvent::kPress, UIEvent::kRelease}) {
        UIEvent e(type, Point{1, 1});
        type == UIEvent::kPress ? box.onPress(e) : box.onRelease(e);
        EXPECT_EQ(e.handled, 1);
        EXPECT_TRUE(e.commands.isEmpty());
    }
}

// --- Skin-drawn samples and backgrounds ------------------------------------------------------

TEST_F(ImageWidgetsTest, MapSamplesTakeTheSkinsSizesAndAreDrawnByIt) {
    graphics::testing::FakeSkin& skin = skin_.skin();
    skin.setMapIconSize(Point{18, 14});
    skin.setLegendSampleSize(Point{60, 22});
    MapIconBox icon(nullptr, 0x1234);
    MapSampleBox sample(nullptr, 7, -3, 250, os::String(u"Motorway"));
    // The size given does not matter: setting it runs the layout, which replaces it with the
    // skin's.
    icon.setSize(Size{1, 1});
    sample.setSize(Size{1, 1});
    EXPECT_EQ(icon.size(), (Size{18, 14}));
    EXPECT_EQ(sample.size(), (Size{60, 22}));

    icon.setPosition(Point{4, 5});
    sample.setPosition(Point{30, 40});
    icon.paint(canvas_);
    sample.paint(canvas_);
    ASSERT_EQ(skin.mapIcons.size(), 1u);
    EXPECT_EQ(skin.mapIcons[0].objectType, 0x1234);
    EXPECT_EQ(skin.mapIcons[0].at, (Point{4, 5}));
    ASSERT_EQ(skin.legendSamples.size(), 1u);
    const auto& drawn = skin.legendSamples[0];
    EXPECT_EQ(drawn.kind, 7);
    // A negative value must reach the skin with its sign.
    EXPECT_EQ(drawn.value1, -3);
    EXPECT_EQ(drawn.value2, 250);
    EXPECT_EQ(drawn.text, u"Motorway");
    EXPECT_EQ(drawn.at, (Point{30, 40}));
    EXPECT_EQ(drawn.size, (Point{60, 22}));

    // Without a skin they have no size and draw nothing.
    graphics::SkinServices::setCurrent(nullptr);
    // Dropping the skin does not notify the widgets, so the layout is run by hand.
    icon.layout();
    EXPECT_EQ(icon.size(), (Size{0, 0}));
    canvas_.take();
    icon.paint(canvas_);
    sample.paint(canvas_);
    EXPECT_TRUE(canvas_.calls().empty());
}

TEST_F(ImageWidgetsTest, DialogBackgroundUsesThePackagesPictureOrTheSkinsColours) {
    graphics::testing::FakeSkin& skin = skin_.skin();
    DialogBackground background(nullptr, 3);
    background.setSize(Size{100, 60});
    background.setPosition(Point{0, 20});
    EXPECT_EQ(background.getFlags(), Widget::kFillBoth);

    // No package: the skin's own background.
    background.paint(canvas_);
    ASSERT_EQ(skin.dialogBackgrounds.size(), 1u);
    EXPECT_EQ(skin.dialogBackgrounds[0], (Rect{0, 20, 100, 80}));

    // A package without the picture: the same.
    graphics::testing::SkinFileServer package;
    Toolkit::setSkinProvider(&package);
    background.paint(canvas_);
    EXPECT_EQ(skin.dialogBackgrounds.size(), 2u);

    // With the picture: it is stretched over the bounds and the skin draws nothing.
    const std::int32_t id = graphics::img::kNpBkDlg.named.id;
    package.put(id, std::string("png"));
    NinePatchBuilder frame(8, 8);
    frame.stretchColumns(2, 4).stretchRows(2, 4);
    cache_.add(id, frame.build());
    canvas_.take();
    background.paint(canvas_);
    // Still two, so the skin was not asked to draw underneath the picture.
    EXPECT_EQ(skin.dialogBackgrounds.size(), 2u);
    ASSERT_EQ(canvas_.callsOf("image").size(), 1u);
    EXPECT_EQ(canvas_.callsOf("image")[0].rect, (Rect{0, 20, 100, 80}));
    EXPECT_EQ(cache_.producedCount(id), 1);
}

// A screen-sized picture that counts its instances.
class ScreenPicture : public graphics::Image {
public:
    ScreenPicture() { ++alive; }
    ~ScreenPicture() override { --alive; }
    Point size() const override { return {800, 480}; }
    // A null drawable will do, since the recording canvas is checked for the rectangle, which
    // comes from size().
    graphics::ImageDrawable* drawable() override { return nullptr; }
    static inline int alive = 0;
};

TEST_F(ImageWidgetsTest, ScreenBackgroundOwnsAndDrawsTheScreenImage) {
    {
        // With no factory installed there is no screen image, and painting must cope with that.
        ScreenBackground none(nullptr);
        none.paint(canvas_);
        EXPECT_TRUE(canvas_.calls().empty());
    }
    // The factory returns a raw pointer; the widget that asked for the image owns it and deletes
    // it.
    Toolkit::setScreenImageFactory([]() -> graphics::Image* { return new ScreenPicture; });
    {
        TestWidget root(nullptr, "root");
        auto* background = new ScreenBackground(&root);
        EXPECT_EQ(ScreenPicture::alive, 1);
        // Moved away from the origin to show that the picture does not follow the widget.
        background->setPosition(Point{50, 50});
        background->paint(canvas_);
        ASSERT_EQ(canvas_.calls().size(), 1u);
        EXPECT_EQ(canvas_.calls()[0].rect, (Rect{0, 0, 800, 480}));
        EXPECT_EQ(canvas_.calls()[0].perPixelAlpha, 0);
        EXPECT_EQ(canvas_.calls()[0].extra, 255u);
    }
    // Leaving the block destroys the root, which deletes the background and with it the image; a
    // leak would leave 1 here.
    EXPECT_EQ(ScreenPicture::alive, 0);
    // The factory is global and the fixture does not reset it, so the test puts it back.
    Toolkit::setScreenImageFactory(nullptr);
}

}  // namespace
}  // namespace ui
