// A search over many sources (one per map of the atlas) merged by priority:
// the cursor wakes the sources in the order of their distance from the
// search center, and the job hands their found objects out in ascending
// priority, so maps far away are not searched until the results reach them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/text/PatternMatcher.h"
#include "map/formats/SearchRequest.h"
#include "map/formats/objects/FoundObject.h"

namespace map {

class ObjectTypeSet;

// One source of a merged search.  The cursor keeps the source's distance
// from the search center as its priority.
class SearchSource : public PriorityItem {
public:
    explicit SearchSource(const os::Rect& bounds) : bounds_(bounds) { request_.emplace(); }
    ~SearchSource() override;
    SearchSource(const SearchSource&) = delete;
    SearchSource& operator=(const SearchSource&) = delete;

    // The current found object, or null when the source holds none now.
    virtual FoundObject* peek() = 0;
    // Drops the current found object and gives the next one, or null.
    virtual FoundObject* advance() = 0;
    virtual const os::Rect& bounds() const { return bounds_; }
    // The source's own copy of the request it was activated with.
    virtual SearchRequest& request() { return *request_; }
    virtual os::Point center() const { return center_; }
    virtual void deactivate() { active_ = false; }
    // The base form keeps the center and a copy of the request (whose
    // center becomes the same point) and answers true.  A source that
    // searches answers true when results nearer than the request's distance
    // limit wait; otherwise it writes into request's distance limit where it
    // will have more, or SearchRequest::kNothingLeft, and answers false.
    virtual bool activate(std::int32_t x, std::int32_t y, SearchRequest& request);
    virtual bool isActive() const { return active_; }

private:
    os::Rect bounds_;
    bool active_ = false;
    // Requests copy but do not assign.
    std::optional<SearchRequest> request_;
    os::Point center_;
};

// The sources of a search, ordered by their distance from the center; each
// pass wakes the ones within reach.
class SearchCursor {
public:
    SearchCursor() { request_.emplace(); }
    virtual ~SearchCursor();
    SearchCursor(const SearchCursor&) = delete;
    SearchCursor& operator=(const SearchCursor&) = delete;

    // Sorts the sources by their distance from the center and starts over.
    virtual void run(std::int32_t x, std::int32_t y);
    virtual void setRequest(const SearchRequest& request);
    // Wakes the waiting sources nearer than reach + step into out (after
    // deactivating what out held) and gives the new reach.
    virtual float fetch(float step, std::vector<SearchSource*>& out);
    virtual bool atEnd() const { return position_ >= sources_.size(); }

    // Owned by the cursor from here on.
    void addSource(std::unique_ptr<SearchSource> source);

    float reach() const { return reach_; }
    SearchRequest& request() { return *request_; }
    std::size_t sourceCount() const { return sources_.size(); }
    // In the cursor's order: woken sources before waiting() ones.
    SearchSource& source(std::size_t i) { return *sources_[i]; }
    std::size_t waiting() const { return position_; }

private:
    os::Point center_;
    float reach_ = 0.0f;
    float limit_ = 0.0f;
    std::vector<std::unique_ptr<SearchSource>> sources_;
    std::size_t position_ = 0;
    std::optional<SearchRequest> request_;
};

// The merged result stream of a search over a cursor's sources.
class SearchJob final : public FoundObjectIterator {
public:
    // stop may be null; the cursor is deleted with the job unless
    // cursorNotOwned.
    SearchJob(std::int32_t x, std::int32_t y, ObjectTypeSet* types, const os::PatternMatcher& query,
              os::String* collector, SearchCursor* cursor, const std::uint8_t* stop, bool cursorNotOwned);
    ~SearchJob() override;

    // Null when stopped; else the current result, the next one when there
    // is none.
    FoundObject* current() override;
    // The next result in ascending priority; null at the end or when stopped.
    FoundObject* next() override;

    SearchCursor& cursor() { return *cursor_; }
    std::size_t activeCount() const { return active_.size(); }

private:
    bool stopped() const { return request_.stopped(); }
    // Wakes the sources up to the candidate's priority, or a step past the
    // reach without one.
    void refill(const FoundObject* candidate);
    void drop(std::size_t i);

    FoundObject* current_ = nullptr;
    float reach_ = 0.0f;
    os::Point center_;
    SearchRequest request_;
    std::vector<SearchSource*> active_;
    SearchCursor* cursor_;
    bool cursorNotOwned_;
    // The source of the current result, still to move past it.
    SearchSource* handedOut_ = nullptr;
};

}  // namespace map
