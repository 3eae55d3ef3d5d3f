// How a strategy drives its search: the runner interface, one runner per
// search variant, and the hierarchy switch, which keeps the forward search
// on the full road graph near the start and lets it use the strategy's
// adjacency mode once its path is longer than a threshold.
#pragma once

#include <cstdint>
#include <vector>

#include "routing/search/BidirectionalSearch.h"
#include "routing/search/SearchHooks.h"

namespace os {
class ProgressBase;
}

namespace routing {

struct PositionRoute;

class SearchRunner {
public:
    virtual ~SearchRunner() = default;
    virtual void reset() = 0;
    virtual void setEndEdge(std::uint32_t direction, std::int32_t edge) = 0;
    virtual std::uint32_t run(std::uint32_t start, std::uint32_t target) = 0;
    // The progress the next runs report to and poll for cancellation (not
    // owned, null for none); plain runners neither report nor stop.
    virtual void setProgress(os::ProgressBase*) {}
    // Alternatives runners answer these; plain runners answer 0.
    virtual std::uint32_t nextAlternative(PositionRoute&, std::vector<PathItem>&, os::ProgressBase*) {
        return 0;
    }
    virtual std::uint32_t selectByReference(PositionRoute&, const std::vector<PathItem>&,
                                            std::vector<PathItem>&, os::ProgressBase*) {
        return 0;
    }
    virtual void path(std::vector<PathItem>& list, std::uint32_t node, std::int32_t direction) = 0;
};

template <class Search>
class BasicSearchRunner : public SearchRunner {
public:
    explicit BasicSearchRunner(Search& search) : search_(search) {}
    // The search is reset on the way out; a read error while doing so must
    // not escape a destructor.
    ~BasicSearchRunner() override {
        try {
            search_.reset();
        } catch (...) {
        }
    }
    void reset() override { search_.reset(); }
    void setEndEdge(std::uint32_t direction, std::int32_t edge) override {
        search_.setEndEdge(direction, edge);
    }
    std::uint32_t run(std::uint32_t start, std::uint32_t target) override {
        return search_.run(start, target);
    }
    void path(std::vector<PathItem>& list, std::uint32_t node, std::int32_t direction) override {
        search_.pathFromNode(list, node, direction, true);
    }
    Search& search() const { return search_; }

private:
    Search& search_;
};

class BidirectionalSearchRunner final : public BasicSearchRunner<BidirectionalSearch> {
public:
    using BasicSearchRunner::BasicSearchRunner;
};

class CompactSearchRunner final : public BasicSearchRunner<CompactBidirectionalSearch> {
public:
    using BasicSearchRunner::BasicSearchRunner;
};

class HierarchySwitch final : public SettleObserver {
public:
    static constexpr std::uint32_t kStrategyThreshold = 500;

    explicit HierarchySwitch(BidirectionalSearch& search) : search_(search) {}

    void addRef() { ++refCount_; }
    // True when that was the last reference (the owner then deletes it).
    bool release() { return --refCount_ == 0; }
    std::uint32_t refCount() const { return refCount_; }

    void setThreshold(std::uint32_t metres) { threshold_ = metres; }
    std::uint32_t threshold() const { return threshold_; }
    void setMode(std::uint32_t mode) { mode_ = mode; }
    std::uint32_t mode() const { return mode_; }

    bool onNodeSettled(std::uint32_t direction, std::uint32_t node, SearchNodeRecord& record,
                       std::uint32_t weight) override;

private:
    std::uint32_t refCount_ = 1;
    std::uint32_t threshold_ = 0;
    BidirectionalSearch& search_;
    std::uint32_t mode_ = 2;
};

}  // namespace routing
