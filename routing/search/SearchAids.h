// Two small objects the strategies plug into their searches: the
// straight-line potential, a weight adjuster whose heap key adds the
// metres from a node to the target (the compact search in node mode runs
// on it), and the answer cache, which remembers the last two answers of
// the route building code's query interface.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"
#include "routing/search/SearchHooks.h"

namespace routing {

class SearchGraph;

class StraightLinePotential final : public WeightAdjuster {
public:
    // graph null: the key stays as it is.  inner: the adjuster whose start
    // costs this one passes on, or null.
    StraightLinePotential(SearchGraph* graph, WeightAdjuster* inner, const os::Point& target);
    StraightLinePotential(const StraightLinePotential&) = default;

    void addRef() { ++refCount_; }
    bool release() { return --refCount_ == 0; }

    std::uint32_t adjustWeight(std::uint32_t, std::uint32_t, std::uint32_t cost, std::uint32_t, std::uint32_t,
                               std::uint32_t) override {
        return cost;
    }
    std::uint32_t adjustTurn(std::uint32_t, std::uint32_t cost) override { return cost; }
    std::uint32_t startCost(std::uint32_t element, std::uint32_t towardStart) override;
    std::uint32_t extraCost(std::uint32_t, std::uint32_t) override { return 0; }
    std::uint32_t adjustKey(std::uint32_t node, std::uint32_t direction, std::uint32_t key) override;

    std::int32_t cosine() const { return cosine_; }

private:
    std::uint32_t refCount_ = 1;
    SearchGraph* graph_;
    WeightAdjuster* inner_;
    os::Point target_;
    std::int32_t cosine_;
};

// The route building code's query interface, by slot; route objects answer
// it too.  The defaults are those of the answer cache.
class RouteQueryInterface {
public:
    virtual ~RouteQueryInterface() = default;
    virtual std::uint32_t query1(std::uint32_t, std::uint32_t) { return 0; }
    virtual std::uint32_t query2(std::uint32_t, std::uint32_t second) { return second; }
    virtual std::uint32_t query3(std::uint32_t, std::uint32_t) { return 0; }
    virtual std::uint32_t query4(std::uint32_t, std::uint32_t, std::uint32_t third) { return third; }
    virtual const void* lookupObject(std::int32_t key) = 0;
    // Remembers an object under its fourth word.
    virtual void storeObject(const std::uint32_t* object) = 0;
    virtual std::uint32_t query7(std::uint32_t, std::uint32_t) { return 0; }
    virtual std::uint32_t query8(std::uint32_t, std::uint32_t, const std::uint32_t* third) { return *third; }
    virtual std::uint32_t query9(std::uint32_t, std::uint32_t) { return 0; }
    virtual std::uint32_t query10(std::uint32_t, std::uint32_t, std::uint32_t third) { return third; }
    virtual std::uint32_t lookupValue(std::int32_t key) = 0;
    virtual void storeValue(std::int32_t key, std::uint32_t value) = 0;
    virtual void resetAnswers() = 0;
};

class AnswerCache final : public RouteQueryInterface {
public:
    const void* lookupObject(std::int32_t key) override { return key == keyB_ ? valueB_ : nullptr; }
    void storeObject(const std::uint32_t* object) override {
        valueB_ = object;
        keyB_ = static_cast<std::int32_t>(object[3]);
    }
    std::uint32_t lookupValue(std::int32_t key) override { return key == keyA_ ? valueA_ : 0; }
    void storeValue(std::int32_t key, std::uint32_t value) override {
        keyA_ = key;
        valueA_ = value;
    }
    void resetAnswers() override {
        keyA_ = -1;
        valueA_ = 0;
        keyB_ = -1;
        valueB_ = nullptr;
    }

private:
    std::int32_t keyA_ = -1;
    std::uint32_t valueA_ = 0;
    std::int32_t keyB_ = -1;
    const void* valueB_ = nullptr;
};

}  // namespace routing
