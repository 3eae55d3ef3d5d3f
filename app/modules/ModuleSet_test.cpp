/*
 * Runs the combined traffic sources, the user jam source and the module set against fakes that
 * write each call they record into one shared log. A test sets numbers or flags on the fakes,
 * makes a call, then compares both the result and the log, so the order of calls and the members
 * left unasked are checked too. Destructors log as well, which is how ownership and the order of
 * deletion become visible. The tests of the set run in a fixture that installs fake traffic
 * services before a set is built, since the set fetches its sources through them in its
 * constructor.
 */
#include "app/modules/ModuleSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/content/ContentFolders.h"
#include "app/map/CurrentMapModule.h"
#include "app/modules/RoutingGraph.h"
#include "app/modules/StatusText.h"
#include "app/route/JamSource.h"
#include "app/route/RouteOptions.h"
#include "app/testing/EmptyMaps.h"
#include "app/testing/FreshSettings.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/Exception.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"
#include "settings/Settings.h"

namespace app {
namespace {

using Log = std::vector<std::string>;

// Puts the log on one line with single blanks between entries, so that an expected order of calls
// can be written as one string. An empty log gives an empty string, which is how a case says that
// nobody was asked.
std::string joined(const Log& log) {
    std::string out;
    for (const std::string& entry : log) out += (out.empty() ? "" : " ") + entry;
    return out;
}

// Answers each operation with the number set for it (0 when none is), and
// logs "name:operation" for every call it gets.
class FakeSource : public TrafficSource {
public:
    // The log is kept by reference and written to once more by the destructor, so it has to be
    // declared before the source and outlive it.
    FakeSource(std::string name, Log& log) : name_(std::move(name)), log_(log) {}
    ~FakeSource() override { log_.push_back(name_ + ":deleted"); }

    // Logs the request first, so a refusal shows up too, and returns null unless child is set. A
    // child carries its parent's name with an apostrophe and writes to the same log: source A
    // makes A', whose deletion reads "A':deleted". The parent's kinds are copied through answer(),
    // not ask(), to keep that lookup out of the log.
    std::unique_ptr<TrafficSource> createMapSource(std::int32_t mapNumber, std::int32_t purpose) override {
        note("createMapSource");
        if (!child) return nullptr;
        auto made = std::make_unique<FakeSource>(name_ + "'", log_);
        made->answers["hasData"] = childHasData ? 1 : 0;
        made->answers["kinds"] = answer("kinds");
        made->extra = childExtra;
        made->childArguments = std::to_string(mapNumber) + " " + std::to_string(purpose);
        return made;
    }
    // The comma operator logs the call first and then yields the pointer as the result; the two
    // accessors below do the same.
    JamValueAccessor* weightsAccessor() override { return note("weightsAccessor"), weights; }
    JamLevelAccessor* levelsAccessor() override { return note("levelsAccessor"), nullptr; }
    JamValueAccessor* jamAccessor() override { return note("jamAccessor"), jam; }
    // Not logged: a combination asks it once, when it is made.
    JamExtraAccessor* extraAccessor() override { return extra; }
    // Level 0 is a real answer, so a missing entry can't stand for it as it does in the other
    // operations. Without an entry the fake returns kNoInformation and leaves a and b alone. With
    // one it writes both values, even when the level set is itself 5.
    std::int32_t jamLevel(std::uint32_t, std::int32_t& a, std::int32_t& b) override {
        note("jamLevel");
        if (answers.count("jamLevel") == 0) return kNoInformation;
        a = answer("a");
        b = answer("b");
        return answer("jamLevel");
    }
    void prepareRegion(LocationIndex*, const os::Rect&) override { note("prepareRegion"); }
    void stop() override { note("stop"); }
    // Logged before the throw, so that an attempt to start which fails can still be counted in the
    // log.
    void start() override {
        note("start");
        if (startThrows) throw os::Exception(u"cannot start");
    }
    void holdData(std::int32_t flag) override { note("holdData" + std::to_string(flag)); }
    void waitData() override { note("waitData"); }
    // The mask becomes part of the entry, as in "hasData8", so a test sees which kinds the caller
    // asked about.
    bool hasData(std::int32_t mask) override {
        note("hasData" + std::to_string(mask));
        return answer("hasData") != 0;
    }
    // Throws before anything is logged, unlike start(). A test with a failing status can therefore
    // expect an empty log and read any entry as a call made after the failure.
    std::int32_t statusLevel() override {
        if (statusThrows) throw os::IOException(u"gone");
        return ask("statusLevel");
    }
    std::int32_t dataVersion() override { return ask("dataVersion"); }
    void statusText(os::String& out) override { out = text("statusText"); }
    void infoText(os::String& out) override { out = text("infoText"); }
    void updateNow() override { note("updateNow"); }
    bool applyPendingData() override { return ask("applyPendingData") != 0; }
    std::int32_t trafficScore() override { return ask("trafficScore"); }
    std::int32_t kinds() override { return ask("kinds"); }
    bool matchesRouteOptions(const RouteOptions&) override { return ask("matches") != 0; }
    void drawJams(const os::Rect&, JamLevelVisitor&, std::int32_t) override { note("drawJams"); }
    // Turns one number into a rectangle that differs for each member: 1 gives 1,-1,10,1 and 3
    // gives 3,-3,30,3. With 0 the answer is false and out is left untouched.
    bool bounds(os::Rect& out) override {
        const std::int32_t n = ask("bounds");
        if (n == 0) return false;
        out = os::Rect(n, -n, n * 10, n);
        return true;
    }
    // Answers true with 1 on purpose, the opposite of what a combination returns, so a call passed
    // on to a member would change the result as well as the log.
    bool speedClass(std::int32_t, std::int32_t, std::int32_t& out) override {
        note("speedClass");
        out = 1;
        return true;
    }
    void enumerateEvents(const os::Rect&, TrafficEventSink&) override { note("enumerateEvents"); }
    void resetNotice() override { note("resetNotice"); }
    bool hasNotice() override { return ask("hasNotice") != 0; }

    // Keyed by the operation's name, plus "a" and "b" for the two values that jamLevel hands back.
    // A key that is absent reads as 0.
    std::map<std::string, std::int32_t> answers;
    // The accessors handed out are not owned; the test that sets them keeps them alive. childExtra
    // goes to the sources made by createMapSource and not to this one.
    JamValueAccessor* weights = nullptr;
    JamValueAccessor* jam = nullptr;
    JamExtraAccessor* extra = nullptr;
    JamExtraAccessor* childExtra = nullptr;
    bool child = false;
    bool childHasData = false;
    bool startThrows = false;
    bool statusThrows = false;
    std::string childArguments;

private:
    void note(const std::string& operation) { log_.push_back(name_ + ":" + operation); }
    // Looks up with find so that reading never adds a key. jamLevel tells "not set" from 0 by
    // whether the key exists, and operator[] would blur the two.
    std::int32_t answer(const std::string& operation) const {
        auto found = answers.find(operation);
        return found == answers.end() ? 0 : found->second;
    }
    std::int32_t ask(const std::string& operation) {
        note(operation);
        return answer(operation);
    }
    // The text is the name followed by the number, so 3 set on C gives "C3", while 0 gives an
    // empty string. Joined texts thus show which members contributed and in what order.
    os::String text(const std::string& operation) {
        note(operation);
        if (answer(operation) == 0) return os::String();
        const std::string bytes = name_ + std::to_string(answer(operation));
        return os::fromUtf8(bytes.data(), bytes.size());
    }

