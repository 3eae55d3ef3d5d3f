/*
 * Runs the modal dialog that edits one waypoint, along with the operations that create a waypoint
 * through it and delete one or all. The constructor copies the waypoint into copy_ and fills the
 * widgets. Edits stay in the widgets until apply() moves them through copy_ into the waypoint and,
 * for a listed one, commits the store. Contact with the map and other windows goes through hooks,
 * which default to the program's own functions. A field page and a type page share the same Back
 * and OK buttons, so typePage_ decides what those do. Store reloads during editing are tracked
 * with notice_ and shownNotice_.
 */
#include "screens/tracks/WaypointDlg.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/base/ApplicationBase.h"
#include "base/system/Geo.h"
#include "base/text/NumberParse.h"
#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "render/frame/WaypointSymbols.h"
#include "screens/dialogs/objects/MapWindowDetails.h"
#include "screens/dialogs/objects/ObjectDetailsDlg.h"
#include "screens/dialogs/widgets/CoordinatesWidget.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/mapscreen/cards/CardServices.h"
#include "screens/mapscreen/cards/ObjectCard.h"
#include "screens/tracks/PositionSource.h"
#include "screens/tracks/WaypointSymbolList.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/LabeledRow.h"
#include "ui/controls/TextFields.h"
#include "ui/core/SkinMetrics.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/layouts/TextLabel.h"
#include "ui/lists/ListAdapter.h"
#include "ui/lists/ListView.h"
#include "ui/richtext/Clipboard.h"

