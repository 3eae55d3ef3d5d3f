#include "screens/mapscreen/pages/PageDlg.h"

#include "app/core/Application.h"
#include "app/map/MapWindow.h"
#include "screens/mapscreen/MapCommandIds.h"
#include "screens/mapscreen/pages/DashboardPage.h"
#include "screens/mapscreen/pages/SatellitesPage.h"

namespace screens {

namespace {

PageRecord gRecord;
MapPageViews* gViews = nullptr;

// The message that opens each page of its own (pages 3 to 5).
constexpr std::int32_t kPageMessages[] = {UiCommand::kDashboard, UiCommand::kSatellites, UiCommand::kWeather};

std::int32_t ringIndex(std::int32_t page) {
    const std::int32_t index = page % PageRecord::kCount;
    return index < 0 ? index + PageRecord::kCount : index;
}

void requestUpdate() {
    if (app::Application* application = app::Application::instance()) application->requestUpdate();
}

// Runs over the pages after (step 1) or before (step -1) the current one
// until one can be switched to.
bool step(std::int32_t direction) {
    gRecord.stepping = 1;
    const std::int32_t from = gRecord.current;
    for (std::int32_t k = 1; k < PageRecord::kCount; ++k) {
        if (PageDlg::switchTo(from + direction * k, PageDlg::kMapCommand + from)) return true;
    }
    return false;
}

}  // namespace

PageDlg::PageDlg(std::int32_t pageNumber, const os::TrText& caption, std::uint8_t flags)
    : ui::BaseDlg(os::tr(caption), os::String(caption.text), (flags & kShowTitle) != 0,
                  (flags & kDialogBackground) != 0, (flags & kSideMargins) != 0, false),
      pageNumber_(pageNumber) {
    gRecord.current = pageNumber;
    gRecord.paintSuppressed = 0;
}

PageDlg::~PageDlg() { syncWithMap(); }

PageRecord& PageDlg::record() { return gRecord; }

void PageDlg::setMapViews(MapPageViews* views) { gViews = views; }

// --- Page numbers and commands -----------------------------------------------------

std::int32_t PageDlg::pageOfCommand(std::int32_t command) {
    if (command < MenuCommand::kFirstPage || command > MenuCommand::kLastPage) return -1;
    return command - MenuCommand::kPageBase;
}

std::int32_t PageDlg::pageOfMessage(std::int32_t messageId) {
    for (std::int32_t i = 0; i < 3; ++i) {
        if (kPageMessages[i] == messageId) return kDashboardPage + i;
    }
    return -1;
}

std::unique_ptr<PageDlg> PageDlg::makePage(std::int32_t page, std::int32_t pageCommand) {
    switch (page) {
    case kDashboardPage:
        return std::make_unique<DashboardPage>(pageCommand);
    case kSatellitesPage:
        return std::make_unique<SatellitesPage>(pageCommand);
    default:
        // The weather page comes with the weather service.
        return nullptr;
    }
}

bool PageDlg::runPageCommand(std::int32_t command) {
    const std::int32_t page = pageOfCommand(command);
    if (page < 0) return false;
    return switchTo(page, gRecord.returnPage != 0 ? 0 : kMapCommand);
}

// --- Switching ---------------------------------------------------------------------

bool PageDlg::switchTo(std::int32_t page, std::int32_t pageCommand) {
    const std::int32_t index = ringIndex(page);
    if (index == gRecord.current) {
        requestUpdate();
        return true;
    }
    switch (index) {
    case kMapPage: {
        const bool changed = gViews != nullptr && gViews->showTopDownView();
        if (!changed && gRecord.current == kTiltedMapPage) return false;
        showMapOnTop();
        gRecord.current = kMapPage;
        return true;
    }
    case kTiltedMapPage: {
        const bool tilted = gViews != nullptr && gViews->showTiltedView();
        if (!tilted && gRecord.current == kMapPage) return false;
        showMapOnTop();
        gRecord.current = kTiltedMapPage;
        return true;
    }
    case kDashboardPage:
    case kSatellitesPage:
    case kWeatherPage:
        showMapOnTop();
        gRecord.paintSuppressed = 1;
        if (app::Application* application = app::Application::instance())
            application->postMessage(kPageMessages[index - kDashboardPage], pageCommand);
        return true;
    default:
        return false;
    }
}

bool PageDlg::nextPage() { return step(1); }

bool PageDlg::previousPage() { return step(-1); }

void PageDlg::syncWithMap() {
    gRecord.current = gViews == nullptr || gViews->isTopDown() ? kMapPage : kTiltedMapPage;
}

void PageDlg::showMapOnTop() {
    app::Application* application = app::Application::instance();
    app::MapWindow* map = application != nullptr ? application->mapWindow() : nullptr;
    if (map != nullptr && map->exists()) map->showOnTop();
}

// --- The page ------------------------------------------------------------------------

void PageDlg::selectPageCommand(std::int32_t command, std::int32_t& classLast) {
    if (command != 0) {
        pageCommand_ = command;
        classLast = command;
        return;
    }
    pageCommand_ = classLast == kMapCommand + gRecord.returnPage ? kMapCommand : classLast;
}

void PageDlg::closeBack() {
    closed = true;
    result = 1;
    gRecord.returnPage = gRecord.current;
    syncWithMap();
}

void PageDlg::create() { root()->layout(); }

void PageDlg::killTimers() {
    ui::BaseDlg::killTimers();
    // A control held down when the page closes would stay drawn pressed: it
    // gets its release at (-1, -1), and never a click, as the page is going.
    cancelPress();
    if (pageTimer_ != -1) {
        if (app::ApplicationBase* application = app::ApplicationBase::instance())
            application->killTimer(pageTimer_);
        pageTimer_ = -1;
    }
}

void PageDlg::paint(graphics::Painter& painter) {
    if (gRecord.paintSuppressed != 0) return;
    ui::BaseDlg::paint(painter);
}

bool PageDlg::keyUp(std::uint16_t key) {
    if (ui::BaseDlg::keyUp(key)) return true;
    const std::uint8_t code = static_cast<std::uint8_t>(key >> 8);
    if (code != 8 && code != 3) return false;
    closeBack();
    return true;
}

bool PageDlg::runAction(std::int32_t action) {
    switch (action) {
    case kActionLeft:
    case kActionPreviousPage:
        return previousPage();
    case kActionRight:
    case kActionNextPage:
        return nextPage();
    case kActionClose:
        closed = true;
        result = -1;
        return true;
    case kActionIncrease:
        zoomKey(0);
        return true;
    case kActionDecrease:
        zoomKey(1);
        return true;
    case kActionToMap:
        showMapOnTop();
        return true;
    case kActionDashboard:
    case kActionSatellites:
        showMapOnTop();
        gRecord.paintSuppressed = 1;
        if (app::Application* application = app::Application::instance())
            application->postMessage(action == kActionDashboard ? UiCommand::kDashboard
                                                                : UiCommand::kSatellites,
                                     gRecord.current);
        return true;
    default:
        return false;
    }
}

}  // namespace screens
