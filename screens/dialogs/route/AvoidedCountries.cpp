/*
 * Keeps the two avoid settings in line with what the user picks, in the dialog or on a tapped
 * border crossing. The dialog's model builds its rows from the installed country source and the
 * permanent list, and dropping a row or confirming ticks rewrites both settings. A tap on the map
 * is tested against the planner's alternatives and leads to a question, whose answer is stored
 * with the same code list functions. The list page and the add page share nothing but the
 * settings, so the list page has to refill its model after the add page returns.
 */
#include "screens/dialogs/route/AvoidedCountries.h"

#include <algorithm>
#include <utility>

#include "app/base/ApplicationBase.h"
#include "app/modules/RoutingGraph.h"
#include "base/text/Translate.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "graphics/text/TextLayout.h"
#include "graphics/text/TextTypes.h"
#include "guidance/route/Route.h"
#include "guidance/route/RoutePoint.h"
#include "render/view/MapViewport.h"
#include "screens/dialogs/route/RoutePlanning.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/layouts/GridLayout.h"
#include "ui/lists/ListView.h"

namespace screens {

namespace img = graphics::img;

namespace {

// The skin font of the rows' names.
constexpr std::int32_t kCountryRowFont = 18;
// The left and right bottom buttons of the dialog: Back and Map.
constexpr std::int32_t kCountriesBackKind = 1;
constexpr std::int32_t kCountriesMapKind = 1;

// Read from the settings on each call, so a changed SystemLanguage takes effect at the next fill
// or question.
std::uint16_t nameLanguage() {
    return static_cast<std::uint16_t>(settings::Settings::instance().SystemLanguage.get());
}

// Cleared here as well as by the source, so that without an installed source the caller gets an
// empty list and not its old records.
void fetchCountries(std::vector<CountryRecord>& out) {
    out.clear();
    if (CountrySource* source = CountrySource::installed()) source->countries(out);
}

AvoidCountryQuestion gAvoidQuestion = nullptr;

void runAddPageModally() { AvoidedCountriesDlg::run(AvoidedCountryListModel::kAddMode); }

}  // namespace

// --- Code lists -------------------------------------------------------------------------------

bool codeListHas(const os::String& list, const os::String& code) {
    return !code.isEmpty() && list.findString(code) >= 0;
}

// The blank goes in front of the first code too: "" plus DE gives " DE", and plus FR gives " DE
// FR". Adding DE once more, or an empty code, returns the list unchanged.
os::String codeListAdd(const os::String& list, const os::String& code) {
    if (code.isEmpty() || codeListHas(list, code)) return list;
    os::String out = list;
    out.appendChar(u' ');
    out.append(code);
    return out;
}

// Copies the stretches between the occurrences. In " DE FR", DE is found at 1: the blank before it
// is kept, three characters are dropped and the search resumes at 4, which gives " FR". Taking FR
// from the same list finds it at 4 and leaves " DE ".
os::String codeListRemove(const os::String& list, const os::String& code) {
    if (code.isEmpty()) return list;
    // Each occurrence goes with the blank (or whatever stands) behind it;
    // the search goes on behind what was dropped, never over what was kept.
    os::String out;
    std::uint32_t from = 0;
    const std::uint32_t dropped = code.length() + 1;
    for (;;) {
        const int at = list.findString(code, from);
        if (at < 0) break;
        const auto p = static_cast<std::uint32_t>(at);
        out.append(list.substr(from, p - from));
        // At most the code and one more character are left, so there is nothing behind them to
        // keep. Returning here also means that from stays inside the list for the next search.
        if (list.length() - p <= dropped) return out;
        from = p + dropped;
    }
    out.append(list.substr(from));
    return out;
}

// --- Countries ----------------------------------------------------------------------------------

CountrySource::~CountrySource() = default;

os::String countryDisplayName(const CountryRecord& country) { return country.names.get(nameLanguage()); }

// --- The list model -----------------------------------------------------------------------------

AvoidedCountryListModel::AvoidedCountryListModel(std::int32_t mode) : mode_(mode) {
    setIncludeRoot(false);
    root().expanded = 1;
}

// Only the permanent list decides where a country goes; one that is avoided just now still counts
// as not avoided here. With DE, FR and IT in the atlas and " DE" as the permanent list, list mode
// shows DE and sets hasMore_, while add mode shows FR and IT, both unticked. hasMore_ stays 0 in
// add mode.
void AvoidedCountryListModel::fill() {
    const std::uint16_t language = nameLanguage();
    const os::String permanent = settings::Settings::instance().AvoidCountriesPermanent.get();
    std::vector<CountryRecord> countries;
    fetchCountries(countries);
    entries_.clear();
    hasMore_ = 0;
    for (const CountryRecord& country : countries) {
        if (country.code.isEmpty()) continue;
        AvoidedCountryEntry entry{country.names.get(language), country.code, 0};
        const bool avoided = codeListHas(permanent, country.code);
        if (mode_ == kListMode) {
            if (avoided) {
                entry.ticked = 1;
                entries_.push_back(std::move(entry));
            } else {
                hasMore_ = 1;
            }
        } else if (!avoided) {
            entries_.push_back(std::move(entry));
        }
    }
    // Stable, so countries whose names compare equal keep the order in which the source gave them.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const AvoidedCountryEntry& a, const AvoidedCountryEntry& b) {
                         return a.name.less(b.name);
                     });
    rebuildRows();
}