    std::string name_;
    Log& log_;
};

// A value accessor that only has to be told apart from another.
class MarkerValueAccessor final : public JamValueAccessor {
public:
    // Tests compare only the address of this object, so the bodies are the least that the
    // interface accepts.
    void clearRecords() override {}
    void updateRecords(const std::vector<std::uint32_t>&, const std::vector<std::uint32_t>&,
                       JamRecordSource&) override {}
    std::uint32_t recordCount() override { return 0; }
    bool getRecord(std::uint32_t, Record&) override { return false; }
    void clearValues() override {}
    std::uint32_t appendValues(const std::vector<std::uint32_t>&) override { return 0; }
    void addKey(std::uint32_t, std::uint32_t) override {}
    std::uint32_t getValues(std::uint32_t, std::vector<std::uint32_t>&) override { return 0; }
    std::uint8_t tagByte() override { return 255; }
    void setTagByte(std::uint8_t) override {}
};

class NoVisitor final : public JamLevelVisitor {
public:
    void visitLevel(std::uint32_t, std::uint8_t, std::int32_t) override {}
};

class NoSink final : public TrafficEventSink {
public:
    void add(const os::Point&, const StatusText&) override {}
};

// A default rectangle is printed as a word, which keeps it apart from one whose corners were
// really set.
std::string rectText(const os::Rect& r) {
    if (r == os::Rect()) return "empty";
    return std::to_string(r.x0) + "," + std::to_string(r.y0) + "," + std::to_string(r.x1) + "," +
           std::to_string(r.y1);
}

// Each row sets the numbers of three members, makes one call and states both the result and the
// exact calls the members saw. The second part is what tells a rule that stops early from one that
// asks everybody: with hasNotice set to 1, 1, 0 only A may appear in the log. The sum of versions
// is also checked at the limit, where 2147483647 + 2 has to come out as INT32_MIN + 1.
TEST(CombinedTrafficSourceTest, CombinesTheAnswersOfItsMembersByTheRuleOfEachOperation) {
    using Answers = std::map<std::string, std::vector<std::int32_t>>;  // one per member A, B, C
    struct Case {
        const char* name;
        Answers answers;
        std::function<std::string(CombinedTrafficSource&)> call;
        // The outcome as text, so that rows returning numbers, flags, strings or rectangles fit
        // the same table.
        std::string result;
        // The joined log expected after the call; an empty string means that no member may be
        // asked.
        std::string asked;
    };
    auto number = [](std::int32_t n) { return std::to_string(n); };
    auto flag = [](bool b) { return std::string(b ? "true" : "false"); };
    // Makes the call for operations that fill a string. The member pointer is captured by value
    // because the parameter holding it is gone by the time the row runs.
    auto text = [](void (CombinedTrafficSource::*operation)(os::String&)) {
        return [operation](CombinedTrafficSource& c) {
            // Starts with a text of its own, so that an operation which appended to its argument
            // would leave "old" in the result.
            os::String out(u"old");
            (c.*operation)(out);
            return os::testing::toUtf8(out);
        };
    };
    // The rows capture these three objects by reference, so they must stay alive until the loop
    // over the cases has ended.
    const RouteOptions options;
    NoVisitor visitor;
    NoSink sink;
    const Case cases[] = {
        {"jamLevel: the first answer that is not 5, with its values",
         {{"jamLevel", {5, 0, 3}}, {"a", {7, 2, 9}}, {"b", {7, 8, 9}}},
         [&](CombinedTrafficSource& c) {
             // A answers 5 and still writes 7/7 here, so the values expected from B, 2/8, also
             // show that what an uninformed member left behind is overwritten. B's level 0 ends
             // the search and C is not reached.
             std::int32_t a = 1, b = 1;
             const std::int32_t level = c.jamLevel(12, a, b);
             return number(level) + " " + number(a) + "/" + number(b);
         },
         "0 2/8",
         "A:jamLevel B:jamLevel"},
        {"jamLevel: 5 when nobody knows",
         {},
         [&](CombinedTrafficSource& c) {
             std::int32_t a = 1, b = 1;
             return number(c.jamLevel(12, a, b));
         },
         "5",
         "A:jamLevel B:jamLevel C:jamLevel"},
        {"statusLevel: the highest from 0",
         {{"statusLevel", {3, 5, -4}}},
         [&](CombinedTrafficSource& c) { return number(c.statusLevel()); },
         "5",
         "A:statusLevel B:statusLevel C:statusLevel"},
        {"statusLevel: negatives give 0",
         {{"statusLevel", {-1, -3, -4}}},
         [&](CombinedTrafficSource& c) { return number(c.statusLevel()); },
         "0",
         "A:statusLevel B:statusLevel C:statusLevel"},
        {"dataVersion: the sum",
         {{"dataVersion", {1, 10, 100}}},
         [&](CombinedTrafficSource& c) { return number(c.dataVersion()); },
         "111",
         "A:dataVersion B:dataVersion C:dataVersion"},
        {"dataVersion: the sum wraps at 32 bits",
         {{"dataVersion", {INT32_MAX, 2, 0}}},
         [&](CombinedTrafficSource& c) { return number(c.dataVersion()); },
         number(INT32_MIN + 1),
         "A:dataVersion B:dataVersion C:dataVersion"},
        {"trafficScore: the highest",
         {{"trafficScore", {4, 9, 9}}},
         [&](CombinedTrafficSource& c) { return number(c.trafficScore()); },
         "9",
         "A:trafficScore B:trafficScore C:trafficScore"},
        {"kinds: OR",
         {{"kinds", {8, 1, 2}}},
         [&](CombinedTrafficSource& c) { return number(c.kinds()); },
         "11",
         "A:kinds B:kinds C:kinds"},
        {"statusText: joined in order, replacing what was there",
         {{"statusText", {1, 0, 3}}},
         text(&CombinedTrafficSource::statusText),
         "A1C3",
         "A:statusText B:statusText C:statusText"},
        {"infoText: joined in order",
         {{"infoText", {2, 4, 0}}},
         text(&CombinedTrafficSource::infoText),
         "A2B4",
         "A:infoText B:infoText C:infoText"},
        {"applyPendingData: stops at the first true",
         {{"applyPendingData", {0, 1, 1}}},
         [&](CombinedTrafficSource& c) { return flag(c.applyPendingData()); },
         "true",
         "A:applyPendingData B:applyPendingData"},
        {"applyPendingData: false when none",
         {},
         [&](CombinedTrafficSource& c) { return flag(c.applyPendingData()); },
         "false",
         "A:applyPendingData B:applyPendingData C:applyPendingData"},
        {"hasNotice: stops at the first true",
         {{"hasNotice", {1, 1, 0}}},
         [&](CombinedTrafficSource& c) { return flag(c.hasNotice()); },
         "true",
         "A:hasNotice"},
        {"hasData: only members of a kind in the mask are asked",
         {{"kinds", {1, 8, 8}}, {"hasData", {1, 0, 1}}},
         [&](CombinedTrafficSource& c) { return flag(c.hasData(8)); },
         "true",
         "A:kinds B:kinds B:hasData8 C:kinds C:hasData8"},
        {"hasData: false when no member of the kind has data",
         {{"kinds", {1, 8, 2}}, {"hasData", {1, 0, 1}}},
         [&](CombinedTrafficSource& c) { return flag(c.hasData(8)); },
         "false",
         "A:kinds B:kinds B:hasData8 C:kinds"},
        {"bounds: the union of the members that answer",
         {{"bounds", {1, 0, 3}}},
         [&](CombinedTrafficSource& c) {
             // The rectangle starts out filled to show that its old content takes no part in the
             // union. A gives 1,-1,10,1 and C gives 3,-3,30,3, which together make 1,-3,30,3; had
             // the starting 1,2,3,4 been included, the last number would be 4.
             os::Rect r(1, 2, 3, 4);
             const bool answered = c.bounds(r);
             return flag(answered) + " " + rectText(r);
         },
         "true 1,-3,30,3",
         "A:bounds B:bounds C:bounds"},
        {"bounds: true even when empty",
         {},
         [&](CombinedTrafficSource& c) {
             // Starts filled again: with no member answering, the call still returns true and has
             // to reset the rectangle to the empty one.
             os::Rect r(1, 2, 3, 4);
             const bool answered = c.bounds(r);
             return flag(answered) + " " + rectText(r);
         },
         "true empty",
         "A:bounds B:bounds C:bounds"},
        {"matchesRouteOptions: true, nobody asked",
         {{"matches", {0, 0, 0}}},
         [&](CombinedTrafficSource& c) { return flag(c.matchesRouteOptions(options)); },
         "true",
         ""},
        {"speedClass: false, nobody asked",
         {},
         [&](CombinedTrafficSource& c) {
             // A value the fakes never write. It must still be there afterwards, as a member that
             // was asked would have put 1 in its place.
             std::int32_t out = -1;
             return flag(c.speedClass(100, 50, out)) + " " + number(out);
         },
         "false -1",
         ""},
        {"levelsAccessor: null, nobody asked",
         {},
         [&](CombinedTrafficSource& c) { return flag(c.levelsAccessor() != nullptr); },
         "false",
         ""},
        {"enumerateEvents: nobody asked",
         {},
         [&](CombinedTrafficSource& c) {
             return c.enumerateEvents(os::Rect(0, 0, 9, 9), sink), std::string();
         },
         "",
         ""},
        {"the other operations reach every member in order",
         {},
         [&](CombinedTrafficSource& c) {
             // The fakes ignore the road data, so null is enough here. What the row checks is that
             // each operation finishes with A, B and C before the next one begins.
             c.prepareRegion(nullptr, os::Rect(0, 0, 9, 9));
             c.holdData(1);
             c.waitData();
             c.updateNow();
             c.drawJams(os::Rect(0, 0, 9, 9), visitor, 1);
             c.resetNotice();
             c.start();
             c.stop();
             return std::string();
         },
         "",
         "A:prepareRegion B:prepareRegion C:prepareRegion A:holdData1 B:holdData1 C:holdData1 "
         "A:waitData B:waitData C:waitData A:updateNow B:updateNow C:updateNow "
         "A:drawJams B:drawJams C:drawJams A:resetNotice B:resetNotice C:resetNotice "
         "A:start B:start C:start A:stop B:stop C:stop"},
    };
    // Log and sources are made anew for each row, so that neither entries nor numbers carry over
    // to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        FakeSource a("A", log), b("B", log), cc("C", log);
        FakeSource* all[] = {&a, &b, &cc};
        // Each list in a row must hold three numbers, as the loop reads indexes 0 to 2 without a
        // check.
        for (const auto& [operation, values] : c.answers)
            for (std::size_t i = 0; i < 3; ++i) all[i]->answers[operation] = values[i];
        {
            // The inner block ends the combination while its members are still alive. Making it
            // adds nothing to the log, because the only thing asked of the fakes then is their
            // extra accessor, which they don't log.
            CombinedTrafficSource combination({&a, &b, &cc}, false);
            EXPECT_EQ(c.call(combination), c.result);
            EXPECT_EQ(joined(log), c.asked);
            // Cleared so that anything found after the block can only come from the combination's
            // destructor; a member deleted there would show as "A:deleted".
            log.clear();
        }
        // Members it does not own outlive it: its end deletes none.
        EXPECT_TRUE(log.empty()) << joined(log);
    }
}

// B and C both have a weights accessor, so the search must stop at B, while only C has a jam
// accessor and all three are asked. The two searches are separate: B being chosen for weights does
// not make it the choice for jams.
TEST(CombinedTrafficSourceTest, TheValueAccessorsAreTheFirstMembersThatHaveOne) {
    Log log;
    FakeSource a("A", log), b("B", log), c("C", log);
    MarkerValueAccessor first, second;
    b.weights = &first;
    c.weights = &second;
    c.jam = &second;
    CombinedTrafficSource combination({&a, &b, &c}, false);
    EXPECT_EQ(combination.weightsAccessor(), &first);
    EXPECT_EQ(combination.jamAccessor(), &second);
    EXPECT_EQ(joined(log), "A:weightsAccessor B:weightsAccessor A:jamAccessor B:jamAccessor C:jamAccessor");

    CombinedTrafficSource none({}, false);
    EXPECT_EQ(none.weightsAccessor(), nullptr);
    EXPECT_EQ(none.jamAccessor(), nullptr);
}

// The edge rules of the combination: nothing to combine, and the online
// jams' "no information" giving way to the TMC source behind them.
TEST(CombinedTrafficSourceTest, AnEmptyCombinationKnowsNothingAndTmcFillsInWhereJamsDoNot) {
    // With no members each operation falls back to its starting value: 5 for the level, 0 for
    // status, version and kinds, empty texts and an empty rectangle. bounds() still returns true,
    // so a caller can't take true to mean that there is an area.
    CombinedTrafficSource empty({}, false);
    std::int32_t a = 1, b = 1;
    EXPECT_EQ(empty.jamLevel(3, a, b), TrafficSource::kNoInformation);
    EXPECT_EQ(empty.statusLevel(), 0);
    EXPECT_EQ(empty.dataVersion(), 0);
    os::String status(u"x"), info(u"y");
    empty.statusText(status);
    empty.infoText(info);
    EXPECT_TRUE(status.isEmpty());
    EXPECT_TRUE(info.isEmpty());
    EXPECT_FALSE(empty.hasData(TrafficKind::kAll));
    os::Rect r(1, 2, 3, 4);
    EXPECT_TRUE(empty.bounds(r));
    EXPECT_EQ(r, os::Rect());
    EXPECT_EQ(empty.createMapSource(0, 0), nullptr);
    EXPECT_EQ(empty.kinds(), 0);
    // The extra accessor exists even with nothing behind it, so the pointer is not null and its
    // lookups answer "no information".
    ASSERT_NE(empty.extraAccessor(), nullptr);
    EXPECT_EQ(empty.extraAccessor()->jamClass(3, a, b), TrafficSource::kNoInformation);

    struct Case {
        std::int32_t jams;
        std::int32_t tmc;
        std::int32_t combined;
    };
    // Only 5 lets the second source speak: 5 over 3 gives 3. Any other level wins by coming first,
    // whatever its size, so 2 over 3 gives 2 and 0 over 4 gives 0.
    const Case cases[] = {{5, 3, 3}, {5, 5, 5}, {2, 3, 2}, {0, 4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.jams) + " over " + std::to_string(c.tmc));
        Log log;
        FakeSource jams("jams", log), tmc("tmc", log);
        jams.answers["jamLevel"] = c.jams;
        tmc.answers["jamLevel"] = c.tmc;
        CombinedTrafficSource combination({&jams, &tmc}, false);
        EXPECT_EQ(combination.jamLevel(3, a, b), c.combined);
    }
}

