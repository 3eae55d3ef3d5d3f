/*
 * Lets the user narrow an address step by step, from country down to street and then to a building
 * or crossing, and hands the result to a presenter or, in pick mode, back to the caller. A form
 * page shows what is chosen at each level; tapping a row opens that level's list, and a choice
 * there clears what lies below and returns to the form or finishes. The masks derived from the
 * chosen country decide which levels have a row, so they are worked out again whenever the country
 * changes. Each return to the form and each result writes the state to the settings, from which
 * the next dialog restores it.
 */
#include "screens/search/AddressSearchDlg.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "app/core/Application.h"
#include "app/diagnostics/DiagnosticCounters.h"
#include "app/map/CurrentMapModule.h"
#include "base/log/Log.h"
#include "base/memory/MemoryPressure.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/Clock.h"
#include "base/text/Locale.h"
#include "base/text/SearchPattern.h"
#include "base/text/Translate.h"
#include "base/threads/EventHandlers.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/TextBlocks.h"
#include "graphics/text/TextLayout.h"
#include "map/formats/Map.h"
#include "map/formats/objects/FoundObject.h"
#include "map/formats/objects/MapObject.h"
#include "render/view/MapViewport.h"
#include "screens/dialogs/objects/ObjectPicks.h"
#include "screens/search/AtlasAddressQueries.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/TextFields.h"
#include "ui/core/SkinMetrics.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/layouts/GridLayout.h"
#include "ui/lists/ListRowHelpers.h"
#include "ui/lists/ListView.h"
#include "ui/lists/ListWidget.h"

