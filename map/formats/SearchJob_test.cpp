#include "map/formats/SearchJob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/system/Geo.h"

namespace map {
namespace {

// A map's source as the cursor sees it: an area and results at fixed
// priorities, answered as a map's own search answers them.
class ListedSource final : public SearchSource {
public:
    ListedSource(int id, const os::Rect& bounds, std::vector<float> priorities)
        : SearchSource(bounds), id_(id), priorities_(std::move(priorities)) {}

    bool activate(std::int32_t x, std::int32_t y, SearchRequest& request) override {
        SearchSource::activate(x, y, request);
        limits.push_back(request.distanceLimit);
        // A source with nothing and no further distance leaves the limit.
        if (silent) return false;
        if (writeBack) {
            request.distanceLimit = *writeBack;
            writeBack.reset();
            return false;
        }
        const float limit = request.distanceLimit;
        if (next_ >= priorities_.size()) {
            request.distanceLimit = SearchRequest::kNothingLeft;
            return false;
        }
        if (priorities_[next_] < limit) return true;
        // A result right at the limit is still to come: above the limit, or
        // the cursor would take the source for finished.
        request.distanceLimit =
            std::max(priorities_[next_], std::nextafter(limit, SearchRequest::kNothingLeft));
        return false;
    }
    FoundObject* peek() override {
        if (current_ == nullptr && next_ < priorities_.size()) {
            current_ = FoundObject::acquire();
            current_->setPriority(priorities_[next_]);
            current_->tag = static_cast<std::uint32_t>(id_);
        }
        return current_;
    }
    FoundObject* advance() override {
        current_ = nullptr;
        ++next_;
        return peek();
    }

    int id() const { return id_; }
    // The distance limits of its activations.
    std::vector<float> limits;
    // Answered once, instead of its results, by the next activation.
    std::optional<float> writeBack;
    bool silent = false;

private:
    int id_;
    std::vector<float> priorities_;
    std::size_t next_ = 0;
    FoundObject* current_ = nullptr;
};

constexpr std::int32_t kCenterX = 100000000;
constexpr std::int32_t kCenterY = 300000000;

os::Rect around(std::int32_t dx) {
    return os::Rect(kCenterX + dx - 1000, kCenterY - 1000, kCenterX + dx + 1000, kCenterY + 1000);
}

// The metres from the center to the near edge of around(dx).
float metresTo(std::int32_t dx) {
    return os::geo::distance({kCenterX, kCenterY}, {kCenterX + dx - 1000, kCenterY});
}

// The offset of a map whose near edge lies about 50 km east of the center.
std::int32_t fiftyKilometres() {
    const float perUnit = metresTo(1001000) / 1000000.0f;
    return 1000 + static_cast<std::int32_t>(50000.0f / perUnit);
}

struct Result {
    int source;
    float priority;
    friend bool operator==(const Result&, const Result&) = default;
};

std::ostream& operator<<(std::ostream& out, const Result& r) { return out << r.source << "@" << r.priority; }

class Search {
public:
    explicit Search(std::vector<ListedSource*> sources, const std::uint8_t* stop = nullptr) {
        auto* cursor = new SearchCursor();
        for (ListedSource* s : sources) cursor->addSource(std::unique_ptr<SearchSource>(s));
        job = std::make_unique<SearchJob>(kCenterX, kCenterY, nullptr, os::PatternMatcher(), nullptr, cursor,
                                          stop, false);
    }
    std::vector<Result> take(std::size_t n) {
        std::vector<Result> out;
        for (std::size_t i = 0; i < n; ++i) {
            FoundObject* f = i == 0 && first_ ? job->current() : job->next();
            first_ = false;
            if (f == nullptr) break;
            out.push_back({static_cast<int>(f->tag), f->priority()});
        }
        return out;
    }
    std::unique_ptr<SearchJob> job;

private:
    bool first_ = true;
};

TEST(SearchJob, MergesTheSourcesByPriority) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::int32_t, std::vector<float>>> sources;
        std::vector<Result> expected;
    };
    const Case cases[] = {
        {"interleaved", {{0, {10, 30, 50}}, {0, {20, 40}}}, {{0, 10}, {1, 20}, {0, 30}, {1, 40}, {0, 50}}},
        {"a tie keeps the earlier source", {{0, {5, 7}}, {0, {5}}}, {{0, 5}, {1, 5}, {0, 7}}},
        {"an empty source", {{0, {}}, {0, {3}}}, {{1, 3}}},
        {"nothing at all", {{0, {}}, {500000, {}}}, {}},
        {"a far map's nearer result comes before a near map's far one",
         {{0, {1, 900000}}, {500000, {metresTo(500000) + 1}}},
         {{0, 1}, {1, metresTo(500000) + 1}, {0, 900000}}},
    };
    for (const Case& c : cases) {
        std::vector<ListedSource*> sources;
        for (std::size_t i = 0; i < c.sources.size(); ++i)
            sources.push_back(
                new ListedSource(static_cast<int>(i), around(c.sources[i].first), c.sources[i].second));
        Search search(sources);
        EXPECT_EQ(search.take(10), c.expected) << c.what;
        EXPECT_EQ(search.job->next(), nullptr) << c.what;
    }
}

