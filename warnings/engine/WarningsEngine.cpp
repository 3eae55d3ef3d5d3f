/*
 * Keeps one list of the warnings ahead, ordered by distance and merged from the queries of several
 * sources. A new path context or re-read type flags rebuild the list, a source event replaces the
 * entries of one kind, and an advance along the path drops what was passed and collects more. The
 * queries remember their place between refreshes, so entries already taken are carried over
 * instead of being queried again. Shown flags live in the shared objects and are therefore copied
 * before a change, so that listeners hear of a new list only when ids, order or flags differ; a
 * rebuild announces it regardless.
 */
#include "warnings/engine/WarningsEngine.h"

#include <algorithm>
#include <new>
#include <utility>

#include "base/system/Clock.h"
#include "base/system/Exception.h"
#include "guidance/ahead/PathAhead.h"

namespace warnings {

namespace {

// The program's path-ahead module as the engine reads it.
class ModulePathAhead final : public PathAheadAccess {
public:
    explicit ModulePathAhead(guidance::PathAheadModule& module) : module_(module) {}
    os::RefPtr<PathContext> currentContext() override { return module_.currentProvider(); }
    os::EventDispatcher& events() override { return module_.events(); }

private:
    guidance::PathAheadModule& module_;
};

// A range test: it holds only while the speedcam categories are numbered in one run from
// kSpeedCategory to kHazardCategory.
bool isSpeedcamCategory(const WarningObject& object) {
    const std::int32_t category = object.category();
    return category >= kSpeedCategory && category <= kHazardCategory;
}

// Shows at most kShownCameras camera positions of a list: a camera at the
// very point of the camera before it goes with that one and is not counted.
struct ShownCounter {
    WarningList& list;
    std::int32_t count = 0;