namespace screens {
namespace {

namespace img = graphics::img;

// The map has no postal addresses the screen can search.
void warnWithoutAddresses();

// Half a turn of longitude in map units.
constexpr std::int64_t kHalfTurn = 0x40000000;

// The two texts of a form row when it has no name to show: placeholder while nothing is chosen,
// emptyName when the chosen object's name is blank. A null emptyName means that a blank name is
// shown as it is.
struct AddressRowText {
    const char16_t* placeholder;
    const char16_t* emptyName;
};

// Indexed by row number minus one: the six levels from country to street, then building and
// crossing.
constexpr AddressRowText kAddressRowTexts[AddressSearchDlg::kRowCount] = {
    {u"[Select country]", u"No country"},   {u"[Select region]", u"No region"},
    {u"[Select parish]", u"No parish"},     {u"[Select city / ZIP]", u"No city"},
    {u"[Select district]", u"No district"}, {u"[Select street]", nullptr},
    {u"[Select building]", nullptr},        {u"[Select crossing]", nullptr},
};

// A name of exactly three spaces counts as blank too; other runs of spaces do not.
bool isBlankAddressName(const os::String& name) { return name.isEmpty() || name.equals(os::String(u"   ")); }

// The language of the names shown; 0xFFFF stands for the interface language.
std::uint16_t addressMapLanguage() {
    const std::int32_t language = settings::Settings::instance().MapLanguage.get();
    return static_cast<std::uint16_t>(language == 0xFFFF ? os::Locale::instance().langId() : language);
}

// Wraps an x beyond the 180th meridian back to the other side.
std::int32_t wrapAddressLongitude(std::int64_t x) {
    if (x >= kHalfTurn) x -= 2 * kHalfTurn;
    if (x < -kHalfTurn) x += 2 * kHalfTurn;
    return static_cast<std::int32_t>(x);
}

// A house without a separate number may carry it as its name, so the name is the fallback.
os::String addressHouseNumberText(const map::ObjectInfo& info) {
    if (!info.houseNumber.isEmpty()) return info.houseNumber;
    return info.name;
}

}  // namespace

// --- AddressMasks ---------------------------------------------------------------------------

AddressMasks AddressMasks::fromFormat(std::uint32_t format) {
    AddressMasks m;
    m.present = static_cast<std::int32_t>(format & 0xF);
    std::uint32_t visibleBits = (format >> 4) & 0xF;
    if (visibleBits == 0) visibleBits = 4;
    std::uint32_t requiredBits = (format >> 8) & 0xF;
    if (requiredBits == 0) requiredBits = 4;
    m.visible = m.present & static_cast<std::int32_t>(visibleBits);
    m.skippable = m.present & ~static_cast<std::int32_t>(requiredBits) & 0xF;
    return m;
}

// Country and street have no bit and are available even while the masks are unknown. Levels 1 to 4
// use bits 0 to 3, so a visible mask of 4 gives level 3 only.
bool AddressMasks::available(std::int32_t level) const {
    if (level == 0 || level == AddressSearchDlg::kStreetLevel) return true;
    if (level < 1 || level > 4 || visible == kUnknown) return false;
    return ((visible >> (level - 1)) & 1) != 0;
}

// The same bit layout as in available, but for levels the map holds, whether or not the form shows
// them.
bool AddressMasks::isPresent(std::int32_t level) const {
    if (level == 0 || level == AddressSearchDlg::kStreetLevel) return true;
    if (level < 1 || level > 4 || present == kUnknown) return false;
    return ((present >> (level - 1)) & 1) != 0;
}

// --- StreetItem ----------------------------------------------------------------------------

StreetObjectRecord StreetItem::record() const {
    StreetObjectRecord r;
    r.mapNumber = mapNumber;
    r.objectIndex = objectIndex;
    r.kind = kind;
    r.typeCode = typeCode;
    r.x = position.x;
    r.y = position.y;
    if (r.isNumberedHouse())
        r.houseNumber = StreetObjectRecord::houseNumberOf(addressHouseNumberText(info)).value_or(0);
    return r;
}

// Map, object, kind, type and position must all agree. The house number is compared in addition
// when the record is of a numbered house and holds one.
bool StreetItem::matches(const StreetObjectRecord& r) const {
    if (r.mapNumber != mapNumber || r.objectIndex != objectIndex || r.kind != kind ||
        r.typeCode != typeCode || r.x != position.x || r.y != position.y)
        return false;
    if (!r.isNumberedHouse() || !r.houseNumber) return true;
    return StreetObjectRecord::houseNumberOf(addressHouseNumberText(info)) == r.houseNumber;
}

// --- AddressItemList -----------------------------------------------------------------------

AddressItemList::AddressItemList(AddressQueries& queries, std::int32_t type)
    : queries_(queries), type_(type) {}

AddressItemList::~AddressItemList() = default;

// Buildings and crossings share this one model, so a change of type drops the rows. Setting the
// same type again keeps them.
void AddressItemList::setType(std::int32_t type) {
    if (type == type_) return;
    type_ = type;
    reset();
}

// Clearing queried_ forces the next fillResults to search even for the same street and text, which
// is how a change of type takes effect. With atEnd_ set, loadMore and fetch do nothing until then.
void AddressItemList::reset() {
    queried_ = false;
    lastStreet_ = nullptr;
    lastText_ = os::String();
    iterator_.reset();
    items_.clear();
    atEnd_ = 1;
}

// Takes ownership of the new result and reads its first rows. A null iterator gives an empty list
// that is already at its end.
void AddressItemList::setIterator(std::unique_ptr<map::FoundObjectIterator> items) {
    items_.clear();
    iterator_ = std::move(items);
    atEnd_ = iterator_ ? 0 : 1;
    // A negative tag means that no language belongs to the search; 0xFFFF then keeps fetch from
    // looking up a second name.
    searchLanguage_ =
        iterator_ && iterator_->tag() >= 0 ? static_cast<std::uint16_t>(iterator_->tag()) : 0xFFFF;
    // One row more than the screen needs is read, because rowTexts compares the last visible row
    // with the one after it.
    fetch(std::max(kMinimumRows, rowsPerScreen()) + 1);
}

// Reads until the list holds want rows in total, not want more. With 20 rows held, a call with 30
// adds up to 10.
void AddressItemList::fetch(std::int32_t want) {
    if (!iterator_ || atEnd_) return;
    const os::String previousEmpty = emptyText();
    setEmptyText(os::tr(u"Searching, please wait..."));
    ui::WaitCursor wait;
    // The iterator rests on the last item taken over, so only an empty list starts from current().
    // Using current() later would list that item twice.
    map::FoundObject* found = items_.empty() ? iterator_->current() : iterator_->next();
    while (found != nullptr) {
        StreetItem item;
        item.info = map::FoundObject::info(*found);
        item.mapNumber = static_cast<std::uint32_t>(found->mapNumber);
        item.objectIndex = found->objectIndex;
        item.kind = static_cast<std::uint32_t>(found->kind);
        item.typeCode = found->typeCode;
        item.position = found->position;
        item.displayName = item.info.name;
        if (type_ == kBuildings && item.info.houseNumber.isEmpty()) {
            // What is shown and recorded of a house is its number: a
            // building carries it as its fourth reference text, a number
            // that stands alone on the street as its name.
            if (!item.info.read.detail.fourthText.isEmpty())
                item.info.houseNumber = item.info.read.detail.fourthText;
            else if (item.typeCode == StreetObjectRecord::kHouseNumberType)
                item.info.flags |= map::ObjectInfo::kFlagHouseInName;
        }
        // The name in the language the search matched, which rowTexts shows behind a crossing's
        // own name when the two differ.
        if (searchLanguage_ != 0xFFFF) item.searchLanguageName = item.info.names.find(searchLanguage_);
        if (item.kind == 0 && item.typeCode == StreetObjectRecord::kHouseNumberType &&
            item.displayName.isEmpty()) {
            // A house that stands only as its number on the street.
            item.numberedHouse = true;
            item.displayName = addressHouseNumberText(item.info);
            // Only the info copy gets the new kind and type. The item's own kind and typeCode keep
            // the map's values, which record() and matches() rely on.
            item.info.kind = 2;
            item.info.typeCode = 19;
        }
        items_.push_back(std::move(item));
        // Leaves before stepping on, so the item after this one is not skipped by the next fetch.
        // If this happens to be the very last item, atEnd_ stays 0 until a later fetch finds
        // nothing.
        if (static_cast<std::int32_t>(items_.size()) >= want) break;
        found = iterator_->next();
    }
    if (found == nullptr) atEnd_ = 1;
    setEmptyText(previousEmpty);
}

// Reads just as far as the row asked for. False means that the row is negative or past the end of
// the results.
bool AddressItemList::ensureRow(std::int32_t i) {
    if (i < 0) return false;
    if (i >= static_cast<std::int32_t>(items_.size())) fetch(i + 1);
    return i < static_cast<std::int32_t>(items_.size());
}

const StreetItem* AddressItemList::item(std::int32_t row) {
    return ensureRow(row) ? &items_[static_cast<std::size_t>(row)] : nullptr;
}

// Adds about a screenful. It returns 0 also when the end had not been noticed yet and the fetch
// brings nothing new.
std::int32_t AddressItemList::loadMore() {
    if (atEnd_) return 0;
    const std::size_t before = items_.size();
    fetch(static_cast<std::int32_t>(before) + std::max(kMinimumRows, rowsPerScreen()));
    return items_.size() > before ? 1 : 0;
}

// Walks the rows from the top and reads further ones as it goes, so a record that is not there
// costs reading the street's whole result. The loop ends when item() runs out of rows.
std::int32_t AddressItemList::findRecord(const StreetObjectRecord& record) {
    for (std::int32_t i = 0;; ++i) {
        const StreetItem* it = item(i);
        if (it == nullptr) return -1;
        if (it->matches(record)) return i;
    }
}

// Searches only when the street or the typed text differs from the last search, or after a reset.
// It then selects a row, or sets the text that explains the empty list. Without a street it leaves
// everything unchanged.
void AddressItemList::fillResults(const os::SearchPattern& pattern, ui::CharIndex& letters,
                                  const os::String& nameToSelect) {
    if (street_ == nullptr) return;
    ui::WaitCursor wait;
    const os::String text = pattern.toText();
    if (!queried_ || street_ != lastStreet_ || !text.equals(lastText_)) {
        const std::uint32_t start = os::getTickCount();
        letters.clear();
        ++queryCount_;
        setIterator(queries_.findAddressItems(*street_, pattern, letters, type_));
        lastText_ = text;
        lastStreet_ = street_;
        queried_ = true;
        // Keeps how long the search and the reading of the first rows took.
        app::DiagnosticCounters::at(app::DiagnosticCounters::kFb1st) =
            static_cast<std::int32_t>(os::getTickCount() - start);
        app::DiagnosticCounters::markHeap(app::DiagnosticCounters::kFb1sh);
        // Typing searches again: the log marks each search done.
        os::Log::printf(u"search: the street's %ls for \"%ls\" give %d rows",
                        type_ == kCrossings ? u"crossings" : u"buildings", text, count());
    }
    if (!items_.empty()) {
        // The first row with exactly this name is selected, or the top row when there is none.
        std::int32_t selected = 0;
        if (!nameToSelect.isEmpty())
            for (std::int32_t i = 0; i < count(); ++i)
                if (items_[static_cast<std::size_t>(i)].displayName.equals(nameToSelect)) {
                    selected = i;
                    break;
                }
        setSelectedRow(selected);
        return;
    }
    // With a typed text the user's filter may be the reason for the empty list, so the message
    // quotes it. Without one the street itself has no such data, and the message names the street.
    if (!text.isEmpty()) {
        setEmptyText(os::String::format(os::tr(u"No items found: '%ls'").c_str(), text));
        return;
    }
    const os::String streetName = street_->getLocalizedName(addressMapLanguage());
    setEmptyText(os::String::format(type_ == kCrossings
                                        ? os::tr(u"Data about crossings with %ls street is missing").c_str()
                                        : os::tr(u"Data about buildings on %ls street is missing").c_str(),
                                    streetName));
}

void AddressItemList::filter(const os::SearchPattern& pattern, ui::CharIndex& letters) {
    fillResults(pattern, letters, os::String());
}

// A crossing gets its second name in brackets on the same line. A building gets a second line only
// when the row above or below has the same name, so that equal numbers can be told apart.
void AddressItemList::rowTexts(std::int32_t row, os::String& main, os::String& second) {
    main = os::String();
    second = os::String();
    const StreetItem* it = item(row);
    if (it == nullptr) return;
    main = it->displayName;
    if (type_ == kCrossings) {
        if (!it->searchLanguageName.isEmpty() && !it->searchLanguageName.equals(it->displayName))
            main = os::String::format(u"%ls (%ls)", it->displayName, it->searchLanguageName);
        return;
    }
    const StreetItem* before = row > 0 ? item(row - 1) : nullptr;
    const StreetItem* after = item(row + 1);
    it = item(row);
    const bool shared = (before && before->displayName.equals(it->displayName)) ||
                        (after && after->displayName.equals(it->displayName));
    if (!shared) return;
    const os::String& address = it->info.address;
    // Shows the address up to its first comma followed by a space: "Hill Road, Northside" gives
    // "Hill Road". An address without one is shown whole.
    const std::int32_t comma = address.findString(os::String(u", "));
    second = comma >= 0 ? address.substr(0, static_cast<std::uint32_t>(comma)) : address;
}

void AddressItemList::drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
    // Measuring sets the height from the rectangle's top and reads no row, so it starts no fetch.
    if (measureOnly || canvas == nullptr) {
        rect.y1 = rect.y0 + minContentHeight();
        return;
    }
    os::String main, second;
    rowTexts(currentRow(), main, second);
    drawTexts(*canvas, rect, main, second, os::String());
}

