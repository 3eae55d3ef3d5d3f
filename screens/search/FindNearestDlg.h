// The nearest-places list "Nearest %ls": the objects of one category
// ordered by distance from the search center, or along the rest of the
// route in route mode, with the online hotels merged in.  The list fills
// while the user scrolls; typing a name with its keyboard (whose keys offer
// only characters that can still follow) starts the search again; a chosen
// place is shown on the map and recorded in the search history.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/geometry/Geometry.h"
#include "base/system/Functor.h"
#include "base/text/SearchPattern.h"
#include "base/threads/EventHandlers.h"
#include "map/formats/SearchRequest.h"
#include "map/formats/indexes/ObjectTypeSet.h"
#include "map/formats/objects/ObjectInfo.h"
#include "screens/dialogs/objects/SearchScreenDlg.h"
#include "screens/search/NearestResultStream.h"
#include "ui/lists/ListWidget.h"

namespace guidance {
class PathAheadModule;
}  // namespace guidance

namespace app {
struct MapClosingEvent;
}
namespace map {
class FoundObjectIterator;
}

namespace screens {

class FindNearestDlg;

// What the nearest list asks of the maps and of the route.  The default
// asks the current map (an atlas) and has no route.
class NearestSearches {
public:
    virtual ~NearestSearches() = default;
    // The nearest objects of the types around center whose names match the
    // pattern, nearest first; hints receives the characters that may follow
    // the typed text; a non-zero *stop ends the search.  Null without a map.
    virtual std::unique_ptr<map::FoundObjectIterator> findNearest(const os::Point& center,
                                                                  map::ObjectTypeSet* types,
                                                                  const os::SearchPattern& pattern,
                                                                  os::String* hints,
                                                                  const std::uint8_t* stop);
    // The vehicle's current position on the route; false without a route
    // followed.
    virtual bool routePosition(os::Point& out);
    // The vehicle's position on the path ahead that the module follows;
    // false without one or when it cannot be read.
    static bool positionOnPath(guidance::PathAheadModule* ahead, os::Point& out);
    // The objects of the request along the route from start to its finish,
    // nearest along the route first (each found object's routeDistance is
    // the distance along the route, its priority that plus the way off the
    // route); null when no such search can be made.
    virtual std::unique_ptr<map::FoundObjectIterator> routeCorridor(const os::Point& start,
                                                                    map::SearchRequest& request);

    // The installed searches, else the default (never null).
    static NearestSearches& current();
    // Not owned; null puts the default back.
    static void install(NearestSearches* searches);
};

// Where the chosen place goes: the map preview with its card and the search
// history.  Filters are null when there is none.
struct NearestChoice {
    const map::ObjectInfo* item = nullptr;
    const os::StringMap* attributes = nullptr;
    const os::SearchPattern* pattern = nullptr;
    // The map preview shows only these points (null: all of the filter).
    const map::ObjectTypeSet* displayFilter = nullptr;
    // The single point type of the display filter, when it has one.
    bool singleType = false;
    const map::ObjectTypeSet* pointFilter = nullptr;
};
using NearestChoiceShow = std::function<void(const NearestChoice&)>;
// Installs how a chosen place is shown; empty puts back the default, which
// records the place in the search history and shows it on the map through
// the point dialogs.
void installNearestChoiceShow(NearestChoiceShow show);

// The list with its typing keyboard.  Its typed text is the search pattern;
// at most 63 characters are kept.
class NearestListWidget final : public ui::ListWidget {
public:
    static constexpr std::uint32_t kMaxTyped = 63;
    // The characters a name cannot start with.
    static constexpr char16_t kSeparators[13] = {u' ', u',', u':', u'-',  u'&', u'.', u'\\',
                                                 u'/', u';', u'"', u'\'', u'(', u')'};

    // The adapter is not owned; changed is called after each change of the
    // typed text.
    NearestListWidget(ui::Widget* parent, NearestResultAdapter& adapter, std::uint16_t language,
                      std::function<void()> changed);
    ~NearestListWidget() override;

