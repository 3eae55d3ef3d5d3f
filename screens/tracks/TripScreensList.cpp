// "My trips": the list model over the trips store, the rows' check boxes and
// the list page.
#include <algorithm>
#include <utility>

#include "app/base/ApplicationBase.h"
#include "base/datetime/DateTime.h"
#include "base/text/Translate.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "graphics/text/TextBlocks.h"
#include "graphics/text/TextLayout.h"
#include "screens/tracks/TripScreens.h"
#include "tracks/trips/TripManager.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/DialogHooks.h"
#include "ui/layouts/GridLayout.h"
#include "ui/lists/ListView.h"

namespace screens {

namespace img = graphics::img;

namespace {

// Shows a trips store as a list grouped by day, with a check box on each row. The model maps row
// numbers onto the trip in progress and the store's vector, and turns the recorder's calls into
// refresh messages. The decorator remembers where the boxes were painted and turns taps inside
// them into toggles on the model. The page owns both and opens a modal dialog for an activated
// row. While a trip is in progress the store's trips are shifted down by one row, so a row number
// holds only until the trips change.
constexpr const char16_t* kNoAccessText = u"No access to sdcard, can not write trips data.";
constexpr const char16_t* kNoItemsText = u"No items found";

// The cast takes the seconds as unsigned: a stored -1 is passed on as 4294967295, not as a moment
// before 1970.
os::DateTime tripLocalTime(std::int32_t seconds) {
    return os::DateTime::fromUnixTime(static_cast<std::uint32_t>(seconds)).toLocal();
}

// Compares calendar fields after the change to local time, since days of 86400 seconds would break
// at UTC midnight. Two hours east of UTC, 21:30 and 22:30 UTC are 23:30 and 00:30, two different
// days.
bool sameLocalDay(std::int32_t a, std::int32_t b) {
    const os::DateTime x = tripLocalTime(a);
    const os::DateTime y = tripLocalTime(b);
    return x.day == y.day && x.month == y.month && x.year == y.year;
}

}  // namespace

// --- TripListModel ---------------------------------------------------------------------------

TripListModel::TripListModel(tracks::TripManager* manager, TripScreenHooks hooks)
    : ImageListAdapter(false), manager_(manager), hooks_(std::move(hooks)) {
    // On this early return usable_, listening_ and current_ keep their zero values. The rest of
    // the model relies on that to show no rows and to leave the manager alone.
    if (manager_ == nullptr || manager_->state() == tracks::TripManager::kStorageUnavailable) {
        setEmptyText(os::tr(manager_ != nullptr ? kNoAccessText : kNoItemsText));
        return;
    }
    // The day headers in the band's own text colours.
    headerColours_ = {headerPicture_.colours[0] != 0 ? headerPicture_.colours[0] : 0xFF000000u,
                      headerPicture_.colours[1], headerPicture_.colours[2]};
    usable_ = 1;
    // A borrowed pointer, kept up to date by the listener calls registered for on the next line.
    current_ = manager_->currentTrip();
    manager_->addTripListener(this);
    listening_ = 1;
    setSelectedRow(0);
    setEmptyText(os::tr(kNoItemsText));
}

TripListModel::~TripListModel() {
    // The flag is set only after a registration, so it also covers a null manager.
    if (listening_) manager_->removeTripListener(this);
}

// The fallback vector stays empty, which lets count() and tripAt() work without a check of the
// manager.
std::vector<tracks::TripRecord>& TripListModel::trips() { return usable_ ? manager_->trips() : none_; }

std::int32_t TripListModel::count() {
    return static_cast<std::int32_t>(trips().size()) + (current_ != nullptr ? 1 : 0);
}

bool TripListModel::isCurrentRow(std::int32_t row) const { return row == 0 && current_ != nullptr; }

// The result points at the current trip or into the store's vector, so it must not be kept across
// a change of the trips. With a trip in progress row 3 is element 2 of the vector; without one it
// is element 3.
tracks::TripRecord* TripListModel::tripAt(std::int32_t row) {
    if (row < 0) return nullptr;
    if (current_ != nullptr) {
        if (row == 0) return current_;
        --row;
    }
    std::vector<tracks::TripRecord>& all = trips();
    if (static_cast<std::size_t>(row) >= all.size()) return nullptr;
    return &all[static_cast<std::size_t>(row)];
}

// Row 0 has a header even when its trip has no points. A row past the end has none, so callers
// test for the last row themselves.
bool TripListModel::hasHeader(std::int32_t row) {
    if (row == 0) return true;
    const tracks::TripRecord* above = tripAt(row - 1);
    const tracks::TripRecord* trip = tripAt(row);
    if (above == nullptr || trip == nullptr) return false;
    // A trip without points has no day to compare, so it is set apart from both neighbours, even
    // from another such trip.
    if (above->points.empty() || trip->points.empty()) return true;
    return !sameLocalDay(above->points.front().time, trip->points.front().time);
}

os::String TripListModel::headerText(std::int32_t row) {
    const tracks::TripRecord* trip = tripAt(row);
    if (trip == nullptr || trip->points.empty()) return os::String();
    return tripLocalTime(trip->points.front().time).format(kDateFormat);
}

os::String TripListModel::timesLine(std::int32_t row) {
    const tracks::TripRecord* trip = tripAt(row);
    if (trip == nullptr) return os::String();
    const os::String start = trip->points.empty()
                                 ? os::tr(u"No start time")
                                 : tripLocalTime(trip->points.front().time).format(kTimeFormat);
    // The choice goes by the number of points, not by whether this is the current row: a lone
    // point is the start, so there is no finish yet. namesLine() follows the same rule.
    const os::String finish = trip->points.size() >= 2
                                  ? tripLocalTime(trip->points.back().time).format(kTimeFormat)
                                  : os::tr(u"now", u"Trip description for finish point in active trip, noun");
    return os::String::format(u"%ls - %ls", start, finish);
}

os::String TripListModel::namesLine(std::int32_t row) {
    const tracks::TripRecord* trip = tripAt(row);
    if (trip == nullptr) return os::String();
    const os::String start = trip->points.empty() ? os::tr(u"No start label") : trip->points.front().name;
    const os::String finish =
        trip->points.size() >= 2
            ? trip->points.back().name
            : os::tr(u"Not finished yet", u"Description for finish point in active trip");
    return os::String::format(u"%ls - %ls", start, finish);
}

const graphics::ImageSpec& TripListModel::rowImage(std::int32_t row, bool pressed) {
    const tracks::TripRecord* trip = tripAt(row);
    if (trip == nullptr) return img::kListItemCheckboxD;
    if (trip->visible) return pressed ? img::kListItemCheckboxOnP : img::kListItemCheckboxOn;
    return pressed ? img::kListItemCheckboxOffP : img::kListItemCheckboxOff;
}

void TripListModel::deleteRow(std::int32_t row) {
    // Checked before the row becomes an unsigned store index below, so a negative or too large row
    // never gets there.
    if (!usable_ || tripAt(row) == nullptr) return;
    if (isCurrentRow(row)) {
        // The recorder tells the listeners, this model among them.
        manager_->discardCurrentTrip();
    } else {
        // The store does not count the trip in progress: with one on top, row 3 is its trip 2.
        manager_->deleteTrip(static_cast<std::uint32_t>(current_ != nullptr ? row - 1 : row));
    }
    const std::int32_t rows = count();
    // Keeps the selection on a row that exists. If row 3 of four was selected and three rows are
    // left, it moves to row 2; an empty list gets 0.
    if (selectedRow() >= rows) setSelectedRow(rows > 0 ? rows - 1 : 0);
    postChanged();
}

void TripListModel::toggleRow(std::int32_t row) {
    tracks::TripRecord* trip = tripAt(row);
    if (!usable_ || trip == nullptr) return;
    // The trip in progress is switched through the manager, a finished one on its own record.
    if (isCurrentRow(row))
        manager_->toggleCurrentTripVisible();
    else
        trip->setVisible(!trip->visible);
    postChanged();
}

void TripListModel::tripFinished() {
    // Row 0 must no longer be served from this pointer; the finished trip is reached through
    // trips() instead.
    current_ = nullptr;
    postChanged();
}

void TripListModel::currentTripChanged() {
    // Read again from the manager, because the old pointer may belong to a trip that was
    // discarded.
    current_ = manager_ != nullptr ? manager_->currentTrip() : nullptr;
    postChanged();
}

void TripListModel::drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
    const std::int32_t textHeight = ui::skinFontHeight(kTimesFont) + ui::skinFontHeight(kNamesFont);
    if (measureOnly || canvas == nullptr) {
        // Measuring changes only the bottom edge: the height of both lines, or the adapter's
        // minimum if that is larger.
        rect.y1 = rect.y0 + std::max(textHeight, minContentHeight());
        return;
    }
    // This reference is held to the end of the drawing, as the fonts taken from the skin are plain
    // pointers.
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    if (!skin) return;
    const os::String times = timesLine(currentRow_);
    const os::String names = namesLine(currentRow_);
    const graphics::Picture& background = currentBackground();
    graphics::TextLayout timesLayout(1), namesLayout(2);
    graphics::TextBlockTexts texts;
    texts.mainText = graphics::TextRange(times);
    texts.mainFont = skin->font(kTimesFont);
    texts.mainLayout = &timesLayout;
    texts.secondaryText = graphics::TextRange(names);
    texts.secondaryFont = skin->font(kNamesFont);
    texts.secondaryLayout = &namesLayout;
    // Nine colours in three sets of three, taken from the row's present background, so that the
    // text changes with the row's look.
    texts.colours = {
        graphics::TextColours{background.colours[0], background.colours[1], background.colours[2]},
        graphics::TextColours{background.colours[3], background.colours[4], background.colours[5]},
        graphics::TextColours{background.colours[6], background.colours[7], background.colours[8]}};
    graphics::Rect box = rect;
    graphics::TextLayout::drawEx(*canvas, box, graphics::TextSize{}, texts, false);
}

