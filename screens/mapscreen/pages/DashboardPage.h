// The dashboard page (page 3, "Dashboard"): the trip computer's gauges over
// the whole screen, big or small as the BigGauges setting says, and the zoom
// keys switching between the two.  This is the page's shell; its gauges and
// their arrangement come with the gauge fields, and until then the gauge
// area stays empty.
#pragma once

#include <cstdint>

#include "base/collections/PtrArray.h"
#include "screens/mapscreen/pages/PageDlg.h"

namespace ui {
class ImageButton;
class Widget;
}  // namespace ui

namespace screens {

class DashboardPage : public PageDlg {
public:
    // pageCommand: as PageDlg::selectPageCommand, the dashboard's last
    // command being the default.
    explicit DashboardPage(std::int32_t pageCommand);
    ~DashboardPage() override;

    // Reads BigGauges, builds the gauge area and the title buttons.
    void create() override;
    // The page's close, then the refresh timer.
    void killTimers() override;
    // Step 0 (Increase) the big dashboard, step 1 (Decrease) the small one.
    bool zoomKey(std::int32_t step) override;
    // Left: back through the page record; right: closes with -1.
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;

    // Stores the choice in the page and in BigGauges, arranges the gauges
    // again and asks for a redraw.
    void setBigGauges(bool big);

    bool bigGauges() const { return bigGauges_ != 0; }
    ui::Widget* gaugeArea() const { return gaugeArea_; }
    const os::PtrArray<ui::Widget>& gauges() const { return gauges_; }
    std::int32_t selectedGauge() const { return selectedGauge_; }
    std::int32_t refreshTimer() const { return timerId_; }
    // How often the gauges were arranged; each switch arranges them anew.
    std::uint32_t arrangements() const { return arrangements_; }

private:
    void arrangeGauges();

    static inline std::int32_t lastPageCommand_ = 0;

    std::uint8_t bigGauges_ = 1;
    std::int32_t selectedGauge_ = -1;
    ui::Widget* gaugeArea_ = nullptr;
    ui::ImageButton* leftButton_ = nullptr;
    ui::ImageButton* rightButton_ = nullptr;
    // The gauge widgets, owned by the gauge area.
    os::PtrArray<ui::Widget> gauges_{false};
    std::int32_t timerId_ = -1;
    std::uint32_t arrangements_ = 0;
};

}  // namespace screens
