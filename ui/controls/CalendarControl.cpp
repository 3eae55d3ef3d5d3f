/*
 * Builds a month calendar from a grid of arrows, two labels and a day grid, and steps the date
 * when an arrow is clicked. The date lives in the day grid: setMonth and setYear write it there,
 * have the grid recompute its shape, mark it for repainting and update the label. Painting and
 * tapping both use the cells computed by recompute(), so a change of date or size has to go
 * through it first. Colours come from the skin's table and are read again for the labels on
 * layout.
 */
#include "ui/controls/CalendarControl.h"

#include <algorithm>

#include "app/base/ApplicationBase.h"
#include "base/datetime/DateTime.h"
#include "base/text/Translate.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Image.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "graphics/text/TextDraw.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/SkinMetrics.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/layouts/GridLayout.h"

namespace ui {

namespace {

// Indexes of the skin colour table.
constexpr std::int32_t kTextColour = 2;
constexpr std::int32_t kDialogBackground1 = 38;
constexpr std::int32_t kDialogBackground2 = 39;
constexpr std::int32_t kFont = 4;

// Returns null when no skin is current. The day grid then paints its cells and lines without names
// or numbers.
graphics::Font* skinFont() {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    return skin ? skin->font(kFont) : nullptr;
}

// Monday comes first because column 0 of the grid is Monday. The names are translated once, when
// the grid is constructed.
constexpr const char16_t* kDayNames[7] = {u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat", u"Sun"};
constexpr const char16_t* kMonthNames[12] = {u"January",   u"February", u"March",    u"April",
                                             u"May",       u"June",     u"July",     u"August",
                                             u"September", u"October",  u"November", u"December"};

}  // namespace

// --- CalendarLabel -------------------------------------------------------------------------

CalendarLabel::CalendarLabel(Widget* parent, const os::String& text, std::int32_t height,
                             std::int32_t layoutFlags, std::int32_t fontIndex, graphics::Color colour,
                             bool singleLine, graphics::Color color1, graphics::Color color2,
                             graphics::Color border, std::uint8_t roundedCorners)
    : TextLabel(parent, text, height, layoutFlags, fontIndex, colour, singleLine),
      boxColor1(color1),
      boxColor2(color2),
      borderColor(border),
      rounded(roundedCorners) {}

bool CalendarLabel::canFocus(Widget*) { return false; }

void CalendarLabel::onClick(UIEvent& event) { postClickCommand(event); }

// Press and release are consumed without further effect; the command is posted on the click.
void CalendarLabel::onPress(UIEvent& event) { event.handled = 1; }

void CalendarLabel::onRelease(UIEvent& event) { event.handled = 1; }

// Stores the colours without asking for a repaint; they show when the label is next painted.
void CalendarLabel::setBoxColors(graphics::Color color1, graphics::Color color2, graphics::Color border) {
    boxColor1 = color1;
    boxColor2 = color2;
    borderColor = border;
}

// The box is drawn before the base class draws the text, or it would cover it. Without a cache or
// with an empty size the box is skipped and the text is still painted.
void CalendarLabel::paint(graphics::Canvas& canvas) {
    graphics::ImageCache* cache = Toolkit::imageCache();
    if (cache && width_ > 0 && height_ > 0) {
        const graphics::Point size{width_, height_};
        // The cache has no two-colour rounded box: rounded labels take the
        // first colour as their fill, square ones run from the first colour to
        // the second.
        const graphics::ImageSpec box =
            rounded ? graphics::ImageSpec::roundedBox(size, boxColor1, 0, borderColor, 1, 5 * skinLogPixel(),
                                                      15, 0, 0)
                    : graphics::ImageSpec::gradientBox(size, boxColor1, boxColor2, borderColor, 1, 1, 0);
        if (os::RefPtr<graphics::SharedImage> image = cache->get(box, 1))
            canvas.drawImage(*image, position(), 255, 1);
    }
    TextLabel::paint(canvas);
}

// --- CalendarDays --------------------------------------------------------------------------

CalendarDays::CalendarDays(Widget* parent, std::int32_t day, std::int32_t monthValue, std::int32_t yearValue)
    : Widget(parent, 0),
      month(monthValue),
      year(yearValue),
      selectedDay(static_cast<std::uint8_t>(std::clamp(day, 1, 31))) {
    // The day was first limited to 1..31 without regard to the month; recompute() then lowers it
    // to the month's length, so 31 with February 2009 becomes 28.
    for (const char16_t* name : kDayNames) dayNames.pushBack(os::tr(name));
    recompute();
}

CalendarDays::~CalendarDays() = default;

void CalendarDays::layout() { recompute(); }

void CalendarDays::recompute() {
    // Weekday 0 is Sunday, and a negative result is treated as 0 too.
    firstWeekday = static_cast<std::uint8_t>(std::max(0, os::dayOfWeek(1, month, year)));
    daysInMonth = static_cast<std::uint8_t>(os::daysInMonth(year, month));
    // In a Monday-first week Sunday is the seventh column. March 2009 starts on a Sunday: lead is
    // 7, cells is 7 + 31 - 1 = 37, and 37 / 7 leaves a remainder, giving 6 rows.
    const std::int32_t lead = firstWeekday == 0 ? 7 : firstWeekday;
    const std::int32_t cells = lead + daysInMonth - 1;
    weekRows = static_cast<std::uint8_t>(cells / 7 + (cells % 7 != 0 ? 1 : 0));
    columnWidth = width_ / 7;
    // The extra row is the weekday header. Both divisions drop a remainder, which cellRect() hands
    // out again as spare pixels.
    rowHeight = height_ / (weekRows + 1);
    // The lowered day is kept: going from 31 January to February 2009 selects 28, and returning to
    // January leaves 28 selected.
    selectedDay = std::min(selectedDay, daysInMonth);
}

std::uint8_t CalendarDays::dayAt(std::int32_t column, std::int32_t row) const {
    if (row < 0 || column < 0 || row >= weekRows || column > 6) return kNoDay;
    // For a month starting on Wednesday (3), column 2 of row 0 gives 0 + 2 - 3 + 2 = 1. A Sunday
    // start is 0 here, so column 6 would give 8, and the 7 taken off below makes it 1. Results
    // outside the month become kNoDay.
    std::int32_t day = row * 7 + column - firstWeekday + 2;
    if (firstWeekday == 0) day -= 7;
    return day >= 1 && day <= daysInMonth ? static_cast<std::uint8_t>(day) : kNoDay;
}

Rect CalendarDays::cellRect(std::int32_t column, std::int32_t row) const {
    if (row < 0 || row >= weekRows || column < 0 || column > 6) return Rect{-1, -1, -1, -1};
    // Spare pixels go one each to the first columns and rows. At width 100 a column is 14 and 2
    // are spare: columns 0 and 1 are 15 wide, column 2 starts at 30 and column 6 ends at 100.
    const std::int32_t spareX = width_ - 7 * columnWidth;
    const std::int32_t spareY = height_ - (weekRows + 1) * rowHeight;
    // Grid row 0 is the header, so week 0 is grid row 1, and the header takes the first spare
    // pixel of the height.
    const std::int32_t gridRow = row + 1;
    const std::int32_t left = x_ + column * columnWidth + std::min(column, spareX);
    const std::int32_t top = y_ + gridRow * rowHeight + std::min(gridRow, spareY);
    const std::int32_t right = left + columnWidth + (column < spareX ? 1 : 0);
    const std::int32_t bottom = top + rowHeight + (gridRow < spareY ? 1 : 0);
    return Rect{left, top, right, bottom};
}

void CalendarDays::onClick(UIEvent& event) {
    // The click counts as handled even when it hits the header or a blank cell; the selection then
    // stays as it was.
    event.handled = 1;
    // A grid too small to hold a row has no cells to tap.
    if (rowHeight <= 0 || columnWidth <= 0) return;
    // The cell is looked up by the same rectangles the grid is drawn with: a
    // plain division by the cell size would miss the spare pixels of the first
    // columns and rows and pick the neighbour of the cell that was tapped.
    for (std::int32_t row = 0; row < weekRows; ++row) {
        for (std::int32_t column = 0; column < 7; ++column) {
            const Rect cell = cellRect(column, row);
            // Right and bottom edges are exclusive, so a point on a shared edge belongs to one
            // cell only.
            if (event.x < cell.x0 || event.x >= cell.x1 || event.y < cell.y0 || event.y >= cell.y1) continue;
            const std::uint8_t day = dayAt(column, row);
            if (day == kNoDay) return;
            selectedDay = day;
            markDirty();
            return;
        }
    }
}

void CalendarDays::onPress(UIEvent& event) { event.handled = 1; }

void CalendarDays::onRelease(UIEvent& event) { event.handled = 1; }

void CalendarDays::paint(graphics::Canvas& canvas) {
    const graphics::Color textColour = skinColour(kTextColour);
    const graphics::Color cellColour = skinColour(kDialogBackground2);
    const std::int32_t spareX = width_ - 7 * columnWidth;
    graphics::Font* font = skinFont();

    if (font) {
        const std::int32_t baseline = y_ + (font->lineHeight() + rowHeight) / 2 - 1;
        // x is the centre of the column. At column width 14 with 2 spare pixels, the loop yields
        // offsets 8, 23, 37 and 51, following the wider first columns.
        std::int32_t x = x_ + columnWidth / 2;
        for (std::int32_t column = 0; column < 7 && column < static_cast<std::int32_t>(dayNames.size());
             ++column) {
            if (column < spareX) ++x;
            const os::String& name = dayNames[static_cast<std::uint32_t>(column)];
            graphics::drawTextShadowedAtConverted(*font, canvas, name.c_str(),
                                                  static_cast<std::int32_t>(name.length()), x, baseline,
                                                  graphics::kTextCenter, textColour, 0, 135, 0);
            x += columnWidth;
        }
    }

    for (std::int32_t row = 0; row < weekRows; ++row) {
        for (std::int32_t column = 0; column < 7; ++column) {
            const std::uint8_t day = dayAt(column, row);
            if (day == kNoDay) continue;
            const Rect cell = cellRect(column, row);
            // The fill leaves out the cell's left and top pixel, where the grid lines are drawn
            // afterwards.
            canvas.fillRect(Rect{cell.x0 + 1, cell.y0 + 1, cell.x1, cell.y1},
                            day == selectedDay ? kSelectedCellColour : cellColour);
            if (font) {
                const os::String number = os::String::format(u"%d", static_cast<std::int32_t>(day));
                graphics::drawTextPlainConverted(*font, canvas, number.c_str(),
                                                 static_cast<std::int32_t>(number.length()), cell,
                                                 graphics::kTextCenter | graphics::kTextMiddle, textColour);
            }
        }
    }

    std::uint8_t antialiasA = 0, antialiasB = 0;
    // The canvas's antialias settings are saved, switched off for the grid lines and restored at
    // the end, so that later drawing on this canvas is not affected.
    canvas.getAntialias(antialiasA, antialiasB);
    canvas.setAntialias(0, 0);
    const std::int32_t right = x_ + width_;
    const std::int32_t bottom = y_ + height_;
    for (std::int32_t column = 0; column < 7; ++column) {
        // This must stay the same formula as the left edge in cellRect(), or the lines would drift
        // from the filled cells and the tap areas.
        const std::int32_t left = x_ + column * columnWidth + std::min(column, spareX);
        canvas.drawVLine(y_, bottom - 1, left, textColour);
    }
    // The loop draws left edges, so the closing line is added here. It sits at right - 1 because
    // right is already one pixel past the widget.
    canvas.drawVLine(y_, bottom - 1, right - 1, textColour);
    const std::int32_t spareY = height_ - (weekRows + 1) * rowHeight;
    // Runs one past the week count because the header has a top line too: 5 weeks give 6 lines
    // here, and the bottom line follows separately.
    for (std::int32_t gridRow = 0; gridRow <= weekRows; ++gridRow) {
        const std::int32_t top = y_ + gridRow * rowHeight + std::min(gridRow, spareY);
        canvas.drawHLine(x_, right - 1, top, textColour);
    }
    canvas.drawHLine(x_, right - 1, bottom - 1, textColour);
    canvas.setAntialias(antialiasA, antialiasB);
}

// --- CalendarControl -----------------------------------------------------------------------

CalendarControl::CalendarControl(Widget* parent) : Widget(parent, 0) {
    auto* grid = new GridLayout(this, 0, 0, kFillBoth);
    const graphics::Color text = skinColour(kTextColour);
    const graphics::Color box1 = skinColour(kDialogBackground1);
    const graphics::Color box2 = skinColour(kDialogBackground2);

    // Arrows are created without a parent and get their place through the grid's addWidget().
    auto makeArrow = [](const graphics::ImageSpec& image, const graphics::ImageSpec& pressed,
                        std::int32_t flags) {
        auto* arrow = new ClickableImage(nullptr, image, &pressed);
        arrow->setFlags(flags);
        return arrow;
    };
    auto makeLabel = [&](std::int32_t height) {
        return new CalendarLabel(nullptr, os::String(), height, kFillWidth, kFont, text, true, box1, box2,
                                 text, 0);
    };

    prevMonth =
        makeArrow(graphics::img::kDsCalendarPrev, graphics::img::kDsCalendarPrevP, kAlignLeft | kAlignTop);
    grid->addWidget(prevMonth, 0, 0);
    // The label takes its height from the arrow beside it, so the arrow has to be created first.
    monthLabel = makeLabel(prevMonth->height());
    // The month label spans columns 1 and 2, which is why the next arrow goes in column 3; the row
    // has seven columns in all.
    grid->addWidget(monthLabel, 1, 0, 2, 1);
    nextMonth = makeArrow(graphics::img::kDsCalendarNext, graphics::img::kDsCalendarNextP, kAlignTop);
    grid->addWidget(nextMonth, 3, 0);
    prevYear =
        makeArrow(graphics::img::kDsCalendarPrev, graphics::img::kDsCalendarPrevP, kAlignLeft | kAlignTop);
    grid->addWidget(prevYear, 4, 0);
    yearLabel = makeLabel(prevYear->height());
    grid->addWidget(yearLabel, 5, 0);
    nextYear = makeArrow(graphics::img::kDsCalendarNext, graphics::img::kDsCalendarNextP, kAlignTop);
    grid->addWidget(nextYear, 6, 0);

    auto* gap = new Widget(nullptr, kFillWidth);
    gap->setSize(Size{0, 8 * skinLogPixel()});
    grid->addWidget(gap, 0, 1, 7, 1);

    // The grid starts at 10 March 2009, while both labels are created empty. They show a date once
    // setMonth() and setYear() have been called.
    days = new CalendarDays(nullptr, 10, 3, 2009);
    days->setFlags(kFillBoth);
    grid->addWidget(days, 0, 2, 7, 1);

    for (const char16_t* name : kMonthNames) monthNames.pushBack(os::tr(name));
}

CalendarControl::~CalendarControl() = default;

// The requested size is ignored. A screen of 480 by 800 gives a calendar of 360 by 400.
void CalendarControl::setSize(const Size&) {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    const app::ScreenSize screen = application ? application->screenSize() : app::ScreenSize{};
    Widget::setSize(Size{screen.width * 3 / 4, screen.height / 2});
}

void CalendarControl::layout() {
    Widget::layout();
    const graphics::Color text = skinColour(kTextColour);
    const graphics::Color box1 = skinColour(kDialogBackground1);
    const graphics::Color box2 = skinColour(kDialogBackground2);
    // The skin's colours are applied again on each layout, so a changed skin reaches the labels
    // here. Outline and shadow are read back from the label and passed on unchanged.
    for (CalendarLabel* label : {monthLabel, yearLabel}) {
        if (!label) continue;
        TextColors colours;
        colours.text = text;
        colours.outline = label->outlineColour();
        colours.shadow = label->shadowColour();
        label->setColors(colours);
        label->setBoxColors(box1, box2, text);
    }
}

void CalendarControl::setMonth(std::int32_t month) {
    if (month < 1 || month > 12) return;
    days->month = month;
    // The month has to be stored first, since recompute() reads it. It may also lower the selected
    // day to fit the new month.
    days->recompute();
    days->markDirty();
    monthLabel->setText(monthNames[static_cast<std::uint32_t>(month - 1)]);
}

void CalendarControl::setYear(std::int32_t year) {
    // For a year out of range the day grid keeps its old year and only the label changes.
    if (year >= kFirstYear && year <= kLastYear) {
        days->year = year;
        days->recompute();
        days->markDirty();
    }
    yearLabel->setText(os::String::format(u"%d", year));
}

void CalendarControl::handleEvent(UIEvent& event) {
    // The base class runs first because the arrow's click command has to be in the event before it
    // can be checked below.
    Widget::handleEvent(event);
    if (!event.handled || event.commands.size() == 0) return;
    if (event.commands[event.commands.size() - 1]->id != ClickableImage::kClickCommand) return;
    // The click command is the same for all four arrows, so the event's path tells which one was
    // hit. A click that passed none of them changes nothing.
    auto passed = [&](const Widget* widget) {
        for (std::uint32_t i = 0; i < event.path.count(); ++i) {
            if (event.path[i] == widget) return true;
        }
        return false;
    };
    // Steps start from the day grid's date, not from the label's text. If setYear(2040) left the
    // grid at 2009, the next-year arrow goes to 2010.
    const std::int32_t month = days->month;
    const std::int32_t year = days->year;
    if (passed(prevMonth)) {
        // January wraps to December, and the year stays the same.
        setMonth(month - 1 == 0 ? 12 : month - 1);
    } else if (passed(nextMonth)) {
        // November gives 12 % 12 = 0, which stands for December; December gives 13 % 12 = 1,
        // January of the same year.
        const std::int32_t next = (month + 1) % 12;
        setMonth(next == 0 ? 12 : next);
    } else if (passed(nextYear)) {
        if (year + 1 <= kLastYear) setYear(year + 1);
    } else if (passed(prevYear)) {
        // 1904 steps down to 1903, and 1903 stays where it is.
        if (!(year > 0 && year <= kFirstYear)) setYear(year - 1);
    }
}

}  // namespace ui