    void onSearchChanged(ui::UIEvent* event) override;
    ui::CharIndex& filter() override { return letters_; }
    void preparePattern() override;
    void handleEvent(ui::UIEvent& event) override;
    // Both pages' fields show the count.
    void setCountText(const os::String& text) override;

    // The collector the searches fill: its first vector gets the characters
    // that may follow the typed text.
    ui::CharIndex& collector() { return letters_; }
    // The all-keys flag of the collector.
    bool allKeys() const { return allKeys_ != 0; }
    void setAllKeys(bool all) { allKeys_ = all ? 1 : 0; }
    // Enables the keys the collector names (or all of them), then, with
    // nothing typed, disables the keys that show only separators.
    void refreshKeys();
    // Whether a pattern is typed (mode 1 matching without a length limit).
    bool hasTypedText() const;

private:
    void applySeparatorRule();

    NearestResultAdapter& adapter_;
    std::function<void()> changed_;
    std::uint8_t allKeys_ = 0;
};

class FindNearestDlg final : public SearchScreenDlg, public NearestOnlineListener {
public:
    // The keyboard key command that closes the list.
    static constexpr std::int32_t kCloseKeyCode = 12;
    // Its states (screenState): no search yet, one waiting for its timer,
    // one running, its rows shown (and read on as they are scrolled to).
    enum State : std::int32_t { kIdle = 0, kScheduled = 1, kSearching = 2, kShown = 3 };

    FindNearestDlg(std::int32_t category, std::int32_t routeMode);
    ~FindNearestDlg() override;

    // Builds the list for the category, runs it modally and destroys it;
    // the list's result word.
    static std::int32_t run(std::int32_t category, std::int32_t routeMode);

    void scheduleSearch();
    void runSearch();
    void onTimerId(std::int32_t timerId);
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;
    void killTimers() override;
    void showResult();
    void onTextChanged();
    void onOnlineResults() override;
    void onOnlineFailure() override;
    void invoke(std::int32_t timerId, std::intptr_t flag) override;

    // --- SearchScreenDlg ----------------------------------------------------------------
    ui::Widget* currentList() override;
    // Chooses the list's current row, as a tap on it does.
    void onPick() override;
    // The right button's action and the OK key's: shows the selected row.
    void onAccept() override;
    // The back keys: closes with 0, not stopping a running search.
    void onStepBack() override;
    std::int32_t screenState() override;
    // The atlas closes: the rows go and the list closes with -1.
    void onMapClosing(app::MapClosingEvent& event);

    // Closes with the result and exit action given.
    void closeWith(std::int32_t result, std::int32_t exitAction);

    std::int32_t category() const { return category_; }
    std::int32_t searchTimer() const { return searchTimer_; }
    bool searching() const { return searching_ != 0; }
    bool stopRequested() const { return stop_ != 0; }
    std::int32_t chosenRow() const { return chosenRow_; }
    const map::ObjectTypeSet& searchTypes() const { return searchTypes_; }
    const map::ObjectTypeSet& displayTypes() const { return displayTypes_; }
    NearestListWidget& list() { return *list_; }
    NearestResultAdapter& adapter() { return *adapter_; }
    ui::ImageButton* resultButton() const { return rightButton_; }
    ui::ImageButton* backButton() const { return leftButton_; }

private:
    std::int32_t searchTimer_ = -1;
    NearestListWidget* list_ = nullptr;
    std::unique_ptr<NearestResultAdapter> adapter_;
    ui::ImageButton* rightButton_ = nullptr;
    ui::ImageButton* leftButton_ = nullptr;
    std::int32_t category_;
    map::ObjectTypeSet searchTypes_;
    map::ObjectTypeSet displayTypes_;
    std::uint8_t stop_ = 0;
    std::uint8_t searching_ = 0;
    std::uint8_t shown_ = 0;
    std::uint8_t routeMode_;
    std::unique_ptr<map::SearchRequest> routeRequest_;
    map::ObjectInfo chosen_;
    std::int32_t chosenRow_ = -1;
    os::EventConnections connections_{this};
    os::String typedHints_;
};

// Moves the category to the front of the recent categories
// ("FindHistoryItems", ten at most); category 0 is never recorded.
void rememberRecentCategory(std::int32_t category);

}  // namespace screens