TEST(SearchJob, WakesTheMapsAroundTheCenterAtOnceAndAFarMapOnlyWhenTheResultsReachIt) {
    const std::int32_t dx = fiftyKilometres();
    const float far = metresTo(dx);
    ASSERT_GT(far, 49000.0f);
    ASSERT_LT(far, 51000.0f);
    auto* a = new ListedSource(0, around(0), {100, 300, far + 9000});
    auto* b = new ListedSource(1, around(500), {200});
    auto* c = new ListedSource(2, around(dx), {far + 500});
    Search search({a, b, c});

    EXPECT_EQ(search.take(1), (std::vector<Result>{{0, 100}}));
    // Both maps that hold the center were asked in the first pass, which
    // reaches a metre.
    ASSERT_FALSE(a->limits.empty());
    ASSERT_FALSE(b->limits.empty());
    EXPECT_EQ(a->limits.front(), 1.0f);
    EXPECT_EQ(b->limits.front(), 1.0f);
    EXPECT_EQ(search.take(2), (std::vector<Result>{{1, 200}, {0, 300}}));
    EXPECT_TRUE(c->limits.empty());
    // The next result lies beyond the far map: it is asked before that
    // result is handed out, up to it.
    EXPECT_EQ(search.take(2), (std::vector<Result>{{2, far + 500}, {0, far + 9000}}));
    ASSERT_EQ(c->limits.size(), 1u);
    EXPECT_EQ(c->limits[0], far + 9000);
    EXPECT_EQ(search.job->next(), nullptr);
}

TEST(SearchJob, WakesAFarMapWhenNothingNearerIsLeft) {
    auto* a = new ListedSource(0, around(0), {});
    auto* c = new ListedSource(1, around(fiftyKilometres()), {metresTo(fiftyKilometres()) + 10});
    Search search({a, c});
    EXPECT_EQ(search.take(5), (std::vector<Result>{{1, metresTo(fiftyKilometres()) + 10}}));
}