namespace screens {

namespace img = graphics::img;

namespace {

constexpr std::int32_t kBackKind = 1;
constexpr std::int32_t kOkKind = 2;
constexpr std::int32_t kCaptionFont = 4;
constexpr std::int32_t kValueFont = 5;
constexpr std::int32_t kLabelColour = 2;
// Page numbers follow the order in which the constructor creates children of pages_: the field
// column first, the symbol list second. Swapping that creation order means swapping these too.
constexpr std::int32_t kFieldPage = 0;
constexpr std::int32_t kTypePage = 1;

// Matches the English word as well as its translation, ignoring case, so a name typed in either
// language is recognised.
bool isHomeName(const os::String& name) {
    return name.compareRangeNoCase(os::String(u"Home")) == 0 || name.compareRangeNoCase(os::tr(u"Home")) == 0;
}

bool isWorkName(const os::String& name) {
    return name.compareRangeNoCase(os::String(u"Work")) == 0 || name.compareRangeNoCase(os::tr(u"Work")) == 0;
}

// Degrees in map units: 2^31 units to a full turn.
std::int32_t toMapUnits(double degrees) {
    // 90 degrees gives 536870912 and 180 gives 1073741824, so both signs of a longitude fit in 32
    // bits. The product is rounded to the nearest unit, not cut off.
    return static_cast<std::int32_t>(std::lround(degrees * 2147483648.0 / 360.0));
}

os::String latitudeText(const os::Point& point) {
    os::String text;
    os::Units::formatPointLatitude(text, point);
    return text;
}

os::String longitudeText(const os::Point& point) {
    os::String text;
    os::Units::formatPointLongitude(text, point);
    return text;
}

// The waypoint a card stands for, for as long as the store keeps it.
class StoredWaypointCard final : public CardWaypoint {
public:
    // Only the address is kept. The card neither owns the waypoint nor copies it, so later edits
    // show through, and the waypoint has to outlive the use of the card. Before the first set()
    // the getters answer with empty texts, a zero point and zero type bytes.
    void set(tracks::Waypoint& waypoint) { waypoint_ = &waypoint; }
    os::String displayName() const override { return waypoint_ ? waypoint_->displayName() : os::String(); }
    os::String description() const override { return waypoint_ ? waypoint_->description : os::String(); }
    os::Point position() const override { return waypoint_ ? waypoint_->position : os::Point{0, 0}; }
    std::uint8_t typeByte() const override { return waypoint_ ? waypoint_->typeLow : 0; }
    std::uint8_t secondTypeByte() const override { return waypoint_ ? waypoint_->labelModeAndTypeHigh : 0; }

private:
    tracks::Waypoint* waypoint_ = nullptr;
};

// One card at a time is open on the map; it reads the waypoint it was
// opened for.
StoredWaypointCard& shownCard() {
    // Static, so the address handed to the map card or the details dialog stays valid after the
    // function that opened it returns. Each opening points the same object at another waypoint.
    static StoredWaypointCard card;
    return card;
}

void programShowCard(tracks::Waypoint& waypoint) {
    shownCard().set(waypoint);
    ObjectCard::showWaypoint(shownCard());
}

// Builds a temporary one-entry list for the details dialog. Position and name are copied into the
// entry, while routePoint refers to the shared card and so reads the live waypoint.
void programShowDetails(tracks::Waypoint& waypoint) {
    shownCard().set(waypoint);
    ObjectCard card;
    card.source = kCardWaypoint;
    card.kind = 0;
    card.position = waypoint.position;
    card.name = waypoint.displayName();
    card.routePoint = &shownCard();
    PoiDetailsDlg::run({card}, waypoint.position, 0, nullptr, programDetailsServices());
}

void programRedraw() {
    if (MapWindow* window = MapWindow::instance()) window->markMapDirty();
}

// With no map window the point is returned just as its default constructor left it; the same holds
// for programCursorPoint.
os::Point programReferencePoint() {
    os::Point point;
    if (MapWindow* window = MapWindow::instance()) window->viewCenter(point);
    return point;
}

os::Point programCursorPoint() {
    os::Point point;
    if (MapWindow* window = MapWindow::instance()) window->cursorOrFallbackPoint(point);
    return point;
}

// The return value is that of result(), and selectPosition() changes the fields only when it is
// true.
bool programChoosePosition(os::Point& point, os::String& text) {
    PositionSource source;
    source.choose(app::ApplicationBase::instance() ? app::ApplicationBase::instance()->topWindow() : nullptr);
    return source.result(point, text);
}

// The skin's picture of a waypoint type; the plain box when the skin has
// none for it.
graphics::ImageSpec typeImage(std::int32_t type) {
    // Types are offsets into one contiguous block of skin images. If the block began at 200 and
    // held 50 pictures, type 3 would be image 203, while type 50 or -1 would fall back to the
    // plain box.
    const std::int32_t first = graphics::skinImageBlockFirst(graphics::SkinImageBlock::Wp);
    if (type < 0 || first < 0 || type >= graphics::skinImageBlockSize(graphics::SkinImageBlock::Wp))
        return img::kSmDialogButton;
    return graphics::ImageSpec(nullptr, first + type, 0, 0, 0, 1, nullptr);
}

os::String typeName(std::int32_t type) {
    os::String name;
    // The sign is tested before the cast, because -1 would turn into 4294967295 as an unsigned
    // symbol number. A negative type has an empty name.
    if (type >= 0) render::waypointSymbolName(static_cast<std::uint32_t>(type), name);
    return name;
}

ui::DialogTextEdit* makeField(const os::String& text, std::int32_t lines, std::int32_t inputKind,
                              const char16_t* caption) {
    auto* field = new ui::DialogTextEdit(nullptr, text, ui::TextEdit::kSizeLines, lines, kValueFont,
                                         &img::kNpCombobox, inputKind, os::String(caption), os::String());
    field->setFlags(ui::Widget::kFillWidth);
    return field;
}

// A field whose tap opens the "Coordinates" dialog.
ui::TextEdit* makePositionField() {
    auto* field = new ui::TextEdit(nullptr, os::String(), ui::TextEdit::kSizeLines, 1, false, kValueFont,
                                   true, &img::kNpCombobox);
    field->setFlags(ui::Widget::kFillWidth);
    return field;
}

ui::Widget* labeled(const char16_t* caption, ui::Widget* control) {
    return ui::LabeledRow::LabeledRowWithImages(nullptr, os::tr(caption), control, img::kNpGroupBoxComboBody,
                                                &img::kNpGroupBoxComboHeader, kCaptionFont);
}

}  // namespace

// Fills in only the hooks the caller left empty, so a caller can replace one and keep the
// program's behaviour for the others. The constructor passes its hooks through here, which is why
// later calls such as redraw and isTopWindow go ahead without testing for an empty function.
WaypointScreenHooks withProgramHooks(WaypointScreenHooks hooks) {
    if (!hooks.choosePosition) hooks.choosePosition = programChoosePosition;
    if (!hooks.referencePoint) hooks.referencePoint = programReferencePoint;
    if (!hooks.cursorPoint) hooks.cursorPoint = programCursorPoint;
    if (!hooks.redraw) hooks.redraw = programRedraw;
    if (!hooks.showCard) hooks.showCard = programShowCard;
    if (!hooks.showDetails) hooks.showDetails = programShowDetails;
    if (!hooks.isTopWindow) {
        hooks.isTopWindow = [](const ui::StdDlg& dialog) {
            app::ApplicationBase* application = app::ApplicationBase::instance();
            return application != nullptr && application->topWindow() == &dialog;
        };
    }
    return hooks;
}

// --- Dialog ---------------------------------------------------------------------------------

WaypointDlg::WaypointDlg(tracks::WaypointStore& store, tracks::Waypoint& waypoint, WaypointScreenHooks hooks)
    : ui::StdDlg({u"Waypoint", nullptr}, true, true, true, false),
      store_(store),
      waypoint_(waypoint),
      hooks_(withProgramHooks(std::move(hooks))) {
    // The working copy is what apply() and onWaypointsReloaded() compare against to find out what
    // has changed. The waypoint itself is not written before apply().
    copy_.assign(waypoint_);
    // Membership is decided by address, not by name or position. A waypoint that is not yet listed
    // leaves inStore_ unset here, and then apply() does not commit and deleteWithQuestion()
    // refuses.
    for (const tracks::Waypoint* w = store_.head(); w != nullptr; w = w->next)
        if (w == &waypoint_) inStore_ = 1;
    // Distance unit 0 selects metres and any other value feet. The choice is read once, so the
    // field and its unit label agree for as long as the dialog is open.
    const os::SettingsUnitPreferences units;
    metric_ = units.distanceUnit == 0 ? 1 : 0;
    chosenType_ = copy_.type();

    pages_ = new ui::StackedLayout(contentWidget());
    pages_->setFlags(ui::Widget::kFillBoth);

    // The field page: a column of rows.
    const std::int32_t labelHeight = ui::skinFontHeight(kValueFont) * 3 / 2;
    auto* page = new ui::VBox(pages_, 4, ui::Widget::kFillBoth);
    latitudeField_ = makePositionField();
    longitudeField_ = makePositionField();
    copyButton_ = new ui::ImageButton(nullptr, os::String(), img::kDsClipboardCopy, &img::kDsClipboardCopyP,
                                      kCaptionFont);
    pasteButton_ = new ui::ImageButton(nullptr, os::String(), img::kDsClipboardPaste,
                                       &img::kDsClipboardPasteP, kCaptionFont);
    auto* position = new ui::HBox(nullptr, 4, ui::Widget::kFillWidth);
    position->addWidget(labeled(u"Latitude", latitudeField_), 0);
    position->addWidget(labeled(u"Longitude", longitudeField_), 0);
    position->addWidget(copyButton_, 0);
    position->addWidget(pasteButton_, 0);
    page->addWidget(position, 0);
    selectButton_ = new ui::ImageButton(nullptr, os::tr(u"Select"), img::kSmDialogButton,
                                        &img::kSmDialogButtonP, &img::kSmDialogButtonD, kCaptionFont);
    selectButton_->setFlags(ui::Widget::kFillWidth);
    page->addWidget(selectButton_, 0);
    nameField_ = makeField(os::String(), 1, 0, u"Name");
    page->addWidget(labeled(u"Name", nameField_), 0);
    descriptionField_ = makeField(os::String(), 2, 0, u"Description");
    page->addWidget(labeled(u"Description", descriptionField_), 0);
    distanceField_ = makeField(os::String(), 1, 3, u"Notify prior");
    unitLabel_ = new ui::TextLabel(nullptr, os::String(), labelHeight, ui::Widget::kAlignLeft, kValueFont,
                                   ui::skinColour(kLabelColour), true);
    auto* distance = new ui::HBox(nullptr, 4, ui::Widget::kFillWidth);
    distance->addWidget(labeled(u"Notify prior", distanceField_), 0);
    distance->addWidget(unitLabel_, 0);
    page->addWidget(distance, 0);
    auto* typeCaption = new ui::TextLabel(nullptr, os::tr(u"Type:"), labelHeight, ui::Widget::kAlignLeft,
                                          kCaptionFont, ui::skinColour(kLabelColour), true);
    typeButton_ = new ui::ImageButton(nullptr, os::String(), typeImage(chosenType_), nullptr, kCaptionFont);
    typeLabel_ =
        new ui::TextLabel(nullptr, os::String(), labelHeight, ui::Widget::kAlignLeft | ui::Widget::kFillWidth,
                          kValueFont, ui::skinColour(kLabelColour), true);
    unitLabel_->autoWidth = 1;
    typeCaption->autoWidth = 1;
    auto* typeRow = new ui::HBox(nullptr, 8, ui::Widget::kFillWidth);
    typeRow->addWidget(typeCaption, 0);
    typeRow->addWidget(typeButton_, 0);
    typeRow->addWidget(typeLabel_, 0);
    page->addWidget(typeRow, 0);
    page->addWidget(nullptr, 0);

    // The type page.
    typeAdapter_ = std::make_unique<WaypointSymbolListAdapter>();
    typeAdapter_->setSelectedRow(-1);
    typeList_ = new ui::SimpleListView(pages_, typeAdapter_.get());
    typeList_->setFlags(ui::Widget::kFillBoth);
    pages_->setCurrent(kFieldPage);

    setButtonBar(false, false);
    backButton_ = addLeftButton(kBackKind, os::String());
    okButton_ = addRightButton(kOkKind, os::String());
    std::int32_t order = 0;
    // The list order is the focus order. Each widget starts one past the number returned for the
    // one before it, so a new control belongs at its visual place in this list.
    for (ui::Widget* widget :
         {static_cast<ui::Widget*>(latitudeField_), static_cast<ui::Widget*>(longitudeField_),
          static_cast<ui::Widget*>(copyButton_), static_cast<ui::Widget*>(pasteButton_),
          static_cast<ui::Widget*>(selectButton_), static_cast<ui::Widget*>(nameField_),
          static_cast<ui::Widget*>(descriptionField_), static_cast<ui::Widget*>(distanceField_),
          static_cast<ui::Widget*>(typeButton_), static_cast<ui::Widget*>(backButton_),
          static_cast<ui::Widget*>(okButton_)})
        order = setFocusOrder(widget, order) + 1;

    // Has to come after both pages and the button bar are built, since it ends in updateButtons(),
    // which uses the type button, the unit label and the OK button.
    fillFields();
    setFocus(okButton_);
}

WaypointDlg::~WaypointDlg() {
    // The type list listens to its adapter, which goes before the tree.
    root_.reset();
}

// True only if the user accepted. Without an application object no dialog can run and the answer
// is false, which createWaypointWithDialog() treats like a cancel.
bool WaypointDlg::edit(tracks::WaypointStore& store, tracks::Waypoint& waypoint, WaypointScreenHooks hooks) {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (application == nullptr) return false;
    WaypointDlg dialog(store, waypoint, std::move(hooks));
    application->runModal(&dialog);
    return dialog.answer == kAccepted;
}

os::String WaypointDlg::distanceText(float proximity, bool metric) {
    // A stored distance may come from any file: one that is not a number
    // shows as none, one past the field's range as its largest value.
    if (!(proximity >= 0)) return os::String();
    const double value = metric ? proximity : proximity * static_cast<double>(kFeetPerMetre);
    // The limit is applied while the value is still a double, since converting one beyond the
    // 32-bit range to an integer is undefined. The fraction is cut off, so 12.9 shows as 12.
    return os::String::format(u"%d", static_cast<std::int32_t>(std::min(value, 2147483647.0)));
}

float WaypointDlg::distanceValue(const os::String& text, bool metric) {
    std::uint32_t value = 0;
    // Text that does not parse as an unsigned number becomes -1, the stored form of no distance,
    // which distanceText() shows as an empty field.
    if (!os::parseUIntString(text, value)) return -1.0f;
    if (metric) return static_cast<float>(value);
    return static_cast<float>(static_cast<double>(value) * static_cast<double>(kMetresPerFoot));
}

// Takes everything from copy_ and overwrites whatever is in the widgets. The point is remembered
// together with the exact texts made from it, so apply() can tell untouched coordinates from
// edited ones.
void WaypointDlg::fillFields() {
    fieldPoint_ = copy_.position;
    fieldLatitude_ = latitudeText(fieldPoint_);
    fieldLongitude_ = longitudeText(fieldPoint_);
    latitudeField_->setText(fieldLatitude_);
    longitudeField_->setText(fieldLongitude_);
    nameField_->setText(copy_.displayName());
    descriptionField_->setText(copy_.description);
    distanceField_->setText(distanceText(copy_.proximity, metric_ != 0));
    chosenType_ = copy_.type();
    showTypeIcon();
    updateButtons();
}

void WaypointDlg::showTypeIcon() {
    typeButton_->setImage(typeImage(chosenType_), nullptr);
    typeLabel_->setText(typeName(chosenType_));
}

void WaypointDlg::updateButtons() {
    const os::String& name = nameField_->text();
    // Home and Work have a fixed type, set by nameChanged(), so the type cannot be picked by hand
    // under those names.
    typeButton_->setDisabled(isHomeName(name) || isWorkName(name));
    // OK means something different on each page: on the type page it needs a highlighted row that
    // stands for a symbol, on the field page a name that is not empty.
    if (typePage_) {
        okButton_->setDisabled(typeAdapter_->rowSymbol(typeAdapter_->selectedRow()) < 0);
    } else {
        okButton_->setDisabled(name.isEmpty());
    }
    unitLabel_->setText(distanceField_->text().isEmpty() ? os::String() : os::tr(metric_ ? u"m" : u"ft"));
    ui::DialogServices::requestUpdate();
}

void WaypointDlg::nameChanged(const os::String& name) {
    // The field is written only when its text differs. When the call comes from the field's own
    // change command the two are equal, so no further change is set off.
    if (nameField_->text() != name) nameField_->setText(name);
    if (isHomeName(name)) {
        chosenType_ = tracks::Waypoint::kHomeType;
        showTypeIcon();
    } else if (isWorkName(name)) {
        chosenType_ = tracks::Waypoint::kWorkType;
        showTypeIcon();
    }
    updateButtons();
}

void WaypointDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    ui::StdDlg::onWidgetCommand(widget, command);
    // The list commands are handled before the null test below, so they work whichever widget is
    // passed. Activating a row carries the row number in command.value and picks that type at
    // once, while a mere change of highlight only updates OK.
    if (command.id == ui::ListView::kActivateCommand && typePage_) {
        typeAdapter_->setSelectedRow(static_cast<std::int32_t>(command.value));
        chooseHighlightedType();
        return;
    }
    if (command.id == ui::ListView::kChangedCommand && typePage_) {
        updateButtons();
        return;
    }
    if (widget == nullptr) return;
    // Only name and distance edits affect other controls. Changes to the remaining texts need no
    // handling here, because apply() reads the fields when it runs.
    if (command.id == ui::TextEdit::kChangedCommand) {
        if (widget == nameField_) {
            nameChanged(nameField_->text());
        } else if (widget == distanceField_) {
            updateButtons();
        }
        return;
    }
    if (command.id == ui::TextEdit::kClickedCommand &&
        (widget == latitudeField_ || widget == longitudeField_)) {
        editCoordinates();
        return;
    }
    if (command.id != ui::ClickableImage::kClickCommand) return;
    if (widget == okButton_) {
        accept();
    } else if (widget == backButton_) {
        back();
    } else if (widget == copyButton_) {
        copyCoordinates();
    } else if (widget == pasteButton_) {
        pasteCoordinates();
    } else if (widget == selectButton_) {
        selectPosition();
    } else if (widget == typeButton_) {
        showTypePage();
    }
}