// --- AddressFormRow ------------------------------------------------------------------------

AddressFormRow::AddressFormRow(ui::Widget* parent, std::int32_t row)
    : DataListItem(parent, &img::kNpListItem, &img::kNpListItemP, nullptr), row_(row) {
    // Runs the default size through this class's setSize, so the row has room for both lines from
    // the start.
    setSize(size());
}

// Treats the wanted height as a minimum. With fonts 20 and 16 high and a logical pixel of 1, a row
// is at least 39 high.
void AddressFormRow::setSize(const ui::Size& wanted) {
    // Two lines of text: the caption and the value.
    const std::int32_t lines = ui::skinFontHeight(ui::ListAdapter::kLabelFont) +
                               ui::skinFontHeight(ui::ListAdapter::kDescriptionFont) + 3 * ui::skinLogPixel();
    DataListItem::setSize({wanted.width, std::max(wanted.height, lines)});
}

void AddressFormRow::setTexts(const os::String& first, const os::String& second) {
    first_ = first;
    second_ = second;
    markDirty();
}

// The base paints the row first and the texts go on top. Without a skin there are no fonts, so the
// row stays without text.
void AddressFormRow::paint(graphics::Canvas& canvas) {
    DataListItem::paint(canvas);
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    if (!skin) return;
    graphics::TextLayout mainLayout(1), secondLayout(1);
    graphics::TextBlockTexts texts;
    texts.mainText = graphics::TextRange(first_);
    texts.mainFont = skin->font(ui::ListAdapter::kLabelFont);
    texts.mainLayout = &mainLayout;
    texts.secondaryText = graphics::TextRange(second_);
    texts.secondaryFont = skin->font(ui::ListAdapter::kDescriptionFont);
    texts.secondaryLayout = &secondLayout;
    // The texts take the colours of the row picture shown, as list rows do.
    const graphics::Picture picture =
        ui::loadPicture(isFocused() || isActive() ? pressedImage() : normalImage());
    texts.colours.main = {picture.colours[0], picture.colours[1], picture.colours[2]};
    texts.colours.secondary = {picture.colours[3], picture.colours[4], picture.colours[5]};
    // The margin is taken off both sides: with a logical pixel of 2, a row 400 wide leaves 384 for
    // the text.
    const std::int32_t margin = 4 * skin->logPixel();
    graphics::Rect box(x() + margin, y(), x() + width() - margin, y() + height());
    graphics::TextLayout::drawEx(canvas, box, graphics::TextSize{}, texts, false);
}

