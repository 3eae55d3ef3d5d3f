/*
 * Merges the results of many sources into one stream by ascending priority, waking a source only
 * when the search reaches its distance. A SearchJob hands its request to a SearchCursor and runs
 * it; next() picks the best front result among the active sources, while refill() has the cursor
 * wake whatever lies nearer than that. The cursor owns the sources and the job keeps plain
 * pointers to them. run() must come before fetch(), which relies on the sorted order.
 */
#include "map/formats/SearchJob.h"

#include <algorithm>

#include "base/system/Geo.h"

namespace map {

SearchSource::~SearchSource() = default;

// Leaves the caller's request unchanged, so an override that calls this first can still read its
// distance limit.
bool SearchSource::activate(std::int32_t x, std::int32_t y, SearchRequest& request) {
    center_ = os::Point{x, y};
    request_.reset();
    request_.emplace(request);
    request_->center = center_;
    active_ = true;
    return true;
}

SearchCursor::~SearchCursor() {
    // The sources may point into the request; they go first.
    sources_.clear();
}

void SearchCursor::addSource(std::unique_ptr<SearchSource> source) {
    if (source) sources_.push_back(std::move(source));
}

void SearchCursor::setRequest(const SearchRequest& request) {
    request_.reset();
    request_.emplace(request);
}

void SearchCursor::run(std::int32_t x, std::int32_t y) {
    center_ = os::Point{x, y};
    for (std::unique_ptr<SearchSource>& source : sources_) {
        const os::Rect& b = source->bounds();
        // Bounds may have their corners swapped, while std::clamp needs low before high. A center
        // inside the bounds clamps to itself.
        const os::Point clamped{std::clamp(x, std::min(b.x0, b.x1), b.x1 < b.x0 ? b.x0 : b.x1),
                                std::clamp(y, std::min(b.y0, b.y1), b.y1 < b.y0 ? b.y0 : b.y1)};
        source->setPriority(os::geo::distance(clamped, center_));
    }
    std::stable_sort(sources_.begin(), sources_.end(),
                     [](const std::unique_ptr<SearchSource>& a, const std::unique_ptr<SearchSource>& b) {
                         return a->priority() < b->priority();
                     });
    limit_ = 0.0f;
    reach_ = 0.0f;
    position_ = 0;
}

float SearchCursor::fetch(float step, std::vector<SearchSource*>& out) {
    limit_ = reach_ + step;
    for (SearchSource* source : out) source->deactivate();
    out.clear();
    SearchRequest& request = *request_;
    while (position_ < sources_.size()) {
        SearchSource& source = *sources_[position_];
        const float p = source.priority();
        // The waiting sources are sorted, so none behind this one is within the limit either. The
        // reach can leap past the limit: from reach 0 with step 1, a next source at 5000 gives
        // about 4999.99.
        if (!(p < limit_)) {
            // The nearest waiting source lies beyond this pass.
            reach_ = p - 0.01f;
            return reach_;
        }
        if (request.stopped()) break;
        // Set anew for each source, since one that declines may have overwritten it.
        request.distanceLimit = limit_;
        if (source.activate(center_.x, center_.y, request)) {
            out.push_back(&source);
            ++position_;
            continue;
        }
        source.deactivate();
        const float v = request.distanceLimit;
        // A limit that was not raised means the source is finished. Erasing destroys it, and
        // position_ then names its follower.
        if (v <= limit_) {
            sources_.erase(sources_.begin() + static_cast<std::ptrdiff_t>(position_));
            continue;
        }
        source.setPriority(v);
        // Behind every following source that is not farther.
        std::size_t to = position_ + 1;
        while (to < sources_.size() && !(sources_[to]->priority() > v)) ++to;
        // With waiting priorities 5000 (just set), 0, 20 and 6000, the order becomes 0, 20, 5000,
        // 6000. position_ stays, so the source at 0 is asked next.
        std::rotate(sources_.begin() + static_cast<std::ptrdiff_t>(position_),
                    sources_.begin() + static_cast<std::ptrdiff_t>(position_) + 1,
                    sources_.begin() + static_cast<std::ptrdiff_t>(to));
    }
    reach_ = limit_;
    return reach_;
}

SearchJob::SearchJob(std::int32_t x, std::int32_t y, ObjectTypeSet* types, const os::PatternMatcher& query,
                     os::String* collector, SearchCursor* cursor, const std::uint8_t* stop,
                     bool cursorNotOwned)
    : center_{x, y}, request_(query), cursor_(cursor), cursorNotOwned_(cursorNotOwned) {
    request_.types = types;
    request_.hints = collector;
    request_.stop = stop;
    request_.id = -1;
    request_.center = center_;
    request_.distanceLimit = 0.0f;
    cursor_->setRequest(request_);
    cursor_->run(x, y);
}

SearchJob::~SearchJob() {
    // Must precede the delete below, which destroys the sources these pointers name.
    for (SearchSource* source : active_) source->deactivate();
    active_.clear();
    if (!cursorNotOwned_) delete cursor_;
}

FoundObject* SearchJob::current() {
    if (stopped()) return nullptr;
    if (current_ != nullptr) return current_;
    return next();
}

void SearchJob::drop(std::size_t i) {
    active_[i]->deactivate();
    active_.erase(active_.begin() + static_cast<std::ptrdiff_t>(i));
}

void SearchJob::refill(const FoundObject* candidate) {
    // Without a candidate the steps grow with the distance: reach 0 gives target 1, reach 1 gives
    // 2.01.
    const float target = candidate != nullptr ? candidate->priority() : reach_ * 1.01f + 1.0f;
    if (target < reach_) return;
    // A fresh list, because fetch() deactivates and clears what it is given; active_ would lose
    // its running sources.
    std::vector<SearchSource*> woken;
    reach_ = cursor_->fetch(target - reach_, woken);
    active_.insert(active_.end(), woken.begin(), woken.end());
}

FoundObject* SearchJob::next() {
    if (handedOut_ != nullptr) {
        SearchSource* source = handedOut_;
        handedOut_ = nullptr;
        source->advance();
        if (source->peek() == nullptr) {
            const auto at = std::find(active_.begin(), active_.end(), source);
            if (at != active_.end()) drop(static_cast<std::size_t>(at - active_.begin()));
        }
    }
    for (;;) {
        current_ = nullptr;
        while (active_.empty()) {
            if (cursor_->atEnd() || stopped()) return nullptr;
            refill(nullptr);
        }
        SearchSource* best = nullptr;
        float bestPriority = 0.0f;
        for (std::size_t i = 0; i < active_.size();) {
            FoundObject* found = active_[i]->peek();
            if (found == nullptr) {
                // The next source slides into slot i, so i must not advance.
                drop(i);
                continue;
            }
            // A tie keeps the earlier source.
            if (best == nullptr || found->priority() < bestPriority) {
                best = active_[i];
                bestPriority = found->priority();
            }
            ++i;
        }
        if (best == nullptr) continue;
        current_ = best->peek();
        const std::size_t before = active_.size();
        // If a candidate at 900 wakes a source holding 400, the loop compares again and picks 400.
        // The 900 is not lost, as its source has not advanced.
        refill(current_);
        // A source nearer than the candidate has woken: it may offer better.
        if (active_.size() > before) continue;
        // The source moves past it on the next call: a map's stream may give
        // an object back to the pool as it moves on, and this one is the
        // caller's until then.
        handedOut_ = best;
        return current_;
    }
}

}  // namespace map