    // Call with ascending indices: the result depends on the shown flag already set on the camera
    // before. Only the nearest preceding camera is compared; entries of other categories between
    // them are skipped. Behind a hidden camera at the same point this one is counted by itself and
    // hidden as well.
    void apply(std::size_t i) {
        WarningObject& entry = *list[i];
        if (!isSpeedcamCategory(entry)) return;
        for (std::size_t j = i; j-- > 0;) {
            WarningObject& before = *list[j];
            if (!isSpeedcamCategory(before)) continue;
            if (before.position() == entry.position() && before.isShown()) {
                entry.setShown(true);
                return;
            }
            break;
        }
        // Tested before counting, so counts 0 to kShownCameras - 1 are shown. Hidden cameras still
        // raise the count, which is what ends the loop in collectSpeedcams.
        entry.setShown(count < WarningsEngine::kShownCameras);
        ++count;
    }
};

// Sorts a copy and takes it only when the whole sort went through: an
// object that fails to read its data mid-sort must not cost the list an
// entry, so the list keeps the order it had.
void sortByDistance(WarningList& list) {
    WarningList sorted = list;
    try {
        std::sort(sorted.begin(), sorted.end(),
                  [](const os::RefPtr<WarningObject>& a, const os::RefPtr<WarningObject>& b) {
                      return compareWarningsByDistance(*a, *b) < 0;
                  });
    } catch (const os::IOException&) {
        // Only a read failure is absorbed here; other exceptions pass to the caller.
        return;
    }
    list.swap(sorted);
}

}  // namespace

WarningsEngine::WarningsEngine(std::vector<WarningSource*> sources, guidance::PathAheadModule& pathAhead,
                               os::EventDispatcher& speedcamEvents, PlaceCollection places)
    : WarningsEngine(std::move(sources), std::make_unique<ModulePathAhead>(pathAhead), nullptr,
                     speedcamEvents, places) {}

WarningsEngine::WarningsEngine(std::vector<WarningSource*> sources, PathAheadAccess& pathAhead,
                               os::EventDispatcher& speedcamEvents, PlaceCollection places)
    : WarningsEngine(std::move(sources), nullptr, &pathAhead, speedcamEvents, places) {}

// One of owned and pathAhead must be non-null. The reference is bound through ownedPathAhead_, so
// that member has to be declared before pathAhead_. A source handed in by pointer is not owned and
// must outlive the engine.
WarningsEngine::WarningsEngine(std::vector<WarningSource*> sources, std::unique_ptr<PathAheadAccess> owned,
                               PathAheadAccess* pathAhead, os::EventDispatcher& speedcamEvents,
                               PlaceCollection places)
    : ownedPathAhead_(std::move(owned)),
      pathAhead_(pathAhead != nullptr ? *pathAhead : *ownedPathAhead_),
      places_(places),
      contextConnections_(std::make_unique<os::EventConnections>(this)),
      moduleConnections_(std::make_unique<os::EventConnections>(this)),
      sources_(std::move(sources)) {
    // queries_[i] belongs to sources_[i]; an entry is null when no query has been made or making
    // it failed.
    queries_.resize(sources_.size());
    moduleConnections_->add(pathAhead_.events(), &WarningsEngine::onContextChanged);
    moduleConnections_->add(speedcamEvents, &WarningsEngine::onTypesChanged);
    for (WarningSource* source : sources_)
        moduleConnections_->add(source->events(), &WarningsEngine::onSourceEvent);
    rebuild();
}

WarningsEngine::~WarningsEngine() {
    // Handlers are disconnected before the state they work on is emptied, and the queries go
    // before the path context they were made over.
    moduleConnections_->clear();
    contextConnections_->clear();
    queries_.clear();
    warnings_.clear();
    pathContext_ = nullptr;
}

void WarningsEngine::dispatchListChanged() {
    WarningsListChangedEvent changed;
    events_.dispatch(changed);
}

std::unique_ptr<WarningQuery> WarningsEngine::makeQuery(WarningSource& source) {
    // A query that cannot be made leaves its kind out of every collection.
    try {
        return source.createQuery(pathContext_);
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (const os::Exception&) {
        return nullptr;
    }
}

void WarningsEngine::rebuild() {
    // Starting from an empty list keeps objects of the old path from being carried into the new
    // one by refreshAll.
    warnings_.clear();
    contextConnections_->clear();
    pathContext_ = pathAhead_.currentContext();
    if (!pathContext_ || !pathContext_->isValid()) {
        // The old queries stay until a context comes.
        dispatchListChanged();
        return;
    }
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        // The old query is destroyed before its successor is made, so the engine does not hold two
        // for one source.
        queries_[i].reset();
        queries_[i] = makeQuery(*sources_[i]);
    }
    refreshAll();
    // Ignores the answer of refreshAll: it compared with the list cleared above, not with the one
    // listeners last saw.
    dispatchListChanged();
    // Connected last, so the first collection is complete before an advance of this context is
    // handled.
    contextConnections_->add(pathContext_->events(), &WarningsEngine::onPathAdvanced);
    contextConnections_->add(pathContext_->events(), &WarningsEngine::onPathInvalidated);
}

void WarningsEngine::saveShown() {
    shownSnapshot_.assign(warnings_.size(), false);
    for (std::size_t i = 0; i < warnings_.size(); ++i) shownSnapshot_[i] = warnings_[i]->isShown();
}

// An object carried over is the same in both lists, so its isShown already gives the new flag; the
// old one survives only in the snapshot from saveShown, which must be taken first.
bool WarningsEngine::sameList(const WarningList& before, const WarningList& after,
                              const std::vector<bool>& shown) {
    if (before.size() != after.size()) return false;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (!(before[i]->id() == after[i]->id())) return false;
        if (i >= shown.size() || before[i]->isShown() != shown[i]) return false;
    }
    return true;
}

bool WarningsEngine::refreshAll() {
    saveShown();
    WarningList next;
    next.reserve(warnings_.size());
    bool dropped = false;
    for (const os::RefPtr<WarningObject>& entry : warnings_) {
        // An entry stays until its end is passed, not merely its start.
        if (entry->distanceToEnd() > 0.0f)
            next.push_back(entry);
        else
            dropped = true;
    }
    for (WarningSource* source : sources_) collectKind(source->kind(), next);
    sortByDistance(next);
    WarningList before = std::move(warnings_);
    warnings_ = std::move(next);
    // A dropped entry counts as a change by itself, without comparing the lists.
    return dropped || !sameList(before, warnings_, shownSnapshot_);
}

WarningQuery* WarningsEngine::findQuery(std::int32_t kind) {
    for (const std::unique_ptr<WarningQuery>& query : queries_)
        if (query && query->kind() == kind) return query.get();
    return nullptr;
}

