/*
 * Lists the places of one category around a centre or along the route and narrows them as the user
 * types. A text change reaches onTextChanged, which schedules a zero-delay timer; the timer leads
 * to runSearch, which gives the adapter behind the list a new source. searching_ stays set from
 * scheduling to the end of the search and blocks choosing meanwhile, and stop_ is shared with the
 * searches by address. Online results come later through onOnlineResults, which reloads the
 * adapter. A chosen place goes to the installed show function or to the history and its card.
 */
#include "screens/search/FindNearestDlg.h"

#include <algorithm>
#include <utility>

#include "app/core/Application.h"
#include "app/diagnostics/DiagnosticCounters.h"
#include "app/map/CurrentMapModule.h"
#include "base/log/Log.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/Clock.h"
#include "base/text/Locale.h"
#include "base/text/PatternMatcher.h"
#include "base/text/Translate.h"
#include "map/formats/objects/FoundObject.h"
#include "screens/mapscreen/cards/ObjectCard.h"
#include "screens/search/SearchAreaMenu.h"
#include "search/history/SearchHistory.h"
#include "search/nameindex/NameSearchIndex.h"
#include "search/poi/PoiCategories.h"
#include "settings/Settings.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/keyboard/Keyboard.h"
#include "ui/keyboard/KeyboardLayout.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/TextLabel.h"
#include "ui/lists/ListView.h"