// --- AddressSearchDlg ----------------------------------------------------------------------

AddressSearchDlg::AddressSearchDlg(AddressQueries& queries, AddressResultPresenter& presenter, bool pick)
    : StdDlg(os::TrText{u"By Address", nullptr}, true, true, true, false),
      queries_(queries),
      presenter_(presenter),
      pick_(pick) {
    // Held for the dialog's whole life and given back by the destructor, so the two calls must
    // stay paired.
    os::MemoryPressure::instance().holdOff(static_cast<std::int32_t>(kProtectedClass));
    settings::Settings& s = settings::Settings::instance();
    masks_.present = s.PAMask.get();
    masks_.visible = s.PAVisibleMask.get();
    masks_.skippable = s.PASkipMask.get();
    backButton_ = addLeftButton(1, os::String());
    resultButton_ = addRightButton(0, os::tr(u"Result"));
    buildPages();
    if (pick_) setCaption(os::tr(u"Central point"));
    if (os::EventDispatcher* events = queries_.mapEvents()) {
        connections_ = std::make_unique<os::EventConnections>(this);
        connections_->add(*events, &AddressSearchDlg::onMapClosing);
    }
    restoreState();
    refresh();
}

AddressSearchDlg::~AddressSearchDlg() {
    // Disconnected first, so that a closing map cannot reach onMapClosing while the lists are
    // being torn down.
    connections_.reset();
    // The lists go before the models they draw.
    dropFocus();
    delete pages_;
    pages_ = nullptr;
    os::MemoryPressure::instance().allow(static_cast<std::int32_t>(kProtectedClass));
}

// Pages are numbered in the order they are created: the form is 0, the list of a level is level +
// 1, and the building and crossing list comes last. openRow and itemChosen turn rows and pages
// into each other on this basis, so a page added in between would shift them.
void AddressSearchDlg::buildPages() {
    ui::Widget* content = contentWidget();
    content->setFlags(ui::Widget::kFillBoth);
    pages_ = new ui::StackedLayout(content);
    pages_->setFlags(ui::Widget::kFillBoth);
    auto* form = new ui::VBox(pages_, 0, ui::Widget::kFillBoth);
    form_ = form;
    // Rows count from 1 like the list pages, while rows_ counts from 0.
    for (std::int32_t r = 1; r <= kRowCount; ++r) {
        // The row's value item with its icon button at the end; a hidden
        // row takes no room.
        auto* line = new ui::HBox(nullptr, 0, ui::Widget::kFillWidth);
        auto* row = new AddressFormRow(nullptr, r);
        row->setFlags(ui::Widget::kFillWidth);
        const graphics::ImageSpec& icon = r == kBuildingRow   ? img::kFbaBuilding
                                          : r == kCrossingRow ? img::kFbaCrossroad
                                                              : img::kArr;
        auto* button = new ui::ImageButton(nullptr, os::String(), icon, nullptr, 0);
        row->setIconButton(button);
        line->addWidget(row, 0);
        line->addWidget(button, 1);
        form->addWidget(line, 1);
        rows_[static_cast<std::size_t>(r - 1)] = row;
    }
    form->addWidget(nullptr, 0);
    const std::uint16_t language =
        static_cast<std::uint16_t>(settings::Settings::instance().SystemLanguage.get());
    for (std::int32_t level = 0; level < kLevelCount; ++level) {
        auto& model = models_[static_cast<std::size_t>(level)];
        model = std::make_unique<NameCursorAdapter>(queries_);
        model->setDetailKind(static_cast<std::uint8_t>(level));
        auto* list = new SearchResultList(pages_, model.get(), queries_, level, language);
        list->setFlags(ui::Widget::kFillBoth);
        lists_[static_cast<std::size_t>(level)] = list;
    }
    // The type of the last chosen street object decides what the shared list starts with; a value
    // other than 1 means buildings.
    const std::int32_t type = settings::Settings::instance().FindStreetObjectType.get() == 1
                                  ? AddressItemList::kCrossings
                                  : AddressItemList::kBuildings;
    itemModel_ = std::make_unique<AddressItemList>(queries_, type);
    streetObjectList_ = new ui::FilteredListWidget(pages_, itemModel_.get(), language, false);
    streetObjectList_->setFlags(ui::Widget::kFillBoth);
    pages_->setCurrent(0);
    configureLists();
}

// Goes by the levels present, not by those shown, so a level hidden from the form still gets its
// list set up. The country list is left out because it does not depend on the masks.
void AddressSearchDlg::configureLists() {
    for (std::int32_t n = 1; n < kLevelCount; ++n) {
        if (!masks_.isPresent(n)) continue;
        lists_[static_cast<std::size_t>(n)]->setLevelIndex(n);
        lists_[static_cast<std::size_t>(n)]->setSearchKind(n);
    }
}

// Finds the level whose object limits the list of the given one. With level 3 as the only middle
// level shown, the street's list hangs on level 3 and the list of level 3 on the country, level 0.
std::int32_t AddressSearchDlg::nearestAvailableAbove(std::int32_t level) const {
    for (std::int32_t l = level - 1; l > 0; --l)
        if (masks_.available(l)) return l;
    return 0;
}

// A list may return an object from a hidden level below its own. Such an object is shown in the
// row above it: with level 2 hidden and nothing chosen at level 1, row 2 shows the object of level
// 2. The search stops at the next available level, which has a row of its own.
map::MapObject* AddressSearchDlg::levelObjectShown(std::int32_t level) const {
    if (level < 0 || level >= kLevelCount) return nullptr;
    if (map::MapObject* own = levels_[static_cast<std::size_t>(level)]) return own;
    for (std::int32_t l = level + 1; l < kLevelCount && !masks_.available(l); ++l)
        if (map::MapObject* below = levels_[static_cast<std::size_t>(l)]) return below;
    return nullptr;
}

