// The countries a route keeps out of.  Two settings hold them as lists of
// country codes, each code after one blank (" DE FR"; "" is the empty
// list): AvoidCountries, avoided by the calculation now, and
// AvoidCountriesPermanent, avoided always; the route manager copies the
// second into the first when it clears its route.  The user edits them in
// the "Avoided countries" dialog (a list that drops a tapped country, and
// its "Add countries" page that ticks new ones), or by tapping a border
// crossing of an alternative on "My route", which asks "Avoid now",
// "Avoid always" or "Cancel".
//
// The lists come from the settings file: every function here takes any
// text, codes are found as plain substrings.  Application thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/text/LocalizedNames.h"
#include "base/text/String.h"
#include "ui/dialogs/StdDlg.h"
#include "ui/lists/ArrayListAdapter.h"

namespace render {
class MapViewport;
}
namespace ui {
class ImageButton;
class SimpleListView;
}  // namespace ui

namespace screens {

class RoutePlanning;

// --- Code lists ---------------------------------------------------------------------------
// list + " " + code, unless the code occurs in the list already.
os::String codeListAdd(const os::String& list, const os::String& code);
// Every occurrence of the code goes with the character after it; removing
// the only code of a one-code list leaves a single blank.
os::String codeListRemove(const os::String& list, const os::String& code);
// The code occurs in the list (plain substring search; an empty code never
// does).
bool codeListHas(const os::String& list, const os::String& code);

// --- The atlas's countries ----------------------------------------------------------------
struct CountryRecord {
    os::LocalizedNames names;
    os::String code;
};

// Where the countries come from: the open atlas's country list.  The
// program installs the one instance; without one there are no countries.
class CountrySource {
public:
    virtual ~CountrySource();
    // Empties out, then one record per country of the open atlas.
    virtual void countries(std::vector<CountryRecord>& out) = 0;

    static CountrySource* installed() { return installed_; }
    static void install(CountrySource* source) { installed_ = source; }

private:
    static inline CountrySource* installed_ = nullptr;
};

// The country's name in the SystemLanguage language.
os::String countryDisplayName(const CountryRecord& country);

// --- The dialog ---------------------------------------------------------------------------
struct AvoidedCountryEntry {
    os::String name;
    os::String code;
    std::uint8_t ticked = 0;
};

class AvoidedCountryListModel final : public ui::ArrayListAdapter {
public:
    // Modes.
    static constexpr std::int32_t kListMode = 0;
    static constexpr std::int32_t kAddMode = 1;

    explicit AvoidedCountryListModel(std::int32_t mode);

    // The entries again from the atlas's countries and the permanent list:
    // the avoided ones in list mode, the others in add mode; by name.
    void fill();
    // Takes the entry out.
    void removeEntry(std::int32_t row);
    void toggle(std::int32_t row);
    bool anyTicked() const;

    std::int32_t mode() const { return mode_; }
    // List mode: the atlas has a country that is not avoided permanently.
    bool hasMore() const { return hasMore_ != 0; }
    const std::vector<AvoidedCountryEntry>& entries() const { return entries_; }

    // --- ArrayListAdapter ------------------------------------------------------------------
    // A point beyond the row's text hits the icon part.
    std::int32_t hitZone(std::int32_t row, std::int32_t x) override;
    const graphics::ImageSpec* leadingImage() override { return nullptr; }
    const graphics::ImageSpec* checkImage(bool) override { return nullptr; }
    const graphics::ImageSpec* rowFrame(bool pressed) override;
    const graphics::ImageSpec* icon() override { return nullptr; }
    // The delete icon in list mode, the switch in add mode.
    const graphics::ImageSpec* trailingImage() override;
    const graphics::ImageSpec* innerFrame() override { return nullptr; }
    // The name with its code.
    void drawText(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;

    // The icon of a row, pressed or not.
    const graphics::ImageSpec* rowIcon(std::int32_t row, bool pressed) const;
    // What the row's text says.
    os::String rowText(std::int32_t row) const;

private:
    void rebuildRows();

    std::vector<AvoidedCountryEntry> entries_;
    std::int32_t mode_;
    std::uint8_t hasMore_ = 0;
    // The right edge of the last row's text.
    std::int32_t textRight_ = 0;
};

class AvoidedCountriesDlg : public ui::StdDlg {
public:
    // The id of the third bottom button ("Add countries" or "Confirm").
    static constexpr std::int32_t kThirdButtonId = 0xFFFF;
    // The close code of "Map".
    static constexpr std::int32_t kClosedForMap = -2;

    // Mode AvoidedCountryListModel::kListMode or kAddMode.
    explicit AvoidedCountriesDlg(std::int32_t mode);
    ~AvoidedCountriesDlg() override;

    // Runs the dialog modally on the caller's stack; answers its result
    // word.
    static std::int32_t run(std::int32_t mode);

    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;

    // "Add countries": the add page runs, then the list is filled again.
    void addCountries();
    // "Confirm": every ticked code into both lists; the dialog accepts.
    void confirm();
    // A row was activated: list mode drops the country from both lists,
    // add mode flips its tick.
    void activateRow(std::int32_t row);

    // How the add page runs; the program's runs it modally.  Tests set
    // their own.
    using AddPageRunner = void (*)();
    static void setAddPageRunner(AddPageRunner runner) { addPageRunner_ = runner; }

    std::int32_t mode() const { return mode_; }
    AvoidedCountryListModel& model() { return *model_; }
    ui::SimpleListView* listView() const { return listView_; }
    ui::ImageButton* backButton() const { return backButton_; }
    ui::ImageButton* mapButton() const { return mapButton_; }
    // "Add countries" in list mode, "Confirm" in add mode.
    ui::ImageButton* thirdButton() const { return thirdButton_; }

private:
    void buildBody();

    std::int32_t mode_;
    std::unique_ptr<AvoidedCountryListModel> model_;
    ui::SimpleListView* listView_ = nullptr;
    ui::ImageButton* backButton_ = nullptr;
    ui::ImageButton* mapButton_ = nullptr;
    ui::ImageButton* thirdButton_ = nullptr;
    static inline AddPageRunner addPageRunner_ = nullptr;
};

// --- Border crossings -------------------------------------------------------------------
// Asks whether to avoid the country of the code: "Avoid always" puts it
// into both lists, "Avoid now" into the current one.  Nothing is asked for
// a code the atlas does not know or a country without a name.  While
// unavailable (the route starts or ends in it) only "Cancel" is offered.
void askAvoidCountry(const os::String& code, bool unavailable);
// How the question is put: ui::askAvoid (2 "Avoid always", 1 "Avoid now",
// 0 "Cancel"), unless a test puts it its own way; null restores that.
using AvoidCountryQuestion = std::int32_t (*)(const os::String& text, bool unavailable);
void setAvoidCountryQuestion(AvoidCountryQuestion question);

// A border crossing of the planner's alternatives under the tap, as the
// map view shows them (tap in the view's pixels).
struct BorderCrossingHit {
    os::String code;
    bool unavailable = false;
};
// The last crossing whose hit box (the size of "default_flag.png" around
// the crossing) holds the tap; false when none does.
bool hitBorderCrossing(RoutePlanning& planning, const render::MapViewport& view, const os::Point& tap,
                       BorderCrossingHit& out);
// hitBorderCrossing, and on a hit askAvoidCountry; whether there was one.
bool findTappedBorderCrossing(RoutePlanning& planning, const render::MapViewport& view, const os::Point& tap);

}  // namespace screens
