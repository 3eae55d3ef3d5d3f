// The rich text view: its measure and paint passes on a text layout of fixed
// metrics (8 pixels a character, 10 a line), and taps on links drawn by the
// real rich layout with a fake skin font, opened through a fake opener.
#include "ui/richtext/RichTextView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/testing/Printers.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/testing/FakeFont.h"
#include "graphics/testing/FakeSkin.h"
#include "graphics/testing/TextDrawing.h"
#include "platform/UrlOpener.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/testing/FixedTextLayout.h"
#include "ui/testing/Gestures.h"
#include "ui/testing/RecordingCanvas.h"
#include "ui/testing/RichDocBuilder.h"

namespace ui {
namespace {

using graphics::RichTextDocument;
using graphics::TextSize;
using testing::FixedTextLayout;
using testing::RecordingCanvas;
using testing::RichDocBuilder;

constexpr graphics::Color kInk = 0xFF202020;

class RichTextViewTest : public ::testing::Test {
protected:
    // The font is registered under the index that the views here are built with. Without it
    // currentFont() is null, and the view measures and draws nothing.
    RichTextViewTest() {
        skin_.skin().setLogPixel(1);
        skin_.skin().setFont(RichTextView::kHtmlFont, &font_);
    }
    // A view on the fixed layout; the test reads what it drew from layout().
    RichTextView& make(std::int32_t alignment = 0) {
        // The view owns the layout and layout_ merely looks into it. A second make() destroys the
        // earlier view together with its layout, so references from before must not be used
        // afterwards.
        auto* fixed = new FixedTextLayout;
        layout_ = fixed;
        view_ = std::make_unique<RichTextView>(nullptr, RichTextView::kHtmlFont, kInk, alignment, fixed);
        return *view_;
    }
    // What one draw call got. The comparison lets a whole list be checked at once, and the output
    // operator makes a mismatch readable: text, corners, then flags.
    struct Drawn {
        std::u16string text;
        os::Rect rect;
        std::uint32_t flags;
        friend bool operator==(const Drawn&, const Drawn&) = default;
        friend std::ostream& operator<<(std::ostream& o, const Drawn& d) {
            return o << os::testing::toUtf8(d.text) << " (" << d.rect.x0 << "," << d.rect.y0 << ","
                     << d.rect.x1 << "," << d.rect.y1 << ") " << d.flags;
        }
    };
    // Draw calls in the order they were made. They add up over several paints of one view, so a
    // test that paints twice sees both.
    std::vector<Drawn> drawn() const {
        std::vector<Drawn> out;
        for (const auto& d : layout_->draws) out.push_back({d.text, d.rect, d.flags});
        return out;
    }