namespace screens {

namespace {

// Title button kinds: Back on the left, a plain text button on the right.
constexpr std::int32_t kBackKind = 1;
constexpr std::int32_t kTextKind = 0;
// The recent categories kept.
constexpr std::uint32_t kRecentCategories = 10;

// The language setting of the map, cut to 16 bits for the route cursor. The keyboard of the list
// follows the interface language instead.
std::uint16_t nearestMapLanguage() {
    return static_cast<std::uint16_t>(settings::Settings::instance().MapLanguage.get());
}

bool isSeparator(char16_t c) {
    return std::find(std::begin(NearestListWidget::kSeparators), std::end(NearestListWidget::kSeparators),
                     c) != std::end(NearestListWidget::kSeparators);
}

NearestChoiceShow& installedChoiceShow() {
    // A static inside the function is built on the first call, so installing works even during the
    // start of the program. Until something is installed it is empty, and showResult falls back to
    // showChoiceByDefault.
    static NearestChoiceShow show;
    return show;
}

// Without the program's own: the place on the map with its card, and in the
// search history.
void showChoiceByDefault(const NearestChoice& choice) {
    // choice.item must be set. It points at a local of showResult, so neither this function nor an
    // installed one may keep the pointer after returning.
    const map::ObjectInfo& item = *choice.item;
    search::SearchHistory::addObject(item.name, item.address, item.place, item.street, item.houseNumber,
                                     item.position, item.scale, item.typeCode, os::String(), item.kind);
    ObjectCard::showMapObject(item, choice.attributes, nullptr, nullptr, choice.displayFilter);
}

}  // namespace

void installNearestChoiceShow(NearestChoiceShow show) { installedChoiceShow() = std::move(show); }

// --- NearestListWidget -------------------------------------------------------------------------

NearestListWidget::NearestListWidget(ui::Widget* parent, NearestResultAdapter& adapter,
                                     std::uint16_t language, std::function<void()> changed)
    : ui::ListWidget(parent, &adapter, language, 0, false), adapter_(adapter), changed_(std::move(changed)) {
    // The base prepared its own options while it was built.
    preparePattern();
    letters_.cleared = 0;
}

NearestListWidget::~NearestListWidget() = default;

// Sets every option again from scratch, because it runs on the same pattern_ from the constructor,
// after each text change, before each search and before a result is shown. The error steps are
// cleared before they are added, so repeated calls do not pile them up.
void NearestListWidget::preparePattern() {
    pattern_.caseSensitive = false;
    pattern_.maxTextLength = -1;
    pattern_.strictLastCell = true;
    pattern_.substituteCost = -1;
    pattern_.transposeCost = 1;
    pattern_.cellSkipCost = 1;
    pattern_.extraCharCost = 1;
    pattern_.clearErrorSteps();
    pattern_.addErrorStep(2, 0);
    pattern_.addErrorStep(4, 1);
    pattern_.addErrorStep(8, 2);
}

bool NearestListWidget::hasTypedText() const {
    // Asks a matcher built from the pattern instead of testing the text for emptiness, so "typed"
    // means what the search itself would take as a query.
    const os::PatternMatcher matcher(pattern_, true, -1);
    return matcher.hasQuery();
}

void NearestListWidget::onSearchChanged(ui::UIEvent* event) {
    if (event) event->postCommand(new ui::Command(kSearchChangedCommand, this));
    if (text_.length() > kMaxTyped) {
        // Cutting the text leaves the pattern built from the longer one, so it is rebuilt before
        // the options are set and the owner is told.
        text_ = text_.substr(0, kMaxTyped);
        rebuildPattern();
    }
    preparePattern();
    // In the dialog this calls onTextChanged, which schedules the search. The keys are refreshed
    // after it, so they are set with the new search already pending.
    if (changed_) changed_();
    refreshKeys();
    layout();
    if (listView_) listView_->ensureVisible();
}

void NearestListWidget::setCountText(const os::String& text) {
    for (ui::SearchField* field : {keyboardField_, listField_})
        if (field) field->counter()->setText(text);
}

void NearestListWidget::refreshKeys() {
    // All keys stay enabled while the possible next characters are not known: with no query, with
    // a busy adapter, or while the dialog has asked for all keys. Otherwise letters_ decides which
    // ones remain.
    const bool all = !hasTypedText() || adapter_.isBusy() || allKeys_ != 0;
    setLetters(letters_, all);
    if (!hasTypedText()) applySeparatorRule();
}

// Keeps a search from beginning with a separator by disabling the keys that type nothing else. A
// key whose label, in the current shift state, also holds another character stays usable.
void NearestListWidget::applySeparatorRule() {
    if (!keyboard_ || !keyboard_->currentLayout()) return;
    ui::KeyboardLayout& layout = *keyboard_->currentLayout();
    std::vector<char16_t> disabled;
    for (char16_t c : kSeparators) {
        // A layout need not have a key for every separator; a negative index or a null key is
        // passed over.
        const std::int32_t index = layout.findKeyForChar(c);
        const ui::KeyboardKey* key = index >= 0 ? layout.key(index) : nullptr;
        if (key == nullptr) continue;
        const os::String& label = key->label(keyboard_->shift());
        bool onlySeparators = true;
        for (std::uint32_t i = 0; i < label.length() && onlySeparators; ++i)
            onlySeparators = isSeparator(*label.charAt(i));
        if (onlySeparators) disabled.push_back(c);
    }
    keyboard_->disableKeysOf(disabled);
}

void NearestListWidget::handleEvent(ui::UIEvent& event) {
    // The base goes first, since it may enable keys again while handling the event, and the rule
    // has to be put on top of that.
    ui::ListWidget::handleEvent(event);
    // The keyboard's own switches (languages, symbols) refresh its keys.
    if (!hasTypedText()) applySeparatorRule();
}

// --- FindNearestDlg ----------------------------------------------------------------------------

FindNearestDlg::FindNearestDlg(std::int32_t category, std::int32_t routeMode)
    : SearchScreenDlg({u"FindNearest", nullptr}, true),
      category_(category),
      routeMode_(routeMode != 0 ? 1 : 0) {
    search::PoiCategories& categories = search::PoiCategories::instance();
    categories.fillTypeSet(category_, searchTypes_);
    // Streets are taken out before the copy below, so neither set gets them from the category.
    // Parking is then filled into displayTypes_ alone: it can appear on the map beside a chosen
    // place without being searched for.
    categories.removeTypes(categories.streetCategory(), searchTypes_);
    displayTypes_ = searchTypes_;
    categories.fillTypeSet(categories.parkingCategory(), displayTypes_);

    const os::String name = categories.categoryName(category_);
    const os::String caption = os::String::format(os::tr(u"Nearest %ls").c_str(), name);
    setCaption(caption);
    setKeptCaption(caption);

    auto* grid = new ui::GridLayout(contentWidget(), 0, 0, ui::Widget::kFillBoth);
    // The adapter comes before the list, which takes a reference to it. It gets the addresses of
    // searching_ and stop_, and so sees their current values.
    adapter_ = std::make_unique<NearestResultAdapter>(&searching_, &stop_, routeMode_);
    // The keyboard of the interface language.
    list_ = new NearestListWidget(nullptr, *adapter_, os::Locale::instance().langId(),
                                  [this] { onTextChanged(); });
    list_->setFlags(ui::Widget::kFillBoth);
    grid->addWidget(list_, 0, 0);
    setButtonBar(false, false);
    leftButton_ = addLeftButton(kBackKind, os::String());
    rightButton_ = addRightButton(kTextKind, os::tr(u"Result"));
    setFocusOrder(list_, 0);
    setFocusOrder(leftButton_, 1);
    setFocusOrder(rightButton_, 2);

    scheduleSearch();
    setFocus(list_);

    if (NearestOnlineService* online = NearestOnlineService::current()) online->addListener(this);
    if (app::Application* application = app::Application::instance())
        if (app::CurrentMapModule* maps = application->modules().find<app::CurrentMapModule>())
            connections_.add(maps->events(), &FindNearestDlg::onMapClosing);
}

FindNearestDlg::~FindNearestDlg() {
    // What could call back into the dialog is cut off first: the online service, the timer and,
    // below, the map events. Their handlers use list_ and adapter_, which are destroyed at the
    // end.
    if (NearestOnlineService* online = NearestOnlineService::current()) online->removeListener(this);
    ui::Toolkit::killTimer(searchTimer_);
    // The name index's postings of this list's searches are not wanted again.
    search::TrigramPostingCache::instance().clearAll();
    connections_.clear();
    // The list draws from the adapter, which goes before the dialog's tree.
    delete list_;
    list_ = nullptr;
    adapter_.reset();
}

std::int32_t FindNearestDlg::run(std::int32_t category, std::int32_t routeMode) {
    FindNearestDlg dialog(category, routeMode);
    if (app::Application* application = app::Application::instance()) application->runModal(&dialog);
    return dialog.result;
}

void FindNearestDlg::scheduleSearch() {
    // A search still waiting for its timer is replaced, so several quick key presses end in one
    // search for the last text.
    if (searching_ && searchTimer_ != -1) ui::Toolkit::killTimer(searchTimer_);
    searching_ = 1;
    shown_ = 0;
    // The old source is dropped at once, so rows found for the previous text cannot be chosen or
    // drawn while the new search waits.
    adapter_->setSource(nullptr);
    if (list_) list_->markDirty();
    ui::DialogServices::requestUpdate();
    // With a delay of 0 the search does not run inside the key press that asked for it but when
    // the timer is served.
    searchTimer_ = ui::Toolkit::startTimer(0, this);
}

void FindNearestDlg::invoke(std::int32_t timerId, std::intptr_t) { onTimerId(timerId); }

void FindNearestDlg::onTimerId(std::int32_t timerId) {
    if (timerId != -1 && timerId == searchTimer_) {
        runSearch();
        return;
    }
    onTimer(timerId);
    // A raised stop flag with no search under way leads to a new search; runSearch lowers the flag
    // again, so this does not repeat by itself.
    if (stop_ && !searching_) scheduleSearch();
}

void FindNearestDlg::runSearch() {
    ui::Toolkit::killTimer(searchTimer_);
    // -1 means that no timer is pending. screenState and scheduleSearch both rely on it, so it is
    // reset before the search starts.
    searchTimer_ = -1;
    os::Stopwatch watch(true);
    stop_ = 0;
    adapter_->setSource(nullptr);
    ui::CharIndex& collector = list_->collector();
    // The letters belong to the previous text. They are emptied before the sources are made,
    // because the online source below is handed nextLetters by address.
    collector.nextLetters.clear();
    collector.otherLetters.clear();
    list_->setAllKeys(true);
    typedHints_ = os::String();
    list_->preparePattern();
    NearestSearches& searches = NearestSearches::current();

    if (routeMode_) {
        // The request is a member and points at other members for types, hints and the stop flag,
        // so raising stop_ later is visible through it.
        routeRequest_ = std::make_unique<map::SearchRequest>();
        routeRequest_->matcher.reset(list_->pattern(), true, -1);
        routeRequest_->types = &searchTypes_;
        routeRequest_->hints = &typedHints_;
        routeRequest_->stop = &stop_;
        routeRequest_->id = -1;
        routeRequest_->value = 0;
        os::Point start;
        // Without a route position, or without a corridor for it, the adapter keeps the null
        // source set above and the list has no rows to show.
        if (searches.routePosition(start)) {
            // The shared search centre moves to the route position, so a later search that starts
            // from SearchArea::center begins there.
            SearchArea::center = start;
            routeRequest_->center = start;
            std::unique_ptr<map::FoundObjectIterator> corridor =
                searches.routeCorridor(start, *routeRequest_);
            if (corridor)
                adapter_->setSource(
                    std::make_unique<NearestDedupCursor>(std::move(corridor), nearestMapLanguage()));
        }
    } else {
        const os::Point center = SearchArea::center;
        std::unique_ptr<map::FoundObjectIterator> found =
            searches.findNearest(center, &searchTypes_, list_->pattern(), &typedHints_, &stop_);
        // Map and online places are merged into one source. Both halves get the same centre and
        // types, so their rows can stand in one list.
        auto online = std::make_unique<OnlinePoiSource>(center, list_->searchText(), &collector.nextLetters,
                                                        &searchTypes_);
        adapter_->setSource(MergedNearestSource::create(std::move(found), std::move(online)));
    }
    for (std::uint32_t i = 0; i < typedHints_.length(); ++i)
        collector.nextLetters.push_back(*typedHints_.charAt(i));
    // Once the whole stream was read its characters are all known: the keys
    // follow them.  Before that a key might lead to a place not read yet.
    if (adapter_->endReached()) list_->setAllKeys(false);

    app::DiagnosticCounters::at(app::DiagnosticCounters::kFn1st) = static_cast<std::int32_t>(watch.elapsed());
    app::DiagnosticCounters::markHeap(app::DiagnosticCounters::kFn1sh);

    // An empty list says why it is empty. While more may come it asks for patience; after that the
    // text depends on the query, so typing "xyz" without a hit gives "No items found: 'xyz'".
    if (adapter_->count() == 0) {
        if (adapter_->morePending())
            adapter_->setEmptyText(os::tr(u"Searching, please wait..."));
        else if (!list_->hasTypedText())
            adapter_->setEmptyText(os::tr(u"No items found"));
        else
            adapter_->setEmptyText(
                os::String::format(os::tr(u"No items found: '%ls'").c_str(), list_->searchText()));
    }
    // Cleared before refreshKeys and the layout below, so that these already see a finished search
    // and rows can be chosen again.
    searching_ = 0;
    shown_ = 1;
    // Typing restarts the search on a timer: the log marks each search done.
    os::Log::printf(u"search: the nearest places for \"%ls\" give %d rows", list_->searchText(),
                    adapter_->count());
    if (adapter_->count() == 0) os::Log::printf(u"search: the list shows \"%ls\"", adapter_->emptyText());
    list_->refreshKeys();
    list_->markDirty();
    list_->layout();
    ui::DialogServices::requestUpdate();
}

void FindNearestDlg::onTextChanged() {
    list_->preparePattern();
    // The adapter gets the new pattern before the search is scheduled, so it does not go on with
    // the options of the previous text.
    adapter_->setPattern(list_->pattern());
    scheduleSearch();
}

void FindNearestDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    ui::BaseDlg::onWidgetCommand(widget, command);
    if (command.id == ui::KeyDelegate::kId) {
        // The cancel key closes with -1, as a closing map does, whereas Back closes with 0. The
        // caller of run can tell them apart by that value.
        if (static_cast<ui::KeyDelegate&>(command).type == ui::kKeyCancel) closeWith(-1, kRejected);
        return;
    }
    if (command.id == ui::ListView::kActivateCommand) {
        if (searching_) return;
        // The row is selected in the adapter first, because onAccept takes the row from there and
        // not from chosenRow_.
        adapter_->setSelectedRow(static_cast<std::int32_t>(command.value));
        chosenRow_ = static_cast<std::int32_t>(command.value);
        accept();
        return;
    }
    if (command.id != ui::ClickableImage::kClickCommand || widget == nullptr) return;
    if (widget == leftButton_) {
        // Raises the flag that the searches were given, so work still going on for this list can
        // end early.
        stop_ = 1;
        closeWith(0, kRejected);
    } else if (widget == rightButton_ && !searching_) {
        accept();
    }
}