void WaypointDlg::editCoordinates() {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (application == nullptr) return;
    // The dialog starts from the texts now shown, including unsaved edits. Only the texts are
    // replaced afterwards and fieldPoint_ stays as it was, so differing texts make apply() parse
    // them, while identical ones keep the exact point.
    CoordinatesDlg coordinates({u"Coordinates", nullptr}, latitudeField_->text(), longitudeField_->text(),
                               false);
    application->runModal(&coordinates);
    if (coordinates.answer != kAccepted) return;
    latitudeField_->setText(coordinates.latitudeText());
    longitudeField_->setText(coordinates.longitudeText());
    ui::DialogServices::requestUpdate();
}

void WaypointDlg::copyCoordinates() {
    ui::Clipboard::instance().setText(
        os::String::format(u"%ls %ls", latitudeField_->text(), longitudeField_->text()));
}

bool WaypointDlg::pasteCoordinates() {
    os::String latitude;
    os::String longitude;
    // The qualifier is needed: inside the class the plain name finds this member, which takes no
    // arguments. On failure both fields keep their texts.
    if (!screens::pasteCoordinates(latitude, longitude)) return false;
    latitudeField_->setText(latitude);
    longitudeField_->setText(longitude);
    ui::DialogServices::requestUpdate();
    return true;
}