    // Declared before view_, so the skin is still there when the view is destroyed.
    graphics::testing::ScopedSkin skin_;
    graphics::testing::FakeFont font_;
    std::unique_ptr<RichTextView> view_;
    FixedTextLayout* layout_ = nullptr;
};

TEST_F(RichTextViewTest, TextBeforeBetweenAndAfterTablesIsMeasuredAndDrawnOneBelowTheOther) {
    RichTextDocument doc = RichDocBuilder()
                               .text(u"Intro")
                               .table(0, 0, 0)
                               .row()
                               .cell(u"ab")
                               .cell(u"cd")
                               .endTable()
                               .text(u"Mid")
                               .table(0, 0, 0)
                               .row()
                               .cell(u"ef")
                               .endTable()
                               .text(u"End")
                               .build();
    RichTextView& view = make();
    view.setDocument(&doc);
    // Five parts of one line each, three runs and two tables, at 10 a line make 50. The tables
    // fill the 200 offered, which is more than any run needs.
    EXPECT_EQ(view.measurePass(200), (TextSize{200, 50}));

    view.setPosition({10, 5});
    // Setting the size runs layout(), which replaces the height of 0 with the measured 50.
    view.setSize({200, 0});
    EXPECT_EQ(view.size(), (Size{200, 50}));

    RecordingCanvas canvas;
    view.paint(canvas);
    // Tops step by 10 from the view's y of 5. A run gets all the space left, so its bottom stays
    // at 55, while a cell gets just its own row: two cells share 200 pixels as 10 to 110 and 110
    // to 210. Runs carry flags 0 and cells 4.
    const std::vector<Drawn> expected = {
        {u"Intro", {10, 5, 210, 55}, 0}, {u"ab", {10, 15, 110, 25}, 4}, {u"cd", {110, 15, 210, 25}, 4},
        {u"Mid", {10, 25, 210, 55}, 0},  {u"ef", {10, 35, 210, 45}, 4}, {u"End", {10, 45, 210, 55}, 0},
    };
    EXPECT_EQ(drawn(), expected);
    // Both tables were built with zeros for their frame and spacing, so no frame may be drawn.
    EXPECT_TRUE(canvas.callsOf("frame").empty());
}

TEST_F(RichTextViewTest, ATableFirstAndATableAlreadyPassedAreHandledOnce) {
    RichTextDocument doc = RichDocBuilder().table(0, 0, 0).row().cell(u"ab").endTable().text(u"tail").build();
    // The same table listed twice: the second lies before the position reached.
    doc.tables.pushBack(doc.tables[0]);
    RichTextView& view = make();
    view.setDocument(&doc);
    view.setSize({80, 0});
    // One table row and one line of text make 20; a table handled twice would make it 30. No run
    // comes before the table, as it starts where the text does.
    EXPECT_EQ(view.size(), (Size{80, 20}));
    RecordingCanvas canvas;
    view.paint(canvas);
    const std::vector<Drawn> expected = {{u"ab", {0, 0, 80, 10}, 4}, {u"tail", {0, 10, 80, 20}, 0}};
    EXPECT_EQ(drawn(), expected);
}

TEST_F(RichTextViewTest, AViewOfWidthZeroGivesTablesNoCells) {
    RichTextDocument doc = RichDocBuilder().table(0, 0, 0).row().cell(u"ab").cell(u"cd").build();
    RichTextView& view = make();
    view.setDocument(&doc);
    view.setSize({0, 0});
    EXPECT_EQ(view.size(), (Size{0, 0}));
    RecordingCanvas canvas;
    view.paint(canvas);
    EXPECT_TRUE(layout_->draws.empty());
    EXPECT_TRUE(canvas.calls().empty());
    // With spacing the table is its frame only: spacing + 2 x border.
    RichTextDocument framed = RichDocBuilder().table(1, 1, 1).row().cell(u"ab").build();
    view.setDocument(&framed);
    // Measured straight from the new document, without a layout() in between.
    EXPECT_EQ(view.measurePass(0), (TextSize{3, 3}));
}

TEST_F(RichTextViewTest, WithoutTablesTheTextIsMeasuredInTheViewsSize) {
    RichTextDocument doc = RichDocBuilder().text(u"hello world").build();
    struct Case {
        const char* what;
        bool withDocument;
        std::int32_t width;
        Size size;
    };
    // At 8 pixels a character, 40 pixels hold 5, so the 11 characters of "hello world" take three
    // lines. At 200 they need 88 and the view keeps its 200. "Loading..." has 10 characters, and
    // at 6 a line in 50 pixels it takes two lines.
    const Case cases[] = {
        {"wrapped at the width", true, 40, {40, 30}},
        {"narrower text keeps the width", true, 200, {200, 10}},
        {"plain text, wrapped", false, 50, {50, 20}},
    };
    for (const Case& c : cases) {
        // A fresh view for each case: the width never shrinks without tables, and a document set
        // earlier would hide the plain text.
        RichTextView& view = make();
        view.setPlainText(os::String(u"Loading..."));
        if (c.withDocument) view.setDocument(&doc);
        view.setSize({c.width, 0});
        EXPECT_EQ(view.size(), c.size) << c.what;
    }
    // No skin font: nothing to measure with.
    RichTextView& view = make();
    view.setPlainText(os::String(u"Loading..."));
    skin_.skin().setFont(RichTextView::kHtmlFont, nullptr);
    view.setSize({50, 40});
    // The height of 40 falls to 0, while the width stays, being the larger of the old and the
    // measured one.
    EXPECT_EQ(view.size(), (Size{50, 0}));
}

TEST_F(RichTextViewTest, WithoutTablesTheDocumentIsDrawnWithTheViewsAlignmentAndPlainTextWithout) {
    struct Case {
        std::int32_t alignment;
        std::uint32_t flags;
    };
    // The two nibbles are combined: 0x03 gives 0x40 for justify plus 4 for middle, and 0x13 gives
    // 0x40 alone, as top has no flag. The last two of the unusual values, 0x07 and 0x30, show that
    // an unknown horizontal or vertical nibble adds nothing.
    const Case cases[] = {{0x00, 4}, {0x01, 5}, {0x02, 6},    {0x03, 0x44}, {0x10, 0},
                          {0x20, 8}, {0x21, 9}, {0x13, 0x40}, {0x07, 4},    {0x30, 0}};
    for (const Case& c : cases) EXPECT_EQ(RichTextView::alignmentFlags(c.alignment), c.flags) << c.alignment;

    RichTextDocument doc = RichDocBuilder().text(u"news").build();
    RichTextView& view = make(0x21);
    view.setPlainText(os::String(u"Loading"));
    view.setPosition({3, 4});
    view.setSize({100, 0});
    RecordingCanvas canvas;
    view.paint(canvas);
    view.setDocument(&doc);
    view.setSize({100, 0});
    view.paint(canvas);
    // The same view with alignment 0x21 draws its plain text with flags 0, and the document that
    // replaces it with 9: centre 1 plus bottom 8.
    const std::vector<Drawn> expected = {{u"Loading", {3, 4, 103, 14}, 0}, {u"news", {3, 4, 103, 14}, 9}};
    EXPECT_EQ(drawn(), expected);
}

// --- Links ----------------------------------------------------------------------------------

class FakeOpener : public platform::UrlOpener {
public:
    // Records the address and reports success, so the tests can check the exact string without a
    // browser starting.
    bool open(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
    std::vector<std::string> opened;
};

class RichTextLinks : public ::testing::Test {
protected:
    // canvas_ takes the address of page_, so page_ has to be declared first: members are set up in
    // the order of their declaration.
    RichTextLinks() : page_(graphics::testing::white(300, 60)), canvas_(&page_) {
        skin_.skin().setFont(RichTextView::kHtmlFont, &font_);
    }
    // The handler is set through a free function, not on the view, so it would otherwise go on
    // answering in later tests.
    ~RichTextLinks() override { setUnseenQuestions(nullptr); }