// The three members cover the three outcomes: A's map source has data and is kept, B's has none
// and is dropped, and C returns null. Children are asked with mask 63, so data of any kind is
// enough to keep one.
TEST(CombinedTrafficSourceTest, AMapSourceCombinesTheMembersMapSourcesWithDataAndDeletesThem) {
    Log log;
    FakeSource a("A", log), b("B", log), c("C", log);
    a.child = true;
    a.childHasData = true;
    b.child = true;  // an answer without data is deleted at once
    CombinedTrafficSource combination({&a, &b, &c}, false);

    std::unique_ptr<TrafficSource> made = combination.createMapSource(7, 2);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(joined(log),
              "A:createMapSource A':hasData63 B:createMapSource B':hasData63 B':deleted C:createMapSource");
    // The result is typed as a plain source; the cast is needed to look at the members and the
    // ownership.
    auto* perMap = dynamic_cast<CombinedTrafficSource*>(made.get());
    ASSERT_NE(perMap, nullptr);
    ASSERT_EQ(perMap->members().size(), 1u);
    // The kept member was made by FakeSource, which is what makes the static cast valid. It
    // remembers both arguments, so "7 2" shows that map number and purpose were passed on
    // unchanged and in order.
    EXPECT_EQ(static_cast<FakeSource*>(perMap->members()[0])->childArguments, "7 2");
    EXPECT_TRUE(perMap->ownsMembers());
    EXPECT_FALSE(perMap->active());
    log.clear();
    // Deleting the result must delete A' and nothing else: the sources it was made from belong to
    // the test and stay.
    made.reset();
    EXPECT_EQ(log, (Log{"A':deleted"}));

    // No answer with data: null, and every answer deleted.
    a.childHasData = false;
    log.clear();
    EXPECT_EQ(combination.createMapSource(1, 0), nullptr);
    EXPECT_EQ(joined(log),
              "A:createMapSource A':hasData63 A':deleted B:createMapSource B':hasData63 B':deleted "
              "C:createMapSource");
}

