// The friends screens' widgets in the default skin: the avatar widget sized
// by its drawing and owning its decoration, the captioned picture button's
// badge, picture sets and texts (look: friends_avatar_widgets.png).
#include "screens/friends/common/FriendsWidgets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text/Encoding.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/LookPng.h"
#include "screens/friends/common/AvatarDrawing.h"
#include "screens/testing/SettingsSkinLook.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"

namespace screens {
namespace {

namespace img = graphics::img;

std::string utf8(const os::String& text) { return os::toUtf8String(text); }

// A decoration of a fixed width that tells when it is drawn and deleted.
class MarkDecoration final : public AvatarDecoration {
public:
    // The journal is held by reference and written to even in the destructor, so it has to outlive
    // the decoration. The test declares it ahead of the parent widget for that reason.
    MarkDecoration(std::int32_t width, std::vector<std::string>& journal, const char* name)
        : width_(width), journal_(journal), name_(name) {}
    ~MarkDecoration() override { journal_.push_back(std::string("deleted ") + name_); }
    std::int32_t width() override { return width_; }
    void draw(graphics::Canvas& canvas, const graphics::Rect& rect) override {
        journal_.push_back(std::string("drawn ") + name_ + " " + std::to_string(rect.width()));
        // An opaque colour, so the decoration's strip can be told apart in the saved look.
        canvas.fillRect(rect, 0xFF30A050u);
    }

private:
    std::int32_t width_;
    std::vector<std::string>& journal_;
    const char* name_;
};

class FriendsWidgetsTest : public testing::SettingsSkinLook {
protected:
    FriendsWidgetsTest() : SettingsSkinLook(800, 480) {}

