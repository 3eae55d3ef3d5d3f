/*
 * Turns two typed coordinate texts into a map point, shows it and records it. A click on the right
 * button goes through accept to takeResult, which reads both fields, lets typedPoint check and
 * wrap the numbers, converts degrees to map units and hands name and point to the showPoint hook
 * or, without one, to the history and the map. The screen stays open after that, so its outcome is
 * kept in hasResult_ and read by run once the modal loop has ended.
 */
#include "screens/search/CoordinatesSearchDlg.h"

#include <cmath>

#include "app/base/ApplicationBase.h"
#include "base/system/Geo.h"
#include "base/text/NumberParse.h"
#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "screens/dialogs/widgets/CoordinatesWidget.h"
#include "screens/mapscreen/cards/CardServices.h"
#include "screens/mapscreen/cards/ObjectCard.h"
#include "search/history/SearchHistory.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/TextFields.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/keyboard/Keyboard.h"

namespace screens {

namespace {

// Title button kinds.
constexpr std::int32_t kBackButton = 1;
constexpr std::int32_t kPlainButton = 0;

double fieldNumber(const os::String& text) {
    return text.isEmpty() ? 0.0 : static_cast<double>(os::parseCoordinateString(text));
}

// The found point on the map and in the history, as a point of no type.
void showFoundPoint(const os::String& name, const os::Point& point) {
    search::SearchHistory::addPlace(name, os::String(), point, -1, CoordinatesSearchDlg::kPointKind, 0);
    ObjectCard card;
    card.source = kCardBarePoint;
    card.position = point;
    card.name = name;
    PointDialogs::current().showPointOnMap(point, 0.0f, card, nullptr, nullptr, nullptr);
}

}  // namespace

TypedPoint typedPoint(const os::String& latitude, const os::String& longitude) {
    TypedPoint out;
    // The range test below is written negated so that a NaN, for which both comparisons are false,
    // is refused too. Exactly 90 and -90 pass.
    const double lat = fieldNumber(latitude);
    // Folding a latitude past the pole would put a mistyped point in the
    // other hemisphere; it is refused instead.
    if (!(lat >= -90.0 && lat <= 90.0)) return out;
    // fmod keeps the sign and leaves a value strictly between -360 and 360, so one step of 360 is
    // enough afterwards. 190 becomes -170, -200 becomes 160, and 540 is cut to 180 and then
    // becomes -180.
    double lon = std::fmod(fieldNumber(longitude), 360.0);
    if (lon >= 180.0) lon -= 360.0;
    if (lon < -180.0) lon += 360.0;
    out.valid = true;
    out.latitude = lat;
    out.longitude = lon;
    return out;
}

CoordinatesSearchDlg::CoordinatesSearchDlg(CoordinatesHooks hooks)
    : ui::StdDlg({u"By coordinates", nullptr}, true, true, false, false), hooks_(std::move(hooks)) {
    entry_ = new CoordinatesWidget(contentWidget(), os::String(), os::String(), false);
    setButtonBar(false, false);
    leftButton_ = addLeftButton(kBackButton, os::String());
    rightButton_ = addRightButton(kPlainButton, os::tr(u"Result"));
    fillFields();
    setFocusOrder(entry_, 0);
    setFocusOrder(leftButton_, 1);
    setFocusOrder(rightButton_, 2);
    setFocus(entry_->keyboard());
}

bool CoordinatesSearchDlg::run(CoordinatesHooks hooks) {
    CoordinatesSearchDlg screen(std::move(hooks));
    if (app::ApplicationBase* application = app::ApplicationBase::instance()) application->runModal(&screen);
    // A point shown earlier still counts when the user then leaves with Back, because nothing
    // clears hasResult_. Without an application no loop runs and the answer is false.
    return screen.hasResult();
}

void CoordinatesSearchDlg::fillFields() {
    // The settings keep the map units as their unsigned bits.
    settings::Settings& settings = settings::Settings::instance();
    // The cast back to signed restores negative values for south and west. Longitude goes first
    // here, unlike in typedPoint.
    entry_->setPosition(static_cast<std::int32_t>(settings.FindByCoordsLon.get()),
                        static_cast<std::int32_t>(settings.FindByCoordsLat.get()));
}

void CoordinatesSearchDlg::setScreenSize(std::int32_t width, std::int32_t height) {
    entry_->keyboard()->setScreenSize(width, height);
    ui::StdDlg::setScreenSize(width, height);
}

void CoordinatesSearchDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    ui::StdDlg::onWidgetCommand(widget, command);
    if (command.id != ui::ClickableImage::kClickCommand || !widget) return;
    if (widget == rightButton_) {
        accept();
    } else if (widget == leftButton_) {
        reject();
    }
}

void CoordinatesSearchDlg::accept() {
    // The screen stays open for another point, as after a refused one.
    takeResult();
}

bool CoordinatesSearchDlg::takeResult() {
    const TypedPoint typed = typedPoint(entry_->latitudeField()->text(), entry_->longitudeField()->text());
    if (!typed.valid) {
        ui::showWarningBox(u"%ls", os::tr(u"The latitude must lie between -90 and 90 degrees."));
        return false;
    }
    // x is the longitude and y the latitude, the reverse of the order in which they are typed.
    const os::Point point{os::geo::degreesToUnits(typed.longitude), os::geo::degreesToUnits(typed.latitude)};
    os::String name;
    os::Units::formatLatLon(name, static_cast<float>(typed.longitude), static_cast<float>(typed.latitude),
                            os::Units::positionFormat);
    // The hook replaces both the map and the history entry, so a caller that sets it gets neither
    // from here.
    if (hooks_.showPoint) {
        hooks_.showPoint(name, point);
    } else {
        showFoundPoint(name, point);
    }
    hasResult_ = true;
    // After a shown point the fields return to the settings' position. A refused latitude returned
    // earlier, so its text stays there to be corrected.
    fillFields();
    return true;
}

}  // namespace screens