// An extra accessor that logs what reaches it and answers as set.
class FakeExtraAccessor final : public JamExtraAccessor {
public:
    FakeExtraAccessor(std::string name, Log& log) : name_(std::move(name)), log_(log) {}

    // Writes a and b only along with a real answer, so that values seen by the caller can be
    // traced to the accessor that knew.
    std::int32_t jamClass(std::uint32_t, std::int32_t& a, std::int32_t& b) override {
        note("jamClass");
        if (jamClassAnswer != TrafficSource::kNoInformation) a = b = 64;
        return jamClassAnswer;
    }
    // Reports its own level as the element too, so the elements a visitor collects name the
    // accessors that were visited, in order.
    void visitLevels(const os::Rect&, JamLevelVisitor& visitor, std::int32_t flags) override {
        note("visitLevels" + std::to_string(flags));
        visitor.visitLevel(level, level, 0);
    }
    bool byteMapValue(std::uint32_t, std::uint8_t& out) override { return query("byteMapValue", out); }
    void setByteMapValue(std::uint32_t, std::uint8_t) override { note("setByteMapValue"); }
    void removeByteMapValue(std::uint32_t) override { note("removeByteMapValue"); }
    void clearMap() override { note("clearMap"); }
    void setCoarseMap(const std::vector<std::uint32_t>&, std::uint32_t) override { note("setCoarseMap"); }
    bool shiftByte(std::uint8_t& out) override { return query("shiftByte", out); }
    bool coarseValue(std::uint32_t, std::uint8_t& out) override { return query("coarseValue", out); }
    void applyRecord(const JamChangeRecord&, const std::vector<std::uint32_t>&) override {
        note("applyRecord");
    }
    // The list queries reuse the single byte of query(): when found, the caller's list is replaced
    // by one entry holding level, otherwise it keeps what it had.
    bool pathsAt(std::uint32_t, std::uint32_t, std::uint32_t, std::vector<std::uint32_t>& out) override {
        std::uint8_t value = 0;
        const bool found = query("pathsAt", value);
        if (found) out = {value};
        return found;
    }
    bool recordElements(std::uint32_t, std::vector<std::uint32_t>& out) override {
        std::uint8_t value = 0;
        const bool found = query("recordElements", value);
        if (found) out = {value};
        return found;
    }
    void clearRecords() override { note("clearRecords"); }
    void rebuildIndexes() override { note("rebuildIndexes"); }
    bool parameterA(std::uint8_t& out) override { return query("parameterA", out); }
    void setParameterA(std::uint8_t) override { note("setParameterA"); }

    std::int32_t jamClassAnswer = TrafficSource::kNoInformation;
    bool answers = false;
    std::uint8_t level = 0;

private:
    void note(const std::string& what) { log_.push_back(name_ + ":" + what); }
    // Shared by the queries that return a flag. The output is written only together with true,
    // which the test relies on when it expects its starting 99 to survive a query that nobody
    // answered.
    bool query(const std::string& what, std::uint8_t& out) {
        note(what);
        if (answers) out = level;
        return answers;
    }
    std::string name_;
    Log& log_;
};

class CollectingVisitor final : public JamLevelVisitor {
public:
    void visitLevel(std::uint32_t element, std::uint8_t, std::int32_t) override { seen.push_back(element); }
    std::vector<std::uint32_t> seen;
};

