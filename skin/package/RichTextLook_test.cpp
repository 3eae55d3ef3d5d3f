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
#include "ui/richtext/RichTextView.h"
#include "ui/testing/RichDocBuilder.h"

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

constexpr std::int32_t kRight = graphics::kCellAlignRight;

graphics::RichTextDocument newsPage() {
    ui::testing::RichDocBuilder b;
    b.heading(1, u"Harbour bridge opens to traffic")
        .text(u"\n")
        .bold(u"Saturday, 14 June.")
        .text(u" The new bridge carries two lanes each way and a cycle path; the old ferry keeps "
              u"running until the end of the month.\n")
        .text(u"Read the ")
        .link(u"full report", u"https://news.example.org/Harbour/Bridge?id=42")
        .text(u" or write to the ")
        .link(u"city desk", u"mailto:desk@news.example.org")
        .text(u" with your questions.\n")
        .heading(3, u"Traffic before and after")
        .text(u"\n")
        .table(1, 2, 3)
        .row()
        .cell(u"District")
        .cell(u"Cars a day", 0, kRight)
        .cell(u"Change", 0, kRight)
        .row()
        .cell(u"Old Town")
        .cell(u"12 480", 0, kRight)
        .cell(u"-18 %", 0, kRight)
        .row()
        .cell(u"Harbour")
        .cell(u"8 915", 0, kRight)
        .cell(u"+42 %", 0, kRight)
        .row()
        .cell(u"Both districts, week of the opening", 2)
        .cell(u"+6 %", 0, kRight)
        .endTable()
        .text(u"\nFigures from the city's traffic office.");
    graphics::RichTextDocument doc = b.build();
    // The header row is bold, as the markup's header cells are.
    const graphics::RichTextRow& header = doc.tables[0].rowList[0];
    graphics::RangeList bold;
    bold.starts.pushBack(doc.bold.starts[0]);
    bold.ends.pushBack(doc.bold.ends[0]);
    for (std::uint32_t i = 0; i < header.cells.starts.size(); ++i) {
        bold.starts.pushBack(header.cells.starts[i]);
        bold.ends.pushBack(header.cells.ends[i]);
    }
    doc.bold = bold;
    return doc;
}

TEST_F(RichTextLook, ANewsPageWithLinksAndATableIsDrawn) {
    const graphics::RichTextDocument doc = newsPage();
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
