// The trip screens: "My trips", the list of the trips with the trip in
// progress on top and the finished trips under one header per local day, and
// the dialog of one trip with its start and finish, three gauges (time,
// distance, average speed), a map preview, the "Show trip on map" switch and
// the "Save" and "Delete" buttons.  Both read the trips store handed to them
// (null when the program has none) and close when its state event arrives.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/text/String.h"
#include "base/threads/EventDispatcher.h"
#include "graphics/skin/ImageSpec.h"
#include "tracks/trips/TripRecord.h"
#include "tracks/trips/TripRecorder.h"
#include "ui/dialogs/StdDlg.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/lists/ListAdapters.h"
#include "ui/lists/ListPageDlg.h"
#include "ui/lists/ListViewListener.h"

namespace tracks {
class TripManager;
}  // namespace tracks

namespace ui {
class CheckButton;
class HBox;
class ImageButton;
class ListView;
class TextLabel;
class VBox;
}  // namespace ui

namespace screens {

namespace mapcontrol {
class MapControl;
}  // namespace mapcontrol

// What the trip screens take from their opener.  Empty members take the
// program's.
struct TripScreenHooks {
    // Seconds since 1970-01-01 UTC: the end of a trip in progress.
    std::function<std::uint32_t()> clock;
    // "Save"; null: the trip export (exportTrip).
    std::function<void(const tracks::TripRecord& trip)> save;
    // The yes/no question; null asks the message box.
    std::function<bool(const os::String& question)> askYesNo;
    // Builds the map preview of a finished trip inside parent; null: a map
    // control.  Tests without maps leave the preview out by returning null.
    std::function<ui::Widget*(ui::Widget* parent)> makePreview;
};

// The rows of "My trips": the trip in progress first when there is one,
// then the store's trips, newest first.  It follows the recorder and posts
// its refresh message when a trip starts, is discarded or finishes.
class TripListModel : public ui::ImageListAdapter, public tracks::TripListener {
public:
    static constexpr std::int32_t kRowStyle = 0x39;
    // The skin fonts of a row's first and second line.
    static constexpr std::int32_t kTimesFont = 0x39;
    static constexpr std::int32_t kNamesFont = 4;
    static constexpr const char16_t* kDateFormat = u"%d %B %Y, %a";
    static constexpr const char16_t* kTimeFormat = u"%H:%M";

    // Without a store, or with one whose storage is unavailable, the list is
    // empty and says why; otherwise it follows the store's trips.
    TripListModel(tracks::TripManager* manager, TripScreenHooks hooks = {});
    ~TripListModel() override;
    TripListModel(const TripListModel&) = delete;
    TripListModel& operator=(const TripListModel&) = delete;

    // --- Rows -----------------------------------------------------------------------------
    std::int32_t count() override;
    // Null past the rows.
    tracks::TripRecord* tripAt(std::int32_t row);
    // Row 0 of the trip in progress.
    bool isCurrentRow(std::int32_t row) const;
    // Whether a day header stands above the row.
    bool hasHeader(std::int32_t row);
    // The start date in local time, empty for a trip without points.
    os::String headerText(std::int32_t row);
    // "start - finish" times and "start - finish" names.
    os::String timesLine(std::int32_t row);
    os::String namesLine(std::int32_t row);
    // The check box: shown, hidden, pressed, or the disabled one without a
    // trip.
    const graphics::ImageSpec& rowImage(std::int32_t row, bool pressed);

    // The trip in progress is discarded; a finished trip is deleted from the
    // store.
    void deleteRow(std::int32_t row);
    // Shows or hides the row's trip on the map.
    void toggleRow(std::int32_t row);

    tracks::TripManager* manager() const { return manager_; }
    bool usable() const { return usable_ != 0; }

    // --- Drawing --------------------------------------------------------------------------
    void drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;
    void drawHeaderContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;
    bool startsGroup() override { return hasHeader(currentIndex()); }
    // The last row of a day has the last-row frame.
    std::int32_t backgroundFor() override;

    // --- TripListener -----------------------------------------------------------------------
    void tripFinished() override;
    void currentTripChanged() override;

private:
    std::vector<tracks::TripRecord>& trips();

    tracks::TripManager* manager_;
    TripScreenHooks hooks_;
    // Shown when the store cannot be used.
    std::vector<tracks::TripRecord> none_;
    tracks::TripRecord* current_ = nullptr;
    std::uint8_t usable_ = 0;
    std::uint8_t listening_ = 0;
};

// The check box at the left of each row; a tap on it toggles the row.
class TripRowDecorator : public ui::ListViewListener {
public:
    explicit TripRowDecorator(TripListModel& model) : model_(model) {}

    void drawLeading(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;
    bool onPress(std::int32_t row, ui::UIEvent& event) override;
    // The box looks pressed no longer; the list goes on with the release.
    bool onRelease(std::int32_t row, ui::UIEvent& event) override;
    bool onClick(std::int32_t row, ui::UIEvent& event) override;
    void onPaintStart(std::int32_t row) override;

    // Where the row's box was drawn in the last paint; null for a row not
    // drawn.
    const graphics::Rect* boxOf(std::int32_t row) const;

private:
    struct Box {
        std::int32_t row;
        graphics::Rect rect;
    };
    bool inBox(std::int32_t row, const ui::UIEvent& event) const;

    TripListModel& model_;
    std::vector<Box> boxes_;
    std::int32_t pressedBox_ = -1;
};

// One of the Trip dialog's three gauges on "np_trip_gauge_back.png": the
// title at the top and the value with its unit fitted below.
class TripGaugeWidget : public ui::ImageWidget {
public:
    enum Kind : std::int32_t { kTime = 0, kDistance = 1, kAverageSpeed = 2 };
    static constexpr std::int32_t kTitleFont = 2;
    static constexpr std::int32_t kValueFont = 0x5e;
    static constexpr std::int32_t kUnitFont = 2;