    // "Go to <link> now" in a 300 x 60 view on a real page, drawn once so
    // that the layout knows where the link went.
    RichTextView& show(const std::u16string& target, bool withQuestion = true) {
        doc_ = RichDocBuilder().text(u"Go to ").link(u"example", target).text(u" now").build();
        // No layout is passed, so the view makes the rich one that can find links. Alignment 0x10
        // is left and top.
        view_ = std::make_unique<RichTextView>(nullptr, RichTextView::kHtmlFont, kInk, 0x10);
        view_->setDocument(&doc_);
        view_->setUrlOpener(&opener_);
        if (withQuestion) {
            // answer_ is read when the question comes, not when the view is made, so a test may
            // set it at any time before the tap.
            view_->setLinkQuestion([this](const os::String& question) {
                questions_.push_back(os::testing::toUtf8(question));
                return answer_;
            });
        }
        view_->setSize({300, 0});
        view_->paint(canvas_);
        return *view_;
    }
    // The middle of the link as it was drawn.
    os::Point linkPoint() {
        // The cast holds because show() lets the view create its own layout. The first rectangle
        // of the first drawn link is used; a document from show() has a single link.
        auto& cache = static_cast<graphics::RichLayoutCache&>(view_->textLayout());
        graphics::RichLayoutCache::Iterator it(cache);
        while (graphics::RichTextLayout* layout = it.next()) {
            for (const graphics::LinkEntry& entry : layout->links()) {
                if (!entry.rects.isEmpty()) {
                    const os::Rect& r = entry.rects[0];
                    return {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2};
                }
            }
        }
        ADD_FAILURE() << "no link was drawn";
        return {0, 0};
    }
    void tap(os::Point at) {
        EXPECT_TRUE(testing::send(*view_, UIEvent::kClick, at)) << "a tap on the view is always consumed";
    }

