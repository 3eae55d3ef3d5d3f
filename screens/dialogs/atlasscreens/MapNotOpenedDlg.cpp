/*
 * Keeps asking for maps from a timer until an atlas is open or the user quits. invoke() stops the
 * timer, runs step() and starts it again unless that step closed the dialog. After the market or
 * the Atlases screen returns, nothing is checked at once: the next step finds out whether an atlas
 * is open.
 */
#include "screens/dialogs/atlasscreens/MapNotOpenedDlg.h"

#include "app/base/ApplicationBase.h"
#include "app/online/ConnectionPermission.h"
#include "map/atlas/IndexingThread.h"
#include "screens/dialogs/atlasscreens/AtlasScreenServices.h"
#include "screens/dialogs/atlasscreens/AtlasesDlg.h"
#include "screens/mapscreen/services/UpdateScreens.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/Toolkit.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"

namespace screens {

namespace {

// The kinds of the title buttons.
constexpr std::int32_t kMapNotOpenedCancelKind = 2;
constexpr std::int32_t kMapNotOpenedOkKind = 2;
// The answers of the no-maps box.
constexpr std::int32_t kNoMapsLoad = 0;
constexpr std::int32_t kNoMapsOpenExisting = 1;

}  // namespace

MapNotOpenedDlg::MapNotOpenedDlg() : ui::StdDlg({u"Map not opened", nullptr}, true, true, false, false) {
    setButtonBar(false, false);
    cancelButton_ = addLeftButton(kMapNotOpenedCancelKind, os::String());
    okButton_ = addRightButton(kMapNotOpenedOkKind, os::String());
    for (ui::ImageButton* button : {cancelButton_, okButton_})
        if (button) button->setHidden(true);
}

// The timer calls back into this object, so it must not outlive it.
MapNotOpenedDlg::~MapNotOpenedDlg() { ui::Toolkit::killTimer(timer_); }

void MapNotOpenedDlg::run() {
    MapNotOpenedDlg dlg;
    if (app::ApplicationBase* application = app::ApplicationBase::instance()) application->runModal(&dlg);
}

void MapNotOpenedDlg::create() {
    ui::StdDlg::create();
    timer_ = ui::Toolkit::startTimer(kStepPeriod, this);
}

void MapNotOpenedDlg::resume() { active_ = true; }

void MapNotOpenedDlg::suspend() { active_ = false; }

bool MapNotOpenedDlg::closesWithChild() { return AtlasScreenServices::current().isAtlasOpen(); }

void MapNotOpenedDlg::invoke(std::int32_t timerId, std::intptr_t flag) {
    // Ticks of other timers belong to the base class; -1 means that create() has not started the
    // timer yet.
    if (timerId != timer_ || timer_ == -1) {
        ui::StdDlg::invoke(timerId, flag);
        return;
    }
    // step() may stay in a modal box for long. With the timer stopped, no second step can start
    // inside the first.
    ui::Toolkit::killTimer(timer_);
    step();
    if (!closed) timer_ = ui::Toolkit::startTimer(kStepPeriod, this);
}

// result is 0 either way; answer tells accepted from rejected.
void MapNotOpenedDlg::closeAs(std::int32_t answerValue) {
    answer = answerValue;
    result = 0;
    closed = true;
}

void MapNotOpenedDlg::step() {
    if (!active_) return;
    AtlasScreenServices& application = AtlasScreenServices::current();
    if (application.isAtlasOpen()) {
        closeAs(kAccepted);
        return;
    }
    ui::DialogServices::requestUpdate();
    switch (ui::askNoMaps(map::IndexingThread::lastIndexingCancelled())) {
    case kNoMapsLoad:
        loadMaps();
        break;
    case kNoMapsOpenExisting:
        AtlasesDlg::run();
        break;
    default:
        // An atlas may have been opened while the box was up, so this is checked again before
        // quitting.
        if (application.isAtlasOpen()) {
            closeAs(kAccepted);
        } else {
            application.quitWithoutPrompt();
            closeAs(kRejected);
        }
        break;
    }
}

void MapNotOpenedDlg::loadMaps() {
    // The user asked for maps here: the market may connect whatever the
    // connection setting says, which itself stays as the user left it.
    app::MarketGrant grant;
    // The grant lasts until this function returns, so it covers just this call.
    UpdateScreens::current().runMarketMapList();
}

}  // namespace screens