void TripListModel::drawHeaderContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
    // Set before the base class call and on the measuring pass too, so that both passes work on
    // the current row's date.
    headerText_ = headerText(currentIndex());
    ImageListAdapter::drawHeaderContent(canvas, rect, measureOnly);
}

std::int32_t TripListModel::backgroundFor() {
    const std::int32_t state = rowState();
    // A pressed row is highlighted in any case, other states only when the focus look is drawn.
    const bool highlighted = (drawFocusLook_ && state != 0) || (state & kStatePressedBit) != 0;
    const std::int32_t pressed = highlighted ? 1 : 0;
    const std::int32_t row = currentIndex();
    // The frame closes a day's group: before the next header and at the end.
    const bool lastOfDay = row == count() - 1 || hasHeader(row + 1);
    // Relies on the pressed variant of each background having the number right after the plain
    // one. The end of the list is tested separately because hasHeader() is false past the last
    // row.
    return (lastOfDay ? kLast : kMiddle) + pressed;
}

// --- TripRowDecorator --------------------------------------------------------------------------

void TripRowDecorator::onPaintStart(std::int32_t) { boxes_.clear(); }

void TripRowDecorator::drawLeading(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
    const std::int32_t row = model_.currentIndex();
    // The box looks pressed when it was hit itself, or when its whole row is selected and pressed.
    const bool pressed = row == pressedBox_ || (model_.isPressed() && model_.selectedRow() == row);
    const graphics::ImageSpec& image = model_.rowImage(row, pressed);
    const graphics::Picture picture = ui::loadPicture(image);
    // Centred in the row: a picture 32 high in a row of 60 starts 14 below the top.
    const std::int32_t top = rect.y0 + (rect.height() - picture.naturalHeight) / 2;
    const graphics::Rect at(rect.x0, top, rect.x0 + picture.naturalWidth, top + picture.naturalHeight);
    // The left edge moves past the box before the measuring return, so that the content gets the
    // same width when measured and when drawn.
    rect.x0 = at.x1;
    if (measureOnly || canvas == nullptr) return;
    ui::drawFrameBox(*canvas, at, image);
    // A row drawn again within one paint replaces its entry, so each row has one box at most.
    // Measuring returns earlier and leaves the recorded boxes as they are.
    boxes_.erase(std::remove_if(boxes_.begin(), boxes_.end(), [row](const Box& b) { return b.row == row; }),
                 boxes_.end());
    boxes_.push_back({row, at});
}

