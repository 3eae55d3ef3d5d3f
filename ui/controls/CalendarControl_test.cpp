// The month calendar: the shape of a month in the Monday-first grid, cell
// rectangles with spare pixels, taps on days, painting, and the arrows that
// step the month (wrapping within the year) and the year (within its range).
#include "ui/controls/CalendarControl.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/testing/HostFakes.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeSkin.h"
#include "graphics/testing/LookPng.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/core/WidgetFrames.h"
#include "ui/testing/Gestures.h"
#include "ui/testing/NinePatchBuilder.h"
#include "ui/testing/RecordingCanvas.h"

namespace ui {
namespace {

using graphics::Rect;
using testing::FixtureImageCache;
using testing::NinePatchBuilder;
using testing::RecordingCanvas;

// Three distinct opaque colours, so an assertion on a colour also shows which skin entry it came
// from.
constexpr graphics::Color kText = 0xFF102030;
constexpr graphics::Color kBox1 = 0xFFA0A0F0;
constexpr graphics::Color kBox2 = 0xFFC0C0FF;

// Gives the tests a 640 x 480 screen, a skin with known colours and a small image cache, so that
// sizes and pixels can be worked out by hand. The globals set in the constructor point at members
// of the fixture, so they are valid only while a test runs.
class CalendarTest : public ::testing::Test {
protected:
    // The screen size matters to the control tests, which expect a width and height derived from
    // 640 x 480. Colour 2 serves text, borders and grid lines, 38 the first box colour of the
    // labels, and 39 both their second box colour and the fill of unselected day cells.
    CalendarTest() : frames_(cache_) {
        application_.host().setScreenSize({640, 480}, true);
        graphics::FrameServices::setCurrent(&frames_);
        Toolkit::setImageCache(&cache_);
        skin_.skin().setFont(4, skin_.skin().getFont(10, 0, 0, 0));
        skin_.skin().setLogPixel(1);
        skin_.skin().setColour(2, kText);
        skin_.skin().setColour(38, kBox1);
        skin_.skin().setColour(39, kBox2);
        namespace img = graphics::img;
        // The arrow images need a real size, since the tests click the middle of the arrows and
        // subtract the height of one from the height of the grid.
        for (const graphics::ImageSpec* arrow :
             {&img::kDsCalendarPrev, &img::kDsCalendarPrevP, &img::kDsCalendarNext, &img::kDsCalendarNextP})
            cache_.add(arrow->named.id, NinePatchBuilder(24, 20).build());
    }
    // Clears both global pointers while the objects behind them still exist: members are destroyed
    // only after this body has run.
    ~CalendarTest() override {
        Toolkit::setImageCache(nullptr);
        graphics::FrameServices::setCurrent(nullptr);
    }

    // A grid of 75 x 53 at (10, 20): columns of 10 with 5 spare pixels.
    static void place(CalendarDays& days) {
        // Seven columns of 10 take 70 of the 75 pixels. With six week rows and the weekday header,
        // seven rows of 7 take 49 of the 53. A month with fewer week rows would split the height
        // differently, so the expected rectangles hold for March 2009.
        days.setPosition({10, 20});
        days.setSize(Size{75, 53});
    }

    // The result is in the coordinates that x() and y() use, which are also the ones handed to
    // testing::click on the whole control.
    static Point centre(const Widget* widget) {
        return {widget->x() + widget->width() / 2, widget->y() + widget->height() / 2};
    }