TEST(SearchCursor, MovesASourceThatHasMoreLaterBehindTheNearerOnesAndDropsAFinishedOne) {
    // Two lie around the center: the first says it has more only at 5000 m,
    // the second has nothing and names no distance.  The third, a little
    // way off, has a result at 10 m.
    auto* later = new ListedSource(0, around(0), {6000});
    auto* done = new ListedSource(1, around(0), {});
    auto* near = new ListedSource(2, around(3000), {10});
    later->writeBack = 5000.0f;
    done->silent = true;
    SearchCursor cursor;
    cursor.addSource(std::unique_ptr<SearchSource>(later));
    cursor.addSource(std::unique_ptr<SearchSource>(done));
    cursor.addSource(std::unique_ptr<SearchSource>(near));
    SearchRequest request;
    cursor.setRequest(request);
    cursor.run(kCenterX, kCenterY);
    ASSERT_EQ(&cursor.source(2), near);
    ASSERT_EQ(near->priority(), metresTo(3000));
    ASSERT_LT(near->priority(), 100.0f);

    std::vector<SearchSource*> woken;
    const float step = near->priority() + 100;
    // The pass ends just before the source that waits for 5000 m.
    EXPECT_EQ(cursor.fetch(step, woken), 5000.0f - 0.01f);
    EXPECT_EQ(later->limits, (std::vector<float>{step}));
    ASSERT_EQ(cursor.sourceCount(), 2u);
    EXPECT_EQ(&cursor.source(0), near);
    EXPECT_EQ(&cursor.source(1), later);
    EXPECT_EQ(later->priority(), 5000.0f);
    EXPECT_FALSE(later->isActive());
    EXPECT_TRUE(near->isActive());
    EXPECT_EQ(woken, (std::vector<SearchSource*>{near}));
    EXPECT_EQ(cursor.waiting(), 1u);

    // Asked again, it names its result at 6000 m and waits once more.
    const float reach = 5000.0f - 0.01f;
    EXPECT_EQ(cursor.fetch(100, woken), 6000.0f - 0.01f);
    EXPECT_EQ(later->limits.back(), reach + 100.0f);
    EXPECT_TRUE(woken.empty());
    EXPECT_FALSE(near->isActive());
    EXPECT_EQ(later->priority(), 6000.0f);
    EXPECT_EQ(cursor.fetch(2000, woken), (6000.0f - 0.01f) + 2000.0f);
    EXPECT_EQ(woken, (std::vector<SearchSource*>{later}));
    EXPECT_TRUE(cursor.atEnd());
}

TEST(SearchJob, StopsWhenTheStopFlagIsSet) {
    std::uint8_t stop = 0;
    auto* a = new ListedSource(0, around(0), {1, 2, 3});
    auto* b = new ListedSource(1, around(fiftyKilometres()), {metresTo(fiftyKilometres()) + 1});
    Search search({a, b}, &stop);
    ASSERT_NE(search.job->current(), nullptr);
    stop = 1;
    // Even with a current result in hand.
    EXPECT_EQ(search.job->current(), nullptr);
    stop = 0;
    ASSERT_NE(search.job->next(), nullptr);
    EXPECT_EQ(search.job->next()->priority(), 3.0f);
    stop = 1;
    EXPECT_EQ(search.job->next(), nullptr);
    EXPECT_TRUE(b->limits.empty());

    // A cursor pass that meets the flag ends at the pass's limit.
    SearchCursor cursor;
    cursor.addSource(std::make_unique<ListedSource>(0, around(0), std::vector<float>{1}));
    SearchRequest request;
    request.stop = &stop;
    cursor.setRequest(request);
    cursor.run(kCenterX, kCenterY);
    std::vector<SearchSource*> woken;
    EXPECT_EQ(cursor.fetch(50, woken), 50.0f);
    EXPECT_TRUE(woken.empty());
    EXPECT_FALSE(cursor.atEnd());
}

TEST(SearchJob, TheLastJobClearsThePool) {
    SharedObjectList& pool = SharedObjectList::instance();
    pool.clear();
    auto first = std::make_unique<Search>(std::vector<ListedSource*>{new ListedSource(0, around(0), {1, 2})});
    {
        Search second({new ListedSource(0, around(0), {4})});
        ASSERT_NE(second.job->current(), nullptr);
        ASSERT_NE(first->job->current(), nullptr);
        EXPECT_EQ(pool.userCount(), 2u);
    }
    // The first job's results stay valid while it lives.
    EXPECT_EQ(pool.blockCount(), 1u);
    EXPECT_EQ(first->job->current()->priority(), 1.0f);
    first.reset();
    EXPECT_EQ(pool.blockCount(), 0u);
    EXPECT_EQ(pool.userCount(), 0u);
}

}  // namespace
}  // namespace map