void WaypointDlg::selectPosition() {
    if (!hooks_.choosePosition) return;
    os::Point point;
    os::String text;
    if (!hooks_.choosePosition(point, text)) return;
    // The chosen point and its texts are stored together, so apply() takes the point at full
    // precision and does not parse it back from rounded text. The description is replaced by the
    // text that came with the choice.
    fieldPoint_ = point;
    fieldLatitude_ = latitudeText(point);
    fieldLongitude_ = longitudeText(point);
    latitudeField_->setText(fieldLatitude_);
    longitudeField_->setText(fieldLongitude_);
    descriptionField_->setText(text);
    ui::DialogServices::requestUpdate();
}

void WaypointDlg::showTypePage() {
    if (typeButton_->isDisabled()) return;
    // Set before updateButtons(), which judges OK by the page. The highlight is cleared, so an
    // earlier pick does not count as a choice on this visit.
    typePage_ = 1;
    typeAdapter_->setSelectedRow(-1);
    pages_->setCurrent(kTypePage);
    setCaption(os::tr(u"Select Type"));
    setFocus(typeList_);
    updateButtons();
}

void WaypointDlg::showFieldPage() {
    typePage_ = 0;
    pages_->setCurrent(kFieldPage);
    setCaption(os::tr(u"Waypoint"));
    setFocus(okButton_);
    updateButtons();
}