// Must follow each change of the country. Without one the masks go back to their defaults, and the
// lists are set up again in either case.
void AddressSearchDlg::recomputeMasks() {
    map::MapObject* country = levels_[0];
    masks_ = country ? AddressMasks::fromFormat(queries_.addressFormat(*country)) : AddressMasks{};
    configureLists();
}

// A choice is only valid under the levels above it, so everything from this level down goes. The
// building or crossing goes too, whatever the level, since it lies on the street.
void AddressSearchDlg::clearFrom(std::int32_t level) {
    for (std::int32_t l = std::max(level, 0); l < kLevelCount; ++l)
        levels_[static_cast<std::size_t>(l)] = nullptr;
    streetObject_.reset();
}

std::int32_t AddressSearchDlg::currentPage() const { return pages_->current(); }

bool AddressSearchDlg::rowEnabled(std::int32_t row) const {
    const AddressFormRow* r = formRow(row);
    return !r->isHidden() && !r->isDisabled();
}

os::String AddressSearchDlg::objectName(map::MapObject& object) const {
    return object.getLocalizedName(addressMapLanguage());
}

// Brings the form in line with the current choice and returns to it from any page. Callers change
// levels_, streetObject_ or masks_ first and then call this.
void AddressSearchDlg::refresh() {
    setCaption(pick_ ? os::tr(u"Central point") : os::tr(u"By Address"));
    const bool countryChosen = levels_[0] != nullptr;
    const std::uint16_t language = addressMapLanguage();
    for (std::int32_t r = 1; r <= kLevelCount; ++r) {
        AddressFormRow* row = formRow(r);
        const std::int32_t level = r - 1;
        const bool shown = masks_.available(level);
        row->setHidden(!shown);
        row->parent()->setHidden(!shown);
        if (!shown) continue;
        map::MapObject* object = levelObjectShown(level);
        // The country row can be opened at any time; the rows below it need a country first.
        bool enabled = r == 1 || countryChosen;
        const AddressRowText& texts = kAddressRowTexts[static_cast<std::size_t>(r - 1)];
        if (object != nullptr) {
            const os::String name = objectName(*object);
            // The object is there but has no name, so the row says so and cannot be opened. Its
            // icon button stays, and the object can still be taken as the result.
            if (isBlankAddressName(name) && texts.emptyName != nullptr) {
                row->setTexts(os::tr(texts.emptyName), os::String());
                enabled = false;
            } else {
                row->setTexts(name,
                              queries_.descriptionText(*object, language, static_cast<std::uint8_t>(level)));
            }
        } else {
            row->setTexts(os::tr(texts.placeholder), os::String());
        }
        row->setDisabled(!enabled);
        row->iconButton()->setHidden(object == nullptr);
    }
    map::MapObject* street = levels_[kStreetLevel];
    for (std::int32_t r = kBuildingRow; r <= kCrossingRow; ++r) {
        AddressFormRow* row = formRow(r);
        const std::int32_t type =
            r == kBuildingRow ? AddressItemList::kBuildings : AddressItemList::kCrossings;
        // The row opens only when the street has data of that kind, so a street may offer
        // buildings but no crossings.
        const bool withData = countryChosen && street != nullptr && queries_.hasAddressData(*street, type);
        if (streetObject_ && itemModel_->type() == type) {
            row->setTexts(streetObject_->displayName, os::String());
        } else {
            row->setTexts(os::tr(kAddressRowTexts[static_cast<std::size_t>(r - 1)].placeholder),
                          os::String());
        }
        row->setDisabled(!withData);
        row->iconButton()->setHidden(!(streetObject_ && itemModel_->type() == type));
    }
    // Done before storeState, which records the page shown and should find the form here.
    pages_->setCurrent(0);
    storeState();
    // The focus goes to the lowest row that can be opened, the likely next step. The Result button
    // gets it when no row can be.
    for (std::int32_t r = kRowCount; r >= 1; --r) {
        if (rowEnabled(r)) {
            setFocus(formRow(r));
            return;
        }
    }
    setFocus(resultButton_);
}

// Calls for a hidden or disabled row are ignored. The list opens with an empty search text,
// limited to the nearest available level above and captioned with that object's name.
void AddressSearchDlg::openRow(std::int32_t row) {
    if (row < 1 || row > kRowCount || !rowEnabled(row)) return;
    if (row <= kLevelCount) {
        SearchResultList* list = lists_[static_cast<std::size_t>(row - 1)];
        map::MapObject* parent = row == 1 ? nullptr : levelObjectShown(nearestAvailableAbove(row - 1));
        list->setParent(parent, false);
        list->setSearchText(os::String());
        setCaption(row == 1 ? os::tr(u"Select country") : (parent ? objectName(*parent) : os::String()));
        pages_->setCurrent(row);
        // Typed keys go to the list's search field.
        if (!list->keyboardField() || !setFocus(list->keyboardField()->edit())) setFocus(list);
        return;
    }
    const std::int32_t type = row == kBuildingRow ? AddressItemList::kBuildings : AddressItemList::kCrossings;
    itemModel_->setType(type);
    itemModel_->setStreet(levels_[kStreetLevel]);
    streetObjectList_->setSearchText(os::String());
    map::MapObject* street = levels_[kStreetLevel];
    setCaption(street ? objectName(*street) : os::String());
    pages_->setCurrent(kStreetObjectPage);
    if (!streetObjectList_->keyboardField() || !setFocus(streetObjectList_->keyboardField()->edit()))
        setFocus(streetObjectList_);
}