// Only A and C have an extra accessor, and the missing one of B must not take a place in the list.
// The reads go from a to c, and the writes at the end must reach neither of them.
TEST(CombinedTrafficSourceTest, TheExtraAccessorReadsThroughTheMembersAndWritesNothing) {
    Log log;
    FakeSource a("A", log), b("B", log), c("C", log);
    FakeExtraAccessor ea("a", log), ec("c", log);
    ea.level = 1;
    ec.level = 3;
    a.extra = &ea;
    c.extra = &ec;  // B has none: it is left out
    CombinedTrafficSource combination({&a, &b, &c}, false);
    JamExtraAccessor* extra = combination.extraAccessor();
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(combination.extraAccessor(), extra) << "made once, with the combination";

    std::int32_t x = 1, y = 1;
    // Neither accessor knows anything at first, so both are asked. After c is given an answer a
    // still comes first and is asked again, hence the four entries below.
    EXPECT_EQ(extra->jamClass(9, x, y), TrafficSource::kNoInformation);
    ec.jamClassAnswer = 2;
    EXPECT_EQ(extra->jamClass(9, x, y), 2);
    EXPECT_EQ(x, 64);
    EXPECT_EQ(joined(log), "a:jamClass c:jamClass a:jamClass c:jamClass");

    log.clear();
    CollectingVisitor visitor;
    extra->visitLevels(os::Rect(0, 0, 9, 9), visitor, 1);
    EXPECT_EQ(visitor.seen, (std::vector<std::uint32_t>{1, 3}));
    EXPECT_EQ(joined(log), "a:visitLevels1 c:visitLevels1");

    // Each query answers at the first member that answers true.
    using Query = std::function<bool(std::uint8_t&)>;
    // Shared by the two list queries. It can still hold the result of an earlier one, so it is
    // read only after a query has returned true.
    std::vector<std::uint32_t> list;
    const std::pair<const char*, Query> queries[] = {
        {"byteMapValue", [&](std::uint8_t& out) { return extra->byteMapValue(4, out); }},
        {"shiftByte", [&](std::uint8_t& out) { return extra->shiftByte(out); }},
        {"coarseValue", [&](std::uint8_t& out) { return extra->coarseValue(4, out); }},
        {"pathsAt",
         [&](std::uint8_t& out) {
             const bool found = extra->pathsAt(1, 2, 3, list);
             if (found) out = static_cast<std::uint8_t>(list.at(0));
             return found;
         }},
        {"recordElements",
         [&](std::uint8_t& out) {
             const bool found = extra->recordElements(1, list);
             if (found) out = static_cast<std::uint8_t>(list.at(0));
             return found;
         }},
        {"parameterA", [&](std::uint8_t& out) { return extra->parameterA(out); }},
    };
    // Each query goes through three rounds: nobody answers, only c answers, then both do. The
    // results are an untouched 99, then 3 from c, then 1 from a, and in the last round c must not
    // be asked at all.
    for (const auto& [name, query] : queries) {
        SCOPED_TRACE(name);
        const std::string op(name);
        ea.answers = ec.answers = false;
        std::uint8_t out = 99;
        log.clear();
        EXPECT_FALSE(query(out));
        EXPECT_EQ(out, 99);
        EXPECT_EQ(joined(log), "a:" + op + " c:" + op);
        ec.answers = true;
        log.clear();
        EXPECT_TRUE(query(out));
        EXPECT_EQ(out, 3);
        ea.answers = true;
        log.clear();
        EXPECT_TRUE(query(out));
        EXPECT_EQ(out, 1);
        EXPECT_EQ(joined(log), "a:" + op);
    }

    // A combination is read, never written through.
    log.clear();
    // Both accessors would log each of these calls, so the empty log shows that nothing was passed
    // on.
    extra->setByteMapValue(1, 2);
    extra->removeByteMapValue(1);
    extra->clearMap();
    extra->setCoarseMap({1, 2}, 3);
    extra->applyRecord(JamChangeRecord{}, {1});
    extra->clearRecords();
    extra->rebuildIndexes();
    extra->setParameterA(4);
    EXPECT_TRUE(log.empty()) << joined(log);
}

// The members themselves have no extra accessor, but A's map source does. The combination made for
// a map must therefore collect accessors from its own members, not take over the list of the
// combination that made it.
TEST(CombinedTrafficSourceTest, AMapSourcesExtraAccessorIsOverItsMembersMapSources) {
    Log log;
    FakeSource a("A", log), b("B", log);
    FakeExtraAccessor ea("a", log);
    ea.jamClassAnswer = 1;
    a.child = b.child = true;
    a.childHasData = b.childHasData = true;
    a.childExtra = &ea;
    CombinedTrafficSource combination({&a, &b}, false);
    EXPECT_EQ(dynamic_cast<CombinedJamAccessor*>(combination.extraAccessor())->members().size(), 0u);
    std::unique_ptr<TrafficSource> made = combination.createMapSource(3, 0);
    ASSERT_NE(made, nullptr);
    auto* accessor = dynamic_cast<CombinedJamAccessor*>(made->extraAccessor());
    ASSERT_NE(accessor, nullptr);
    // B's map source is a member as well but has no extra accessor, so the list holds one entry
    // for two members.
    EXPECT_EQ(accessor->members(), (std::vector<JamExtraAccessor*>{&ea}));
    std::int32_t x = 1, y = 1;
    EXPECT_EQ(made->extraAccessor()->jamClass(2, x, y), 1);
}