// Each node carries the index of its entry, so the nodes are made anew whenever entries_ changes.
// After row 1 of three is erased, the former entry 2 is entry 1, and an old node would still say
// 2.
void AvoidedCountryListModel::rebuildRows() {
    removeChildren(root());
    for (std::size_t i = 0; i < entries_.size(); ++i)
        addNode(root(), std::make_unique<ui::TreeListNode>(static_cast<std::int32_t>(i)));
    postChanged();
}

void AvoidedCountryListModel::removeEntry(std::int32_t row) {
    if (row < 0 || row >= static_cast<std::int32_t>(entries_.size())) return;
    entries_.erase(entries_.begin() + row);
    rebuildRows();
}

// The tick is kept in the entry and the indices do not move, so a change notice is enough and the
// nodes stay.
void AvoidedCountryListModel::toggle(std::int32_t row) {
    if (row < 0 || row >= static_cast<std::int32_t>(entries_.size())) return;
    AvoidedCountryEntry& entry = entries_[static_cast<std::size_t>(row)];
    entry.ticked = entry.ticked != 0 ? 0 : 1;
    postChanged();
}

bool AvoidedCountryListModel::anyTicked() const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [](const AvoidedCountryEntry& entry) { return entry.ticked != 0; });
}

// Until a row has been drawn textRight_ is 0 and the base class decides. After that the edge left
// by drawText serves for whichever row is asked about: with an edge of 200, x = 200 is kZoneRight
// and x = 199 goes to the base class.
std::int32_t AvoidedCountryListModel::hitZone(std::int32_t row, std::int32_t x) {
    if (textRight_ > 0 && x >= textRight_) return kZoneRight;
    return ArrayListAdapter::hitZone(row, x);
}

const graphics::ImageSpec* AvoidedCountryListModel::rowFrame(bool pressed) {
    return pressed ? &img::kPoiFilterBgCutP : &img::kPoiFilterBgCut;
}

const graphics::ImageSpec* AvoidedCountryListModel::rowIcon(std::int32_t row, bool pressed) const {
    if (row < 0 || row >= static_cast<std::int32_t>(entries_.size())) return nullptr;
    if (mode_ == kListMode) return pressed ? &img::kNpDeleteP : &img::kNpDelete;
    if (entries_[static_cast<std::size_t>(row)].ticked != 0)
        return pressed ? &img::kNpSwitchOnP : &img::kNpSwitchOn;
    return pressed ? &img::kNpSwitchOffP : &img::kNpSwitchOff;
}

// Answers for the row the adapter is currently on. The test for row >= 0 keeps a negative index
// from passing as pressed if actionPressedRow is negative too.
const graphics::ImageSpec* AvoidedCountryListModel::trailingImage() {
    const std::int32_t row = currentIndex();
    return rowIcon(row, row >= 0 && actionPressedRow == row);
}