// Handles a chosen row of whichever list page is open. It either goes back to the form for the
// next level or, when there is nothing further to choose, finishes with this object.
void AddressSearchDlg::itemChosen(std::int32_t page, std::int32_t row) {
    if (page >= 1 && page <= kLevelCount) {
        SearchResultList* list = lists_[static_cast<std::size_t>(page - 1)];
        map::MapObject* object = list->nameModel()->rowObject(row);
        if (object == nullptr) return;
        // The object may belong to another level than the list it came from, so its own level
        // decides where it is stored. The street list is the exception.
        const std::int32_t level = page == kLevelCount ? kStreetLevel : object->level();
        // Hidden levels share the row of the available one above them, so clearing starts there.
        // Choosing an object of hidden level 2 under available level 1 clears from 1; an old level
        // 1 object would otherwise still fill that row and cover the new choice.
        std::int32_t from = level;
        while (from > 0 && !masks_.available(from)) --from;
        clearFrom(from);
        levels_[static_cast<std::size_t>(level)] = object;
        // Has to come before refresh, which decides by the masks which rows the new country gets.
        if (level == 0) recomputeMasks();
        // Asks whether the map has anything below the object: for a street either buildings or
        // crossings will do.
        const bool below = level == kStreetLevel
                               ? queries_.hasAddressData(*object, AddressItemList::kBuildings) ||
                                     queries_.hasAddressData(*object, AddressItemList::kCrossings)
                               : queries_.hasAddressData(*object, 0);
        if (level < deepestLevel_ && below) {
            refresh();
            return;
        }
        takeResult(page);
        return;
    }
    if (page != kStreetObjectPage) return;
    const StreetItem* item = itemModel_->item(row);
    if (item == nullptr) return;
    streetObject_ = *item;
    // Stored with the choice, because restoreState needs the type to run the same search again.
    settings::Settings::instance().FindStreetObjectType.set(itemModel_->type());
    // Stands for a crossing as well: takeResult treats both rows alike and works from
    // streetObject_.
    takeResult(kBuildingRow);
}

// The most precise choice made so far, as a row number, or 0 when nothing is chosen. The Result
// button uses it.
std::int32_t AddressSearchDlg::deepestRow() const {
    if (streetObject_) return kBuildingRow;
    for (std::int32_t level = kStreetLevel; level >= 0; --level)
        if (masks_.available(level) && levelObjectShown(level) != nullptr) return level + 1;
    return 0;
}

// Gives the point to show and a scale level that fits the object. The level stays -1 when there
// are no bounds, and false means that the object has neither a position nor bounds.
bool AddressSearchDlg::objectPoint(map::MapObject& object, AddressQueries& queries, os::Point& point,
                                   std::int32_t& scaleLevel) {
    const os::Rect& b = object.bounds;
    const bool noBounds = b.x0 == 0 && b.y0 == 0 && b.x1 == 0 && b.y1 == 0;
    // A west edge greater than the east edge means that the area runs across the 180th meridian.
    // The scale is then a fixed step from the largest instead of being fitted to the bounds.
    const bool acrossMeridian = b.x0 > b.x1;
    scaleLevel = -1;
    if (!noBounds) scaleLevel = acrossMeridian ? queries.maxScaleLevel() - 2 : queries.scaleLevelShowing(b);
    if (object.position.x != 0 && object.position.y != 0) {
        point = object.position;
        return true;
    }
    if (noBounds) return false;
    // The sum is made in 64 bits because two edges can exceed 32. Across the meridian the plain
    // mean lies on the far side of the globe, so half a turn is added: 0x30000000 and -0x38000000
    // give -0x04000000, then 0x3C000000, which lies between the edges.
    std::int64_t x = (static_cast<std::int64_t>(b.x0) + b.x1) / 2;
    const std::int64_t y = (static_cast<std::int64_t>(b.y0) + b.y1) / 2;
    if (acrossMeridian) x += kHalfTurn;
    point = {wrapAddressLongitude(x), static_cast<std::int32_t>(y)};
    return true;
}

// Starts from an empty record, so nothing of an earlier choice remains when the row has no object
// or the object has no point.
void AddressSearchDlg::fillResultRecord(std::int32_t row) {
    result_ = map::ObjectInfo{};
    if (row == kBuildingRow || row == kCrossingRow) {
        if (!streetObject_) return;
        result_ = streetObject_->info;
        // A building may be known by its number alone; the text shown in the list then serves as
        // the name.
        if (result_.name.isEmpty()) result_.name = streetObject_->displayName;
        return;
    }
    map::MapObject* object = levelObjectShown(row - 1);
    if (object == nullptr) return;
    os::Point point;
    std::int32_t level = -1;
    if (objectPoint(*object, queries_, point, level)) result_.position = point;
    result_.name = objectName(*object);
    result_.typeCode = static_cast<std::uint16_t>(object->typeCode);
    if (const map::MapObjectDetails* details = object->ensureDetails()) result_.names = details->names;
}

// Ends the dialog with the object of the given row, where 0 means the most precise one chosen. If
// nothing is chosen the dialog stays open.
void AddressSearchDlg::takeResult(std::int32_t row) {
    if (row == 0) row = deepestRow();
    if (row == 0) return;
    chosenRow_ = row;
    // Stored before the dialog closes, so the next one opens with this address.
    storeState();
    // In pick mode the presenter is not called; the caller reads the record once the dialog has
    // ended.
    if (pick_) {
        fillResultRecord(row);
        hasResult_ = true;
        accept();
        return;
    }
    if (row == kBuildingRow || row == kCrossingRow) {
        if (!streetObject_) return;
        std::int32_t level;
        if (streetObject_->kind == AddressItemList::kCrossings) {
            level =
                queries_.scaleLevelShowing(os::Rect{streetObject_->position.x, streetObject_->position.y,
                                                    streetObject_->position.x, streetObject_->position.y});
            level = std::min(level + 1, queries_.maxScaleLevel());
        } else {
            level = queries_.scaleLevelOf(streetObject_->info.scale);
        }
        hasResult_ = true;
        presenter_.showStreetItem(streetObject_->info, level);
        accept();
        return;
    }
    map::MapObject* object = levelObjectShown(row - 1);
    if (object == nullptr) return;
    os::Point point{0, 0};
    std::int32_t level = -1;
    objectPoint(*object, queries_, point, level);
    hasResult_ = true;
    presenter_.showMapObject(*object, objectName(*object), point, level);
    accept();
}

