// The "Trip" dialog: one trip's ends, gauges, map preview and buttons.
#include <algorithm>
#include <utility>

#include "base/datetime/DateTime.h"
#include "base/files/File.h"
#include "base/geometry/MapUnits.h"
#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "render/view/MapViewport.h"
#include "screens/mapscreen/mapcontrol/MapControl.h"
#include "screens/tracks/ExportCommands.h"
#include "screens/tracks/TripScreens.h"
#include "tracks/trips/TripManager.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/SkinMetrics.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/TextLabel.h"

namespace screens {

namespace img = graphics::img;

namespace {

// Used both for drawing the labels and for measuring their height in tripLabelHeight(), so the two
// have to stay the same font.
constexpr std::int32_t kTripLabelFont = 4;
constexpr std::int32_t kTripButtonFont = 20;
constexpr std::int32_t kTripTextColour = 2;
constexpr std::int32_t kTripSpacing = 4;

// Wall-clock time of a stored Unix time, in the device's time zone and in the format the trip list
// uses.
os::String tripClock(std::int32_t seconds) {
    return os::DateTime::fromUnixTime(static_cast<std::uint32_t>(seconds))
        .toLocal()
        .format(TripListModel::kTimeFormat);
}

std::int32_t tripLabelHeight() {
    // The reference is held in a local so that the skin outlives the use of its font below.
    // Without a skin or the font the height is 0.
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    graphics::Font* font = skin ? skin->font(kTripLabelFont) : nullptr;
    return font != nullptr ? font->lineHeight() : 0;
}

// Made without a parent; the caller hands the label to a box with addWidget().
ui::TextLabel* tripLabel(const os::String& text) {
    auto* label =
        new ui::TextLabel(nullptr, text, tripLabelHeight(), ui::Widget::kAlignLeft | ui::Widget::kFillWidth,
                          kTripLabelFont, ui::skinColour(kTripTextColour), true);
    return label;
}

// The preview's taps move its cursor card to the map point tapped, as the
// map screen's own taps do; the dialog hears the click too.
class TripPreviewMap final : public mapcontrol::MapControl {
public:
    explicit TripPreviewMap(ui::Widget* parent) : MapControl(parent, false) {}

