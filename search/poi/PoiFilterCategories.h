// The POI filter: for every category of the category table's filter list
// (the block starts, in table order) whether its objects are drawn, between
// which scale levels, whether their names are drawn and up to which level.
// It keeps the values in the five FilterPOI_* list settings, one item per
// position of the list, answers which object types are drawn and labelled
// at a scale level, and tells its listeners of every change.
//
// A position whose stored FilterPOI_ZoomMax lies above the last scale level
// has never been set: it shows the category table's defaults, and the first
// change of it writes all five values.  Application thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "base/settingsfile/Setting.h"
#include "map/formats/indexes/ObjectTypeSet.h"
#include "search/poi/PoiCategories.h"

namespace settings {
class Settings;
}

namespace search {

class PoiFilterCategories final : public os::SettingListener {
public:
    // Field bits of setValues.
    static constexpr std::uint32_t kApplyEnabled = 1;
    static constexpr std::uint32_t kApplyScales = 2;
    static constexpr std::uint32_t kApplyLabels = 4;

    // How many positions of a category draw their objects.
    enum class Shown { None, Some, All };

    // Constructing one adds it to the filter's listeners, destroying it
    // removes it; filterChanged follows every change, in the order the
    // listeners were added.
    class Listener {
    public:
        explicit Listener(PoiFilterCategories& filter = PoiFilterCategories::instance());
        virtual ~Listener();
        Listener(const Listener&) = delete;
        Listener& operator=(const Listener&) = delete;

        virtual void filterChanged() = 0;

    private:
        PoiFilterCategories* filter_;
    };

    // The process-wide filter over PoiCategories::instance() and the
    // program's settings.
    static PoiFilterCategories& instance();

    // Borrowed: both outlive the filter.
    PoiFilterCategories(const PoiCategories& categories, settings::Settings& settings);
    ~PoiFilterCategories() override;
    PoiFilterCategories(const PoiFilterCategories&) = delete;
    PoiFilterCategories& operator=(const PoiFilterCategories&) = delete;

    // Takes the last scale level, copies the filter list, fills the entries
    // from the settings and listens to the five settings.  Once per run.
    void load();
    // Stops listening to the settings (shut-down).
    void unregister();
    bool isLoaded() const { return loaded_; }
    bool isListening() const { return listening_; }

    // The last scale level, as taken by load.
    std::int32_t maxScaleLevel() const { return maxLevel_; }
    std::int32_t positionCount() const { return static_cast<std::int32_t>(list_.size()); }
    // The category of a position.
    std::int32_t positionCategory(std::int32_t position) const {
        return list_[static_cast<std::size_t>(position)];
    }
    // The first and last position a category covers; false for none.
    bool positions(std::int32_t category, std::int32_t& first, std::int32_t& last) const;

    // One position's entry; for several the widest: shown when any is,
    // labelled when any is, the smallest zoomMin, the largest zoomMax and
    // labelsZoomMax.  False when the category covers no position.
    bool getValues(std::int32_t category, PoiFilterState& out) const;
    Shown shown(std::int32_t category) const;
    // Sets the chosen fields (kApply*) of every position of the category,
    // in one batch of setting changes, and keeps labelsZoomMax inside the
    // range.  False when the category covers no position.
    bool setValues(std::int32_t category, const PoiFilterState& values, std::uint32_t fields);
    // Every position of the category takes the table's defaults, which are
    // written to the settings.
    void resetToDefaults(std::int32_t category);
    // The table's default of a category (labels kept inside the range).
    PoiFilterState defaultValues(std::int32_t category) const;

    // The types drawn at a scale level; labelled gets those whose names are
    // drawn.  Both stay as they are until the level or the filter changes.
    const map::ObjectTypeSet& visibleTypes(std::int32_t level, const map::ObjectTypeSet*& labelled);
    // The level visibleTypes last computed for; maxScaleLevel() + 1 after a
    // change.
    std::int32_t computedLevel() const { return computedLevel_; }

    // The five settings changed elsewhere (a profile, cloud sync, another
    // screen): the entries are read again.
    void settingsChanged(const os::List<os::Setting*>& settings) override;

private:
    void fillFromSettings();
    // Writes an entry's five values to the settings of its position.
    void store(std::int32_t position);
    bool neverSet(std::int32_t position);
    void notify();

    const PoiCategories* categories_;
    settings::Settings* settings_;
    std::int32_t maxLevel_ = 0;
    bool loaded_ = false;
    bool listening_ = false;
    std::vector<std::int32_t> list_;
    std::vector<PoiFilterState> entries_;
    map::ObjectTypeSet visible_;
    map::ObjectTypeSet labelled_;
    std::int32_t computedLevel_ = 0;
    std::vector<std::int32_t> visibleList_;
    std::vector<std::int32_t> labelledList_;
    std::vector<Listener*> listeners_;
};

}  // namespace search
