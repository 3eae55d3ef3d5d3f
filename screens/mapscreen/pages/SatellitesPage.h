// The satellites page (page 4, "Satellites"), the GPS status screen of the
// map screen: the sky with an icon per satellite in view, a bar per
// satellite with its signal strength (strongest first), the number of
// satellites used, latitude, longitude, altitude, the fix mode with its
// precision, and the GPS source's status text.
//
// It listens to the application's fix dispatcher while it is open.  What
// arrives is copied under the page's lock and shown at the next paint.
#pragma once

#include <cstdint>
#include <memory>

#include "app/fixdispatch/FixListener.h"
#include "app/fixdispatch/GpsFix.h"
#include "base/collections/PtrArray.h"
#include "base/collections/Vector.h"
#include "base/text/String.h"
#include "base/threads/Mutex.h"
#include "screens/mapscreen/pages/PageDlg.h"
#include "ui/layouts/ImageWidgets.h"

namespace ui {
class GridLayout;
class HBox;
class ImageButton;
class TextLabel;
class VBox;
}  // namespace ui

namespace screens {

// The page keeps the satellites as the GPS sources report them.  Its
// GLONASS icons are for isGlonass 1; every other value shows as GPS.
using SatelliteInfo = app::SatelliteInfo;

// The globe with the satellite icons over it, each placed by its azimuth
// and elevation: the middle of the view is overhead, its rim the horizon,
// north up.
class SatelliteSkyView : public ui::ImageBox {
public:
    explicit SatelliteSkyView(ui::Widget* parent);

    // Sizes the view to the globe and places the icons again.
    void layout() override;

    // Appends an icon as the view's last child.
    void addIcon(const graphics::ImageSpec& image, std::int32_t azimuth, std::int32_t elevation);
    void updateIcon(std::uint32_t index, const graphics::ImageSpec& image, std::int32_t azimuth,
                    std::int32_t elevation);
    // Deletes the last icon.
    void removeLastIcon();
    std::uint32_t iconCount() const { return icons_.count(); }
    ui::ImageBox* icon(std::uint32_t index) const { return icons_[index]; }

    // Where the middle of an icon goes, relative to a view of that size.
    static os::Point skyPosition(std::int32_t width, std::int32_t height, std::int32_t azimuth,
                                 std::int32_t elevation);

private:
    void placeIcon(std::uint32_t index);

    // In step with the children.
    os::PtrArray<ui::ImageBox> icons_{false};
    os::Vector<std::int32_t> azimuths_;
    os::Vector<std::int32_t> elevations_;
};

// The signal bars: one column per satellite with a signal, strongest on the
// left, as many as the view's width takes; each bar is as high as its SNR
// against the strongest shown, over the bar image's own height.
class SnrBarView : public ui::ImageWidget {
public:
    struct Entry {
        std::int32_t number = 0;
        std::int32_t snr = 0;
        std::uint8_t notUsed = 0;
    };

    explicit SnrBarView(ui::Widget* parent);

    void setSize(const ui::Size& size) override;
    void layout() override;

    void clearEntries() { entries_.resize(0); }
    void addEntry(const Entry& entry) { entries_.pushBack(entry); }
    // Sorts the entries and shows the bars that fit.  May throw
    // os::Exception (out of memory).
    void rebuild();

    std::int32_t shownCount() const { return shown_; }
    const Entry& entry(std::uint32_t index) const { return entries_[index]; }
    ui::ImageWidget* bar(std::uint32_t index) const { return bars_[index]; }
    ui::TextLabel* snrLabel(std::uint32_t index) const { return snrLabels_[index]; }
    // Null when the bar image has no room for text.
    ui::TextLabel* numberLabel(std::uint32_t index) const { return numberLabels_[index]; }
    std::int32_t largestSnr() const { return largestSnr_; }
    std::int32_t freeHeight() const { return freeHeight_; }

private:
    // The bars' heights and SNR texts for the view's size.
    void layoutColumns();
    void dropColumnsFrom(std::uint32_t count);

