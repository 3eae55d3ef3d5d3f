/*
 * Checks what progress objects send to a fake application, which records each status call, under a
 * clock the tests move by hand. On the fixture's thread the calls are recorded at once; from
 * another thread they arrive as posted commands and are recorded on delivery. Most expectations
 * compare the list of reported values, so a throttled or ignored report shows up as a missing
 * number. The last test runs without the fixture, because it needs the application to be absent.
 */
#include "base/threads/Progress.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/system/Clock.h"
#include "base/testing/FakeApplication.h"

namespace os {
namespace {

using testing::FakeApplication;
using testing::StatusCall;

// Values reported to the application, in order.
std::vector<std::int32_t> reportedValues(FakeApplication& application) {
    std::vector<std::int32_t> values;
    for (const StatusCall& call : application.statusCalls())
        if (call.kind == StatusCall::Value) values.push_back(call.value);
    return values;
}

int countOf(FakeApplication& application, StatusCall::Kind kind) {
    int n = 0;
    for (const StatusCall& call : application.statusCalls()) n += call.kind == kind ? 1 : 0;
    return n;
}

// The clock is declared before the object that installs it, so it outlives the installation. It
// starts far above 0, the tick a new progress counts from, so the first report is held back by the
// step rule alone.
class ProgressTest : public ::testing::Test {
protected:
    ManualTickSource clock{100000};
    ScopedTickSource installed{clock};
    FakeApplication application;
};

TEST_F(ProgressTest, AnEmptyTitleIsSilent) {
    {
        Progress progress(String(), String(u"text"), 0, 100);
        EXPECT_TRUE(progress.isSilent());
        EXPECT_EQ(progress.statusId(), -1);
        progress.setValue(50, true);
        progress.setPercent(100, true);
        progress.setText(String(u"other"));
        // The child inherits the silence, so even a forced value goes nowhere.
        progress.subRange(0, 50, 0, 10)->setValue(10, true);
        EXPECT_FALSE(progress.isCancelled());
        progress.cancel();
        EXPECT_TRUE(progress.isCancelled());
    }
    // Checked after the scope ends, so that a stray end call from the destructor would be seen
    // too.
    EXPECT_TRUE(application.statusCalls().empty());
    EXPECT_TRUE(application.posted().empty());
}

TEST_F(ProgressTest, ShowsAnEntryForItsLifeWithTheCallersFlags) {
    const StatusFlagsRef flags = StatusFlags::make();
    std::int32_t id;
    {
        Progress progress(String(u"Loading"), String(u"maps"), 0, 10, flags);
        id = progress.statusId();
        EXPECT_NE(id, -1);
        progress.setText(String(u"roads"));
        EXPECT_FALSE(progress.isCancelled());
        // Closing stops the operation without setting the cancelled flag, which the two checks
        // below tell apart.
        flags->markClosed();  // the screen that showed it went away
        EXPECT_TRUE(progress.isCancelled());
        EXPECT_FALSE(flags->cancelled());
    }
    const std::vector<StatusCall> calls = application.statusCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, StatusCall::Begin);
    EXPECT_EQ(calls[0].id, id);
    EXPECT_EQ(calls[0].title, u"Loading");
    EXPECT_EQ(calls[0].text, u"maps");
    // The caller's own flags object is handed on, not a new one.
    EXPECT_EQ(calls[0].flags, flags);
    EXPECT_EQ(calls[1].kind, StatusCall::Text);
    EXPECT_EQ(calls[1].text, u"roads");
    EXPECT_EQ(calls[2].kind, StatusCall::End);
    EXPECT_EQ(calls[2].id, id);
    // Ids are a running count.
    Progress next(String(u"Next"), String(), 0, 1);
    EXPECT_GT(next.statusId(), id);
}

TEST_F(ProgressTest, ReportsOnlyFiveUnitsAndHalfASecondApartUnlessForced) {
    Progress progress(String(u"Search"), String(), 0, 1000);
    progress.setValue(3);   // shows 0: not 5 above the last report
    progress.setValue(40);  // shows 4
    EXPECT_TRUE(reportedValues(application).empty());
    progress.setValue(60);  // shows 6, and the clock is far from 0
    EXPECT_EQ(reportedValues(application), std::vector<std::int32_t>{6});
    progress.setValue(300);  // 30 shown, but too soon
    clock.advance(499);
    progress.setValue(300);
    EXPECT_EQ(reportedValues(application), std::vector<std::int32_t>{6});
    // Now exactly 500 ms after the report of 6, which is enough; 499 was not.
    clock.advance(1);
    progress.setValue(300);
    // No time has passed since the report of 30, so force alone lets this and the next two
    // through.
    progress.setValue(1000, true);
    progress.setValue(2000, true);  // clamped to the range
    progress.setValue(-50, true);
    EXPECT_EQ(reportedValues(application), (std::vector<std::int32_t>{6, 30, 100, 100, 0}));
    // After going back to 0 with force, a step of 5 is enough again.
    clock.advance(500);
    progress.setValue(50);
    // The forced -50 left 0 as the last value, so 5 just reaches the step.
    EXPECT_EQ(reportedValues(application).back(), 5);
}

TEST_F(ProgressTest, PercentsAndEmptyRanges) {
    Progress progress(String(u"Import"), String(), 0, 100);
    progress.setPercentOf(10, 20, 150, true);  // value 20
    progress.setPercentOf(10, 20, 50, true);   // value 15
    progress.setPercentOf(10, 20, -10, true);  // value 10
    progress.setInputRange(0, 1000);
    EXPECT_EQ(progress.minimum(), 0);
    EXPECT_EQ(progress.maximum(), 1000);
    // The percent follows the new input range: 250 of 0..1000 shows as 25.
    progress.setPercent(25, true);  // value 250
    progress.setInputRange(7, 7);
    progress.setValue(7, true);  // empty range: nothing
    progress.setPercent(100, true);
    EXPECT_EQ(reportedValues(application), (std::vector<std::int32_t>{20, 15, 10, 25}));
}

TEST_F(ProgressTest, ASubRangeMovesTheSameEntryWithinItsPart) {
    {
        Progress progress(String(u"Route"), String(), 0, 100);
        // Input 0..10 of the child now moves the entry from 50 to 75.
        Progress* first = progress.subRange(50, 75, 0, 10);
        EXPECT_EQ(first->statusId(), progress.statusId());
        EXPECT_EQ(first->outputStart(), 50);
        EXPECT_EQ(first->outputEnd(), 75);
        EXPECT_TRUE(first->text().isEmpty());
        // Half of the part: 50 + 25 * 0.5 = 62.5, reported as 62.
        first->setValue(5, true);
        first->setValue(10, true);
        first->setText(String(u"step"));
        first->cancel();
        EXPECT_TRUE(progress.isCancelled()) << "one cancel flag for the whole operation";

        // A second sub-range replaces the first; a reversed or outside part
        // is clamped.
        Progress* second = progress.subRange(90, 10, 0, 4);
        EXPECT_EQ(second->outputStart(), 90);
        EXPECT_EQ(second->outputEnd(), 90);
        Progress* third = progress.subRange(-20, 300, 0, 4);
        EXPECT_EQ(third->outputStart(), 0);
        EXPECT_EQ(third->outputEnd(), 100);
        // Positions count in the range of the third sub-range, 0..4: 2 is its middle, so the
        // nested part is 0..50 of the output.
        Progress* nested = third->subRange(0, 2, 0, 1);
        EXPECT_EQ(nested->outputEnd(), 50);
        nested->setValue(1, true);
    }
    // The second and third sub-ranges reported nothing; 50 is the end of the nested part.
    EXPECT_EQ(reportedValues(application), (std::vector<std::int32_t>{62, 75, 50}));
    EXPECT_EQ(countOf(application, StatusCall::Begin), 1);
    // Four sub-ranges were deleted along the way, yet the entry ended once, with the progress that
    // began it.
    EXPECT_EQ(countOf(application, StatusCall::End), 1);
    EXPECT_EQ(application.statusCalls().back().kind, StatusCall::End);
}

TEST_F(ProgressTest, ASubRangeOfAnEmptyRangeIsAPlainCopy) {
    Progress progress(String(u"Copy"), String(), 5, 5);
    Progress* sub = progress.subRange(0, 10, 0, 100);
    EXPECT_EQ(sub->minimum(), 5);
    EXPECT_EQ(sub->maximum(), 5);
    EXPECT_EQ(sub->outputStart(), 0);
    EXPECT_EQ(sub->outputEnd(), 100);
    // The copy has the empty range 5..5 as well, so even a forced value is ignored.
    sub->setValue(5, true);
    EXPECT_TRUE(reportedValues(application).empty());
}

TEST_F(ProgressTest, OnAnotherThreadTheEntryOperationsArePostedAsCommands) {
    std::int32_t id = 0;
    std::thread worker([&] {
        Progress progress(String(u"Update"), String(u"download"), 0, 10);
        // The id is known on the worker before the command that begins the entry is delivered.
        id = progress.statusId();
        progress.setValue(10, true);
        progress.setText(String(u"install"));
    });
    worker.join();
    EXPECT_EQ(application.postedIds(), (std::vector<std::int32_t>{39, 40, 40, 38}));
    // Joining the worker delivers nothing: the four commands wait until deliver runs them here. By
    // then the progress is gone, yet its title and texts must still arrive.
    EXPECT_TRUE(application.statusCalls().empty());
    EXPECT_EQ(application.deliver(), 4u);
    const std::vector<StatusCall> calls = application.statusCalls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].kind, StatusCall::Begin);
    EXPECT_EQ(calls[0].title, u"Update");
    EXPECT_EQ(calls[0].text, u"download");
    EXPECT_EQ(calls[1].kind, StatusCall::Value);
    EXPECT_EQ(calls[1].value, 100);
    EXPECT_EQ(calls[2].kind, StatusCall::Text);
    EXPECT_EQ(calls[2].text, u"install");
    EXPECT_EQ(calls[3].kind, StatusCall::End);
    for (const StatusCall& call : calls) EXPECT_EQ(call.id, id);
}

// A progress made before any application exists must accept each call quietly and not count as
// cancelled.
TEST(Progress, WorksWithoutAnApplication) {
    ASSERT_EQ(ApplicationBaseSeam::instance(), nullptr);
    Progress progress(String(u"Early"), String(), 0, 10);
    EXPECT_EQ(progress.statusId(), -1);
    progress.setValue(10, true);
    progress.setText(String(u"x"));
    progress.subRange(0, 5, 0, 1)->setValue(1, true);
    EXPECT_FALSE(progress.isCancelled());
}

}  // namespace
}  // namespace os