void FindNearestDlg::onAccept() {
    if (searching_) return;
    const std::int32_t selected = adapter_->selectedRow();
    // A negative row means nothing is selected, and a row at or past the count may be left over
    // from a longer list. Both are ignored without a message.
    if (selected < 0 || selected >= adapter_->count()) return;
    chosenRow_ = selected;
    rememberRecentCategory(category_);
    showResult();
    list_->layout();
    markTopDirty();
    ui::DialogServices::requestUpdate();
}

void FindNearestDlg::onStepBack() { closeWith(0, kRejected); }

ui::Widget* FindNearestDlg::currentList() { return list_; }

// The selected row is the list's current one: choosing it is showing it.
void FindNearestDlg::onPick() { onAccept(); }

std::int32_t FindNearestDlg::screenState() {
    // The timer is tested before searching_, because scheduleSearch sets both. Asked the other way
    // round, a waiting search would be reported as a running one.
    if (searchTimer_ != -1) return kScheduled;
    if (searching_) return kSearching;
    return shown_ ? kShown : kIdle;
}

// Records the outcome and sets closed; it destroys nothing, so a handler may still use the list
// and the adapter after calling it.
void FindNearestDlg::closeWith(std::int32_t closingResult, std::int32_t exitAction) {
    answer = exitAction;
    result = closingResult;
    closed = true;
}