    os::Vector<Entry> entries_;
    ui::HBox* row_ = nullptr;
    // Column i: its box, its SNR label, its bar and the number in the bar.
    os::PtrArray<ui::VBox> columns_{false};
    os::PtrArray<ui::TextLabel> snrLabels_{false};
    os::PtrArray<ui::ImageWidget> bars_{false};
    os::PtrArray<ui::TextLabel> numberLabels_{false};
    std::int32_t largestSnr_ = 0;
    std::int32_t shown_ = 0;
    std::int32_t freeHeight_ = 0;
};

class SatellitesPage : public PageDlg, public app::FixListener {
public:
    static constexpr std::uint32_t kMaxSatellites = 32;

    // pageCommand: as PageDlg::selectPageCommand, the page's last command
    // being the default.
    explicit SatellitesPage(std::int32_t pageCommand);
    ~SatellitesPage() override;

    // --- Window ----------------------------------------------------------------------
    bool needsRepaint(const os::Rect& rect) override;
    // Buttons, layout, and the subscription to the fix dispatcher.
    void create() override;
    // The page's close, the subscription and the satellites.
    void killTimers() override;
    void show() override;
    // The layout is built again before the dialog is activated.
    void resume() override;
    void paint(graphics::Painter& painter) override;
    // Right button: straight to the map; left: back through the page record.
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;

    // --- FixListener -----------------------------------------------------------------
    void onFix(const app::GpsFix& fix) override;
    void onStatusText(const os::String& text) override;
    void onSatellites(const app::SatelliteList& satellites) override;
    // Sources that tell usage and system: the first kMaxSatellites are kept.
    void setSatellites(const SatelliteInfo* satellites, std::uint32_t count);

    // Takes what arrived into the widgets (paint does it while dirty).
    void refresh();

    // --- What it shows -----------------------------------------------------------------
    bool isDirty() const { return dirty_ != 0; }
    std::uint32_t satelliteCount() const { return satelliteCount_; }
    const SatelliteInfo* satellites() const { return satellites_.get(); }
    SatelliteSkyView* skyView() const { return skyView_; }
    SnrBarView* barView() const { return barView_; }
    ui::TextLabel* usedLabel() const { return usedLabel_; }
    ui::TextLabel* latitudeLabel() const { return latitudeLabel_; }
    ui::TextLabel* longitudeLabel() const { return longitudeLabel_; }
    ui::TextLabel* altitudeLabel() const { return altitudeLabel_; }
    ui::TextLabel* fixLabel() const { return fixLabel_; }
    ui::TextLabel* statusLabel() const { return statusLabel_; }
    ui::ImageButton* leftButton() const { return leftButton_; }
    ui::ImageButton* rightButton() const { return rightButton_; }
    ui::GridLayout* grid() const { return grid_; }

private:
    void buildLayout();
    ui::Widget* buildSky(graphics::Color colour);
    ui::ImageWidget* buildInfoPanel();
    ui::Widget* buildStatusHeader();
    void refreshIcons(std::int32_t& gpsUsed, std::int32_t& glonassUsed);
    void refreshValues(std::int32_t gpsUsed, std::int32_t glonassUsed);
    void refreshBars();

    static inline std::int32_t lastPageCommand_ = 0;

    // --- The listener part ------------------------------------------------------------
    os::Mutex lock_;
    app::GpsFix fix_;
    os::String statusText_;
    std::uint32_t satelliteCount_ = 0;
    // kMaxSatellites records while the page is open, else null.
    std::unique_ptr<SatelliteInfo[]> satellites_;
    std::uint8_t dirty_ = 1;
    std::uint8_t subscribed_ = 0;

    ui::ImageButton* leftButton_ = nullptr;
    ui::ImageButton* rightButton_ = nullptr;
    ui::TextLabel* usedLabel_ = nullptr;
    ui::TextLabel* latitudeLabel_ = nullptr;
    ui::TextLabel* longitudeLabel_ = nullptr;
    ui::TextLabel* altitudeLabel_ = nullptr;
    ui::TextLabel* fixLabel_ = nullptr;
    ui::TextLabel* statusLabel_ = nullptr;
    SatelliteSkyView* skyView_ = nullptr;
    SnrBarView* barView_ = nullptr;
    ui::GridLayout* grid_ = nullptr;
};

}  // namespace screens