// A row without a symbol changes nothing and leaves the type page open. Otherwise the row is added
// to the recent ones and the choice is held in chosenType_ until apply().
bool WaypointDlg::chooseHighlightedType() {
    const std::int32_t row = typeAdapter_->selectedRow();
    const std::int32_t symbol = typeAdapter_->rowSymbol(row);
    if (symbol < 0) return false;
    typeAdapter_->addRecent(row);
    chosenType_ = symbol;
    showTypeIcon();
    showFieldPage();
    return true;
}

// Moves the fields into copy_, then copy_ into the waypoint. An empty name stops it before
// anything is written. runAction() uses it too, so it must leave the dialog open and usable.
void WaypointDlg::apply() {
    const os::String name = nameField_->text();
    if (name.isEmpty()) return;
    bool changed = false;

    // Texts the dialog wrote itself stand for the exact point they came
    // from; only a typed or pasted text is read back as degrees.
    os::Point point = fieldPoint_;
    // The two texts are treated as a pair: editing only the latitude makes the longitude come from
    // its text as well. If neither differs, opening the dialog and pressing OK cannot shift the
    // point by rounding.
    if (latitudeField_->text() != fieldLatitude_ || longitudeField_->text() != fieldLongitude_) {
        point.y = toMapUnits(os::parseCoordinateString(latitudeField_->text()));
        point.x = toMapUnits(os::parseCoordinateString(longitudeField_->text()));
    }
    if (point.x != copy_.position.x || point.y != copy_.position.y) {
        copy_.position = point;
        changed = true;
    }
    if (name != copy_.displayName()) {
        copy_.name = name;
        changed = true;
    }
    if (descriptionField_->text() != copy_.description) {
        copy_.description = descriptionField_->text();
        changed = true;
    }
    if (chosenType_ != copy_.type()) {
        copy_.setType(chosenType_);
        changed = true;
    }
    const float proximity = distanceValue(distanceField_->text(), metric_ != 0);
    if (proximity != copy_.proximity) {
        copy_.proximity = proximity;
        changed = true;
    }
    if (changed) copy_.normalizeSpecialName();
    // Runs even when no field changed, so accepting a waypoint as it stands also clears its
    // placeholder mark.
    copy_.setPlaceholder(false);
    waypoint_.assign(copy_);
    // A waypoint outside the list is only filled in here; for a new one,
    // createWaypointWithDialog() adds it and commits once the dialog has been accepted.
    if (inStore_) {
        store_.commit();
        store_.rebuildNearList();
    }
}