os::String AvoidedCountryListModel::rowText(std::int32_t row) const {
    if (row < 0 || row >= static_cast<std::int32_t>(entries_.size())) return {};
    const AvoidedCountryEntry& entry = entries_[static_cast<std::size_t>(row)];
    return os::String::format(u"%ls (%ls)", entry.name.c_str(), entry.code.c_str());
}

// The measuring pass only raises the height of rect to one line of the font and leaves textRight_
// alone. The drawing pass records the right edge before it looks at the font, so hitZone has its
// edge even when no text can be drawn.
void AvoidedCountryListModel::drawText(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    graphics::Font* font = skin ? skin->font(kCountryRowFont) : nullptr;
    if (measureOnly || canvas == nullptr) {
        if (font != nullptr) rect.y1 = std::max(rect.y1, rect.y0 + font->lineHeight());
        return;
    }
    textRight_ = rect.x1;
    if (font == nullptr) return;
    const graphics::Picture& background = currentBackground();
    graphics::TextLayout layout(1);
    const os::String text = rowText(currentIndex());
    layout.drawOnCanvas(*canvas, rect, *font, background.colours[0], background.colours[2],
                        background.colours[1], graphics::TextRange(text),
                        graphics::kTextSingleLine | graphics::kTextMiddle);
}

// --- The dialog ---------------------------------------------------------------------------------

AvoidedCountriesDlg::AvoidedCountriesDlg(std::int32_t mode)
    : ui::StdDlg({u"Avoided countries", nullptr}, true, true, true, false),
      mode_(mode),
      model_(std::make_unique<AvoidedCountryListModel>(mode)) {
    // Filled before the widgets are built, because buildBody reads hasMore() to enable or disable
    // the third button.
    model_->fill();
    buildBody();
}

AvoidedCountriesDlg::~AvoidedCountriesDlg() {
    // The view listens to the model, which goes before the dialog's tree.
    delete listView_;
    listView_ = nullptr;
}

// Returns answer, not result: Confirm and Map both give kAccepted here, and kClosedForMap is seen
// only in the dialog's result.
std::int32_t AvoidedCountriesDlg::run(std::int32_t mode) {
    AvoidedCountriesDlg dlg(mode);
    if (app::ApplicationBase* application = app::ApplicationBase::instance()) application->runModal(&dlg);
    return dlg.answer;
}

void AvoidedCountriesDlg::buildBody() {
    setCaption(os::tr(mode_ == AvoidedCountryListModel::kListMode ? u"Avoided countries"
                                                                  : u"Add avoided countries"));
    auto* grid = new ui::GridLayout(contentWidget(), 0, 0, ui::Widget::kFillBoth);
    listView_ = new ui::SimpleListView(nullptr, model_.get());
    listView_->setFlags(ui::Widget::kFillBoth);
    grid->addWidget(listView_, 0, 0);

    setButtonBar(false, false);
    backButton_ = addLeftButton(kCountriesBackKind, os::tr(u"Back"));
    mapButton_ = addRightButton(kCountriesMapKind, os::tr(u"Map"));
    if (mode_ == AvoidedCountryListModel::kListMode) {
        thirdButton_ = addDialogButton(os::tr(u"Add countries"), img::kBmAdd, &img::kBmAddP, &img::kBmAddD,
                                       kThirdButtonId);
        thirdButton_->setDisabled(!model_->hasMore());
    } else {
        thirdButton_ =
            addDialogButton(os::tr(u"Confirm", u"Confirmation on adding new countries to avoid list"),
                            img::kBmReady, &img::kBmReadyP, &img::kBmReadyD, kThirdButtonId);
        // A fresh fill has no ticks; activateRow enables the button once there is one and disables
        // it again when the last is taken back.
        thirdButton_->setDisabled(true);
    }
    setFocusOrder(listView_, 0);
    setFocusOrder(backButton_, 1);
    setFocusOrder(thirdButton_, 2);
    setFocusOrder(mapButton_, 3);
    if (!setFocus(listView_)) setFocus(backButton_);
}

void AvoidedCountriesDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    ui::StdDlg::onWidgetCommand(widget, command);
    // A tap on the row and a tap on its icon do the same, and command.value is the row for both.
    // They are handled before the button tests, which look at the widget.
    if (command.id == ui::ListView::kActivateCommand || command.id == ui::ListView::kRowActionCommand) {
        activateRow(static_cast<std::int32_t>(command.value));
        return;
    }
    if (widget == nullptr || command.id != ui::ClickableImage::kClickCommand) return;
    if (widget == mapButton_) {
        answer = kAccepted;
        result = kClosedForMap;
        closed = true;
    } else if (widget == backButton_) {
        answer = kRejected;
        result = 0;
        closed = true;
    } else if (widget == thirdButton_ && !thirdButton_->isDisabled()) {
        if (mode_ == AvoidedCountryListModel::kListMode)
            addCountries();
        else
            confirm();
    }
}

void AvoidedCountriesDlg::addCountries() {
    (addPageRunner_ != nullptr ? addPageRunner_ : runAddPageModally)();
    // The add page writes to the settings and hands nothing back, so the rows and hasMore() are
    // worked out again whether it was confirmed or left.
    model_->fill();
    thirdButton_->setDisabled(!model_->hasMore());
    if (listView_ != nullptr) {
        listView_->layout();
        listView_->markDirty();
    }
}

// Works on copies of both lists and stores each once, after the loop. The two are extended
// separately: a code that is already avoided now but not permanently is added to the second list
// alone.
void AvoidedCountriesDlg::confirm() {
    settings::Settings& s = settings::Settings::instance();
    os::String now = s.AvoidCountries.get();
    os::String always = s.AvoidCountriesPermanent.get();
    for (const AvoidedCountryEntry& entry : model_->entries()) {
        if (entry.ticked == 0) continue;
        now = codeListAdd(now, entry.code);
        always = codeListAdd(always, entry.code);
    }
    s.AvoidCountries.set(now);
    s.AvoidCountriesPermanent.set(always);
    answer = kAccepted;
    result = 0;
    closed = true;
}

// In list mode the settings change at once, with no confirming step; in add mode a tick stays in
// the model until confirm() runs. A row outside the entries is ignored.
void AvoidedCountriesDlg::activateRow(std::int32_t row) {
    if (row < 0 || row >= static_cast<std::int32_t>(model_->entries().size())) return;
    if (mode_ == AvoidedCountryListModel::kListMode) {
        settings::Settings& s = settings::Settings::instance();
        const os::String code = model_->entries()[static_cast<std::size_t>(row)].code;
        s.AvoidCountries.set(codeListRemove(s.AvoidCountries.get(), code));
        s.AvoidCountriesPermanent.set(codeListRemove(s.AvoidCountriesPermanent.get(), code));
        model_->removeEntry(row);
        // The country just dropped is one the add page can offer, so the button comes on without a
        // refill.
        thirdButton_->setDisabled(false);
    } else {
        model_->toggle(row);
        thirdButton_->setDisabled(!model_->anyTicked());
    }
    if (listView_ != nullptr) {
        listView_->layout();
        listView_->markDirty();
    }
}

// --- Border crossings -------------------------------------------------------------------------

void setAvoidCountryQuestion(AvoidCountryQuestion question) { gAvoidQuestion = question; }

// Looks the code up in the atlas first, and the first record that matches supplies the name. The
// settings are touched only after an answer of 1 or 2.
void askAvoidCountry(const os::String& code, bool unavailable) {
    if (code.isEmpty()) return;
    std::vector<CountryRecord> countries;
    fetchCountries(countries);
    os::String name;
    bool found = false;
    for (const CountryRecord& country : countries) {
        if (os::String::compareLocale(country.code, code) != 0) continue;
        name = countryDisplayName(country);
        found = true;
        break;
    }
    if (!found || name.isEmpty()) return;
    const os::String question =
        os::String::format(os::tr(u"Do you want to avoid country '%ls'?").c_str(), name);
    const std::int32_t choice = gAvoidQuestion != nullptr ? gAvoidQuestion(question, unavailable)
                                                          : ui::askAvoid(question, unavailable);
    if (choice != 1 && choice != 2) return;
    settings::Settings& s = settings::Settings::instance();
    // An answer of 2 also falls through to the next line, so a permanently avoided country is
    // avoided by the current calculation too.
    if (choice == 2) s.AvoidCountriesPermanent.set(codeListAdd(s.AvoidCountriesPermanent.get(), code));
    s.AvoidCountries.set(codeListAdd(s.AvoidCountries.get(), code));
}