    app::testing::TestApplication application_;
    graphics::testing::ScopedSkin skin_;
    FixtureImageCache cache_;
    // Built from cache_, so it must stay declared after it: members are constructed in order of
    // declaration and destroyed in reverse.
    WidgetFrames frames_;
};

// Weekdays count from Sunday as 0, while columns count from Monday as 0, so the 1st lies in column
// (firstWeekday + 6) % 7: Sunday gives 6, Monday 0, Wednesday 2.
TEST_F(CalendarTest, MonthsStartOnTheirWeekdayInAMondayFirstGrid) {
    struct Case {
        const char* what;
        std::int32_t month, year;
        std::uint8_t firstWeekday, daysInMonth, weekRows;
        std::int32_t firstColumn;          // where the 1st lies in row 0
        std::int32_t lastColumn, lastRow;  // where the last day lies
    };
    // The last day has cell index firstColumn + daysInMonth - 1. For March 2009 that is 6 + 31 - 1
    // = 36, which is row 5, column 1, so six rows are needed. February 2010 ends at index 27, the
    // last cell of row 3, and fills four rows exactly.
    const Case cases[] = {
        {"March 2009 starts on a Sunday", 3, 2009, 0, 31, 6, 6, 1, 5},
        {"February 2010 starts on a Monday", 2, 2010, 1, 28, 4, 0, 6, 3},
        {"February 2012 is a leap month", 2, 2012, 3, 29, 5, 2, 2, 4},
        {"August 2010 starts on a Sunday", 8, 2010, 0, 31, 6, 6, 1, 5},
        {"June 2015 starts on a Monday", 6, 2015, 1, 30, 5, 0, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CalendarDays days(nullptr, 10, c.month, c.year);
        EXPECT_EQ(days.firstWeekday, c.firstWeekday);
        EXPECT_EQ(days.daysInMonth, c.daysInMonth);
        EXPECT_EQ(days.weekRows, c.weekRows);
        EXPECT_EQ(days.dayAt(c.firstColumn, 0), 1);
        // When the 1st is a Monday there is no cell before it in the row; column -1 is checked
        // separately below.
        if (c.firstColumn > 0) {
            EXPECT_EQ(days.dayAt(c.firstColumn - 1, 0), CalendarDays::kNoDay);
        }
        EXPECT_EQ(days.dayAt(c.lastColumn, c.lastRow), c.daysInMonth);
        // A month ending on a Sunday has no cell after its last day in that row. The check of row
        // weekRows covers what follows.
        if (c.lastColumn < 6) {
            EXPECT_EQ(days.dayAt(c.lastColumn + 1, c.lastRow), CalendarDays::kNoDay);
        }
        // Indices outside the grid must give kNoDay and not run on into a neighbouring row: column
        // 7 of row 0 is not the Monday of row 1, and column -1 of row 1 is not the Sunday of row
        // 0.
        EXPECT_EQ(days.dayAt(0, c.weekRows), CalendarDays::kNoDay);
        EXPECT_EQ(days.dayAt(7, 0), CalendarDays::kNoDay);
        EXPECT_EQ(days.dayAt(-1, 1), CalendarDays::kNoDay);
        EXPECT_EQ(days.dayAt(0, -1), CalendarDays::kNoDay);
    }
}

// The five spare pixels widen columns 0 to 4 to 11, and the four spare rows of pixels heighten the
// header and week rows 0 to 2 to 8.
TEST_F(CalendarTest, SparePixelsGoToTheFirstColumnsAndRows) {
    CalendarDays days(nullptr, 10, 3, 2009);
    place(days);
    // 75 / 7 = 10 (5 spare); 53 / 7 rows = 7 (4 spare: the header and the first three weeks).
    ASSERT_EQ(days.columnWidth, 10);
    // These are the plain sizes without the extra pixel. They are asserted first because all the
    // rectangles below are built on them.
    ASSERT_EQ(days.rowHeight, 7);
    struct Case {
        std::int32_t column, row;
        Rect expected;
    };
    // Column 4 starts at 10 + 4 * 11 = 54 and ends at 65; column 5 is plain and ends at 75. Week
    // row 0 starts below the 8 pixel header at 20 + 8 = 28, and row 3 at 28 + 3 * 8 = 52. The
    // right and bottom values are exclusive, so neighbours share an edge value without
    // overlapping.
    const Case cases[] = {
        {0, 0, {10, 28, 21, 36}},  // both one pixel larger
        {4, 0, {54, 28, 65, 36}},  // the last wider column
        {5, 0, {65, 28, 75, 36}},  // the first plain column
        {6, 5, {75, 66, 85, 73}},  // ends at the widget's right and bottom edges
        {2, 2, {32, 44, 43, 52}},  // the last taller row
        {2, 3, {32, 52, 43, 59}},  // the first plain row
        {0, 6, {-1, -1, -1, -1}},  // past the month's rows
        {7, 0, {-1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "column " << c.column << " row " << c.row);
        const Rect r = days.cellRect(c.column, c.row);
        EXPECT_EQ(r.x0, c.expected.x0);
        EXPECT_EQ(r.y0, c.expected.y0);
        EXPECT_EQ(r.x1, c.expected.x1);
        EXPECT_EQ(r.y1, c.expected.y1);
    }
}

TEST_F(CalendarTest, TapsSelectOnlyDaysOfTheMonth) {
    CalendarDays days(nullptr, 10, 3, 2009);
    place(days);
    struct Case {
        const char* what;
        Point at;
        // Both 10 and kNoDay mean that the tap must leave the preset selection alone.
        std::uint8_t selected;
    };
    // Dividing by the plain width would pick the wrong cell. For x = 64 the offset is 54, and 54 /
    // 10 gives column 5, but the wider column 4 covers 54 to 64. In week row 1 that cell holds 7 +
    // 4 - 6 + 1 = 6, where column 5 would give the 7th.
    const Case cases[] = {
        {"the weekday row", {40, 22}, 10},
        {"an empty cell before the 1st", {12, 30}, 10},
        {"an empty cell after the 31st", {40, 70}, 10},
        {"the 1st in the last column", {80, 30}, 1},
        {"the 31st", {25, 70}, 31},
        // Spare pixels shift the later columns and rows: a tap counts in the cell drawn there.
        {"the right edge of an empty wider cell", {64, 30}, CalendarDays::kNoDay},
        {"the 6th at the right of its wider cell", {64, 36}, 6},
        {"the 2nd at the bottom right of its wider, taller cell", {20, 43}, 2},
        {"the 16th at the top left of the first plain row", {10, 52}, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set again for each case, so that a day picked by the previous tap cannot pass for an
        // ignored one.
        days.selectedDay = 10;
        UIEvent event(UIEvent::kClick, c.at);
        days.onClick(event);
        // The grid takes the tap even where it selects nothing, and reports no command in either
        // case; callers read selectedDay.
        EXPECT_EQ(event.handled, 1);
        EXPECT_EQ(event.commands.size(), 0u);
        EXPECT_EQ(days.selectedDay, c.selected == CalendarDays::kNoDay ? 10 : c.selected);
    }
}

TEST_F(CalendarTest, AGridWithoutRoomTakesTapsAndSelectsNothing) {
    CalendarDays days(nullptr, 10, 3, 2009);
    // Both 5 / 7 and 3 / 7 round down to 0, so the plain cell has no width and no height. A tap
    // inside the widget must cope with that, still count as handled and keep the 10th selected.
    days.setSize(Size{5, 3});
    UIEvent event(UIEvent::kClick, Point{1, 1});
    days.onClick(event);
    EXPECT_EQ(event.handled, 1);
    EXPECT_EQ(days.selectedDay, 10);
}

TEST_F(CalendarTest, PaintFillsDayCellsAndDrawsTheGridWithoutAntialias) {
    // February 2010 needs one header row and four week rows, so a height of 50 gives 10 pixels a
    // row, and 70 / 7 gives 10 a column.
    CalendarDays days(nullptr, 10, 2, 2010);  // four full weeks
    days.setPosition({0, 0});
    days.setSize(Size{70, 50});  // 10 x 10 cells, no spare pixels
    RecordingCanvas canvas;
    // Non-zero values are set beforehand so that the check at the end can tell whether paint puts
    // the caller's setting back.
    canvas.setAntialias(1, 1);
    days.paint(canvas);

    const std::vector<RecordingCanvas::Call> fills = canvas.callsOf("fill");
    // One fill for each of the 28 days and none for the header.
    ASSERT_EQ(fills.size(), 28u);
    // The 1st (Monday, first week row) without the cell's left and top pixel.
    EXPECT_EQ(fills[0].rect.x0, 1);
    // The header covers y 0 to 9, so the first week row starts at 10; its top pixel belongs to the
    // grid line, which leaves 11 to 20.
    EXPECT_EQ(fills[0].rect.y0, 11);
    EXPECT_EQ(fills[0].rect.x1, 10);
    EXPECT_EQ(fills[0].rect.y1, 20);
    std::size_t selected = 0;
    for (std::size_t i = 0; i < fills.size(); ++i) {
        // Fills come in day order from the 1st, so index 9 is the 10th.
        const bool isSelected = i == 9;  // the 10th
        EXPECT_EQ(fills[i].colour, isSelected ? CalendarDays::kSelectedCellColour : kBox2) << "day " << i + 1;
        if (isSelected) ++selected;
    }
    EXPECT_EQ(selected, 1u);

    const std::vector<RecordingCanvas::Call> vlines = canvas.callsOf("vline");
    const std::vector<RecordingCanvas::Call> hlines = canvas.callsOf("hline");
    // Seven columns have seven left edges, and one more line closes the right side.
    ASSERT_EQ(vlines.size(), 8u);
    ASSERT_EQ(hlines.size(), 6u);  // header, four weeks, bottom
    for (const auto& line : vlines) EXPECT_EQ(line.colour, kText);
    for (const auto& line : hlines) EXPECT_EQ(line.colour, kText);
    // The closing lines lie on the last pixel inside the widget, 70 - 1 and 50 - 1; at 70 or 50
    // they would fall outside it.
    EXPECT_EQ(vlines[7].rect.x0, 69);
    EXPECT_EQ(hlines[5].rect.y0, 49);
    std::uint8_t a = 0, b = 0;
    canvas.getAntialias(a, b);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
}

TEST_F(CalendarTest, ControlTakesThreeQuartersOfTheScreenWidthAndHalfItsHeight) {
    CalendarControl control(nullptr);
    // The requested 100 x 100 is overruled by the screen: 640 * 3 / 4 = 480 and 480 / 2 = 240.
    control.setSize(Size{100, 100});
    EXPECT_EQ(control.width(), 480);
    EXPECT_EQ(control.height(), 240);
    // The day grid fills what the arrow row and the gap leave.
    EXPECT_EQ(control.days->width(), 480);
    EXPECT_EQ(control.days->height(), 240 - control.prevMonth->height() - 8);
    // A control that has been given no date starts at 10 March 2009. Other tests here rely on this
    // default.
    EXPECT_EQ(control.days->month, 3);
    EXPECT_EQ(control.days->year, 2009);
    EXPECT_EQ(control.days->selectedDay, 10);
}

TEST_F(CalendarTest, MonthArrowsWrapWithinTheYear) {
    CalendarControl control(nullptr);
    // An empty size will do, since the control takes its size from the screen.
    control.setSize(Size{});
    control.setYear(2010);

    // December to January and back must leave the year at 2010: the month arrows do not carry into
    // the year.
    control.setMonth(12);
    testing::click(&control, centre(control.nextMonth));
    EXPECT_EQ(control.days->month, 1);
    EXPECT_EQ(control.days->year, 2010);
    EXPECT_TRUE(control.monthLabel->text() == os::String(u"January"));

    testing::click(&control, centre(control.prevMonth));
    EXPECT_EQ(control.days->month, 12);
    EXPECT_EQ(control.days->year, 2010);
    EXPECT_TRUE(control.monthLabel->text() == os::String(u"December"));

    // Away from the ends the arrows move by one: 5 to 6, back to 5, then to 4.
    control.setMonth(5);
    testing::click(&control, centre(control.nextMonth));
    EXPECT_EQ(control.days->month, 6);
    testing::click(&control, centre(control.prevMonth));
    testing::click(&control, centre(control.prevMonth));
    EXPECT_EQ(control.days->month, 4);
}

// The first and last years are 1903 and 2036. The cases step onto each limit from its neighbour
// and also try to step beyond it.
TEST_F(CalendarTest, YearArrowsStayWithinTheRange) {
    CalendarControl control(nullptr);
    control.setSize(Size{});
    struct Case {
        const char* what;
        std::int32_t start;
        bool next;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"next from 2009", 2009, true, 2010},
        {"previous from 2009", 2009, false, 2008},
        {"next from 2036 does nothing", 2036, true, 2036},
        {"previous from 1903 does nothing", 1903, false, 1903},
        {"previous from 1904", 1904, false, 1903},
        {"next from 2035", 2035, true, 2036},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One control serves all cases, so each sets its own starting year instead of going on
        // from the last result.
        control.setYear(c.start);
        testing::click(&control, centre(c.next ? control.nextYear : control.prevYear));
        EXPECT_EQ(control.days->year, c.expected);
        EXPECT_TRUE(control.yearLabel->text() == os::String::format(u"%d", c.expected));
        // A year step leaves the month at its starting value of 3.
        EXPECT_EQ(control.days->month, 3);
    }
}

TEST_F(CalendarTest, SetMonthAndSetYearIgnoreValuesOutOfRange) {
    CalendarControl control(nullptr);
    // July differs from the starting month, so the checks below can tell a refused value from a
    // reset to March.
    control.setMonth(7);
    control.setMonth(0);
    control.setMonth(13);
    EXPECT_EQ(control.days->month, 7);
    EXPECT_TRUE(control.monthLabel->text() == os::String(u"July"));

    control.setYear(1850);
    EXPECT_EQ(control.days->year, 2009);
    EXPECT_TRUE(control.yearLabel->text() == os::String(u"1850"));
    // One past the last year that is accepted.
    control.setYear(2037);
    EXPECT_EQ(control.days->year, 2009);
    EXPECT_TRUE(control.yearLabel->text() == os::String(u"2037"));
}

TEST_F(CalendarTest, ShorterMonthsKeepTheSelectionWithinTheirDays) {
    struct Case {
        std::int32_t year;
        std::uint8_t expected;
    };
    for (const Case& c : {Case{2010, 28}, Case{2012, 29}}) {
        SCOPED_TRACE(c.year);
        CalendarControl control(nullptr);
        // The year comes first so that February already has the right length, 28 days in 2010 and
        // 29 in 2012, when the month changes.
        control.setYear(c.year);
        control.setMonth(1);
        control.days->selectedDay = 31;
        control.setMonth(2);
        EXPECT_EQ(control.days->selectedDay, c.expected);
        // The earlier 31 is not remembered: going on to March, which has 31 days, keeps the
        // shortened selection.
        control.setMonth(3);
        EXPECT_EQ(control.days->selectedDay, c.expected);
    }
}

TEST_F(CalendarTest, TappingADayInTheControlSelectsIt) {
    CalendarControl control(nullptr);
    control.setSize(Size{});
    CalendarDays& days = *control.days;
    const Rect cell = days.cellRect(6, 0);  // the 1st of March 2009
    // The middle of the cell is well away from its edges, so this checks the way from the control
    // to the grid and not the rounding of columns.
    testing::click(&control, {(cell.x0 + cell.x1) / 2, (cell.y0 + cell.y1) / 2});
    EXPECT_EQ(days.selectedDay, 1);
    EXPECT_EQ(days.month, 3);
}

TEST_F(CalendarTest, LabelsDrawTheirBoxAndPostClicks) {
    CalendarLabel label(nullptr, os::String(u"May"), 20, Widget::kFillWidth, 4, kText, true, kBox1, kBox2,
                        kText, 0);
    label.setPosition({5, 6});
    label.setSize(Size{60, 20});
    // Although it answers clicks, the label refuses the focus.
    EXPECT_FALSE(label.canFocus(&label));

    UIEvent press(UIEvent::kPress, Point{10, 10});
    label.onPress(press);
    EXPECT_EQ(press.handled, 1);
    UIEvent release(UIEvent::kRelease, Point{10, 10});
    label.onRelease(release);
    EXPECT_EQ(release.handled, 1);
    UIEvent click(UIEvent::kClick, Point{10, 10});
    label.onClick(click);
    ASSERT_EQ(click.commands.size(), 1u);
    EXPECT_EQ(click.commands[0]->id, TextLabel::kClickedCommand);
    // The command carries the address of the label as an integer, which lets a receiver tell
    // several labels apart.
    EXPECT_EQ(click.commands[0]->value, reinterpret_cast<std::intptr_t>(&label));

    for (std::uint8_t rounded : {0, 1}) {
        // Converted to int because a std::uint8_t would be streamed as a character and 0 or 1
        // would be unreadable in the trace.
        SCOPED_TRACE(static_cast<int>(rounded));
        label.rounded = rounded;
        RecordingCanvas canvas;
        label.paint(canvas);
        const std::vector<RecordingCanvas::Call> images = canvas.callsOf("image");
        // Rounded or not, the box is one image covering the whole label: from (5, 6) with a size
        // of 60 x 20 to (65, 26).
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].rect.x0, 5);
        EXPECT_EQ(images[0].rect.y0, 6);
        EXPECT_EQ(images[0].extra, 255u);
        EXPECT_EQ(images[0].rect.x1, 65);
        EXPECT_EQ(images[0].rect.y1, 26);
    }

    label.setBoxColors(1, 2, 3);
    EXPECT_EQ(label.boxColor1, 1u);
    EXPECT_EQ(label.boxColor2, 2u);
    EXPECT_EQ(label.borderColor, 3u);
}

TEST_F(CalendarTest, LayoutFollowsASkinChange) {
    CalendarControl control(nullptr);
    // Changed after the control was built, so only values read again by layout() can pass. Colour
    // 2 is expected twice, as text and as border.
    skin_.skin().setColour(2, 0xFF00FF00);
    skin_.skin().setColour(38, 0xFF0000FF);
    skin_.skin().setColour(39, 0xFFFF0000);
    control.layout();
    for (CalendarLabel* label : {control.monthLabel, control.yearLabel}) {
        EXPECT_EQ(label->colour(), 0xFF00FF00u);
        EXPECT_EQ(label->boxColor1, 0xFF0000FFu);
        EXPECT_EQ(label->boxColor2, 0xFFFF0000u);
        EXPECT_EQ(label->borderColor, 0xFF00FF00u);
    }
}

TEST_F(CalendarTest, DrawnControlShowsTheSelectedDayAndTheGrid) {
    CalendarControl control(nullptr);
    control.setSize(Size{});
    control.setMonth(3);
    control.setYear(2009);
    const os::RefPtr<graphics::Bitmap> bitmap =
        os::RefPtr<graphics::Bitmap>::adopt(new graphics::Bitmap(control.width(), control.height()));
    // White occurs in none of the colours under test, so a pixel that is still white was not
    // painted.
    bitmap->fillRect(Rect{0, 0, control.width(), control.height()}, 0xFFFFFFFF);
    graphics::PainterCanvas canvas(bitmap.get());
    control.render(canvas);

    auto at = [&](std::int32_t x, std::int32_t y) {
        graphics::Color c = 0;
        bitmap->getPixel(c, x, y);
        return c;
    };
    const CalendarDays& days = *control.days;
    // The cell index is 2 * 7 + 1 = 15 and the 1st lies at index 6, so the day is 15 - 6 + 1 = 10.
    const Rect selected = days.cellRect(1, 2);  // the 10th, a Tuesday in the third week
    // Two pixels in from the corner clears the grid lines on the cell's left and top.
    EXPECT_EQ(at(selected.x0 + 2, selected.y0 + 2), CalendarDays::kSelectedCellColour);
    const Rect other = days.cellRect(2, 2);
    EXPECT_EQ(at(other.x0 + 2, other.y0 + 2), kBox2);
    EXPECT_EQ(at(other.x0, other.y0 + 2), kText);  // the grid line on the cell's left
    const Rect empty = days.cellRect(0, 0);        // before the 1st: no fill
    EXPECT_EQ(at(empty.x0 + 2, empty.y0 + 2), 0xFFFFFFFFu);
    EXPECT_FALSE(graphics::testing::saveForLooking(*bitmap, "calendar_march_2009").empty());
}

}  // namespace
}  // namespace ui
