#include "services/friends/service/PendingRequest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace services {
namespace {

// Writes "name kind/id:code" per call and answers as told.
class Recorder final : public PendingRequestHandler {
public:
    Recorder(std::vector<std::string>& journal, std::string name, bool takes)
        : journal_(journal), name_(std::move(name)), takes_(takes) {}
    bool onResult(PendingRequest& request, std::int32_t code) override {
        journal_.push_back(name_ + " " + std::to_string(request.kind()) + "/" +
                           std::to_string(request.requestId()) + ":" + std::to_string(code));
        if (action) action(request);
        return takes_;
    }
    std::function<void(PendingRequest&)> action;

private:
    std::vector<std::string>& journal_;
    std::string name_;
    bool takes_;
};

class PendingRequestTableTest : public ::testing::Test {
protected:
    os::DateTime clock = os::DateTime::fromFields(2026, 3, 14, 12, 0, 0, 0, true);
    std::vector<std::string> journal;
    Recorder fallback{journal, "default", true};
    PendingRequestTable table{&fallback, [this] { return clock; }};
};

TEST_F(PendingRequestTableTest, TakeMatchesIdAndKindInTheOrderOfAdding) {
    table.add(3, 7, 15, nullptr);
    table.add(4, 7, 15, nullptr);
    table.add(5, 7, 15, nullptr);
    table.add(3, 8, 15, nullptr);

    EXPECT_FALSE(table.take(7, 9)) << "a kind that no entry of the id has";
    EXPECT_FALSE(table.take(9, PendingRequestTable::kAnyKind)) << "an id that no entry has";
    PendingRequestRef second = table.take(7, 4);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->kind(), 4);
    PendingRequestRef any = table.take(7, PendingRequestTable::kAnyKind);
    ASSERT_TRUE(any);
    EXPECT_EQ(any->kind(), 3) << "the first added of the id";
    EXPECT_FALSE(table.take(7, 3)) << "taken once only";
    EXPECT_EQ(table.size(), 2u);
    EXPECT_TRUE(journal.empty()) << "taking resolves nothing";
}

TEST_F(PendingRequestTableTest, ResolvingAsksTheOwnHandlerFirstAndTheDefaultForWhatItLeaves) {
    Recorder taking(journal, "own", true), leaving(journal, "own", false);
    table.add(1, 10, 15, &taking);
    table.add(2, 11, 15, &leaving);
    table.add(3, 12, 15, nullptr);
    for (std::uint32_t id : {10u, 11u, 12u}) table.resolve(*table.take(id, PendingRequestTable::kAnyKind), 6);
    EXPECT_EQ(journal,
              (std::vector<std::string>{"own 1/10:6", "own 2/11:6", "default 2/11:6", "default 3/12:6"}));
}

TEST_F(PendingRequestTableTest, SweepResolvesOnlyWhatIsPastItsDeadlineWith255) {
    table.add(1, 1, 15, nullptr);
    table.add(0, 2, 180, nullptr);
    // The sender's registration carries the same three things.
    Recorder own(journal, "own", true);
    table.addPending(3, PendingTerms{6, 15, &own});

    clock = clock.addSeconds(15);
    EXPECT_EQ(table.sweep(), 0u) << "a deadline equal to now has not passed";
    clock = clock.addSeconds(1);
    EXPECT_EQ(table.sweep(), 2u);
    EXPECT_EQ(journal, (std::vector<std::string>{"default 1/1:255", "own 6/3:255"}));
    EXPECT_EQ(table.size(), 1u);
    EXPECT_TRUE(table.take(2, 0)) << "the login's 180 s are still running";
}

TEST_F(PendingRequestTableTest, CancelAllResolvesEveryEntryWith254AndKeepsWhatAHandlerAddsMeanwhile) {
    Recorder own(journal, "own", false);
    own.action = [this](PendingRequest& request) {
        if (request.requestId() == 1) table.add(9, 99, 15, nullptr);
    };
    table.add(1, 1, 15, &own);
    table.add(2, 2, 15, nullptr);
    table.cancelAll();
    EXPECT_EQ(journal, (std::vector<std::string>{"own 1/1:254", "default 1/1:254", "default 2/2:254"}));
    EXPECT_EQ(table.size(), 1u);
    EXPECT_TRUE(table.take(99, 9)) << "added during the reset, not resolved by it";
}

TEST_F(PendingRequestTableTest, AHandlerMayKeepTheEntryAfterTheTableLetGoOfIt) {
    PendingRequestRef kept;
    Recorder keeper(journal, "own", true);
    keeper.action = [&](PendingRequest& request) {
        request.retain();
        kept = PendingRequestRef(&request);
    };
    table.add(4, 40, 15, &keeper);
    clock = clock.addSeconds(60);
    table.sweep();
    ASSERT_TRUE(kept);
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(kept->requestId(), 40u);
    EXPECT_EQ(os::DateTime::compare(kept->deadline(), clock.addSeconds(-45)), 0);
}

}  // namespace
}  // namespace services