void WaypointDlg::accept() {
    // On the type page OK picks the highlighted type and the dialog stays open; only on the field
    // page does it store and close.
    if (typePage_) {
        chooseHighlightedType();
        return;
    }
    if (nameField_->text().isEmpty()) return;
    apply();
    closeWith(kAccepted);
}

void WaypointDlg::back() {
    if (typePage_) {
        showFieldPage();
        return;
    }
    closeWith(kRejected);
}

// Setting closed also silences the notices, since onWaypointsReloaded() and resume() both test it.
void WaypointDlg::closeWith(std::int32_t answerCode) {
    answer = answerCode;
    closed = true;
    result = 0;
}

bool WaypointDlg::deleteWithQuestion() {
    if (!inStore_) return false;
    // Our own deletion is no news to tell.
    const std::int32_t notice = notice_;
    const std::int32_t shown = shownNotice_;
    // Setting both to the same value before deleting keeps them equal if the store reports the
    // removal, so neither onWaypointsReloaded() nor resume() shows a message. A refused question
    // puts the old values back.
    notice_ = shownNotice_ = kRemovedNotice;
    if (!deleteWaypoint(store_, waypoint_, true)) {
        notice_ = notice;
        shownNotice_ = shown;
        return false;
    }
    hooks_.redraw();
    // Closes as rejected, so edit() returns false and the caller does not take the deletion for an
    // accepted edit.
    closeWith(kRejected);
    return true;
}