namespace {

// Route items name their road element by its directed key (the element
// id twice, plus one against the stored direction); -1 for none.
std::int32_t mapOfRouteElement(std::int32_t key) {
    if (key == -1) return -1;
    return app::ElementId(static_cast<std::uint32_t>(key) >> 1).mapNumber();
}

// The map of the first and of the last element of the route.
void routeEndMaps(guidance::RouteBase& route, std::int32_t& first, std::int32_t& last) {
    first = -1;
    last = -1;
    guidance::RouteIteratorHolder elements = route.createElementIterator(0);
    bool any = false;
    while (elements.isValid()) {
        const std::int32_t map = mapOfRouteElement(elements->currentConst().elementId);
        if (!any) first = map;
        last = map;
        any = true;
        elements->next();
    }
}

}  // namespace

bool hitBorderCrossing(RoutePlanning& planning, const render::MapViewport& view, const os::Point& tap,
                       BorderCrossingHit& out) {
    // Without an image cache the flag stays 0 by 0 and only a tap on the crossing's exact pixel
    // hits. With a flag of 32 by 20, a crossing at (100, 50) takes taps from 84 to 116 across and
    // 40 to 60 down, edges included.
    graphics::Point flag{0, 0};
    if (graphics::ImageCache* cache = ui::Toolkit::imageCache()) flag = cache->imageSize(img::kDefaultFlag);
    const std::int32_t halfWidth = flag.x / 2, halfHeight = flag.y / 2;
    os::Rect visible;
    view.visibleMapRect(view.screenSize, visible);
    bool hit = false;
    const std::uint32_t n = planning.alternativeCount();
    for (std::uint32_t i = 0; i < n; ++i) {
        guidance::RouteBase* route = planning.alternativeRoute(i);
        if (route == nullptr) continue;
        bool endsKnown = false;
        std::int32_t firstMap = -1, lastMap = -1;
        for (guidance::RouteIteratorHolder marks = route->createMarkIterator(0); marks.isValid();
             marks->next()) {
            const guidance::RoutePoint& point = marks->currentConst();
            // Bit 28 of the point's word: a border crossing, named by its
            // country code.
            if (!point.hasFlags(guidance::RoutePoint::kTransition)) continue;
            const os::Point at{point.position.x, point.position.y};
            if (!view.isPointVisible(visible, at)) continue;
            os::Point screen;
            view.mapToScreenInt(at.x, at.y, screen);
            if (tap.x < screen.x - halfWidth || tap.x > screen.x + halfWidth ||
                tap.y < screen.y - halfHeight || tap.y > screen.y + halfHeight)
                continue;
            // Finding the end maps means walking the whole route, so it is put off until a
            // crossing is hit and done once per alternative.
            if (!endsKnown) {
                routeEndMaps(*route, firstMap, lastMap);
                endsKnown = true;
            }
            const std::int32_t map = mapOfRouteElement(point.elementId);
            out.code = point.name;
            // The test for map >= 0 matters when no map is known: a crossing without an element
            // and a route without elements both give -1, and would otherwise match.
            out.unavailable = map >= 0 && (map == firstMap || map == lastMap);
            // The search goes on after a hit, so where boxes overlap a later crossing or
            // alternative overwrites out. Without a hit out is left as it came.
            hit = true;
        }
    }
    return hit;
}

// True tells that a crossing was under the tap, even if no question was put or the user cancelled
// it.
bool findTappedBorderCrossing(RoutePlanning& planning, const render::MapViewport& view,
                              const os::Point& tap) {
    BorderCrossingHit hit;
    if (!hitBorderCrossing(planning, view, tap, hit)) return false;
    askAvoidCountry(hit.code, hit.unavailable);
    return true;
}

}  // namespace screens