// From a list it returns to the form and keeps the choices made; only on the form does it leave
// the dialog.
void AddressSearchDlg::back() {
    if (currentPage() != 0) {
        refresh();
        return;
    }
    reject();
}

void AddressSearchDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    StdDlg::onWidgetCommand(widget, command);
    // The list's activation carries the row in its value, not the list: the
    // list chosen from is the one on the page shown.
    if (command.id == ui::ListView::kActivateCommand) {
        const std::int32_t page = currentPage();
        if (page >= 1 && page <= kStreetObjectPage)
            itemChosen(page, static_cast<std::int32_t>(command.value));
        return;
    }
    // Placed after the activation branch, because there the widget is not a real one and is null
    // for row 0.
    if (widget == nullptr) return;
    if (command.id == ui::ClickableImage::kClickCommand || command.id == ui::DataListItem::kClickCommand) {
        if (widget == resultButton_) {
            // Ignored while a list is open, so Result cannot end the dialog from a list page.
            if (currentPage() == 0) takeResult(0);
            return;
        }
        for (std::int32_t r = 1; r <= kRowCount; ++r) {
            AddressFormRow* row = formRow(r);
            // The icon button takes the row's object as the result at once, while the row itself
            // opens the list to choose another.
            if (widget == row->iconButton()) {
                takeResult(r);
                return;
            }
            if (widget == row) {
                openRow(r);
                return;
            }
        }
        if (widget == backButton_) back();
    }
}

// Writes everything restoreState needs: the masks, a handle for each level, the typed search
// texts, the street object and the page.
void AddressSearchDlg::storeState() {
    settings::Settings& s = settings::Settings::instance();
    os::SettingsRegistry& registry = os::SettingsRegistry::instance();
    registry.beginUpdate();
    os::SettingsUpdateGuard guard(registry);
    s.PAMask.set(masks_.present);
    s.PAVisibleMask.set(masks_.visible);
    s.PASkipMask.set(masks_.skippable);
    for (std::int32_t level = 0; level < kLevelCount; ++level) {
        map::MapObject* object = levels_[static_cast<std::size_t>(level)];
        std::vector<std::uint8_t> bytes;
        // A level without an object is stored as an empty buffer, which also wipes the handle of
        // an earlier choice.
        if (object != nullptr) bytes = queries_.serialize(*object, level == kStreetLevel ? 1 : 0);
        if (level < kStreetLevel) {
            s.FindPAItemData.setAt(static_cast<std::uint32_t>(level),
                                   os::ByteBuffer(static_cast<std::uint32_t>(bytes.size()), bytes.data()));
        } else {
            // The street's handle may be long: it is kept in chunks, and a
            // shorter one leaves no chunk of the longer one behind.
            const std::uint32_t chunks =
                static_cast<std::uint32_t>((bytes.size() + kChunkSize - 1) / kChunkSize);
            for (std::uint32_t k = 0; k < chunks; ++k) {
                const std::size_t from = static_cast<std::size_t>(k) * kChunkSize;
                const std::size_t n = std::min<std::size_t>(kChunkSize, bytes.size() - from);
                s.FindPAItemStreet.setAt(k,
                                         os::ByteBuffer(static_cast<std::uint32_t>(n), bytes.data() + from));
            }
            const std::uint32_t stored = s.FindPAItemStreet.count();
            for (std::uint32_t k = chunks; k < stored; ++k) s.FindPAItemStreet.setAt(k, os::ByteBuffer());
        }
        s.PAItemSearch.setAt(static_cast<std::uint32_t>(level),
                             lists_[static_cast<std::size_t>(level)]->searchText());
    }
    if (streetObject_) {
        s.FindStreetObjectInfo.set(streetObject_->record().write());
        s.FindStreetObjectSearch.set(streetObjectList_->searchText());
    } else {
        s.FindStreetObjectInfo.set(os::ByteBuffer());
    }
    const std::int32_t page = currentPage();
    // The form has no keyboard of its own, so true is stored for it.
    bool keyboardShown = true;
    if (page >= 1 && page <= kLevelCount)
        keyboardShown =
            lists_[static_cast<std::size_t>(page - 1)]->currentPage() == ui::ListWidgetBase::kKeyboardPage;
    else if (page == kStreetObjectPage)
        keyboardShown = streetObjectList_->currentPage() == ui::ListWidgetBase::kKeyboardPage;
    s.FindByAddressShowKeyboard.set(keyboardShown);
    s.FindByAddressPage.set(page);
    // In pick mode the record follows the stored choice once a row has been taken.
    if (pick_ && chosenRow_ != 0) fillResultRecord(chosenRow_);
}