// The pointer leads into boxes_ and is good only until the next paint changes that vector.
const graphics::Rect* TripRowDecorator::boxOf(std::int32_t row) const {
    for (const Box& box : boxes_) {
        if (box.row == row) return &box.rect;
    }
    return nullptr;
}

bool TripRowDecorator::inBox(std::int32_t row, const ui::UIEvent& event) const {
    const graphics::Rect* box = boxOf(row);
    return box != nullptr && box->contains(event.position());
}

bool TripRowDecorator::onPress(std::int32_t row, ui::UIEvent& event) {
    // A press beside the box also clears a mark left from an earlier press.
    pressedBox_ = inBox(row, event) ? row : -1;
    return pressedBox_ != -1;
}

bool TripRowDecorator::onRelease(std::int32_t, ui::UIEvent&) {
    pressedBox_ = -1;
    return false;
}

bool TripRowDecorator::onClick(std::int32_t row, ui::UIEvent& event) {
    // Tested against the painted box again rather than taken from pressedBox_, which onRelease()
    // clears. A click that ends outside the box toggles nothing.
    const bool taken = inBox(row, event);
    pressedBox_ = -1;
    if (taken) model_.toggleRow(row);
    return taken;
}

// --- TripsDlg ------------------------------------------------------------------------------------

