#include "map/atlas/SearchServices.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <utility>

#include "base/system/Geo.h"
#include "map/formats/indexes/ObjectTypeSet.h"

namespace map {
namespace {

// The table until the search code installs its own.
class NoCategories final : public PoiCategoriesSeam {
public:
    std::uint32_t count() const override { return 0; }
    std::int32_t categoryOf(std::int32_t, std::uint16_t) const override { return -1; }
    bool fillTypeSet(std::uint32_t, ObjectTypeSet&) const override { return false; }
    bool generalTypeSetEmpty(ObjectTypeSet&) const override { return true; }
};

std::atomic<PoiCategoriesSeam*> g_categories{nullptr};
std::atomic<GroupIndexReaders*> g_readers{nullptr};

}  // namespace

PoiCategoriesSeam& PoiCategoriesSeam::instance() {
    static NoCategories none;
    PoiCategoriesSeam* installed = g_categories.load();
    return installed != nullptr ? *installed : none;
}

void PoiCategoriesSeam::install(PoiCategoriesSeam* categories) { g_categories.store(categories); }
PoiCategoriesSeam* PoiCategoriesSeam::installed() { return g_categories.load(); }

std::uint32_t PoiCategoriesSeam::namedCategories(ObjectTypeSet& selection) const {
    if (count() == 0) return 0;
    std::set<std::pair<std::int32_t, std::uint32_t>> named;
    ObjectKey low, high;
    for (bool more = selection.firstRun(low, high); more; more = selection.nextRun(low, high)) {
        for (std::int32_t kind = std::max(low.kind, 0); kind <= std::min(high.kind, 2); ++kind) {
            std::uint32_t first = 0, end = 0;
            if (!codesOfKind(low, high, kind, first, end)) continue;
            for (std::uint32_t code = first; code < end && code < 0xFFFF; ++code) {
                if (categoryOf(kind, static_cast<std::uint16_t>(code)) >= 0) named.insert({kind, code});
            }
        }
    }
    return static_cast<std::uint32_t>(named.size());
}

GroupIndexReaders* GroupIndexReaders::installed() { return g_readers.load(); }
void GroupIndexReaders::install(GroupIndexReaders* readers) { g_readers.store(readers); }

float searchScoreEstimate(const os::Point& reference, const os::Rect& bounds) {
    return os::geo::distance(reference, bounds);
}

// --- SearchResultSource ---

SearchResultSource::~SearchResultSource() = default;

bool SearchResultSource::start(std::uint32_t a, std::uint32_t b, const SearchRequest& request) {
    words_[0] = a;
    words_[1] = b;
    request_.reset();
    request_.emplace(request);
    request_->context[0] = a;
    request_->context[1] = b;
    started_ = true;
    return true;
}

// --- MergingSearchCursor ---

MergingSearchCursor::MergingSearchCursor(std::vector<std::unique_ptr<SearchResultSource>>&& sources,
                                         const os::Point& center, const os::Rect& area,
                                         ObjectTypeSet* typeSelection, const os::SearchPattern& query,
                                         os::String* hints, std::uint32_t value)
    : sources_(std::move(sources)), area_(area) {
    request_.typeSelection = typeSelection;
    request_.matcher.reset(query, true);
    request_.hints = hints;
    request_.value = value;
    request_.center = center;
    request_.area = &area_;
}

MergingSearchCursor::~MergingSearchCursor() {
    // The sources give their maps back before the request they point into.
    sources_.clear();
}

void MergingSearchCursor::startSources() {
    if (started_) return;
    started_ = true;
    // The sources add to the caller's list of next characters.
    if (request_.hints != nullptr) *request_.hints = os::String();
    for (std::unique_ptr<SearchResultSource>& source : sources_) {
        if (source) source->start(request_.context[0], request_.context[1], request_);
    }
}

std::size_t MergingSearchCursor::best() {
    startSources();
    std::size_t chosen = static_cast<std::size_t>(-1);
    float score = 0.0f;
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        if (!sources_[i]) continue;
        FoundObject* found = sources_[i]->current();
        if (found == nullptr) continue;
        const float s = searchScore(*found);
        if (chosen == static_cast<std::size_t>(-1) || s < score) {
            chosen = i;
            score = s;
        }
    }
    return chosen;
}

FoundObject* MergingSearchCursor::current() {
    const std::size_t i = best();
    return i == static_cast<std::size_t>(-1) ? nullptr : sources_[i]->current();
}

FoundObject* MergingSearchCursor::next() {
    const std::size_t i = best();
    if (i == static_cast<std::size_t>(-1)) return nullptr;
    sources_[i]->next();
    return current();
}

}  // namespace map