// Ids split in two ways. Below 0x80000000 the low 26 bits are the local id and the bits above give
// maps 0 to 31: 0x04000007 is map 1, id 7. From 0x80000000 on the local id has 24 bits and the map
// numbers go on from 32: 0x81000002 is map 33, id 2. The rows sit on both sides of that border and
// near the top of the range.
TEST(ElementIdTest, SplitsIntoMapNumberAndLocalId) {
    struct Case {
        std::uint32_t id;
        std::int32_t mapNumber;
        std::uint32_t localId;
    };
    const Case cases[] = {
        {0x00000005u, 0, 5},  {0x04000007u, 1, 7},  {0x7FFFFFFFu, 31, 0x03FFFFFFu},
        {0x80000000u, 32, 0}, {0x81000002u, 33, 2}, {0xFFFFFFFEu, 159, 0x00FFFFFEu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Starts at -1 so that map 0 in the first row has to be written and can't be there by
        // chance. The decoding call below fills it in, so it must run before the map number is
        // compared.
        std::int32_t mapNumber = -1;
        EXPECT_EQ(RoutingGraph::decodeElementId(c.id, mapNumber), c.localId);
        EXPECT_EQ(mapNumber, c.mapNumber);
    }
}

// ---- the set, over fake traffic services ----

class FakeJamStore final : public JamStore {
    class Table final : public JamTable {
    public:
        // Carries its map number into each entry, so a test sees which map's table a value went
        // to.
        Table(std::int32_t map, Log& log) : map_(map), log_(log) {}
        void setValue(std::uint32_t localId, std::uint8_t value) override {
            log_.push_back("table " + std::to_string(map_) + " " + std::to_string(localId) + "=" +
                           std::to_string(value));
        }
        void markChanged() override { log_.push_back("table " + std::to_string(map_) + " changed"); }

    private:
        std::int32_t map_;
        Log& log_;
    };

public:
    explicit FakeJamStore(Log& log) : log_(log) {}
    ~FakeJamStore() override { log_.push_back("store:deleted"); }

    std::int32_t jamLevel(std::int32_t mapNumber, std::uint32_t element, std::int32_t&,
                          std::int32_t&) override {
        log_.push_back("store jamLevel " + std::to_string(mapNumber));
        // Adds the two arguments, so that one number shows both arrived: element 10 on map 4 gives
        // 14.
        return mapNumber + static_cast<std::int32_t>(element);
    }
    bool hasData() override { return log_.push_back("store hasData"), data; }
    void refresh() override { log_.push_back("store refresh"); }
    void setReference(const os::Point& around) override {
        log_.push_back("store around " + std::to_string(around.x) + "," + std::to_string(around.y));
    }
    // Logs only whether there was a map, since the test needs to tell an open map from a closed
    // one and not which map it is.
    void setMap(OpenedMap* map) override { log_.push_back(map != nullptr ? "store map" : "store no map"); }
    void reload() override { log_.push_back("store reload"); }
    // Makes a map's table on first use and keeps it. The tables are held by pointer, so a
    // reference handed out stays valid when tables for other maps are added.
    JamTable& table(std::int32_t mapNumber) override {
        auto& slot = tables_[mapNumber];
        if (!slot) slot = std::make_unique<Table>(mapNumber, log_);
        return *slot;
    }

    bool data = false;

private:
    Log& log_;
    std::map<std::int32_t, std::unique_ptr<Table>> tables_;
};

// The routing view of a combined source: remembers which one it reads.
class FakeJamSource final : public JamSource {
public:
    // In the initializer the first name is the member and the one in brackets the parameter. The
    // combined source is referred to, not owned, and the destructor does not touch it.
    FakeJamSource(TrafficSource& combined, Log& log) : combined(combined), log_(log) {}
    ~FakeJamSource() override { log_.push_back("jam source deleted"); }
    std::int32_t status(std::uint32_t, std::int32_t&, std::int32_t&) override { return kNoInfo; }
    bool hasInfo(std::uint32_t) override { return false; }
    std::int32_t statusForDelay(std::uint32_t, std::uint32_t) override { return kNoInfo; }
    void attach(LocationIndex*, const os::Rect&) override {}
    bool coverage(os::Rect&) override { return false; }
    std::uint32_t stamp() override { return 0; }
    bool isActive(std::int32_t) override { return false; }

    TrafficSource& combined;

private:
    Log& log_;
};

class FakeServices final : public TrafficServices {
public:
    explicit FakeServices(Log& log) : log_(log) {}

    // Ownership goes to the caller; the pointer kept in online lets the test set answers later. It
    // is valid only while the set holding the source lives, and building another set replaces it.
    // The kind is set here because a combination uses it to decide whether to ask this source for
    // data.
    std::unique_ptr<TrafficSource> createJamsClient(const os::Path& folder) override {
        jamsFolder = os::testing::toUtf8(folder.text());
        auto source = std::make_unique<FakeSource>("online", log_);
        source->answers["kinds"] = TrafficKind::kOnlineJams;
        online = source.get();
        return source;
    }
    std::unique_ptr<TrafficSource> createTmcSource(Module& provider) override {
        tmcProvider = &provider;
        auto source = std::make_unique<FakeSource>("tmc", log_);
        source->answers["kinds"] = TrafficKind::kTmc;
        tmc = source.get();
        return source;
    }
    // The name is put in quotes so that an empty one can be seen in the recorded text. The store
    // is shared, so the plain pointer kept beside it does not keep it alive.
    std::shared_ptr<JamStore> openJamStore(const os::String& name, std::int32_t a, std::int32_t b) override {
        storeOpening = "'" + os::testing::toUtf8(name) + "' " + std::to_string(a) + " " + std::to_string(b);
        auto made = std::make_shared<FakeJamStore>(log_);
        store = made.get();
        return made;
    }
    std::unique_ptr<JamSource> createJamSource(TrafficSource& combined) override {
        log_.push_back("jam source made");
        return std::make_unique<FakeJamSource>(combined, log_);
    }
    bool gpsOn() override { return gps; }
    // Its position and the map anchor's differ in both coordinates, so the logged point tells
    // which of the two was used. Without a last position the output is left alone.
    bool lastKnownPosition(os::Point& out) override {
        if (!hasLast) return false;
        out = os::Point{10, 20};
        return true;
    }
    os::Point mapAnchorPosition() override { return os::Point{-5, 7}; }

    std::string jamsFolder;
    std::string storeOpening;
    Module* tmcProvider = nullptr;
    // The pointers below are borrowed from whatever was created last. They stay null until the
    // matching create call is made, which is how a test sees that a source was never asked for.
    FakeSource* online = nullptr;
    FakeSource* tmc = nullptr;
    FakeJamStore* store = nullptr;
    bool gps = false;
    bool hasLast = false;

private:
    Log& log_;
};

// Has no behaviour: the tests only need a module whose address can be recognised when it arrives
// at the services.
struct FakeTmcModule final : ModuleOf<FakeTmcModule> {};

// The program's settings made afresh over a fake application, so that
// setting changes reach their listeners when the test delivers them; the
// traffic services installed while the test runs.
class ModuleSetTest : public ::testing::Test {
protected:
    // The services have to be installed before the test body runs, as a set built without them has
    // no sources at all.
    void SetUp() override {
        testing::freshSettings();
        TrafficServices::install(&services);
        ContentFolders::clearCacheFolder();
    }
    // The installed pointer refers to a member of this fixture, so it is taken back before the
    // fixture ends. The settings are dropped before the application they were set up over, and are
    // opened again without a store only once it is gone.
    void TearDown() override {
        TrafficServices::install(nullptr);
        ContentFolders::clearCacheFolder();
        testing::dropSettings();
        application_.reset();
        testing::openSettingsWithoutStore();
    }
    static settings::Settings& settings() { return settings::Settings::instance(); }
    void deliverSettingChanges() { application_->deliver(); }

    os::testing::TempDeviceRoot root_;
    // Before the settings, so that the registry makes its change notices on it.
    std::unique_ptr<os::testing::FakeApplication> application_ =
        std::make_unique<os::testing::FakeApplication>();
    // Declared before the services, which keep a reference to it. Sets are locals of a test and so
    // end earlier still, while their sources can log their own deletion.
    Log log;
    FakeServices services{log};
    // The opener comes before the map module that is built from it, and so is destroyed after it.
    testing::EmptyMapOpener opener;
    CurrentMapModule maps{opener, nullptr};
};

TEST_F(ModuleSetTest, BuildsItsSourcesThroughTheInstalledServices) {
    {
        ModuleSet set(maps, nullptr);
        EXPECT_EQ(services.storeOpening, "'' 0 0");
        EXPECT_EQ(services.jamsFolder, os::testing::toUtf8(ContentFolders::cacheFolder().text()));
        EXPECT_EQ(services.tmc, nullptr) << "no TMC provider, no TMC source";
        EXPECT_EQ(set.get(TrafficKind::kOnlineJams), services.online);
        EXPECT_EQ(set.get(TrafficKind::kUserJams), set.userJams());
        EXPECT_NE(set.userJams(), nullptr);
        EXPECT_EQ(set.get(TrafficKind::kTmc), nullptr);
        EXPECT_EQ(set.get(TrafficKind::kReserved), nullptr);
        EXPECT_EQ(set.get(TrafficKind::kAll), set.objectFor(TrafficKind::kAll));
        // Neither a mix of kinds such as 3 nor a number with unknown bits such as -1 is accepted:
        // apart from 63, get() takes one kind at a time, and other masks have to go through
        // objectFor().
        for (std::int32_t other : {0, 3, 16, 55, 54, -1}) EXPECT_EQ(set.get(other), nullptr) << other;
        EXPECT_TRUE(set.hasFeedSource());
        EXPECT_EQ(set.typeId(), ModuleSet::moduleId());
        (void)set.objectFor(TrafficKind::kAllButUserJams);
        // Cleared as the last step of the block, so that what follows holds only the entries of
        // the set's destruction.
        log.clear();
    }
    // Combinations first (they touch no source), then the sources 8, 4, 2, 1.
    EXPECT_EQ(log, (Log{"store:deleted", "online:deleted"}));

    FakeTmcModule provider;
    log.clear();
    {
        ModuleSet set(maps, &provider);
        EXPECT_EQ(services.tmcProvider, &provider);
        EXPECT_EQ(set.get(TrafficKind::kTmc), services.tmc);
    }
    // Deletion follows 8, 4, 2, 1, so the TMC source goes before the online one. Inside a
    // combination the two stand the other way round.
    EXPECT_EQ(log, (Log{"store:deleted", "tmc:deleted", "online:deleted"}));
}

TEST_F(ModuleSetTest, WithoutServicesItHoldsNoSourceAndStillAnswers) {
    TrafficServices::install(nullptr);
    ModuleSet set(maps, nullptr);
    EXPECT_FALSE(set.hasFeedSource());
    EXPECT_EQ(set.userJams(), nullptr);
    // A missing source is left out of the list, not stored as null, so the combination of every
    // kind is an empty one here.
    CombinedTrafficSource* all = set.objectFor(TrafficKind::kAll);
    ASSERT_NE(all, nullptr);
    EXPECT_TRUE(all->members().empty());
}

// The order of members matters because the first one that knows a level wins: the user's jams come
// before the online ones, and those before TMC. The order must not depend on how the mask was put
// together.
TEST_F(ModuleSetTest, EachMaskHasOneCombinationOverItsSourcesInKindOrder) {
    FakeTmcModule provider;
    ModuleSet set(maps, &provider);
    TrafficSource* user = set.userJams();
    struct Case {
        std::int32_t mask;
        std::vector<TrafficSource*> children;
    };
    const Case cases[] = {
        {TrafficKind::kAll, {user, services.online, services.tmc}},
        {TrafficKind::kAllButUserJams, {services.online, services.tmc}},
        {TrafficKind::kAllButOnlineAndUserJams, {services.tmc}},
        {TrafficKind::kUserJams | TrafficKind::kTmc, {user, services.tmc}},
        {TrafficKind::kReserved, {}},
    };
    // Collects the combinations of the earlier rows, so that two masks sharing one object would be
    // noticed.
    std::vector<CombinedTrafficSource*> made;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        CombinedTrafficSource* combination = set.objectFor(c.mask);
        ASSERT_NE(combination, nullptr);
        EXPECT_EQ(combination->members(), c.children);
        EXPECT_FALSE(combination->ownsMembers());
        EXPECT_EQ(set.objectFor(c.mask), combination);
        for (CombinedTrafficSource* earlier : made) EXPECT_NE(earlier, combination);
        made.push_back(combination);
    }

    // A mask that no present source matches: a combination with no children.
    CombinedTrafficSource* none = set.objectFor(TrafficKind::kReserved);
    os::Rect r(0, 0, 1, 1);
    EXPECT_EQ(none->statusLevel(), 0);
    EXPECT_EQ(none->kinds(), 0);
    EXPECT_FALSE(none->hasData(TrafficKind::kAll));
    EXPECT_TRUE(none->bounds(r));
    EXPECT_EQ(r, os::Rect());
    std::int32_t a = 1, b = 1;
    EXPECT_EQ(none->jamLevel(3, a, b), TrafficSource::kNoInformation);
}