    // The size of the skin's own image, used to state expectations without fixing pixel numbers
    // that depend on the skin.
    static graphics::Point naturalSize(const graphics::ImageSpec& image) {
        return ui::Toolkit::imageCache()->naturalSize(image);
    }
};

TEST_F(FriendsWidgetsTest, AnAvatarWidgetIsAsLargeAsItsDrawingAndOwnsItsDecoration) {
    std::vector<std::string> journal;
    ui::Widget parent(nullptr);
    // An empty spec names no picture of its own, so the widget is measured with the default one.
    auto* online = new AvatarWidget(&parent, graphics::ImageSpec(), 1);
    ASSERT_GT(online->width(), 0);
    ASSERT_GT(online->height(), 0);
    const graphics::Point picture = naturalSize(img::kNpAvatarNoOnlineSmall);
    EXPECT_GE(online->width(), picture.x) << "the default picture and the frame's margins";
    EXPECT_GE(online->height(), picture.y);

    const std::int32_t plainWidth = online->width();
    online->setDecoration(new MarkDecoration(17, journal, "first"));
    // The decoration's width is added in full to the plain width.
    EXPECT_EQ(online->width(), plainWidth + 17);
    online->setDecoration(new MarkDecoration(5, journal, "second"));
    // The whole journal is compared, so this also proves that measuring asked for the width twice
    // without drawing anything.
    EXPECT_EQ(journal, std::vector<std::string>{"deleted first"});
    // Counted from the plain width, not from the one with the first decoration: 5 more, not 17 +
    // 5.
    EXPECT_EQ(online->width(), plainWidth + 5);

    auto* group = new GroupAvatarWidget(&parent, graphics::ImageSpec(), 0);
    EXPECT_GT(group->width(), 0);

    graphics::Painter page(graphics::Argb32, 240, 120);
    page.fillRect({0, 0, page.width(), page.height()}, 0xFF202830u);
    graphics::PainterCanvas canvas(&page);
    online->setPosition(ui::Point{10, 10});
    online->paint(canvas);
    // The rectangle handed to draw() is as wide as the decoration said, 5, not as wide as the
    // widget.
    EXPECT_EQ(journal.back(), "drawn second 5");
    auto* offline = new AvatarWidget(&parent, graphics::ImageSpec(), 0);
    offline->setPosition(ui::Point{90, 10});
    offline->paint(canvas);
    group->setPosition(ui::Point{160, 10});
    group->paint(canvas);
    graphics::testing::saveForLooking(page, "friends_avatar_widgets");

    // Changes picture and value together; the decoration is set apart from them and has to
    // survive.
    online->setPicture(graphics::ImageSpec(), 0);
    EXPECT_EQ(online->value(), 0);
    EXPECT_EQ(online->width(), plainWidth + 5) << "measured again, keeping the decoration";
    journal.clear();
    // Taken out of the parent first, so that the parent doesn't keep a pointer to a deleted child.
    parent.removeChild(online);
    delete online;
    // The journal was cleared just before, so this single entry shows the deletion came with the
    // widget.
    EXPECT_EQ(journal, std::vector<std::string>{"deleted second"});
}

// The same picture is set twice, before and after the cache holds its image. Size and centre pixel
// are both checked, since either alone could match by chance.
TEST_F(FriendsWidgetsTest, AnAvatarShowsItsOwnPictureOnlyOnceTheImageCacheHoldsIt) {
    // The avatar is larger than the default picture, so the widget's size
    // tells which of the two it draws.
    constexpr std::int32_t kSide = 44;
    constexpr graphics::Color kAvatarColour = 0xFFE03020u;
    const graphics::ImageSpec avatar = graphics::ImageSpec::friendAvatarImage(0x1234u, kSide);
    ui::Widget parent(nullptr);
    auto* widget = new AvatarWidget(&parent, graphics::ImageSpec(), 1);
    // Size with the default picture, kept as the base for both comparisons below.
    const ui::Size plain = widget->size();
    widget->setPicture(avatar, 1);
    EXPECT_EQ(widget->size(), plain) << "not loaded yet: the default picture";
    // Paints on a fresh black page at each call, so nothing from an earlier drawing can show
    // through, and reads the pixel in the middle of the widget.
    const auto centre = [&] {
        graphics::Painter page(graphics::Argb32, 120, 120);
        page.fillRect({0, 0, page.width(), page.height()}, 0xFF000000u);
        graphics::PainterCanvas canvas(&page);
        widget->paint(canvas);
        graphics::Color colour = 0;
        page.getPixel(colour, widget->x() + widget->width() / 2, widget->y() + widget->height() / 2);
        return colour;
    };
    EXPECT_NE(centre(), kAvatarColour);

    auto bitmap = os::RefPtr<graphics::Bitmap>::adopt(new graphics::Bitmap(kSide, kSide));
    bitmap->fillRect(graphics::Rect{0, 0, kSide, kSide}, kAvatarColour);
    // Stored under the same spec the widget already has. The widget isn't told of it, which is why
    // setPicture() is called again below to measure anew.
    ui::Toolkit::imageCache()->storeLoaded(avatar, std::move(bitmap));
    ASSERT_TRUE(ui::Toolkit::imageCache()->find(avatar));
    widget->setPicture(avatar, 1);
    const graphics::Point fallback = naturalSize(img::kNpAvatarNoOnlineSmall);
    // The margins are the same in both sizes and cancel out, leaving the difference between the
    // pictures: 44 less the default's side.
    EXPECT_EQ(widget->width() - plain.width, kSide - fallback.x);
    EXPECT_EQ(widget->height() - plain.height, kSide - fallback.y);
    EXPECT_EQ(centre(), kAvatarColour) << "the avatar's own picture inside the frame";
}

TEST_F(FriendsWidgetsTest, TheBadgeTextIsCutAfterTwoCharactersAndSwitchesThePictures) {
    // The two sets use different pictures, so pictureForState() shows which one is in use.
    CaptionedImageButton button(nullptr, os::String(u"Chats"), img::kPmFriendsPrivacyOpen,
                                img::kPmFriendsPrivacyOpenP, img::kPmFriendsPrivacyOpenD,
                                img::kPmFriendsError, img::kPmFriendsErrorP, img::kPmFriendsErrorD);
    EXPECT_TRUE(button.badgeText().isEmpty());
    EXPECT_TRUE(button.secondText().isEmpty());
    EXPECT_EQ(button.fontIndex(), CaptionedImageButton::kBadgeFont);
    EXPECT_TRUE(graphics::ImageSpec::equals(button.pictureForState(), img::kPmFriendsPrivacyOpen))
        << "no badge: the first set";

    struct Case {
        const char16_t* text;
        const char* shown;
    };
    // Two characters are the longest text kept whole. "123" and "1000" both come out as "1..", as
    // only the first character survives.
    for (const Case& c :
         {Case{u"", ""}, Case{u"7", "7"}, Case{u"42", "42"}, Case{u"123", "1.."}, Case{u"1000", "1.."}}) {
        SCOPED_TRACE(c.shown);
        button.setBadgeText(os::String(c.text));
        EXPECT_EQ(utf8(button.badgeText()), c.shown);
        // An empty text, whose first character is the terminating 0, is the one case that keeps
        // the first set.
        const graphics::ImageSpec& expected =
            c.text[0] == 0 ? img::kPmFriendsPrivacyOpen : img::kPmFriendsError;
        EXPECT_TRUE(graphics::ImageSpec::equals(button.pictureForState(), expected));
    }

    // The badge has to go first: setPictures() changes only the first set, which is hidden while a
    // badge is shown.
    button.setBadgeText(os::String());
    button.setPictures(img::kPmFriendsWait, img::kPmFriendsWaitP, img::kPmFriendsWaitD);
    EXPECT_TRUE(graphics::ImageSpec::equals(button.pictureForState(), img::kPmFriendsWait));
    button.setDisabled(true);
    EXPECT_TRUE(graphics::ImageSpec::equals(button.pictureForState(), img::kPmFriendsWaitD));
    // Disabled changes the picture but not the frame.
    EXPECT_TRUE(graphics::ImageSpec::equals(button.frameForState(), img::kSmMenuButton));
}

TEST_F(FriendsWidgetsTest, TheButtonIsAsHighAsItsTwoLinesOrItsFrameAndDrawsNoBadgeWithoutText) {
    // One picture set serves both cases here, so any difference between the drawings below comes
    // from the badge text and not from a switch of pictures.
    CaptionedImageButton button(nullptr, os::String(u"Requests"), img::kPmFriendsWait, img::kPmFriendsWaitP,
                                img::kPmFriendsWaitD);
    // A height of 10 is too low on purpose: the width is kept and the height is worked out.
    button.setSize(ui::Size{160, 10});
    EXPECT_EQ(button.width(), 160);
    const std::int32_t frameHeight = naturalSize(img::kSmMenuButton).y;
    EXPECT_GE(button.height(), frameHeight);
    // The same 160 by 10 the button was given, so this measurement repeats the one made inside
    // setSize() and the heights can be compared exactly.
    graphics::Rect measured{0, 0, 160, 10};
    button.drawIn(nullptr, measured);
    EXPECT_GT(measured.height(), 0) << "two lines and the frame's margins";
    EXPECT_EQ(button.height(), std::max(measured.height(), frameHeight));

    // The same button drawn without a badge, with one, and without one again.
    const auto drawn = [&button] {
        // Just as large as the button, which still stands at the origin. It is moved only after
        // the comparisons are done.
        graphics::Painter page(graphics::Argb32, 160, button.height());
        page.fillRect({0, 0, page.width(), page.height()}, 0xFF202830u);
        graphics::PainterCanvas canvas(&page);
        button.paint(canvas);
        return page;
    };
    // Counts the pixels that differ, over the full area of the button.
    const auto differing = [&button](const graphics::Painter& a, const graphics::Painter& b) {
        std::int32_t n = 0;
        for (std::int32_t y = 0; y < button.height(); ++y)
            for (std::int32_t x = 0; x < 160; ++x) {
                graphics::Color pa = 0, pb = 0;
                a.getPixel(pa, x, y);
                b.getPixel(pb, x, y);
                n += pa != pb ? 1 : 0;
            }
        return n;
    };
    const graphics::Painter plain = drawn();
    button.setBadgeText(os::String(u"2"));
    const graphics::Painter badged = drawn();
    button.setBadgeText(os::String());
    // Drawn a second time without a badge, to show that clearing the text leaves no trace.
    const graphics::Painter plainAgain = drawn();
    EXPECT_GT(differing(plain, badged), 0) << "the badge is drawn";
    EXPECT_EQ(differing(plain, plainAgain), 0) << "no badge text, no badge";

    // Room for two buttons 160 wide: the first from 10 to 170, the second from 180 to 340, with 10
    // free above and below.
    graphics::Painter both(graphics::Argb32, 340, button.height() + 20);
    both.fillRect({0, 0, both.width(), both.height()}, 0xFF202830u);
    graphics::PainterCanvas bothCanvas(&both);
    button.setPosition(ui::Point{10, 10});
    button.paint(bothCanvas);
    button.setSecondText(os::String(u"2 new"));
    button.setBadgeText(os::String(u"2"));
    button.setPosition(ui::Point{180, 10});
    button.paint(bothCanvas);
    graphics::testing::saveForLooking(both, "friends_captioned_button");
}

TEST_F(FriendsWidgetsTest, AnIconLabelPutsItsImageInTheCornerOfItsAlignmentAndTheTextAroundIt) {
    const graphics::ImageSpec& icon = img::kPmFriendsWait;
    const graphics::Point iconSize = naturalSize(icon);
    ASSERT_GT(iconSize.y, 0);
    // Long enough to need several lines at a width of 150, so that text runs beside the image and
    // past it.
    const os::String longText(u"Your friends see where you are, and you see where they are.");
    struct Case {
        std::int32_t alignment;
        std::int32_t corner;
        bool right;
        bool bottom;
    };
    // Alignments 0 and 3 name no corner and fall back to 5. The two flags say at which side and
    // end the image is expected.
    const Case cases[] = {
        {6, 6, false, true},  {9, 9, true, false},  {10, 10, true, true},
        {5, 5, false, false}, {0, 5, false, false}, {3, 5, false, false},
    };
    graphics::Painter page(graphics::Argb32, 320, 240);
    page.fillRect({0, 0, page.width(), page.height()}, 0xFFF4F4F2u);
    graphics::PainterCanvas canvas(&page);
    std::int32_t row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        ui::Widget parent(nullptr);
        auto* label = new IconTextLabel(&parent, longText, icon, c.alignment, 0xFF202020u, 0,
                                        ui::Widget::kAlignLeft | ui::Widget::kAlignTop);
        label->autoHeight = 1;
        label->setPosition(ui::Point{0, 0});
        // Only the width is fixed; with autoHeight set, the height follows from the text.
        label->setSize(ui::Size{150, 0});
        label->layout();
        // Rows of the look are 120 apart and start at 5, so a label of up to 115 ends before the
        // next row, and the second row, from 125, ends by 240, the height of the page.
        ASSERT_LE(label->height(), 115) << "the look has room for it";
        EXPECT_EQ(label->corner(), c.corner);
        EXPECT_GE(label->reservedBox().x, iconSize.x);
        EXPECT_GE(label->reservedBox().y, iconSize.y);
        EXPECT_GT(label->height(), iconSize.y) << "several lines of text";
        const graphics::Rect r = label->imageRect();
        EXPECT_EQ(r.width(), iconSize.x);
        // The label stands at the origin, so a coordinate of 0 means the left or upper edge, and
        // anything else the opposite one.
        EXPECT_EQ(r.x0 == 0, !c.right);
        EXPECT_EQ(r.y0 == 0, !c.bottom);
        if (c.bottom) {
            EXPECT_EQ(r.y1, label->height());
        }
        // Four cases cover the four corners; the last two would only repeat top-left.
        if (row < 4) {
            // Moved only now, as the checks above count from the origin. Cases 0 to 3 go to (5,
            // 5), (165, 5), (5, 125) and (165, 125).
            label->setPosition(ui::Point{(row % 2) * 160 + 5, (row / 2) * 120 + 5});
            label->paint(canvas);
        }
        ++row;
    }
    graphics::testing::saveForLooking(page, "friends_icon_labels");

    ui::Widget parent(nullptr);
    // One short line, lower than the icon, so the height has to come from the image and match it
    // exactly, without the frame's margins.
    auto* shortLabel = new IconTextLabel(&parent, os::String(u"Hi"), icon, 9, 0xFF202020u, 0,
                                         ui::Widget::kAlignLeft | ui::Widget::kAlignTop);
    shortLabel->autoHeight = 1;
    shortLabel->setSize(ui::Size{150, 0});
    shortLabel->layout();
    EXPECT_EQ(shortLabel->height(), iconSize.y) << "a lower text grows to the image";
}

}  // namespace
}  // namespace screens