    void onClick(ui::UIEvent& event) override {
        // The event's position is on the screen and the view counts from the map's own corner.
        // With the map at x 400, a tap at 450 is 50 for the view.
        const os::Point at = event.position();
        os::Point point;
        view().screenToMap(at.x - x(), at.y - y(), point);
        showCard(point, 0.0f, nullptr);
        markDirty();
        MapControl::onClick(event);
    }
};

}  // namespace

// Takes the manager from the list model, and may get none. The trip and the model are kept by
// reference, so both have to live as long as the dialog uses them.
TripDlg::TripDlg(tracks::TripRecord& trip, TripListModel& model, std::int32_t row, TripScreenHooks hooks)
    : OkCancelDlg(os::TrText{u"Trip", nullptr}, true, false, true),
      trip_(trip),
      model_(model),
      row_(row),
      hooks_(std::move(hooks)),
      manager_(model.manager()),
      current_(model.isCurrentRow(row) ? 1 : 0) {
    // A trip without points has no date, and the caption set by the base class stays.
    if (!trip_.points.empty()) {
        setCaption(os::DateTime::fromUnixTime(static_cast<std::uint32_t>(trip_.points.front().time))
                       .toLocal()
                       .format(TripListModel::kDateFormat));
    }
    if (manager_ == nullptr) return;
    // Only this trip is drawn on the map while the dialog is up.
    if (!current_) manager_->selectTrip(&trip_);
    // From here on the dialog hears of changes to the trips and of the manager's state event.
    // subscribed_ is set last and tells the destructor that there is something to undo.
    manager_->addTripListener(this);
    manager_->events().subscribe(tracks::TripManagerStateEvent::staticClassId(), this);
    subscribed_ = 1;
}

// Undoes the constructor's registrations, so the manager has to outlive the dialog. Without a
// manager nothing was registered and nothing is touched.
TripDlg::~TripDlg() {
    if (!subscribed_) return;
    manager_->selectTrip(nullptr);
    manager_->removeTripListener(this);
    manager_->events().unsubscribe(tracks::TripManagerStateEvent::staticClassId(), this);
}

// The constructor subscribes to a single event class, the manager's state event, so the event
// itself need not be examined.
void TripDlg::onEvent(os::EventBase&) { closeWith(kClosedByState); }

void TripDlg::closeWith(std::int32_t value) {
    // A trip added or removed moves the store's records: the selection may
    // point at another one already, so the map stops drawing it now.
    if (manager_ != nullptr && !current_) manager_->selectTrip(nullptr);
    // Closes through the dialog's ordinary close command, with value as the result the caller
    // sees.
    onCommand(kCloseCommand, value);
}

// Looks at the file on each call. A missing file and an empty one both count as no stream, which
// is what Save and the map switch depend on.
bool TripDlg::hasStream() const {
    const os::Path path = tracks::resolveTripFile(trip_.streamFileName);
    return !path.isEmpty() && os::File::size(path) > 0;
}

// The contents are built on the first show only; a second one would otherwise add another set of
// widgets. The base class goes first, since buildBody() uses the content widget and the root's
// size.
void TripDlg::show() {
    OkCancelDlg::show();
    if (built_) return;
    built_ = 1;
    buildBody();
}

// Builds the panel from top to bottom, then the preview, then lays it all out. The labels take
// their texts from the trip as it is now and are not refreshed later.
void TripDlg::buildBody() {
    ui::Widget* content = contentWidget();
    content->setFlags(ui::Widget::kFillBoth);
    // A square screen counts as wide. 800 x 480 puts the preview in the second column, 480 x 800
    // in the second row.
    const bool wide = root()->width() >= root()->height();
    auto* grid = new ui::GridLayout(content, kTripSpacing, kTripSpacing, ui::Widget::kFillBoth);
    body_ = grid;

    // The info panel: the ends, the gauges, the switch and the buttons.
    auto* panel = new ui::ImageWidget(nullptr, img::kNpText, 0, 0);
    panel->setFlags(ui::Widget::kFillBoth);
    auto* info = new ui::VBox(panel, kTripSpacing, ui::Widget::kFillBoth);

    // A trip in progress has its start point only, so it gets no finish time and the "Not finished
    // yet" text.
    const bool finished = trip_.points.size() >= 2;
    // The markers are vector pictures, which have no size of their own: they
    // are drawn as high as the row's two lines, as wide as their shape needs.
    const auto markerImage = [height = 2 * tripLabelHeight()](const graphics::ImageSpec& marker) {
        const auto id = static_cast<std::int16_t>(marker.named.id);
        graphics::Point size{1, height};
        if (graphics::ImageCache* cache = ui::Toolkit::imageCache()) {
            const graphics::Point measured =
                cache->imageSize(graphics::ImageSpec::vectorImageOfSize(id, size));
            if (measured.x > 1 && measured.y > 1) size = measured;
        }
        return graphics::ImageSpec::vectorImageOfSize(id, size);
    };
    // Adds one framed row, the marker on the left and time over name beside it, and hands the
    // three widgets back through the reference parameters. The rows stack in the order of the
    // calls, start before finish.
    const auto addEnd = [&](const graphics::ImageSpec& marker, const os::String& time, const os::String& name,
                            ui::TextLabel*& timeLabel, ui::TextLabel*& nameLabel, ui::ImageBox*& markerBox) {
        auto* frame = new ui::ImageWidget(nullptr, img::kNpGroupBoxBodyWithoutHeader, 0, 0);
        frame->setFlags(ui::Widget::kFillWidth);
        auto* row = new ui::HBox(frame, kTripSpacing, ui::Widget::kFillWidth);
        markerBox = new ui::ImageBox(nullptr, markerImage(marker));
        row->addWidget(markerBox, 0);
        auto* texts = new ui::VBox(nullptr, 0, ui::Widget::kFillWidth);
        timeLabel = tripLabel(time);
        nameLabel = tripLabel(name);
        texts->addWidget(timeLabel, 0);
        texts->addWidget(nameLabel, 0);
        row->addWidget(texts, 0);
        info->addWidget(frame, 0);
    };
    // Null for a trip without points, whose start row then has empty texts.
    const tracks::TripPoint* start = trip_.points.empty() ? nullptr : &trip_.points.front();
    addEnd(img::kReStartVgpb, start ? tripClock(start->time) : os::String(),
           start ? start->name : os::String(), startTime_, startName_, startMarker_);
    addEnd(img::kReFinishVgpb, finished ? tripClock(trip_.points.back().time) : os::String(),
           finished ? trip_.points.back().name
                    : os::tr(u"Not finished yet", u"Description for finish point in active trip"),
           finishTime_, finishName_, finishMarker_);

    auto* gaugeRow = new ui::HBox(nullptr, kTripSpacing, ui::Widget::kFillWidth);
    for (std::int32_t kind :
         {TripGaugeWidget::kTime, TripGaugeWidget::kDistance, TripGaugeWidget::kAverageSpeed}) {
        auto* gauge = new TripGaugeWidget(nullptr, trip_, kind, hooks_.clock);
        gauge->setFlags(ui::Widget::kFillWidth);
        gaugeRow->addWidget(gauge, 0);
        gauges_.push_back(gauge);
    }
    info->addWidget(gaugeRow, 0);

    // Asked once, so the map switch and the Save button agree. Delete does not depend on it: a
    // trip without positions can still be removed.
    const bool stream = hasStream();
    showButton_ = new ui::CheckButton(nullptr, os::tr(u"Show trip on map"), 0, kTripLabelFont);
    showButton_->setChecked(trip_.visible ? 1 : 0);
    showButton_->setDisabled(!stream);
    info->addWidget(showButton_, 0);

    auto* buttons = new ui::HBox(nullptr, kTripSpacing, ui::Widget::kFillWidth);
    saveButton_ = new ui::OverlayButton(nullptr, os::tr(u"Save", u"Trip dialog save button"),
                                        img::kSmDialogButton, &img::kSmDialogButtonP, &img::kSmDialogButtonD,
                                        img::kTripSave, nullptr, nullptr, kTripButtonFont);
    saveButton_->setDisabled(!stream);
    deleteButton_ =
        new ui::OverlayButton(nullptr, os::tr(u"Delete", u"Trip dialog delete button"), img::kSmDialogButton,
                              &img::kSmDialogButtonP, &img::kSmDialogButtonD, img::kTripDelete, nullptr,
                              nullptr, kTripButtonFont);
    saveButton_->setFlags(ui::Widget::kFillWidth);
    deleteButton_->setFlags(ui::Widget::kFillWidth);
    buttons->addWidget(saveButton_, 0);
    buttons->addWidget(deleteButton_, 0);
    info->addWidget(buttons, 0);
    grid->addWidget(panel, 0, 0);

    // The trip in progress has no preview.
    if (!current_) {
        auto* frame = new ui::ImageWidget(nullptr, img::kMapBody, 0, 0);
        frame->setFlags(ui::Widget::kFillBoth);
        if (hooks_.makePreview) {
            // The hook may return null, which means that no preview is wanted.
            preview_ = hooks_.makePreview(frame);
        } else {
            preview_ = new TripPreviewMap(frame);
        }
        if (preview_ != nullptr) {
            preview_->setFlags(ui::Widget::kFillBoth);
            if (wide)
                grid->addWidget(frame, 1, 0);
            else
                grid->addWidget(frame, 0, 1);
        } else {
            // This frame was never handed to the grid, so it has to be freed here. preview_ stays
            // null, and the cast at the end then skips fitPreview().
            delete frame;
        }
    }

    setFocusOrder(showButton_, 2);
    setFocusOrder(saveButton_, 3);
    setFocusOrder(deleteButton_, 4);
    // Has to come before fitPreview(), which works from the map's laid out width and height.
    if (root()->width() > 0) root()->layout();
    if (auto* control = dynamic_cast<mapcontrol::MapControl*>(preview_)) fitPreview(*control);
}

// Centres the map on the trip and picks the zoom at which the trip, with a margin around it, fills
// at most the kPreviewFill share of the control. Without bounds the map keeps the view it has.
void TripDlg::fitPreview(mapcontrol::MapControl& control) {
    if (trip_.bounds.isNull()) return;
    // A copy, because the margin must not end up in the trip's own bounds.
    os::Rect grown = trip_.bounds;
    const std::int32_t margin = os::geo::metresToUnits(kPreviewMarginMetres);
    grown.inflate(margin, margin);
    // Adding half the difference to the lower edge avoids the sum of two coordinates, which could
    // overflow.
    const os::Point center{grown.x0 + (grown.x1 - grown.x0) / 2, grown.y0 + (grown.y1 - grown.y0) / 2};
    control.setCenter(center);
    // The view measures from its screen, which it otherwise learns at the
    // first paint.
    control.view().setScreenRect(os::Point{control.width(), control.height()},
                                 mapcontrol::MapControl::kAnchorMode);
    const os::Point size{static_cast<std::int32_t>(static_cast<float>(control.width()) * kPreviewFill),
                         static_cast<std::int32_t>(static_cast<float>(control.height()) * kPreviewFill)};
    // A map that has no size yet gets the centre but no new zoom.
    if (size.x <= 0 || size.y <= 0) return;
    const std::uint32_t level = control.view().levelToFitRectAt(size, control.units(), center, grown);
    control.setScale(static_cast<float>(level));
}

void TripDlg::deleteTrip() {
    const os::String question = os::tr(u"Are you sure you want to delete this trip?");
    const bool yes = hooks_.askYesNo ? hooks_.askYesNo(question) : ui::askYesNoText(question);
    // Anything but yes leaves both the trip and the dialog as they are.
    if (!yes) return;
    // The record goes with the row: nothing reads it after this.
    model_.deleteRow(row_);
    // Uses manager_ and current_ but not trip_, which may refer to a removed record by now.
    closeWith(kClosedByTrip);
}

void TripDlg::saveTrip() {
    // Checked here as well as through the disabled button, since the method can be called directly
    // and the file may have gone since the dialog was built.
    if (!hasStream()) return;
    if (hooks_.save)
        hooks_.save(trip_);
    else
        exportTrip(trip_);
}

void TripDlg::toggleShown() {
    model_.toggleRow(row_);
    // The model may refuse the change, as it does for a trip without a stream. Reading the trip
    // again puts the tick back to what really holds.
    if (showButton_ != nullptr) showButton_->setChecked(trip_.visible ? 1 : 0);
}

void TripDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    OkCancelDlg::onWidgetCommand(widget, command);
    if (widget == nullptr) return;
    // Only the map switch reacts to a toggle. Toggles of other widgets fall through and end at the
    // click test below.
    if (command.id == ui::CheckButton::kToggledCommand && widget == showButton_) {
        toggleShown();
        return;
    }
    if (command.id != ui::ClickableImage::kClickCommand) return;
    if (widget == saveButton_) {
        saveTrip();
    } else if (widget == deleteButton_) {
        deleteTrip();
    }
}

}  // namespace screens