void WarningsEngine::collectSpeedcams(WarningList& list) {
    ShownCounter counter{list};
    // Carried cameras are recounted from zero, so when one has been passed the next hidden one can
    // become shown.
    for (std::size_t i = 0; i < list.size(); ++i) counter.apply(i);
    WarningQuery* query = findQuery(kSpeedcamSource);
    if (query == nullptr) return;
    // A new query stands before its first object and needs this advance; one that ran out earlier
    // is asked again on each refresh.
    if (!query->isValid() && !query->advance()) return;
    // Collects one counted camera beyond those shown. An object past kCollectLimit is left as the
    // query's current one, for a later refresh to take once it is near enough. Without an object
    // distance() is -1 and passes this test, hence the null check below.
    while (counter.count < kShownCameras + 1 && query->distance() <= kCollectLimit) {
        os::RefPtr<WarningObject> object = query->current();
        if (!object) break;
        list.push_back(std::move(object));
        counter.apply(list.size() - 1);
        // Moves past the object just taken; otherwise the next refresh would add it a second time.
        if (!query->advance()) break;
    }
}

void WarningsEngine::collectKind(std::int32_t kind, WarningList& list) {
    switch (kind) {
    case kSpeedcamSource: {
        os::Stopwatch stopwatch(true);
        lastSpeedcamSearchMs_ = 0;
        collectSpeedcams(list);
        lastSpeedcamSearchMs_ = stopwatch.stop();
        break;
    }
    case kFuelSource:
    case kFoodSource:
        // Without a places_ callback, fuel and food add nothing to the list.
        if (WarningQuery* query = findQuery(kind); query != nullptr && places_ != nullptr)
            places_(kind, query, list);
        break;
    case kRoutePointSource:
    case kRouteEntrySource: {
        // A route query is drained at once: every stop ahead enters.
        if (WarningQuery* query = findQuery(kind);
            query != nullptr && (query->isValid() || query->advance())) {
            // The query already stands on an object here, so it is read before advancing. A null
            // object is skipped without ending the drain.
            do {
                if (os::RefPtr<WarningObject> object = query->current()) list.push_back(std::move(object));
            } while (query->advance());
        }
        const std::int32_t category = kind == kRoutePointSource ? kRoutePointCategory : kRouteEntryCategory;
        // Covers carried entries as well as new ones: route entries are shown, route points are
        // kept hidden.
        for (const os::RefPtr<WarningObject>& entry : list)
            if (entry->category() == category) entry->setShown(kind == kRouteEntrySource);
        break;
    }
    default:
        break;
    }
}

void WarningsEngine::onSourceChanged(std::int32_t kind) {
    saveShown();
    WarningList next;
    next.reserve(warnings_.size());
    // Entries of this kind must go, because the new query starts over and would deliver them again
    // as duplicates.
    for (const os::RefPtr<WarningObject>& entry : warnings_)
        if (entry->sourceKind() != kind) next.push_back(entry);
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        if (sources_[i]->kind() != kind) continue;
        queries_[i].reset();
        queries_[i] = makeQuery(*sources_[i]);
    }
    collectKind(kind, next);
    sortByDistance(next);
    WarningList before = std::move(warnings_);
    warnings_ = std::move(next);
    if (!sameList(before, warnings_, shownSnapshot_)) dispatchListChanged();
}

void WarningsEngine::onContextChanged(PathContextChangedEvent&) { rebuild(); }

void WarningsEngine::onTypesChanged(WarningTypesChangedEvent&) { rebuild(); }

void WarningsEngine::onSourceEvent(WarningsSourceChangedEvent& event) { onSourceChanged(event.kind); }

void WarningsEngine::onPathAdvanced(PathAdvancedEvent& event) {
    if (refreshAll()) dispatchListChanged();
    // Sent on each advance, even with an unchanged list, and after the list event so that
    // listeners already have the new list.
    WarningsProgressEvent progress;
    progress.metres = event.metres;
    events_.dispatch(progress);
}

void WarningsEngine::onPathInvalidated(PathInvalidatedEvent&) {
    const bool hadEntries = !warnings_.empty();
    warnings_.clear();
    // With the queries gone findQuery returns null, so a refresh on the stale path collects
    // nothing until a query is made again.
    for (std::unique_ptr<WarningQuery>& query : queries_) query.reset();
    if (hadEntries) dispatchListChanged();
}

}  // namespace warnings