void FindNearestDlg::killTimers() {
    ui::Toolkit::killTimer(searchTimer_);
    ui::BaseDlg::killTimers();
}

void FindNearestDlg::showResult() {
    map::ObjectInfo item;
    // Fails when the row can no longer be read from the adapter, and then nothing is shown.
    if (chosenRow_ < 0 || !adapter_->itemOf(chosenRow_, item)) return;
    // The filters stay null for category 0 or when the set holds nothing of kind 0. A receiver
    // therefore has to accept null as "no filter".
    const map::ObjectTypeSet* pointFilter =
        category_ != 0 && searchTypes_.hasKind(0) ? &searchTypes_ : nullptr;
    const map::ObjectTypeSet* displayFilter = nullptr;
    bool single = false;
    if (category_ != 0 && displayTypes_.hasKind(0)) {
        displayFilter = &displayTypes_;
        // Tells the receiver that the display set counts as a single type of kind 0; without a
        // display filter it stays false.
        single = displayTypes_.kindCountClass(0) == 1;
    }
    list_->preparePattern();
    // The choice merely borrows: it points at the local item, at the list's pattern and at the
    // dialog's type sets. It is good for the length of the call below.
    NearestChoice choice;
    choice.item = &item;
    choice.attributes = adapter_->attributesOf(chosenRow_);
    choice.pattern = &list_->pattern();
    choice.displayFilter = displayFilter;
    choice.singleType = single;
    choice.pointFilter = pointFilter;
    if (installedChoiceShow())
        installedChoiceShow()(choice);
    else
        showChoiceByDefault(choice);
}