    graphics::testing::ScopedSkin skin_;
    graphics::testing::FakeFont font_;
    graphics::Painter page_;
    graphics::PainterCanvas canvas_;
    // A member rather than a local of show(), since the view keeps just a pointer to it. Declared
    // before view_, it also outlives it.
    RichTextDocument doc_;
    std::unique_ptr<RichTextView> view_;
    FakeOpener opener_;
    std::vector<std::string> questions_;
    bool answer_ = true;
};

// The scheme matches in any case, the question shows the host with its capitals, and the target
// reaches the opener unchanged.
TEST_F(RichTextLinks, AConfirmedLinkOpensOnceWithItsExactTarget) {
    show(u"HTTPS://Example.org/News?Id=AbC");
    tap(linkPoint());
    EXPECT_EQ(questions_, std::vector<std::string>{"Open Example.org?"});
    EXPECT_EQ(opener_.opened, std::vector<std::string>{"HTTPS://Example.org/News?Id=AbC"});
}

TEST_F(RichTextLinks, ADeclinedLinkIsNotOpened) {
    answer_ = false;
    show(u"http://example.org/");
    tap(linkPoint());
    // The count proves that the tap did hit the link, so the empty list below comes from the
    // answer and not from a miss.
    EXPECT_EQ(questions_.size(), 1u);
    EXPECT_TRUE(opener_.opened.empty());
}

TEST_F(RichTextLinks, MailAndPhoneLinksNameTheAddressOrNumber) {
    for (const auto& [target, question] :
         {std::pair<std::u16string, std::string>{u"mailto:desk@example.org?subject=Hi",
                                                 "Open desk@example.org?"},
          {u"TEL:+49301234", "Open +49301234?"}}) {
        // Both lists grow with each tap and would still hold the first link's entries in the
        // second round.
        questions_.clear();
        opener_.opened.clear();
        show(target);
        tap(linkPoint());
        EXPECT_EQ(questions_, std::vector<std::string>{question});
        EXPECT_EQ(opener_.opened, std::vector<std::string>{os::testing::toUtf8(target)});
    }
}

TEST_F(RichTextLinks, OtherSchemesAreNeitherAskedNorOpened) {
    // Besides foreign schemes, this covers a target without any colon, an http link lacking its
    // "//" and an https link without a host. Each is laid out as a link, so linkPoint() finds it;
    // the refusal comes at the tap.
    for (const std::u16string target :
         {u"javascript:alert(1)", u"file:///etc/passwd", u"www.example.org/page", u"ftp://example.org/",
          u"http:example.org", u"https://"}) {
        show(target);
        tap(linkPoint());
    }
    EXPECT_TRUE(questions_.empty());
    EXPECT_TRUE(opener_.opened.empty());
}

TEST_F(RichTextLinks, ATapOutsideAnyLinkIsConsumedAndAsksNothing) {
    show(u"https://example.org/");
    // The 17 characters of the line end at x 170, at 10 pixels each, so 295 lies well past them.
    // The second point is outside the view on both axes.
    tap({295, 55});
    tap({-5, -5});
    EXPECT_TRUE(questions_.empty());
    EXPECT_TRUE(opener_.opened.empty());
}

TEST_F(RichTextLinks, ATapFindsTheLinkWhereTheLastPaintPutIt) {
    show(u"https://example.org/");
    // One line at 300 pixels: "example" at x 60..130.  At 80 pixels, eight
    // characters a line: "Go to " | "example " | "now".
    view_->setSize({80, 0});
    view_->paint(canvas_);
    // This point was inside the link at the old width. No question now means that the old
    // rectangle is gone.
    tap({100, 6});
    EXPECT_TRUE(questions_.empty());
    // The link now covers x 0 to 70 on the second line.
    tap({35, 18});
    EXPECT_EQ(questions_, std::vector<std::string>{"Open example.org?"});
}

TEST_F(RichTextLinks, WithoutAQuestionOfItsOwnTheMessageBoxAsksAndNoneMeansNo) {
    show(u"https://example.org/", false);
    // With no handler set, the message box function answers no, so nothing opens.
    tap(linkPoint());
    EXPECT_TRUE(opener_.opened.empty());

    // Static so that the lambda can use it without a capture, and cleared because it keeps its
    // contents if the test runs again in the same process.
    static std::vector<std::string> asked;
    asked.clear();
    setUnseenQuestions([](const UnseenQuestion& question) -> std::int32_t {
        asked.push_back(os::testing::toUtf8(question.text));
        // Counts as yes, as the opened link below shows.
        return 1;
    });
    tap(linkPoint());
    EXPECT_EQ(asked, std::vector<std::string>{"Open example.org?"});
    EXPECT_EQ(opener_.opened, std::vector<std::string>{"https://example.org/"});
}

TEST(RichTextLinkDestination, NamesWhereALinkGoesOrNothingForLinksThatMayNotOpen) {
    struct Case {
        const char16_t* target;
        const char* destination;
    };
    // An empty destination stands for a refused link. The '@' cases check that the name is the
    // real host, not the user name before it or text after a backslash. A blank, a line break or
    // half a surrogate pair refuses the link wherever it stands. The last target is written as two
    // literals because the 'a' of "ample" is a hex digit and would be read as part of the escape.
    const Case cases[] = {
        {u"http://example.org", "example.org"},
        {u"https://Example.org:8443/a/b?c#d", "Example.org"},
        {u"hTTp://trusted.example@evil.example/login", "evil.example"},
        {u"http://[::1]:8080/", "[::1]"},
        {u"https://host.example\\@other/", "host.example"},
        {u"mailto:a@b.example", "a@b.example"},
        {u"MailTo:a@b.example?cc=c@d", "a@b.example"},
        {u"tel:+1-555-0100", "+1-555-0100"},
        {u"", ""},
        {u"example.org", ""},
        {u"javascript:alert(1)", ""},
        {u"data:text/html,hi", ""},
        {u"https:", ""},
        {u"https:///path", ""},
        {u"http://[::1/", ""},
        {u"mailto:", ""},
        {u"tel:?x", ""},
        {u" https://example.org", ""},
        {u"https://example.org/a b", ""},
        {u"https://example.org/\n", ""},
        {u"https://ex\xD800"
         u"ample.org",
         ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(os::testing::toUtf8(RichTextView::linkDestination(os::String(c.target))), c.destination)
            << os::testing::toUtf8(c.target);
    }
}

}  // namespace
}  // namespace ui