// Rebuilds the choice from the top, each level under the last one found. The first level that
// cannot be rebuilt ends the walk, and it and everything below it are cleared.
void AddressSearchDlg::restoreState() {
    settings::Settings& s = settings::Settings::instance();
    map::MapObject* last = nullptr;
    bool tolerated = false;
    std::int32_t failed = -1;
    for (std::int32_t level = 0; level < kLevelCount && failed < 0; ++level) {
        std::vector<std::uint8_t> bytes;
        if (level < kStreetLevel) {
            const os::ByteBuffer b = s.FindPAItemData.getAt(static_cast<std::uint32_t>(level));
            bytes.assign(b.data(), b.data() + b.size());
        } else {
            for (std::uint32_t k = 0; k < s.FindPAItemStreet.count(); ++k) {
                const os::ByteBuffer chunk = s.FindPAItemStreet.getAt(k);
                // Chunks left over from a longer handle are stored empty, so the first empty one
                // marks the end.
                if (chunk.size() == 0) break;
                bytes.insert(bytes.end(), chunk.data(), chunk.data() + chunk.size());
            }
        }
        if (!bytes.empty()) {
            // The levels above the street are looked up under the object found before them. The
            // street is restored without one, but is refused if it comes back with no parent.
            map::MapObject* object =
                queries_.restore(bytes.data(), bytes.size(), level == kStreetLevel ? nullptr : last);
            if (object == nullptr || (level == kStreetLevel && object->parent == nullptr)) {
                failed = level;
                break;
            }
            levels_[static_cast<std::size_t>(level)] = object;
            last = object;
            tolerated = false;
            // The levels that follow are judged by these masks, so they must be those of the
            // restored country.
            if (level == 0) recomputeMasks();
            continue;
        }
        // The country is required, and hidden levels may be empty. Of the shown levels, one may be
        // missing before the next found object; a second in a row ends the walk. With only level 3
        // shown and neither it nor the street stored, level 3 is tolerated and the street fails,
        // so the country stays.
        if (level == 0) {
            failed = 0;
        } else if (!masks_.available(level)) {
            continue;
        } else if (!tolerated) {
            tolerated = true;
        } else {
            failed = level;
        }
    }
    // Runs for all lists before the failure check, so the typed texts come back even when the
    // choice does not; clear() then follows for the failed level's list.
    for (std::int32_t level = 0; level < kLevelCount; ++level) {
        SearchResultList* list = lists_[static_cast<std::size_t>(level)];
        list->restoreTypedText();
    }
    if (failed >= 0) {
        clearFrom(failed);
        lists_[static_cast<std::size_t>(failed)]->clear();
        return;
    }
    const os::ByteBuffer stored = s.FindStreetObjectInfo.get();
    const std::optional<StreetObjectRecord> record = StreetObjectRecord::read(stored);
    map::MapObject* street = levels_[kStreetLevel];
    if (!record || street == nullptr) return;
    itemModel_->setType(s.FindStreetObjectType.get() == 1 ? AddressItemList::kCrossings
                                                          : AddressItemList::kBuildings);
    itemModel_->setStreet(street);
    // Repeats the search with the text stored beside the record, so that the item is looked for in
    // the results it was chosen from. If it is no longer there, the street is restored without a
    // building or crossing.
    os::SearchPattern pattern(s.FindStreetObjectSearch.get(), true);
    ui::CharIndex letters;
    itemModel_->fillResults(pattern, letters, os::String());
    const std::int32_t row = itemModel_->findRecord(*record);
    if (row >= 0) streetObject_ = *itemModel_->item(row);
}

// The lists draw on the map that is about to go, so they are emptied at once and the dialog ends.
// No result is recorded here.
void AddressSearchDlg::onMapClosing(app::MapClosingEvent&) {
    for (SearchResultList* list : lists_) list->clear();
    closed = true;
    result = 0;
}

// Checks for address data before building the dialog, so the user gets a warning instead of empty
// lists. Without an application nothing runs, and the answer is false.
bool AddressSearchDlg::run(AddressQueries& queries, AddressResultPresenter& presenter) {
    if (!queries.hasAddressSearch()) {
        warnWithoutAddresses();
        return false;
    }
    AddressSearchDlg dialog(queries, presenter, false);
    if (app::Application* application = app::Application::instance()) application->runModal(&dialog);
    return dialog.hasResult();
}

// To find, the dialog shows its result through the presenter. For other purposes it runs in pick
// mode, and point and name are written only on success; either may be null when the caller does
// not need it.
bool runAddressSearch(AddressSearchPurpose purpose, AddressQueries& queries,
                      AddressResultPresenter& presenter, os::Point* point, os::String* name) {
    if (purpose == AddressSearchPurpose::kFind) return AddressSearchDlg::run(queries, presenter);
    if (!queries.hasAddressSearch()) {
        warnWithoutAddresses();
        return false;
    }
    AddressSearchDlg dialog(queries, presenter, true);
    if (app::Application* application = app::Application::instance()) application->runModal(&dialog);
    if (!dialog.hasResult() || dialog.result != 0) return false;
    if (point) *point = dialog.resultRecord().position;
    if (name) *name = dialog.resultRecord().name;
    return true;
}

void PickingPresenter::showMapObject(map::MapObject& object, const os::String&, const os::Point& point,
                                     std::int32_t scaleLevel) {
    // The level is -1 for an object without bounds; it is raised to 0 before it is passed on.
    pickMapObject(object, point, std::max(scaleLevel, 0));
}

void PickingPresenter::showStreetItem(const map::ObjectInfo& info, std::int32_t scaleLevel) {
    pickAddressItem(info, std::max(scaleLevel, 0), 1);
}

namespace {

void warnWithoutAddresses() {
    ui::showWarningText(
        os::tr(u"Map does not include information about postal addresses, or format of such "
               u"data is not supported."));
}

}  // namespace

// The queries are held here until the modal run is over, since the dialog and its models keep
// references to them.
bool AddressSearchDlg::run() {
    std::unique_ptr<AtlasAddressQueries> queries = AtlasAddressQueries::ofCurrentMap();
    if (!queries) {
        warnWithoutAddresses();
        return false;
    }
    PickingPresenter presenter;
    return run(*queries, presenter);
}

// Like the run above, for the map currently open: the queries and the presenter outlive the
// dialog, and without queries the warning appears and point and name stay untouched.
bool runAddressSearch(AddressSearchPurpose purpose, os::Point* point, os::String* name) {
    std::unique_ptr<AtlasAddressQueries> queries = AtlasAddressQueries::ofCurrentMap();
    if (!queries) {
        warnWithoutAddresses();
        return false;
    }
    PickingPresenter presenter;
    return runAddressSearch(purpose, *queries, presenter, point, name);
}

}  // namespace screens