// Takes in new online rows without losing the user's place. If the list is scrolled, say to row 7,
// the place in that row is remembered across the reload, and the list then scrolls to the
// adapter's selected row. At row 0 nothing is remembered and no scroll follows.
void FindNearestDlg::onOnlineResults() {
    const std::int32_t top = list_->listView() ? list_->listView()->topRow() : 0;
    bool remembered = false;
    if (top != 0 && adapter_->itemOf(top, chosen_)) {
        remembered = true;
        adapter_->setRemembered(&chosen_);
    } else {
        adapter_->setRemembered(nullptr);
    }
    adapter_->reload();
    // The adapter holds a pointer to chosen_ just for the reload; it is taken back so that a later
    // reload does not follow an old place.
    adapter_->setRemembered(nullptr);
    if (remembered && list_->listView()) list_->listView()->scrollToRow(adapter_->selectedRow());
    if (adapter_->morePending()) adapter_->setEmptyText(os::tr(u"Searching, please wait..."));
    list_->markDirty();
    ui::DialogServices::requestUpdate();
}

void FindNearestDlg::onOnlineFailure() {
    adapter_->setEmptyText(os::tr(u"Search is not available. Please, check the Internet connection."));
    list_->markDirty();
}

void FindNearestDlg::onMapClosing(app::MapClosingEvent&) {
    // The source goes before the dialog closes, so the list cannot read further places from a map
    // that is being closed.
    adapter_->setSource(nullptr);
    closeWith(-1, kRejected);
}

// --- recent categories -------------------------------------------------------------------------

void rememberRecentCategory(std::int32_t category) {
    // 0 is also what an unused slot reads as, so it cannot be kept as a recent category.
    if (category == 0) return;
    settings::Settings& settings = settings::Settings::instance();
    os::SettingsRegistry& registry = settings.registry();
    registry.beginUpdate();
    os::SettingsUpdateGuard guard(registry);
    os::IntListSetting& recent = settings.FindHistoryItems;
    // Starts at the last slot, 9, which is the one overwritten when the category is new and the
    // list is full. If the category is already there, its own slot is used, so it moves to the
    // front without leaving a duplicate.
    std::uint32_t n = kRecentCategories - 1;
    for (std::uint32_t i = 0; i < kRecentCategories; ++i) {
        if (recent.getAt(i, 0) == category) {
            n = i;
            break;
        }
    }
    // Runs from the back so that each value is copied before it is overwritten. With 5, 8, 3
    // stored and 3 chosen, n is 2 and the result is 3, 5, 8; later slots stay as they are.
    for (std::uint32_t i = n; i > 0; --i) recent.setAt(i, recent.getAt(i - 1, 0));
    recent.setAt(0, category);
}

}  // namespace screens