    // The trip must outlive the widget.
    TripGaugeWidget(ui::Widget* parent, const tracks::TripRecord& trip, std::int32_t kind,
                    std::function<std::uint32_t()> clock = {});

    os::String title() const;
    // The value parts as the gauge draws them: one value and unit for
    // distance and speed, the duration's parts for the time.
    void valueTexts(std::vector<os::String>& values, std::vector<os::String>& units) const;

    // At least as high as the title and a value line in the frame.
    void setSize(const ui::Size& size) override;
    bool isAnimated() override;
    void paint(graphics::Canvas& canvas) override;

    std::int32_t kind() const { return kind_; }

private:
    const tracks::TripRecord& trip_;
    std::int32_t kind_;
    std::function<std::uint32_t()> clock_;
    std::vector<os::String> drawnValues_;
    std::vector<os::String> drawnUnits_;
};

// "My trips".
class TripsDlg : public ui::ListPageDlg, private os::EventObserver {
public:
    static constexpr std::int32_t kLeftKind = 1;
    static constexpr std::int32_t kRightKind = 1;

    explicit TripsDlg(tracks::TripManager* manager, TripScreenHooks hooks = {});
    ~TripsDlg() override;

    ui::ListView* listView() override;
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;

    // Runs the Trip dialog of the row's trip; nothing past the rows.
    void openRow(std::int32_t row);

    TripListModel& model() { return *model_; }
    TripRowDecorator& decorator() { return *decorator_; }
    ui::ImageButton* leftButton() const { return leftButton_; }
    ui::ImageButton* rightButton() const { return rightButton_; }

private:
    void onEvent(os::EventBase& event) override;

    tracks::TripManager* manager_;
    TripScreenHooks hooks_;
    std::unique_ptr<TripListModel> model_;
    std::unique_ptr<TripRowDecorator> decorator_;
    ui::ListView* list_ = nullptr;
    ui::ImageButton* leftButton_ = nullptr;
    ui::ImageButton* rightButton_ = nullptr;
    std::uint8_t subscribed_ = 0;
};

// The "Trip" dialog of one row of the list.
class TripDlg : public ui::OkCancelDlg, public tracks::TripListener, private os::EventObserver {
public:
    // The results: the state event closed it, the trip changed under it.
    static constexpr std::int32_t kClosedByState = 0;
    static constexpr std::int32_t kClosedByTrip = 2;
    // Grown on every side before the trip is fitted into the preview.
    static constexpr float kPreviewMarginMetres = 5.0f;
    static constexpr float kPreviewFill = 0.95f;

    // A finished trip becomes the store's selected trip while the dialog
    // lives.
    TripDlg(tracks::TripRecord& trip, TripListModel& model, std::int32_t row, TripScreenHooks hooks = {});
    ~TripDlg() override;

    // Builds the body.
    void show() override;
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;

    // The buttons' work.
    void deleteTrip();
    void saveTrip();
    void toggleShown();

    // --- TripListener -----------------------------------------------------------------------
    void tripFinished() override { closeWith(kClosedByTrip); }
    void currentTripChanged() override { closeWith(kClosedByTrip); }

    const tracks::TripRecord& trip() const { return trip_; }
    bool isCurrent() const { return current_ != 0; }
    // Whether the trip's positions are there to be shown or saved.
    bool hasStream() const;
    ui::ImageButton* saveButton() const { return saveButton_; }
    ui::ImageButton* deleteButton() const { return deleteButton_; }
    ui::CheckButton* showButton() const { return showButton_; }
    ui::Widget* preview() const { return preview_; }
    const std::vector<TripGaugeWidget*>& gauges() const { return gauges_; }
    ui::TextLabel* startTimeLabel() const { return startTime_; }
    ui::TextLabel* startNameLabel() const { return startName_; }
    ui::TextLabel* finishTimeLabel() const { return finishTime_; }
    ui::TextLabel* finishNameLabel() const { return finishName_; }
    ui::ImageBox* startMarker() const { return startMarker_; }
    ui::ImageBox* finishMarker() const { return finishMarker_; }

private:
    void onEvent(os::EventBase& event) override;
    void closeWith(std::int32_t value);
    void buildBody();
    // Centres and zooms the map control on the trip's grown bounds.
    void fitPreview(mapcontrol::MapControl& control);

    tracks::TripRecord& trip_;
    TripListModel& model_;
    std::int32_t row_;
    TripScreenHooks hooks_;
    tracks::TripManager* manager_;
    std::uint8_t current_ = 0;
    std::uint8_t built_ = 0;
    std::uint8_t subscribed_ = 0;
    ui::TextLabel* startTime_ = nullptr;
    ui::TextLabel* startName_ = nullptr;
    ui::TextLabel* finishTime_ = nullptr;
    ui::TextLabel* finishName_ = nullptr;
    ui::ImageBox* startMarker_ = nullptr;
    ui::ImageBox* finishMarker_ = nullptr;
    ui::ImageButton* saveButton_ = nullptr;
    ui::ImageButton* deleteButton_ = nullptr;
    ui::CheckButton* showButton_ = nullptr;
    ui::Widget* preview_ = nullptr;
    ui::Widget* body_ = nullptr;
    std::vector<TripGaugeWidget*> gauges_;
};

// Runs "My trips" modally over the store (null: the list says it has no
// trips).
void runMyTrips(tracks::TripManager* manager, TripScreenHooks hooks = {});

}  // namespace screens