bool WaypointDlg::keyUp(std::uint16_t key) {
    // The key code is in the high byte. The key counts as handled even if the user answers no, and
    // on the type page it goes to the base class.
    if (static_cast<std::uint8_t>(key >> 8) == kDeleteKey && !typePage_) {
        deleteWithQuestion();
        return true;
    }
    return ui::StdDlg::keyUp(key);
}

bool WaypointDlg::runAction(std::int32_t action) {
    if (action != kShowAction || typePage_) return ui::StdDlg::runAction(action);
    // The card reads the waypoint and not the fields, so the edits have to be stored before it
    // opens.
    apply();
    hooks_.showCard(waypoint_);
    return true;
}

bool WaypointDlg::isTop() const { return hooks_.isTopWindow(*this); }

void WaypointDlg::onWaypointsReloaded() {
    if (!inStore_ || closed) return;
    bool listed = false;
    // Compares addresses only, without touching the record, and the test below calls isRemoved()
    // only for a waypoint that was found. Reversing that order would read a record that may have
    // been freed.
    for (const tracks::Waypoint* w = store_.head(); w != nullptr; w = w->next)
        if (w == &waypoint_) listed = true;
    if (!listed || waypoint_.isRemoved()) {
        notice_ = kRemovedNotice;
        // The record may be gone: nothing reads it any more.
        inStore_ = listed ? 1 : 0;
    } else if (waypoint_.proximity != copy_.proximity || waypoint_.description != copy_.description) {
        // A change to the distance or description reloads the copy and all fields, which discards
        // unsaved typing.
        copy_.assign(waypoint_);
        fillFields();
        notice_ = kChangedNotice;
    } else {
        return;
    }
    // If another window is on top the notice stays pending, and resume() shows it later. A second
    // change after a shown change notice refills the fields without another message.
    if (notice_ != shownNotice_ && isTop()) showNotice();
}

