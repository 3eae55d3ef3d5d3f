// A news page in the rich text view, drawn with the default skin at 800 x 480
// and saved as a PNG to be looked at (rich_text_look.png in the look folder):
// a heading, bold text, a paragraph with two links, and a bordered table with
// a header row, a cell spanning two columns and right-aligned numbers.  The
// test checks that text, links and the table were drawn where they were laid
// out, not the pixels.
#include <gtest/gtest.h>

#include <cstdint>

#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/testing/LookPng.h"
#include "graphics/text/RichText.h"
#include "graphics/text/RichTextDocument.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/richtext/RichTextMarkup.h"
#include "ui/richtext/RichTextView.h"

namespace skin {
namespace {

constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 480;
constexpr graphics::Color kInk = 0xFF202020u;
constexpr graphics::Color kPaper = 0xFFFFFFFFu;

class RichTextLook : public testing::DefaultSkinLook {
protected:
    RichTextLook() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kWidth, kHeight) {}
};

// As a news page arrives: the program's markup reader turns it into the
// document the view shows.
graphics::RichTextDocument newsPage() {
    graphics::setMarkupParser(&ui::parseRichTextDocument);
    graphics::RichTextDocument doc;
    graphics::parseMarkup(
        os::String(
            u"<h1>Harbour bridge opens to traffic</h1>"
            u"<b>Saturday, 14 June.</b> The new bridge carries two lanes each way and a cycle path; "
            u"the old ferry keeps running until the end of the month.<br>"
            u"Read the <a href=\"https://news.example.org/Harbour/Bridge?id=42\">full report</a> or write "
            u"to the <A HREF=\"mailto:desk@news.example.org\">city desk</A> with your questions.<br>"
            u"<h3>Traffic before and after</h3>"
            u"<table border=1 cellspacing=2 cellpadding=3>"
            u"<tr><th align=left>District</th><th align=right>Cars a day</th><th align=right>Change</th></tr>"
            u"<tr><td>Old Town</td><td align=right>12 480</td><td align=right>-18 %</td></tr>"
            u"<tr><td>Harbour</td><td align=right>8 915</td><td align=right>+42 %</td></tr>"
            u"<tr><td colspan=2>Both districts, week of the opening</td><td align=right>+6 %</td></tr>"
            u"</table>"
            u"Figures from the city's traffic office &amp; the harbour board."),
        doc);
    graphics::setMarkupParser(nullptr);
    return doc;
}

TEST_F(RichTextLook, ANewsPageWithLinksAndATableIsDrawn) {
    const graphics::RichTextDocument doc = newsPage();
    ASSERT_EQ(doc.tables.size(), 1u);
    ASSERT_EQ(doc.tables[0].rowList.size(), 4u);
    ASSERT_EQ(doc.links.size(), 2u);
    ui::RichTextView view(nullptr, ui::RichTextView::kHtmlFont, kInk, 0x10);
    view.setDocument(&doc);
    view.setPosition({20, 16});
    view.setSize({kWidth - 40, 0});
    ASSERT_GT(view.height(), 0);
    ASSERT_LT(view.y() + view.height(), kHeight);

    graphics::Painter page(graphics::Argb32, kWidth, kHeight);
    page.fillRect(graphics::Rect(0, 0, kWidth, kHeight), kPaper);
    graphics::PainterCanvas canvas(&page);
    view.render(canvas);
    graphics::testing::saveForLooking(page, "rich_text_look");

    EXPECT_GT(pixelsOtherThan(page, view.bounds(), kPaper), 0);
    EXPECT_EQ(pixelsOtherThan(page, graphics::Rect(0, view.y() + view.height(), kWidth, kHeight), kPaper), 0)
        << "nothing is drawn below the view";
    // Both links were drawn and can be found again by a tap.
    auto& cache = static_cast<graphics::RichLayoutCache&>(view.textLayout());
    std::uint32_t links = 0;
    graphics::RichLayoutCache::Iterator it(cache);
    while (graphics::RichTextLayout* layout = it.next()) {
        for (const graphics::LinkEntry& entry : layout->links()) {
            ASSERT_FALSE(entry.rects.isEmpty());
            const graphics::Rect& r = entry.rects[0];
            EXPECT_TRUE(cache.linkAt({(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2}).equals(entry.link->target));
            ++links;
        }
    }
    EXPECT_EQ(links, 2u);
}

}  // namespace
}  // namespace skin