// Route requests read the combination of every kind, or of every kind but
// the online jams when those were fetched for other route options.
TEST_F(ModuleSetTest, JamSourcesForRequestsAreOverTheCombinationTheOptionsAllow) {
    FakeTmcModule provider;
    auto set = std::make_unique<ModuleSet>(maps, &provider);
    RouteOptions options;
    options.useJams = false;
    log.clear();
    // Returns before the online source is asked whether it matches and before a jam source is
    // made, which is why the log stays empty.
    EXPECT_EQ(set->jamSourceFor(options), nullptr) << "options without jams read none";
    EXPECT_TRUE(log.empty());

    options.useJams = true;
    services.online->answers["matches"] = 1;
    auto* all = dynamic_cast<FakeJamSource*>(set->jamSourceFor(options));
    ASSERT_NE(all, nullptr);
    // The fake keeps a reference to what it was made over, so comparing addresses shows it is the
    // set's own combination and not a copy.
    EXPECT_EQ(&all->combined, set->objectFor(TrafficKind::kAll));
    EXPECT_EQ(set->jamSourceFor(options), all) << "kept, one per mask";

    // The same options object now leads to another jam source: the online source is asked again on
    // each request, and its answer at that moment picks the mask.
    services.online->answers["matches"] = 0;
    auto* withoutOnline = dynamic_cast<FakeJamSource*>(set->jamSourceFor(options));
    ASSERT_NE(withoutOnline, nullptr);
    EXPECT_NE(withoutOnline, all);
    auto* combined = dynamic_cast<CombinedTrafficSource*>(&withoutOnline->combined);
    ASSERT_NE(combined, nullptr);
    EXPECT_EQ(combined->members(), (std::vector<TrafficSource*>{set->userJams(), services.tmc}));
    // Three requests with jams on were made, but two of them shared a mask, so only two jam
    // sources were built.
    EXPECT_EQ(std::count(log.begin(), log.end(), "jam source made"), 2);

    // The jam sources go before the combinations they read.
    log.clear();
    // Checks only the first two entries. Combinations log nothing when they end, so the entries
    // after these come from the sources.
    set.reset();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "jam source deleted");
    EXPECT_EQ(log[1], "jam source deleted");

    TrafficServices::install(nullptr);
    ModuleSet bare(maps, nullptr);
    EXPECT_EQ(bare.jamSourceFor(options), nullptr) << "no services, no jam source";
}

