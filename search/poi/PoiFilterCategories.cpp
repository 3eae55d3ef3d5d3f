#include "search/poi/PoiFilterCategories.h"

#include <algorithm>

#include "base/settingsfile/SettingsRegistry.h"
#include "settings/MapViewFacts.h"
#include "settings/Settings.h"

namespace search {

namespace {

// A point type that every level draws and labels, whatever the categories
// say: no category holds it, so no switch could bring it back.
constexpr std::uint16_t kAlwaysShownPoint = 10240;

}  // namespace

// --- Listener ---

PoiFilterCategories::Listener::Listener(PoiFilterCategories& filter) : filter_(&filter) {
    filter_->listeners_.push_back(this);
}

PoiFilterCategories::Listener::~Listener() {
    auto& listeners = filter_->listeners_;
    listeners.erase(std::remove(listeners.begin(), listeners.end(), this), listeners.end());
}

// --- PoiFilterCategories ---

PoiFilterCategories& PoiFilterCategories::instance() {
    static PoiFilterCategories filter(PoiCategories::instance(), settings::Settings::instance());
    return filter;
}

PoiFilterCategories::PoiFilterCategories(const PoiCategories& categories, settings::Settings& settings)
    : categories_(&categories), settings_(&settings) {
    listeners_.reserve(2);
    maxLevel_ = static_cast<std::int32_t>(settings::maxScaleLevel());
    computedLevel_ = maxLevel_ + 1;
}

PoiFilterCategories::~PoiFilterCategories() { unregister(); }

void PoiFilterCategories::load() {
    maxLevel_ = static_cast<std::int32_t>(settings::maxScaleLevel());
    list_.clear();
    for (std::int32_t p = 0; p < categories_->blockCount(); ++p) list_.push_back(categories_->blockStart(p));
    entries_.assign(list_.size(), PoiFilterState{});
    loaded_ = true;
    fillFromSettings();
    if (!listening_) {
        settings::Settings& s = *settings_;
        os::SettingsRegistry& registry = s.registry();
        registry.addListener(this, s.FilterPOI_Enabled);
        registry.addListener(this, s.FilterPOI_ShowLabels);
        registry.addListener(this, s.FilterPOI_ZoomMin);
        registry.addListener(this, s.FilterPOI_ZoomMax);
        registry.addListener(this, s.FilterPOI_LabelsVisibleZoomMax);
        listening_ = true;
    }
}

void PoiFilterCategories::unregister() {
    if (!listening_) return;
    settings_->removeListenerFromAll(this);
    listening_ = false;
}

bool PoiFilterCategories::positions(std::int32_t category, std::int32_t& first, std::int32_t& last) const {
    std::int32_t from = 0, to = -1;
    if (!categories_->categoryRange(category, from, to)) return false;
    if (from < 0 || to < from || to >= positionCount()) return false;
    first = from;
    last = to;
    return true;
}

bool PoiFilterCategories::getValues(std::int32_t category, PoiFilterState& out) const {
    std::int32_t first = 0, last = -1;
    if (!positions(category, first, last)) return false;
    if (first == last) {
        out = entries_[static_cast<std::size_t>(first)];
        return true;
    }
    PoiFilterState wide;
    wide.zoomMin = maxLevel_;
    for (std::int32_t p = first; p <= last; ++p) {
        const PoiFilterState& e = entries_[static_cast<std::size_t>(p)];
        if (e.enabled) wide.enabled = 1;
        if (e.showLabels) wide.showLabels = 1;
        wide.zoomMin = std::min(wide.zoomMin, e.zoomMin);
        wide.zoomMax = std::max(wide.zoomMax, e.zoomMax);
        wide.labelsZoomMax = std::max(wide.labelsZoomMax, e.labelsZoomMax);
    }
    out = wide;
    return true;
}

PoiFilterCategories::Shown PoiFilterCategories::shown(std::int32_t category) const {
    std::int32_t first = 0, last = -1;
    if (!positions(category, first, last)) return Shown::None;
    std::int32_t on = 0;
    for (std::int32_t p = first; p <= last; ++p) on += entries_[static_cast<std::size_t>(p)].enabled ? 1 : 0;
    if (on == 0) return Shown::None;
    return on == last - first + 1 ? Shown::All : Shown::Some;
}

PoiFilterState PoiFilterCategories::defaultValues(std::int32_t category) const {
    return categories_->entry(category);
}

bool PoiFilterCategories::neverSet(std::int32_t position) {
    return settings_->FilterPOI_ZoomMax.getAt(static_cast<std::uint32_t>(position)) > maxLevel_;
}

void PoiFilterCategories::store(std::int32_t position) {
    const auto at = static_cast<std::uint32_t>(position);
    const PoiFilterState& e = entries_[at];
    settings::Settings& s = *settings_;
    s.FilterPOI_Enabled.setAt(at, e.enabled != 0);
    s.FilterPOI_ShowLabels.setAt(at, e.showLabels != 0);
    s.FilterPOI_ZoomMin.setAt(at, e.zoomMin);
    s.FilterPOI_ZoomMax.setAt(at, e.zoomMax);
    s.FilterPOI_LabelsVisibleZoomMax.setAt(at, e.labelsZoomMax);
}

bool PoiFilterCategories::setValues(std::int32_t category, const PoiFilterState& values,
                                    std::uint32_t fields) {
    std::int32_t first = 0, last = -1;
    if (!positions(category, first, last)) return false;
    settings::Settings& s = *settings_;
    os::SettingsRegistry& registry = s.registry();
    registry.beginUpdate();
    {
        os::SettingsUpdateGuard batch(registry);
        for (std::int32_t p = first; p <= last; ++p) {
            const auto at = static_cast<std::uint32_t>(p);
            PoiFilterState& e = entries_[at];
            // The defaults become explicit before a part of them changes.
            if (neverSet(p)) store(p);
            if (fields & kApplyEnabled) {
                e.enabled = values.enabled != 0 ? 1 : 0;
                s.FilterPOI_Enabled.setAt(at, e.enabled != 0);
            }
            if (fields & kApplyLabels) {
                e.labelsZoomMax = values.labelsZoomMax;
                e.showLabels = values.showLabels != 0 ? 1 : 0;
                s.FilterPOI_LabelsVisibleZoomMax.setAt(at, e.labelsZoomMax);
                s.FilterPOI_ShowLabels.setAt(at, e.showLabels != 0);
            }
            if (fields & kApplyScales) {
                e.zoomMin = values.zoomMin;
                e.zoomMax = values.zoomMax;
                s.FilterPOI_ZoomMin.setAt(at, e.zoomMin);
                s.FilterPOI_ZoomMax.setAt(at, e.zoomMax);
            }
            std::int32_t labels = e.labelsZoomMax;
            if (labels < e.zoomMin) labels = e.zoomMin;
            if (labels > e.zoomMax) labels = e.zoomMax;
            if (labels != e.labelsZoomMax) {
                e.labelsZoomMax = labels;
                s.FilterPOI_LabelsVisibleZoomMax.setAt(at, labels);
            }
        }
        notify();
    }
    return true;
}

void PoiFilterCategories::resetToDefaults(std::int32_t category) {
    std::int32_t first = 0, last = -1;
    if (!positions(category, first, last)) return;
    os::SettingsRegistry& registry = settings_->registry();
    registry.beginUpdate();
    {
        os::SettingsUpdateGuard batch(registry);
        for (std::int32_t p = first; p <= last; ++p) {
            entries_[static_cast<std::size_t>(p)] = defaultValues(list_[static_cast<std::size_t>(p)]);
            store(p);
        }
        notify();
    }
}

void PoiFilterCategories::fillFromSettings() {
    settings::Settings& s = *settings_;
    for (std::int32_t p = 0; p < positionCount(); ++p) {
        const auto at = static_cast<std::uint32_t>(p);
        const std::int32_t zoomMax = s.FilterPOI_ZoomMax.getAt(at);
        if (zoomMax > maxLevel_) {
            entries_[at] = defaultValues(list_[at]);
            continue;
        }
        PoiFilterState& e = entries_[at];
        e.zoomMin = s.FilterPOI_ZoomMin.getAt(at);
        e.zoomMax = zoomMax;
        e.enabled = s.FilterPOI_Enabled.getAt(at) ? 1 : 0;
        e.showLabels = s.FilterPOI_ShowLabels.getAt(at) ? 1 : 0;
        e.labelsZoomMax = s.FilterPOI_LabelsVisibleZoomMax.getAt(at);
    }
    notify();
}

void PoiFilterCategories::notify() {
    computedLevel_ = maxLevel_ + 1;
    // A listener may leave (or another join) while it hears of the change.
    const std::vector<Listener*> listeners = listeners_;
    for (Listener* listener : listeners) {
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
            listener->filterChanged();
    }
}

void PoiFilterCategories::settingsChanged(const os::List<os::Setting*>&) {
    if (loaded_) fillFromSettings();
}

const map::ObjectTypeSet& PoiFilterCategories::visibleTypes(std::int32_t level,
                                                            const map::ObjectTypeSet*& labelled) {
    labelled = &labelled_;
    if (level == computedLevel_) return visible_;
    computedLevel_ = level;
    visible_.clear();
    labelled_.clear();
    if (list_.empty()) return visible_;
    visibleList_.clear();
    labelledList_.clear();
    for (std::size_t p = 0; p < list_.size(); ++p) {
        const PoiFilterState& e = entries_[p];
        if (e.enabled && e.zoomMin <= level && level <= e.zoomMax) visibleList_.push_back(list_[p]);
        if (e.showLabels && e.zoomMin <= level && level <= e.labelsZoomMax) labelledList_.push_back(list_[p]);
    }
    categories_->fillTypeSetFromList(visibleList_, visible_);
    categories_->fillTypeSetFromList(labelledList_, labelled_);
    visible_.add(0, kAlwaysShownPoint, 0);
    labelled_.add(0, kAlwaysShownPoint, 0);
    return visible_;
}

}  // namespace search