TripsDlg::TripsDlg(tracks::TripManager* manager, TripScreenHooks hooks)
    : ListPageDlg({u"My trips", nullptr}),
      manager_(manager),
      hooks_(std::move(hooks)),
      model_(std::make_unique<TripListModel>(manager, hooks_)),
      decorator_(std::make_unique<TripRowDecorator>(*model_)) {
    // The model and the list take plain pointers to the decorator, which the dialog owns along
    // with the model.
    model_->setDecorator(decorator_.get());
    auto* grid = new ui::GridLayout(contentWidget(), 0, 0, ui::Widget::kFillBoth);
    list_ = new ui::ListView(nullptr, model_.get(), true, true);
    list_->setFlags(ui::Widget::kFillBoth);
    list_->setRowListener(decorator_.get());
    grid->addWidget(list_, 0, 0);

    setButtonBar(false, false);
    leftButton_ = addLeftButton(kLeftKind, os::String());
    rightButton_ = addRightButton(kRightKind, os::String());
    setFocus(list_);

    // Without a store there is nothing to subscribe to, and the flag keeps the destructor from
    // using the null manager.
    if (manager_ != nullptr) {
        manager_->events().subscribe(tracks::TripManagerStateEvent::staticClassId(), this);
        subscribed_ = 1;
    }
}

TripsDlg::~TripsDlg() {
    if (subscribed_) manager_->events().unsubscribe(tracks::TripManagerStateEvent::staticClassId(), this);
    // The view listens to the model, which goes before the dialog's tree.
    delete list_;
    list_ = nullptr;
}

ui::ListView* TripsDlg::listView() { return list_; }

// The event's content is not looked at: the state event is the only one subscribed to here, and
// its arrival closes the page.
void TripsDlg::onEvent(os::EventBase&) { onCommand(kCloseCommand, 0); }

void TripsDlg::openRow(std::int32_t row) {
    tracks::TripRecord* trip = model_->tripAt(row);
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (trip == nullptr || application == nullptr) return;
    // The dialog holds references to the record and the model and lives only for the modal run. A
    // row without a trip has been turned away above.
    TripDlg dialog(*trip, *model_, row, hooks_);
    application->runModal(&dialog);
}

void TripsDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    ListPageDlg::onWidgetCommand(widget, command);
    // The list's activation carries the row, not the sender.
    if (command.id == ui::ListView::kActivateCommand) {
        openRow(static_cast<std::int32_t>(command.value));
        return;
    }
    if (command.id != ui::ClickableImage::kClickCommand || widget == nullptr) return;
    if (widget == leftButton_) {
        reject();
    } else if (widget == rightButton_) {
        // The list page is not closed here, unlike with the left button.
        ui::MapWindowHooks::showOnTop();
    }
}

// Returns when the page is closed, and the page is destroyed with it. Without an application
// nothing is shown; a null manager is passed on.
void runMyTrips(tracks::TripManager* manager, TripScreenHooks hooks) {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (application == nullptr) return;
    TripsDlg dialog(manager, std::move(hooks));
    application->runModal(&dialog);
}

}  // namespace screens