// Whether the first opening starts the sources depends on the two settings; whether a later one
// does depends on the status at the closing before it. With status 4 the sources start again, with
// 0 they stay stopped even though a setting is on. Closing stops them in either case.
TEST_F(ModuleSetTest, CombinationsStartAndStopTheirSourcesWithTheMap) {
    struct Case {
        const char* name;
        bool showJams;
        bool useJams;
        std::int32_t statusAtClosing;
        // What the online source hears over open, close, open.
        std::string heard;
    };
    const Case cases[] = {
        {"neither setting: nothing starts", false, false, 0, "online:stop"},
        {"ShowJams, busy at closing: starts again", true, false, 4, "online:start online:stop online:start"},
        {"UseJams, idle at closing: stays stopped", false, true, 0, "online:start online:stop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings are written before the combination is made, because its active state is
        // already checked right after that.
        settings().ShowJams.set(c.showJams);
        settings().UseJams.set(c.useJams);
        ModuleSet set(maps, nullptr);
        CombinedTrafficSource* all = set.objectFor(TrafficKind::kAll);
        EXPECT_EQ(all->active(), c.showJams || c.useJams);
        services.online->answers["statusLevel"] = c.statusAtClosing;
        log.clear();
        ASSERT_TRUE(maps.open(u"atlas", 1, 2));
        maps.close();
        ASSERT_TRUE(maps.open(u"atlas", 1, 2));
        maps.close();
        // Closing also asks the sources for their status, so the log is filtered down to starts
        // and stops.
        Log heard;
        for (const std::string& entry : log)
            if (entry == "online:start" || entry == "online:stop") heard.push_back(entry);
        // The second closing stops them once more.
        heard.pop_back();
        EXPECT_EQ(joined(heard), c.heard);
    }
}

// Two combinations share the online source, yet each keeps its own active flag. Stopping one must
// not keep the other from starting that source with the next map.
TEST_F(ModuleSetTest, AStopClearsActiveAndFailuresAroundTheMapAreSwallowed) {
    settings().ShowJams.set(true);
    ModuleSet set(maps, nullptr);
    CombinedTrafficSource* all = set.objectFor(TrafficKind::kAll);
    CombinedTrafficSource* routing = set.objectFor(TrafficKind::kAllButUserJams);

    all->stop();
    EXPECT_FALSE(all->active());
    EXPECT_TRUE(routing->active());
    log.clear();
    ASSERT_TRUE(maps.open(u"atlas", 1, 2));
    EXPECT_EQ(joined(log), "online:start") << "only the combination still active starts";

    // Busy at closing: both start with the next map, and a source that
    // cannot start does not keep the map from opening.
    services.online->answers["statusLevel"] = 5;
    maps.close();
    // This combination was stopped by hand earlier, and a busy source at closing makes it active
    // again: the status found at closing decides, not the earlier stop.
    EXPECT_TRUE(all->active());
    services.online->startThrows = true;
    log.clear();
    EXPECT_NO_THROW(maps.open(u"atlas", 1, 2));
    EXPECT_NE(maps.map(), nullptr);
    // Two entries, because the fake logs before it throws and because the failure in one
    // combination does not keep the other from its turn.
    EXPECT_EQ(joined(log), "online:start online:start");

    // An input/output failure while closing leaves the flag as it was.
    services.online->statusThrows = true;
    log.clear();
    // The failing status call leaves no entry itself, so the empty log below shows that neither
    // combination went on to stop its sources. The map is closed all the same.
    EXPECT_NO_THROW(maps.close());
    EXPECT_EQ(maps.map(), nullptr);
    EXPECT_TRUE(routing->active());
    EXPECT_TRUE(all->active());
    EXPECT_TRUE(log.empty()) << "nothing stopped after the failure: " << joined(log);
}

// The id arrives signed but is split as an unsigned number, so a negative value can be a real
// element: 0xFFFFFFFE, which is -2, goes to map 159 as 16777214. Only -1 is turned away. Each
// value is followed by a change mark on the same table.
TEST_F(ModuleSetTest, UserJamsSplitElementIdsIntoTheTablesOfTheirMaps) {
    ModuleSet set(maps, nullptr);
    UserJamSource& jams = *set.userJams();
    log.clear();
    jams.setJamValue(-1, 1);
    EXPECT_TRUE(log.empty()) << "-1 names no element";
    jams.setJamValue(0x04000007, 1);
    jams.setJamValue(static_cast<std::int32_t>(0x81000002u), 3);
    jams.setJamValue(static_cast<std::int32_t>(0xFFFFFFFEu), 1);
    EXPECT_EQ(log, (Log{"table 1 7=1", "table 1 changed", "table 33 2=3", "table 33 changed",
                        "table 159 16777214=1", "table 159 changed"}));
}

TEST_F(ModuleSetTest, UserJamSourceAnswersFromItsStore) {
    auto set = std::make_unique<ModuleSet>(maps, nullptr);
    UserJamSource& jams = *set->userJams();
    const RouteOptions options;
    EXPECT_EQ(jams.kinds(), TrafficKind::kUserJams);
    std::int32_t a = 1, b = 1;
    EXPECT_EQ(jams.jamLevel(2, a, b), TrafficSource::kNoInformation) << "no map, no answer";
    EXPECT_TRUE(jams.matchesRouteOptions(options));
    os::String text;
    jams.statusText(text);
    EXPECT_EQ(text, os::String());
    EXPECT_EQ(jams.statusLevel(), 0);
    log.clear();
    EXPECT_FALSE(jams.hasData(TrafficKind::kOnlineJams));
    EXPECT_TRUE(log.empty()) << "a mask without user jams does not reach the store";
    services.store->data = true;
    EXPECT_TRUE(jams.hasData(TrafficKind::kAll));

    EXPECT_EQ(jams.dataVersion(), 1);
    log.clear();
    EXPECT_TRUE(jams.applyPendingData());
    EXPECT_EQ(jams.dataVersion(), 2);
    EXPECT_EQ(log, (Log{"store refresh"}));

    // Made at version 2. The parent then moves on to 3, while the child must keep reporting 2.
    std::unique_ptr<TrafficSource> child = jams.createMapSource(4, 0);
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(jams.applyPendingData());
    log.clear();
    EXPECT_EQ(child->dataVersion(), 2) << "the version it was made with";
    EXPECT_EQ(child->jamLevel(10, a, b), 14);
    EXPECT_EQ(child->kinds(), TrafficKind::kUserJams);
    EXPECT_TRUE(child->hasData(TrafficKind::kUserJams));
    EXPECT_FALSE(child->hasData(TrafficKind::kTmc));
    EXPECT_EQ(child->createMapSource(1, 0), nullptr);
    // Only two calls reached the store: the question about TMC data was turned down by the mask
    // alone, and the child's version and kinds don't need the store.
    EXPECT_EQ(log, (Log{"store jamLevel 4", "store hasData"}));

    // A child may outlive the set that made it: it shares the store.
    log.clear();
    set.reset();
    EXPECT_EQ(std::find(log.begin(), log.end(), "store:deleted"), log.end())
        << "the store stays while the child holds it";
    // The child still reaches the store after its maker is gone, and again for its own map: 4 + 1
    // = 5. Only dropping the child releases the store.
    EXPECT_EQ(child->jamLevel(1, a, b), 5);
    child.reset();
    EXPECT_NE(std::find(log.begin(), log.end(), "store:deleted"), log.end());
}

// A last position counts only while GPS is on, so the third row has one and must still use the
// anchor. In each row the point and the map are handed over before the reload, which is the step
// that may depend on them.
TEST_F(ModuleSetTest, UserJamsReloadAroundThePositionWhenTheMapFileChanges) {
    ModuleSet set(maps, nullptr);
    struct Case {
        const char* name;
        bool gps;
        bool hasLast;
        std::string around;
    };
    const Case cases[] = {
        {"GPS on with a last position", true, true, "store around 10,20"},
        {"GPS on without a position: the map anchor", true, false, "store around -5,7"},
        {"GPS off: the map anchor", false, true, "store around -5,7"},
    };
    ASSERT_TRUE(maps.open(u"atlas", 1, 2));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.gps = c.gps;
        services.hasLast = c.hasLast;
        log.clear();
        set.userJams()->reloadAround();
        EXPECT_EQ(log, (Log{c.around, "store map", "store reload"}));
    }

    services.gps = false;
    // The last part runs with the map closed, so the store must be given a null map and still be
    // reloaded.
    maps.close();
    log.clear();
    // Changing the setting is not enough on its own; the listener hears of it in the delivery
    // below. The log then shows the same three steps as a direct call to reloadAround().
    settings().MapFileName.set(os::Path(u"\\Maps\\other"));
    deliverSettingChanges();
    EXPECT_EQ(log, (Log{"store around -5,7", "store no map", "store reload"}));
}

}  // namespace
}  // namespace app