void WaypointDlg::resume() {
    ui::StdDlg::resume();
    if (notice_ != shownNotice_ && !closed) showNotice();
}

void WaypointDlg::showNotice() {
    // Marked as shown before the message opens, so a resume() in the meantime finds the two equal
    // and does not repeat it.
    shownNotice_ = notice_;
    if (notice_ == kRemovedNotice) {
        ui::showInfoText(os::tr(u"This waypoint was removed."));
        closeWith(kRejected);
    } else if (notice_ == kChangedNotice) {
        ui::showInfoText(os::tr(u"This waypoint was changed."));
    }
}

// --- Operations -----------------------------------------------------------------------------

bool createWaypointWithDialog(tracks::WaypointStore& store, const os::Point& position,
                              const os::DateTime& time, float altitude, bool hasAltitude,
                              WaypointScreenHooks hooks) {
    tracks::Waypoint* waypoint = store.create(position, time, altitude, hasAltitude, nullptr, nullptr, false);
    if (waypoint == nullptr) return false;
    if (!WaypointDlg::edit(store, *waypoint, std::move(hooks))) {
        // Until addOrMerge() the new waypoint belongs to this function, so a cancelled dialog must
        // free it. After that call the pointer is not used again, as the store may have merged it
        // into another record.
        delete waypoint;
        return false;
    }
    store.addOrMerge(waypoint);
    store.commit();
    return true;
}

bool deleteWaypoint(tracks::WaypointStore& store, tracks::Waypoint& waypoint, bool ask) {
    // The question names the waypoint by its display name, whereas the Home and Work tests below
    // use the stored name.
    if (ask && !ui::askYesNo(os::tr(u"Are you sure you want to delete the waypoint '%ls'?").c_str(),
                             waypoint.displayName()))
        return false;
    // The record is marked, not unlinked or freed here, so the reference remains usable for the
    // steps that follow. The mark comes first so that listeners and the commit see the waypoint as
    // removed.
    waypoint.markRemoved();
    // Deleting Home or Work is also recorded in the settings, separately from the mark on the
    // record.
    if (waypoint.name == os::String(u"Home")) {
        settings::Settings::instance().SpecialWpHomeDeleted.set(true);
    } else if (waypoint.name == os::String(u"Work")) {
        settings::Settings::instance().SpecialWpWorkDeleted.set(true);
    }
    store.notifyChanged(&waypoint);
    store.commit();
    store.rebuildNearList();
    return true;
}

void deleteAllWaypoints(tracks::WaypointStore& store) {
    // The loop reads next after marking and notifying, so it depends on records staying linked
    // throughout. Nothing is asked here. The commit and the rebuild of the near list run once at
    // the end instead of once per waypoint, and an empty store still goes through both.
    for (tracks::Waypoint* w = store.head(); w != nullptr; w = w->next) {
        w->markRemoved();
        store.notifyChanged(w);
    }
    store.commit();
    store.rebuildNearList();
}

}  // namespace screens
